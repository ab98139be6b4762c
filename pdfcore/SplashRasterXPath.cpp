// Flattening of SplashPath objects into line segments, and the scan converter.
#include "SplashRasterXPath.h"

#include <algorithm>
#include <cmath>

#include <splash/SplashPath.h>

namespace pdfcore {

namespace {

// Values are clamped to ±2^30 before the cast to int, so the cast stays in range.
constexpr double kIntLimit = 1073741824.0;  // 2^30
// With at most 10 halvings, a curve gives at most 1024 segments.
constexpr int kMaxCurveDepth = 10;

bool finitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Distance of (px, py) from the line through (ax, ay) and (bx, by) (from a when the
// two are the same point).
double lineDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(px - ax, py - ay);
  // The cross product divided by the chord length gives the perpendicular distance.
  return std::fabs((px - ax) * dy - (py - ay) * dx) / len;
}

}  // namespace

// This caps the segments of one path. Curve depth is lowered to stay under it.
size_t SplashRasterXPath::maxSegments = 2000000;

// NaN gives 0, and values at or past ±2^30 clamp to ±2^30. Otherwise the result is the floor, so
// -0.5 gives -1.
int rasterFloor(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -kIntLimit) return -static_cast<int>(kIntLimit);
  if (v >= kIntLimit) return static_cast<int>(kIntLimit);
  return static_cast<int>(std::floor(v));
}

void SplashRasterXPath::addSegment(double x0, double y0, double x1, double y1, unsigned flags) {
  SplashRasterSegment s;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  // dxdy is the x step per unit of y. Horizontal segments and overflowing ratios get 0; the
  // scanner takes a horizontal segment's x from its ends.
  s.dxdy = (y1 != y0) ? (x1 - x0) / (y1 - y0) : 0;
  if (!std::isfinite(s.dxdy)) s.dxdy = 0;
  s.flags = flags;
  segments.push_back(s);
}

SplashRasterXPath::SplashRasterXPath(SplashPath *path, double flatness, bool closeSubpaths) {
  if (!path) return;
  // A flatness below 1, or NaN, becomes 1, so splitting ends once both control points are within 1
  // unit of the chord.
  if (!(flatness >= 1)) flatness = 1;
  int n = path->getLength();
  pointCount = n;
  for (int i = 0; i < n; ++i) {
    double x, y;
    unsigned char f;
    path->getPoint(i, &x, &y, &f);
    // Any non-finite point marks the path invalid and leaves no segments. clipToPath and the
    // scanner check invalid before use.
    if (!finitePoint(x, y)) {
      invalid = true;
      return;
    }
  }

  // A path of many curves splits them less deep, so that it stays within maxSegments:
  // every point may start a straight segment, every curve at most 2^depth of them.
  int curves = 0;
  for (int k = 0; k < n; ++k) {
    double x, y;
    unsigned char f;
    path->getPoint(k, &x, &y, &f);
    if (f & splashPathCurve) ++curves;
  }
  curves /= 2;  // both control points carry the flag; the end point does not
  int maxDepth = kMaxCurveDepth;
  // With 1000 points and 5000 curves, depth 10 would allow 1000 + 5000 * 1024 > 2,000,000
  // segments. Depth drops until the total fits: depth 8 gives 1,281,000.
  while (maxDepth > 0 && curves > 0 &&
         static_cast<double>(n) + static_cast<double>(curves) * (1 << maxDepth) > static_cast<double>(maxSegments))
    --maxDepth;
  // The reserve counts 4 segments per curve, not the worst case, and never goes past the cap.
  segments.reserve(std::min(static_cast<size_t>(n) + static_cast<size_t>(curves) * 4, maxSegments));

  // The segments of one subpath are appended as they come, then flagged.
  size_t subStart = 0;
  auto add = [&](double x0, double y0, double x1, double y1) { addSegment(x0, y0, x1, y1, 0); };
  // Flags the first and last segments of the subpath, and marks open ends on an unclosed one. A
  // subpath that gave no segments gets no flags.
  auto flushSubpath = [&](bool closed) {
    if (subStart == segments.size()) return;
    segments[subStart].flags |= rasterSegFirst | (closed ? 0u : static_cast<unsigned>(rasterSegOpenStart));
    segments.back().flags |= rasterSegLast | (closed ? 0u : static_cast<unsigned>(rasterSegOpenEnd));
    subStart = segments.size();
  };

  int i = 0;
  // Each outer pass walks one subpath from its first point up to a point flagged last.
  while (i < n) {
    double sx, sy;
    unsigned char sf;
    path->getPoint(i, &sx, &sy, &sf);
    double cx = sx, cy = sy;
    bool closed = (sf & splashPathClosed) != 0;
    int j = i + 1;
    bool ended = (sf & splashPathLast) != 0;
    while (j < n && !ended) {
      double x, y;
      unsigned char f;
      path->getPoint(j, &x, &y, &f);
      // A curve needs two control points and an end point. A curve flag with fewer than three
      // points left is drawn as a straight line to that point.
      if ((f & splashPathCurve) && j + 2 < n) {
        double x2, y2, x3, y3;
        unsigned char f2, f3;
        path->getPoint(j + 1, &x2, &y2, &f2);
        path->getPoint(j + 2, &x3, &y3, &f3);
        // Subdivide with an explicit stack of (points, depth).
        struct Curve {
          double p[8];
          int depth;
        };
        std::vector<Curve> stack;
        // The points are the current point, the two control points and the end point.
        stack.push_back({{cx, cy, x, y, x2, y2, x3, y3}, 0});
        while (!stack.empty()) {
          Curve c = stack.back();
          stack.pop_back();
          const double *p = c.p;
          double d1 = lineDistance(p[2], p[3], p[0], p[1], p[6], p[7]);
          double d2 = lineDistance(p[4], p[5], p[0], p[1], p[6], p[7]);
          // The piece is flat enough when both control points lie within flatness of the chord, or
          // when the depth cap is reached. It then becomes one straight segment.
          if (c.depth >= maxDepth || std::max(d1, d2) <= flatness) {
            add(p[0], p[1], p[6], p[7]);
            continue;
          }
          // Midpoint subdivision at t = 0.5: (xm, ym) is the curve's point halfway along, shared
          // by both halves.
          double x01 = (p[0] + p[2]) / 2, y01 = (p[1] + p[3]) / 2;
          double x12 = (p[2] + p[4]) / 2, y12 = (p[3] + p[5]) / 2;
          double x23 = (p[4] + p[6]) / 2, y23 = (p[5] + p[7]) / 2;
          double xa = (x01 + x12) / 2, ya = (y01 + y12) / 2;
          double xb = (x12 + x23) / 2, yb = (y12 + y23) / 2;
          double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
          // Second half first so the first half is taken next.
          stack.push_back({{xm, ym, xb, yb, x23, y23, p[6], p[7]}, c.depth + 1});
          stack.push_back({{p[0], p[1], x01, y01, xa, ya, xm, ym}, c.depth + 1});
        }
        cx = x3;
        cy = y3;
        ended = (f3 & splashPathLast) != 0;
        if (f3 & splashPathClosed) closed = true;
        j += 3;
      } else {
        add(cx, cy, x, y);
        cx = x;
        cy = y;
        ended = (f & splashPathLast) != 0;
        if (f & splashPathClosed) closed = true;
        j += 1;
      }
    }
    // When closing for fills, a subpath that does not end at its start gets a closing segment and
    // counts as closed.
    if (closeSubpaths && subStart != segments.size() && (cx != sx || cy != sy)) {
      add(cx, cy, sx, sy);
      closed = true;
    }
    flushSubpath(closed);
    i = j;
  }
}

void SplashRasterXPath::sort() {
  // Segments are ordered by top y, then by left x. The sort is stable, so equal keys keep path
  // order.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const SplashRasterSegment &a, const SplashRasterSegment &b) {
                     double ay = std::min(a.y0, a.y1), by = std::min(b.y0, b.y1);
                     if (ay != by) return ay < by;
                     return std::min(a.x0, a.x1) < std::min(b.x0, b.x1);
                   });
}

SplashRasterScanner::SplashRasterScanner(const SplashRasterXPath &xpathA, bool eoA)
    : xpath(xpathA), eo(eoA) {
  const auto &segs = xpath.segments;
  if (segs.empty() || xpath.invalid) return;
  // The bounding box of all segment ends is floored to pixels and gives the scanner's row and
  // column range.
  double bxMin = segs[0].x0, bxMax = segs[0].x0, byMin = segs[0].y0, byMax = segs[0].y0;
  for (const auto &s : segs) {
    bxMin = std::min({bxMin, s.x0, s.x1});
    bxMax = std::max({bxMax, s.x0, s.x1});
    byMin = std::min({byMin, s.y0, s.y1});
    byMax = std::max({byMax, s.y0, s.y1});
  }
  xMin = rasterFloor(bxMin);
  xMax = rasterFloor(bxMax);
  yMin = rasterFloor(byMin);
  yMax = rasterFloor(byMax);
  empty = false;
  order.resize(segs.size());
  for (size_t i = 0; i < segs.size(); ++i) order[i] = static_cast<int>(i);
  // order lists the indices by top y, so rows scanned downward can take in segments incrementally.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::min(segs[a].y0, segs[a].y1) < std::min(segs[b].y0, segs[b].y1);
  });
}

void SplashRasterScanner::getSpans(int y, std::vector<std::pair<int, int>> &spans) {
  spans.clear();
  if (empty || y < yMin || y > yMax) return;
  const auto &segs = xpath.segments;
  // The active list only moves downward, so a row above the last one restarts from the first
  // segment.
  if (!started || y < lastRow) {
    active.clear();
    nextSeg = 0;
    started = true;
  }
  lastRow = y;
  const double top = y, bottom = static_cast<double>(y) + 1, centre = static_cast<double>(y) + 0.5;
  // Take in segments that start above the row's bottom edge.
  while (nextSeg < order.size()) {
    const auto &s = segs[order[nextSeg]];
    if (std::min(s.y0, s.y1) >= bottom) break;
    active.push_back(order[nextSeg]);
    ++nextSeg;
  }
  // Drop segments that end above the row.
  active.erase(std::remove_if(active.begin(), active.end(),
                              [&](int k) { return std::max(segs[k].y0, segs[k].y1) < top; }),
               active.end());

  intervals.clear();
  for (int k : active) {
    const auto &s = segs[k];
    double sMinY = std::min(s.y0, s.y1), sMaxY = std::max(s.y0, s.y1);
    double xa, xb;
    // A horizontal segment covers its whole x range.
    if (s.y0 == s.y1) {
      xa = s.x0;
      xb = s.x1;
    } else {
      // Otherwise the x range is where the segment crosses the row's band, clamped to its ends;
      // exact end points avoid rounding. (0,0)-(4,4) on row 1 gives x from 1 to 2, which is pixels
      // 1..2.
      double ya = std::max(sMinY, top), yb = std::min(sMaxY, bottom);
      xa = (ya == s.y0) ? s.x0 : (ya == s.y1) ? s.x1 : s.x0 + (ya - s.y0) * s.dxdy;
      xb = (yb == s.y0) ? s.x0 : (yb == s.y1) ? s.x1 : s.x0 + (yb - s.y0) * s.dxdy;
    }
    Interval iv;
    iv.x0 = rasterFloor(std::min(xa, xb));
    iv.x1 = rasterFloor(std::max(xa, xb));
    iv.count = 0;
    // Winding counts only at the row centre. A segment crossing y + 0.5 adds +1 when going down (y
    // growing) and -1 when going up. A segment whose top is on the centre counts, but one whose
    // bottom is on it does not, so a vertex there counts once.
    if (sMinY <= centre && centre < sMaxY) iv.count = (s.y1 > s.y0) ? 1 : -1;
    intervals.push_back(iv);
  }
  std::sort(intervals.begin(), intervals.end(),
            [](const Interval &a, const Interval &b) { return a.x0 < b.x0; });
  // Even-odd needs an odd count; non-zero needs any count other than 0.
  auto inside = [&](int count) { return eo ? (count & 1) != 0 : count != 0; };
  int count = 0;
  size_t i = 0;
  while (i < intervals.size()) {
    int sx0 = intervals[i].x0, sx1 = intervals[i].x1;
    count += intervals[i].count;
    ++i;
    // Intervals merge while they touch or overlap, or while the count so far is inside. The span
    // therefore covers the edges' pixels and the filled interior between them. Edges at 2..2 (+1)
    // and 7..7 (-1) give one span, 2..7.
    while (i < intervals.size() && (intervals[i].x0 <= sx1 + 1 || inside(count))) {
      sx1 = std::max(sx1, intervals[i].x1);
      count += intervals[i].count;
      ++i;
    }
    spans.emplace_back(sx0, sx1);
  }
}

}  // namespace pdfcore
