// Halftone screen of the rasteriser: a square threshold matrix that turns a grey
// value into a bit for 1-bit targets.
#pragma once

#include <vector>

namespace pdfcore {

class SplashRasterScreen {
public:
  // A clustered-dot screen of size x size cells (size at least 1).
  explicit SplashRasterScreen(int size = 10);

  SplashRasterScreen *copy() const { return new SplashRasterScreen(*this); }
  int getSize() const { return size; }

  // 1 when the grey value (0 black .. 1 white) is at or above the threshold of the
  // cell under device pixel (x, y), else 0.
  int test(int x, int y, double value) const;

private:
  int size;
  std::vector<double> thresholds;  // row-major, each in (0, 1)
};

}  // namespace pdfcore
