// Drawing state of the rasteriser: patterns, screen, blend function, alphas, line
// style, flatness, dash and clip. States form a stack through 'next'.
#pragma once

#include <memory>
#include <vector>

#include <splash/SplashPattern.h>
#include <splash/SplashTypes.h>

#include "SplashRasterClip.h"
#include "SplashRasterScreen.h"

namespace pdfcore {

class SplashRasterState {
public:
  // A new state for a width x height bitmap: solid black patterns, a screen of size
  // 10, alphas 1, line width 0, miter limit 10, flatness 1, no dash, clip rectangle
  // (0, 0)-(width-1, height-1).
  SplashRasterState(int width, int height);
  // A copy of another state (patterns, screen, dash and clip copied); 'next' is empty.
  explicit SplashRasterState(const SplashRasterState &other);
  SplashRasterState &operator=(const SplashRasterState &) = delete;
  ~SplashRasterState();

  // Takes the pattern over; a null pattern is ignored.
  void setStrokePattern(SplashPattern *pattern);
  void setFillPattern(SplashPattern *pattern);
  // Copies count entries (a negative count is 0).
  void setLineDash(const double *dash, int count, double phase);

  std::unique_ptr<SplashPattern> strokePattern;
  std::unique_ptr<SplashPattern> fillPattern;
  std::unique_ptr<SplashRasterScreen> screen;
  SplashBlendFunc blendFunc = nullptr;
  double strokeAlpha = 1;
  double fillAlpha = 1;
  double lineWidth = 0;
  // The stroke's pen: a line's width, its caps, joins and dash lengths are measured in
  // its units, and an offset (u, v) of them is (pen[0] u + pen[2] v, pen[1] u + pen[3] v)
  // in device pixels. A matrix that does not keep angles paints lines wider one way.
  double pen[4] = {1, 0, 0, 1};
  int lineCap = 0;   // 0 butt, 1 round, 2 projecting square
  int lineJoin = 0;  // 0 miter, 1 round, 2 bevel
  double miterLimit = 10;
  double flatness = 1;
  std::vector<double> lineDash;
  double lineDashPhase = 0;
  SplashRasterClip clip;

  std::unique_ptr<SplashRasterState> next;  // the state below on the stack
};

}  // namespace pdfcore
