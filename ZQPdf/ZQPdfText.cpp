#include "ZQPdfText.h"

#include <algorithm>
#include <cmath>

#include "TextLayout.h"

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
  hidden = other.hidden;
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

double ZQPdfText::mainBaseline() const {
  const ZQPdfSubText *largest = nullptr;
  for (const ZQPdfSubText &w : words)
    if (!largest || w.fontSize > largest->fontSize) largest = &w;
  if (!largest || lineTurn() != 0 || largest->rotation != 0) return baseline;
  const double b = largest->baseline;
  const bool inWord = largest->yMin < largest->yMax && largest->yMin <= b && b <= largest->yMax;
  return std::isfinite(b) && inWord && yMin <= b && b <= yMax ? b : baseline;
}

double ZQPdfText::riseOntoBaseline(double above) const {
  const double b = mainBaseline();
  if (!(above > 0) || !std::isfinite(b) || !(yMin <= b && b <= yMax)) return 0;
  const double rise = yMin - (b - above);
  return std::isfinite(rise) ? rise : 0;
}

double wordRise(const ZQPdfSubText &w, double from) {
  const double b = w.baseline;
  if (w.rotation != 0 || w.offAxis || b == 0 || !std::isfinite(b) || !std::isfinite(from) ||
      !(w.yMin <= b && b <= w.yMax))
    return 0;
  const double rise = from - b;
  return std::fabs(rise) >= kLevelSlack ? rise : 0;
}

void moveTowardTop(int turn, double rise, double &dx, double &dy) {
  dx = turn == 90 ? rise : turn == 270 ? -rise : 0;
  dy = turn == 0 ? -rise : turn == 180 ? rise : 0;
}

int ZQPdfText::lineTurn() const {
  if (words.empty())
    return 0;
  const int rotation = words.front().rotation;
  if (rotation < 1 || rotation > 3)
    return 0;
  for (const ZQPdfSubText &w : words)
    if (w.rotation != rotation || w.offAxis)
      return 0;
  return rotation * 90;
}

ZQPdfText ZQPdfText::uprightCopy() const {
  ZQPdfText out(*this);
  const int turn = lineTurn();
  if (turn == 0)
    return out;
  const double cx = (xMin + xMax) / 2, cy = (yMin + yMax) / 2;
  // A point of the page turned back about the middle: by a quarter
  // counter-clockwise for a line turned a quarter clockwise, and so on.
  auto back = [&](double x, double y, double &u, double &v) {
    const double dx = x - cx, dy = y - cy;
    if (turn == 90) {
      u = cx + dy;
      v = cy - dx;
    } else if (turn == 180) {
      u = cx - dx;
      v = cy - dy;
    } else {
      u = cx - dy;
      v = cy + dx;
    }
  };
  auto turnBox = [&](double &x0, double &y0, double &x1, double &y1) {
    double u0, v0, u1, v1;
    back(x0, y0, u0, v0);
    back(x1, y1, u1, v1);
    x0 = std::fmin(u0, u1);
    x1 = std::fmax(u0, u1);
    y0 = std::fmin(v0, v1);
    y1 = std::fmax(v0, v1);
  };
  // The baseline of a line read up or down is a distance across the page.
  auto turnBaseline = [&](double across) {
    double u, v;
    if (turn == 180)
      back(cx, across, u, v);
    else
      back(across, cy, u, v);
    return v;
  };
  turnBox(out.xMin, out.yMin, out.xMax, out.yMax);
  for (ZQPdfSubText &w : out.words) {
    turnBox(w.xMin, w.yMin, w.xMax, w.yMax);
    w.baseline = turnBaseline(w.baseline);
    w.rotation = 0;
  }
  out.baseline = turnBaseline(baseline);
  return out;
}

ZQPdfText ZQPdfText::uprightInBox(double left, double top, double right, double bottom) const {
  ZQPdfText out = uprightCopy();
  const int turn = lineTurn();
  if (turn != 90 && turn != 270)
    return out;
  // uprightCopy turns about the middle of the box: the middle moves to its
  // place in the box's frame.
  const double cx = (xMin + xMax) / 2, cy = (yMin + yMax) / 2;
  const double dx = (turn == 270 ? bottom - cy : cy - top) - cx;
  const double dy = (turn == 270 ? cx - left : right - cx) - cy;
  out.xMin += dx;
  out.xMax += dx;
  out.yMin += dy;
  out.yMax += dy;
  out.baseline += dy;
  for (ZQPdfSubText &w : out.words) {
    w.xMin += dx;
    w.xMax += dx;
    w.yMin += dy;
    w.yMax += dy;
    w.baseline += dy;
  }
  return out;
}

int sidewaysTurn(const std::vector<const ZQPdfText *> &texts) {
  int turn = 0;
  for (const ZQPdfText *t : texts) {
    if (!t)
      continue;
    const int own = t->lineTurn();
    if ((own != 90 && own != 270) || (turn != 0 && own != turn))
      return 0;
    turn = own;
  }
  return turn;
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

bool isRightToLeftLetter(wchar_t c) {
  const unsigned long u = static_cast<unsigned long>(c);
  if (u < 0x0590) return false;
  if (u <= 0x08ff) {
    if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06f0 && u <= 0x06f9)) return false;  // digits
    if ((u >= 0x0600 && u <= 0x0605) || u == 0x066b || u == 0x066c) return false;    // number signs
    if ((u >= 0x0591 && u <= 0x05bd) || (u >= 0x064b && u <= 0x065f)) return false;  // marks
    return true;
  }
  // U+FDD0-U+FDEF are not characters.
  return (u >= 0xfb1d && u <= 0xfdcf) || (u >= 0xfdf0 && u <= 0xfdff) || (u >= 0xfe70 && u <= 0xfefe) || (u >= 0x10800 && u <= 0x10fff) ||
         (u >= 0x1e800 && u <= 0x1efff);
}

bool isLeftToRightLetter(wchar_t c) {
  const unsigned long u = static_cast<unsigned long>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  if (u < 0x0590) return u >= 0xc0 && u != 0xd7 && u != 0xf7 && !(u >= 0x02b9 && u <= 0x036f);
  return (u >= 0x0900 && u <= 0x1fff) || (u >= 0x3040 && u <= 0xd7ff) || (u >= 0xf900 && u <= 0xfaff);
}

bool isDigitOrLeftToRightLetter(wchar_t c) {
  return isLeftToRightLetter(c) || (c >= L'0' && c <= L'9') || (c >= 0x0660 && c <= 0x0669) ||
         (c >= 0x06f0 && c <= 0x06f9);
}

namespace {

// Digits and the signs read with them, as the text layer has them.
bool isNumberCharacter(wchar_t c) { return c >= 0 && pdfcore::unicodeNumeric(static_cast<unsigned int>(c)); }

}  // namespace

namespace {

// Letters of left-to-right scripts less those of right-to-left ones in a text's words.
long letterBalance(const ZQPdfText &text) {
  long balance = 0;
  for (const ZQPdfSubText &w : text.words) {
    for (wchar_t c : w.wideText) {
      if (isRightToLeftLetter(c)) --balance;
      else if (isLeftToRightLetter(c)) ++balance;
    }
  }
  return balance;
}

}  // namespace

bool readsRightToLeft(const ZQPdfText &text) { return letterBalance(text) < 0; }

bool isRightToLeftLine(const ZQPdfText &text) { return text.lineTurn() == 0 && readsRightToLeft(text); }

bool isRightToLeftLine(const std::vector<const ZQPdfText *> &texts) {
  long balance = 0;
  for (const ZQPdfText *t : texts) {
    if (!t) continue;
    if (t->lineTurn() != 0) return false;
    balance += letterBalance(*t);
  }
  return balance < 0;
}

std::vector<size_t> rightToLeftOrder(const std::vector<const ZQPdfText *> &leftToRight) {
  auto withoutRightToLeft = [&](size_t i) {
    const ZQPdfText *t = leftToRight[i];
    return !t || std::none_of(t->wideText.begin(), t->wideText.end(), isRightToLeftLetter);
  };
  std::vector<size_t> order;
  order.reserve(leftToRight.size());
  for (size_t k = leftToRight.size(); k-- > 0;) {
    size_t first = k;
    if (withoutRightToLeft(k))
      while (first > 0 && withoutRightToLeft(first - 1)) --first;
    for (size_t m = first; m <= k; ++m) order.push_back(m);
    k = first;
  }
  return order;
}

namespace {

const wchar_t kLeftToRightEmbedding = 0x202a, kRightToLeftEmbedding = 0x202b, kPopEmbedding = 0x202c;

// The characters of text from `at` up to the end of the embedding they are in
// (the pop that ends it, passed) as drawn, left to right; `rightToLeft` for
// an embedding read right to left.
std::wstring drawnOrder(const std::wstring &text, size_t &at, bool rightToLeft, int depth) {
  std::vector<std::wstring> pieces;
  while (at < text.size()) {
    const wchar_t c = text[at++];
    if (c == kPopEmbedding && depth == 0) continue;  // nothing to end
    if (c == kPopEmbedding) break;
    if ((c == kLeftToRightEmbedding || c == kRightToLeftEmbedding) && depth < 60) {
      pieces.push_back(drawnOrder(text, at, c == kRightToLeftEmbedding, depth + 1));
      continue;
    }
    if (c == kLeftToRightEmbedding || c == kRightToLeftEmbedding) continue;
    pieces.push_back(std::wstring(1, c));
  }
  if (rightToLeft) std::reverse(pieces.begin(), pieces.end());
  std::wstring out;
  for (const std::wstring &piece : pieces) out += piece;
  return out;
}

// Appends `drawn` (left to right) as read from its right end: a right-to-left
// stretch up to a number or a letter of a left-to-right script turned, then that
// stretch up to the next right-to-left letter kept in its order and embedded
// left to right, as pdftotext has it, so that a sign at its end keeps its place
// beside it where the bidirectional rules would move it. With `embedEvery` every
// such stretch is embedded; else signs alone (a comma after a word) read with
// the letters beside them.
void appendFromRightEnd(const std::wstring &drawn, bool embedEvery, std::wstring &out) {
  long i = static_cast<long>(drawn.size()) - 1;
  while (i >= 0) {
    long j = i;
    while (j >= 0 && !isLeftToRightLetter(drawn[j]) && !isNumberCharacter(drawn[j])) --j;
    for (long k = i; k > j; --k) out += drawn[k];
    i = j;
    while (j >= 0 && !isRightToLeftLetter(drawn[j])) --j;
    const auto from = drawn.begin() + (j + 1), to = drawn.begin() + (i + 1);
    const bool embedded = from != to && (embedEvery || std::any_of(from, to, isDigitOrLeftToRightLetter));
    if (embedded) out += kLeftToRightEmbedding;
    out.append(from, to);
    if (embedded) out += kPopEmbedding;
    i = j;
  }
}

}  // namespace

std::wstring rightToLeftText(const std::wstring &text) {
  if (std::none_of(text.begin(), text.end(), isRightToLeftLetter)) return text;
  // Already one right-to-left embedding from end to end.
  if (text.size() >= 2 && text.front() == kRightToLeftEmbedding && text.back() == kPopEmbedding) {
    int depth = 0;
    size_t k = 0;
    for (; k < text.size(); ++k) {
      if (text[k] == kLeftToRightEmbedding || text[k] == kRightToLeftEmbedding) ++depth;
      else if (text[k] == kPopEmbedding && --depth == 0) break;
    }
    if (k + 1 == text.size()) return text;
  }
  size_t at = 0;
  const std::wstring drawn = drawnOrder(text, at, false, 0);
  // From the right end, as readingOrder, every number and left-to-right stretch embedded.
  std::wstring out(1, kRightToLeftEmbedding);
  appendFromRightEnd(drawn, true, out);
  out += kPopEmbedding;
  return out;
}

std::vector<std::wstring> rightToLeftTexts(const std::vector<const ZQPdfText *> &leftToRight) {
  std::vector<std::wstring> out;
  out.reserve(leftToRight.size());
  auto withoutRightToLeft = [&](size_t i) {
    const ZQPdfText *t = leftToRight[i];
    return t && std::none_of(t->wideText.begin(), t->wideText.end(), isRightToLeftLetter);
  };
  for (size_t i = 0; i < leftToRight.size(); ++i) {
    const ZQPdfText *t = leftToRight[i];
    out.push_back(t ? rightToLeftText(t->wideText) : std::wstring());
    if (!withoutRightToLeft(i)) continue;
    if (i == 0 || !withoutRightToLeft(i - 1)) out.back().insert(0, 1, kLeftToRightEmbedding);
    if (i + 1 == leftToRight.size() || !withoutRightToLeft(i + 1)) out.back() += kPopEmbedding;
  }
  return out;
}

std::wstring readingOrder(const std::wstring &drawn) {
  if (std::none_of(drawn.begin(), drawn.end(), isRightToLeftLetter)) return drawn;
  std::wstring out;
  out.reserve(drawn.size());
  appendFromRightEnd(drawn, false, out);
  return out;
}
