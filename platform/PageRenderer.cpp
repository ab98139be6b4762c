#include "PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <poppler/Gfx.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/splash/Splash.h>
#include <poppler/splash/SplashBitmap.h>

#include "GfxDashes.h"
#include "PdfDocument.h"
#include "PdfError.h"
#include "StrokeCover.h"
#include "TilingPeriod.h"
#include "WorkClock.h"

namespace platform {

namespace {

// What stops a page: the cancel check and the page's deadline.
struct PageWatch {
  std::function<bool()> cancel;
  WorkTime deadline;
  bool bounded = false;
  PageRenderer::Stop stop = PageRenderer::Stop::None;

  bool stopped() {
    if (stop != PageRenderer::Stop::None) return true;
    if (cancel && cancel())
      stop = PageRenderer::Stop::Cancelled;
    else if (bounded && workClockNow() >= deadline)
      stop = PageRenderer::Stop::WorkBound;
    return stop != PageRenderer::Stop::None;
  }
};

bool pageStopped(void *data) { return static_cast<PageWatch *>(data)->stopped(); }

// What a path costs poppler's scanner, in units of about 16 bytes: each edge keeps one
// crossing for every anti-aliased row it spans on the page, and a few units of its own.
constexpr double kAaRows = 4;
constexpr double kEdgeCost = 5;
// poppler strokes a curve as the straight pieces it flattens it into, each with a control
// point at most a pixel from its chord's middle: pieces of up to about 6 pixels, at most
// 1024 a curve.
constexpr double kFlatPiece = 6;
constexpr double kMostCurvePieces = 1024;
// Each straight piece poppler strokes is outlined on its own: two sides, two ends and a
// join, about eight edges.
constexpr double kPieceOutline = 8 * kEdgeCost;
// Points of a path flattened to learn whether its stroke covers the clip, at most.
constexpr size_t kMostCoverPoints = 1 << 20;
// A stroke costing more is drawn in pieces of at most this cost, the page's stop looked
// at before each; a fill or clip costing more than kMaxFillCost stops the page.
constexpr double kStrokePieceCost = 2e6;
constexpr double kMaxFillCost = 16e6;

// How far the matrix stretches a unit vector at most (its largest singular value), and
// how far up and down at most: a round pen of radius r is an ellipse on the page, r times
// the first across its longest way and r times the second from its middle to its top.
double largestStretch(const double *m) {
  return (std::hypot(m[0] + m[3], m[1] - m[2]) + std::hypot(m[0] - m[3], m[1] + m[2])) / 2;
}
double upDownStretch(const double *m) { return std::hypot(m[1], m[3]); }

class PathCost {
public:
  // stroking: the edges on either side of the line, widened by half its width, the four
  // edges of each dash, and the outline of each flattened piece. A line wider than a
  // flattened piece also has the ends of its pieces and dashes, and its joins, running
  // across its width.
  // dashesPerUnit: the dashes and gaps the stroke's pattern has in a unit of its length.
  PathCost(GfxState *state, double pageRows, bool stroking, double dashesPerUnit)
      : state_(state), rows_(pageRows) {
    if (stroking) {
      // Under a skewed or stretched matrix the pen is an ellipse, long one way and thin
      // the other: the rows it runs are those of its height, and a round join or cap is
      // flattened into pieces along its longest way.
      const double *m = state->getCTM();
      const double radius = state->getLineWidth() / 2;
      pad_ = std::max(0.5, radius * upDownStretch(m));
      const double roundRadius = radius * largestStretch(m);
      edges_ = 2;
      dashes_ = dashesPerUnit;
      // The rows an end runs beyond those of a flattened piece's sides.
      const double across = std::max(0.0, std::min(2 * pad_, rows_) - kFlatPiece);
      // A round join or cap is a circle of four curves, each flattened in turn.
      const double roundEdges = 4 * std::max(0.0, std::min(kMostCurvePieces, M_PI / 2 * roundRadius / kFlatPiece) - 1);
      flatPiece_ = kPieceOutline + 4 * kAaRows * across + (state->getLineJoin() == 1 ? kEdgeCost * roundEdges : 0);
      dashEnds_ = 2 * kAaRows * across + (state->getLineCap() == 1 ? 2 * kEdgeCost * roundEdges : 0);
      if (!std::isfinite(flatPiece_) || !std::isfinite(dashEnds_)) flatPiece_ = dashEnds_ = kMaxFillCost * 2;
    }
  }
  // Of the edge from point a to point b of sp (a control polygon stands for its curve).
  double edge(const GfxSubpath *sp, int a, int b) const {
    double x0, y0, x1, y1;
    state_->transform(sp->getX(a), sp->getY(a), &x0, &y0);
    state_->transform(sp->getX(b), sp->getY(b), &x1, &y1);
    double top = std::min(y0, y1) - pad_, bottom = std::max(y0, y1) + pad_;
    if (!std::isfinite(top) || !std::isfinite(bottom)) {
      top = 0;
      bottom = rows_;
    }
    const double spanned = std::clamp(bottom, 0.0, rows_) - std::clamp(top, 0.0, rows_);
    double cost = kEdgeCost + edges_ * kAaRows * spanned;
    const double length = std::hypot(sp->getX(b) - sp->getX(a), sp->getY(b) - sp->getY(a));
    if (dashes_ > 0) cost += (4 * kEdgeCost + dashEnds_) * dashes_ * length;
    if (flatPiece_ > 0) {
      // A third of its curve's flattened pieces for each edge of a control polygon: a curve
      // far longer on the page than in user space is stroked as up to 1024 of them.
      const bool curved = sp->getCurve(a) || sp->getCurve(b);
      const double pieces =
          curved ? std::min(kMostCurvePieces / 3, (1 + std::hypot(x1 - x0, y1 - y0) / (kFlatPiece / 2)) / 3) : 1;
      cost += pieces * flatPiece_;
    }
    return std::isfinite(cost) ? cost : kMaxFillCost * 2;
  }
  double path(const GfxPath *p) const {
    double sum = 0;
    for (int i = 0; i < p->getNumSubpaths(); ++i) {
      const GfxSubpath *sp = p->getSubpath(i);
      for (int j = 1; j < sp->getNumPoints(); ++j) sum += edge(sp, j - 1, j);
      if (sp->isClosed() && sp->getNumPoints() > 1) sum += edge(sp, sp->getNumPoints() - 1, 0);
    }
    return sum;
  }

private:
  GfxState *state_;
  double rows_;
  double pad_ = 0;
  double edges_ = 1;
  double dashes_ = 0;  // dashes a unit of length
  double flatPiece_ = 0;  // of each flattened piece: its outline, and across a wide line its ends and join
  double dashEnds_ = 0;   // of each dash
};

// The side of the square one period of a sub-pixel tiling pattern is drawn into.
constexpr int kPeriodPixels = 32;
// Pattern cells drawn inside a cell's own rendering nest no deeper than this.
constexpr int kMaxTileDepth = 3;

// poppler's raster device with tiling fills that stop with the page: a pattern whose
// period is smaller than a device pixel is painted as one fill of its period's average
// colour, and cells poppler does not draw as one repeated image are drawn here one by
// one, the page's stop looked at before each.
class BoundedSplashDevice : public ::SplashOutputDev {
public:
  BoundedSplashDevice(SplashColorPtr paper, PageWatch *watch, int depth = 0)
      : ::SplashOutputDev(splashModeRGB8, 4, false, paper), watch_(watch), depth_(depth) {}

  void startDoc(PDFDoc *doc) {
    doc_ = doc;
    ::SplashOutputDev::startDoc(doc);
  }

  bool tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *tPat, const double *mat,
                         int x0, int y0, int x1, int y1, double xStep, double yStep) override {
    // Answering true keeps poppler from drawing the cells itself, which nothing stops.
    if (watch_->stopped() || depth_ >= kMaxTileDepth) return true;
    double d[6];  // pattern space to device space
    const double *ctm = state->getCTM();
    d[0] = mat[0] * ctm[0] + mat[1] * ctm[2];
    d[1] = mat[0] * ctm[1] + mat[1] * ctm[3];
    d[2] = mat[2] * ctm[0] + mat[3] * ctm[2];
    d[3] = mat[2] * ctm[1] + mat[3] * ctm[3];
    const double periodWidth = std::fabs(xStep * d[0]) + std::fabs(yStep * d[2]);
    const double periodHeight = std::fabs(xStep * d[1]) + std::fabs(yStep * d[3]);
    if (!std::isfinite(periodWidth) || !std::isfinite(periodHeight)) return true;
    if (periodWidth <= 1 && periodHeight <= 1) {
      fillAverage(state, gfx, tPat, xStep, yStep);
      return true;
    }
    if (::SplashOutputDev::tilingPatternFill(state, gfx, catalog, tPat, mat, x0, y0, x1, y1, xStep, yStep))
      return true;
    double cell[6];
    std::memcpy(cell, mat, sizeof cell);
    for (int yi = y0; yi < y1; ++yi) {
      for (int xi = x0; xi < x1; ++xi) {
        if (watch_->stopped()) return true;
        const double x = xi * xStep, y = yi * yStep;
        cell[4] = x * mat[0] + y * mat[2] + mat[4];
        cell[5] = x * mat[1] + y * mat[3] + mat[5];
        gfx->drawForm(tPat->getContentStream(), tPat->getResDict(), cell, tPat->getBBox());
      }
    }
    return true;
  }

  void stroke(GfxState *state) override {
    if (strokeOverClip(state)) return;
    const PathCost cost(state, getBitmapHeight(), true, dashesPerUnit_);
    const double total = cost.path(state->getPath());
    if (total <= kStrokePieceCost) {
      ::SplashOutputDev::stroke(state);
      return;
    }
    // Stroked at once, a long path keeps every row its edges cross: drawn in pieces of a
    // bounded cost instead. The joins where it is cut become ends.
    std::unique_ptr<GfxPath> whole(state->getPath()->copy());
    auto piece = std::make_unique<GfxPath>();
    double pieceCost = 0;
    auto draw = [&]() {
      if (!piece->isPath()) return true;
      if (watch_->stopped()) return false;
      state->setPath(piece.release());
      ::SplashOutputDev::stroke(state);
      piece = std::make_unique<GfxPath>();
      pieceCost = 0;
      return true;
    };
    bool going = true;
    for (int i = 0; i < whole->getNumSubpaths() && going; ++i) {
      const GfxSubpath *sp = whole->getSubpath(i);
      const int n = sp->getNumPoints();
      piece->moveTo(sp->getX(0), sp->getY(0));
      bool cut = false;
      for (int j = 1; j < n && going;) {
        const int end = sp->getCurve(j) ? std::min(j + 2, n - 1) : j;
        double c = 0;
        for (int k = j; k <= end; ++k) c += cost.edge(sp, k - 1, k);
        if (c > kMaxFillCost) {  // one segment of too many dashes
          watch_->stop = PageRenderer::Stop::PathBound;
          going = false;
          break;
        }
        if (pieceCost > 0 && pieceCost + c > kStrokePieceCost) {
          going = draw();
          piece->moveTo(sp->getX(j - 1), sp->getY(j - 1));
          cut = true;
        }
        if (end == j + 2)
          piece->curveTo(sp->getX(j), sp->getY(j), sp->getX(j + 1), sp->getY(j + 1), sp->getX(end), sp->getY(end));
        else
          piece->lineTo(sp->getX(end), sp->getY(end));
        pieceCost += c;
        j = end + 1;
      }
      if (sp->isClosed() && !cut) piece->close();
    }
    if (going) draw();
    state->setPath(whole.release());
  }

  // The dash array as the page model keeps it (pdfcore::keptDashPattern): at most 16
  // lengths, the phase within a period; its cost is reckoned here once.
  void updateLineDash(GfxState *state) override {
    double start = 0;
    const std::vector<double> &dash = state->getLineDash(&start);
    const pdfcore::GfxDashPattern kept = pdfcore::keptDashPattern(dash, start);
    double period = 0;
    for (double d : kept.lengths) period += d;
    dashesPerUnit_ = period > 0 ? static_cast<double>(kept.lengths.size()) / period : 0;
    getSplash()->setLineDash(std::vector<SplashCoord>(kept.lengths.begin(), kept.lengths.end()), kept.phase);
  }
  void saveState(GfxState *state) override {
    savedDashes_.push_back(dashesPerUnit_);
    ::SplashOutputDev::saveState(state);
  }
  void restoreState(GfxState *state) override {
    if (!savedDashes_.empty()) {
      dashesPerUnit_ = savedDashes_.back();
      savedDashes_.pop_back();
    }
    ::SplashOutputDev::restoreState(state);
  }

  void fill(GfxState *state) override {
    if (affordable(state, false)) ::SplashOutputDev::fill(state);
  }
  void eoFill(GfxState *state) override {
    if (affordable(state, false)) ::SplashOutputDev::eoFill(state);
  }
  void clip(GfxState *state) override {
    if (affordable(state, false)) ::SplashOutputDev::clip(state);
  }
  void eoClip(GfxState *state) override {
    if (affordable(state, false)) ::SplashOutputDev::eoClip(state);
  }
  void clipToStrokePath(GfxState *state) override {
    if (affordable(state, true)) ::SplashOutputDev::clipToStrokePath(state);
  }

private:
  // A line wider than twice the distance across the clip and the path paints all of the
  // clip when its pieces and joins reach every point of it (pdfcore::strokeCoversBox,
  // in user space, where the clip's box is a parallelogram): the clip's box is then
  // stroked in its place, at the cost of four pieces. False when the line is drawn as it
  // is.
  bool strokeOverClip(GfxState *state) {
    double start;
    if (!state->getLineDash(&start).empty()) return false;  // dashes are too short alone
    const double *m = state->getCTM();
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    double xMin, yMin, xMax, yMax;
    state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
    if (!(xMax > xMin) || !(yMax > yMin)) return false;
    const double device[8] = {xMin, yMin, xMax, yMin, xMax, yMax, xMin, yMax};
    std::vector<double> box(8);
    double uMin = HUGE_VAL, uMax = -HUGE_VAL, vMin = HUGE_VAL, vMax = -HUGE_VAL;
    for (int i = 0; i < 8; i += 2) {
      const double x = device[i] - m[4], y = device[i + 1] - m[5];
      box[i] = (m[3] * x - m[2] * y) / det;
      box[i + 1] = (m[0] * y - m[1] * x) / det;
      uMin = std::min(uMin, box[i]);
      uMax = std::max(uMax, box[i]);
      vMin = std::min(vMin, box[i + 1]);
      vMax = std::max(vMax, box[i + 1]);
    }
    const double halfWidth = state->getLineWidth() / 2;
    if (!(halfWidth >= std::hypot(uMax - uMin, vMax - vMin))) return false;  // every ordinary stroke
    pdfcore::StrokeLines lines;
    const GfxPath *path = state->getPath();
    size_t points = 0;  // of the subpaths before the current one
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath *sp = path->getSubpath(i);
      const int n = sp->getNumPoints();
      if (n < 1) continue;
      lines.moveTo(sp->getX(0), sp->getY(0));
      for (int j = 1; j < n;) {
        if (points + lines.subpaths.back().xy.size() / 2 > kMostCoverPoints) return false;
        if (sp->getCurve(j) && j + 2 < n) {
          flattenCurve(state, sp->getX(j - 1), sp->getY(j - 1), sp->getX(j), sp->getY(j), sp->getX(j + 1),
                       sp->getY(j + 1), sp->getX(j + 2), sp->getY(j + 2), lines);
          j += 3;
        } else {
          lines.lineTo(sp->getX(j), sp->getY(j));
          ++j;
        }
      }
      points += lines.subpaths.back().xy.size() / 2;
      if (sp->isClosed()) lines.close();
    }
    pdfcore::StrokeStyle style;
    style.halfWidth = halfWidth;
    style.cap = state->getLineCap();
    style.join = state->getLineJoin();
    style.miterLimit = state->getMiterLimit();
    if (!pdfcore::strokeCoversBox(lines, style, box)) return false;
    strokeClipBox(state, xMin, yMin, xMax, yMax);
    return true;
  }

  // Strokes the clip's box, given in device space, with the line's colour over all of it:
  // the box is stroked in device space with a line twice as wide as the distance across it
  // plus a pixel, whatever the line's own width and the matrix (a line 2e9 pt wide, or one
  // under a nearly singular matrix, would give poppler's scanner points past an int).
  void strokeClipBox(GfxState *state, double xMin, double yMin, double xMax, double yMax) {
    double ctm[6];
    std::memcpy(ctm, state->getCTM(), sizeof ctm);
    const double lineWidth = state->getLineWidth();
    std::unique_ptr<GfxPath> whole(state->getPath()->copy());
    auto ring = std::make_unique<GfxPath>();
    ring->moveTo(xMin, yMin);
    ring->lineTo(xMax, yMin);
    ring->lineTo(xMax, yMax);
    ring->lineTo(xMin, yMax);
    ring->close();
    state->setPath(ring.release());
    state->setCTM(1, 0, 0, 1, 0, 0);
    updateCTM(state, 1, 0, 0, 1, 0, 0);
    state->setLineWidth(2 * std::hypot(xMax - xMin, yMax - yMin) + 2);
    updateLineWidth(state);
    ::SplashOutputDev::stroke(state);
    state->setLineWidth(lineWidth);
    updateLineWidth(state);
    state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    updateCTM(state, ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    state->setPath(whole.release());
  }

  // Appends the curve from (x0, y0) as straight pieces whose control points lie within half
  // a pixel of them on the page and between their ends, at most 1024.
  static void flattenCurve(GfxState *state, double x0, double y0, double x1, double y1, double x2, double y2,
                           double x3, double y3, pdfcore::StrokeLines &lines, int depth = 0) {
    double d[8];
    state->transform(x0, y0, &d[0], &d[1]);
    state->transform(x1, y1, &d[2], &d[3]);
    state->transform(x2, y2, &d[4], &d[5]);
    state->transform(x3, y3, &d[6], &d[7]);
    const double cx = d[6] - d[0], cy = d[7] - d[1], chord2 = cx * cx + cy * cy;
    // Near the chord, and not past its ends.
    auto flat = [&](double px, double py) {
      if (!(chord2 > 0)) return std::hypot(px - d[0], py - d[1]) <= 0.5;
      const double along = ((px - d[0]) * cx + (py - d[1]) * cy) / chord2;
      return along >= 0 && along <= 1 && std::fabs((px - d[0]) * cy - (py - d[1]) * cx) <= 0.5 * std::sqrt(chord2);
    };
    if (depth >= 10 || (flat(d[2], d[3]) && flat(d[4], d[5]))) {
      lines.lineTo(x3, y3);
      return;
    }
    const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2, bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const double cxm = (x2 + x3) / 2, cym = (y2 + y3) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2, bcx = (bx + cxm) / 2, bcy = (by + cym) / 2;
    const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    flattenCurve(state, x0, y0, ax, ay, abx, aby, mx, my, lines, depth + 1);
    flattenCurve(state, mx, my, bcx, bcy, cxm, cym, x3, y3, lines, depth + 1);
  }

  // False, and the page stopped, when the path would take more memory than a page may.
  bool affordable(GfxState *state, bool stroking) {
    if (PathCost(state, getBitmapHeight(), stroking, dashesPerUnit_).path(state->getPath()) <= kMaxFillCost)
      return true;
    watch_->stop = PageRenderer::Stop::PathBound;
    return false;
  }

  // Fills the clip (the pattern's area) with the average colour of one period at its
  // average coverage.
  void fillAverage(GfxState *state, Gfx *gfx, GfxTilingPattern *tPat, double xStep, double yStep) {
    double onWhite[3], onBlack[3];
    if (!drawPeriod(state, gfx, tPat, xStep, yStep, 0xff, onWhite) ||
        !drawPeriod(state, gfx, tPat, xStep, yStep, 0x00, onBlack))
      return;
    // Over white a pixel shows a c + (1 - a), over black a c.
    double coverage = 0;
    for (int i = 0; i < 3; ++i) coverage += 1 - (onWhite[i] - onBlack[i]);
    coverage = std::clamp(coverage / 3, 0.0, 1.0);
    if (coverage < 1.0 / 512) return;
    GfxColor color;
    for (int i = 0; i < 3; ++i) color.c[i] = dblToCol(std::clamp(onBlack[i] / coverage, 0.0, 1.0));
    double xMin, yMin, xMax, yMax;
    state->getUserClipBBox(&xMin, &yMin, &xMax, &yMax);
    if (!(xMax > xMin) || !(yMax > yMin)) return;
    // The caller restores the state it had before the fill.
    state->setFillColorSpace(new GfxDeviceRGBColorSpace());
    updateFillColorSpace(state);
    state->setFillColor(&color);
    updateFillColor(state);
    state->setFillOpacity(state->getFillOpacity() * coverage);
    updateFillOpacity(state);
    state->clearPath();
    state->moveTo(xMin, yMin);
    state->lineTo(xMax, yMin);
    state->lineTo(xMax, yMax);
    state->lineTo(xMin, yMax);
    state->closePath();
    fill(state);
    state->clearPath();
  }

  // Draws one period of the pattern (every cell reaching into it) on a small page of the
  // paper grey and gives its average colour, each component 0..1.
  bool drawPeriod(GfxState *state, Gfx *gfx, GfxTilingPattern *tPat, double xStep, double yStep,
                  unsigned char paperGrey, double average[3]) {
    const double *bbox = tPat->getBBox();
    pdfcore::TilingPeriod period;
    if (!pdfcore::placeTilingPeriod(bbox, xStep, yStep, period)) return false;
    SplashColor paper = {paperGrey, paperGrey, paperGrey, 0xff};
    BoundedSplashDevice tile(paper, watch_, depth_ + 1);
    tile.setVectorAntialias(true);
    tile.setFontAntialias(true);
    tile.startDoc(doc_);
    PDFRectangle box(0, 0, kPeriodPixels, kPeriodPixels);
    GfxState tileState(72, 72, &box, 0, true);
    tile.startPage(1, &tileState, doc_->getXRef());
    {
      Gfx tileGfx(doc_, &tile, tPat->getResDict(), &box, nullptr, pageStopped, watch_, gfx);
      GfxState *ts = tileGfx.getState();
      // Pattern space onto the small page, y downwards.
      const double sx = kPeriodPixels / xStep, sy = kPeriodPixels / yStep;
      ts->setCTM(sx, 0, 0, -sy, -period.x * sx, kPeriodPixels + period.y * sy);
      ts->setFillColorSpace(state->getFillColorSpace()->copy());
      ts->setFillColor(state->getFillColor());
      ts->setStrokeColorSpace(state->getStrokeColorSpace()->copy());
      ts->setStrokeColor(state->getStrokeColor());
      tile.updateAll(ts);
      double cell[6] = {1, 0, 0, 1, 0, 0};
      for (int iy = period.iy0; iy <= period.iy1; ++iy) {
        for (int ix = period.ix0; ix <= period.ix1; ++ix) {
          if (watch_->stopped()) return false;
          cell[4] = ix * xStep;
          cell[5] = iy * yStep;
          tileGfx.drawForm(tPat->getContentStream(), tPat->getResDict(), cell, bbox);
        }
      }
    }
    tile.endPage();
    SplashBitmap *bitmap = tile.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) return false;
    double sums[3] = {0, 0, 0};
    const unsigned char *data = bitmap->getDataPtr();
    for (int y = 0; y < bitmap->getHeight(); ++y) {
      const unsigned char *p = data + static_cast<size_t>(y) * bitmap->getRowSize();
      for (int x = 0; x < bitmap->getWidth(); ++x, p += 3)
        for (int i = 0; i < 3; ++i) sums[i] += p[i];
    }
    const double count = 255.0 * bitmap->getWidth() * bitmap->getHeight();
    for (int i = 0; i < 3; ++i) average[i] = sums[i] / count;
    return true;
  }

  PageWatch *watch_;
  int depth_;
  double dashesPerUnit_ = 0;          // of the current dash array
  std::vector<double> savedDashes_;  // of the saved states
  PDFDoc *doc_ = nullptr;
};

}  // namespace

struct PageRenderer::Impl {
  std::unique_ptr<PDFDoc> owned;
  PDFDoc *doc = nullptr;  // owned, or the caller's
  PageWatch watch;
  double workSeconds = kDefaultWorkSeconds;
  double lastBound = 0;  // the time the last page was given
  // One device for the document, so that fonts are loaded once.
  std::unique_ptr<BoundedSplashDevice> dev;
};

PageRenderer::PageRenderer(const std::string &path, const std::string &ownerPassword, const std::string &userPassword)
    : impl_(new Impl) {
  pdfcore::initPdfLibrary();
  std::optional<GooString> owner, user;
  if (!ownerPassword.empty()) owner = GooString(ownerPassword);
  if (!userPassword.empty()) user = GooString(userPassword);
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), owner, user);
  if (doc->isOk()) {
    impl_->owned = std::move(doc);
    impl_->doc = impl_->owned.get();
  }
}

PageRenderer::PageRenderer(PDFDoc *openDocument) : impl_(new Impl) {
  pdfcore::initPdfLibrary();
  if (openDocument && openDocument->isOk()) impl_->doc = openDocument;
}

PageRenderer::~PageRenderer() = default;

int PageRenderer::pageCount() const { return impl_->doc ? impl_->doc->getNumPages() : 0; }
bool PageRenderer::pageReadable(int page) const { return pdfcore::isReadablePage(impl_->doc, page); }

PageRenderer::Stop PageRenderer::lastStop() const { return impl_->watch.stop; }

void PageRenderer::setCancelCheck(std::function<bool()> check) { impl_->watch.cancel = std::move(check); }

void PageRenderer::setWorkBound(double seconds) { impl_->workSeconds = seconds; }

double PageRenderer::lastWorkBound() const { return impl_->lastBound; }

bool PageRenderer::pageSize(int page, double &width, double &height) const {
  if (page < 1 || page > pageCount()) return false;
  Page *p = impl_->doc->getPage(page);
  if (!p) return false;
  width = p->getMediaWidth();
  height = p->getMediaHeight();
  if (p->getRotate() % 180 != 0) std::swap(width, height);
  return width > 0 && height > 0;
}

RgbImage PageRenderer::render(int page, int dpi, long long maxPixels) {
  RgbImage out;
  PageWatch &watch = impl_->watch;
  watch.stop = Stop::Refused;
  double w = 0, h = 0;
  if (dpi <= 0 || !pageSize(page, w, h)) return out;
  // Sized as poppler sizes the page, in float, but checked before it is cast.
  const float fw = static_cast<float>(w) * static_cast<float>(dpi) / 72.0f;
  const float fh = static_cast<float>(h) * static_cast<float>(dpi) / 72.0f;
  if (!(fw >= 1 && fh >= 1 && fw < 1e9f && fh < 1e9f) ||
      static_cast<long long>(fw) * static_cast<long long>(fh) > maxPixels) {
    pdfcore::error(-1, "Page %d is too large to render at %d dpi", page, dpi);
    return out;
  }
  const int pw = static_cast<int>(fw), ph = static_cast<int>(fh);
  if (!impl_->dev) {
    SplashColor white = {0xff, 0xff, 0xff, 0xff};
    impl_->dev = std::make_unique<BoundedSplashDevice>(white, &watch);
    impl_->dev->setFontAntialias(true);
    impl_->dev->setVectorAntialias(true);
    impl_->dev->startDoc(impl_->doc);
  }
  watch.stop = Stop::None;
  watch.bounded = impl_->workSeconds > 0;
  // A page at a high resolution takes longer for the same content: its time grows with it.
  impl_->lastBound = watch.bounded ? std::min(impl_->workSeconds * std::max(1.0, double(pw) * ph / kBoundPixels), 1e6)
                                   : 0;
  if (watch.bounded) watch.deadline = workDeadline(impl_->lastBound);
  BoundedSplashDevice &dev = *impl_->dev;
  impl_->doc->displayPageSlice(&dev, page, dpi, dpi, 0, true, false, false, 0, 0, pw, ph, pageStopped, &watch);
  if (watch.stop != Stop::None) {
    if (watch.stop == Stop::WorkBound)
      pdfcore::error(-1, "Page %d was stopped after %g seconds of rendering", page, impl_->lastBound);
    else if (watch.stop == Stop::PathBound)
      pdfcore::error(-1, "Page %d holds a path too large to draw at %d dpi", page, dpi);
    return out;
  }
  SplashBitmap *bitmap = dev.getBitmap();
  if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) {
    watch.stop = Stop::Refused;
    return out;
  }
  out.width = pw;
  out.height = ph;
  out.pixels.assign(static_cast<size_t>(pw) * ph * 3, 0xff);
  const int cw = std::min(pw, bitmap->getWidth());
  const int ch = std::min(ph, bitmap->getHeight());
  const unsigned char *data = bitmap->getDataPtr();
  for (int y = 0; y < ch; ++y)
    std::memcpy(out.row(y), data + static_cast<size_t>(y) * bitmap->getRowSize(), static_cast<size_t>(cw) * 3);
  return out;
}

}  // namespace platform
