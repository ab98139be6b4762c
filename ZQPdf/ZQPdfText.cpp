#include "ZQPdfText.h"

#include <cmath>

ZQPdfText &ZQPdfText::operator=(const ZQPdfText &other) {
  if (this == &other)
    return *this;
  xMin = other.xMin;
  xMax = other.xMax;
  yMin = other.yMin;
  yMax = other.yMax;
  column = other.column;
  text = other.text;
  wideText = other.wideText;
  words = other.words;
  fontName = other.fontName;
  fontSize = other.fontSize;
  color = other.color;
  bold = other.bold;
  italic = other.italic;
  baseline = other.baseline;
  startsLayout = other.startsLayout;
  columnIndex = other.columnIndex;
  layoutIndex = other.layoutIndex;
  isFree = other.isFree;
  columnBreak = other.columnBreak;
  inTable = other.inTable;
  blockStart = other.blockStart;
  // hasLinks and linkSpans stay as they are.
  return *this;
}

double ZQPdfText::exactFontSize() const {
  if (!words.empty() && std::isfinite(words.front().fontSize) && words.front().fontSize > 0)
    return words.front().fontSize;
  return fontSize;
}

namespace {

// a < b with NaN after every number and all NaNs equivalent.
bool lessNanLast(double a, double b) {
  if (std::isnan(a))
    return false;
  if (std::isnan(b))
    return true;
  return a < b;
}

} // namespace

bool compareTextsByPosition(const ZQPdfText &a, const ZQPdfText &b) {
  // Truncate in double: no overflow for baselines beyond the int range.
  double ba = std::trunc(a.baseline);
  double bb = std::trunc(b.baseline);
  if (lessNanLast(ba, bb))
    return true;
  if (lessNanLast(bb, ba))
    return false;
  return lessNanLast(a.xMin, b.xMin);
}
