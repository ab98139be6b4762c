// Clip region of the rasteriser: an integer rectangle plus clip paths.
#pragma once

#include <memory>
#include <utility>
#include <vector>

class SplashPath;

namespace pdfcore {

enum SplashRasterClipResult {
  rasterClipAllInside = 0,
  rasterClipAllOutside = 1,
  rasterClipPartial = 2,
};

class SplashRasterClip {
public:
  // Clip rectangle (x0, y0)-(x1, y1); the pixels covered are floor(x0)..floor(x1)
  // and floor(y0)..floor(y1).
  SplashRasterClip(double x0, double y0, double x1, double y1);
  SplashRasterClip(const SplashRasterClip &other);
  SplashRasterClip &operator=(const SplashRasterClip &other);
  ~SplashRasterClip();

  void resetToRect(double x0, double y0, double x1, double y1);
  // Intersects with the rectangle.
  void clipToRect(double x0, double y0, double x1, double y1);
  // Intersects with the area path fills (non-zero or even-odd) at this flatness.
  // A path with no segments leaves nothing visible (splashOk); one with a
  // non-finite coordinate leaves nothing visible and gives splashErrEmptyPath.
  int clipToPath(SplashPath *path, double flatness, bool eo);

  bool test(int x, int y) const;
  SplashRasterClipResult testRect(int xMin, int yMin, int xMax, int yMax) const;
  SplashRasterClipResult testSpan(int xMin, int xMax, int y) const;

  int getXMinI() const { return xMinI; }
  int getYMinI() const { return yMinI; }
  int getXMaxI() const { return xMaxI; }
  int getYMaxI() const { return yMaxI; }
  bool isEmpty() const { return xMaxI < xMinI || yMaxI < yMinI; }
  // True when (x, y) lies in every clip path (the rectangle is not tested).
  bool testPaths(int x, int y) const;
  int getNumPaths() const { return static_cast<int>(paths.size()); }

private:
  // The pixel spans of one clip path, per row of its (clamped) bounding box.
  struct PathMask {
    int yMin = 0, yMax = -1;
    int xMin = 0, xMax = -1;
    std::vector<std::vector<std::pair<int, int>>> rows;
  };
  void setEmpty();
  static bool maskHas(const PathMask &m, int x, int y);

  int xMinI, yMinI, xMaxI, yMaxI;
  std::vector<std::shared_ptr<const PathMask>> paths;  // shared between copies
};

}  // namespace pdfcore
