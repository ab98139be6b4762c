// The shading operator, pattern fills and the shading fills that break shadings into
// flat-coloured shapes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <poppler/Page.h>
#include <poppler/Parser.h>
#include <splash/SplashBitmap.h>

#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/GfxPattern.h"
#include "pdfcore/TilingPeriod.h"
#include "pdfcore/GfxShading.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"
#include "pdfcore/SplashOutputDev.h"

namespace pdfcore {

namespace {

// Axial and radial shadings are split into at most this many bands.
constexpr int axialBands = 256;
constexpr int radialBands = 256;
// Colour components within this many raw units of each other count as close, which ends
// subdivision.
constexpr int colorDelta = 256;
// Recursion limits for function, Gouraud and patch subdivision; each level splits a shape into
// four, so depth 6 allows up to 4^6 = 4096 pieces.
constexpr int functionMaxDepth = 6;
constexpr int gouraudMaxDepth = 4;
constexpr int patchMaxDepth = 6;
// Largest allowed gap, in device units, between a circle and its polygon; radialMaxPoints caps the
// polygon's vertex count.
constexpr double radialFlatness = 0.1;
constexpr int radialMaxPoints = 200;
// An extended radial shading reaches at most this many circle steps past its defined ends.
constexpr double radialExtension = 20;

// Compares only the first nComps components, and never past gfxColorMaxComps.
bool isClose(const GfxColor &a, const GfxColor &b, int nComps) {
  for (int i = 0; i < nComps && i < gfxColorMaxComps; ++i)
    if (std::abs(a.c[i] - b.c[i]) > colorDelta) return false;
  return true;
}

GfxColor average(const GfxColor &a, const GfxColor &b) {
  GfxColor r;
  // Integer halving of every component, including those past nComps.
  for (int i = 0; i < gfxColorMaxComps; ++i) r.c[i] = (a.c[i] + b.c[i]) / 2;
  return r;
}

// The inverse of a matrix; false when it has none.
bool invert(const double *m, double *inv) {
  // Example: scale 2,0,0,2 with translation 4,6 has det 4 and inverts to 0.5,0,0,0.5,-2,-3.
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return false;
  const double d = 1 / det;
  inv[0] = m[3] * d;
  inv[1] = -m[1] * d;
  inv[2] = -m[2] * d;
  inv[3] = m[0] * d;
  inv[4] = (m[2] * m[5] - m[3] * m[4]) * d;
  inv[5] = (m[1] * m[4] - m[0] * m[5]) * d;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(inv[i])) return false;
  return true;
}

// r = a x b (row-vector convention).
void multiply(const double *a, const double *b, double *r) {
  // Writes through a temporary, so r may be a or b; doShadingPatternFill relies on this with
  // multiply(m, ictm, m).
  double t[6];
  t[0] = a[0] * b[0] + a[1] * b[2];
  t[1] = a[0] * b[1] + a[1] * b[3];
  t[2] = a[2] * b[0] + a[3] * b[2];
  t[3] = a[2] * b[1] + a[3] * b[3];
  t[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  t[5] = a[4] * b[1] + a[5] * b[3] + b[5];
  memcpy(r, t, sizeof(t));
}

}  // namespace

//------------------------------------------------------------------------
// "sh"
//------------------------------------------------------------------------

void GfxInterpreter::opShFill(Object args[], int numArgs) {
  // A shading shows no text: a device that keeps only the text needs none.
  if (!out->needGraphics()) return;
  // A null result paints nothing and leaves the state untouched.
  std::unique_ptr<GfxShading> shading = lookupShading(args[0].getName());
  if (!shading) return;
  // The path in progress is copied out and set back after restoreState, so the shading neither
  // paints nor clears it.
  std::unique_ptr<GfxPath> savedPath = state->getPath()->copy();
  saveState();
  if (shading->getHasBBox()) {
    double xMin, yMin, xMax, yMax;
    shading->getBBox(&xMin, &yMin, &xMax, &yMax);
    // The bbox clip lives in the saved state and goes away with restoreState.
    clipToRect(xMin, yMin, xMax, yMax);
  }
  state->inShadingFill = 1;
  // Fills inside doShading take their colours from the shading's own colour space.
  state->setFillColorSpace(shading->getColorSpace()->copy());
  out->updateFillColorSpace(state);
  doShading(shading.get());
  restoreState();
  state->setPath(std::move(savedPath));
  state->inShadingFill = 0;
}

// Types 4 and 5 share the Gouraud fill and types 6 and 7 the patch fill; any other type paints
// nothing.
void GfxInterpreter::doShading(GfxShading *shading) {
  switch (shading->getType()) {
  case 1: doFunctionShFill(static_cast<GfxFunctionShading *>(shading)); break;
  case 2: doAxialShFill(static_cast<GfxAxialShading *>(shading)); break;
  case 3: doRadialShFill(static_cast<GfxRadialShading *>(shading)); break;
  case 4:
  case 5: doGouraudTriangleShFill(static_cast<GfxGouraudTriangleShading *>(shading)); break;
  case 6:
  case 7: doPatchMeshShFill(static_cast<GfxPatchMeshShading *>(shading)); break;
  default: break;
  }
}

//------------------------------------------------------------------------
// Pattern fills
//------------------------------------------------------------------------

void GfxInterpreter::doPatternFill(bool eoFill) {
  // A device that needs no non-text output skips pattern fills; shading patterns further need a
  // device that draws graphics.
  if (!out->needNonText()) return;
  GfxPattern *pattern = state->getFillPattern();
  if (!pattern) return;
  switch (pattern->getType()) {
  case 1: doTilingPatternFill(static_cast<GfxTilingPattern *>(pattern), eoFill); break;
  case 2:
    if (out->needGraphics()) doShadingPatternFill(static_cast<GfxShadingPattern *>(pattern), eoFill);
    break;
  default: error(getPos(), "Unimplemented pattern type (%d) in fill", pattern->getType()); break;
  }
}

void GfxInterpreter::doTilingPatternFill(GfxTilingPattern *tPat, bool eoFill) {
  // M1: pattern space to default space; M: pattern space to current user space;
  // IM: device space to pattern space.
  double m1[6], ictm[6], m[6], im[6];
  multiply(tPat->getMatrix(), baseMatrix, m1);
  // A singular matrix ends the fill before any state is saved.
  if (!invert(state->getCTM(), ictm) || !invert(m1, im)) {
    error(getPos(), "Singular matrix in tiling pattern fill");
    return;
  }
  multiply(m1, ictm, m);

  std::unique_ptr<GfxPath> savedPath = state->getPath()->copy();
  saveState();

  GfxColorSpace *cs = state->getFillColorSpace();
  GfxColorSpace *under =
      cs && cs->getMode() == csPattern ? static_cast<GfxPatternColorSpace *>(cs)->getUnder() : nullptr;
  // Uncoloured patterns (paint type 2) paint in the underlying space with the current fill colour,
  // copied to the stroke side too; otherwise both sides get DeviceGray and the cell content sets
  // its own colours.
  if (tPat->getPaintType() == 2 && under) {
    std::unique_ptr<GfxColorSpace> underCopy = under->copy();
    state->setFillColorSpace(underCopy->copy());
    out->updateFillColorSpace(state);
    state->setStrokeColorSpace(std::move(underCopy));
    out->updateStrokeColorSpace(state);
    state->setStrokeColor(state->getFillColor());
  } else {
    state->setFillColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    out->updateFillColorSpace(state);
    state->setStrokeColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    out->updateStrokeColorSpace(state);
  }
  // Patterns are cleared and the line width set to 0, so each cell's content starts from plain
  // colours and the thinnest lines.
  state->setFillPattern(nullptr);
  out->updateFillColor(state);
  state->setStrokePattern(nullptr);
  out->updateStrokeColor(state);
  state->setLineWidth(0);
  out->updateLineWidth(state);

  // The fill path becomes the clip and is then cleared, so cells paint only inside it.
  state->clip();
  if (eoFill)
    out->eoClip(state);
  else
    out->clip(state);
  state->clearPath();

  double cxMin, cyMin, cxMax, cyMax;
  state->getClipBBox(&cxMin, &cyMin, &cxMax, &cyMax);
  // An empty clip box paints no cells.
  if (cxMax >= cxMin && cyMax >= cyMin) {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    const double cx[4] = {cxMin, cxMin, cxMax, cxMax};
    const double cy[4] = {cyMin, cyMax, cyMin, cyMax};
    // The four corners of the clip box go through im into pattern space, and their extent bounds
    // the cells to draw.
    for (int i = 0; i < 4; ++i) {
      const double x = cx[i] * im[0] + cy[i] * im[2] + im[4];
      const double y = cx[i] * im[1] + cy[i] * im[3] + im[5];
      if (i == 0 || x < xMin) xMin = x;
      if (i == 0 || x > xMax) xMax = x;
      if (i == 0 || y < yMin) yMin = y;
      if (i == 0 || y > yMax) yMax = y;
    }
    const double xstep = std::fabs(tPat->getXStep());
    const double ystep = std::fabs(tPat->getYStep());
    const double *bbox = tPat->getBBox();
    // Cell index ranges start from the bbox origin: xMin -5, xMax 25, bbox[0] 0 and xstep 10 give
    // xi0 = floor(-0.5) = -1 and xi1 = ceil(2.5) = 3, four columns.
    const double fxi0 = std::floor((xMin - bbox[0]) / xstep), fxi1 = std::ceil((xMax - bbox[0]) / xstep);
    const double fyi0 = std::floor((yMin - bbox[1]) / ystep), fyi1 = std::ceil((yMax - bbox[1]) / ystep);
    const bool finite = std::isfinite(fxi0) && std::isfinite(fxi1) && std::isfinite(fyi0) && std::isfinite(fyi1);
    const double cells = std::max(0.0, fxi1 - fxi0) * std::max(0.0, fyi1 - fyi0);
    // Steps at or below 1e-6, NaN steps and non-finite indices are reported, and nothing is
    // painted.
    if (!(xstep > 1e-6) || !(ystep > 1e-6) || !finite) {
      error(getPos(), "Bad tiling pattern step");
    } else if (cells > static_cast<double>(maxTilingCells) || std::fabs(fxi0) > 1e9 || std::fabs(fxi1) > 1e9 ||
               std::fabs(fyi0) > 1e9 || std::fabs(fyi1) > 1e9) {
      // Too many cells, or indices beyond 1e9, fill the path with the pattern's average colour
      // instead when the device draws graphics; otherwise they are only reported.
      if (out->needGraphics())
        fillTilingAverage(tPat, *savedPath, eoFill);
      else
        error(getPos(), "Too many tiling pattern cells");
    } else {
      const int xi0 = static_cast<int>(fxi0), xi1 = static_cast<int>(fxi1);
      const int yi0 = static_cast<int>(fyi0), yi1 = static_cast<int>(fyi1);
      Dict *resDict = tPat->getResDict();
      // A device that tiles by itself gets the whole index range in one call.
      if (out->useTilingPatternFill()) {
        out->tilingPatternFill(state, tPat->getContentStream(), tPat->getPaintType(), resDict, m, bbox, xi0, yi0,
                               xi1, yi1, xstep, ystep);
      } else {
        ++cellDepth;
        // Every cell runs the same content: a device that keeps only the text needs
        // none of them once one has shown none.
        const bool textOnly = !out->needGraphics();
        bool done = false;
        for (int yi = yi0; yi < yi1 && !done; ++yi) {
          for (int xi = xi0; xi < xi1 && !done; ++xi) {
            const double x = xi * xstep, y = yi * ystep;
            double cell[6];
            memcpy(cell, m, sizeof(cell));
            // Each cell shifts pattern space by (xi*xstep, yi*ystep) before applying m, so only
            // the translation differs from m.
            cell[4] = x * m[0] + y * m[2] + m[4];
            cell[5] = x * m[1] + y * m[3] + m[5];
            const long long shownBefore = textShown;
            doForm1(tPat->getContentStream(), resDict, cell, bbox, nullptr);
            // The loop stops once the cell run budget has been reported, or, for a text-only
            // device, after a cell that showed no text.
            done = cellRunsReported || (textOnly && textShown == shownBefore);
          }
        }
        --cellDepth;
      }
    }
  }

  restoreState();
  // Restores the fill's own path after restoreState, as opShFill does.
  state->setPath(std::move(savedPath));
}

void GfxInterpreter::fillTilingAverage(GfxTilingPattern *tPat, const GfxPath &path, bool eoFill) {
  // Tile pages nest at most two deep; deeper average fills paint nothing.
  if (tileDepth >= 2) return;
  // The key is the paint type, the content stream's start offset and, for uncoloured patterns, the
  // fill space mode and colour components, so one average serves every fill that would look the
  // same.
  std::vector<long long> key{tPat->getPaintType()};
  const Object *content = tPat->getContentStream();
  if (content->isStream() && content->getStream()->getBaseStream())
    key.push_back(content->getStream()->getBaseStream()->getStart());
  else
    key.push_back(-1 - static_cast<long long>(tileAverages.size()));  // not kept for later fills
  if (tPat->getPaintType() == 2) {
    const GfxColorSpace *cs = state->getFillColorSpace();
    key.push_back(cs->getMode());
    for (int i = 0; i < cs->getNComps() && i < gfxColorMaxComps; ++i) key.push_back(state->getFillColor()->c[i]);
  }
  auto known = tileAverages.find(key);
  if (known == tileAverages.end()) {
    std::vector<double> average;
    double onWhite[3], onBlack[3];
    // The period is drawn twice, once on white paper and once on black.
    if (drawTilingPeriod(tPat, 0xff, onWhite) && drawTilingPeriod(tPat, 0x00, onBlack)) {
      // Over white a pixel shows a c + (1 - a), over black a c: a period that covers
      // nothing paints nothing.
      double coverage = 0;
      for (int i = 0; i < 3; ++i) coverage += 1 - (onWhite[i] - onBlack[i]);
      // Example: a period painted opaque black everywhere gives onWhite = onBlack = 0 and coverage
      // 3, so it fills black; an empty period gives 1 and 0 per channel and coverage 0, so it
      // caches an empty average.
      if (coverage / 3 >= 1.0 / 512) average.assign(onWhite, onWhite + 3);
    }
    // Empty averages are cached too, so later fills of the same pattern skip both drawing and
    // painting.
    known = tileAverages.emplace(std::move(key), std::move(average)).first;
  }
  if (known->second.empty()) return;
  GfxColor color;
  // The cached values are the average over white paper, clamped to 0..1 and painted in DeviceRGB.
  for (int i = 0; i < 3; ++i) color.c[i] = dblToCol(std::clamp(known->second[i], 0.0, 1.0));
  state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
  out->updateFillColorSpace(state);
  state->setFillColor(&color);
  out->updateFillColor(state);
  // The path saved before the clip is painted, because the state's path was cleared.
  state->setPath(path.copy());
  GfxPathRecord record;
  if (eoFill)
    out->eoFillAndRecord(state, &record);
  else
    out->fillAndRecord(state, &record);
  captureRecord(record);
  state->clearPath();
}

// Draws one period of the pattern onto an n-by-n RGB splash page with paper of the given grey, and
// writes its mean colour per channel in 0..1. Returns false when placeTilingPeriod fails or the
// bitmap is not of the expected size and mode.
bool GfxInterpreter::drawTilingPeriod(GfxTilingPattern *tPat, unsigned char paperGrey, double average[3]) {
  const double *bbox = tPat->getBBox();
  const double xstep = std::fabs(tPat->getXStep()), ystep = std::fabs(tPat->getYStep());
  TilingPeriod period;
  if (!placeTilingPeriod(bbox, xstep, ystep, period)) return false;
  const int n = tilePeriodPixels;
  const unsigned char paper[4] = {paperGrey, paperGrey, paperGrey, 0};
  // The small page draws without capture; the page's capture scale stays.
  const double captureScale = globalSettings ? globalSettings->captureScale : 0;
  SplashOutputDev tileDev(splashModeRGB8, 1, false, paper, true, true);
  tileDev.beginDocument(xref);
  PDFRectangle box(0, 0, n, n);
  {
    GfxGraphicsState pageState(72, 72, &box, 0, true);
    tileDev.startPage(0, &pageState);
  }
  {
    // A nested interpreter on the small page; tileDepth + 1 lets fillTilingAverage stop the
    // nesting.
    GfxInterpreter tile(xref, &tileDev, tPat->getResDict(), &box, nullptr, abortCheck, abortCheckData);
    tile.tileDepth = tileDepth + 1;
    // The small page spends the page's budgets.
    tile.nestedRuns = nestedRuns;
    tile.nestedRunsReported = nestedRunsReported;
    tile.cellRuns = cellRuns;
    tile.cellRunsReported = cellRunsReported;
    GfxGraphicsState *ts = tile.state;
    // Pattern space onto the small page, y downwards.
    const double sx = n / xstep, sy = n / ystep;
    // Maps pattern point (period.x, period.y) to pixel (0, n) and (period.x + xstep, period.y +
    // ystep) to pixel (n, 0).
    ts->setCTM(sx, 0, 0, -sy, -period.x * sx, n + period.y * sy);
    // Copying the CTM into baseMatrix makes patterns inside the tile resolve against the small
    // page.
    memcpy(tile.baseMatrix, ts->getCTM(), sizeof(tile.baseMatrix));
    ts->setFillColorSpace(state->getFillColorSpace()->copy());
    ts->setFillColor(state->getFillColor());
    ts->setStrokeColorSpace(state->getStrokeColorSpace()->copy());
    ts->setStrokeColor(state->getStrokeColor());
    tileDev.updateAll(ts);
    tileDev.updateFillColor(ts);
    tileDev.updateStrokeColor(ts);
    double cell[6] = {1, 0, 0, 1, 0, 0};
    // Both index ranges are inclusive, as placeTilingPeriod gives them.
    for (int iy = period.iy0; iy <= period.iy1; ++iy) {
      for (int ix = period.ix0; ix <= period.ix1; ++ix) {
        cell[4] = ix * xstep;
        cell[5] = iy * ystep;
        tile.doForm1(tPat->getContentStream(), tPat->getResDict(), cell, bbox, nullptr);
      }
    }
    // The budgets spent by the tile are copied back, so the page continues from what is left.
    nestedRuns = tile.nestedRuns;
    nestedRunsReported = tile.nestedRunsReported;
    cellRuns = tile.cellRuns;
    cellRunsReported = tile.cellRunsReported;
  }
  // Put back after the tile page, which may have changed it.
  if (globalSettings) globalSettings->captureScale = captureScale;
  const SplashBitmap *bitmap = tileDev.getBitmap();
  if (!bitmap || bitmap->getWidth() != n || bitmap->getHeight() != n || bitmap->getMode() != splashModeRGB8)
    return false;
  double sums[3] = {0, 0, 0};
  for (int y = 0; y < n; ++y) {
    const unsigned char *p = bitmap->getDataPtr() + static_cast<long>(y) * bitmap->getRowSize();
    for (int x = 0; x < n; ++x, p += 3)
      for (int i = 0; i < 3; ++i) sums[i] += p[i];
  }
  // Each channel's sum is divided by 255 n^2, so a page of all-255 pixels gives 1.
  for (int i = 0; i < 3; ++i) average[i] = sums[i] / (255.0 * n * n);
  return true;
}

void GfxInterpreter::doShadingPatternFill(GfxShadingPattern *sPat, bool eoFill) {
  GfxShading *shading = sPat->getShading();
  double ictm[6], m[6];
  if (!invert(state->getCTM(), ictm)) {
    error(getPos(), "Singular matrix in shading pattern fill");
    return;
  }
  std::unique_ptr<GfxPath> savedPath = state->getPath()->copy();
  saveState();

  if (shading->getHasBBox()) {
    double xMin, yMin, xMax, yMax;
    shading->getBBox(&xMin, &yMin, &xMax, &yMax);
    clipToRect(xMin, yMin, xMax, yMax);
    // Puts the fill's own path back after the bbox clip, so that path becomes the clip below.
    state->setPath(savedPath->copy());
  }
  state->clip();
  state->inShadingFill = 1;
  if (eoFill)
    out->eoClip(state);
  else
    out->clip(state);

  state->setFillColorSpace(shading->getColorSpace()->copy());
  out->updateFillColorSpace(state);
  // The background fills the whole clipped area first, under the shading.
  if (shading->getHasBackground()) {
    state->setFillColor(shading->getBackground());
    out->updateFillColor(state);
    out->fill(state);
  }
  state->clearPath();

  // m is the pattern matrix times baseMatrix times the inverse CTM. Concatenating it onto the CTM
  // leaves CTM = pattern matrix times baseMatrix, so the shading is drawn in pattern space
  // whatever the current CTM is.
  multiply(sPat->getMatrix(), baseMatrix, m);
  multiply(m, ictm, m);
  state->concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
  out->updateCTM(state, m[0], m[1], m[2], m[3], m[4], m[5]);

  doShading(shading);

  state->inShadingFill = 0;
  restoreState();
  state->setPath(std::move(savedPath));
}

//------------------------------------------------------------------------
// Function-based shadings
//------------------------------------------------------------------------

void GfxInterpreter::doFunctionShFill(GfxFunctionShading *shading) {
  // Devices that shade natively get the whole shading; for the others, these methods split it into
  // flat-coloured pieces.
  if (out->useShadedFills()) {
    out->functionShadedFill(state, shading);
    return;
  }
  double x0, y0, x1, y1;
  shading->getDomain(&x0, &y0, &x1, &y1);
  GfxColor colors[4];
  shading->getColor(x0, y0, &colors[0]);
  shading->getColor(x0, y1, &colors[1]);
  shading->getColor(x1, y0, &colors[2]);
  shading->getColor(x1, y1, &colors[3]);
  // Corner colours are in the order (x0,y0), (x0,y1), (x1,y0), (x1,y1), which doFunctionShFill1
  // keeps for every quadrant.
  doFunctionShFill1(shading, x0, y0, x1, y1, colors, 0);
}

void GfxInterpreter::doFunctionShFill1(GfxFunctionShading *shading, double x0, double y0, double x1, double y1,
                                       GfxColor *colors, int depth) {
  const int nComps = shading->getColorSpace()->getNComps();
  const bool close = isClose(colors[0], colors[1], nComps) && isClose(colors[1], colors[2], nComps) &&
                     isClose(colors[2], colors[3], nComps) && isClose(colors[3], colors[0], nComps);
  // depth > 0 forces at least one split, so at least four rectangles are drawn; at
  // functionMaxDepth there can be up to 4^6 = 4096.
  if ((close && depth > 0) || depth == functionMaxDepth) {
    GfxColor fillColor;
    // A finished cell is filled with the colour at its centre, not at its corners.
    shading->getColor(0.5 * (x0 + x1), 0.5 * (y0 + y1), &fillColor);
    state->setFillColor(&fillColor);
    out->updateFillColor(state);
    const double *ms = shading->getMatrix();
    // Cell corners go through the shading's matrix from domain space to user space.
    auto tx = [&](double x, double y) { return ms[0] * x + ms[2] * y + ms[4]; };
    auto ty = [&](double x, double y) { return ms[1] * x + ms[3] * y + ms[5]; };
    state->moveTo(tx(x0, y0), ty(x0, y0));
    state->lineTo(tx(x1, y0), ty(x1, y0));
    state->lineTo(tx(x1, y1), ty(x1, y1));
    state->lineTo(tx(x0, y1), ty(x0, y1));
    state->closePath();
    out->fill(state);
    state->clearPath();
    return;
  }
  const double xM = 0.5 * (x0 + x1), yM = 0.5 * (y0 + y1);
  GfxColor cx0yM, cxMy0, cxMyM, cx1yM, cxMy1;
  shading->getColor(x0, yM, &cx0yM);
  shading->getColor(xM, y0, &cxMy0);
  shading->getColor(xM, yM, &cxMyM);
  shading->getColor(x1, yM, &cx1yM);
  shading->getColor(xM, y1, &cxMy1);
  GfxColor q[4];
  q[0] = colors[0], q[1] = cx0yM, q[2] = cxMy0, q[3] = cxMyM;
  doFunctionShFill1(shading, x0, y0, xM, yM, q, depth + 1);
  q[0] = cx0yM, q[1] = colors[1], q[2] = cxMyM, q[3] = cxMy1;
  doFunctionShFill1(shading, x0, yM, xM, y1, q, depth + 1);
  q[0] = cxMy0, q[1] = cxMyM, q[2] = colors[2], q[3] = cx1yM;
  doFunctionShFill1(shading, xM, y0, x1, yM, q, depth + 1);
  q[0] = cxMyM, q[1] = cxMy1, q[2] = cx1yM, q[3] = colors[3];
  doFunctionShFill1(shading, xM, yM, x1, y1, q, depth + 1);
}

//------------------------------------------------------------------------
// Axial shadings
//------------------------------------------------------------------------

void GfxInterpreter::doAxialShFill(GfxAxialShading *shading) {
  if (out->useShadedFills()) {
    out->axialShadedFill(state, shading);
    return;
  }
  double xMin, yMin, xMax, yMax;
  // The user-space clip box decides how far the bands reach.
  state->getUserClipBBox(&xMin, &yMin, &xMax, &yMax);
  double x0, y0, x1, y1;
  shading->getCoords(&x0, &y0, &x1, &y1);
  const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  // A (near) zero-length axis, or one along x too short to divide by, has no bands.
  if (!(len2 > 0) || !std::isfinite(len2) || (std::fabs(dx) < 0.001 && dy == 0)) {
    error(getPos(), "Axial shading with zero extent");
    return;
  }
  const int nComps = shading->getColorSpace()->getNComps();

  // Projects a point onto the axis: 0 at (x0, y0) and 1 at (x1, y1).
  auto paramAt = [&](double px, double py) { return ((px - x0) * dx + (py - y0) * dy) / len2; };
  double tMin = paramAt(xMin, yMin), tMax = tMin;
  const double cornersX[3] = {xMin, xMax, xMax}, cornersY[3] = {yMax, yMin, yMax};
  // Together with the first corner, all four clip-box corners set the t range.
  for (int i = 0; i < 3; ++i) {
    const double t = paramAt(cornersX[i], cornersY[i]);
    tMin = std::min(tMin, t);
    tMax = std::max(tMax, t);
  }
  // Without extend, the bands stop at the ends of the axis.
  if (tMin < 0 && !shading->getExtend0()) tMin = 0;
  if (tMax > 1 && !shading->getExtend1()) tMax = 1;

  auto colorAt = [&](double t, GfxColor *c) {
    // Outside 0..1 the end colours apply; inside, t maps linearly onto the domain t0..t1.
    const double tt = t < 0 ? t0 : t > 1 ? t1 : t0 + (t1 - t0) * t;
    shading->getColor(tt, c);
  };
  // Gives the two ends of the band edge perpendicular to the axis at t, cut to the clip box; in
  // the general case the middle two of the four line crossings are used.
  auto edgeAt = [&](double t, double *ux, double *uy, double *vx, double *vy) {
    const double ax = x0 + t * dx, ay = y0 + t * dy;
    double sMin, sMax;
    if (std::fabs(dx) < 0.001) {
      sMin = (xMin - ax) / -dy;
      sMax = (xMax - ax) / -dy;
      if (sMax < sMin) std::swap(sMin, sMax);
    } else if (std::fabs(dy) < 0.001) {
      sMin = (yMin - ay) / dx;
      sMax = (yMax - ay) / dx;
      if (sMax < sMin) std::swap(sMin, sMax);
    } else {
      double s[4] = {(yMin - ay) / dx, (yMax - ay) / dx, (xMin - ax) / -dy, (xMax - ax) / -dy};
      std::sort(s, s + 4);
      sMin = s[1];
      sMax = s[2];
    }
    *ux = ax - sMin * dy;
    *uy = ay + sMin * dx;
    *vx = ax - sMax * dy;
    *vy = ay + sMax * dx;
  };

  // ta and next form a linked list over 257 slots, at first 0 -> 128 -> 256: two bands split at
  // the middle of tMin..tMax.
  double ta[axialBands + 1];
  int next[axialBands + 1];
  ta[0] = tMin;
  next[0] = axialBands / 2;
  ta[axialBands / 2] = 0.5 * (tMin + tMax);
  next[axialBands / 2] = axialBands;
  ta[axialBands] = tMax;

  GfxColor color0, color1;
  colorAt(tMin, &color0);
  color1 = color0;
  double ux0, uy0, vx0, vy0;
  edgeAt(tMin, &ux0, &uy0, &vx0, &vy0);

  GfxPathRecord record;
  state->pathKind = 3;
  record.shadingKind = 3;
  // The band outlines are recorded only from a current point inside the positive quadrant.
  if (state->getCurX() < 0 || state->getCurY() < 0) return;

  // The segments below are scaled by this value, 0.72 unless the settings give a captureScale.
  double scale = globalSettings && globalSettings->captureScale != 0 ? globalSettings->captureScale : 0.72;
  int i = 0;
  while (i < axialBands) {
    int j = next[i];
    // A band is halved until its far colour is close to its near colour or it is one slot wide:
    // with i 0 and j 128 not close, k becomes 64, then 32, and so on.
    while (j > i + 1) {
      colorAt(ta[j], &color1);
      if (isClose(color1, color0, nComps)) break;
      const int k = (i + j) / 2;
      ta[k] = 0.5 * (ta[i] + ta[j]);
      next[i] = k;
      next[k] = j;
      j = k;
    }
    // The band is filled with the mean of its two end colours.
    color0 = average(color0, color1);
    state->setFillColor(&color0);
    out->updateFillColor(state);

    double ux1, uy1, vx1, vy1;
    edgeAt(ta[j], &ux1, &uy1, &vx1, &vy1);
    state->moveTo(ux0, uy0);
    state->lineTo(vx0, vy0);
    state->lineTo(vx1, vy1);
    state->lineTo(ux1, uy1);
    state->closePath();
    out->fillAndRecord(state, &record);

    // The band's outline, in points from the page's top-left corner.
    const int n = static_cast<int>(record.segments.size());
    // Four segment numbers per band, starting at n + 1.
    record.segmentGroups.push_back({n + 1, n + 2, n + 3, n + 4});
    const double px[5] = {ux0, vx0, vx1, ux1, ux0}, py[5] = {uy0, vy0, vy1, uy1, uy0};
    for (int e = 0; e < 4; ++e) {
      GfxPathSegment seg;
      double sx0, sy0, sx1, sy1;
      state->transform(px[e], py[e], &sx0, &sy0);
      state->transform(px[e + 1], py[e + 1], &sx1, &sy1);
      seg.x0 = sx0 * scale;
      seg.y0 = sy0 * scale;
      seg.x1 = sx1 * scale;
      seg.y1 = sy1 * scale;
      seg.red = record.red;
      seg.green = record.green;
      seg.blue = record.blue;
      seg.kind = 0;
      record.segments.push_back(seg);
    }
    state->clearPath();
    ux0 = ux1;
    uy0 = uy1;
    vx0 = vx1;
    vy0 = vy1;
    // The far edge and colour become the near ones of the next band.
    color0 = color1;
    i = next[i];
  }
  captureRecord(record);
  state->pathKind = -1;
}

//------------------------------------------------------------------------
// Radial shadings
//------------------------------------------------------------------------

void GfxInterpreter::doRadialShFill(GfxRadialShading *shading) {
  if (out->useShadedFills()) {
    out->radialShadedFill(state, shading);
    return;
  }
  double x0, y0, r0, x1, y1, r1;
  shading->getCoords(&x0, &y0, &r0, &x1, &y1, &r1);
  const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
  if (r0 == r1 && x0 == x1 && y0 == y1) {
    error(getPos(), "Radial shading with zero extent");
    return;
  }
  const int nComps = shading->getColorSpace()->getNComps();

  double xMin, yMin, xMax, yMax;
  state->getUserClipBBox(&xMin, &yMin, &xMax, &yMax);
  auto farthest = [&](double cx, double cy) {
    const double ddx = std::max((xMin - cx) * (xMin - cx), (xMax - cx) * (xMax - cx));
    const double ddy = std::max((yMin - cy) * (yMin - cy), (yMax - cy) * (yMax - cy));
    return std::sqrt(ddx + ddy);
  };
  // (d - r0) / (r1 - r0), with the sign of an infinite quotient when r1 = r0.
  auto ratio = [&](double d) {
    // Example: with r0 = r1 = 5, d 8 gives +inf and d 3 gives -inf.
    if (r1 != r0) return (d - r0) / (r1 - r0);
    return d > r0 ? HUGE_VAL : d < r0 ? -HUGE_VAL : 0.0;
  };
  double sMin, sMax;
  // With extend, the start goes back to where the radius reaches 0 when the circles grow (r0 2, r1
  // 6 gives sMin -0.5). Otherwise it goes back until the circle reaches the clip corner farthest
  // from (x0, y0), at most radialExtension steps.
  if (!shading->getExtend0())
    sMin = 0;
  else if (r0 < r1)
    sMin = -r0 / (r1 - r0);
  else
    sMin = std::min(0.0, std::max(-radialExtension, ratio(farthest(x0, y0))));
  // With extend, shrinking circles stop where the radius is 0 (r0 10, r1 5 gives sMax 2). Growing
  // circles run until they reach the farthest corner, between 1 and radialExtension, and equal
  // radii stop at 1.
  if (!shading->getExtend1())
    sMax = 1;
  else if (r1 < r0)
    sMax = -r0 / (r1 - r0);
  else if (r1 > r0)
    sMax = std::min(radialExtension, std::max(1.0, ratio(farthest(x1, y1))));
  else
    sMax = 1;
  if (!std::isfinite(sMin) || !std::isfinite(sMax)) {
    error(getPos(), "Radial shading with zero extent");
    return;
  }

  const double *ctm = state->getCTM();
  double maxScale = std::max(std::max(std::fabs(ctm[0]), std::fabs(ctm[1])), std::max(std::fabs(ctm[2]), std::fabs(ctm[3])));
  // h is the larger radius scaled by the largest CTM entry, roughly the circle's size in device
  // units.
  const double h = std::max(std::fabs(r0), std::fabs(r1)) * maxScale;
  int nPoints = 3;
  // The vertex count keeps each polygon within radialFlatness of its circle. h 100 gives
  // acos(0.999) ≈ 0.0447 and π/0.0447 ≈ 70 points, h 1 gives 6, and h below 1 keeps 3.
  if (h >= 1) {
    const double a = std::acos(1 - radialFlatness / h);
    const double fn = a > 0 ? M_PI / a : radialMaxPoints;
    if (fn > 2) nPoints = fn >= radialMaxPoints ? radialMaxPoints : static_cast<int>(fn);
    if (nPoints < 3) nPoints = 3;
  }

  const double tLo = std::min(t0, t1), tHi = std::max(t0, t1);
  auto colorAt = [&](double s, GfxColor *c) {
    double t = t0 + s * (t1 - t0);
    // t is clamped into the domain whichever way the domain runs.
    t = std::min(tHi, std::max(tLo, t));
    shading->getColor(t, c);
  };
  auto addCircle = [&](double s) {
    const double cx = x0 + s * (x1 - x0), cy = y0 + s * (y1 - y0), r = r0 + s * (r1 - r0);
    state->moveTo(cx + r, cy);
    for (int k = 1; k < nPoints; ++k) {
      const double angle = 2 * M_PI * k / nPoints;
      state->lineTo(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    state->closePath();
  };

  GfxPathRecord record;
  state->pathKind = 3;
  record.shadingKind = 4;

  // The bands first: their count sizes the record, which then grows without copying.
  struct Band {
    double sa, sb;
    GfxColor color;
  };
  std::vector<Band> bands;
  int ia = 0;
  double sa = sMin;
  GfxColor colorA, colorB;
  colorAt(sMin, &colorA);
  // Each band starts where the previous one ended. Its far end starts at sMax and halves toward ia
  // until its colour is close, but the first try is always halved, so a band spans at most half of
  // what is left: from ia 0 the first check is at ib 128.
  while (ia < radialBands) {
    int ib = radialBands;
    double sb = sMax;
    colorAt(sMax, &colorB);
    while (ib - ia > 1) {
      if (isClose(colorB, colorA, nComps) && ib < radialBands) break;
      ib = (ia + ib) / 2;
      sb = sMin + (static_cast<double>(ib) / radialBands) * (sMax - sMin);
      colorAt(sb, &colorB);
    }
    bands.push_back({sa, sb, average(colorA, colorB)});
    ia = ib;
    sa = sb;
    colorA = colorB;
  }
  // Each band paths two closed circles of nPoints points.
  if (globalSettings && out->captureGraphics)
    record.segments.reserve(bands.size() * 2 * (static_cast<size_t>(nPoints) + 1));
  // Each band fills the ring between its two circles with the even-odd rule, and every band goes
  // into the one record.
  for (Band &band : bands) {
    state->setFillColor(&band.color);
    out->updateFillColor(state);
    addCircle(band.sa);
    addCircle(band.sb);
    out->eoFillAndRecord(state, &record);
    state->clearPath();
  }
  captureRecord(record);
  state->pathKind = -1;
}

//------------------------------------------------------------------------
// Gouraud-shaded triangle meshes
//------------------------------------------------------------------------

void GfxInterpreter::doGouraudTriangleShFill(GfxGouraudTriangleShading *shading) {
  // Each mesh triangle is split on its own, and the triangles share no state.
  const int nComps = shading->getColorSpace()->getNComps();
  for (int i = 0; i < shading->getNTriangles(); ++i) {
    double x0, y0, x1, y1, x2, y2;
    GfxColor c0, c1, c2;
    shading->getTriangle(i, &x0, &y0, &c0, &x1, &y1, &c1, &x2, &y2, &c2);
    gouraudFillTriangle(x0, y0, &c0, x1, y1, &c1, x2, y2, &c2, nComps, 0);
  }
}

void GfxInterpreter::gouraudFillTriangle(double x0, double y0, GfxColor *color0, double x1, double y1,
                                         GfxColor *color1, double x2, double y2, GfxColor *color2, int nComps,
                                         int depth) {
  // Close vertex colours, or depth 4 (up to 4^4 = 256 pieces per mesh triangle), end the split;
  // the triangle is then filled with its first vertex's colour.
  if ((isClose(*color0, *color1, nComps) && isClose(*color1, *color2, nComps)) || depth == gouraudMaxDepth) {
    state->setFillColor(color0);
    out->updateFillColor(state);
    state->moveTo(x0, y0);
    state->lineTo(x1, y1);
    state->lineTo(x2, y2);
    state->closePath();
    out->fill(state);
    state->clearPath();
    return;
  }
  // Edge midpoints with averaged colours make four triangles: three at the corners and one in the
  // middle.
  const double x01 = 0.5 * (x0 + x1), y01 = 0.5 * (y0 + y1);
  const double x12 = 0.5 * (x1 + x2), y12 = 0.5 * (y1 + y2);
  const double x20 = 0.5 * (x2 + x0), y20 = 0.5 * (y2 + y0);
  GfxColor c01 = average(*color0, *color1), c12 = average(*color1, *color2), c20 = average(*color2, *color0);
  gouraudFillTriangle(x0, y0, color0, x01, y01, &c01, x20, y20, &c20, nComps, depth + 1);
  gouraudFillTriangle(x01, y01, &c01, x1, y1, color1, x12, y12, &c12, nComps, depth + 1);
  gouraudFillTriangle(x01, y01, &c01, x12, y12, &c12, x20, y20, &c20, nComps, depth + 1);
  gouraudFillTriangle(x20, y20, &c20, x12, y12, &c12, x2, y2, color2, nComps, depth + 1);
}

//------------------------------------------------------------------------
// Patch meshes
//------------------------------------------------------------------------

void GfxInterpreter::doPatchMeshShFill(GfxPatchMeshShading *shading) {
  const int n = shading->getNPatches();
  // Larger meshes start deeper, so each patch splits fewer times: with over 128 patches the depth
  // starts at 3, leaving at most 3 levels, or 64 pieces per patch.
  const int start = n > 128 ? 3 : n > 64 ? 2 : n > 16 ? 1 : 0;
  const int nComps = shading->getColorSpace()->getNComps();
  for (int i = 0; i < n; ++i) fillPatch(shading->getPatch(i), nComps, start);
}

namespace {

// Halves a cubic at 1/2: a gets the first half, b the second.
void splitCubic(const double *p, double *a, double *b) {
  // De Casteljau halving: control values 0, 0, 3, 3 give the halves 0, 0, 0.75, 1.5 and 1.5, 2.25,
  // 3, 3.
  const double m01 = 0.5 * (p[0] + p[1]), m12 = 0.5 * (p[1] + p[2]), m23 = 0.5 * (p[2] + p[3]);
  const double m012 = 0.5 * (m01 + m12), m123 = 0.5 * (m12 + m23);
  const double mid = 0.5 * (m012 + m123);
  a[0] = p[0], a[1] = m01, a[2] = m012, a[3] = mid;
  b[0] = mid, b[1] = m123, b[2] = m23, b[3] = p[3];
}

}  // namespace

void GfxInterpreter::fillPatch(const GfxPatch *patch, int nComps, int depth) {
  const GfxColor &c00 = patch->color[0][0], &c01 = patch->color[0][1];
  const GfxColor &c10 = patch->color[1][0], &c11 = patch->color[1][1];
  // Close corner colours, or patchMaxDepth, end the split, and the patch is filled with c00 inside
  // its four boundary curves.
  if ((isClose(c00, c01, nComps) && isClose(c01, c11, nComps) && isClose(c11, c10, nComps) &&
       isClose(c10, c00, nComps)) ||
      depth >= patchMaxDepth) {
    state->setFillColor(&c00);
    out->updateFillColor(state);
    const auto &x = patch->x;
    const auto &y = patch->y;
    state->moveTo(x[0][0], y[0][0]);
    // The boundary runs along row 0, down column 3, back along row 3 and up column 0 to the first
    // point.
    state->curveTo(x[0][1], y[0][1], x[0][2], y[0][2], x[0][3], y[0][3]);
    state->curveTo(x[1][3], y[1][3], x[2][3], y[2][3], x[3][3], y[3][3]);
    state->curveTo(x[3][2], y[3][2], x[3][1], y[3][1], x[3][0], y[3][0]);
    state->curveTo(x[2][0], y[2][0], x[1][0], y[1][0], x[0][0], y[0][0]);
    state->closePath();
    out->fill(state);
    state->clearPath();
    return;
  }
  // Rows first: xr[i][0..3] first half along j, [4..7] second half.
  double xr[4][8], yr[4][8];
  for (int i = 0; i < 4; ++i) {
    splitCubic(patch->x[i], xr[i], xr[i] + 4);
    splitCubic(patch->y[i], yr[i], yr[i] + 4);
  }
  // Then columns: four sub-patches, [half along j][half along i].
  GfxPatch sub[2][2];
  for (int jj = 0; jj < 8; ++jj) {
    const int hj = jj / 4, j = jj % 4;
    double colX[4] = {xr[0][jj], xr[1][jj], xr[2][jj], xr[3][jj]};
    double colY[4] = {yr[0][jj], yr[1][jj], yr[2][jj], yr[3][jj]};
    double ax[4], bx[4], ay[4], by[4];
    splitCubic(colX, ax, bx);
    splitCubic(colY, ay, by);
    for (int i = 0; i < 4; ++i) {
      // Sub-patches are indexed as sub[hj][hi], with hj from the row split and hi from the column
      // split.
      sub[hj][0].x[i][j] = ax[i];
      sub[hj][0].y[i][j] = ay[i];
      sub[hj][1].x[i][j] = bx[i];
      sub[hj][1].y[i][j] = by[i];
    }
  }
  // Edge colours are the means of their corner colours, and the centre is the mean of left and
  // right.
  const GfxColor top = average(c00, c01);     // i = 0, j mid
  const GfxColor left = average(c00, c10);    // i mid, j = 0
  const GfxColor bottom = average(c10, c11);  // i = 3, j mid
  const GfxColor right = average(c01, c11);   // i mid, j = 3
  const GfxColor centre = average(left, right);
  auto setColors = [](GfxPatch &p, const GfxColor &a00, const GfxColor &a01, const GfxColor &a10,
                      const GfxColor &a11) {
    p.color[0][0] = a00;
    p.color[0][1] = a01;
    p.color[1][0] = a10;
    p.color[1][1] = a11;
  };
  // color[a][b] takes a along i and b along j, so sub[0][1], the second half along i and the first
  // half along j, gets left, centre, c10 and bottom.
  setColors(sub[0][0], c00, top, left, centre);
  setColors(sub[0][1], left, centre, c10, bottom);
  setColors(sub[1][0], top, c01, centre, right);
  setColors(sub[1][1], centre, right, bottom, c11);
  fillPatch(&sub[0][0], nComps, depth + 1);
  fillPatch(&sub[0][1], nComps, depth + 1);
  fillPatch(&sub[1][0], nComps, depth + 1);
  fillPatch(&sub[1][1], nComps, depth + 1);
}

}  // namespace pdfcore
