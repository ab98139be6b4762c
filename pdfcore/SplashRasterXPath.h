// Flattened paths (line segments only) and their scan converter.
//
// Pixel coverage: pixel (x, y) is the half-open square [x, x+1) x [y, y+1); a fill
// covers every pixel whose square meets the filled region or its boundary. There is
// no anti-aliasing.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class SplashPath;

namespace pdfcore {

// Segment flags.
enum : unsigned {
  rasterSegFirst = 0x01,      // first segment of a subpath
  rasterSegLast = 0x02,       // last segment of a subpath
  rasterSegOpenStart = 0x04,  // the start point is a free end (takes a cap)
  rasterSegOpenEnd = 0x08,    // the end point is a free end
};

struct SplashRasterSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double dxdy = 0;  // change of x per unit of y (0 for horizontal segments)
  unsigned flags = 0;
};

class SplashRasterXPath {
public:
  SplashRasterXPath() = default;
  // Segments a flattened path of fewer points holds at most (48 bytes each, and as
  // many again while they are sorted). Tests lower it.
  static size_t maxSegments;

  // Flattens path with the given flatness (values below 1 count as 1). closeSubpaths
  // adds a closing segment to every open subpath (for fills). Curves are split at
  // most 10 times deep, less in a path of so many curves that it would hold more than
  // maxSegments. A path holding a non-finite coordinate gives no segments and sets
  // 'invalid'.
  SplashRasterXPath(SplashPath *path, double flatness, bool closeSubpaths);

  // Appends one segment (computes dxdy).
  void addSegment(double x0, double y0, double x1, double y1, unsigned flags);
  // Orders segments by their smaller y (then smaller x).
  void sort();

  std::vector<SplashRasterSegment> segments;
  bool invalid = false;
  int pointCount = 0;  // points of the source path
};

// Turns a flattened path into horizontal pixel spans, row by row.
class SplashRasterScanner {
public:
  // The xpath must stay alive while the scanner is used.
  SplashRasterScanner(const SplashRasterXPath &xpath, bool eo);

  bool isEmpty() const { return empty; }
  // Integer bounding box of the covered pixels (clamped to +-2^30).
  int getXMin() const { return xMin; }
  int getYMin() const { return yMin; }
  int getXMax() const { return xMax; }
  int getYMax() const { return yMax; }

  // The spans (x0, x1 inclusive, ascending, disjoint) of row y. Rows are cheapest
  // when asked in ascending order.
  void getSpans(int y, std::vector<std::pair<int, int>> &spans);

private:
  const SplashRasterXPath &xpath;
  bool eo;
  bool empty = true;
  int xMin = 0, yMin = 0, xMax = -1, yMax = -1;
  std::vector<int> order;   // segment indexes sorted by smaller y
  std::vector<int> active;  // segments that may meet the current row
  std::size_t nextSeg = 0;
  int lastRow = 0;
  bool started = false;
  struct Interval {
    int x0, x1;
    int count;  // winding contribution at the row's centre line
  };
  std::vector<Interval> intervals;
};

// Float to int: rounded down, clamped to +-2^30 (NaN gives 0).
int rasterFloor(double v);

}  // namespace pdfcore
