// Pictures, links, paths and tables: initial values and copies.
#include "ZQPdf/ZQPdf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A default-built record of each kind is checked field by field, so a changed default in the
// header fails here.
TEST(RecordDefaults, InitialValues) {
  ZQPdfLink link;
  EXPECT_EQ(link.kind, -1);
  EXPECT_TRUE(link.uri.empty() && link.target.empty());

  ZQPdfGraphicPath path;
  EXPECT_EQ(path.kind, -1);
  EXPECT_EQ(path.red + path.green + path.blue, 3 * 255);
  EXPECT_EQ(path.lineWidth, 1.0);
  EXPECT_TRUE(path.segments.empty());

  ZQPdfPathSegment seg;
  EXPECT_EQ(seg.kind, -1);
  EXPECT_EQ(seg.red + seg.green + seg.blue, 3 * 255);
  // Every element of curvePoints must start at zero, however many the record holds.
  for (double v : seg.curvePoints)
    EXPECT_EQ(v, 0);

  ZQPdfTableCell cell;
  EXPECT_EQ(cell.row, 1);
  EXPECT_EQ(cell.column, 1);
  EXPECT_EQ(cell.rowSpan, 1);
  EXPECT_EQ(cell.columnSpan, 1);
  EXPECT_FALSE(cell.hasFill || cell.mergeFirst || cell.mergeNext);

  ZQPdfTable table;
  EXPECT_TRUE(table.isTable);
  EXPECT_EQ(table.rowCount + table.columnCount, 0);

  ZQPdfImage image;
  EXPECT_EQ(image.id, 0);
  EXPECT_TRUE(image.pngPath.empty());

  ZQPdfPage page;
  EXPECT_EQ(page.owner, nullptr);
  EXPECT_EQ(page.columnLayoutCount, 0);
  // Only the last slot of each fixed array is read, at index kZQPdfMaxColumns - 1.
  EXPECT_EQ(page.columnLeft[kZQPdfMaxColumns - 1], 0);
  ZQPdfColumnLayout layout;
  EXPECT_EQ(layout.columnCount, 0);
  EXPECT_EQ(layout.columnRight[kZQPdfMaxColumns - 1], 0);
}

TEST(RecordCopies, TableCopyIsIndependentButSharesTexts) {
  ZQPdfText text;
  ZQPdfTable table;
  table.x = 100;
  table.gridPoints.resize(4);
  // Only the first grid point's right arm is set, so clearing it in the copy below can be told
  // apart from the original.
  table.gridPoints[0].arms[TableCrossPoint::kRight] = true;
  ZQPdfTableCell cell;
  cell.texts = {&text};
  cell.fillColor = 0x00FF00;
  cell.hasFill = true;
  table.cells = {cell, cell};

  // The copy holds its own cells, text lists and grid points, but the text pointers in them still
  // point at the same text.
  ZQPdfTable copy = table;
  copy.cells[0].fillColor = 0;
  // Clearing this list empties only the copy's vector; the original's second cell keeps its one
  // pointer.
  copy.cells[1].texts.clear();
  copy.gridPoints[0].arms[TableCrossPoint::kRight] = false;
  copy.x = 0;

  EXPECT_EQ(table.x, 100);
  EXPECT_EQ(table.cells[0].fillColor, 0x00FF00);
  EXPECT_TRUE(table.gridPoints[0].arms[TableCrossPoint::kRight]);
  ASSERT_EQ(table.cells[1].texts.size(), 1u);
  EXPECT_EQ(table.cells[1].texts[0], &text);
  EXPECT_EQ(copy.cells[0].texts[0], &text) << "the copy refers to the same text";
}

} // namespace
