// Characters into words: fonts, word boxes and edges, break rules, word pools.
#include "TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "TextLayoutUtil.h"

namespace pdfcore {

// ---------------------------------------------------------------------------
// Encoders and direction types

TextLayoutEncoder::~TextLayoutEncoder() = default;

int TextLayoutUtf8Encoder::mapUnicode(unsigned int u, char *buf, int bufSize) const {
  std::memset(buf, 0, 8);
  int n;
  if (u <= 0x7f) {
    n = 1;
  } else if (u <= 0x7ff) {
    n = 2;
  } else if (u <= 0xffff) {
    n = 3;
  } else if (u <= 0x10ffff) {
    n = 4;
  } else {
    return 0;
  }
  if (n > bufSize) return 0;
  switch (n) {
    case 1:
      buf[0] = static_cast<char>(u);
      break;
    case 2:
      buf[0] = static_cast<char>(0xc0 | (u >> 6));
      buf[1] = static_cast<char>(0x80 | (u & 0x3f));
      break;
    case 3:
      buf[0] = static_cast<char>(0xe0 | (u >> 12));
      buf[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3f));
      buf[2] = static_cast<char>(0x80 | (u & 0x3f));
      break;
    default:
      buf[0] = static_cast<char>(0xf0 | (u >> 18));
      buf[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3f));
      buf[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3f));
      buf[3] = static_cast<char>(0x80 | (u & 0x3f));
      break;
  }
  return n;
}

namespace {

// Glyphs that advance further off the axis of their direction than this
// (tan 10 degrees) are set at a slant.
const double kSlantTangent = 0.176;

struct Range {
  unsigned int first, last;
};

bool inRanges(unsigned int u, const Range *ranges, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (u >= ranges[i].first && u <= ranges[i].last) return true;
  }
  return false;
}

// Right-to-left scripts and their presentation forms.
const Range kRightToLeft[] = {
    {0x0590, 0x05ff},    // Hebrew
    {0x0600, 0x06ff},    // Arabic
    {0x0700, 0x074f},    // Syriac
    {0x0750, 0x077f},    // Arabic supplement
    {0x0780, 0x07bf},    // Thaana
    {0x07c0, 0x07ff},    // NKo
    {0x0800, 0x08ff},    // Samaritan, Mandaic, Syriac and Arabic extended
    {0xfb1d, 0xfb4f},    // Hebrew presentation forms
    {0xfb50, 0xfdff},    // Arabic presentation forms A
    {0xfe70, 0xfeff},    // Arabic presentation forms B
    {0x10800, 0x10fff},  // historic right-to-left scripts
    {0x1e800, 0x1efff},  // Mende Kikakui, Adlam, Arabic mathematical letters
};

// Characters without a strong direction among those above U+00FF that are
// not right-to-left: marks, punctuation, symbols, spaces.
const Range kNeutralHigh[] = {
    {0x02b9, 0x02ff},  // modifier letters and symbols
    {0x0300, 0x036f},  // combining marks
    {0x0374, 0x0375}, {0x037e, 0x037e}, {0x0384, 0x0385}, {0x0387, 0x0387},
    {0x0483, 0x0489},  // Cyrillic combining marks
    {0x1680, 0x1680},
    {0x2000, 0x206f},  // general punctuation, spaces, format characters
    {0x2070, 0x209f},  // super- and subscripts
    {0x20a0, 0x20ff},  // currency, combining marks for symbols
    {0x2100, 0x2101}, {0x2103, 0x2106}, {0x2108, 0x2109}, {0x2114, 0x2114},
    {0x2116, 0x2118}, {0x211e, 0x2123}, {0x2125, 0x2125}, {0x2127, 0x2127},
    {0x2129, 0x2129}, {0x212e, 0x212e}, {0x213a, 0x213b}, {0x2140, 0x2144},
    {0x214a, 0x214d}, {0x2150, 0x215f}, {0x2189, 0x218f},
    {0x2190, 0x2bff},  // arrows, mathematical and technical symbols, boxes, shapes
    {0x2ce5, 0x2cea}, {0x2e00, 0x2e7f},
    {0x2ff0, 0x2fff}, {0x3000, 0x3004}, {0x3008, 0x3020}, {0x302a, 0x3030},
    {0x3099, 0x309c}, {0x30a0, 0x30a0}, {0x30fb, 0x30fb},
    {0xd800, 0xf8ff},  // surrogates and private use
    {0xfd3e, 0xfd3f},
    {0xfe00, 0xfe6f},  // variation selectors, vertical and small forms
    {0xff00, 0xff20}, {0xff3b, 0xff40}, {0xff5b, 0xff65}, {0xffe0, 0xffff},
    {0x1f000, 0x1faff},  // emoji and pictographs
    {0xe0000, 0xe0fff},  // tags and variation selectors
};

}  // namespace

bool unicodeTypeR(unsigned int u) {
  if (u < 0x0590) return false;
  if (u >= 0x0590 && u <= 0x08ff && inRanges(u, kRightToLeft, 7)) {
    // Arabic-Indic digits and the signs read with them carry no strong direction.
    if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06f0 && u <= 0x06f9)) return false;
    if ((u >= 0x0600 && u <= 0x0605) || u == 0x066b || u == 0x066c) return false;
    if (u >= 0x0591 && u <= 0x05bd) return false;  // Hebrew points
    if (u >= 0x064b && u <= 0x065f) return false;  // Arabic marks
    return true;
  }
  if (u == 0x200f) return true;  // right-to-left mark
  return inRanges(u, kRightToLeft, sizeof kRightToLeft / sizeof kRightToLeft[0]);
}

bool unicodeTypeL(unsigned int u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  if (u <= 0xff) {
    return u == 0xaa || u == 0xb5 || u == 0xba || (u >= 0xc0 && u != 0xd7 && u != 0xf7);
  }
  if (u == 0x200e) return true;  // left-to-right mark
  if (u > 0x10ffff) return false;
  if (unicodeTypeR(u)) return false;
  if (u >= 0x0590 && u <= 0x08ff) return false;  // marks and digits of those scripts
  return !inRanges(u, kNeutralHigh, sizeof kNeutralHigh / sizeof kNeutralHigh[0]);
}

bool unicodeNumeric(unsigned int u) {
  if (u >= '0' && u <= '9') return true;
  if (u < 0x80) return u != 0 && std::strchr("#$%+-,./:", static_cast<int>(u)) != nullptr;
  switch (u) {
    case 0x00a0: case 0x00b0: case 0x00b1: case 0x00b2: case 0x00b3: case 0x00b9:
    case 0x066b: case 0x066c: case 0x202f: case 0x2044: case 0x2212:
      return true;
    default:
      break;
  }
  return (u >= 0x00a2 && u <= 0x00a5) || (u >= 0x0600 && u <= 0x0605) || (u >= 0x0660 && u <= 0x0669) ||
         (u >= 0x06f0 && u <= 0x06f9) || (u >= 0x2030 && u <= 0x2034) || (u >= 0x2070 && u <= 0x207b) ||
         (u >= 0x2080 && u <= 0x208b) || (u >= 0x20a0 && u <= 0x20cf);
}

// ---------------------------------------------------------------------------
// Fonts

double type3SizeFactor(const char *const names[256], const double widths[256]) {
  int mCode = -1, letterCode = -1, anyCode = -1;
  for (int code = 0; code < 256; ++code) {
    const char *name = names[code];
    if (!name) continue;
    if (std::strcmp(name, "m") == 0) mCode = code;
    if (letterCode < 0 && name[0] && !name[1] &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
      letterCode = code;
    }
    if (anyCode < 0 && std::isfinite(widths[code]) && widths[code] > 0) anyCode = code;
  }
  auto usable = [&](int code) {
    return code >= 0 && std::isfinite(widths[code]) && widths[code] > 0;
  };
  if (usable(mCode)) return widths[mCode] / 0.6;
  if (usable(letterCode)) return widths[letterCode] / 0.5;
  if (anyCode >= 0) return widths[anyCode] / 0.5;
  return 0;
}

TextLayoutFont::TextLayoutFont(const TextLayoutFontDesc *desc) {
  if (desc) {
    gfxFont = desc->font;
    if (desc->hasName) name = std::make_unique<std::string>(desc->name);
  }
  style = fontStyleOf(name.get(), desc ? desc->facts : nullptr);
}

bool TextLayoutFont::sameFont(const TextLayoutState &state) const {
  const ::GfxFont *f = state.font ? state.font->font : nullptr;
  return f == gfxFont;
}

// ---------------------------------------------------------------------------
// Words

TextLayoutWord::TextLayoutWord(const TextLayoutState &state, int rot, double x, double y,
                               int pos, TextLayoutFont *fnt, double size)
    : rotation(rot), charPos(pos), font(fnt), fontSize(size) {
  double dx0, dy0;
  layoutTransform(state.ctm, x, y, &dx0, &dy0);
  double ascent, descent;
  if (state.font && state.font->font) {
    ascent = state.font->ascent * fontSize;
    descent = state.font->descent * fontSize;
  } else {
    ascent = 0.95 * fontSize;
    descent = -0.35 * fontSize;
  }
  switch (rotation) {
    case 0:
      yMin = dy0 - ascent;
      yMax = dy0 - descent;
      if (yMin == yMax) yMax = (yMin = dy0) + 1;
      baseline = dy0;
      break;
    case 1:
      xMin = dx0 + descent;
      xMax = dx0 + ascent;
      if (xMin == xMax) xMax = (xMin = dx0) + 1;
      baseline = dx0;
      break;
    case 2:
      yMin = dy0 + descent;
      yMax = dy0 + ascent;
      if (yMin == yMax) yMax = (yMin = dy0) + 1;
      baseline = dy0;
      break;
    default:
      xMin = dx0 - ascent;
      xMax = dx0 - descent;
      if (xMin == xMax) xMax = (xMin = dx0) + 1;
      baseline = dx0;
      break;
  }
  const double *rgb = (state.render % 4 == 1) ? state.strokeRGB : state.fillRGB;
  colorR = rgb[0];
  colorG = rgb[1];
  colorB = rgb[2];
  hidden = state.paintsNothing();
}

void TextLayoutWord::appendChar(double x, double y, double dx, double dy, unsigned int u) {
  const bool first = text.empty();
  text.push_back(u);
  double edge, next;
  switch (rotation) {
    case 0:
      if (first) xMin = x;
      edge = x;
      next = xMax = x + dx;
      break;
    case 1:
      if (first) yMin = y;
      edge = y;
      next = yMax = y + dy;
      break;
    case 2:
      if (first) xMax = x;
      edge = x;
      next = xMin = x + dx;
      break;
    default:
      if (first) yMax = y;
      edge = y;
      next = yMin = y + dy;
      break;
  }
  if (first) {
    edges.push_back(edge);
  } else {
    edges.back() = edge;
  }
  edges.push_back(next);
}

void TextLayoutWord::absorb(const TextLayoutWord &other) {
  xMin = std::min(xMin, other.xMin);
  xMax = std::max(xMax, other.xMax);
  yMin = std::min(yMin, other.yMin);
  yMax = std::max(yMax, other.yMax);
  if (!edges.empty()) edges.pop_back();
  text.insert(text.end(), other.text.begin(), other.text.end());
  edges.insert(edges.end(), other.edges.begin(), other.edges.end());
  charLen += other.charLen;
  spaceDrawnAfter = other.spaceDrawnAfter;
  offAxis = offAxis || other.offAxis;
}

double TextLayoutWord::gapTo(const TextLayoutWord &other) const {
  switch (rotation) {
    case 0: return other.xMin - xMax;
    case 1: return other.yMin - yMax;
    case 2: return xMin - other.xMax;
    default: return yMin - other.yMax;
  }
}

int TextLayoutWord::compareAlong(const TextLayoutWord &other) const {
  double d;
  switch (rotation) {
    case 0: d = xMin - other.xMin; break;
    case 1: d = yMin - other.yMin; break;
    case 2: d = other.xMax - xMax; break;
    default: d = other.yMax - yMax; break;
  }
  return layoutSign(d);
}

std::string TextLayoutWord::encodedText(const TextLayoutEncoder *map) const {
  std::string out;
  if (!map) return out;
  char buf[16];
  for (unsigned int u : text) {
    int n = map->mapUnicode(u, buf, 8);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Word pools

void TextLayoutWordPool::insertWord(std::unique_ptr<TextLayoutWord> word) {
  const int i = layoutBucketIndex(word->baseline);
  if (buckets_.empty()) {
    minIndex = i - 128;
    maxIndex = i + 128;
    buckets_.resize(257);
  } else if (i < minIndex) {
    const int newMin = i - 128;
    std::vector<Bucket> grown(static_cast<size_t>(minIndex - newMin) + buckets_.size());
    std::move(buckets_.begin(), buckets_.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(minIndex - newMin));
    buckets_.swap(grown);
    minIndex = newMin;
  } else if (i > maxIndex) {
    const int newMax = i + 128;
    buckets_.resize(buckets_.size() + static_cast<size_t>(newMax - maxIndex));
    maxIndex = newMax;
  }
  Bucket &b = bucket(i);
  const TextLayoutWord &w = *word;
  auto pos = std::partition_point(b.begin(), b.end(), [&](const std::unique_ptr<TextLayoutWord> &o) {
    return w.compareAlong(*o) > 0;
  });
  b.insert(pos, std::move(word));
  ++count_;
}

int TextLayoutWordPool::baseIndexOf(double baseline) const {
  const int i = layoutBucketIndex(baseline);
  if (i < minIndex) return minIndex;
  if (i > maxIndex) return maxIndex;
  return i;
}

std::unique_ptr<TextLayoutWord> TextLayoutWordPool::remove(int index, size_t pos) {
  Bucket &b = bucket(index);
  std::unique_ptr<TextLayoutWord> w = std::move(b[pos]);
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(pos));
  --count_;
  return w;
}

// ---------------------------------------------------------------------------
// The page: characters

TextLayoutPage::TextLayoutPage(int raw) : rawOrder(raw) {
  for (auto &p : pools) p = std::make_unique<TextLayoutWordPool>();
}

TextLayoutPage::~TextLayoutPage() = default;

void TextLayoutPage::reset() {
  currentWord.reset();
  blocks.clear();
  for (auto &p : pools) p = std::make_unique<TextLayoutWordPool>();
  fonts.clear();
  blockCount = 0;
  primaryRotation = -1;
  primaryLeftToRight = true;
  charPos = 0;
  currentFontSize = 0;
  type3Depth = 0;
  tinyCharCount = 0;
  currentFont = nullptr;
  lastStoredWord = nullptr;
  overdrawnWord = nullptr;
  overdrawnNext = 0;
}

void TextLayoutPage::selectFont(const TextLayoutState &state) {
  currentFont = nullptr;
  for (auto &f : fonts) {
    if (f->sameFont(state)) {
      currentFont = f.get();
      break;
    }
  }
  if (!currentFont) {
    fonts.push_back(std::make_unique<TextLayoutFont>(state.font));
    currentFont = fonts.back().get();
  }
  currentFontSize = state.transformedFontSize;
  if (state.font && state.font->isType3) {
    if (state.font->type3SizeFactor > 0) currentFontSize *= state.font->type3SizeFactor;
    const double *fm = state.font->fontMatrix;
    if (fm[0] != 0) currentFontSize *= std::fabs(fm[3] / fm[0]);
  }
}

void TextLayoutPage::openWord(const TextLayoutState &state, double x, double y) {
  if (currentWord) {
    ++type3Depth;
    return;
  }
  double m0 = state.fontTransMat[0], m1 = state.fontTransMat[1];
  double m2 = state.fontTransMat[2], m3 = state.fontTransMat[3];
  if (state.font && state.font->isType3) {
    const double *fm = state.font->fontMatrix;
    const double n0 = fm[0] * m0 + fm[1] * m2, n1 = fm[0] * m1 + fm[1] * m3;
    const double n2 = fm[2] * m0 + fm[3] * m2, n3 = fm[2] * m1 + fm[3] * m3;
    m0 = n0;
    m1 = n1;
    m2 = n2;
    m3 = n3;
  }
  int rotation;
  if (std::fabs(m0 * m3) > std::fabs(m1 * m2)) {
    rotation = (m3 < 0) ? 0 : 2;
  } else {
    rotation = (m2 > 0) ? 1 : 3;
  }
  currentWord = std::make_unique<TextLayoutWord>(state, rotation, x, y, charPos, currentFont,
                                                 currentFontSize);
  // The glyphs advance along (m0, m1): across the page for a word read across.
  const bool across = rotation == 0 || rotation == 2;
  currentWord->offAxis = std::fabs(across ? m1 : m0) > kSlantTangent * std::fabs(across ? m0 : m1);
}

void TextLayoutPage::closeWord() {
  if (type3Depth > 0) {
    --type3Depth;
    return;
  }
  if (currentWord) {
    if (currentWord->length() > 0) {
      const int rot = currentWord->rotation;
      lastStoredWord = currentWord.get();
      pools[rot]->insertWord(std::move(currentWord));
    }
    currentWord.reset();
  }
}

// ---------------------------------------------------------------------------
// Accents and overprinted characters

unsigned int combiningMarkOf(unsigned int u) {
  if (u >= 0x0300 && u <= 0x036f) return u;
  switch (u) {
    case 0x0060: return 0x0300;  // grave
    case 0x00a8: return 0x0308;  // dieresis
    case 0x00af: return 0x0304;  // macron
    case 0x00b4: return 0x0301;  // acute
    case 0x00b8: return 0x0327;  // cedilla
    case 0x02c6: return 0x0302;  // circumflex
    case 0x02c7: return 0x030c;  // caron
    case 0x02d8: return 0x0306;  // breve
    case 0x02d9: return 0x0307;  // dot above
    case 0x02da: return 0x030a;  // ring above
    case 0x02db: return 0x0328;  // ogonek
    case 0x02dc: return 0x0303;  // tilde
    case 0x02dd: return 0x030b;  // double acute
    default: return 0;
  }
}

namespace {

// A letter or digit that can carry an accent.
bool carriesMark(unsigned int u) {
  return (u >= '0' && u <= '9') || unicodeTypeL(u) || unicodeTypeR(u);
}

bool horizontal(int rotation) { return rotation == 0 || rotation == 2; }

// Moves the far edge of a word's last character (the word's far bound).
void setFarEdge(TextLayoutWord &w, double far) {
  w.edges.back() = far;
  switch (w.rotation) {
    case 0: w.xMax = std::max(w.xMax, far); break;
    case 1: w.yMax = std::max(w.yMax, far); break;
    case 2: w.xMin = std::min(w.xMin, far); break;
    default: w.yMin = std::min(w.yMin, far); break;
  }
}

// Appends a combining mark over the last character: the mark takes the far
// half of that character's span, the word's box stays.
void appendMark(TextLayoutWord &w, unsigned int mark) {
  const size_t n = w.text.size();
  const double e0 = w.edges[n - 1], e1 = w.edges[n];
  w.text.push_back(mark);
  w.edges[n] = (e0 + e1) / 2;
  w.edges.push_back(e1);
}

bool strictlyBetween(double v, double a, double b) {
  return a < b ? (v > a && v < b) : (v > b && v < a);
}

bool isDigit(unsigned int u) {
  return (u >= '0' && u <= '9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06f0 && u <= 0x06f9);
}

// The characters of one glyph, given in reading order, as a line holds its
// characters: as drawn, left to right, so that turning a right-to-left run into
// reading order gives them back in their order. A glyph of right-to-left letters
// (a ligature, a word drawn as one glyph) is turned whole, with the spaces and
// marks it holds; in one that also holds left-to-right letters or digits, only
// its right-to-left stretches are, each from a right-to-left letter to the last
// one before the next left-to-right letter or digit.
std::vector<unsigned int> glyphDrawnOrder(const unsigned int *u, int uLen) {
  std::vector<unsigned int> out(u, u + uLen);
  if (std::none_of(out.begin(), out.end(), unicodeTypeR)) return out;
  auto strong = [](unsigned int c) { return unicodeTypeL(c) || isDigit(c); };
  if (std::none_of(out.begin(), out.end(), strong)) {
    std::reverse(out.begin(), out.end());
    return out;
  }
  size_t i = 0;
  while (i < out.size()) {
    if (!unicodeTypeR(out[i])) {
      ++i;
      continue;
    }
    size_t last = i;
    for (size_t k = i + 1; k < out.size() && !strong(out[k]); ++k)
      if (unicodeTypeR(out[k])) last = k;
    std::reverse(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(last) + 1);
    i = last + 1;
  }
  return out;
}

}  // namespace

bool TextLayoutPage::attachMark(const TextLayoutState &state, double x, double y, double x1,
                                double y1, double w1, double h1, unsigned int u, int nBytes) {
  if (!currentWord || currentWord->length() == 0 || type3Depth > 0) return false;
  TextLayoutWord &w = *currentWord;
  const size_t n = w.text.size();
  const bool horiz = horizontal(w.rotation);
  const double along = horiz ? x1 : y1, across = horiz ? y1 : x1, adv = horiz ? w1 : h1;
  // An accent sits above or below its letter, within half a size of its baseline.
  if (!(std::fabs(across - w.baseline) < 0.5 * w.fontSize)) return false;
  const unsigned int prev = w.text[n - 1];

  // The letter first, then the mark centred over it.
  const unsigned int mark = combiningMarkOf(u);
  if (mark && carriesMark(prev)) {
    if (!strictlyBetween(along + adv / 2, w.edges[n - 1], w.edges[n])) return false;
    appendMark(w, mark);
    w.charLen += nBytes;
    charPos += nBytes;
    return true;
  }

  // The mark first (not yet joined to a letter), then the letter under it.
  const unsigned int prevMark = combiningMarkOf(prev);
  const bool loneMark = prevMark && (prevMark != prev || n == 1 || !carriesMark(w.text[n - 2]));
  if (!loneMark || !carriesMark(u)) return false;
  const bool forward = w.rotation == 0 || w.rotation == 1;
  if (forward ? !(adv > 0) : !(adv < 0)) return false;
  if (!strictlyBetween((w.edges[n - 1] + w.edges[n]) / 2, along, along + adv)) return false;
  if (n == 1) {
    // The word holds the mark alone: it starts again at the letter, in the
    // letter's font and on its baseline.
    const int pos = w.charPos, len = w.charLen;
    currentWord.reset();
    openWord(state, x, y);
    currentWord->charPos = pos;
    currentWord->charLen = len;
    currentWord->appendChar(x1, y1, w1, h1, u);
  } else {
    w.text[n - 1] = u;
    setFarEdge(w, forward ? std::max(w.edges[n], along + adv) : std::min(w.edges[n], along + adv));
  }
  appendMark(*currentWord, prevMark);
  currentWord->charLen += nBytes;
  charPos += nBytes;
  return true;
}

bool TextLayoutPage::repeatsDrawnChar(double x1, double y1, unsigned int u, bool hidden) {
  auto sameSpot = [&](const TextLayoutWord &w, size_t k) {
    // A hidden copy of visible text adds nothing; a visible copy of hidden text shows it.
    if (w.text[k] != u || (w.hidden && !hidden)) return false;
    const bool horiz = horizontal(w.rotation);
    return std::fabs((horiz ? x1 : y1) - w.edges[k]) < 0.1 * w.fontSize &&
           std::fabs((horiz ? y1 : x1) - w.baseline) < 0.2 * w.fontSize;
  };
  const bool open = currentWord && currentWord->length() > 0;
  if (overdrawnWord) {
    const size_t next = static_cast<size_t>(overdrawnNext);
    if (!open && next < overdrawnWord->text.size() && sameSpot(*overdrawnWord, next)) {
      ++overdrawnNext;
      return true;
    }
    overdrawnWord = nullptr;
  }
  const TextLayoutWord *ref = open ? currentWord.get() : lastStoredWord;
  if (!ref || ref->font != currentFont || ref->text.empty() || (ref->hidden && !hidden)) return false;
  // Only a character that steps back inside the word can repeat one of it;
  // the last character of the open word is left to the overlap rule.
  const bool horiz = horizontal(ref->rotation);
  const double sign = (ref->rotation == 0 || ref->rotation == 1) ? 1 : -1;
  const double pos = sign * (horiz ? x1 : y1), tol = 0.1 * ref->fontSize;
  if (!(pos > sign * ref->edges.front() - tol && pos < sign * ref->edges.back() - tol)) return false;
  const size_t count = open ? ref->text.size() - 1 : ref->text.size();
  for (size_t k = 0; k < count; ++k) {
    if (!sameSpot(*ref, k)) continue;
    overdrawnWord = ref;
    overdrawnNext = static_cast<int>(k) + 1;
    if (open) closeWord();
    return true;
  }
  return false;
}

void TextLayoutPage::appendChar(const TextLayoutState &state, double x, double y, double dx,
                                double dy, unsigned int code, int nBytes, const unsigned int *u,
                                int uLen) {
  if (nBytes < 0) nBytes = 0;
  if (uLen < 0 || !u) uLen = 0;
  double x1, y1;
  layoutTransform(state.ctm, x, y, &x1, &y1);
  // Positions off the page, and anything that is not a finite number, are
  // refused before they reach a division or an integer cast.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(dx) || !std::isfinite(dy) ||
      x1 < 0 || x1 > pageWidth || y1 < 0 || y1 > pageHeight ||
      x1 > kLayoutMaxCoord || y1 > kLayoutMaxCoord ||
      !std::isfinite(currentFontSize) || !(currentFontSize > 0)) {
    charPos += nBytes;
    return;
  }

  double sp = state.charSpace;
  if (code == 0x20) sp += state.wordSpace;
  double sx, sy;
  layoutTransformDelta(state.textMat, sp * state.horizScaling, 0, &sx, &sy);
  dx -= sx;
  dy -= sy;
  double w1, h1;
  layoutTransformDelta(state.ctm, dx, dy, &w1, &h1);
  if (!std::isfinite(w1) || !std::isfinite(h1) || std::fabs(w1) > kLayoutMaxCoord ||
      std::fabs(h1) > kLayoutMaxCoord) {
    charPos += nBytes;
    return;
  }

  if (!keepTinyChars && std::fabs(w1) < 3 && std::fabs(h1) < 3) {
    if (tinyCharCount < INT_MAX) ++tinyCharCount;
    if (tinyCharCount > 50000) {
      charPos += nBytes;
      return;
    }
  }

  // A glyph read as a tab, a form feed or a no-break space stands between
  // words as a space does (the producer's name for its space glyph).
  if (uLen == 1 && (u[0] == 0x20 || u[0] == 0x09 || u[0] == 0x0c || u[0] == 0xa0)) {
    if (currentWord) {
      currentWord->charLen += 1;
      currentWord->spaceDrawnAfter = true;
    }
    charPos += nBytes;
    closeWord();
    return;
  }

  // Text that paints nothing and text that shows never share a word.
  if (currentWord && currentWord->length() > 0 && type3Depth == 0 &&
      currentWord->hidden != state.paintsNothing()) {
    closeWord();
    lastCharOverlap = false;
  }

  if (uLen == 1) {
    if (attachMark(state, x, y, x1, y1, w1, h1, u[0], nBytes)) {
      lastCharOverlap = false;
      return;
    }
    if (repeatsDrawnChar(x1, y1, u[0], state.paintsNothing())) {
      charPos += nBytes;
      lastCharOverlap = false;
      return;
    }
  }

  // Where the character lies against the open word: gap past its far edge,
  // step from its last character's edge, and baseline offset.
  struct Placement {
    double gap, delta, across;
  };
  auto placeAgainst = [&](const TextLayoutWord &w) {
    const double last = w.edges[w.edges.size() - 2];
    double base;
    Placement pl;
    switch (w.rotation) {
      case 0: base = y1; pl.gap = x1 - w.xMax; pl.delta = x1 - last; break;
      case 1: base = x1; pl.gap = y1 - w.yMax; pl.delta = y1 - last; break;
      case 2: base = y1; pl.gap = w.xMin - x1; pl.delta = last - x1; break;
      default: base = x1; pl.gap = w.yMin - y1; pl.delta = last - y1; break;
    }
    pl.across = std::fabs(base - w.baseline);
    return pl;
  };

  bool testBreaks = true;
  if (currentWord && currentWord->font != currentFont) {
    const bool named = (currentWord->font && currentWord->font->name) ||
                       (currentFont && currentFont->name);
    if (named) {
      // The word runs on into the other font only when the character sits
      // on its baseline without a word gap; past a gap or off the line the
      // word ends as at any gap, and a space follows it.
      bool adjoins = true;
      if (currentWord->length() > 0) {
        const Placement pl = placeAgainst(*currentWord);
        // A raised or lowered character (an exponent, an index) still runs on.
        adjoins = pl.across <= 0.5 * currentWord->fontSize && pl.gap <= 0.1 * currentWord->fontSize;
      }
      currentWord->fontBreakAfter = adjoins ? 1 : 0;
      closeWord();
    }
    if (!currentWord) {
      lastCharOverlap = false;
      testBreaks = false;
    }
  }

  if (testBreaks) {
    if (currentWord && currentWord->length() > 0) {
      const TextLayoutWord &w = *currentWord;
      const double S = w.fontSize;
      const Placement pl = placeAgainst(w);
      const double gap = pl.gap, delta = pl.delta, across = pl.across;
      if (std::fabs(delta) < 0.1 * S && across < 0.2 * S) {
        closeWord();
        lastCharOverlap = true;
      } else {
        if (lastCharOverlap || gap < -0.2 * S || gap > 0.1 * S || across > 0.5) closeWord();
        lastCharOverlap = false;
      }
    } else {
      lastCharOverlap = false;
    }
  }

  if (uLen > 0) {
    if (!currentWord) openWord(state, x, y);
    const int rot = currentWord->rotation;
    if ((rot == 0 && w1 < 0) || (rot == 1 && h1 < 0) || (rot == 2 && w1 > 0) ||
        (rot == 3 && h1 > 0)) {
      closeWord();
      openWord(state, x + dx, y + dy);
      currentWord->offAxis = true;
      x1 += w1;
      y1 += h1;
      w1 = -w1;
      h1 = -h1;
    }
    const double stepX = w1 / uLen, stepY = h1 / uLen;
    if (uLen == 1) {
      currentWord->appendChar(x1, y1, stepX, stepY, u[0]);
    } else {
      const std::vector<unsigned int> drawn = glyphDrawnOrder(u, uLen);
      for (int i = 0; i < uLen; ++i)
        currentWord->appendChar(x1 + i * stepX, y1 + i * stepY, stepX, stepY, drawn[static_cast<size_t>(i)]);
    }
  }
  if (currentWord) currentWord->charLen += nBytes;
  charPos += nBytes;
}

}  // namespace pdfcore
