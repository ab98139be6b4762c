#include "ZQPdfTable.h"

// vmergeFirst and vmerge refer to this object's flags, so copying binds them
// anew. The text pointers are shared, never owned.
ZQPdfTableCell::ZQPdfTableCell(const ZQPdfTableCell &other)
    : x0(other.x0), y0(other.y0), x1(other.x1), y1(other.y1), row(other.row),
      column(other.column), width(other.width), height(other.height),
      columnSpan(other.columnSpan), rowSpan(other.rowSpan), texts(other.texts),
      fillColor(other.fillColor), borderColor(other.borderColor),
      hasFill(other.hasFill), mergeFirst(other.mergeFirst),
      mergeNext(other.mergeNext), vmergeFirst(mergeFirst), vmerge(mergeNext) {}

ZQPdfTableCell &ZQPdfTableCell::operator=(const ZQPdfTableCell &other) {
  x0 = other.x0;
  y0 = other.y0;
  x1 = other.x1;
  y1 = other.y1;
  row = other.row;
  column = other.column;
  width = other.width;
  height = other.height;
  columnSpan = other.columnSpan;
  rowSpan = other.rowSpan;
  texts = other.texts;
  fillColor = other.fillColor;
  borderColor = other.borderColor;
  hasFill = other.hasFill;
  mergeFirst = other.mergeFirst;
  mergeNext = other.mergeNext;
  return *this;
}
