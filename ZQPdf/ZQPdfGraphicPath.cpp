/*
 * Copies path segments field by field. The copy constructor binds curve to the new segment's own
 * curvePoints, so a copy never reads the source's points.
 */
#include "ZQPdfGraphicPath.h"

#include <algorithm>

// curve refers to this object's curvePoints, so copying binds it anew.
ZQPdfPathSegment::ZQPdfPathSegment(const ZQPdfPathSegment &other)
    : x0(other.x0), y0(other.y0), x1(other.x1), y1(other.y1), curve(curvePoints),
      red(other.red), green(other.green), blue(other.blue), kind(other.kind) {
  std::copy(other.curvePoints, other.curvePoints + 8, curvePoints);
}

ZQPdfPathSegment &ZQPdfPathSegment::operator=(const ZQPdfPathSegment &other) {
  x0 = other.x0;
  y0 = other.y0;
  x1 = other.x1;
  y1 = other.y1;
  // Assignment leaves curve as it is and copies only the eight curve values it reads.
  std::copy(other.curvePoints, other.curvePoints + 8, curvePoints);
  red = other.red;
  green = other.green;
  blue = other.blue;
  kind = other.kind;
  return *this;
}
