#include "TilingPeriod.h"

#include <algorithm>
#include <cmath>

namespace pdfcore {

namespace {

// One direction: the period's start and the cells, by index, whose span [lo, hi) moved by
// index times step reaches into [start, start + step). All in double until clamped.
bool placeAlong(double a, double b, double step, double &start, int &first, int &last) {
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(a) || !std::isfinite(b)) return false;
  const double lo = std::min(a, b), hi = std::max(a, b);
  start = (hi - lo) / step <= kMaxPeriodCells ? lo : std::clamp(0.0, lo, std::max(lo, hi - step));
  const double from = std::floor((start - hi) / step) + 1;
  const double to = std::ceil((start - lo) / step + 1) - 1;
  const double firstCell = std::clamp(from, 1.0 - kMaxPeriodCells, 1.0);
  const double lastCell = std::clamp(to, firstCell - 1, 1.0);  // below firstCell: no cell
  first = static_cast<int>(firstCell);
  last = static_cast<int>(lastCell);
  return true;
}

}  // namespace

bool placeTilingPeriod(const double bbox[4], double xStep, double yStep, TilingPeriod &period) {
  return placeAlong(bbox[0], bbox[2], xStep, period.x, period.ix0, period.ix1) &&
         placeAlong(bbox[1], bbox[3], yStep, period.y, period.iy0, period.iy1);
}

}  // namespace pdfcore
