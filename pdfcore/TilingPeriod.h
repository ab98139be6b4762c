// Where one period of a tiling pattern is drawn to find the colour the pattern averages to.
#pragma once

namespace pdfcore {

// A period in pattern space, from (x, y) one step across and one down, and the cells that
// reach into it: cell (i, j) is the pattern's content moved by i steps across and j down,
// for i from ix0 to ix1 and j from iy0 to iy1.
struct TilingPeriod {
  double x = 0, y = 0;
  int ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
};

// The period at the corner of the pattern's box, every cell reaching into it drawn, when
// the box is at most kMaxPeriodCells steps wide; a wider box tells little of where the
// content is, so the period is then placed at the origin of pattern space (kept inside
// the box), where the content starts. At most kMaxPeriodCells + 1 cells are drawn each way.
// False when a step is not positive or the box not finite.
bool placeTilingPeriod(const double bbox[4], double xStep, double yStep, TilingPeriod &period);

constexpr int kMaxPeriodCells = 8;

}  // namespace pdfcore
