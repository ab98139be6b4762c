// Small bitmaps and paths for the rasteriser tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <splash/SplashBitmap.h>
#include <splash/SplashPath.h>
#include <splash/SplashPattern.h>

namespace rastertest {

// Returns an owned bitmap, 8-bit grey with top-down rows unless asked otherwise, with no alpha
// plane.
inline std::unique_ptr<SplashBitmap> makeBitmap(int w, int h, SplashColorMode mode = splashModeMono8,
                                                bool topDown = true) {
  return std::make_unique<SplashBitmap>(w, h, 1, mode, false, topDown);
}

// The caller owns the returned pattern. Channels that are not given are 0, so solid(0) is black in
// a grey bitmap.
inline SplashPattern *solid(unsigned char c0, unsigned char c1 = 0, unsigned char c2 = 0,
                            unsigned char c3 = 0) {
  SplashColor c = {c0, c1, c2, c3};
  return new SplashSolidColor(c);
}

// The first byte of pixel (x, y) (1-bit bitmaps: 0 or 1).
inline int pixel(SplashBitmap *bm, int x, int y) {
  // The row offset is widened to ptrdiff_t before the multiply, so large bitmaps do not overflow
  // int.
  const unsigned char *row = bm->getDataPtr() + static_cast<ptrdiff_t>(y) * bm->getRowSize();
  switch (bm->getMode()) {
  case splashModeMono1:
    // Eight pixels share a byte, with the leftmost in the high bit: x = 10 reads byte 1 and shifts
    // by 7 - 2 = 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  case splashModeMono8:
    return row[x];
  case splashModeRGB8:
  case splashModeBGR8:
    return row[3 * x];
  default:
    return row[4 * x];
  }
}

// Rows of a Mono8 bitmap as text: '#' for 0 (black ink), '.' for 255, '+' otherwise.
inline std::vector<std::string> picture(SplashBitmap *bm) {
  std::vector<std::string> rows;
  for (int y = 0; y < bm->getHeight(); ++y) {
    std::string r;
    for (int x = 0; x < bm->getWidth(); ++x) {
      int v = pixel(bm, x, y);
      r += v == 0 ? '#' : v == 255 ? '.' : '+';
    }
    rows.push_back(r);
  }
  return rows;
}

// Counts pixels whose first byte is 0, which is black ink in Mono8 and a clear bit in Mono1.
inline int countInk(SplashBitmap *bm) {
  int n = 0;
  for (int y = 0; y < bm->getHeight(); ++y)
    for (int x = 0; x < bm->getWidth(); ++x) n += pixel(bm, x, y) == 0;
  return n;
}

// Polygon path; closed when asked.
inline std::unique_ptr<SplashPath> polygon(const std::vector<std::pair<double, double>> &pts,
                                           bool closed = true) {
  auto p = std::make_unique<SplashPath>();
  for (size_t i = 0; i < pts.size(); ++i) {
    // The first point starts the subpath and every later point draws a line to it; an empty list
    // gives an empty path.
    if (i == 0)
      p->moveTo(pts[i].first, pts[i].second);
    else
      p->lineTo(pts[i].first, pts[i].second);
  }
  if (closed) p->close();
  return p;
}

inline std::unique_ptr<SplashPath> rect(double x0, double y0, double x1, double y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

}  // namespace rastertest
