// Pictures, links, paths and tables: initial values and copies.
#include "ZQPdf/ZQPdf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
  EXPECT_EQ(page.columnLeft[kZQPdfMaxColumns - 1], 0);
  ZQPdfColumnLayout layout;
  EXPECT_EQ(layout.columnCount, 0);
  EXPECT_EQ(layout.columnRight[kZQPdfMaxColumns - 1], 0);
}

// Each record has a second name for one member; every way of copying must
// leave that name on the record's own member, not on the source's.
template <typename T, typename Check> void checkAliasAfterCopies(const T &source, Check check) {
  T copied(source);
  check(copied, source);
  T assigned;
  assigned = source;
  check(assigned, source);
  std::vector<T> grown;
  for (int i = 0; i < 20; ++i) // reallocations copy the elements
    grown.push_back(source);
  grown.erase(grown.begin());  // shifting assigns them
  for (const T &t : grown)
    check(t, source);
}

TEST(RecordAliases, SecondNamesStayOnTheirOwnRecord) {
  ZQPdfLink link;
  link.kind = ZQPdfLink::kUri;
  link.url = "http://example.org/";
  EXPECT_EQ(link.uri, "http://example.org/");
  checkAliasAfterCopies(link, [](const ZQPdfLink &l, const ZQPdfLink &src) {
    EXPECT_EQ(&l.url, &l.uri);
    EXPECT_EQ(l.uri, src.uri);
    EXPECT_EQ(l.kind, 3);
  });

  ZQPdfPathSegment seg;
  seg.kind = ZQPdfPathSegment::kCurve;
  for (int i = 0; i < 8; ++i)
    seg.curve[i] = i + 0.5;
  EXPECT_EQ(seg.curvePoints[7], 7.5);
  checkAliasAfterCopies(seg, [](const ZQPdfPathSegment &s, const ZQPdfPathSegment &src) {
    EXPECT_EQ(&s.curve[0], &s.curvePoints[0]);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(s.curvePoints[i], src.curvePoints[i]);
    EXPECT_EQ(s.kind, 1);
  });

  ZQPdfTableCell cell;
  cell.vmergeFirst = true;
  EXPECT_TRUE(cell.mergeFirst);
  cell.vmerge = true;
  EXPECT_TRUE(cell.mergeNext);
  checkAliasAfterCopies(cell, [](const ZQPdfTableCell &c, const ZQPdfTableCell &) {
    EXPECT_EQ(&c.vmergeFirst, &c.mergeFirst);
    EXPECT_EQ(&c.vmerge, &c.mergeNext);
    EXPECT_TRUE(c.mergeFirst && c.mergeNext);
  });
}

TEST(RecordCopies, TableCopyIsIndependentButSharesTexts) {
  ZQPdfText text;
  ZQPdfTable table;
  table.x = 100;
  table.gridPoints.resize(4);
  table.gridPoints[0].arms[TableCrossPoint::kRight] = true;
  ZQPdfTableCell cell;
  cell.texts = {&text};
  cell.fillColor = 0x00FF00;
  cell.hasFill = true;
  table.cells = {cell, cell};

  ZQPdfTable copy = table;
  copy.cells[0].fillColor = 0;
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
