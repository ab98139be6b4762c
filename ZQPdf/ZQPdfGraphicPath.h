// Vector paths of a page and their segments.
#pragma once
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
