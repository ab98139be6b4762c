// Clustered-dot halftone screen.
#include "SplashRasterScreen.h"

#include <algorithm>
#include <numeric>

namespace pdfcore {

// Sizes below 1 become 1. Cells are ranked by the squared distance of their centres from the
// matrix centre. stable_sort keeps row-major order among equal distances.
SplashRasterScreen::SplashRasterScreen(int sizeA) : size(sizeA < 1 ? 1 : sizeA) {
  int n = size * size;
  std::vector<int> cells(n);
  std::iota(cells.begin(), cells.end(), 0);
  double c = size / 2.0;
  auto dist = [&](int k) {
    double dx = k % size + 0.5 - c, dy = k / size + 0.5 - c;
    return dx * dx + dy * dy;
  };
  std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return dist(a) < dist(b); });
  // The cells nearest the centre darken first: they get the highest thresholds.
  thresholds.assign(n, 0.0);
  // Rank r of n gets 1 - (r + 0.5) / n. For size 2 all four cells tie and get 0.875, 0.625, 0.375
  // and 0.125 in row-major order.
  for (int rank = 0; rank < n; ++rank) thresholds[cells[rank]] = 1.0 - (rank + 0.5) / n;
}

int SplashRasterScreen::test(int x, int y, double value) const {
  // % keeps the sign of x, so negative coordinates are wrapped into 0..size-1 below.
  int xx = x % size, yy = y % size;
  if (xx < 0) xx += size;
  if (yy < 0) yy += size;
  return value >= thresholds[yy * size + xx] ? 1 : 0;
}

}  // namespace pdfcore
