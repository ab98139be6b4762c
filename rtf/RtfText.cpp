#include "RtfText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "TextConvert.h"
#include "ZQPdf/ZQPdfText.h"

namespace {

// A double narrowed to float without leaving the float range.
float narrow(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

// A value written within what word processors take: beyond it they reject the
// value and may show what it was meant to hide.
int bounded(int value, int limit) { return std::clamp(value, -limit, limit); }

void appendUnicodeUnit(std::string &out, unsigned int unit) {
  out += "\\u";
  out += std::to_string(unit);
  out += " ?";
}

// One character: the optional hyphen as its control word, "\u" values outside
// ASCII (a surrogate pair above U+FFFF), backslash and braces escaped, control
// characters other than tab, line feed and carriage return left out (readers take
// them for markup or reject the file), everything else as its byte.
void appendRtfChar(std::string &out, unsigned int cp) {
  if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') return;
  if (cp == 0xAD) { // optional hyphen
    out += "\\-";
    return;
  }
  if (cp >= 128) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      unsigned int v = cp - 0x10000;
      appendUnicodeUnit(out, 0xD800 + (v >> 10));
      appendUnicodeUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      appendUnicodeUnit(out, cp);
    }
    return;
  }
  if (cp == '{' || cp == '}' || cp == '\\') out += '\\';
  out += static_cast<char>(cp);
}

void appendRtfChars(std::string &out, const std::wstring &text) {
  for (wchar_t c : text) {
    if (c == L'\0') break;
    appendRtfChar(out, static_cast<unsigned int>(c));
  }
}

}  // namespace

std::string escapeRtfText(const std::wstring &text) {
  if (text == L" ") return " ";
  std::string out = "{";
  appendRtfChars(out, text);
  out += '}';
  return out;
}

std::string escapeRtfUtf8(const std::string &utf8) {
  std::string out;
  appendRtfChars(out, Utf8ToWide(utf8));
  return out;
}

std::string rtfHyperlinkField(const std::wstring &text, const std::string &url, int color) {
  if (text == L" ") return " ";
  // A double quote would close the target early: percent-encode it.
  std::string target;
  for (char c : url) {
    if (c == '"')
      target += "%22";
    else
      target += c;
  }
  std::string out = "{\\field {\\*\\fldinst {HYPERLINK \"";
  out += escapeRtfUtf8(target);
  out += "\" }}{\\fldrslt {\\cf";
  out += std::to_string(color);
  out += ' ';
  appendRtfChars(out, text);
  out += "}}}";
  return out;
}

std::string RtfParagraph::toRtf() const {
  std::string out = prefix;
  if (columnBefore) out += "\\column";
  out += pardPlain ? "\\pard\\plain" : "\\plain";
  if (inTable) out += "\\intbl";
  // A right-to-left paragraph's \\li and \\ri are taken from its start, the right.
  if (rightToLeftLine != 0) out += "\\rtlpar";
  float indentTwips = indent * 567.0f;
  const int leftTwips = indentTwips > 20 ? truncateToInt(indentTwips) : 0;
  if (leftTwips != 0) {
    out += rightToLeftLine != 0 ? "\\ri" : "\\li";
    out += std::to_string(leftTwips);
  }
  float rightTwips = rightIndent * 567.0f;
  if (rightTwips > 20 || rightTwips < -20) {
    out += rightToLeftLine != 0 ? "\\li" : "\\ri";
    out += std::to_string(truncateToInt(rightTwips));
  }
  // The first line starts no further left than the paragraph's edge as written.
  const int firstTwips = std::max(truncateToInt(firstIndent * 567.0f), -leftTwips);
  if (firstTwips != 0) {
    out += "\\fi";
    out += std::to_string(firstTwips);
  }
  if (spaceBefore > 0) {
    out += "\\sb";
    out += std::to_string(std::min(spaceBefore, kMaxRtfSpacingTwips));
  }
  for (int stop : tabStops) {
    out += "\\tx";
    out += std::to_string(stop);
  }
  out += "\\sl";
  out += std::to_string(bounded(truncateToInt(narrow(lineSpacing * 567.0)), kMaxRtfSpacingTwips));
  out += justified ? "\\slmult0 \\qj{" : distributed ? "\\slmult0 \\qd{" : "\\slmult0 \\ql{";
  // Right-to-left letters, and digits and signs among them, take the run's
  // associated font, size and style, given first as word processors write
  // them: a reader otherwise sets them in its default size.
  if (rightToLeftLine != 0 || std::any_of(text.begin(), text.end(), isRightToLeftLetter)) {
    out += "\\rtlch\\fcs1\\af";
    out += std::to_string(font);
    out += "\\afs";
    out += std::to_string(size > 0 ? std::min(size, kMaxRtfFontSize) : 18);
    if (bold) out += "\\ab";
    if (italic) out += "\\ai";
    out += "\\ltrch\\fcs0";
  }
  out += "\\f";
  out += std::to_string(font);
  out += "\\fs";
  out += std::to_string(size > 0 ? std::min(size, kMaxRtfFontSize) : 18);
  if (bold) out += "\\b";
  if (italic) out += "\\i";
  if (hidden && !blank) out += "\\v";
  if (raise > 0) {
    out += "\\up";
    out += std::to_string(std::min(raise, kMaxRtfFontSize));
  } else if (raise < 0) {
    out += "\\dn";
    out += std::to_string(std::min(-static_cast<long long>(raise), static_cast<long long>(kMaxRtfFontSize)));
  }
  // The space that ends a fitted word takes its own spacing.
  std::wstring body = text;
  bool fittedSpace = false;
  if (fitted && !blank) {
    out += "\\kerning0";
    if (charScale != 100 && charScale > 0) {
      out += "\\charscalex";
      out += std::to_string(charScale);
    }
    if (charSpacing != 0) {
      out += "\\expndtw";
      out += std::to_string(bounded(charSpacing, kMaxRtfSpacingTwips));
    }
    if (body.size() > 1 && body.back() == L' ' && (spaceSpacing != charSpacing || spaceScale != charScale)) {
      body.pop_back();
      fittedSpace = true;
    }
  }
  if (tabBefore && !blank) out += "\\tab";
  if (blank) {
    if (color != 0) {
      out += "\\cf";
      out += std::to_string(color);
    }
    out += "\\par";
  } else if (hyperlink) {
    out += rtfHyperlinkField(body, url, color);
  } else {
    if (color != 0) {
      out += "\\cf";
      out += std::to_string(color);
    }
    out += escapeRtfText(body);
  }
  if (fittedSpace) {
    if (spaceScale != charScale && spaceScale > 0) {
      out += "\\charscalex";
      out += std::to_string(spaceScale);
    }
    if (spaceSpacing != charSpacing) {
      out += "\\expndtw";
      out += std::to_string(bounded(spaceSpacing, kMaxRtfSpacingTwips));
    }
    out += "{ }";
  }
  // The mark sits inside the run's group: LibreOffice drops a bare one that
  // follows a group in a table of a text box.
  if (parAfter) out += "\\par";
  out += '}';
  out += '\n';
  return out;
}

int RtfTextBlock::addParagraph(const std::wstring &text, int font, int size, bool bold,
                               bool italic, int color, bool inTable, bool hyperlink) {
  auto run = std::make_unique<RtfParagraph>();
  run->text = text;
  run->font = font;
  run->size = size;
  run->bold = bold;
  run->italic = italic;
  run->color = color;
  run->inTable = inTable;
  run->hyperlink = hyperlink;
  paragraphs.push_back(std::move(run));
  return static_cast<int>(paragraphs.size());
}

RtfParagraph *RtfTextBlock::lastParagraph() {
  return paragraphs.empty() ? nullptr : paragraphs.back().get();
}

void RtfTextBlock::setSectionHeader(float width, float height, float top, float bottom,
                                    float left, float right) {
  auto twips = [](float cm) { return std::to_string(truncateToInt(cm * 567.0f)); };
  prefix = "\\sect\\sbkpage\\sectd\\pard\\plain\\pgwsxn" + twips(width) + "\\pghsxn" +
           twips(height) + "\\margl" + twips(left) + "\\margr" + twips(right) + "\\margt" +
           twips(top) + "\\margb" + twips(bottom);
}

namespace {

// The runs of one line read right to left, from its words as drawn (left to
// right) into reading order: from the right, each stretch of words without
// right-to-left letters kept in its order. A word's space (or the tab that took
// its place) is the gap to its right as drawn: in reading order it comes before
// the word, after the word read before it, so that words drawn touching (a
// bracket in another font) stay joined and those drawn apart stay apart. The
// paragraph's settings go with its first and last runs; tab stops, measured
// from the left, are dropped.
std::string rightToLeftRtf(const std::vector<const RtfParagraph *> &drawn) {
  const size_t n = drawn.size();
  // The gap after each word as drawn: a space, with its spacing.
  std::vector<bool> gapAfter(n);
  for (size_t m = 0; m < n; ++m) {
    const std::wstring &text = drawn[m]->text;
    gapAfter[m] = (!drawn[m]->blank && !text.empty() && text.back() == L' ') || (m + 1 < n && drawn[m + 1]->tabBefore);
  }
  std::vector<RtfParagraph> runs;
  auto place = [&](size_t m, size_t gapOf) {
    RtfParagraph run = *drawn[m];
    run.tabBefore = false;
    if (!run.blank) {
      if (!run.text.empty() && run.text.back() == L' ') run.text.pop_back();
      if (gapAfter[gapOf]) {
        run.text += L' ';
        run.spaceScale = drawn[gapOf]->spaceScale;
        run.spaceSpacing = drawn[gapOf]->spaceSpacing;
      }
    }
    runs.push_back(std::move(run));
  };
  // Words of signs alone (a comma, a dash) join a stretch between its words; at
  // its ends they read with the right-to-left words beside them.
  auto holdsLetterOrDigit = [&](size_t m) {
    return std::any_of(drawn[m]->text.begin(), drawn[m]->text.end(), isDigitOrLeftToRightLetter);
  };
  for (size_t k = n; k-- > 0;) {
    size_t first = k;
    if (drawn[k]->leftToRightWord && holdsLetterOrDigit(k)) {
      while (first > 0 && drawn[first - 1]->leftToRightWord) --first;
      while (!holdsLetterOrDigit(first)) ++first;
    }
    for (size_t m = first; m < k; ++m) place(m, m);
    // The stretch ends with the gap to its left, the line with the gap at its end.
    place(k, first > 0 ? first - 1 : n - 1);
    k = first;
  }
  const RtfParagraph &head = *drawn.front();
  for (RtfParagraph &run : runs) {
    run.prefix.clear();
    run.columnBefore = run.pardPlain = run.parAfter = false;
    run.indent = head.indent;
    run.rightIndent = head.rightIndent;
    run.firstIndent = head.firstIndent;
    run.spaceBefore = head.spaceBefore;
    run.justified = head.justified;
    run.distributed = head.distributed;
    run.tabStops.clear();
  }
  runs.front().prefix = head.prefix;
  runs.front().columnBefore = head.columnBefore;
  runs.front().pardPlain = head.pardPlain;
  runs.back().parAfter = drawn.back()->parAfter;
  std::string out;
  for (const RtfParagraph &run : runs) out += run.toRtf();
  return out;
}

}  // namespace

std::string RtfTextBlock::toRtf() const {
  std::string out = prefix;
  for (size_t i = 0; i < paragraphs.size();) {
    const int line = paragraphs[i]->rightToLeftLine;
    if (line == 0) {
      out += paragraphs[i++]->toRtf();
      continue;
    }
    std::vector<const RtfParagraph *> drawn;
    while (i < paragraphs.size() && paragraphs[i]->rightToLeftLine == line) drawn.push_back(paragraphs[i++].get());
    out += rightToLeftRtf(drawn);
  }
  return out;
}
