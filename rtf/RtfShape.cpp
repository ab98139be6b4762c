/*
 * Converts a path of straight segments, in points with y downwards, into an RTF drawing shape. A
 * single stroked segment becomes a line shape between its endpoints. Any other path becomes a
 * freeform shape: its box comes from minX through maxY, its vertices are offsets from the box's
 * top-left corner, and segmentInfo adds the path's segment list. Stroked kinds take no fill and
 * the last segment's colour; fill kinds take the shape's colour and no line. A curved segment, an
 * unknown kind or an empty path gives an empty string.
 */
#include "RtfShape.h"

#include <algorithm>
#include <cmath>

#include "RtfText.h"

namespace {

int packColor(int red, int green, int blue) {
  // Red is the low byte: (255, 128, 0) packs to 255 + 32768 = 33023. The mask keeps only each
  // component's low 8 bits, so 256 becomes 0.
  return (red & 255) + 256 * (green & 255) + 65536 * (blue & 255);
}

// Points become twips at 20 per point, e.g. 12.5 pt gives "250".
std::string twips(double points) { return std::to_string(truncateToInt(points * 20)); }

std::string property(const char *name, const std::string &value) {
  return std::string("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}\n";
}

// The line's dashing and, for a double line, its compound style.
std::string lineStyleProperties(int style) {
  // Office's dashes that scale with the line: dots as long as it is wide, dashes
  // three times that, gaps of one width.
  static const char *const kDashing[4] = {"0", "2", "1", "0"};
  // Any style outside 0 to 3 is written as solid; style 3 adds a lineStyle entry after its
  // dashing.
  const int s = style >= 0 && style <= 3 ? style : 0;
  std::string out = property("lineDashing", kDashing[s]);
  if (s == 3) out += property("lineStyle", "1");
  return out;
}

// Opens the shape group with its box in twips, anchored to the page; callers add the wrap settings
// and close it with "}}".
std::string head(int l, int t, int r, int b) {
  return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(l) + "\\shptop" + std::to_string(t) +
         "\\shpright" + std::to_string(r) + "\\shpbottom" + std::to_string(b) +
         "\\shpfhdr0\\shpbxpage\\shpbypage\n";
}

}  // namespace

// Scans both endpoints of every segment, seeded from the first segment, so 0 appears only when a
// point has it; the same holds for the other three bounds.
double RtfShape::minX() const {
  if (segments.empty()) return 0;
  double v = std::min(segments[0].x0, segments[0].x1);
  for (const auto &s : segments) v = std::min({v, s.x0, s.x1});
  return v;
}

double RtfShape::minY() const {
  if (segments.empty()) return 0;
  double v = std::min(segments[0].y0, segments[0].y1);
  for (const auto &s : segments) v = std::min({v, s.y0, s.y1});
  return v;
}

double RtfShape::maxX() const {
  if (segments.empty()) return 0;
  double v = std::max(segments[0].x0, segments[0].x1);
  for (const auto &s : segments) v = std::max({v, s.x0, s.x1});
  return v;
}

double RtfShape::maxY() const {
  if (segments.empty()) return 0;
  double v = std::max(segments[0].y0, segments[0].y1);
  for (const auto &s : segments) v = std::max({v, s.y0, s.y1});
  return v;
}

bool RtfShape::allSegmentsStraight() const {
  // An empty path counts as straight, so toRtf checks for segments separately.
  return std::all_of(segments.begin(), segments.end(),
                     [](const RtfShapeSegment &s) { return s.kind == 0; });
}

std::string RtfShape::segmentInfo() const {
  if (segments.empty()) return std::string();
  // n segments give n + 1 vertices.
  const size_t c = segments.size() + 1;
  const RtfShapeSegment &first = segments.front();
  const RtfShapeSegment &last = segments.back();
  // The path is closed when the last end lies within 0.01 pt of the first start on both axes.
  bool closed = std::fabs(first.x0 - last.x1) < 0.01 && std::fabs(first.y0 - last.y1) < 0.01;
  std::string entries = "16384;45824;";
  for (size_t i = 1; i < c; ++i) entries += "1;45824;";
  std::string out = "{\\sp{\\sn pSegmentInfo}{\\sv 2;";
  // There are two entries per vertex plus the ending, and one more when closed: three closed
  // segments give c = 4 and a count of 10.
  out += std::to_string(closed ? 2 * c + 2 : 2 * c + 1);
  out += ';';
  out += entries;
  out += closed ? "24577;32768}}\n" : "32768}}\n";
  return out;
}

std::string RtfShape::toRtf() const {
  if (!allSegmentsStraight()) return std::string();
  if (kind < 0 || kind > 7) return std::string();
  // Nothing to draw: left out.
  if (segments.empty()) return std::string();
  // Points become EMUs at 12700 per point: 1.5 pt gives 19050.
  const std::string lineWidthValue = std::to_string(truncateToInt(lineWidth * 12700));

  if ((kind == 0 || kind == 1) && segments.size() == 1) {
    const RtfShapeSegment &s = segments[0];
    // The box runs from the start to the end as given, with no reordering of its corners.
    std::string out = head(truncateToInt(s.x0 * 20), truncateToInt(s.y0 * 20),
                           truncateToInt(s.x1 * 20), truncateToInt(s.y1 * 20));
    out += "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz2\\shplid15300\n";
    out += property("shapeType", "20");
    out += property("fFlipH", "0");
    out += property("fFlipV", "0");
    out += property("shapePath", "4");
    out += property("fFillOK", "0");
    out += property("fLayoutInCell", "1");
    out += property("lineColor", "0");
    out += property("lineWidth", lineWidthValue);
    out += property("lineColor", std::to_string(packColor(s.red, s.green, s.blue)));
    out += lineStyleProperties(lineStyle);
    out += property("posrelh", "1");
    out += property("posrelv", "1");
    out += property("fArrowheadsOK", "1");
    out += property("fBehindDocument", "1");
    out += "}}\n";
    return out;
  }

  const double x0 = minX(), y0 = minY(), x1 = maxX(), y1 = maxY();
  // Offsets are in twips from the box's corner: with minX 100 pt, x 112.5 pt gives "250".
  auto vx = [x0](double v) { return std::to_string(truncateToInt((v - x0) * 20)); };
  auto vy = [y0](double v) { return std::to_string(truncateToInt((v - y0) * 20)); };
  std::string vertices = "{\\sv 8;" + std::to_string(segments.size() + 1);
  vertices += ";(" + vx(segments[0].x0) + "," + vy(segments[0].y0) + ")";
  // After the first segment's start, only each segment's end is written, so every segment is drawn
  // from the previous segment's end.
  for (const auto &s : segments) vertices += ";(" + vx(s.x1) + "," + vy(s.y1) + ")";
  vertices += "}";

  const bool stroked = kind == 0 || kind == 1;
  std::string out = head(truncateToInt(x0 * 20), truncateToInt(y0 * 20), truncateToInt(x1 * 20),
                         truncateToInt(y1 * 20));
  out += stroked ? "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz4\n" : "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz3\n";
  out += property("shapeType", "0");
  out += property("fFlipH", "0");
  out += property("fFlipV", "0");
  // The geometry size in twips matches the units of the vertices.
  out += property("geoRight", twips(x1 - x0));
  out += property("geoBottom", twips(y1 - y0));
  out += property("posrelh", "1");
  out += property("posrelv", "1");
  out += property("shapePath", "4");
  out += "{\\sp{\\sn pVerticies}" + vertices + "}\n";
  out += segmentInfo();
  out += property("fFillOK", "1");
  out += property("fFilled", "1");
  if (stroked) {
    // A stroked path takes its line colour from the last segment.
    const RtfShapeSegment &last = segments.back();
    out += property("fillColor", "0");
    out += property("fillOpacity", "0");
    out += property("lineWidth", lineWidthValue);
    out += property("lineColor", std::to_string(packColor(last.red, last.green, last.blue)));
  } else {
    // A filled path uses the shape's own colour and turns its outline off.
    out += property("fillColor", std::to_string(packColor(red, green, blue)));
    out += property("lineWidth", lineWidthValue);
    out += property("fLine", "0");
  }
  out += lineStyleProperties(lineStyle);
  out += property("fArrowheadsOK", "1");
  out += property("fLayoutInCell", "1");
  out += property("fBehindDocument", "1");
  out += "}}\n";
  return out;
}
