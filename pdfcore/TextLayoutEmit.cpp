// Emission of a laid-out page into the page model and the plain-text file.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "GlobalSettings.h"
#include "TextConvert.h"
#include "TextLayout.h"
#include "TextLayoutUtil.h"
#include "ZQPdf.h"

namespace pdfcore {

namespace {

// Component 0..1 to 0..255 as the layout packs it: truncated, low 8 bits.
int colorByte(double c) {
  // Multiplying first lets a component above 1 run past 255, and the mask then wraps it: 1.2 gives
  // 306, written as 306 & 0xff = 50.
  double v = c * 255.0;
  // NaN or infinite products are written as 0 rather than reaching the integer conversion.
  if (!std::isfinite(v)) v = 0;
  return layoutToInt(v) & 0xff;
}

}  // namespace

int packColor(double r, double g, double b) {
  // Red sits in the low byte, so (1, 0, 0) packs to 0xff and (0, 0, 1) to 0xff0000.
  return colorByte(r) | colorByte(g) << 8 | colorByte(b) << 16;
}

int TextLayoutPage::encodeFragment(const unsigned int *text, int count,
                                   const TextLayoutEncoder *map, std::string &out) const {
  char buf[16];
  auto put = [&](unsigned int u) {
    const int n = map->mapUnicode(u, buf, 8);
    out.append(buf, static_cast<size_t>(n));
    return n;
  };
  // put is only called after this check, so a null map never reaches mapUnicode.
  if (!map || count <= 0) return 0;
  if (!map->isUnicode()) {
    // Without a Unicode map there is no reordering, and the result is the total byte count; an
    // unencodable character adds 0.
    int total = 0;
    for (int i = 0; i < count; ++i) total += put(text[i]);
    return total;
  }
  char lre[16], rle[16], pdf[16];
  // The embedding marks U+202A (left-to-right), U+202B (right-to-left) and U+202C (pop) are
  // encoded once and wrapped around each reordered run.
  const int lreLen = map->mapUnicode(0x202a, lre, 8);
  const int rleLen = map->mapUnicode(0x202b, rle, 8);
  const int pdfLen = map->mapUnicode(0x202c, pdf, 8);
  if (primaryLeftToRight) {
    int i = 0;
    while (i < count) {
      int j = i;
      while (j < count && !unicodeTypeR(text[j])) ++j;
      for (int k = i; k < j; ++k) put(text[k]);
      i = j;
      j = i;
      while (j < count && !unicodeTypeL(text[j]) && !unicodeNumeric(text[j])) ++j;
      if (j > i) {
        out.append(rle, static_cast<size_t>(rleLen));
        for (int k = j - 1; k >= i; --k) put(text[k]);
        out.append(pdf, static_cast<size_t>(pdfLen));
        i = j;
      }
    }
  } else {
    // The whole fragment is one right-to-left embedding that is read from its end backwards. Each
    // run of letters and digits is kept in its order inside its own LRE…PDF. For the same reason
    // as above, both inner loops always move i.
    out.append(rle, static_cast<size_t>(rleLen));
    int i = count - 1;
    while (i >= 0) {
      int j = i;
      while (j >= 0 && !unicodeTypeL(text[j]) && !unicodeNumeric(text[j])) --j;
      for (int k = i; k > j; --k) put(text[k]);
      i = j;
      j = i;
      while (j >= 0 && !unicodeTypeR(text[j])) --j;
      if (j < i) {
        out.append(lre, static_cast<size_t>(lreLen));
        for (int k = j + 1; k <= i; ++k) put(text[k]);
        out.append(pdf, static_cast<size_t>(pdfLen));
        i = j;
      }
    }
    out.append(pdf, static_cast<size_t>(pdfLen));
  }
  // The result counts characters, not bytes, and leaves out the embedding marks, so it is the
  // number of output columns for the physical layout.
  return count;
}

void TextLayoutPage::emitPage(void *stream, TextOutputFunc outputFunction, int physicalLayout,
                              const TextLayoutEncoder *map) {
  // With no map nothing is emitted, and the page size is not set either.
  if (!map) return;
  char spaceBuf[16];
  const int spaceLen = map->mapUnicode(0x20, spaceBuf, 8);

  std::vector<TextLayoutLineFragment> frags;
  frags.reserve(256);
  for (const auto &b : blocks) {
    for (const auto &l : b->lines) {
      TextLayoutLineFragment frag;
      frag.line = l.get();
      frag.start = 0;
      frag.length = l->length;
      // One fragment covers a whole line and takes its column from the line's first column entry.
      frag.column = l->columns[0];
      frag.computeBounds();
      frags.push_back(frag);
    }
  }
  const int rot = primaryRotation;
  layoutMergeSort(frags, [rot](const TextLayoutLineFragment &a, const TextLayoutLineFragment &b) {
    return a.compareRowOrder(b, rot);
  });

  ZQPdf *doc = currentPage ? currentPage->owner : nullptr;
  for (const TextLayoutLineFragment &frag : frags) {
    // The fragments are still needed for the plain text, so only this page-model pass is skipped
    // when there is no page or filling is off.
    if (!currentPage || !fillPageModel) break;
    const TextLayoutLine &line = *frag.line;
    // Font, size and colour of the whole text are those of the line's first word.
    const TextLayoutWord &W = *line.words.front();
    auto text = std::make_unique<ZQPdfText>();
    text->xMin = frag.xMin;
    text->xMax = frag.xMax;
    text->yMin = frag.yMin;
    text->yMax = frag.yMax;
    text->column = frag.column;
    const TextLayoutFontStyle style = W.font ? W.font->style : fontStyleOf(nullptr);
    text->bold = style.bold;
    text->italic = style.italic;
    text->fontName = style.family;
    if (doc) doc->addFontName(style.family);
    text->fontSize = layoutToInt(W.fontSize);
    text->color = packColor(W.colorR, W.colorG, W.colorB);
    if (doc) doc->addColor(text->color);
    std::string u;
    encodeFragment(line.text.data() + frag.start, frag.length, map, u);
    // The text is encoded first, with direction marks for Unicode maps, and its UTF-8 form is then
    // derived from the wide form.
    text->wideText = Utf8ToWide(u);
    text->text = WideToUtf8(text->wideText);
    text->baseline = frag.baseline;
    text->words.reserve(line.words.size());  // kept for the whole document: no spare room
    for (const auto &w : line.words) {
      ZQPdfSubText sub;
      sub.xMin = w->xMin;
      sub.xMax = w->xMax;
      sub.yMin = w->yMin;
      sub.yMax = w->yMax;
      sub.wideText = Utf8ToWide(w->encodedText(map));
      sub.text = WideToUtf8(sub.wideText);
      sub.fontSize = w->fontSize;
      sub.baseline = w->baseline;
      sub.color = packColor(w->colorR, w->colorG, w->colorB);
      if (doc) doc->addColor(sub.color);
      const TextLayoutFontStyle ws = w->font ? w->font->style : fontStyleOf(nullptr);
      sub.fontName = ws.family;
      sub.bold = ws.bold;
      sub.italic = ws.italic;
      if (doc) doc->addFontName(ws.family);
      sub.fontBreakAfter = w->fontBreakAfter != 0;
      sub.rotation = w->rotation;
      sub.offAxis = w->offAxis;
      sub.hidden = w->hidden;
      sub.edges = w->edges;
      text->words.push_back(std::move(sub));
    }
    // The text counts as hidden only when every word is hidden.
    text->hidden = !line.words.empty() && std::all_of(line.words.begin(), line.words.end(),
                               [](const std::unique_ptr<TextLayoutWord> &w) { return w->hidden; });
    // The page's list takes the raw pointer. A text that encodes to nothing is freed here when it
    // goes out of scope.
    if (!text->text.empty()) currentPage->texts.push_back(text.release());
  }
  // The page size is recorded even when fillPageModel is false.
  if (currentPage) {
    currentPage->width = pageWidth;
    currentPage->height = pageHeight;
  }

  if (!physicalLayout || !outputFunction || frags.empty()) return;
  int col = 0;
  for (size_t i = 0; i < frags.size(); ++i) {
    const TextLayoutLineFragment &frag = frags[i];
    const double size = frag.line->words.front()->fontSize;
    // Spaces pad the output line out to the fragment's column.
    while (col < frag.column) {
      outputFunction(stream, spaceBuf, spaceLen);
      ++col;
    }
    std::string t;
    col += encodeFragment(frag.line->text.data() + frag.start, frag.length, map, t);
    outputFunction(stream, t.data(), static_cast<int>(t.size()));
    const bool last = i + 1 == frags.size();
    // The next fragment stays on this output line when it starts at or beyond the current column
    // and its baseline is within half a font size. With size 10, baselines 100 and 104 differ by 4
    // ≤ 5, so they share the line.
    if (!last && frags[i + 1].column >= col &&
        std::fabs(frags[i + 1].baseline - frag.baseline) <= 0.5 * size) {
      continue;
    }
    int d = 1;
    if (!last) {
      // The font size is positive and finite: characters of other sizes
      // never reach the layout.
      const double lines = (frags[i + 1].baseline - frag.baseline) / size;
      // The number of line breaks is the baseline gap in font sizes, truncated and clamped to
      // 1..5. With size 10, a next baseline 35 below gives 3.5, so 3 breaks. A next fragment above
      // this one, for example at the top of a new column, gives 1.
      d = lines < 1 ? 1 : (lines > 5 ? 5 : static_cast<int>(lines));
    }
    for (int k = 0; k < d; ++k) outputFunction(stream, "\r\n", 2);
    col = 0;
  }
}

int convertCharset(const char *from, const char *to, const char *input, int inLength,
                   char *output, int outCapacity) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  // Clearing the buffer leaves every byte after the converted output zero.
  if (outCapacity > 0) std::memset(output, 0, static_cast<size_t>(outCapacity));
  // POSIX iconv takes its input as char ** even though it does not write to it.
  char *in = const_cast<char *>(input);
  size_t inLeft = inLength > 0 ? static_cast<size_t>(inLength) : 0;
  char *out = output;
  size_t outLeft = outCapacity > 0 ? static_cast<size_t>(outCapacity) : 0;
  // The single call's result is ignored: on an invalid or incomplete sequence, or a full output,
  // it stops, and only what it produced so far counts.
  if (inLeft > 0) iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  return static_cast<int>(out - output);
}

namespace {

// Appends the UTF-16BE form of UTF-8 text, stopping at the first sequence that is not
// UTF-8 (overlong forms, surrogates, values past U+10FFFF and cut-off sequences included).
void appendUtf16BE(const unsigned char *p, size_t len, std::string &out) {
  size_t i = 0;
  while (i < len) {
    const unsigned int c = p[i];
    unsigned int cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    } else {
      return;
    }
    if (len - i < n) return;
    for (size_t k = 1; k < n; ++k) {
      const unsigned int b = p[i + k];
      if ((b & 0xC0) != 0x80) return;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return;
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 gives 0xF600 after subtracting 0x10000, so hi = 0xD83D and lo = 0xDE00.
      const unsigned int hi = 0xD800 + ((cp - 0x10000) >> 10), lo = 0xDC00 + ((cp - 0x10000) & 0x3FF);
      out += static_cast<char>(hi >> 8);
      out += static_cast<char>(hi & 0xFF);
      out += static_cast<char>(lo >> 8);
      out += static_cast<char>(lo & 0xFF);
    } else {
      out += static_cast<char>(cp >> 8);
      out += static_cast<char>(cp & 0xFF);
    }
  }
}

}  // namespace

void writeTextChunk(void *stream, const char *text, int len) {
  auto *s = static_cast<TextOutputStream *>(stream);
  // Export format 0 is the plain-text output. Once a write has failed, nothing more is written.
  if (!s || !s->file || s->error != 0 || !globalSettings || globalSettings->exportFormat != 0) return;
  if (len <= 0) return;
  // Converted by hand: opening a converter for each of the many small runs cost more
  // than the rest of the writing.
  std::string &buf = s->buffer;
  buf.clear();
  appendUtf16BE(reinterpret_cast<const unsigned char *>(text), static_cast<size_t>(len), buf);
  // A run with nothing convertible writes nothing and leaves the mark pending, so the mark always
  // precedes the first bytes written.
  if (buf.empty()) return;
  if (!s->markWritten) {
    buf.insert(0, "\xfe\xff", 2);
    s->markWritten = true;
  }
  // Clearing errno lets a short write that sets no error code be recorded as EIO.
  errno = 0;
  if (std::fwrite(buf.data(), 1, buf.size(), s->file) != buf.size()) s->error = errno != 0 ? errno : EIO;
}

}  // namespace pdfcore
