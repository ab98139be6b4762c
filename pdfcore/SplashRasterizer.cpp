// Rasteriser: state stack, clip, fill and stroke.
#include "SplashRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SplashRasterXPath.h"
#include "StrokeCover.h"

namespace pdfcore {

namespace {

// Units of drawing work between two looks at the stop check: a fraction of a millisecond.
constexpr long kWorkPerCheck = 4096;

// True only for the exact identity matrix. Callers then measure lengths with a plain hypot and
// stroke with strokeOutlined instead of strokeOutlinedByPen.
bool devicePen(const double *pen) { return pen[0] == 1 && pen[1] == 0 && pen[2] == 0 && pen[3] == 1; }

// The pen's largest and smallest stretch of a length.
void penStretches(const double *pen, double *most, double *least) {
  // These are the singular values of the 2x2 pen. most² = (sum + sqrt(sum² − 4det²)) / 2, and
  // least = |det| / most, because the two stretches multiply to |det|. The max(0, …) absorbs
  // rounding that could make the product slightly negative. For example, pen {2,0,0,1} gives sum
  // 5, det 2, root 3, most 2 and least 1.
  const double a = pen[0], b = pen[1], c = pen[2], d = pen[3];
  const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double root = std::sqrt(std::max(0.0, (sum - 2 * det) * (sum + 2 * det)));
  const double most2 = (sum + root) / 2;
  *most = std::sqrt(most2);
  *least = most2 > 0 ? std::fabs(det) / *most : 0;
}

// The length in pen units of a device offset: |pen^-1 (dx, dy)|.
double penLength(const double *pen, double dx, double dy) {
  // The identity pen skips the inverse, so no division happens.
  if (devicePen(pen)) return std::hypot(dx, dy);
  const double det = pen[0] * pen[3] - pen[1] * pen[2];
  // The inverse is applied as the adjugate divided by |det|. For example, pen {2,0,0,1} and offset
  // (4,0) give hypot(4, 0) / 2 = 2 pen units. setStrokePen stores the identity instead of any pen
  // whose determinant is zero or not finite.
  return std::hypot(pen[3] * dx - pen[2] * dy, pen[0] * dy - pen[1] * dx) / std::fabs(det);
}

}  // namespace

// Bytes per pixel for each colour mode. A mode not listed here falls through to 1.
int rasterComponents(SplashColorMode mode) {
  switch (mode) {
  case splashModeMono1:
  case splashModeMono8:
    return 1;
  case splashModeRGB8:
  case splashModeBGR8:
    return 3;
  case splashModeXBGR8:
  case splashModeCMYK8:
    return 4;
  case splashModeDeviceN8:
    return static_cast<int>(splashMaxColorComps);
  }
  return 1;
}

// Copies the source colour into blend, one byte per component of the mode. dest is not read.
void copyBlend(SplashColorPtr src, SplashColorPtr dest, SplashColorPtr blend, SplashColorMode cm) {
  int n = rasterComponents(cm);
  for (int i = 0; i < n; ++i) blend[i] = src[i];
}

// With a null bitmap, the state is 0×0 and one component is assumed.
SplashRasterizer::SplashRasterizer(SplashBitmap *bitmapA)
    : bitmap(bitmapA),
      state(new SplashRasterState(bitmapA ? bitmapA->getWidth() : 0,
                                  bitmapA ? bitmapA->getHeight() : 0)),
      comps(bitmapA ? rasterComponents(bitmapA->getMode()) : 1) {}

SplashRasterizer::~SplashRasterizer() = default;  // the state unlinks its stack

// ---------------------------------------------------------------- state

void SplashRasterizer::pushState() {
  // The new top is a copy of the current state, and it owns the old top through next. The stack is
  // therefore a singly linked chain of unique_ptrs, with state always at its head.
  auto copy = std::make_unique<SplashRasterState>(*state);
  copy->next = std::move(state);
  state = std::move(copy);
}

SplashError SplashRasterizer::popState() {
  // The bottom state is never popped, so state never becomes null.
  if (!state->next) return splashErrNoSave;
  // next is moved out first. Assigning state destroys the old top, which still owns it.
  std::unique_ptr<SplashRasterState> below = std::move(state->next);
  state = std::move(below);
  return splashOk;
}

void SplashRasterizer::setStrokePattern(SplashPattern *pattern) { state->setStrokePattern(pattern); }
void SplashRasterizer::setFillPattern(SplashPattern *pattern) { state->setFillPattern(pattern); }
void SplashRasterizer::setBlendFunction(SplashBlendFunc func) { state->blendFunc = func; }
void SplashRasterizer::setStrokeAlpha(double alpha) { state->strokeAlpha = alpha; }
void SplashRasterizer::setFillAlpha(double alpha) { state->fillAlpha = alpha; }
void SplashRasterizer::setLineWidth(double width) { state->lineWidth = width; }

// A pen is kept only if it is non-null, its determinant is finite and nonzero, and the squared
// lengths of both columns, (m0,m1) and (m2,m3), are finite. Anything else stores the identity, so
// later divisions by the determinant see a usable value.
void SplashRasterizer::setStrokePen(const double *m) {
  const double det = m ? m[0] * m[3] - m[1] * m[2] : 0;
  const bool usable = m && det != 0 && std::isfinite(det) && std::isfinite(m[0] * m[0] + m[1] * m[1]) &&
                      std::isfinite(m[2] * m[2] + m[3] * m[3]);
  const double identity[4] = {1, 0, 0, 1};
  std::copy(usable ? m : identity, (usable ? m : identity) + 4, state->pen);
}
void SplashRasterizer::setLineCap(int cap) { state->lineCap = cap; }
void SplashRasterizer::setLineJoin(int join) { state->lineJoin = join; }
void SplashRasterizer::setMiterLimit(double limit) { state->miterLimit = limit; }

void SplashRasterizer::setFlatness(double flatness) {
  // The NaN test is needed because NaN < 1 is false.
  state->flatness = (flatness < 1 || std::isnan(flatness)) ? 1 : flatness;
}

void SplashRasterizer::setLineDash(const double *dash, int count, double phase) {
  state->setLineDash(dash, count, phase);
}

SplashPattern *SplashRasterizer::getStrokePattern() { return state->strokePattern.get(); }
SplashPattern *SplashRasterizer::getFillPattern() { return state->fillPattern.get(); }
SplashRasterScreen *SplashRasterizer::getScreen() { return state->screen.get(); }

// The clip lives in the current state, so popState undoes it.
SplashError SplashRasterizer::clipByPath(SplashPath *path, bool eo) {
  return state->clip.clipToPath(path, state->flatness, eo);
}

// The rasterizer takes the bitmap over, and reset releases the one held before.
void SplashRasterizer::setSoftMaskBitmap(SplashBitmap *mask) { softMask.reset(mask); }

// The work count restarts, so the new check first runs after a full kWorkPerCheck units.
void SplashRasterizer::setStopCheck(std::function<bool()> check) {
  stopCheck = std::move(check);
  workSinceCheck = 0;
}

// Once the check has returned true, stopped stays set and every later call returns true without
// calling it again. Work accumulates between calls: with one unit per row, the check runs once
// every 4096 rows.
bool SplashRasterizer::stopNow(long work) {
  if (stopped) return true;
  if (!stopCheck) return false;
  workSinceCheck += work;
  if (workSinceCheck < kWorkPerCheck) return false;
  workSinceCheck = 0;
  stopped = stopCheck();
  return stopped;
}

// ---------------------------------------------------------------- clear

void SplashRasterizer::clearToColor(const unsigned char *color) {
  // Skipped for a null bitmap or colour, and for missing data or an empty size.
  if (!bitmap || !color) return;
  int w = bitmap->getWidth(), h = bitmap->getHeight();
  int rowSize = bitmap->getRowSize();
  unsigned char *data = bitmap->getDataPtr();
  if (!data || w <= 0 || h <= 0) return;
  size_t rowBytes = static_cast<size_t>(std::abs(rowSize));
  // Lowest row in memory (bottom-up bitmaps have a negative row size).
  unsigned char *lowest = rowSize < 0 ? data + static_cast<ptrdiff_t>(h - 1) * rowSize : data;
  SplashColorMode mode = bitmap->getMode();
  if (mode == splashModeMono1) {
    // Mono1 packs several pixels into a byte, so any nonzero first component sets every bit. The
    // memset runs from the lowest row over |rowSize| × h bytes, covering row padding as well.
    std::memset(lowest, color[0] ? 0xFF : 0x00, rowBytes * h);
    return;
  }
  if (mode == splashModeMono8) {
    std::memset(lowest, color[0], rowBytes * h);
    return;
  }
  // When all components of the mode are equal, one memset fills the whole buffer. In XBGR8 this
  // includes the fourth byte.
  bool allEqual = true;
  for (int i = 1; i < comps; ++i) allEqual = allEqual && color[i] == color[0];
  if (allEqual) {
    std::memset(lowest, color[0], rowBytes * h);
    return;
  }
  // Otherwise pixels are written one by one. Each row is addressed from data with the signed
  // rowSize, so bottom-up bitmaps work too.
  for (int y = 0; y < h; ++y) {
    unsigned char *p = data + static_cast<ptrdiff_t>(y) * rowSize;
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < comps; ++i) *p++ = color[i];
  }
}

// ---------------------------------------------------------------- fill

SplashError SplashRasterizer::fill(SplashPath *path, bool eo) {
  // A missing or empty path is an error. After a stop, each path is only counted in pathsCut and
  // reported as drawn.
  if (!path || path->getLength() == 0) return splashErrEmptyPath;
  if (stopped) {
    ++pathsCut;
    return splashOk;
  }
  // Fills close every open subpath.
  SplashRasterXPath xpath(path, state->flatness, true);
  if (xpath.invalid) return splashErrEmptyPath;
  const SplashError result = scanFill(xpath, eo, state->fillPattern.get(), state->fillAlpha);
  // A fill cut short by the stop check during scanning is counted as well.
  if (stopped) ++pathsCut;
  return result;
}

SplashError SplashRasterizer::scanFill(SplashRasterXPath &xpath, bool eo, SplashPattern *pattern, double alpha) {
  // This is an error only when the source had no points at all. A path with points but no segments
  // falls through, finds the scanner empty and draws nothing.
  if (xpath.pointCount == 0 && xpath.segments.empty()) return splashErrEmptyPath;
  xpath.sort();
  SplashRasterScanner scanner(xpath, eo);
  if (scanner.isEmpty() || !bitmap) return splashOk;
  const SplashRasterClip &clip = state->clip;
  // The bounding box decides the mode. Entirely outside draws nothing. Entirely inside writes
  // spans without clip tests. A partial overlap trims each span to the clip box and tests it.
  SplashRasterClipResult boxRes =
      clip.testRect(scanner.getXMin(), scanner.getYMin(), scanner.getXMax(), scanner.getYMax());
  if (boxRes == rasterClipAllOutside) return splashOk;
  // Rows are limited to those shared with the clip and are visited in ascending order, the order
  // the scanner serves most cheaply.
  int y0 = std::max(scanner.getYMin(), clip.getYMinI());
  int y1 = std::min(scanner.getYMax(), clip.getYMaxI());
  std::vector<std::pair<int, int>> spans;
  for (int y = y0; y <= y1; ++y) {
    scanner.getSpans(y, spans);
    // Work is 1 per row plus 1 per 64 pixels of span width. For example, a row holding the span
    // 0..199 adds 1 + 199/64 = 4 units.
    long work = 1;
    for (auto sp : spans) {
      int x0 = sp.first, x1 = sp.second;
      if (boxRes == rasterClipAllInside) {
        writeSpan(x0, x1, y, pattern, alpha, true);
        work += (x1 - x0) / 64;
        continue;
      }
      x0 = std::max(x0, clip.getXMinI());
      x1 = std::min(x1, clip.getXMaxI());
      if (x1 < x0) continue;
      SplashRasterClipResult r = clip.testSpan(x0, x1, y);
      if (r == rasterClipAllOutside) continue;
      writeSpan(x0, x1, y, pattern, alpha, r == rasterClipAllInside);
      work += (x1 - x0) / 64;
    }
    // A stop leaves the fill partly drawn but still returns splashOk. The caller then counts it in
    // pathsCut.
    if (stopNow(work)) break;
  }
  return splashOk;
}

// Used for stroke outlines and join pieces, always with the even-odd rule. There is no empty-path
// or stopped pre-check here.
SplashError SplashRasterizer::fillPathEO(SplashPath *path, SplashPattern *pattern, double alpha) {
  SplashRasterXPath xpath(path, state->flatness, true);
  if (xpath.invalid) return splashErrEmptyPath;
  return scanFill(xpath, true, pattern, alpha);
}

// ---------------------------------------------------------------- stroke

SplashError SplashRasterizer::stroke(SplashPath *path) {
  // Strokes do not close open subpaths, so their free ends keep the open flags that caps depend
  // on.
  if (!path || path->getLength() == 0) return splashErrEmptyPath;
  if (stopped) {
    ++pathsCut;
    return splashOk;
  }
  SplashRasterXPath xpath(path, state->flatness, false);
  if (xpath.invalid || xpath.segments.empty()) return splashErrEmptyPath;
  // Dashing replaces the flattened path before the width is chosen.
  if (!state->lineDash.empty()) {
    SplashRasterXPath dashed;
    dashFlatPath(xpath, dashed);
    xpath = std::move(dashed);
  }
  double most, least;
  penStretches(state->pen, &most, &least);
  // A stroke whose widest device width is at most one pixel is drawn as one-pixel lines. For
  // example, width 0.5 under a pen stretching by 2 gives 1, which is thin. Wider strokes first try
  // to fill the clip box outright, then fall back to outlines.
  if (state->lineWidth * most <= 1) {
    strokeThin(xpath);
  } else if (!strokeOverClip(xpath)) {
    if (devicePen(state->pen))
      strokeOutlined(xpath);
    else
      strokeOutlinedByPen(xpath);
  }
  if (stopped) ++pathsCut;
  return splashOk;
}

// Returns true only after filling the whole clip box, which happens when the stroke surely covers
// it. Otherwise it draws nothing and returns false.
bool SplashRasterizer::strokeOverClip(const SplashRasterXPath &xpath) {
  const SplashRasterClip &clip = state->clip;
  // Dashes are runs of their own, each too short to cover the clip alone.
  if (clip.isEmpty() || !state->lineDash.empty()) return false;
  // The clip's pixels as one box.
  const double x0 = clip.getXMinI(), y0 = clip.getYMinI();
  // The clip's integer bounds are inclusive pixel indices, so +1 gives the far edges.
  const double x1 = clip.getXMaxI() + 1.0, y1 = clip.getYMaxI() + 1.0;
  // The disc the pen holds at least; ends and joins are those of the disc only when round.
  double most, least;
  penStretches(state->pen, &most, &least);
  // h is the radius of the disc that the pen's stroke always contains: the half width times the
  // smallest stretch.
  const double h = state->lineWidth / 2 * least;
  // h must reach across the box diagonal, and the negated test also rejects NaN. For example, a
  // 100×100 clip has diagonal ≈141.4, so an identity pen needs a width of at least ≈283.
  if (!(h >= std::hypot(x1 - x0, y1 - y0))) return false;  // every ordinary stroke
  // With another pen, joins (any segment not first in its subpath) and caps (any open end) match
  // the disc only when they are round, that is, style 1.
  if (!devicePen(state->pen)) {
    const bool joins = std::any_of(xpath.segments.begin(), xpath.segments.end(),
                                   [](const SplashRasterSegment &s) { return !(s.flags & rasterSegFirst); });
    const bool ends = std::any_of(xpath.segments.begin(), xpath.segments.end(),
                                  [](const SplashRasterSegment &s) { return (s.flags & rasterSegOpenEnd) != 0; });
    if ((joins && state->lineJoin != 1) || (ends && state->lineCap != 1)) return false;
  }
  // Each subpath is rebuilt as a polyline and closed when its last segment is not open-ended.
  StrokeLines lines;
  for (const SplashRasterSegment &s : xpath.segments) {
    if (s.flags & rasterSegFirst) lines.moveTo(s.x0, s.y0);
    lines.lineTo(s.x1, s.y1);
    if ((s.flags & rasterSegLast) && !(s.flags & rasterSegOpenEnd)) lines.close();
  }
  StrokeStyle style;
  style.halfWidth = h;
  style.cap = state->lineCap;
  style.join = state->lineJoin;
  style.miterLimit = state->miterLimit;
  // The box is filled only if strokeCoversBox confirms the covering.
  if (!strokeCoversBox(lines, style, {x0, y0, x1, y0, x1, y1, x0, y1})) return false;
  SplashPath box;
  box.moveTo(x0, y0);
  // The far edges sit half a pixel in. An edge exactly at x1 would touch column x1, because a fill
  // covers every pixel whose square meets its boundary. For example, with xMaxI 99, x1 is 100, and
  // the edge at 99.5 covers pixel 99 but not 100.
  box.lineTo(x1 - 0.5, y0);
  box.lineTo(x1 - 0.5, y1 - 0.5);
  box.lineTo(x0, y1 - 0.5);
  box.close();
  SplashRasterXPath boxPath(&box, 1, true);
  // The box is drawn with the stroke's pattern and alpha under the non-even-odd rule.
  scanFill(boxPath, false, state->strokePattern.get(), state->strokeAlpha);
  return true;
}

// Cuts the flattened path into the dash pattern's on pieces, measuring lengths in pen units. Each
// on piece becomes a run with open ends.
void SplashRasterizer::dashFlatPath(const SplashRasterXPath &in, SplashRasterXPath &out) {
  const std::vector<double> &dash = state->lineDash;
  const int n = static_cast<int>(dash.size());
  double total = 0;
  for (double d : dash) {
    // A single negative, NaN or infinite entry makes the whole stroke undashed.
    if (!(d >= 0) || !std::isfinite(d)) {  // negative or not a number: draw undashed
      out = in;
      return;
    }
    total += d;
  }
  // Lengths in the pen's units.
  const double *pen = state->pen;
  // A zero total draws undashed.
  if (!(total > 0) || !std::isfinite(total)) {
    out = in;
    return;
  }
  // The whole period: an odd count repeats with dashes and gaps swapped.
  const double period = n % 2 ? 2 * total : total;

  // Only what lies within reach of the clip is cut into dashes; the pattern passes over
  // the rest at once.
  const SplashRasterClip &clip = state->clip;
  double most, least;
  penStretches(pen, &most, &least);
  // Reach is how far the stroke can extend from its centre line: width × largest stretch × miter
  // limit (at least 1), plus a 2-pixel margin. For example, width 2, identity pen and miter limit
  // 10 give 22.
  const double reach = state->lineWidth * most * std::max(state->miterLimit, 1.0) + 2;
  // The clip's pixel box is grown by reach on every side.
  const double cx0 = clip.getXMinI() - reach, cy0 = clip.getYMinI() - reach;
  const double cx1 = clip.getXMaxI() + 1 + reach, cy1 = clip.getYMaxI() + 1 + reach;
  // The part [*t0, *t1] of a segment within reach; false when none.
  auto within = [&](const SplashRasterSegment &seg, double *t0, double *t1) {
    *t0 = 0;
    *t1 = 1;
    // Each box side bounds the segment's parameter t. Where p < 0 the segment enters, raising t0;
    // where p > 0 it leaves, lowering t1. A side it runs parallel to rejects it when q < 0. For
    // example, x from −50 to 50 with cx0 = 0 gives p = −100, q = −50 and t0 = 0.5.
    const double dx = seg.x1 - seg.x0, dy = seg.y1 - seg.y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {seg.x0 - cx0, cx1 - seg.x0, seg.y0 - cy0, cy1 - seg.y0};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) return false;
        continue;
      }
      const double t = q[k] / p[k];
      if (p[k] < 0)
        *t0 = std::max(*t0, t);
      else
        *t1 = std::min(*t1, t);
    }
    return *t0 <= *t1;
  };

  // More dash periods within reach than can be drawn sensibly draw undashed.
  double reachLength = 0;
  // Only the lengths lying within reach count toward the limit.
  for (const auto &seg : in.segments) {
    double t0, t1;
    if (within(seg, &t0, &t1)) reachLength += penLength(pen, seg.x1 - seg.x0, seg.y1 - seg.y0) * (t1 - t0);
  }
  // For example, a total of 1 with more than 1e6 pen units within reach draws undashed.
  if (!std::isfinite(reachLength) || reachLength / total > 1e6) {
    out = in;
    return;
  }

  // Pattern state: idx is the current entry, on says whether it draws, and d is the length left in
  // it.
  int idx = 0;
  bool on = true;
  double d = dash[0];
  // Moves the pattern on by a length: whole periods at once, then entry by entry (a zero
  // entry where it ends is passed over too).
  auto pass = [&](double length) {
    // Negative or NaN lengths leave the pattern where it is.
    if (!(length >= 0)) return;
    if (length < d) {
      d -= length;
      return;
    }
    length -= d;
    // After stepping past the current entry, whole periods are removed by fmod. Doubling the
    // period for an odd count makes on and off line up again. At most a period's worth of entries
    // remain to walk, and the guard bounds that walk. For example, with {2,1} at its start,
    // pass(7) leaves entry 0 on with 1 unit left.
    idx = (idx + 1) % n;
    on = !on;
    d = dash[idx];
    length = std::isfinite(length) ? std::fmod(length, period) : 0;
    for (int guard = 0; guard <= 2 * n + 2 && length >= d; ++guard) {
      length -= d;
      idx = (idx + 1) % n;
      on = !on;
      d = dash[idx];
    }
    // The clamp stops rounding from leaving a negative remainder.
    d = std::max(d - length, 0.0);
  };

  // The phase is brought into [0, period), and a non-finite phase becomes 0. For example, −1 with
  // period 3 becomes 2.
  double phase = state->lineDashPhase;
  if (!std::isfinite(phase)) phase = 0;
  phase = std::fmod(phase, period);
  if (phase < 0) phase += period;
  if (!(phase >= 0) || phase >= period) phase = 0;
  pass(phase);
  // Every subpath restarts the pattern from this post-phase state.
  const int startIdx = idx;
  const bool startOn = on;
  const double startD = d;

  // newRun means the next drawn piece begins a new run in out. subStartsOn says whether the
  // subpath's first run starts at its start point. subStart is that run's index in out.
  bool newRun = true;
  bool subStartsOn = startOn;
  size_t subStart = 0;
  // Ends the run drawn so far where the pattern passes over what the clip cannot show.
  auto breakRun = [&]() {
    // Closes the run in progress as a free end. subStartsOn is cleared so a closed subpath is not
    // joined across the skipped stretch.
    if (!newRun && !out.segments.empty())
      out.segments.back().flags |= static_cast<unsigned>(rasterSegLast | rasterSegOpenEnd);
    newRun = true;
    subStartsOn = false;
  };
  for (size_t i = 0; i < in.segments.size(); ++i) {
    const SplashRasterSegment &seg = in.segments[i];
    // A new subpath resets the pattern and the run bookkeeping.
    if (i == 0 || (seg.flags & rasterSegFirst)) {
      idx = startIdx;
      on = startOn;
      d = startD;
      newRun = true;
      subStartsOn = startOn;
      subStart = out.segments.size();
    }
    // The full segment length in pen units, used to move the pattern over the parts out of reach.
    const double whole = penLength(pen, seg.x1 - seg.x0, seg.y1 - seg.y0);
    double t0, t1;
    if (!within(seg, &t0, &t1)) {
      breakRun();
      pass(whole);
      continue;
    }
    // The stretch before t0 is skipped: the current run ends and the pattern moves on over it.
    if (t0 > 0) {
      breakRun();
      pass(whole * t0);
    }
    double x0 = seg.x0 + (seg.x1 - seg.x0) * t0, y0 = seg.y0 + (seg.y1 - seg.y0) * t0;
    const double endX = seg.x0 + (seg.x1 - seg.x0) * t1, endY = seg.y0 + (seg.y1 - seg.y0) * t1;
    // The subpath counts as ending here only if the segment's end lies within reach.
    const bool subpathEnds = (seg.flags & rasterSegLast) && t1 >= 1;
    double L = penLength(pen, endX - x0, endY - y0);
    // Each pass either finishes the segment inside the current entry or splits it where the entry
    // runs out. For example, with d = 3 and L = 5, the piece ends at t = 0.6, leaving L = 2 for
    // the next entry.
    for (;;) {
      double ex, ey;
      bool entryEnds, segDone;
      if (d >= L) {
        ex = endX;
        ey = endY;
        d -= L;
        // The subpath's end also closes the entry, so its last piece gets the last and open-end
        // flags even with length left in the entry.
        entryEnds = d == 0 || subpathEnds;
        segDone = true;
      } else {
        double t = d / L;
        ex = x0 + (endX - x0) * t;
        ey = y0 + (endY - y0) * t;
        L -= d;
        d = 0;
        entryEnds = true;
        segDone = false;
      }
      if (on) {
        unsigned flags = 0;
        if (newRun) flags |= rasterSegFirst | rasterSegOpenStart;
        if (entryEnds) flags |= rasterSegLast | rasterSegOpenEnd;
        out.addSegment(x0, y0, ex, ey, flags);
        newRun = false;
        // The last run of a closed subpath meets the run that began at its start
        // point: join them instead of capping both.
        if (segDone && subpathEnds && !(seg.flags & rasterSegOpenEnd) && subStartsOn &&
            subStart < out.segments.size() - 1) {
          out.segments[subStart].flags &= ~static_cast<unsigned>(rasterSegOpenStart);
          out.segments.back().flags &= ~static_cast<unsigned>(rasterSegOpenEnd);
        }
      }
      // Moves to the next entry, which flips on/off and begins a new run.
      if (entryEnds) {
        idx = (idx + 1) % n;
        d = dash[idx];
        on = !on;
        newRun = true;
      }
      if (segDone) break;
      x0 = ex;
      y0 = ey;
    }
    // The stretch after t1 is skipped in the same way as the one before t0.
    if (t1 < 1) {
      breakRun();
      pass(whole * (1 - t1));
    }
  }
}

// Draws each segment as a one-pixel-wide chain of pixels, row by row. Flags, caps and joins are
// ignored.
void SplashRasterizer::strokeThin(const SplashRasterXPath &xpath) {
  SplashPattern *pattern = state->strokePattern.get();
  const double alpha = state->strokeAlpha;
  const SplashRasterClip &clip = state->clip;
  for (const SplashRasterSegment &seg : xpath.segments) {
    // Work is 1 plus the rows crossed, capped at the clip's height.
    const double rows = std::min(std::fabs(seg.y1 - seg.y0), static_cast<double>(clip.getYMaxI() - clip.getYMinI()));
    if (stopNow(1 + static_cast<long>(rows))) return;
    int x0 = rasterFloor(seg.x0), y0 = rasterFloor(seg.y0);
    int x1 = rasterFloor(seg.x1), y1 = rasterFloor(seg.y1);
    // A segment within one row is a single span.
    if (y0 == y1) {
      if (x0 > x1) std::swap(x0, x1);
      SplashRasterClipResult r = clip.testSpan(x0, x1, y0);
      if (r != rasterClipAllOutside) writeSpan(x0, x1, y0, pattern, alpha, r == rasterClipAllInside);
      continue;
    }
    int xTop, yTop, xBot, yBot;
    double xTopU, xBotU;
    // The ends are ordered so that yTop ≤ yBot, keeping the unrounded x of each end.
    if (y0 < y1) {
      xTop = x0, yTop = y0, xBot = x1, yBot = y1, xTopU = seg.x0, xBotU = seg.x1;
    } else {
      xTop = x1, yTop = y1, xBot = x0, yBot = y0, xTopU = seg.x1, xBotU = seg.x0;
    }
    // The segment's pixel box decides whether per-pixel clipping is needed.
    SplashRasterClipResult r = clip.testRect(std::min(xTop, xBot), yTop, std::max(xTop, xBot), yBot);
    if (r == rasterClipAllOutside) continue;
    const bool noClip = r == rasterClipAllInside;
    const double dxdy = seg.dxdy, sx0 = seg.x0, sy0 = seg.y0;
    // The floored x where the line crosses device height y.
    auto xAt = [&](double y) { return rasterFloor((y - sy0) * dxdy + sx0); };
    // Rows strictly between the ends, limited to the clip's rows.
    int midA = std::max(yTop + 1, clip.getYMinI()), midB = std::min(yBot - 1, clip.getYMaxI());
    // A slope of more than one pixel of x per row draws a span in each row. Otherwise each row
    // gets one pixel.
    if (std::fabs(dxdy) > 1) {
      int xa = xAt(yTop + 1.0);
      // Moving right, each row runs from where the line enters it to the column before it enters
      // the next row. For example, (0.5,0.5)→(10.5,2.5) with dxdy 5 gives row 0: 0..2, row 1:
      // 3..7, row 2: 8..10.
      if (xBotU - xTopU > 0) {
        writeSpan(xTop, std::max(xTop, xa - 1), yTop, pattern, alpha, noClip);
        for (int y = midA; y <= midB; ++y) writeSpan(xAt(y), xAt(y + 1.0) - 1, y, pattern, alpha, noClip);
        if (yBot > yTop + 1) xa = xAt(yBot);
        writeSpan(xa, std::max(xBot, xa), yBot, pattern, alpha, noClip);
      } else {
        // The mirror case for moving left. The max and min keep each span from reversing.
        writeSpan(std::min(xTop, xa + 1), xTop, yTop, pattern, alpha, noClip);
        for (int y = midA; y <= midB; ++y) writeSpan(xAt(y + 1.0) + 1, xAt(y), y, pattern, alpha, noClip);
        if (yBot > yTop + 1) xa = xAt(yBot);
        writeSpan(xBot, std::max(xa, xBot), yBot, pattern, alpha, noClip);
      }
    } else {
      // Each middle row takes the pixel where the line enters that row.
      blendPixel(xTop, yTop, pattern, alpha, noClip);
      for (int y = midA; y <= midB; ++y) blendPixel(xAt(y), y, pattern, alpha, noClip);
      blendPixel(xBot, yBot, pattern, alpha, noClip);
    }
  }
}

namespace {

// Appends a clockwise arc (angles growing in device space, y down) from the current
// point to (x1, y1) around (xc, yc); a full circle when the two points coincide.
void arcCWTo(SplashPath &path, double x1, double y1, double xc, double yc) {
  // Nothing is appended without a current point.
  double x0, y0;
  if (!path.getCurPt(&x0, &y0)) return;
  double r = std::hypot(x0 - xc, y0 - yc);
  double a0 = std::atan2(y0 - yc, x0 - xc);
  double a1 = std::atan2(y1 - yc, x1 - xc);
  double sweep = a1 - a0;
  // A non-finite radius or angle appends nothing.
  if (!std::isfinite(sweep) || !std::isfinite(r)) return;  // a width or point that is no number
  while (sweep <= 1e-12) sweep += 2 * M_PI;
  // The sweep is forced into (0, 2π] and cut into pieces of at most a quarter turn each.
  int pieces = static_cast<int>(std::ceil(sweep / (M_PI / 2)));
  if (pieces < 1) pieces = 1;
  double step = sweep / pieces;
  // The cubic control-point distance for an arc of angle step, as a fraction of r. A quarter turn
  // gives ≈0.5523.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < pieces; ++i) {
    double b = a + step;
    double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    double ex = xc + r * cb, ey = yc + r * sb;
    // The last piece ends exactly on the target, so rounding leaves no gap.
    if (i == pieces - 1) {
      ex = x1;
      ey = y1;
    }
    path.curveTo(xc + r * (ca - k * sa), yc + r * (sa + k * ca), xc + r * (cb + k * sb),
                 yc + r * (sb - k * cb), ex, ey);
    a = b;
  }
}

// arcCWTo for a pen that is not device pixels: from the current point, (xc, yc) plus the
// pen offset (u0, v0), to the pen offset (u1, v1), turning in the pen's units.
void penArcTo(SplashPath &path, const double *pen, double xc, double yc, double u0, double v0, double u1,
              double v1) {
  // The arc is built on a circle of radius |(u0,v0)| in pen units, and each point is then mapped
  // through the pen around (xc, yc), which turns the circle into the pen's ellipse. The caller's
  // current point must already be the image of (u0,v0).
  const double r = std::hypot(u0, v0);
  const double a0 = std::atan2(v0, u0);
  double sweep = std::atan2(v1, u1) - a0;
  if (!std::isfinite(sweep) || !std::isfinite(r)) return;
  while (sweep <= 1e-12) sweep += 2 * M_PI;
  const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (M_PI / 2))));
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto x = [&](double u, double v) { return xc + pen[0] * u + pen[2] * v; };
  auto y = [&](double u, double v) { return yc + pen[1] * u + pen[3] * v; };
  double a = a0;
  for (int i = 0; i < pieces; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double p1u = r * (ca - k * sa), p1v = r * (sa + k * ca);
    const double p2u = r * (cb + k * sb), p2v = r * (sb - k * cb);
    const double eu = i == pieces - 1 ? u1 : r * cb, ev = i == pieces - 1 ? v1 : r * sb;
    path.curveTo(x(p1u, p1v), y(p1u, p1v), x(p2u, p2v), y(p2u, p2v), x(eu, ev), y(eu, ev));
    a = b;
  }
}

// The segment a join at the start of segment i turns from: the one before it, or for a
// subpath's first segment the one closing the subpath (none when it is open).
template <typename Segments>
const SplashRasterSegment *segmentBefore(const Segments &segs, size_t i) {
  // For a first segment, this scans forward for the first segment flagged last and not open-ended.
  if (segs[i].flags & rasterSegFirst) {
    for (size_t j = i + 1; j < segs.size(); ++j)
      if ((segs[j].flags & rasterSegLast) && !(segs[j].flags & rasterSegOpenEnd)) return &segs[j];
    return nullptr;
  }
  return i > 0 ? &segs[i - 1] : nullptr;
}

// A zero or non-finite length gives (0, 1), so the offsets below stay finite.
void unitDirection(const SplashRasterSegment &s, double *dx, double *dy) {
  double len = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  if (len == 0 || !std::isfinite(len)) {
    *dx = 0;
    *dy = 1;
  } else {
    *dx = (s.x1 - s.x0) / len;
    *dy = (s.y1 - s.y0) / len;
  }
}

}  // namespace

// Each segment is filled as its own quadrilateral with any caps. The join at its start point is
// filled as a separate piece, each with the even-odd rule.
void SplashRasterizer::strokeOutlined(const SplashRasterXPath &xpath) {
  SplashPattern *pattern = state->strokePattern.get();
  const double alpha = state->strokeAlpha;
  const double h = state->lineWidth / 2;
  const int cap = state->lineCap, join = state->lineJoin;
  const auto &segs = xpath.segments;
  double dxp = 0, dyp = 0;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (stopNow(1)) return;
    const SplashRasterSegment &s = segs[i];
    const double x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    double dx, dy;
    unitDirection(s, &dx, &dy);
    // Without a segment before, dxp and dyp keep the previous direction.
    if (const SplashRasterSegment *before = segmentBefore(segs, i)) unitDirection(*before, &dxp, &dyp);
    // (−wdy, wdx) and (wdy, −wdx) are the two side offsets of half width h.
    const double wdx = h * dx, wdy = h * dy, wdxp = h * dxp, wdyp = h * dyp;

    SplashPath outline;
    outline.moveTo(x0 - wdy, y0 + wdx);
    const bool openStart = (s.flags & rasterSegOpenStart) != 0;
    const bool openEnd = (s.flags & rasterSegOpenEnd) != 0;
    // Round caps sweep a half circle around the start, and square caps extend h backwards. For
    // example, (0,0)→(10,0) with h 2 and square caps gives (0,2), (−2,2), (−2,−2), (0,−2),
    // (10,−2), (12,−2), (12,2), (10,2).
    if (openStart && cap == 1) {
      arcCWTo(outline, x0 + wdy, y0 - wdx, x0, y0);
    } else if (openStart && cap == 2) {
      outline.lineTo(x0 - wdx - wdy, y0 + wdx - wdy);
      outline.lineTo(x0 - wdx + wdy, y0 - wdx - wdy);
      outline.lineTo(x0 + wdy, y0 - wdx);
    } else {
      outline.lineTo(x0 + wdy, y0 - wdx);
    }
    outline.lineTo(x1 + wdy, y1 - wdx);
    if (openEnd && cap == 2) {
      outline.lineTo(x1 + wdx + wdy, y1 - wdx + wdy);
      outline.lineTo(x1 + wdx - wdy, y1 + wdx + wdy);
      outline.lineTo(x1 - wdy, y1 + wdx);
    } else if (openEnd && cap == 1) {
      arcCWTo(outline, x1 - wdy, y1 + wdx, x1, y1);
    } else {
      outline.lineTo(x1 - wdy, y1 + wdx);
    }
    outline.lineTo(x0 - wdy, y0 + wdx);
    fillPathEO(&outline, pattern, alpha);
    if (stopped) return;

    // A free start takes a cap, not a join.
    if (openStart) continue;
    // dot is the cosine of the turn, and left picks the side of the outer corner from the sign of
    // the cross product.
    const double dot = dxp * dx + dyp * dy;
    const bool left = (dxp * dy) <= (dyp * dx);
    SplashPath joinPath;
    bool haveJoin = false;
    auto bevel = [&]() {
      if (left) {
        joinPath.lineTo(x0 - wdyp, y0 + wdxp);
        joinPath.lineTo(x0 - wdy, y0 + wdx);
      } else {
        joinPath.lineTo(x0 + wdyp, y0 - wdxp);
        joinPath.lineTo(x0 + wdy, y0 - wdx);
      }
    };
    if (join == 0) {
      // Nearly straight or fully reversed turns, within 0.01 of |dot| = 1, get no miter piece.
      if (std::fabs(std::fabs(dot) - 1) > 0.01) {
        joinPath.moveTo(x0, y0);
        // r = 1/cos²(θ/2), so √r is the miter length over the width, and q = tan(θ/2) sets the tip
        // back along the new direction. For example, a right angle gives √r ≈ 1.414 and q = 1.
        double r = 2 / (dot + 1);
        if (std::sqrt(r) <= state->miterLimit) {
          double q = std::sqrt(r - 1);
          if (left) {
            joinPath.lineTo(x0 - wdyp, y0 + wdxp);
            joinPath.lineTo(x0 - wdy - q * wdx, y0 + wdx - q * wdy);
            joinPath.lineTo(x0 - wdy, y0 + wdx);
          } else {
            joinPath.lineTo(x0 + wdyp, y0 - wdxp);
            joinPath.lineTo(x0 + wdy - q * wdx, y0 - wdx - q * wdy);
            joinPath.lineTo(x0 + wdy, y0 - wdx);
          }
        } else {
          bevel();
        }
        haveJoin = true;
      }
    } else if (join == 1) {
      joinPath.moveTo(x0 + wdy, y0 - wdx);
      arcCWTo(joinPath, x0 + wdy, y0 - wdx, x0, y0);
      haveJoin = true;
    } else if (join == 2) {
      // A bevel is the triangle from the centre to both outer side points.
      joinPath.moveTo(x0, y0);
      bevel();
      haveJoin = true;
    }
    if (haveJoin) fillPathEO(&joinPath, pattern, alpha);
  }
}

// Same construction as strokeOutlined, but with offsets in pen units mapped through the pen into
// device space.
void SplashRasterizer::strokeOutlinedByPen(const SplashRasterXPath &xpath) {
  SplashPattern *pattern = state->strokePattern.get();
  const double alpha = state->strokeAlpha;
  const double h = state->lineWidth / 2;
  const int cap = state->lineCap, join = state->lineJoin;
  const double *pen = state->pen;
  // Multiplying the adjugate by the determinant's sign gives a positive multiple of the inverse,
  // which keeps the direction from flipping.
  const double sign = pen[0] * pen[3] - pen[1] * pen[2] < 0 ? -1 : 1;
  // A segment's direction in pen units: the pen's inverse of it (its adjugate, which
  // stays finite for a nearly singular pen).
  auto direction = [&](const SplashRasterSegment &s, double *tx, double *ty) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double u = sign * (pen[3] * dx - pen[2] * dy), v = sign * (pen[0] * dy - pen[1] * dx);
    const double len = std::hypot(u, v);
    if (len == 0 || !std::isfinite(len)) {
      *tx = 0;
      *ty = 1;
    } else {
      *tx = u / len;
      *ty = v / len;
    }
  };
  // A device point plus a pen offset.
  auto px = [&](double x, double u, double v) { return x + pen[0] * u + pen[2] * v; };
  auto py = [&](double y, double u, double v) { return y + pen[1] * u + pen[3] * v; };
  // Pieces too narrow to fill a pixel are redrawn as one-pixel lines at the end.
  SplashRasterXPath hairs;  // pieces less than a pixel across, drawn as thin lines too
  const auto &segs = xpath.segments;
  double dxp = 0, dyp = 0;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (stopNow(1)) return;
    const SplashRasterSegment &s = segs[i];
    const double x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    double dx, dy;
    direction(s, &dx, &dy);
    if (const SplashRasterSegment *before = segmentBefore(segs, i)) direction(*before, &dxp, &dyp);
    const double wdx = h * dx, wdy = h * dy, wdxp = h * dxp, wdyp = h * dyp;

    SplashPath outline;
    outline.moveTo(px(x0, -wdy, wdx), py(y0, -wdy, wdx));
    auto lineTo = [&](SplashPath &path, double x, double y, double u, double v) {
      path.lineTo(px(x, u, v), py(y, u, v));
    };
    const bool openStart = (s.flags & rasterSegOpenStart) != 0;
    const bool openEnd = (s.flags & rasterSegOpenEnd) != 0;
    if (openStart && cap == 1) {
      penArcTo(outline, pen, x0, y0, -wdy, wdx, wdy, -wdx);
    } else if (openStart && cap == 2) {
      lineTo(outline, x0, y0, -wdx - wdy, wdx - wdy);
      lineTo(outline, x0, y0, -wdx + wdy, -wdx - wdy);
      lineTo(outline, x0, y0, wdy, -wdx);
    } else {
      lineTo(outline, x0, y0, wdy, -wdx);
    }
    lineTo(outline, x1, y1, wdy, -wdx);
    if (openEnd && cap == 2) {
      lineTo(outline, x1, y1, wdx + wdy, -wdx + wdy);
      lineTo(outline, x1, y1, wdx - wdy, wdx + wdy);
      lineTo(outline, x1, y1, -wdy, wdx);
    } else if (openEnd && cap == 1) {
      penArcTo(outline, pen, x1, y1, wdy, -wdx, -wdy, wdx);
    } else {
      lineTo(outline, x1, y1, -wdy, wdx);
    }
    lineTo(outline, x0, y0, -wdy, wdx);
    fillPathEO(&outline, pattern, alpha);
    if (stopped) return;
    // Its width across in pixels: the side offset at right angles to the piece, twice.
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double ox = px(0, -wdy, wdx), oy = py(0, -wdy, wdx);
    // The device width is twice the perpendicular distance of the side offset from the segment.
    // For example, pen {1,0,0,0.2}, h 1 and (0,0)→(10,0) give 2·|0·0 − 0.2·10| / 10 = 0.4, so it
    // joins the hairs. NaN also counts as narrow.
    if (len > 0 && std::isfinite(len) && !(2 * std::fabs(ox * (y1 - y0) - oy * (x1 - x0)) / len >= 1))
      hairs.addSegment(x0, y0, x1, y1, s.flags);

    if (openStart) continue;
    const double dot = dxp * dx + dyp * dy;
    const bool left = (dxp * dy) <= (dyp * dx);
    SplashPath joinPath;
    bool haveJoin = false;
    auto bevel = [&]() {
      if (left) {
        lineTo(joinPath, x0, y0, -wdyp, wdxp);
        lineTo(joinPath, x0, y0, -wdy, wdx);
      } else {
        lineTo(joinPath, x0, y0, wdyp, -wdxp);
        lineTo(joinPath, x0, y0, wdy, -wdx);
      }
    };
    if (join == 0) {
      if (std::fabs(std::fabs(dot) - 1) > 0.01) {
        joinPath.moveTo(x0, y0);
        const double r = 2 / (dot + 1);
        if (std::sqrt(r) <= state->miterLimit) {
          const double q = std::sqrt(r - 1);
          if (left) {
            lineTo(joinPath, x0, y0, -wdyp, wdxp);
            lineTo(joinPath, x0, y0, -wdy - q * wdx, wdx - q * wdy);
            lineTo(joinPath, x0, y0, -wdy, wdx);
          } else {
            lineTo(joinPath, x0, y0, wdyp, -wdxp);
            lineTo(joinPath, x0, y0, wdy - q * wdx, -wdx - q * wdy);
            lineTo(joinPath, x0, y0, wdy, -wdx);
          }
        } else {
          bevel();
        }
        haveJoin = true;
      }
    } else if (join == 1) {
      // Start and end offsets coincide, so this is a full pen ellipse.
      joinPath.moveTo(px(x0, wdy, -wdx), py(y0, wdy, -wdx));
      penArcTo(joinPath, pen, x0, y0, wdy, -wdx, wdy, -wdx);
      haveJoin = true;
    } else if (join == 2) {
      joinPath.moveTo(x0, y0);
      bevel();
      haveJoin = true;
    }
    if (haveJoin) fillPathEO(&joinPath, pattern, alpha);
  }
  // The hairs are drawn thin after all outlines.
  if (!hairs.segments.empty()) strokeThin(hairs);
}

}  // namespace pdfcore
