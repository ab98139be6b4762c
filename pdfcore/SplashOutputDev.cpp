#include "pdfcore/SplashOutputDev.h"

#include <Annot.h>
#include <GfxFont.h>
#include <Object.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashFontEngine.h>
#include <splash/SplashFontFileID.h>
#include <splash/SplashGlyphBitmap.h>
#include <splash/SplashPath.h>
#include <splash/SplashPattern.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pdfcore/FaxG4Decoder.h"
#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/PdfError.h"
#include "pdfcore/SplashRasterizer.h"

namespace pdfcore {

// Rows of images as they reach the rasteriser, kept by the image's stream (where its
// data starts in the file), its size and the table its samples were converted by.
// Entries are dropped oldest first past the budget.
struct SampledRowCache {
  static constexpr size_t kBudget = 64u << 20;
  static constexpr size_t kLargestEntry = 16u << 20;
  struct Key {
    long long start;
    int width, height, bits, rowBytes, rows;
    std::string table;
    bool operator<(const Key &o) const {
      return std::tie(start, width, height, bits, rowBytes, rows, table) <
             std::tie(o.start, o.width, o.height, o.bits, o.rowBytes, o.rows, o.table);
    }
  };
  std::map<Key, std::vector<unsigned char>> entries;
  std::set<Key> seen;  // images drawn once so far
  std::deque<Key> order;
  size_t bytes = 0;

  const std::vector<unsigned char> *find(const Key &key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
  }
  void add(const Key &key, std::vector<unsigned char> rows) {
    if (rows.size() > kLargestEntry || entries.count(key)) return;
    while (bytes + rows.size() > kBudget && !order.empty()) {
      auto it = entries.find(order.front());
      bytes -= it->second.size();
      entries.erase(it);
      order.pop_front();
    }
    bytes += rows.size();
    order.push_back(key);
    entries.emplace(key, std::move(rows));
  }
};


//------------------------------------------------------------------------
// Font-file key, Type 3 glyph caches
//------------------------------------------------------------------------

namespace {

// Key of a font file in the font engine's cache: the PDF font object (the
// substitute index is carried along but not compared).
class SplashOutFontFileID : public SplashFontFileID {
public:
  SplashOutFontFileID(const Ref &refA, int substIdxA) : ref(refA), substIdx(substIdxA) {}
  bool matches(SplashFontFileID *id) override {
    auto *other = static_cast<SplashOutFontFileID *>(id);
    return other->ref.num == ref.num && other->ref.gen == ref.gen;
  }
  Ref ref;
  int substIdx;
};

// Substitute fonts for a non-embedded font without a display font of its own:
// index = 8 fixed width, else 4 serif, else 0; + 2 bold; + 1 italic.
const char *const kSubstFontNames[12] = {
    "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold",      "Helvetica-BoldOblique",
    "Times-Roman", "Times-Italic",      "Times-Bold",          "Times-BoldItalic",
    "Courier",     "Courier-Oblique",   "Courier-Bold",        "Courier-BoldOblique",
};

// Largest glyph box (pixels) that is cached; bigger glyphs are drawn directly.
constexpr long long kMaxCachedGlyphPixels = 1 << 20;

}  // namespace

struct Type3GlyphCache {
  struct Tag {
    uint16_t code = 0;
    uint16_t mru = 0;  // bit 15: valid; low 15 bits: age within the set
  };
  Ref fontRef;
  double m11, m12, m21, m22;
  int glyphX, glyphY, glyphW, glyphH;
  bool aa;
  int glyphSize;
  int cacheSets;
  int cacheAssoc = 8;
  std::vector<unsigned char> cacheData;
  std::vector<Tag> cacheTags;

  Type3GlyphCache(const Ref &ref, const double *ctm, int x, int y, int w, int h, bool aaA)
      : fontRef(ref), m11(ctm[0]), m12(ctm[1]), m21(ctm[2]), m22(ctm[3]), glyphX(x), glyphY(y), glyphW(w),
        glyphH(h), aa(aaA) {
    glyphSize = aa ? w * h : ((w + 7) >> 3) * h;
    cacheSets = glyphSize <= 256 ? 8 : glyphSize <= 512 ? 4 : glyphSize <= 1024 ? 2 : 1;
    cacheData.assign(static_cast<size_t>(cacheSets) * cacheAssoc * glyphSize, 0);
    cacheTags.resize(static_cast<size_t>(cacheSets) * cacheAssoc);
    for (int i = 0; i < cacheSets; ++i) {
      for (int j = 0; j < cacheAssoc; ++j) cacheTags[i * cacheAssoc + j].mru = static_cast<uint16_t>(j);
    }
  }
  bool matches(const Ref &ref, const double *ctm) const {
    return fontRef.num == ref.num && fontRef.gen == ref.gen && m11 == ctm[0] && m12 == ctm[1] && m21 == ctm[2] &&
           m22 == ctm[3];
  }
};

struct Type3GlyphStackEntry {
  uint16_t code = 0;
  double x = 0, y = 0;
  Type3GlyphCache *cache = nullptr;  // null: the glyph is not cached
  Type3GlyphCache::Tag *cacheTag = nullptr;
  unsigned char *cacheData = nullptr;
  std::unique_ptr<SplashBitmap> origBitmap;
  std::unique_ptr<SplashRasterizer> origRasterizer;
  double origCTM4 = 0, origCTM5 = 0;
  Type3GlyphStackEntry *next = nullptr;
};

//------------------------------------------------------------------------
// Patterns
//------------------------------------------------------------------------

namespace {

// Two colours chosen per pixel by a halftone screen (1-bit targets).
class HalftonePattern : public SplashPattern {
public:
  HalftonePattern(unsigned char c0, unsigned char c1, const SplashRasterScreen &screenA, double valueA)
      : color0(c0), color1(c1), screen(screenA), value(valueA) {}
  SplashPattern *copy() const override { return new HalftonePattern(color0, color1, screen, value); }
  bool getColor(int x, int y, SplashColorPtr c) override {
    c[0] = screen.test(x, y, value) ? color1 : color0;
    return true;
  }
  bool testPosition(int x, int y) override { return false; }
  bool isStatic() override { return false; }
  bool isCMYK() override { return false; }

private:
  unsigned char color0, color1;
  SplashRasterScreen screen;
  double value;
};

SplashPattern *solidPattern(unsigned char c0, unsigned char c1 = 0, unsigned char c2 = 0, unsigned char c3 = 0) {
  SplashColor color = {};
  color[0] = c0;
  color[1] = c1;
  color[2] = c2;
  color[3] = c3;
  return new SplashSolidColor(color);
}

// The first three colour bytes of a pattern at (x, y); zeros without one.
void patternRGB(SplashPattern *pattern, int x, int y, int *r, int *g, int *b) {
  SplashColor c = {};
  if (pattern) pattern->getColor(x, y, c);
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

int compToByte(int c) {
  c = std::clamp(c, 0, 65536);
  return (c * 255 + 32768) >> 16;
}

// Truncation toward zero, saturated to the int range (NaN gives 0).
int truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

void blackFor(SplashColorMode mode, SplashColorPtr c) {
  std::memset(c, 0, splashMaxColorComps);
  if (mode == splashModeXBGR8) c[3] = 255;
}

// Dashes and gaps shorter than this (points on the page) paint nothing.
constexpr double kLeastDash = 0.001;

// The dashes the state's stroke paints (GfxDashes.h), in user space.
GfxDashPattern strokeDashes(const GfxGraphicsState *state, double s) {
  const double unit = state->transformWidth(1) * s;  // points a unit of user space draws
  const double least = unit > 0 && std::isfinite(unit) ? kLeastDash / unit : 0;
  return paintedDashPattern(state->getLineDashPattern(), least, state->getLineCap());
}

// How a dash pattern draws a stroke of the state: whole without one, dotted when its
// dashes are no longer than about the line's width, else dashed.
int strokeLineStyle(const GfxGraphicsState *state, const GfxDashPattern &dashes) {
  const std::vector<double> &dash = dashes.lengths;
  if (dash.empty()) return kLineSolid;
  double on = 0, off = 0;
  int count = 0;
  // An odd count repeats with dashes and gaps swapped.
  const size_t n = dash.size() % 2 ? 2 * dash.size() : dash.size();
  for (size_t i = 0; i < n; ++i) {
    const double d = dash[i % dash.size()];
    if (i % 2) {
      off += d;
    } else {
      on += d;
      ++count;
    }
  }
  if (!(off > 0)) return kLineSolid;
  const double width = std::max(state->getLineWidth(), 0.0);
  return on / count <= std::max(1.5 * width, 1.0) ? kLineDotted : kLineDashed;
}

// A length on the page without the last bits of its conversion (a 0.5 pt line is not
// 0.49999999 pt): to a millionth of a point.
double pagePoints(double v) { return std::fabs(v) < 1e9 ? std::round(v * 1e6) / 1e6 : v; }

// Whether lines are stroked with a pen of the user space (SplashRasterState::pen): under a
// matrix that does not keep angles and has an inverse. Otherwise their width is turned
// into device pixels alike in every direction.
bool strokesByPen(const GfxGraphicsState *state) {
  const double *m = state->getCTM();
  const double det = m[0] * m[3] - m[1] * m[2];
  return !state->ctmKeepsAngles() && det != 0 && std::isfinite(det);
}

// Appends a bar for a stroked straight segment (in points) that runs along
// an axis and paints a line thinner than the bar limit, like a thin filled
// rectangle of the painted area. A line stroked again along the same segment
// is painted over: its bar takes the later colour, width and style (seen holds
// the page's stroke bars by their lines). Past the page's limit no more are
// kept, since table detection refuses such pages anyway.
void appendStrokeRule(std::vector<GfxRuleRecord> &rules, std::map<std::array<double, 4>, size_t> &seen, double x0,
                      double y0, double x1, double y1, double thickness, double lineWidth, int r, int g, int b,
                      int style) {
  const size_t kMaxStrokeRules = 20000;
  const double kAxisTolerance = 0.5;
  GfxRuleRecord rule;
  if (std::fabs(y1 - y0) <= kAxisTolerance) {
    rule.x = std::min(x0, x1);
    rule.width = std::fabs(x1 - x0);
    rule.y = std::min(y0, y1) - thickness / 2;
    rule.height = std::fabs(y1 - y0) + thickness;
  } else if (std::fabs(x1 - x0) <= kAxisTolerance) {
    rule.y = std::min(y0, y1);
    rule.height = std::fabs(y1 - y0);
    rule.x = std::min(x0, x1) - thickness / 2;
    rule.width = std::fabs(x1 - x0) + thickness;
  } else {
    return;
  }
  const int W = truncToInt(rule.width), H = truncToInt(rule.height);
  if ((W < 4) == (H < 4) || rule.width == 0 || rule.height == 0) return;
  rule.kind = 2;
  rule.lineRed = r;
  rule.lineGreen = g;
  rule.lineBlue = b;
  rule.lineStyle = style;
  rule.lineWidth = lineWidth;
  const bool reversed = x1 < x0 || (x1 == x0 && y1 < y0);
  const std::array<double, 4> line =
      reversed ? std::array<double, 4>{x1, y1, x0, y0} : std::array<double, 4>{x0, y0, x1, y1};
  const auto at = seen.find(line);
  if (at != seen.end()) {
    if (at->second < rules.size() && rules[at->second].kind == 2) rules[at->second] = rule;
    return;
  }
  if (seen.size() >= kMaxStrokeRules) return;
  seen.emplace(line, rules.size());
  rules.push_back(rule);
}

}  // namespace

//------------------------------------------------------------------------
// Blend functions
//------------------------------------------------------------------------

namespace {

int blendComps(SplashColorMode mode) { return rasterComponents(mode); }

void blendMultiply(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = static_cast<unsigned char>((s[i] * d[i]) >> 8);
}
void blendScreen(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = static_cast<unsigned char>(s[i] + d[i] - ((s[i] * d[i]) >> 8));
}
void blendOverlay(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) {
    r[i] = static_cast<unsigned char>(d[i] < 128 ? (s[i] * d[i]) >> 8 : s[i] + d[i] - ((s[i] * d[i]) >> 8));
  }
}
void blendDarken(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = std::min(s[i], d[i]);
}
void blendLighten(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = std::max(s[i], d[i]);
}
void blendColorDodge(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = static_cast<unsigned char>(std::min(255, s[i] + d[i]));
}
void blendColorBurn(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = static_cast<unsigned char>(std::max(0, s[i] + d[i] - 255));
}
void blendHardLight(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) {
    r[i] = static_cast<unsigned char>(s[i] < 128 ? (2 * s[i] * d[i]) >> 8
                                                 : 255 - (((511 - 2 * s[i]) * (255 - d[i])) >> 8));
  }
}
void blendSoftLight(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) {
    const int t = s[i] + d[i] - 128;
    r[i] = static_cast<unsigned char>(s[i] < 128 ? std::max(0, t) : std::min(255, t));
  }
}
void blendDifference(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  for (int i = 0; i < blendComps(m); ++i) r[i] = static_cast<unsigned char>(std::abs(d[i] - s[i]));
}

void rgbToHsv(int r, int g, int b, int *h, int *s, int *v) {
  int x, mx, mid, mn;
  if (r >= g) {
    if (g >= b) {
      x = 0; mx = r; mid = g; mn = b;
    } else if (b < r) {
      x = 5; mx = r; mid = b; mn = g;
    } else {
      x = 4; mx = b; mid = r; mn = g;
    }
  } else {
    if (r >= b) {
      x = 1; mx = g; mid = r; mn = b;
    } else if (g < b) {
      x = 3; mx = b; mid = g; mn = r;
    } else {
      x = 2; mx = g; mid = b; mn = r;
    }
  }
  if (mx == mn) {
    *h = 0;
    *s = 0;
  } else {
    *h = (x & 1) ? 60 * x + 60 * (mx - mid) / (mx - mn) : 60 * x + 60 * (mid - mn) / (mx - mn);
    *s = 255 * (mx - mn) / mx;
  }
  *v = mx;
}

// Returns false (and writes nothing) for a hue of 360 or more.
bool hsvToRgb(int h, int s, int v, int *r, int *g, int *b) {
  if (s == 0) {
    *r = *g = *b = v;
    return true;
  }
  if (h >= 360 || h < 0) return false;
  const int i = h / 60, f = h % 60;
  const int mid = (i & 1) == 0 ? (v * (255 - s * (60 - f) / 60)) >> 8 : (v * (255 - s * f / 60)) >> 8;
  const int mn = (v * (255 - s)) >> 8, mx = v;
  switch (i) {
    case 0: *r = mx; *g = mid; *b = mn; break;
    case 1: *r = mid; *g = mx; *b = mn; break;
    case 2: *r = mn; *g = mx; *b = mid; break;
    case 3: *r = mn; *g = mid; *b = mx; break;
    case 4: *r = mid; *g = mn; *b = mx; break;
    default: *r = mx; *g = mn; *b = mid; break;
  }
  return true;
}

// The HSV modes: combine picks the result's (h, s, v) from those of s and d.
template <typename Combine>
void blendHsv(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m, Combine combine) {
  switch (m) {
    case splashModeMono1:
    case splashModeMono8:
      r[0] = d[0];
      return;
    case splashModeRGB8:
    case splashModeBGR8: {
      const bool bgr = m == splashModeBGR8;
      const int i0 = bgr ? 2 : 0, i2 = bgr ? 0 : 2;
      int hs, ss, vs, hd, sd, vd;
      rgbToHsv(s[i0], s[1], s[i2], &hs, &ss, &vs);
      rgbToHsv(d[i0], d[1], d[i2], &hd, &sd, &vd);
      int h, sat, v;
      combine(hs, ss, vs, hd, sd, vd, &h, &sat, &v);
      int rr, gg, bb;
      if (hsvToRgb(h, sat, v, &rr, &gg, &bb)) {
        r[i0] = static_cast<unsigned char>(rr);
        r[1] = static_cast<unsigned char>(gg);
        r[i2] = static_cast<unsigned char>(bb);
      }
      return;
    }
    default:
      return;
  }
}

void blendHue(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  blendHsv(s, d, r, m, [](int hs, int, int, int, int sd, int vd, int *h, int *sat, int *v) {
    *h = hs; *sat = sd; *v = vd;
  });
}
void blendSaturation(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  blendHsv(s, d, r, m, [](int, int ss, int, int hd, int, int vd, int *h, int *sat, int *v) {
    *h = hd; *sat = ss; *v = vd;
  });
}
void blendColor(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  blendHsv(s, d, r, m, [](int hs, int ss, int, int, int, int vd, int *h, int *sat, int *v) {
    *h = hs; *sat = ss; *v = vd;
  });
}
void blendLuminosity(SplashColorPtr s, SplashColorPtr d, SplashColorPtr r, SplashColorMode m) {
  blendHsv(s, d, r, m, [](int, int, int vs, int hd, int sd, int, int *h, int *sat, int *v) {
    *h = hd; *sat = sd; *v = vs;
  });
}

}  // namespace

SplashBlendFunc splashOutBlendFunction(int blendMode) {
  switch (blendMode) {
    case 1: return &blendMultiply;
    case 2: return &blendScreen;
    case 3: return &blendOverlay;
    case 4: return &blendDarken;
    case 5: return &blendLighten;
    case 6: return &blendColorDodge;
    case 7: return &blendColorBurn;
    case 8: return &blendHardLight;
    case 9: return &blendSoftLight;
    case 10:
    case 11: return &blendDifference;
    case 12: return &blendHue;
    case 13: return &blendSaturation;
    case 14: return &blendColor;
    case 15: return &blendLuminosity;
    default: return nullptr;
  }
}

//------------------------------------------------------------------------
// Construction, document and page
//------------------------------------------------------------------------

SplashOutputDev::SplashOutputDev(SplashColorMode colorModeA, int bitmapRowPadA, bool reverseVideoA,
                                 const unsigned char *paperColorA, bool bitmapTopDownA, bool allowAntialiasA)
    : colorMode(colorModeA), bitmapRowPad(bitmapRowPadA), bitmapTopDown(bitmapTopDownA ? 1 : 0),
      allowAntialias(allowAntialiasA ? 1 : 0), reverseVideo(reverseVideoA ? 1 : 0) {
  std::memset(paperColor, 0, sizeof(paperColor));
  if (paperColorA) {
    std::memcpy(paperColor, paperColorA, 4);
  } else {
    std::memset(paperColor, 255, 4);
  }
  newBitmapRasterizer(1, 1);
  rasterizer->clearToColor(paperColor);
  rowCache = std::make_unique<SampledRowCache>();
}

SplashOutputDev::~SplashOutputDev() {
  // A glyph left unfinished still holds the page bitmap and rasteriser.
  while (type3GlyphStack) {
    Type3GlyphStackEntry *entry = type3GlyphStack;
    type3GlyphStack = entry->next;
    if (entry->origBitmap) {
      rasterizer = std::move(entry->origRasterizer);
      bitmap = std::move(entry->origBitmap);
    }
    delete entry;
  }
  freeType3Caches();
  fontEngine.reset();
  rasterizer.reset();
  bitmap.reset();
}

void SplashOutputDev::freeType3Caches() {
  for (int i = 0; i < type3CacheCount; ++i) {
    delete type3Caches[i];
    type3Caches[i] = nullptr;
  }
  type3CacheCount = 0;
}

void SplashOutputDev::beginDocument(XRef *xrefA) {
  xref = xrefA;
  rowCache = std::make_unique<SampledRowCache>();
  const bool aa = allowAntialias && (!globalSettings || globalSettings->getAntialias()) &&
                  colorMode != splashModeMono1;
  fontEngine.reset();
  fontEngine = std::make_unique<SplashFontEngine>(false, false, false, aa);
  freeType3Caches();
}

void SplashOutputDev::newBitmapRasterizer(int w, int h) {
  rasterizer.reset();
  if (!bitmap || bitmap->getWidth() != w || bitmap->getHeight() != h) {
    bitmap.reset();
    bitmap = std::make_unique<SplashBitmap>(w, h, bitmapRowPad, colorMode, false, bitmapTopDown != 0);
  }
  rasterizer = std::make_unique<SplashRasterizer>(bitmap.get());
  rasterizer->setStopCheck(stopCheck);
}

void SplashOutputDev::setStopCheck(std::function<bool()> check) {
  stopCheck = std::move(check);
  if (rasterizer) rasterizer->setStopCheck(stopCheck);
}

int SplashOutputDev::getPathsCut() const { return rasterizer ? rasterizer->getPathsCut() : 0; }

void SplashOutputDev::startPage(int pageNum, GfxGraphicsState *state) {
  int w = 1, h = 1;
  if (state) {
    w = truncToInt(state->getPageWidth() + 0.5);
    h = truncToInt(state->getPageHeight() + 0.5);
    // A page too small or too large for a bitmap gets the smallest one.
    if (w < 1 || h < 1 || static_cast<long long>(w) * h > (1LL << 28)) w = h = 1;
  }
  newBitmapRasterizer(w, h);
  strokeRuleKeys.clear();
  SplashColor black;
  blackFor(colorMode, black);
  rasterizer->setStrokePattern(solidPattern(black[0], black[1], black[2], black[3]));
  rasterizer->setFillPattern(solidPattern(black[0], black[1], black[2], black[3]));
  rasterizer->setLineCap(0);
  rasterizer->setLineJoin(0);
  rasterizer->setLineDash(nullptr, 0, 0);
  rasterizer->setMiterLimit(10);
  rasterizer->setFlatness(1);
  rasterizer->clearToColor(paperColor);
  // The page's scale is known before its first path (the axial fill reads it).
  if (globalSettings && state) globalSettings->captureScale = deviceToPointScale(state->getCTM());
}

//------------------------------------------------------------------------
// State
//------------------------------------------------------------------------

void SplashOutputDev::saveState(GfxGraphicsState *state) { rasterizer->pushState(); }

void SplashOutputDev::restoreState(GfxGraphicsState *state) {
  rasterizer->popState();
  needFontUpdate = 1;
}

void SplashOutputDev::updateAll(GfxGraphicsState *state) {
  updateLineDash(state);
  updateLineJoin(state);
  updateLineCap(state);
  updateLineWidth(state);
  updateFlatness(state);
  updateMiterLimit(state);
  updateFillColor(state);
  updateStrokeColor(state);
  needFontUpdate = 1;
}

void SplashOutputDev::updateCTM(GfxGraphicsState *state, double, double, double, double, double, double) {
  updateLineDash(state);
  updateLineJoin(state);
  updateLineCap(state);
  updateLineWidth(state);
}

void SplashOutputDev::updateLineDash(GfxGraphicsState *state) {
  const GfxDashPattern &pattern = state->getLineDashPattern();
  const std::vector<double> &dash = pattern.lengths;
  const int n = static_cast<int>(dash.size());
  double lengths[kMostDashLengths];
  if (strokesByPen(state)) {
    // Under the stroke pen (updateLineWidth), in user space; a pixel at least.
    const double least = 1 / state->transformWidthMost(1);
    for (int i = 0; i < n; ++i) lengths[i] = dash[i] >= least ? dash[i] : least;
    rasterizer->setLineDash(lengths, n, pattern.phase);
    return;
  }
  for (int i = 0; i < n; ++i) {
    lengths[i] = state->transformWidth(dash[i]);
    if (!(lengths[i] >= 1)) lengths[i] = 1;
  }
  rasterizer->setLineDash(lengths, n, state->transformWidth(pattern.phase));
}

void SplashOutputDev::updateFlatness(GfxGraphicsState *state) { rasterizer->setFlatness(state->getFlatness()); }

void SplashOutputDev::updateLineJoin(GfxGraphicsState *state) { rasterizer->setLineJoin(state->getLineJoin()); }

void SplashOutputDev::updateLineCap(GfxGraphicsState *state) { rasterizer->setLineCap(state->getLineCap()); }

void SplashOutputDev::updateMiterLimit(GfxGraphicsState *state) {
  rasterizer->setMiterLimit(state->getMiterLimit());
}

void SplashOutputDev::updateLineWidth(GfxGraphicsState *state) {
  if (!strokesByPen(state)) {
    rasterizer->setStrokePen(nullptr);
    rasterizer->setLineWidth(state->getTransformedLineWidth());
    return;
  }
  // A matrix that stretches one way more than the other: the pen is the user space's.
  const double *m = state->getCTM();
  rasterizer->setStrokePen(m);
  rasterizer->setLineWidth(state->getLineWidth());
}

void SplashOutputDev::updateFillColor(GfxGraphicsState *state) {
  GfxGray gray;
  GfxRGB rgb;
  state->getFillGray(&gray);
  state->getFillRGB(&rgb);
  rasterizer->setFillPattern(makePattern(gray, rgb.r, rgb.g, rgb.b));
}

void SplashOutputDev::updateStrokeColor(GfxGraphicsState *state) {
  GfxGray gray;
  GfxRGB rgb;
  state->getStrokeGray(&gray);
  state->getStrokeRGB(&rgb);
  rasterizer->setStrokePattern(makePattern(gray, rgb.r, rgb.g, rgb.b));
}

SplashPattern *SplashOutputDev::makePattern(int gray, int r, int g, int b) {
  if (reverseVideo) {
    gray = gfxColorComp1 - gray;
    r = gfxColorComp1 - r;
    g = gfxColorComp1 - g;
    b = gfxColorComp1 - b;
  }
  const auto gb = static_cast<unsigned char>(compToByte(gray));
  const auto rb = static_cast<unsigned char>(compToByte(r));
  const auto gg = static_cast<unsigned char>(compToByte(g));
  const auto bb = static_cast<unsigned char>(compToByte(b));
  switch (colorMode) {
    case splashModeMono1: {
      const SplashRasterScreen *screen = rasterizer ? rasterizer->getScreen() : nullptr;
      const double value = std::clamp(gray, 0, gfxColorComp1) / 65536.0;
      return new HalftonePattern(0, 1, screen ? *screen : SplashRasterScreen(), value);
    }
    case splashModeMono8:
      return solidPattern(gb);
    case splashModeRGB8:
      return solidPattern(rb, gg, bb);
    case splashModeBGR8:
      return solidPattern(bb, gg, rb);
    default:
      return nullptr;
  }
}

void SplashOutputDev::updateBlendMode(GfxGraphicsState *state) {
  rasterizer->setBlendFunction(splashOutBlendFunction(state->getBlendMode()));
}

void SplashOutputDev::updateFillOpacity(GfxGraphicsState *state) {
  rasterizer->setFillAlpha(state->getFillOpacity());
}

void SplashOutputDev::updateStrokeOpacity(GfxGraphicsState *state) {
  rasterizer->setStrokeAlpha(state->getStrokeOpacity());
}

//------------------------------------------------------------------------
// Paths, rules and segment capture
//------------------------------------------------------------------------

SplashPath *SplashOutputDev::toRasterPath(GfxGraphicsState *state) { return convertPath(state, nullptr); }

SplashPath *SplashOutputDev::toRasterPathRecording(GfxGraphicsState *state, GfxPathRecord *record) {
  return convertPath(state, record);
}

// Device pixels to points for a default matrix: the inverse of its scale, the same for
// every rotation (its first element alone is 0 at 90 and 270 degrees and negative at 180).
double SplashOutputDev::deviceToPointScale(const double *ctm) {
  const double det = std::fabs(ctm[0] * ctm[3] - ctm[1] * ctm[2]);
  if (!(det > 0)) return 0;
  const double s = 1 / std::sqrt(det);
  return std::isfinite(s) ? s : 0;
}

SplashPath *SplashOutputDev::convertPath(GfxGraphicsState *state, GfxPathRecord *record,
                                         const GfxDashPattern *strokeDash) {
  const bool stroking = strokeDash != nullptr;
  const double s = deviceToPointScale(defCTM);
  if (globalSettings) globalSettings->captureScale = s;
  // A path the clip hides wholly is neither a path nor a rule of the page. Shading bands
  // (one record over many fills, begun by the first) are sized to the clip already and
  // stay as they are.
  const bool bands = record && (record->shadingKind >= 3 || !record->segmentGroups.empty());
  // One wholly past the page's box is no path either, but its rules still show where a
  // table is whose side a crop cuts off.
  bool capture = globalSettings && captureGraphics && state->capturePaint;
  bool hidden = false;
  if (capture && !bands) {
    const Hidden h = clippedAway(state, stroking);
    hidden = h != Hidden::kNo;
    if (h == Hidden::kOnPage) capture = false;
    if (hidden && record) record->clippedAway = true;
  }
  const bool recordSegments = capture && record && !hidden;
  // Stroked straight segments along an axis are rules too.
  const bool strokeRules = capture && stroking;
  int strokeR = 0, strokeG = 0, strokeB = 0;
  static const GfxDashPattern kNoDashes;
  const GfxDashPattern &dashes = stroking ? *strokeDash : kNoDashes;
  const int strokeStyle = strokeLineStyle(state, dashes);
  if (strokeRules) patternRGB(rasterizer->getStrokePattern(), 0, 0, &strokeR, &strokeG, &strokeB);
  // How wide the line paints across a piece running (dx, dy) in device pixels: alike in
  // every direction unless the matrix stretches one way more than the other.
  const bool evenPen = state->ctmKeepsAngles();
  const double evenWidth = state->getTransformedLineWidth();
  auto widthAcross = [&](double dx, double dy) {
    return evenPen ? evenWidth : state->transformWidthAcross(state->getLineWidth(), dx, dy);
  };
  // Page widths (points) of the pieces: their sum weighted by length, and the widest; and
  // the pieces' lengths in device pixels and in user space.
  double widthSum = 0, lengthSum = 0, userLengthSum = 0, widest = 0;
  const double *ctm = state->getCTM();
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  auto addPiece = [&](double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double across = widthAcross(dx, dy) * s, length = std::hypot(dx, dy);
    const double userLength = std::hypot(ctm[3] * dx - ctm[2] * dy, ctm[0] * dy - ctm[1] * dx) / std::fabs(det);
    widest = std::max(widest, across);
    if (length > 0 && std::isfinite(length) && std::isfinite(across) && std::isfinite(userLength)) {
      widthSum += across * length;
      lengthSum += length;
      userLengthSum += userLength;
    }
  };

  auto *path = new SplashPath();
  GfxPath *gpath = state->getPath();
  if (!gpath) return path;

  if (recordSegments && record->shadingKind != 3 && record->segments.empty()) {
    // Room for every segment at once (a subpath of n points has at most n - 1).
    size_t most = 0;
    for (int i = 0; i < gpath->getNumSubpaths(); ++i)
      most += static_cast<size_t>(std::max(gpath->getSubpath(i)->getNumPoints() - 1, 0));
    record->segments.reserve(most);
  }
  std::vector<int> group;
  int segNum = record ? static_cast<int>(record->segments.size()) : 0;
  bool anyLine = false, anyCurve = false;
  double prevX = 0, prevY = 0;
  bool prevSet = false;
  double lastFirstX = 0, lastFirstY = 0;

  for (int i = 0; i < gpath->getNumSubpaths(); ++i) {
    const GfxSubpath *sub = gpath->getSubpath(i);
    const int n = sub->getNumPoints();
    if (n < 1) continue;
    double dx[3] = {0, 0, 0}, dy[3] = {0, 0, 0};  // first three points, device space
    for (int k = 0; k < 3 && k < n; ++k) state->transform(sub->getX(k), sub->getY(k), &dx[k], &dy[k]);
    path->moveTo(dx[0], dy[0]);
    prevSet = false;
    lastFirstX = dx[0] * s;
    lastFirstY = dy[0] * s;

    int segInSubpath = 0;
    bool rectCaptured = false;
    double segX = dx[0], segY = dy[0];  // start of the next segment, device space
    int j = 1;
    while (j < n) {
      const bool curve = sub->getCurve(j) && j + 2 < n;
      double px[3], py[3];
      const int count = curve ? 3 : 1;
      for (int k = 0; k < count; ++k) state->transform(sub->getX(j + k), sub->getY(j + k), &px[k], &py[k]);
      if (curve) {
        path->curveTo(px[0], py[0], px[1], py[1], px[2], py[2]);
      } else {
        path->lineTo(px[0], py[0]);
      }
      j += count;
      const bool firstSegment = segInSubpath++ == 0;

      bool skipSegment = false;
      if (capture && sub->isRect() && firstSegment && !curve && n >= 3) {
        GfxRuleRecord rule;
        rule.x = dx[0] * s;
        rule.y = dy[0] * s;
        rule.width = (dx[1] - dx[0]) * s;
        rule.height = (dy[2] - dy[1]) * s;
        if (std::fabs(dx[1] - dx[0]) < 1e-9 && std::fabs(dy[2] - dy[1]) < 1e-9) {
          // The first side runs down the device (a page turned by 90 or 270 degrees).
          rule.width = (dx[2] - dx[1]) * s;
          rule.height = (dy[1] - dy[0]) * s;
        }
        if (rule.width == 0 || rule.height == 0) {
          skipSegment = true;
        } else {
          rectCaptured = true;
          const bool strokeKind = state->pathKind == 0 || state->pathKind == 1;
          int r, g, b;
          patternRGB(strokeKind ? rasterizer->getStrokePattern() : rasterizer->getFillPattern(), 0, 0, &r, &g, &b);
          const int W = truncToInt(std::fabs(rule.width));
          const int H = truncToInt(std::fabs(rule.height));
          // A box or bar drawn again at the same place is kept once; one of the same kind
          // is painted over and takes the later colour and style.
          auto alreadyThere = [&] {
            for (GfxRuleRecord &old : globalSettings->capturedRules) {
              if (old.x == rule.x && old.y == rule.y && old.width == rule.width && old.height == rule.height) {
                if (old.kind == rule.kind) old = rule;
                return true;
              }
            }
            return false;
          };
          if (W >= 4 && H >= 4) {
            if (state->pathKind <= 1) {
              rule.kind = 1;
              rule.lineRed = r;
              rule.lineGreen = g;
              rule.lineBlue = b;
              rule.lineStyle = strokeStyle;
              if (!alreadyThere()) globalSettings->capturedRules.push_back(rule);
            } else {
              rule.kind = 3;
              rule.fillRed = r;
              rule.fillGreen = g;
              rule.fillBlue = b;
              globalSettings->capturedRules.push_back(rule);
            }
          } else if ((W < 4) != (H < 4)) {
            rule.kind = 2;
            rule.lineRed = r;
            rule.lineGreen = g;
            rule.lineBlue = b;
            if (strokeKind) rule.lineStyle = strokeStyle;
            if (!alreadyThere()) globalSettings->capturedRules.push_back(rule);
          }
        }
      }

      if (strokeRules && !curve && !rectCaptured) {
        // The bar is at least a raster pixel thick, and keeps the line's own width; a line
        // of no width paints the thinnest the raster shows.
        const double across = widthAcross(px[0] - segX, py[0] - segY);
        const double thickness = std::max(across, 1.0) * s;
        appendStrokeRule(globalSettings->capturedRules, strokeRuleKeys, segX * s, segY * s, px[0] * s, py[0] * s,
                         thickness, (across > 0 ? across : 1.0) * s, strokeR, strokeG, strokeB, strokeStyle);
      }
      if (recordSegments && !evenPen) {
        // A curve by the legs of its control polygon.
        addPiece(segX, segY, px[0], py[0]);
        for (int k = 1; k < count; ++k) addPiece(px[k - 1], py[k - 1], px[k], py[k]);
      }
      segX = px[count - 1];
      segY = py[count - 1];

      if (recordSegments && !skipSegment) {
        GfxPathSegment seg;
        if (!prevSet) {
          prevX = dx[0] * s;
          prevY = dy[0] * s;
          prevSet = true;
          seg.startsSubpath = true;
        }
        const int last = count - 1;
        if (curve) {
          seg.kind = 1;
          anyCurve = true;
          const double pts[8] = {prevX, prevY, px[0] * s, py[0] * s, px[1] * s, py[1] * s, px[2] * s, py[2] * s};
          std::copy(pts, pts + 8, seg.curvePoints);
        } else {
          seg.kind = 0;
          anyLine = true;
          seg.x0 = prevX;
          seg.y0 = prevY;
          seg.x1 = px[0] * s;
          seg.y1 = py[0] * s;
        }
        patternRGB(state->inShadingFill ? rasterizer->getFillPattern() : rasterizer->getStrokePattern(), 0, 0,
                   &seg.red, &seg.green, &seg.blue);
        group.push_back(++segNum);
        if (record->shadingKind != 3) record->segments.push_back(seg);
        prevX = px[last] * s;
        prevY = py[last] * s;
      }
    }
    if (sub->isClosed()) path->close(false);
  }

  if (recordSegments) {
    if (state->pathKind <= 1) {
      patternRGB(rasterizer->getStrokePattern(), 0, 0, &record->red, &record->green, &record->blue);
    } else {
      const double mx = prevSet ? (lastFirstX + prevX) / 2 : lastFirstX;
      const double my = prevSet ? (lastFirstY + prevY) / 2 : lastFirstY;
      patternRGB(rasterizer->getFillPattern(), truncToInt(mx), truncToInt(my), &record->red, &record->green,
                 &record->blue);
    }
    if (record->shadingKind != 3) record->segmentGroups.push_back(std::move(group));
    // The width on the page, in points: the pieces' mean where it differs by direction.
    if (evenPen || !(lengthSum > 0)) {
      record->lineWidth = pagePoints(evenPen ? evenWidth * s : state->transformWidthMost(state->getLineWidth()) * s);
      widest = std::max(widest, record->lineWidth);
    } else {
      record->lineWidth = pagePoints(widthSum / lengthSum);
    }
    // Dash lengths likewise: stretched as the pieces are, on the whole.
    record->dash.clear();
    record->dashPhase = 0;
    if (state->pathKind <= 1 && !dashes.lengths.empty()) {
      const double stretch = evenPen || !(userLengthSum > 0) ? state->transformWidth(1) : lengthSum / userLengthSum;
      const double k = stretch * s;
      for (double d : dashes.lengths) record->dash.push_back(pagePoints(d * k));
      record->dashPhase = pagePoints(dashes.phase * k);
    }
    // A wide straight stroke is left to the raster, not to the vector paths, and so is a
    // wide curve whose pen paints it wider one way than another: one width draws neither.
    const bool wide = widest > 4.0 && (anyCurve ? !evenPen : anyLine);
    if (wide && state->pathKind <= 1) {
      state->capturePaint = 0;
      captureWideStroke(state, *record, s);
    } else {
      if (record->shadingKind != 3) record->shadingKind = state->inShadingFill ? 1 : 0;
      record->kind = state->pathKind;
      if (state->pathKind <= 1) {
        record->lineStyle = strokeStyle;
        const int cap = state->getLineCap();
        record->lineCap = cap >= 0 && cap <= 2 ? cap : 0;
      }
    }
  }
  return path;
}

SplashOutputDev::Hidden SplashOutputDev::clippedAway(GfxGraphicsState *state, bool stroking) const {
  const SplashRasterClip &clip = rasterizer->getState()->clip;
  if (clip.isEmpty()) return Hidden::kOnPage;
  const GfxPath *gpath = state->getPath();
  if (!gpath) return Hidden::kNo;
  // The box of every point, curve controls included: a curve stays inside it.
  double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
  bool joins = false;
  for (int i = 0; i < gpath->getNumSubpaths(); ++i) {
    const GfxSubpath *sub = gpath->getSubpath(i);
    joins = joins || sub->getNumPoints() > 2;
    for (int k = 0; k < sub->getNumPoints(); ++k) {
      double x, y;
      state->transform(sub->getX(k), sub->getY(k), &x, &y);
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
    }
  }
  // A pixel for the thinnest line and the edge's antialiasing; a stroke reaches as far
  // as a square cap past an end or a miter past a join.
  double reach = 1;
  if (stroking) {
    const bool miters = joins && state->getLineJoin() == 0;
    reach += state->getTransformedLineWidth() / 2 * std::max(std::sqrt(2.0), miters ? state->getMiterLimit() : 0.0);
  }
  // Points that are not numbers were passed over by min and max: they paint nothing.
  const bool outside = xMax + reach < clip.getXMinI() || xMin - reach > clip.getXMaxI() + 1.0 ||
                       yMax + reach < clip.getYMinI() || yMin - reach > clip.getYMaxI() + 1.0;
  if (!outside) return Hidden::kNo;
  const bool offPage = bitmap && (xMax + reach < 0 || xMin - reach > bitmap->getWidth() || yMax + reach < 0 ||
                                  yMin - reach > bitmap->getHeight());
  return offPage ? Hidden::kOffPage : Hidden::kOnPage;
}

void SplashOutputDev::captureWideStroke(GfxGraphicsState *state, const GfxPathRecord &record, double s) {
  if (!(s > 0) || record.segments.empty()) return;
  // The pen in device pixels: a user-space disc of the line's width through the matrix.
  const double *m = state->getCTM();
  const double h = std::fabs(state->getLineWidth()) / 2;
  const double det = m[0] * m[3] - m[1] * m[2];
  const double sign = det < 0 ? -1 : 1;
  // Half the pen's extent along x and along y.
  const double penX = h * std::hypot(m[0], m[2]), penY = h * std::hypot(m[1], m[3]);
  const bool miters = state->getLineJoin() == 0 && record.segments.size() > 1;
  // How far past a point its cap or join may reach, in pens.
  const double capReach = state->getLineCap() == 0 ? 0 : state->getLineCap() == 1 ? 1 : std::sqrt(2.0);
  const double joinReach = miters ? std::max(1.0, state->getMiterLimit()) : 1;
  double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
  auto add = [&](double x, double y, double rx, double ry) {
    xMin = std::min(xMin, x - rx);
    xMax = std::max(xMax, x + rx);
    yMin = std::min(yMin, y - ry);
    yMax = std::max(yMax, y + ry);
  };
  const size_t n = record.segments.size();
  for (size_t i = 0; i < n; ++i) {
    const GfxPathSegment &seg = record.segments[i];
    if (seg.kind == 1) {
      // A curve: its control points, with a whole pen round each.
      for (int k = 0; k < 8; k += 2)
        add(seg.curvePoints[k] / s, seg.curvePoints[k + 1] / s, penX * joinReach, penY * joinReach);
      continue;
    }
    const double x0 = seg.x0 / s, y0 = seg.y0 / s, x1 = seg.x1 / s, y1 = seg.y1 / s;
    // The band's side: the user-space normal of the piece's direction, through the matrix.
    const double dx = x1 - x0, dy = y1 - y0;
    const double u = sign * (m[3] * dx - m[2] * dy), v = sign * (m[0] * dy - m[1] * dx);
    const double len = std::hypot(u, v);
    double ox = penX, oy = penY;  // a piece without a direction: the whole pen
    if (len > 0 && std::isfinite(len)) {
      ox = std::fabs(m[0] * -v + m[2] * u) / len * h;
      oy = std::fabs(m[1] * -v + m[3] * u) / len * h;
    }
    add(x0, y0, ox, oy);
    add(x1, y1, ox, oy);
    // Ends: a cap where no piece goes on, else a join.
    const bool joinedBefore = i > 0 && record.segments[i - 1].kind == 0 && record.segments[i - 1].x1 == seg.x0 &&
                              record.segments[i - 1].y1 == seg.y0;
    const bool joinedAfter = i + 1 < n && record.segments[i + 1].x0 == seg.x1 && record.segments[i + 1].y0 == seg.y1;
    const double before = joinedBefore ? joinReach : capReach, after = joinedAfter ? joinReach : capReach;
    add(x0, y0, penX * before, penY * before);
    add(x1, y1, penX * after, penY * after);
  }
  // What the stroke can paint: its box within the clip (a line 1e30 wide, the clip).
  const SplashRasterClip &clip = rasterizer->getState()->clip;
  if (clip.isEmpty()) return;
  const double x0 = std::max(xMin, static_cast<double>(clip.getXMinI()));
  const double y0 = std::max(yMin, static_cast<double>(clip.getYMinI()));
  const double x1 = std::min(xMax, clip.getXMaxI() + 1.0);
  const double y1 = std::min(yMax, clip.getYMaxI() + 1.0);
  if (!(x1 - x0 > 3) || !(y1 - y0 > 3)) return;
  GfxImageRecord box;
  box.x = static_cast<int>(std::floor(x0));
  box.y = static_cast<int>(std::floor(y0));
  box.width = static_cast<int>(std::ceil(x1)) - box.x;
  box.height = static_cast<int>(std::ceil(y1)) - box.y;
  box.order = globalSettings->captureCounter++;
  globalSettings->capturedImages.push_back(box);
}

void SplashOutputDev::stroke(GfxGraphicsState *state) {
  const GfxDashPattern dashes = strokeDashes(state, deviceToPointScale(defCTM));
  if (!dashes.paints) return;
  std::unique_ptr<SplashPath> path(convertPath(state, nullptr, &dashes));
  rasterizer->stroke(path.get());
  pageHasGraphics = 1;
}

void SplashOutputDev::fill(GfxGraphicsState *state) {
  std::unique_ptr<SplashPath> path(toRasterPath(state));
  rasterizer->fill(path.get(), false);
  pageHasGraphics = 1;
}

void SplashOutputDev::eoFill(GfxGraphicsState *state) {
  std::unique_ptr<SplashPath> path(toRasterPath(state));
  rasterizer->fill(path.get(), true);
  pageHasGraphics = 1;
}

void SplashOutputDev::strokeAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {
  // Dashes that paint nothing: no line, no rule.
  const GfxDashPattern dashes = strokeDashes(state, deviceToPointScale(defCTM));
  if (!dashes.paints) {
    state->capturePaint = 0;
    return;
  }
  std::unique_ptr<SplashPath> path(convertPath(state, record, &dashes));
  rasterizer->stroke(path.get());
  pageHasGraphics = 1;
}

void SplashOutputDev::fillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {
  std::unique_ptr<SplashPath> path(toRasterPathRecording(state, record));
  rasterizer->fill(path.get(), false);
  pageHasGraphics = 1;
}

void SplashOutputDev::eoFillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {
  std::unique_ptr<SplashPath> path(toRasterPathRecording(state, record));
  rasterizer->fill(path.get(), true);
  pageHasGraphics = 1;
}

void SplashOutputDev::clip(GfxGraphicsState *state) {
  std::unique_ptr<SplashPath> path(toRasterPath(state));
  rasterizer->clipByPath(path.get(), false);
}

void SplashOutputDev::eoClip(GfxGraphicsState *state) {
  std::unique_ptr<SplashPath> path(toRasterPath(state));
  rasterizer->clipByPath(path.get(), true);
}

void SplashOutputDev::drawLink(AnnotLink *link, Catalog *catalog) {
  if (!link) return;
  AnnotBorder *border = link->getBorder();
  if (!border || !(border->getWidth() > 0)) return;
  double x1, y1, x2, y2;
  link->getRect(&x1, &y1, &x2, &y2);
  int r = 0, g = 0, b = 0;
  if (const AnnotColor *c = link->getColor()) {
    const double *v = c->getValues();
    if (c->getSpace() == AnnotColor::colorRGB) {
      r = dblToCol(v[0]);
      g = dblToCol(v[1]);
      b = dblToCol(v[2]);
    } else if (c->getSpace() == AnnotColor::colorGray) {
      r = g = b = dblToCol(v[0]);
    }
  }
  const int gray = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
  rasterizer->setStrokePattern(makePattern(gray, r, g, b));
  rasterizer->setStrokePen(nullptr);
  rasterizer->setLineWidth(border->getWidth());
  if (border->getStyle() == AnnotBorder::borderDashed) {
    const std::vector<double> &dash = border->getDash();
    const int n = std::min(static_cast<int>(dash.size()), 20);
    rasterizer->setLineDash(dash.data(), n, 0);
  }
  int dx1, dy1, dx2, dy2;
  cvtUserToDev(x1, y1, &dx1, &dy1);
  cvtUserToDev(x2, y2, &dx2, &dy2);
  SplashPath path;
  if (border->getStyle() == AnnotBorder::borderUnderlined) {
    path.moveTo(dx1, dy1);
    path.lineTo(dx2, dy1);
  } else {
    path.moveTo(dx1, dy1);
    path.lineTo(dx2, dy1);
    path.lineTo(dx2, dy2);
    path.lineTo(dx1, dy2);
    path.close(false);
  }
  rasterizer->stroke(&path);
}

//------------------------------------------------------------------------
// Fonts and text
//------------------------------------------------------------------------

void SplashOutputDev::updateFont(GfxGraphicsState *state) {
  needFontUpdate = 0;
  currentFont = nullptr;
  const std::shared_ptr<GfxFont> &font = state->getFont();
  if (!font || font->getType() == fontType3) return;

  SplashOutFontFileID probe(*font->getID(), -1);
  if (fontEngine && fontEngine->getFontFile(&probe)) {
    // A cached font file would be used here; this engine never holds one.
    return;
  }
  Ref embRef;
  if (font->getEmbeddedFontID(&embRef)) return;

  const std::string name = font->getName() ? *font->getName() : std::string();
  const char *shownName = name.empty() ? "(unnamed)" : name.c_str();
  const DisplayFontParam *dfp = nullptr;
  if (globalSettings) {
    if (font->isCIDFont()) {
      const GooString *coll = static_cast<GfxCIDFont *>(font.get())->getCollection();
      dfp = globalSettings->getDisplayCIDFont(name.empty() ? nullptr : &name,
                                              coll ? coll->toStr() : std::string());
    } else {
      if (!name.empty()) dfp = globalSettings->getDisplayFont(name);
      if (!dfp) {
        int idx = font->isFixedWidth() ? 8 : font->isSerif() ? 4 : 0;
        if (font->isBold()) idx += 2;
        if (font->isItalic()) idx += 1;
        dfp = globalSettings->getDisplayFont(kSubstFontNames[idx]);
      }
    }
  }
  if (!dfp) {
    error(-1, "Couldn't find a font for '%s'", shownName);
    return;
  }
  if (font->getType() == fontCIDType2 && !font->hasToUnicodeCMap()) {
    error(-1, "Couldn't find a mapping to Unicode for font '%s'", shownName);
  }
  // The engine has no glyph rasteriser: no load ever gives a font file.
  error(-1, "Couldn't create a font for '%s'", shownName);
}

void SplashOutputDev::drawChar(GfxGraphicsState *state, double x, double y, double dx, double dy, double originX,
                               double originY, CharCode code, int nBytes, const Unicode *u, int uLen) {
  if (needFontUpdate) updateFont(state);
  // Without a font (always, on this device) the character is dropped.
}

void SplashOutputDev::endTextObject(GfxGraphicsState *state) {
  // Text clipping collects glyph outlines, and no font gives any here.
}

//------------------------------------------------------------------------
// Type 3 glyphs
//------------------------------------------------------------------------

void SplashOutputDev::drawCachedGlyph(Type3GlyphCache *cache, const unsigned char *data, double x, double y) {
  SplashGlyphBitmap glyph;
  glyph.x = -cache->glyphX;
  glyph.y = -cache->glyphY;
  glyph.w = cache->glyphW;
  glyph.h = cache->glyphH;
  glyph.aa = cache->aa;
  glyph.data = const_cast<unsigned char *>(data);
  glyph.freeData = false;
  rasterizer->fillGlyphBitmap(x, y, &glyph);
}

bool SplashOutputDev::beginType3Char(GfxGraphicsState *state, double x, double y, double dx, double dy,
                                     CharCode code, const Unicode *u, int uLen) {
  const std::shared_ptr<GfxFont> &font = state->getFont();
  if (!font) return false;
  const Ref fontRef = *font->getID();
  const double *ctm = state->getCTM();
  const double tx = ctm[4], ty = ctm[5];

  Type3GlyphCache *cache = nullptr;
  for (int i = 0; i < type3CacheCount; ++i) {
    if (type3Caches[i]->matches(fontRef, ctm)) {
      cache = type3Caches[i];
      for (int j = i; j > 0; --j) type3Caches[j] = type3Caches[j - 1];
      type3Caches[0] = cache;
      break;
    }
  }
  if (!cache) {
    const double *bbox = font->getFontBBox();
    double xMin, yMin, xMax, yMax;
    if (bbox[0] == 0 && bbox[1] == 0 && bbox[2] == 0 && bbox[3] == 0) {
      xMin = tx - 5;
      xMax = tx + 25;
      yMin = ty - 30;
      yMax = ty + 15;
    } else {
      double cx[4], cy[4];
      state->transform(bbox[0], bbox[1], &cx[0], &cy[0]);
      state->transform(bbox[0], bbox[3], &cx[1], &cy[1]);
      state->transform(bbox[2], bbox[1], &cx[2], &cy[2]);
      state->transform(bbox[2], bbox[3], &cx[3], &cy[3]);
      xMin = *std::min_element(cx, cx + 4);
      xMax = *std::max_element(cx, cx + 4);
      yMin = *std::min_element(cy, cy + 4);
      yMax = *std::max_element(cy, cy + 4);
    }
    const double fx = std::floor(xMin - tx), fy = std::floor(yMin - ty);
    const double fw = std::ceil(xMax) - std::floor(xMin) + 3, fh = std::ceil(yMax) - std::floor(yMin) + 3;
    // A box that is not finite or too large for a cache leaves the glyph uncached.
    if (std::isfinite(fx) && std::isfinite(fy) && std::isfinite(fw) && std::isfinite(fh) && fw >= 1 && fh >= 1 &&
        std::fabs(fx) < 1e6 && std::fabs(fy) < 1e6 && fw * fh <= static_cast<double>(kMaxCachedGlyphPixels)) {
      if (type3CacheCount == 8) {
        delete type3Caches[7];
        type3Caches[7] = nullptr;
        --type3CacheCount;
      }
      for (int j = type3CacheCount; j > 0; --j) type3Caches[j] = type3Caches[j - 1];
      cache = new Type3GlyphCache(fontRef, ctm, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fw),
                                  static_cast<int>(fh), colorMode != splashModeMono1);
      type3Caches[0] = cache;
      ++type3CacheCount;
    }
  }

  const auto code16 = static_cast<uint16_t>(code & 0xffff);
  if (cache) {
    const int set = static_cast<int>(code & static_cast<CharCode>(cache->cacheSets - 1));
    for (int j = 0; j < cache->cacheAssoc; ++j) {
      const Type3GlyphCache::Tag &tag = cache->cacheTags[set * cache->cacheAssoc + j];
      if ((tag.mru & 0x8000) && tag.code == code16) {
        drawCachedGlyph(cache,
                        cache->cacheData.data() +
                            static_cast<size_t>(set * cache->cacheAssoc + j) * cache->glyphSize,
                        tx, ty);
        return true;
      }
    }
  }

  auto *entry = new Type3GlyphStackEntry;
  entry->code = code16;
  entry->x = tx;
  entry->y = ty;
  entry->cache = cache;
  entry->next = type3GlyphStack;
  type3GlyphStack = entry;
  return false;
}

void SplashOutputDev::type3D1(GfxGraphicsState *state, double wx, double wy, double llx, double lly, double urx,
                              double ury) {
  Type3GlyphStackEntry *entry = type3GlyphStack;
  if (!entry || !entry->cache || entry->cacheData) return;
  Type3GlyphCache *cache = entry->cache;

  double cx[4], cy[4];
  state->transform(llx, lly, &cx[0], &cy[0]);
  state->transform(llx, ury, &cx[1], &cy[1]);
  state->transform(urx, lly, &cx[2], &cy[2]);
  state->transform(urx, ury, &cx[3], &cy[3]);
  const double xMin = *std::min_element(cx, cx + 4), xMax = *std::max_element(cx, cx + 4);
  const double yMin = *std::min_element(cy, cy + 4), yMax = *std::max_element(cy, cy + 4);
  // Written so that a NaN corner also counts as outside.
  if (!(xMin - entry->x >= cache->glyphX) || !(yMin - entry->y >= cache->glyphY) ||
      !(xMax - entry->x <= cache->glyphX + cache->glyphW) || !(yMax - entry->y <= cache->glyphY + cache->glyphH)) {
    error(-1, "Bad bounding box in Type 3 glyph");
    return;
  }

  const int base = (entry->code & (cache->cacheSets - 1)) * cache->cacheAssoc;
  for (int j = 0; j < cache->cacheAssoc; ++j) {
    Type3GlyphCache::Tag &tag = cache->cacheTags[base + j];
    if ((tag.mru & 0x7fff) == cache->cacheAssoc - 1) {
      tag.mru = 0x8000;
      tag.code = entry->code;
      entry->cacheTag = &tag;
      entry->cacheData = cache->cacheData.data() + static_cast<size_t>(base + j) * cache->glyphSize;
    } else {
      ++tag.mru;
    }
  }
  if (!entry->cacheData) return;

  entry->origBitmap = std::move(bitmap);
  entry->origRasterizer = std::move(rasterizer);
  const double *ctm = state->getCTM();
  entry->origCTM4 = ctm[4];
  entry->origCTM5 = ctm[5];

  bitmap = std::make_unique<SplashBitmap>(cache->glyphW, cache->glyphH, 1,
                                          cache->aa ? splashModeMono8 : splashModeMono1, false);
  rasterizer = std::make_unique<SplashRasterizer>(bitmap.get());
  const unsigned char zero[4] = {0, 0, 0, 0};
  rasterizer->clearToColor(zero);
  const unsigned char ink = cache->aa ? 255 : 1;
  rasterizer->setFillPattern(solidPattern(ink));
  rasterizer->setStrokePattern(solidPattern(ink));
  state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], -cache->glyphX, -cache->glyphY);
}

void SplashOutputDev::endType3Char(GfxGraphicsState *state) {
  Type3GlyphStackEntry *entry = type3GlyphStack;
  if (!entry) return;
  if (entry->cacheData && entry->origBitmap) {
    Type3GlyphCache *cache = entry->cache;
    const int rowBytes = cache->aa ? cache->glyphW : (cache->glyphW + 7) >> 3;
    const unsigned char *src = bitmap->getDataPtr();
    const int rowSize = bitmap->getRowSize();
    for (int row = 0; row < cache->glyphH; ++row) {
      std::memcpy(entry->cacheData + static_cast<size_t>(row) * rowBytes, src + static_cast<ptrdiff_t>(row) * rowSize,
                  static_cast<size_t>(std::min(rowBytes, std::abs(rowSize))));
    }
    rasterizer.reset();
    bitmap.reset();
    bitmap = std::move(entry->origBitmap);
    rasterizer = std::move(entry->origRasterizer);
    const double *ctm = state->getCTM();
    state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], entry->origCTM4, entry->origCTM5);
    drawCachedGlyph(cache, entry->cacheData, entry->x, entry->y);
  }
  type3GlyphStack = entry->next;
  delete entry;
}

//------------------------------------------------------------------------
// Images
//------------------------------------------------------------------------

namespace {

// Where a stream's data starts in the file, or -1 for a stream not read from it.
long long streamStart(Stream *str) {
  BaseStream *base = str ? str->getBaseStream() : nullptr;
  return base ? static_cast<long long>(base->getStart()) : -1;
}

// Rows read through another reader, kept as they pass; or replayed from memory.
struct RowTap {
  SplashRasterImageSource read;
  void *data;
  size_t rowBytes;
  std::vector<unsigned char> rows{};  // initialised here: left out where a tap is made
  bool complete = true;  // every row so far came from the reader whole
};

bool tapRow(void *data, unsigned char *line) {
  auto *tap = static_cast<RowTap *>(data);
  const bool ok = tap->read(tap->data, line);
  tap->complete = tap->complete && ok;
  if (tap->complete) tap->rows.insert(tap->rows.end(), line, line + tap->rowBytes);
  return ok;
}

struct RowReplay {
  const unsigned char *next, *end;
  size_t rowBytes;
};

bool replayRow(void *data, unsigned char *line) {
  auto *replay = static_cast<RowReplay *>(data);
  if (replay->next >= replay->end) {
    std::memset(line, 0, replay->rowBytes);
    return false;
  }
  std::memcpy(line, replay->next, replay->rowBytes);
  replay->next += replay->rowBytes;
  return true;
}

struct MaskSource {
  ImageStream *imgStr;
  unsigned char invertBit;
  int width, height, y;
};

bool readMaskRow(void *data, unsigned char *line) {
  auto *src = static_cast<MaskSource *>(data);
  const unsigned char *p = src->y < src->height ? src->imgStr->getLine() : nullptr;
  if (!p) {
    std::memset(line, 0, static_cast<size_t>(src->width));
    return false;
  }
  ++src->y;
  for (int x = 0; x < src->width; ++x) line[x] = static_cast<unsigned char>((p[x] & 1) ^ src->invertBit);
  return true;
}

struct ImageSource {
  ImageStream *imgStr;
  Stream *str;  // the stream under imgStr
  GfxImageColorMap *colorMap;
  const unsigned char *lookup;  // 256 entries of pixelBytes colour bytes, or null
  const int *maskColors;        // 2 per component, or null
  int nComps, bits;
  SplashSourceMode mode;
  int width, height, y;
  FaxG4Decoder *fax = nullptr;  // packed rows from our own decoder while it can
  // Three tables of 256 bytes, one per channel, for 8-bit RGB whose channels convert
  // each on its own; or null.
  const unsigned char *channels = nullptr;
  // The samples of the last row converted and its pixels: a row of the same samples,
  // as every row past the end of the data is, is not converted again. Initialised here:
  // left out where a source is made.
  std::vector<unsigned char> lastSamples{}, lastRow{};
};

int sourceColorBytes(SplashSourceMode mode) {
  switch (mode) {
    case splashSourceRGB8:
    case splashSourceBGR8:
    case splashSourceARGB8:
    case splashSourceBGRA8: return 3;
    default: return 1;
  }
}

int sourcePixelBytes(SplashSourceMode mode) {
  switch (mode) {
    case splashSourceAMono8: return 2;
    case splashSourceRGB8:
    case splashSourceBGR8: return 3;
    case splashSourceARGB8:
    case splashSourceBGRA8: return 4;
    default: return 1;
  }
}

bool bgrOrder(SplashSourceMode mode) { return mode == splashSourceBGR8 || mode == splashSourceBGRA8; }

// The colour bytes of one pixel's samples, in the source's order.
void pixelColor(const ImageSource *src, const unsigned char *samples, unsigned char *out) {
  const int nColor = sourceColorBytes(src->mode);
  if (src->lookup) {
    std::memcpy(out, src->lookup + samples[0] * nColor, static_cast<size_t>(nColor));
    return;
  }
  if (nColor == 1) {
    GfxGray gray;
    src->colorMap->getGray(samples, &gray);
    out[0] = static_cast<unsigned char>(compToByte(gray));
    return;
  }
  GfxRGB rgb;
  src->colorMap->getRGB(samples, &rgb);
  const auto r = static_cast<unsigned char>(compToByte(rgb.r));
  const auto g = static_cast<unsigned char>(compToByte(rgb.g));
  const auto b = static_cast<unsigned char>(compToByte(rgb.b));
  out[0] = bgrOrder(src->mode) ? b : r;
  out[1] = g;
  out[2] = bgrOrder(src->mode) ? r : b;
}

// Rows of a one-bit, one-component image as stored: eight pixels a byte, the first in
// the high bit. Missing data reads as set bits, as the image stream pads it.
bool readPackedBitRow(void *data, unsigned char *line) {
  auto *src = static_cast<ImageSource *>(data);
  const int rowBytes = (src->width + 7) / 8;
  if (src->y >= src->height) {
    std::memset(line, 0, static_cast<size_t>(rowBytes));
    return false;
  }
  ++src->y;
  if (src->fax) {
    if (src->fax->nextRow(line) == FaxG4Decoder::Row::Decoded) return true;
    // A bad code, or data that ends before the image does: the library's decoder, with its
    // own handling of such data, takes over from this row.
    src->fax = nullptr;
    src->str->reset();
    for (int skipped = 0; skipped < src->y - 1; ++skipped)
      if (src->str->doGetChars(rowBytes, line) < rowBytes) break;
  }
  int got = src->str->doGetChars(rowBytes, line);
  if (got < 0) got = 0;
  if (got < rowBytes) std::memset(line + got, 0xFF, static_cast<size_t>(rowBytes - got));
  return true;
}

// A Group 4 fax image in the plain form our decoder reads: its encoded bytes, or false.
bool plainFaxG4Data(Stream *str, int width, int height, std::vector<unsigned char> &data) {
  if (str->getKind() != strCCITTFax) return false;
  auto *fax = static_cast<CCITTFaxStream *>(str);
  if (fax->getEncoding() >= 0 || fax->getEndOfLine() || fax->getEncodedByteAlign() || !fax->getEndOfBlock() ||
      fax->getColumns() != width)
    return false;
  Stream *encoded = fax->getNextStream();
  Dict *dict = str->getDict();
  if (!encoded || !dict) return false;
  // A row count other than the image's is left to the library.
  Object parms = dict->lookup("DecodeParms");
  if (parms.isNull()) parms = dict->lookup("DP");
  if (parms.isArray()) {
    if (parms.arrayGetLength() != 1) return false;
    parms = parms.arrayGet(0);
  }
  if (parms.isDict()) {
    const Object rows = parms.dictLookup("Rows");
    if (rows.isInt() && rows.getInt() > 0 && rows.getInt() != height) return false;
  }
  // From the start: the fax stream's own reset has read ahead into it.
  encoded->reset();
  unsigned char buf[65536];
  for (int got; (got = encoded->doGetChars(sizeof buf, buf)) > 0;) data.insert(data.end(), buf, buf + got);
  return true;
}

void convertImageRow(ImageSource *src, const unsigned char *p, unsigned char *line);

bool readImageRow(void *data, unsigned char *line) {
  auto *src = static_cast<ImageSource *>(data);
  const size_t rowBytes = static_cast<size_t>(src->width) * sourcePixelBytes(src->mode);
  const unsigned char *p = src->y < src->height ? src->imgStr->getLine() : nullptr;
  if (!p) {
    std::memset(line, 0, rowBytes);
    return false;
  }
  ++src->y;
  const size_t sampleBytes = static_cast<size_t>(src->width) * src->nComps;
  if (!src->lastSamples.empty() && std::memcmp(p, src->lastSamples.data(), sampleBytes) == 0) {
    std::memcpy(line, src->lastRow.data(), rowBytes);
    return true;
  }
  convertImageRow(src, p, line);
  src->lastSamples.assign(p, p + sampleBytes);
  src->lastRow.assign(line, line + rowBytes);
  return true;
}

void convertImageRow(ImageSource *src, const unsigned char *p, unsigned char *line) {
  const int pixelBytes = sourcePixelBytes(src->mode);
  if (src->channels) {
    const unsigned char *r = src->channels, *g = r + 256, *b = g + 256;
    for (int x = 0; x < src->width; ++x, p += 3, line += 3) {
      line[0] = r[p[0]];
      line[1] = g[p[1]];
      line[2] = b[p[2]];
    }
    return;
  }
  if (src->lookup && !src->maskColors) {  // one sample byte a pixel, its colour from the table
    const int nColor = sourceColorBytes(src->mode);
    if (nColor == 1) {
      for (int x = 0; x < src->width; ++x) line[x] = src->lookup[p[x]];
    } else {
      for (int x = 0; x < src->width; ++x) {
        const unsigned char *c = src->lookup + 3 * p[x];
        line[3 * x] = c[0];
        line[3 * x + 1] = c[1];
        line[3 * x + 2] = c[2];
      }
    }
    return;
  }
  const bool alpha = src->maskColors != nullptr;
  const bool alphaFirst = src->mode == splashSourceARGB8 || src->mode == splashSourceAMono8;
  for (int x = 0; x < src->width; ++x) {
    const unsigned char *samples = p + static_cast<size_t>(x) * src->nComps;
    unsigned char *q = line + static_cast<size_t>(x) * pixelBytes;
    if (!alpha) {
      pixelColor(src, samples, q);
      continue;
    }
    bool inside = true;
    for (int c = 0; c < src->nComps && inside; ++c) {
      int lo = src->maskColors[2 * c], hi = src->maskColors[2 * c + 1];
      if (src->bits == 16) {  // samples are the high bytes
        lo >>= 8;
        hi >>= 8;
      }
      inside = samples[c] >= lo && samples[c] <= hi;
    }
    const unsigned char a = inside ? 0 : 255;
    if (alphaFirst) {
      q[0] = a;
      pixelColor(src, samples, q + 1);
    } else {
      pixelColor(src, samples, q);
      q[pixelBytes - 1] = a;
    }
  }
}

// Colour lookup for single-component images: every sample byte is an index.
std::vector<unsigned char> singleComponentLookup(GfxImageColorMap *colorMap, SplashSourceMode mode) {
  const int nColor = sourceColorBytes(mode);
  std::vector<unsigned char> lookup(256 * static_cast<size_t>(nColor));
  ImageSource probe{nullptr, nullptr, colorMap, nullptr, nullptr, 1, colorMap->getBits(), mode, 0, 0, 0};
  for (int i = 0; i < 256; ++i) {
    const auto sample = static_cast<unsigned char>(i);
    pixelColor(&probe, &sample, lookup.data() + i * nColor);
  }
  return lookup;
}

// Channel tables of an 8-bit DeviceRGB image drawn in RGB: each channel's byte from its
// own sample. Empty for anything else.
std::vector<unsigned char> rgbChannelTables(GfxImageColorMap *colorMap, SplashSourceMode mode) {
  std::vector<unsigned char> tables;
  GfxColorSpace *cs = colorMap->getColorSpace();
  if (mode != splashSourceRGB8 || colorMap->getBits() != 8 || colorMap->getNumPixelComps() != 3 || !cs ||
      cs->getMode() != csDeviceRGB)
    return tables;
  tables.resize(3 * 256);
  ImageSource probe{nullptr, nullptr, colorMap, nullptr, nullptr, 3, 8, mode, 0, 0, 0};
  for (int i = 0; i < 256; ++i) {
    const unsigned char samples[3] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                      static_cast<unsigned char>(i)};
    unsigned char rgb[3];
    pixelColor(&probe, samples, rgb);
    for (int c = 0; c < 3; ++c) tables[c * 256 + i] = rgb[c];
  }
  return tables;
}

// Draws an image's rows, from the row cache when they are kept there; false when its
// stream was not opened.
bool drawImageRows(SplashRasterizer *rasterizer, SampledRowCache *rowCache, ImageSource *src, Stream *str,
                   bool inlineImg, SplashSourceMode mode, const double *mat) {
  // Images seen before whose samples convert through a table are drawn from rows kept
  // on their second drawing; the first leaves only its key.
  const unsigned char *table = src->channels ? src->channels : src->lookup;
  const size_t tableBytes = src->channels ? 3 * 256 : 256 * static_cast<size_t>(sourceColorBytes(mode));
  const size_t rowBytes = static_cast<size_t>(src->width) * sourcePixelBytes(mode);
  SampledRowCache::Key key{inlineImg || src->maskColors || !table ? -1 : streamStart(str), src->width, src->height,
                           src->bits, static_cast<int>(rowBytes), src->height, std::string()};
  if (key.start >= 0 && rowBytes * src->height <= SampledRowCache::kLargestEntry) {
    key.table.assign(reinterpret_cast<const char *>(table), tableBytes);
    key.table.push_back(static_cast<char>(mode));
  } else {
    key.start = -1;
  }
  if (key.start >= 0) {
    if (const std::vector<unsigned char> *kept = rowCache->find(key)) {
      RowReplay replay{kept->data(), kept->data() + kept->size(), rowBytes};
      rasterizer->drawImage(&replayRow, &replay, mode, src->width, src->height, mat, globalSettings != nullptr);
      return false;
    }
    if (rowCache->seen.insert(key).second) key.start = -1;
  }
  src->imgStr->reset();
  if (key.start < 0) {
    rasterizer->drawImage(&readImageRow, src, mode, src->width, src->height, mat, globalSettings != nullptr);
    return true;
  }
  RowTap tap{&readImageRow, src, rowBytes};
  rasterizer->drawImage(&tapRow, &tap, mode, src->width, src->height, mat, globalSettings != nullptr);
  if (tap.complete && tap.rows.size() == rowBytes * src->height) rowCache->add(key, std::move(tap.rows));
  return true;
}

// A one-component image read at a smaller size: each output sample is the source sample
// nearest its centre; the rows in between are skipped without being unpacked.
struct ReducedSource {
  ImageStream *imgStr;
  const unsigned char *lookup;  // 256 grey bytes
  int srcWidth, srcHeight;
  int width, height;  // output size
  int y = 0;          // next output row
  int srcY = 0;       // next source row
};

bool readReducedRow(void *data, unsigned char *line) {
  auto *src = static_cast<ReducedSource *>(data);
  const unsigned char *p = nullptr;
  if (src->y < src->height) {
    const int want = static_cast<int>((2 * static_cast<int64_t>(src->y) + 1) * src->srcHeight / (2 * src->height));
    for (; src->srcY < want; ++src->srcY) src->imgStr->skipLine();
    p = src->imgStr->getLine();
    ++src->srcY;
  }
  if (!p) {
    std::memset(line, 0, static_cast<size_t>(src->width));
    return false;
  }
  ++src->y;
  for (int x = 0; x < src->width; ++x)
    line[x] = src->lookup[p[(2 * static_cast<int64_t>(x) + 1) * src->srcWidth / (2 * src->width)]];
  return true;
}

// The number of samples along one side of an image drawn `drawn` device pixels long:
// four per pixel, so the rasteriser still averages coverage, never more than the source.
int sampledSide(double drawn, int source) {
  if (!(drawn < 1e7)) return source;
  const double side = std::ceil(std::max(drawn, 1.0)) * 4;
  return side < source ? static_cast<int>(side) : source;
}

void imageMatrix(GfxGraphicsState *state, double *mat) {
  const double *ctm = state->getCTM();
  mat[0] = ctm[0];
  mat[1] = ctm[1];
  mat[2] = -ctm[2];
  mat[3] = -ctm[3];
  mat[4] = ctm[2] + ctm[4];
  mat[5] = ctm[3] + ctm[5];
}

}  // namespace

void SplashOutputDev::drawImageMask(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                    bool invert, bool inlineImg) {
  if (!captureGraphics) {
    // Nothing is drawn; the data of an inline image is still passed over.
    OutputDev::drawImageMask(state, ref, str, width, height, invert, inlineImg);
    return;
  }
  double mat[6];
  imageMatrix(state, mat);
  auto imgStr = std::make_unique<ImageStream>(str, width, 1, 1);
  imgStr->reset();
  MaskSource src{imgStr.get(), static_cast<unsigned char>(invert ? 0 : 1), width, height, 0};
  rasterizer->fillImageMask(&readMaskRow, &src, width, height, mat, globalSettings != nullptr);
  if (inlineImg) {
    for (; src.y < height; ++src.y) imgStr->skipLine();
  }
  imgStr->close();
  pageHasGraphics = 1;
}

void SplashOutputDev::drawImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                GfxImageColorMap *colorMap, const int *maskColors, bool inlineImg) {
  if (!captureGraphics || !colorMap) {
    OutputDev::drawImage(state, ref, str, width, height, colorMap, maskColors, inlineImg);
    return;
  }
  double mat[6];
  imageMatrix(state, mat);
  SplashSourceMode mode;
  switch (colorMode) {
    case splashModeMono1:
    case splashModeMono8: mode = maskColors ? splashSourceAMono8 : splashSourceMono8; break;
    case splashModeBGR8: mode = maskColors ? splashSourceBGRA8 : splashSourceBGR8; break;
    default: mode = maskColors ? splashSourceARGB8 : splashSourceRGB8; break;
  }
  const int nComps = colorMap->getNumPixelComps();
  std::vector<unsigned char> lookup;
  if (nComps == 1) lookup = singleComponentLookup(colorMap, mode);
  auto imgStr = std::make_unique<ImageStream>(str, width, nComps, colorMap->getBits());
  ImageSource src{imgStr.get(), str, colorMap, lookup.empty() ? nullptr : lookup.data(), maskColors, nComps,
                  colorMap->getBits(), mode, width, height, 0};
  std::vector<unsigned char> channels;
  if (!maskColors) channels = rgbChannelTables(colorMap, mode);
  if (!channels.empty()) src.channels = channels.data();
  bool opened = true;
  if (!lookup.empty() && !maskColors && colorMap->getBits() == 1) {
    imgStr->reset();
    // Black-and-white scans: rows stay packed bits until a box is averaged.
    std::vector<unsigned char> faxData;
    std::unique_ptr<FaxG4Decoder> fax;
    if (!inlineImg && plainFaxG4Data(str, width, height, faxData)) {
      fax = std::make_unique<FaxG4Decoder>(faxData.data(), faxData.size(), width,
                                           static_cast<CCITTFaxStream *>(str)->getBlackIs1());
      src.fax = fax.get();
    }
    rasterizer->drawImage(&readPackedBitRow, &src, mode, width, height, mat, globalSettings != nullptr, lookup.data());
  } else {
    opened = drawImageRows(rasterizer.get(), rowCache.get(), &src, str, inlineImg, mode, mat);
  }
  if (inlineImg) {
    for (; src.y < height; ++src.y) imgStr->skipLine();
  }
  if (opened) imgStr->close();
  pageHasGraphics = 1;
}

void SplashOutputDev::drawMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                      GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                                      bool maskInvert) {
  // Images with a stencil mask are not drawn.
  str->reset();
  str->close();
  if (maskStr) {
    maskStr->reset();
    maskStr->close();
  }
  pageHasGraphics = 1;
}

void SplashOutputDev::makeSoftMask(GfxGraphicsState *state, Stream *maskStr, int maskWidth, int maskHeight,
                                   GfxImageColorMap *maskColorMap, const double *mat) {
  auto maskBitmap =
      std::make_unique<SplashBitmap>(bitmap->getWidth(), bitmap->getHeight(), 1, splashModeMono8, false);
  {
    SplashRasterizer maskRasterizer(maskBitmap.get());
    const unsigned char zero[4] = {0, 0, 0, 0};
    maskRasterizer.clearToColor(zero);
    std::vector<unsigned char> lookup = singleComponentLookup(maskColorMap, splashSourceMono8);
    // The mask is sampled at the size it is drawn at, however large it is stored.
    const int sw = sampledSide(std::hypot(mat[0], mat[1]), maskWidth);
    const int sh = sampledSide(std::hypot(mat[2], mat[3]), maskHeight);
    const SampledRowCache::Key key{streamStart(maskStr), maskWidth, maskHeight, maskColorMap->getBits(), sw, sh,
                                   std::string(lookup.begin(), lookup.end())};
    const std::vector<unsigned char> *kept = key.start >= 0 ? rowCache->find(key) : nullptr;
    if (kept) {
      RowReplay replay{kept->data(), kept->data() + kept->size(), static_cast<size_t>(sw)};
      maskRasterizer.drawImage(&replayRow, &replay, splashSourceMono8, sw, sh, mat, false);
    } else {
      auto imgStr = std::make_unique<ImageStream>(maskStr, maskWidth, 1, maskColorMap->getBits());
      imgStr->reset();
      ReducedSource src{imgStr.get(), lookup.data(), maskWidth, maskHeight, sw, sh};
      RowTap tap{&readReducedRow, &src, static_cast<size_t>(sw)};
      maskRasterizer.drawImage(&tapRow, &tap, splashSourceMono8, sw, sh, mat, false);
      imgStr->close();
      if (key.start >= 0 && tap.complete && tap.rows.size() == static_cast<size_t>(sw) * sh)
        rowCache->add(key, std::move(tap.rows));
    }
  }
  rasterizer->setSoftMaskBitmap(maskBitmap.release());
}

void SplashOutputDev::drawSoftMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                          GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth,
                                          int maskHeight, GfxImageColorMap *maskColorMap) {
  if (!colorMap || !maskColorMap || maskColorMap->getNumPixelComps() != 1) {
    OutputDev::drawSoftMaskedImage(state, ref, str, width, height, colorMap, maskStr, maskWidth, maskHeight,
                                   maskColorMap);
    return;
  }
  double mat[6];
  imageMatrix(state, mat);
  makeSoftMask(state, maskStr, maskWidth, maskHeight, maskColorMap, mat);

  SplashSourceMode mode;
  switch (colorMode) {
    case splashModeMono1:
    case splashModeMono8: mode = splashSourceMono8; break;
    case splashModeBGR8: mode = splashSourceBGR8; break;
    default: mode = splashSourceRGB8; break;
  }
  const int nComps = colorMap->getNumPixelComps();
  std::vector<unsigned char> lookup;
  if (nComps == 1) lookup = singleComponentLookup(colorMap, mode);
  auto imgStr = std::make_unique<ImageStream>(str, width, nComps, colorMap->getBits());
  ImageSource src{imgStr.get(), str, colorMap, lookup.empty() ? nullptr : lookup.data(), nullptr, nComps,
                  colorMap->getBits(), mode, width, height, 0};
  std::vector<unsigned char> channels = rgbChannelTables(colorMap, mode);
  if (!channels.empty()) src.channels = channels.data();
  const bool opened = drawImageRows(rasterizer.get(), rowCache.get(), &src, str, false, mode, mat);
  rasterizer->setSoftMaskBitmap(nullptr);
  if (opened) imgStr->close();
  pageHasGraphics = 1;
}

}  // namespace pdfcore
