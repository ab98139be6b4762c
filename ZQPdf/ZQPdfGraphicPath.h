// Vector paths of a page and their segments.
#pragma once
#include <cstddef>
#include <vector>

// How a line is drawn (the values of pdfcore::GfxLineStyle).
enum ZQPdfLineStyle { kSolidLine = 0, kDottedLine = 1, kDashedLine = 2, kDoubleLine = 3 };

// One segment; plain record.
struct ZQPdfPathSegment {
  enum { kUnset = -1, kLine = 0, kCurve = 1 };

  double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // start and end of a straight segment
  // Start, first control, second control and end point of a cubic curve.
  double curvePoints[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int red = 255, green = 255, blue = 255;
  int kind = kUnset; // 0 line, 1 curve, -1 unset
};

// The most dash lengths a line keeps.
constexpr std::size_t kMostLineDashes = 16;

// Dash lengths as a line keeps them: as given, or past kMostLineDashes their mean dash and
// gap (an odd count repeats with dashes and gaps swapped: each length is both).
inline std::vector<double> lineDashes(const std::vector<double> &dash) {
  if (dash.size() <= kMostLineDashes) return dash;
  double on = 0, off = 0;
  std::size_t ons = 0, offs = 0;
  for (std::size_t i = 0; i < dash.size(); ++i) {
    if (dash.size() % 2 || i % 2 == 0) on += dash[i], ++ons;
    if (dash.size() % 2 || i % 2 == 1) off += dash[i], ++offs;
  }
  return {on / static_cast<double>(ons), off / static_cast<double>(offs)};
}

// A vector path; plain record held by value in ZQPdfPage::graphicPaths.
struct ZQPdfGraphicPath {
  int kind = -1; // painting kind: 0 stroke, 1 close and stroke; -1 unset
  int red = 255, green = 255, blue = 255; // stroke colour
  double lineWidth = 1.0;                 // points on the page
  int lineStyle = kSolidLine;             // ZQPdfLineStyle: solid, dotted or dashed
  std::vector<double> dash;               // dash lengths, points on the page; empty: none known
  double dashPhase = 0;                   // points into the dash lengths where the line starts
  int lineCap = 0;                        // 0 butt, 1 round, 2 projecting square
  std::vector<ZQPdfPathSegment> segments; // drawing order
};
