// Drawing state of the rasteriser.
#include "SplashRasterState.h"

namespace pdfcore {

namespace {
// Each call makes a separate pattern, because the stroke and fill patterns each own theirs.
SplashPattern *solidBlack() {
  SplashColor black = {};
  return new SplashSolidColor(black);
}
}  // namespace

// Corners are floored, so for width 100 the clip covers columns 0..99.
SplashRasterState::SplashRasterState(int width, int height)
    : strokePattern(solidBlack()),
      fillPattern(solidBlack()),
      screen(new SplashRasterScreen(10)),
      clip(0, 0, width - 1.0, height - 1.0) {}

// Owned parts are deep-copied. The clip's copy shares its path masks with the original, since they
// are held by shared_ptr.
SplashRasterState::SplashRasterState(const SplashRasterState &o)
    : strokePattern(o.strokePattern ? o.strokePattern->copy() : nullptr),
      fillPattern(o.fillPattern ? o.fillPattern->copy() : nullptr),
      screen(o.screen ? o.screen->copy() : nullptr),
      blendFunc(o.blendFunc),
      strokeAlpha(o.strokeAlpha),
      fillAlpha(o.fillAlpha),
      lineWidth(o.lineWidth),
      pen{o.pen[0], o.pen[1], o.pen[2], o.pen[3]},
      lineCap(o.lineCap),
      lineJoin(o.lineJoin),
      miterLimit(o.miterLimit),
      flatness(o.flatness),
      lineDash(o.lineDash),
      lineDashPhase(o.lineDashPhase),
      clip(o.clip) {}

SplashRasterState::~SplashRasterState() {
  // Unlink the stack below iteratively: a deep stack must not recurse.
  std::unique_ptr<SplashRasterState> below = std::move(next);
  while (below) below = std::move(below->next);
}

void SplashRasterState::setStrokePattern(SplashPattern *pattern) {
  if (pattern) strokePattern.reset(pattern);
}

void SplashRasterState::setFillPattern(SplashPattern *pattern) {
  if (pattern) fillPattern.reset(pattern);
}

void SplashRasterState::setLineDash(const double *dash, int count, double phase) {
  // The dash is cleared first, so a null array or a count of 0 or less leaves no dash. The phase
  // is still set.
  lineDash.clear();
  if (dash && count > 0) lineDash.assign(dash, dash + count);
  lineDashPhase = phase;
}

}  // namespace pdfcore
