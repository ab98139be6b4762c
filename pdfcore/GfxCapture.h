// Records of what the graphics pass paints: paths, ruled rectangles and image boxes.
// They collect in the capture lists of GlobalSettings.
//
// Units: path segments and rules are device coordinates of the 100-dpi raster times
// GlobalSettings::captureScale, i.e. points from the page's top-left corner with y
// growing downwards. Image boxes stay in device pixels. Colour components are 0-255.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace pdfcore {

// How a line is drawn: whole, dotted or dashed (a dash array, or a row of short
// pieces), or as two thin parallel lines.
enum GfxLineStyle { kLineSolid = 0, kLineDotted = 1, kLineDashed = 2, kLineDouble = 3 };

// One segment of a captured path.
struct GfxPathSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // straight segment (kind 0)
  // Cubic curve (kind 1): start x, y, first control x, y, second control x, y, end x, y.
  double curvePoints[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int red = 0, green = 0, blue = 0;
  int kind = -1;  // 0 straight line, 1 cubic curve, -1 unset
  bool startsSubpath = false;  // the first segment of a subpath of the path
};

// Whether segment i of the segments starts a subpath: the first, one the capture marks so,
// or one that starts away from where the one before ends.
inline bool segmentStartsSubpath(const std::vector<GfxPathSegment> &segs, size_t i) {
  if (i == 0 || segs[i].startsSubpath) return true;
  const GfxPathSegment &a = segs[i - 1], &b = segs[i];
  const double ax = a.kind == 1 ? a.curvePoints[6] : a.x1, ay = a.kind == 1 ? a.curvePoints[7] : a.y1;
  const double bx = b.kind == 1 ? b.curvePoints[0] : b.x0, by = b.kind == 1 ? b.curvePoints[1] : b.y0;
  return ax != bx || ay != by;
}

// Calls take(x0, y0, x1, y1) with the bounds of each subpath of a path's straight segments
// in turn until it returns false; whether it took them all.
template <class Take>
bool eachSubpathBounds(const std::vector<GfxPathSegment> &segs, Take take) {
  for (size_t i = 0; i < segs.size();) {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    size_t j = i;
    do {
      const GfxPathSegment &s = segs[j];
      x0 = std::min({x0, s.x0, s.x1});
      x1 = std::max({x1, s.x0, s.x1});
      y0 = std::min({y0, s.y0, s.y1});
      y1 = std::max({y1, s.y0, s.y1});
      ++j;
    } while (j < segs.size() && !segmentStartsSubpath(segs, j));
    i = j;
    if (!take(x0, y0, x1, y1)) return false;
  }
  return true;
}

// One painted path of the page.
struct GfxPathRecord {
  // Painting kind: 0 "S", 1 "s", 2 "f"/"F", 3 "f*" and axial/radial shading fills,
  // 4 "B", 5 "b", 6 "B*", 7 "b*"; -1 until the raster device fills the record.
  int kind = -1;
  int red = 255, green = 255, blue = 255;
  // Points on the page: how wide the line paints across its pieces (their mean by length
  // where the matrix stretches one direction more than another).
  double lineWidth = 1.0;
  // A stroke's dash lengths and phase, points on the page; empty: solid.
  std::vector<double> dash;
  double dashPhase = 0;
  int lineCap = 0;  // a stroke's ends: 0 butt, 1 round, 2 projecting square
  // 0 ordinary path; 1 painted inside a shading fill; 3 axial shading fill bands.
  int shadingKind = -1;
  int order = 0;  // GlobalSettings::captureCounter when appended
  // One group per recording call (or per shading band): the 1-based numbers of the
  // segments that call added, ascending.
  std::vector<std::vector<int>> segmentGroups;
  std::vector<GfxPathSegment> segments;  // in path order
  // Set by the raster device when the clip hides the whole path: the record is not kept.
  bool clippedAway = false;
  int lineStyle = kLineSolid;  // a stroke's dash array
};

// One rectangle painted from an "re" path.
struct GfxRuleRecord {
  double x = 0, y = 0;           // first corner
  double width = 0, height = 0;  // signed extents
  // Filled in by table detection in its own copies; zero in the captured list.
  double boxLeft = 0, boxRight = 0, boxTop = 0, boxBottom = 0;
  double lineX0 = 0, lineY0 = 0, lineX1 = 0, lineY1 = 0;
  // 1 outlined box, 2 bar (one extent below 4 units), 3 filled box, -1 unclassified,
  // 0 dropped by table detection.
  int kind = -1;
  int fillRed = 0, fillGreen = 0, fillBlue = 0;  // kind 3
  int lineRed = 0, lineGreen = 0, lineBlue = 0;  // kinds 1 and 2
  bool snapLeft = false, snapRight = false, snapTop = false, snapBottom = false;
  int lineStyle = kLineSolid;  // kinds 1 and 2
  // A stroke bar's line width on the page, points (its box is at least a raster pixel
  // thick); 0: the box's own thickness.
  double lineWidth = 0;
};

// One box to cut from the raster: a drawn image's, or that of a stroke too wide to be a
// path or a rule's bar (SplashOutputDev::captureWideStroke), in device pixels.
struct GfxImageRecord {
  int width = 0, height = 0;
  int x = 0, y = 0;  // top-left corner
  int order = 0;     // GlobalSettings::captureCounter when appended
};

}  // namespace pdfcore
