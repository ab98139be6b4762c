/*
 * Copies hyperlink records field by field, because url is bound to the object's own uri and must
 * never refer into the source.
 */
#include "ZQPdfLink.h"

// url refers to this object's uri, so copying binds it anew.
ZQPdfLink::ZQPdfLink(const ZQPdfLink &other)
    : x0(other.x0), yTop(other.yTop), x1(other.x1), yBottom(other.yBottom),
      kind(other.kind), destLeft(other.destLeft), destTop(other.destTop),
      destPage(other.destPage), target(other.target), uri(other.uri), url(uri) {}

ZQPdfLink &ZQPdfLink::operator=(const ZQPdfLink &other) {
  x0 = other.x0;
  yTop = other.yTop;
  x1 = other.x1;
  yBottom = other.yBottom;
  kind = other.kind;
  destLeft = other.destLeft;
  destTop = other.destTop;
  destPage = other.destPage;
  target = other.target;
  // Copying uri is enough: url stays bound to this object's uri and so reads the new value.
  uri = other.uri;
  return *this;
}
