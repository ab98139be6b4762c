#include "pdfcore/TextOutputDev.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "pdfcore/FontFacts.h"
#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/PdfError.h"
#include "pdfcore/UnicodeMap.h"

namespace pdfcore {

namespace {

// The settings' text encoding as the layout's encoder.
class UnicodeMapEncoder : public TextLayoutEncoder {
public:
  explicit UnicodeMapEncoder(std::shared_ptr<UnicodeMap> m) : map(std::move(m)) {}
  bool isUnicode() const override { return map->isUnicode(); }
  int mapUnicode(unsigned int u, char *buf, int bufSize) const override {
    return map->mapUnicode(u, buf, bufSize);
  }

private:
  std::shared_ptr<UnicodeMap> map;
};

std::unique_ptr<TextLayoutEncoder> textEncoding() {
  if (!globalSettings) return nullptr;
  std::shared_ptr<UnicodeMap> map = globalSettings->getTextEncoding();
  if (!map) return nullptr;
  return std::make_unique<UnicodeMapEncoder>(std::move(map));
}

double component(GfxColorComp c) {
  const double v = colToDbl(c);
  return std::isfinite(v) ? v : 0;
}

}  // namespace

size_t TextOutputDev::pageCharBudget = 500000;

TextOutputDev::TextOutputDev(const char *fileName, int physicalLayoutA, int rawOrderA, int append)
    : physicalLayout(physicalLayoutA), rawOrder(rawOrderA) {
  // Without a file the stream has none: the pages fill the model and write nothing.
  outputStream = std::make_unique<TextOutputStream>();
  outputFunction = &writeTextChunk;
  if (fileName && *fileName) {
    if (fileName[0] == '-' && fileName[1] == '\0') {
      outputStream->file = stdout;
    } else {
      FILE *f = std::fopen(fileName, append ? "ab" : "wb");
      if (!f) {
        writeError_ = errno != 0 ? errno : EIO;
        error(-1, "Couldn't open text file '%s'", fileName);
        outputStream.reset();
        ok = false;
        return;
      }
      // An appended file that already holds text has its byte-order mark.
      if (append && std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > 0) {
        outputStream->markWritten = true;
      }
      outputStream->file = f;
      needClose = true;
    }
  }
  pageModel.textFilePath = fileName ? fileName : "";
  layoutPage = std::make_unique<TextLayoutPage>(rawOrder);
}

TextOutputDev::~TextOutputDev() {
  if (needClose && outputStream && outputStream->file) std::fclose(outputStream->file);
}

bool TextOutputDev::closeFile() {
  if (!outputStream || !outputStream->file) return writeError() == 0;
  FILE *f = outputStream->file;
  int failure = outputStream->error;
  errno = 0;
  if (std::fflush(f) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
  if (needClose) {
    if (fsync(fileno(f)) != 0 && failure == 0 && errno != EINVAL) failure = errno;
    if (std::fclose(f) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
  }
  outputStream->file = nullptr;
  needClose = false;
  if (failure != 0) writeError_ = failure;
  return failure == 0;
}

void TextOutputDev::setOutputPath(const std::string &path) { pageModel.outputPath = path; }

void TextOutputDev::startPage(int pageNum, GfxGraphicsState *state) {
  pageNumber = pageNum;
  pageChars = 0;
  budgetSpent = false;
  auto *page = new ZQPdfPage;
  page->owner = &pageModel;
  pageModel.pages.push_back(page);
  if (!layoutPage) return;
  layoutPage->currentPage = page;
  layoutPage->reset();
  pageFonts.clear();
  fontDesc = TextLayoutFontDesc();
  layoutPage->keepTinyChars = globalSettings && globalSettings->getTextKeepTinyChars();
  layoutPage->pageWidth = state ? state->getPageWidth() : 0;
  layoutPage->pageHeight = state ? state->getPageHeight() : 0;
}

void TextOutputDev::endPage() {
  if (!layoutPage) return;
  if (actualText.depth > 0) {
    actualText.depth = 0;
    flushActualText(nullptr);
  }
  if (layoutPage->currentWord) layoutPage->closeWord();
  std::unique_ptr<TextLayoutEncoder> map = textEncoding();
  layoutPage->buildLayout(map.get());
  // The page model's texts are made only for a writer that reads them.
  layoutPage->fillPageModel = !releasesPageTexts();
  if (outputStream) {
    layoutPage->emitPage(outputStream.get(), outputFunction, physicalLayout, map.get());
  }
  if (releasesPageTexts()) {
    // Plain text is written page by page and no writer reads the texts:
    // only the page itself (its size, and the links added after it) stays.
    ZQPdfPage *page = layoutPage->currentPage;
    if (page) {
      for (ZQPdfText *t : page->texts) delete t;
      std::vector<ZQPdfText *>().swap(page->texts);
    }
    layoutPage->reset();
  }
}

bool TextOutputDev::spendChars(size_t n) {
  if (!budgetSpent && n <= pageCharBudget - pageChars) {
    pageChars += n;
    return true;
  }
  if (!budgetSpent)
    error(-1, "Page %d shows more than %zu characters: the rest of its text is dropped", pageNumber, pageCharBudget);
  budgetSpent = true;
  return false;
}

bool TextOutputDev::releasesPageTexts() const {
  if (keepPageTexts) return false;
  return globalSettings && globalSettings->exportFormat == 0;
}

TextLayoutState TextOutputDev::captureState(GfxGraphicsState *state) {
  TextLayoutState s;
  const std::shared_ptr<::GfxFont> &font = state->getFont();
  if (font.get() != fontDesc.font) {
    fontDesc = describeFont(font.get());
    fontDesc.facts = factsOf(font);
    if (font) {
      bool seen = false;
      for (const auto &f : pageFonts) seen = seen || f == font;
      if (!seen) pageFonts.push_back(font);
    }
  }
  s.font = font ? &fontDesc : nullptr;
  const double *ctm = state->getCTM();
  const double *tm = state->getTextMat();
  for (int i = 0; i < 6; ++i) {
    s.ctm[i] = ctm[i];
    s.textMat[i] = tm[i];
  }
  s.charSpace = state->getCharSpace();
  s.wordSpace = state->getWordSpace();
  s.horizScaling = state->getHorizScaling();
  state->getFontTransMat(&s.fontTransMat[0], &s.fontTransMat[1], &s.fontTransMat[2],
                         &s.fontTransMat[3]);
  s.transformedFontSize = state->getTransformedFontSize();
  s.render = state->getRender();
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  s.fillRGB[0] = component(rgb.r);
  s.fillRGB[1] = component(rgb.g);
  s.fillRGB[2] = component(rgb.b);
  state->getStrokeRGB(&rgb);
  s.strokeRGB[0] = component(rgb.r);
  s.strokeRGB[1] = component(rgb.g);
  s.strokeRGB[2] = component(rgb.b);
  return s;
}

void TextOutputDev::updateFont(GfxGraphicsState *state) {
  if (!layoutPage || !state) return;
  layoutPage->selectFont(captureState(state));
}

void TextOutputDev::drawChar(GfxGraphicsState *state, double x, double y, double dx, double dy,
                             double originX, double originY, CharCode code, int nBytes,
                             const Unicode *u, int uLen) {
  if (!layoutPage || !state) return;
  if (actualText.depth > 0) {
    ActualTextSpan &a = actualText;
    if (!a.drawn) {
      a.drawn = true;
      a.state = captureState(state);
      if (a.state.font) {
        a.font = *a.state.font;
        a.state.font = &a.font;
      }
      a.x = x;
      a.y = y;
    }
    a.endX = x + dx;
    a.endY = y + dy;
    if (nBytes > 0) a.bytes += nBytes;
    return;
  }
  if (!spendChars(1)) return;
  layoutPage->appendChar(captureState(state), x, y, dx, dy, code, nBytes, u, uLen);
}

void TextOutputDev::beginActualText(GfxGraphicsState *state, const std::vector<Unicode> &text) {
  if (actualText.depth++ > 0) return;  // the outer span's text stands for all
  actualText.text.assign(text.begin(), text.end());
  actualText.drawn = false;
  actualText.bytes = 0;
}

void TextOutputDev::endActualText(GfxGraphicsState *state) {
  if (actualText.depth == 0 || --actualText.depth > 0) return;
  flushActualText(state);
}

void TextOutputDev::flushActualText(GfxGraphicsState *state) {
  ActualTextSpan &a = actualText;
  if (!layoutPage || !a.drawn) return;
  a.drawn = false;
  if (a.text.empty()) {
    layoutPage->charPos += a.bytes;
    return;
  }
  if (!spendChars(a.text.size())) return;
  // The text is laid out as if drawn in the font of the span's first glyph.
  layoutPage->selectFont(a.state);
  layoutPage->appendChar(a.state, a.x, a.y, a.endX - a.x, a.endY - a.y, 0, a.bytes, a.text.data(),
                         static_cast<int>(a.text.size()));
  if (state) layoutPage->selectFont(captureState(state));
}

}  // namespace pdfcore
