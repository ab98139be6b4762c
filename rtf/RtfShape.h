// Word writer: a vector path as a line or freeform drawing shape.
#pragma once
#include <string>
#include <vector>

struct RtfShapeSegment {
  double x0 = 0, y0 = 0; // start, points, y downwards
  double x1 = 0, y1 = 0; // end
  double curve[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int kind = 0;          // 0 straight, 1 curved
  int red = 0, green = 0, blue = 0;
};

class RtfShape {
public:
  std::vector<RtfShapeSegment> segments;
  int kind = 0;          // painting operator: 0/1 stroke, 2-7 fill
  double lineWidth = 0;  // points
  int lineStyle = 0;     // 0 solid, 1 dotted, 2 dashed, 3 double (ZQPdfLineStyle)
  int red = 0, green = 0, blue = 0;

  // Empty when the shape is not written (a curved segment or an unknown kind).
  std::string toRtf() const;
  // The pSegmentInfo property line; empty without segments.
  std::string segmentInfo() const;
  // Bounding box in points; 0 without segments.
  double minX() const;
  double minY() const;
  double maxX() const;
  double maxY() const;
  bool allSegmentsStraight() const;
};
