/*
 * Implements the content interpreter's graphics state together with the current path and the image
 * colour map it relies on. GfxPath turns a pending moveto into a GfxSubpath on the first segment
 * or close, and GfxGraphicsState routes path operators through it while tracking the current
 * point. States form a stack: save() returns a copy that owns the state below it, and restore()
 * hands the path and current point down before deleting the top. GfxImageColorMap does all its
 * work in the constructor, building 256-entry tables per component so that later colour queries
 * are only lookups; ok is set only after every check passes. setLineDash stores the raw dash array
 * together with the pattern reduced by GfxDashes.
 */
#include "pdfcore/GfxGraphicsState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Function.h>
#include <Object.h>
#include <Page.h>

#include "pdfcore/GfxPattern.h"

namespace pdfcore {

namespace {

// Every element setCTM stores is bounded by this value, so the products concatCTM forms stay
// finite (at most about 1e20) before they are clamped again.
constexpr double kMatrixLimit = 1e10;

// Because std::min returns its first argument when the comparison with NaN fails, a NaN becomes
// kMatrixLimit here.
double clampMatrixValue(double v) {
  return std::max(-kMatrixLimit, std::min(kMatrixLimit, v));
}

struct BlendModeName {
  const char *name;
  int mode;
};

// Names are unique, so the order only affects search time; "Compatible" shares Normal's number 0.
const BlendModeName kBlendModeNames[] = {
    {"Normal", 0},      {"Compatible", 0}, {"Multiply", 1},   {"Screen", 2},      {"Overlay", 3},
    {"Darken", 4},      {"Lighten", 5},    {"ColorDodge", 6}, {"ColorBurn", 7},   {"HardLight", 8},
    {"SoftLight", 9},   {"Difference", 10}, {"Exclusion", 11}, {"Hue", 12},       {"Saturation", 13},
    {"Color", 14},      {"Luminosity", 15},
};

// double to int without undefined behaviour for values out of range (decode
// arrays come from files): NaN gives 0, the rest saturates.
int saturateToInt(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= 2147483647.0) {
    return 2147483647;
  }
  if (v <= -2147483648.0) {
    return -2147483647 - 1;
  }
  // The range checks above mean the cast only sees values an int holds; it truncates toward zero,
  // so -1.7 gives -1 and 3e9 gives 2147483647.
  return static_cast<int>(v);
}

// Linear search with strcmp; *mode is left unchanged when no name matches.
bool lookupBlendMode(const char *name, int *mode) {
  for (const BlendModeName &entry : kBlendModeNames) {
    if (!std::strcmp(entry.name, name)) {
      *mode = entry.mode;
      return true;
    }
  }
  return false;
}

}  // namespace

//------------------------------------------------------------------------
// GfxSubpath
//------------------------------------------------------------------------

GfxSubpath::GfxSubpath(double x1, double y1) {
  // The first point is never a control point, so its curve flag is 0.
  x.reserve(16);
  y.reserve(16);
  curve.reserve(16);
  x.push_back(x1);
  y.push_back(y1);
  curve.push_back(0);
}

std::unique_ptr<GfxSubpath> GfxSubpath::copy() const {
  return std::make_unique<GfxSubpath>(*this);
}

void GfxSubpath::lineTo(double x1, double y1) {
  // Each segment clears rect, so a caller marking a rectangle must call markRect after the last
  // side and after close, which may itself call lineTo.
  rect = 0;
  x.push_back(x1);
  y.push_back(y1);
  curve.push_back(0);
}

void GfxSubpath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  rect = 0;
  // Two control points flagged 1 and the end point flagged 0, which is why GfxPath counts three
  // points per curve.
  x.insert(x.end(), {x1, x2, x3});
  y.insert(y.end(), {y1, y2, y3});
  curve.insert(curve.end(), {1, 1, 0});
}

void GfxSubpath::close() {
  // Exact comparison: only a last point equal to the first skips the extra line, and a one-point
  // subpath is closed without adding anything.
  if (x.back() != x.front() || y.back() != y.front()) {
    lineTo(x.front(), y.front());
  }
  closed = 1;
}

//------------------------------------------------------------------------
// GfxPath
//------------------------------------------------------------------------

GfxPath::GfxPath() {
  subpaths.reserve(16);
}

GfxPath::~GfxPath() = default;

// Each subpath is duplicated, so the copy can grow without touching this path; the pending moveto
// is copied too.
std::unique_ptr<GfxPath> GfxPath::copy() const {
  auto p = std::make_unique<GfxPath>();
  p->justMoved = justMoved;
  p->firstX = firstX;
  p->firstY = firstY;
  p->points = points;
  p->subpaths.reserve(subpaths.size());
  for (const auto &sp : subpaths) {
    p->subpaths.push_back(sp->copy());
  }
  return p;
}

// A pending moveto is the last point even when subpaths exist, since it will start the next
// subpath.
double GfxPath::getLastX() const {
  if (justMoved || subpaths.empty()) {
    return firstX;
  }
  return subpaths.back()->getLastX();
}

double GfxPath::getLastY() const {
  if (justMoved || subpaths.empty()) {
    return firstY;
  }
  return subpaths.back()->getLastY();
}

// A second moveto before any segment only replaces the pending point; no empty subpath is made,
// and the point is not counted until startPending runs.
void GfxPath::moveTo(double x, double y) {
  justMoved = 1;
  firstX = x;
  firstY = y;
}

// Called before every segment so the segment lands on the subpath the moveto starts; without a
// pending moveto the last subpath continues.
void GfxPath::startPending() {
  if (justMoved) {
    subpaths.push_back(std::make_unique<GfxSubpath>(firstX, firstY));
    justMoved = 0;
    ++points;
  }
}

void GfxPath::lineTo(double x, double y) {
  if (!isCurPt()) {
    return;
  }
  startPending();
  subpaths.back()->lineTo(x, y);
  ++points;
}

void GfxPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!isCurPt()) {
    return;
  }
  startPending();
  subpaths.back()->curveTo(x1, y1, x2, y2, x3, y3);
  points += 3;
}

// A close on a closed subpath adds no line, yet points still grows by one, which is why
// getNumPoints may overcount; a close after a bare moveto makes and closes a one-point subpath.
void GfxPath::close() {
  if (!isCurPt()) {
    return;
  }
  startPending();
  subpaths.back()->close();
  ++points;
}

//------------------------------------------------------------------------
// GfxImageColorMap
//------------------------------------------------------------------------

GfxImageColorMap::GfxImageColorMap(int bitsA, const Object *decode,
                                   std::unique_ptr<GfxColorSpace> colorSpaceA)
    : colorSpace(std::move(colorSpaceA)), bits(bitsA) {
  // Every early return leaves ok at 0, so getColor, getGray and getRGB give zero colours for a map
  // that failed.
  if (!colorSpace) {
    return;
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    return;
  }
  // For 4 bits maxPixel and tableMax are both 15; for 16 bits maxPixel is 65535 (used for the
  // default ranges) while tableMax is 255, so a high byte k decodes as k/255 of the range.
  const int maxPixel = (1 << bits) - 1;
  // Samples arrive as bytes (16-bit samples as their high byte), so the
  // tables are indexed by the sample value up to tableMax.
  const int tableMax = bits <= 8 ? maxPixel : 255;

  nComps = colorSpace->getNComps();
  // Keeps nComps within the fixed-size decode and lookup arrays.
  if (nComps < 0 || nComps > gfxColorMaxComps) {
    return;
  }
  if (!decode || decode->isNull()) {
    colorSpace->getDefaultRanges(decodeLow, decodeRange, maxPixel);
  } else if (decode->isArray()) {
    // Integer division lets an odd trailing entry pass: 7 entries are accepted for 3 components
    // and the last is not read.
    if (decode->arrayGetLength() / 2 != nComps) {
      return;
    }
    for (int i = 0; i < nComps; ++i) {
      Object lo = decode->arrayGet(2 * i);
      Object hi = decode->arrayGet(2 * i + 1);
      if (!lo.isNum() || !hi.isNum()) {
        return;
      }
      decodeLow[i] = lo.getNum();
      // The range is negative for a decode pair such as [1 0], which reverses the sample order.
      decodeRange[i] = hi.getNum() - decodeLow[i];
    }
  } else {
    return;
  }

  // Every table has 256 entries so that any sample byte is a valid index;
  // values above tableMax repeat the top entry.
  auto fill = [&](int comps, auto valueAt) {
    // valueAt(i, k) gives the table entry of component i for sample value k.
    for (int i = 0; i < comps; ++i) {
      lookup[i].assign(256, 0);
      for (int k = 0; k <= tableMax; ++k) {
        lookup[i][k] = valueAt(i, k);
      }
      for (int k = tableMax + 1; k < 256; ++k) {
        lookup[i][k] = lookup[i][tableMax];
      }
    }
  };

  switch (colorSpace->getMode()) {
  // An Indexed sample is one index: it is decoded, rounded by adding 0.5 and clamped to [0,
  // indexHigh], and the palette byte for base component i is scaled by the base space's default
  // ranges. With Decode [0 255] and 8 bits, sample 10 gives 10.5 and index 10.
  case csIndexed: {
    auto *indexed = static_cast<GfxIndexedColorSpace *>(colorSpace.get());
    // colorSpace2 points into colorSpace, so it stays valid only as long as colorSpace is owned
    // here.
    colorSpace2 = indexed->getBase();
    if (!colorSpace2) {
      return;
    }
    nComps2 = colorSpace2->getNComps();
    if (nComps2 < 0 || nComps2 > gfxColorMaxComps) {
      return;
    }
    const int indexHigh = indexed->getIndexHigh();
    const unsigned char *table = indexed->getLookup();
    double low2[gfxColorMaxComps], range2[gfxColorMaxComps];
    colorSpace2->getDefaultRanges(low2, range2, indexHigh);
    fill(nComps2, [&](int i, int k) {
      int index = saturateToInt(decodeLow[0] + (k * decodeRange[0]) / tableMax + 0.5);
      index = std::max(0, std::min(indexHigh, index));
      const double byte = table[index * nComps2 + i];
      return saturateToInt((low2[i] + byte / 255.0 * range2[i]) * gfxColorComp1);
    });
    break;
  }
  // The tint transform runs once per table entry; in[] starts zeroed, so any inputs after the
  // first are 0, and the input-size check keeps transform reading within in.
  case csSeparation: {
    auto *sep = static_cast<GfxSeparationColorSpace *>(colorSpace.get());
    colorSpace2 = sep->getAlt();
    const Function *func = sep->getFunc();
    if (!colorSpace2 || !func) {
      return;
    }
    nComps2 = colorSpace2->getNComps();
    // The tint transform must give exactly one value per alternate component.
    if (nComps2 < 0 || nComps2 > gfxColorMaxComps || func->getOutputSize() != nComps2 ||
        func->getInputSize() > gfxColorMaxComps) {
      return;
    }
    // 256 slots per component although only entries up to tableMax are written; fill reads no
    // further than tableMax.
    std::vector<double> outputs(static_cast<size_t>(nComps2) * 256);
    for (int k = 0; k <= tableMax; ++k) {
      double in[gfxColorMaxComps] = {};
      double out[gfxColorMaxComps] = {};
      in[0] = decodeLow[0] + (k * decodeRange[0]) / tableMax;
      func->transform(in, out);
      for (int i = 0; i < nComps2; ++i) {
        outputs[i * 256 + k] = out[i];
      }
    }
    fill(nComps2, [&](int i, int k) { return saturateToInt(outputs[i * 256 + k] * gfxColorComp1); });
    break;
  }
  // Other spaces decode each component directly: with Decode [0 1] and 8 bits, sample 255 gives 1
  // * gfxColorComp1 and sample 0 gives 0.
  default:
    fill(nComps, [&](int i, int k) {
      return saturateToInt((decodeLow[i] + (k * decodeRange[i]) / tableMax) * gfxColorComp1);
    });
    break;
  }
  // Reached only when the space, bits, component counts and decode entries all pass.
  ok = 1;
}

GfxImageColorMap::~GfxImageColorMap() = default;

// The colour is cleared first so unused components are 0; Indexed and Separation maps read only
// samples[0], others read nComps bytes, which the caller must supply.
void GfxImageColorMap::getColor(const unsigned char *samples, GfxColor *color) const {
  *color = GfxColor();
  if (!ok) {
    return;
  }
  if (colorSpace2) {
    for (int i = 0; i < nComps2; ++i) {
      color->c[i] = lookup[i][samples[0]];
    }
  } else {
    for (int i = 0; i < nComps; ++i) {
      color->c[i] = lookup[i][samples[i]];
    }
  }
}

// The tables hold values in the base or alternate space when colorSpace2 is set, so conversion
// must go through that space.
void GfxImageColorMap::getGray(const unsigned char *samples, GfxGray *gray) const {
  if (!ok) {
    *gray = 0;
    return;
  }
  GfxColor color;
  getColor(samples, &color);
  (colorSpace2 ? colorSpace2 : colorSpace.get())->getGray(&color, gray);
}

void GfxImageColorMap::getRGB(const unsigned char *samples, GfxRGB *rgb) const {
  if (!ok) {
    *rgb = GfxRGB();
    return;
  }
  GfxColor color;
  getColor(samples, &color);
  (colorSpace2 ? colorSpace2 : colorSpace.get())->getRGB(&color, rgb);
}

//------------------------------------------------------------------------
// GfxGraphicsState
//------------------------------------------------------------------------

GfxGraphicsState::GfxGraphicsState(double hDPI, double vDPI, const PDFRectangle *pageBox, int rotateA,
                                   bool upsideDown) {
  // kx and ky turn PDF points (72 per inch) into device pixels.
  const double kx = hDPI / 72.0;
  const double ky = vDPI / 72.0;
  px1 = pageBox->x1;
  py1 = pageBox->y1;
  px2 = pageBox->x2;
  py2 = pageBox->y2;
  rotate = rotateA;
  // Any other rotation value is stored in rotate but treated as 0 for the matrix.
  const int r = (rotateA == 90 || rotateA == 180 || rotateA == 270) ? rotateA : 0;
  double m[6];
  if (r == 90) {
    if (upsideDown) {
      m[0] = 0; m[1] = ky; m[2] = kx; m[3] = 0; m[4] = -kx * py1; m[5] = -ky * px1;
    } else {
      // Device x follows user y: x' = kx(y - py1), y' = ky(px2 - x), so the corner (px2, py1) maps
      // to (0, 0) and width and height swap below.
      m[0] = 0; m[1] = -ky; m[2] = kx; m[3] = 0; m[4] = -kx * py1; m[5] = ky * px2;
    }
    pageWidth = kx * (py2 - py1);
    pageHeight = ky * (px2 - px1);
  } else if (r == 180) {
    if (upsideDown) {
      m[0] = -kx; m[1] = 0; m[2] = 0; m[3] = ky; m[4] = kx * px2; m[5] = -ky * py1;
    } else {
      m[0] = -kx; m[1] = 0; m[2] = 0; m[3] = -ky; m[4] = kx * px2; m[5] = ky * py2;
    }
    pageWidth = kx * (px2 - px1);
    pageHeight = ky * (py2 - py1);
  } else if (r == 270) {
    if (upsideDown) {
      m[0] = 0; m[1] = -ky; m[2] = -kx; m[3] = 0; m[4] = kx * py2; m[5] = ky * px2;
    } else {
      m[0] = 0; m[1] = ky; m[2] = -kx; m[3] = 0; m[4] = kx * py2; m[5] = -ky * px1;
    }
    pageWidth = kx * (py2 - py1);
    pageHeight = ky * (px2 - px1);
  } else {
    if (upsideDown) {
      m[0] = kx; m[1] = 0; m[2] = 0; m[3] = -ky; m[4] = -kx * px1; m[5] = ky * py2;
    } else {
      // Unrotated, (px1, py1) maps to (0, 0); the upside-down form above maps y to ky(py2 - y)
      // instead, putting the top edge at device y 0.
      m[0] = kx; m[1] = 0; m[2] = 0; m[3] = ky; m[4] = -kx * px1; m[5] = -ky * py1;
    }
    pageWidth = kx * (px2 - px1);
    pageHeight = ky * (py2 - py1);
  }
  for (int i = 0; i < 6; ++i) {
    ctm[i] = m[i];
  }

  // A new state paints in DeviceGray and clips to the whole page in device space.
  fillColorSpace = std::make_unique<GfxDeviceGrayColorSpace>();
  strokeColorSpace = std::make_unique<GfxDeviceGrayColorSpace>();
  path = std::make_unique<GfxPath>();
  clipXMin = 0;
  clipYMin = 0;
  clipXMax = pageWidth;
  clipYMax = pageHeight;
}

// The unused bool tells this constructor apart from the deleted copy constructor; saved keeps its
// default null, and the font and dash array are shared rather than duplicated.
GfxGraphicsState::GfxGraphicsState(const GfxGraphicsState &o, bool)
    : capturePaint(o.capturePaint),
      pathKind(o.pathKind),
      inShadingFill(o.inShadingFill),
      px1(o.px1), py1(o.py1), px2(o.px2), py2(o.py2),
      pageWidth(o.pageWidth), pageHeight(o.pageHeight),
      rotate(o.rotate),
      fillColor(o.fillColor),
      strokeColor(o.strokeColor),
      blendMode(o.blendMode),
      fillOpacity(o.fillOpacity), strokeOpacity(o.strokeOpacity),
      fillOverprint(o.fillOverprint), strokeOverprint(o.strokeOverprint),
      lineWidth(o.lineWidth),
      lineDash(o.lineDash),
      lineDashStart(o.lineDashStart),
      lineDashPattern(o.lineDashPattern),
      flatness(o.flatness),
      lineJoin(o.lineJoin), lineCap(o.lineCap),
      miterLimit(o.miterLimit),
      font(o.font),
      fontSize(o.fontSize),
      charSpace(o.charSpace), wordSpace(o.wordSpace),
      horizScaling(o.horizScaling),
      leading(o.leading), rise(o.rise),
      render(o.render),
      curX(o.curX), curY(o.curY), lineX(o.lineX), lineY(o.lineY),
      clipXMin(o.clipXMin), clipYMin(o.clipYMin), clipXMax(o.clipXMax), clipYMax(o.clipYMax) {
  std::copy(o.ctm, o.ctm + 6, ctm);
  std::copy(o.textMat, o.textMat + 6, textMat);
  if (o.fillColorSpace) fillColorSpace = o.fillColorSpace->copy();
  if (o.strokeColorSpace) strokeColorSpace = o.strokeColorSpace->copy();
  if (o.fillPattern) fillPattern = o.fillPattern->copy();
  if (o.strokePattern) strokePattern = o.strokePattern->copy();
  // A null path is replaced by an empty one so every copy has a path to append to.
  path = o.path ? o.path->copy() : std::make_unique<GfxPath>();
}

GfxGraphicsState::~GfxGraphicsState() {
  // Free the saved chain without recursing once per level.
  while (saved) {
    GfxGraphicsState *below = saved;
    saved = below->saved;
    // Clearing the link before delete keeps that state's own destructor from walking the rest of
    // the chain.
    below->saved = nullptr;
    delete below;
  }
}

std::unique_ptr<GfxGraphicsState> GfxGraphicsState::copy() const {
  return std::unique_ptr<GfxGraphicsState>(new GfxGraphicsState(*this, true));
}

// The caller must replace its state pointer with the result, since the new top now owns this
// state.
GfxGraphicsState *GfxGraphicsState::save() {
  GfxGraphicsState *top = copy().release();
  top->saved = this;
  return top;
}

// With nothing saved the state is returned unchanged, so an extra restore is ignored.
GfxGraphicsState *GfxGraphicsState::restore() {
  if (!saved) {
    return this;
  }
  GfxGraphicsState *below = saved;
  // The current path and point are not part of what "q"/"Q" saves.
  below->path = std::move(path);
  below->curX = curX;
  below->curY = curY;
  below->lineX = lineX;
  below->lineY = lineY;
  // Cleared before delete so the destructor does not free the state being returned; the caller
  // must drop the old pointer.
  saved = nullptr;
  delete this;
  return below;
}

// These getters dereference the colour space directly, so it must be set; the constructor always
// sets both.
void GfxGraphicsState::getFillGray(GfxGray *gray) const { fillColorSpace->getGray(&fillColor, gray); }
void GfxGraphicsState::getStrokeGray(GfxGray *gray) const { strokeColorSpace->getGray(&strokeColor, gray); }
void GfxGraphicsState::getFillRGB(GfxRGB *rgb) const { fillColorSpace->getRGB(&fillColor, rgb); }
void GfxGraphicsState::getStrokeRGB(GfxRGB *rgb) const { strokeColorSpace->getRGB(&strokeColor, rgb); }
void GfxGraphicsState::getFillCMYK(GfxCMYK *cmyk) const { fillColorSpace->getCMYK(&fillColor, cmyk); }
void GfxGraphicsState::getStrokeCMYK(GfxCMYK *cmyk) const {
  strokeColorSpace->getCMYK(&strokeColor, cmyk);
}

void GfxGraphicsState::getClipBBox(double *xMin, double *yMin, double *xMax, double *yMax) const {
  *xMin = clipXMin;
  *yMin = clipYMin;
  *xMax = clipXMax;
  *yMax = clipYMax;
}

// Inverts the matrix, maps the four device corners back and takes their bounding box: with ctm [2
// 0 0 2 0 0] and clip 0..100, the result is 0..50.
void GfxGraphicsState::getUserClipBBox(double *xMin, double *yMin, double *xMax, double *yMax) const {
  *xMin = *yMin = *xMax = *yMax = 0;
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  if (det == 0 || !std::isfinite(det)) {
    return;
  }
  const double inv = 1 / det;
  const double ictm[6] = {ctm[3] * inv,
                          -ctm[1] * inv,
                          -ctm[2] * inv,
                          ctm[0] * inv,
                          (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * inv,
                          (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * inv};
  const double cx[4] = {clipXMin, clipXMin, clipXMax, clipXMax};
  const double cy[4] = {clipYMin, clipYMax, clipYMin, clipYMax};
  double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  for (int i = 0; i < 4; ++i) {
    const double ux = ictm[0] * cx[i] + ictm[2] * cy[i] + ictm[4];
    const double uy = ictm[1] * cx[i] + ictm[3] * cy[i] + ictm[5];
    if (!std::isfinite(ux) || !std::isfinite(uy)) {
      return;  // no usable inverse: keep the empty box
    }
    if (i == 0) {
      bx0 = bx1 = ux;
      by0 = by1 = uy;
    } else {
      bx0 = std::min(bx0, ux);
      bx1 = std::max(bx1, ux);
      by0 = std::min(by0, uy);
      by1 = std::max(by1, uy);
    }
  }
  *xMin = bx0;
  *yMin = by0;
  *xMax = bx1;
  *yMax = by1;
}

void GfxGraphicsState::transform(double x1, double y1, double *x2, double *y2) const {
  *x2 = ctm[0] * x1 + ctm[2] * y1 + ctm[4];
  *y2 = ctm[1] * x1 + ctm[3] * y1 + ctm[5];
}

void GfxGraphicsState::transformDelta(double x1, double y1, double *x2, double *y2) const {
  *x2 = ctm[0] * x1 + ctm[2] * y1;
  *y2 = ctm[1] * x1 + ctm[3] * y1;
}

void GfxGraphicsState::textTransform(double x1, double y1, double *x2, double *y2) const {
  *x2 = textMat[0] * x1 + textMat[2] * y1 + textMat[4];
  *y2 = textMat[1] * x1 + textMat[3] * y1 + textMat[5];
}

void GfxGraphicsState::textTransformDelta(double x1, double y1, double *x2, double *y2) const {
  *x2 = textMat[0] * x1 + textMat[2] * y1;
  *y2 = textMat[1] * x1 + textMat[3] * y1;
}

// Measures the image of the vector (1, 1) divided by sqrt 2: a uniform scale 2 gives 2w, a quarter
// turn gives w; unlike the Most and Least forms, the sign of w is kept.
double GfxGraphicsState::transformWidth(double w) const {
  const double a = ctm[0] + ctm[2];
  const double b = ctm[1] + ctm[3];
  return std::sqrt((a * a + b * b) / 2) * w;
}

bool GfxGraphicsState::ctmKeepsAngles() const {
  const double a = ctm[0], b = ctm[1], c = ctm[2], d = ctm[3];
  // A zero, NaN or infinite sum counts as keeping angles; the checks below are relative to this
  // sum with tolerance 1e-6.
  const double scale = a * a + b * b + c * c + d * d;
  if (!(scale > 0) || !std::isfinite(scale)) return true;
  // The images of the two axes are as long and at right angles.
  return std::fabs(a * a + b * b - c * c - d * d) <= 1e-6 * scale && std::fabs(a * c + b * d) <= 1e-6 * scale;
}

namespace {

// The largest and smallest stretch of the 2 x 2 matrix [a c; b d], squared.
void stretches(double a, double b, double c, double d, double *most, double *least) {
  // most and least are the eigenvalues of M^T M: their sum is the squared norm and their product
  // det squared. For [2 0; 0 1], sum 5, det 2, root 3, giving 4 and 1.
  const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double root = std::sqrt(std::max(0.0, (sum - 2 * det) * (sum + 2 * det)));
  *most = (sum + root) / 2;
  *least = std::max(0.0, (sum - root) / 2);
  // Far apart, the difference loses the smaller one: det^2 = most * least.
  if (*most > 0 && std::isfinite(*most)) *least = det * det / *most;
}

}  // namespace

double GfxGraphicsState::transformWidthAcross(double w, double dx, double dy) const {
  const double len = std::hypot(dx, dy);
  if (!(len > 0) || !std::isfinite(len)) return transformWidthMost(w);
  // The unit normal n of the direction: the pen spans |M^T n| * w across it.
  const double nx = -dy / len, ny = dx / len;
  // M^T n is (a nx + b ny, c nx + d ny); with ctm [2 0 0 1] and direction (1, 0), n is (0, 1) and
  // a horizontal line paints w wide.
  return std::hypot(ctm[0] * nx + ctm[1] * ny, ctm[2] * nx + ctm[3] * ny) * std::fabs(w);
}

double GfxGraphicsState::transformWidthMost(double w) const {
  double most, least;
  stretches(ctm[0], ctm[1], ctm[2], ctm[3], &most, &least);
  return std::sqrt(most) * std::fabs(w);
}

double GfxGraphicsState::transformWidthLeast(double w) const {
  double most, least;
  stretches(ctm[0], ctm[1], ctm[2], ctm[3], &most, &least);
  return std::sqrt(least) * std::fabs(w);
}

// The length of the text-space y unit, scaled by the font size, through textMat and then ctm:
// identity matrices and size 12 give 12.
double GfxGraphicsState::getTransformedFontSize() const {
  const double x1 = textMat[2] * fontSize;
  const double y1 = textMat[3] * fontSize;
  const double x2 = ctm[0] * x1 + ctm[2] * y1;
  const double y2 = ctm[1] * x1 + ctm[3] * y1;
  return std::sqrt(x2 * x2 + y2 * y2);
}

// The linear part of textMat times ctm, scaled by the font size; translations are dropped.
void GfxGraphicsState::getFontTransMat(double *m11, double *m12, double *m21, double *m22) const {
  *m11 = (textMat[0] * ctm[0] + textMat[1] * ctm[2]) * fontSize;
  *m12 = (textMat[0] * ctm[1] + textMat[1] * ctm[3]) * fontSize;
  *m21 = (textMat[2] * ctm[0] + textMat[3] * ctm[2]) * fontSize;
  *m22 = (textMat[2] * ctm[1] + textMat[3] * ctm[3]) * fontSize;
}

void GfxGraphicsState::setCTM(double a, double b, double c, double d, double e, double f) {
  const double m[6] = {a, b, c, d, e, f};
  for (int i = 0; i < 6; ++i) {
    ctm[i] = clampMatrixValue(m[i]);
  }
}

// Row-vector order: a user point passes through [a b c d e f] first, then the old ctm; translating
// by e = 10 under a scale of 2 moves the device origin by 20.
void GfxGraphicsState::concatCTM(double a, double b, double c, double d, double e, double f) {
  const double a1 = ctm[0], b1 = ctm[1], c1 = ctm[2], d1 = ctm[3];
  setCTM(a * a1 + b * c1,
         a * b1 + b * d1,
         c * a1 + d * c1,
         c * b1 + d * d1,
         e * a1 + f * c1 + ctm[4],
         e * b1 + f * d1 + ctm[5]);
}

void GfxGraphicsState::setFillColorSpace(std::unique_ptr<GfxColorSpace> cs) { fillColorSpace = std::move(cs); }
void GfxGraphicsState::setStrokeColorSpace(std::unique_ptr<GfxColorSpace> cs) {
  strokeColorSpace = std::move(cs);
}
void GfxGraphicsState::setFillPattern(std::unique_ptr<GfxPattern> pattern) { fillPattern = std::move(pattern); }
void GfxGraphicsState::setStrokePattern(std::unique_ptr<GfxPattern> pattern) {
  strokePattern = std::move(pattern);
}

void GfxGraphicsState::setLineDash(std::vector<double> dash, double start) {
  // Computed before dash is moved into the shared vector below; swapping the order would reduce an
  // empty array.
  lineDashPattern = keptDashPattern(dash, start);
  // An empty array stores null, and getLineDash then returns the static empty vector.
  lineDash = dash.empty() ? nullptr : std::make_shared<const std::vector<double>>(std::move(dash));
  lineDashStart = start;
}

const std::vector<double> &GfxGraphicsState::getLineDash() const {
  // Static so the returned reference stays valid.
  static const std::vector<double> none;
  return lineDash ? *lineDash : none;
}

void GfxGraphicsState::setFont(std::shared_ptr<GfxFont> fontA, double fontSizeA) {
  font = std::move(fontA);
  fontSize = fontSizeA;
}

void GfxGraphicsState::setTextMat(double a, double b, double c, double d, double e, double f) {
  textMat[0] = a;
  textMat[1] = b;
  textMat[2] = c;
  textMat[3] = d;
  textMat[4] = e;
  textMat[5] = f;
}

void GfxGraphicsState::setPath(std::unique_ptr<GfxPath> pathA) {
  // A null argument becomes an empty path, so path is never null.
  path = pathA ? std::move(pathA) : std::make_unique<GfxPath>();
}

void GfxGraphicsState::moveTo(double x, double y) {
  curX = x;
  curY = y;
  path->moveTo(x, y);
}

// The current point moves even when the path has no current point and ignores the segment.
void GfxGraphicsState::lineTo(double x, double y) {
  curX = x;
  curY = y;
  path->lineTo(x, y);
}

void GfxGraphicsState::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  curX = x3;
  curY = y3;
  path->curveTo(x1, y1, x2, y2, x3, y3);
}

void GfxGraphicsState::closePath() {
  path->close();
  // After a close the path's last point is the subpath's first point, since close ends there.
  if (path->isCurPt()) {
    curX = path->getLastX();
    curY = path->getLastY();
  }
}

void GfxGraphicsState::clearPath() {
  // A pending moveto is discarded too, so a later lineTo does nothing until a new moveto.
  path = std::make_unique<GfxPath>();
}

// Control points are included, so the box can exceed a curve; an empty path intersects the clip
// with the single point (0, 0), and a path outside the clip leaves min above max.
void GfxGraphicsState::clip() {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool first = true;
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath *sp = path->getSubpath(i);
    for (int j = 0; j < sp->getNumPoints(); ++j) {
      double x, y;
      transform(sp->getX(j), sp->getY(j), &x, &y);
      if (first) {
        xMin = xMax = x;
        yMin = yMax = y;
        first = false;
      } else {
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
      }
    }
  }
  clipXMin = std::max(clipXMin, xMin);
  clipYMin = std::max(clipYMin, yMin);
  clipXMax = std::min(clipXMax, xMax);
  clipYMax = std::min(clipYMax, yMax);
}

// lineX and lineY stay in text space while the current point becomes their image through textMat.
void GfxGraphicsState::textMoveTo(double tx, double ty) {
  lineX = tx;
  lineY = ty;
  textTransform(tx, ty, &curX, &curY);
}

// Only the current point moves; the line start stays, so a later textMoveTo still starts from
// lineX and lineY.
void GfxGraphicsState::textShift(double tx, double ty) {
  double dx, dy;
  textTransformDelta(tx, ty, &dx, &dy);
  curX += dx;
  curY += dy;
}

void GfxGraphicsState::shift(double dx, double dy) {
  curX += dx;
  curY += dy;
}

// Unknown names in an array are skipped but a non-name element fails at once: [/Foo /Multiply]
// gives 1, and an array with no known name (or no entries) gives Normal.
bool GfxGraphicsState::parseBlendMode(const Object &obj, int *mode) {
  if (obj.isName()) {
    return lookupBlendMode(obj.getName(), mode);
  }
  if (obj.isArray()) {
    for (int i = 0; i < obj.arrayGetLength(); ++i) {
      Object elem = obj.arrayGet(i);
      if (!elem.isName()) {
        return false;
      }
      if (lookupBlendMode(elem.getName(), mode)) {
        return true;
      }
    }
    *mode = 0;
    return true;
  }
  return false;
}

}  // namespace pdfcore
