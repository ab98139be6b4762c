#include <gtest/gtest.h>

#include "XlsxPageGrid.h"
#include "XlsxTestSupport.h"

using namespace xlsxtest;

namespace {

const char kSong[] = "\xE5\xAE\x8B\xE4\xBD\x93";

// A text whose box spans x0..x1 on the line with top y (10 points high).
TextSpec at(const std::string &text, double x0, double x1, double y = 100) {
  return TextSpec{text, x0, y, x1, y + 10};
}

std::vector<std::string> texts(const PageTextGrid &grid) { return grid.cellTexts; }

struct CellShape {
  int first, last, row;
  std::string text;
  bool operator==(const CellShape &o) const {
    return first == o.first && last == o.last && row == o.row && text == o.text;
  }
};
std::ostream &operator<<(std::ostream &os, const CellShape &c) {
  return os << "{" << c.first << ".." << c.last << " r" << c.row << " '" << c.text << "'}";
}
std::vector<CellShape> shapes(const PageTextGrid &grid) {
  std::vector<CellShape> out;
  for (const GridCell &c : grid.cells) out.push_back({c.firstColumn, c.lastColumn, c.row, c.text});
  return out;
}

TEST(XlsxPageGrid, PageWithoutTextsHasNoRowsEdgesOrCells) {
  ZQPdf doc;
  const PageTextGrid grid = makePageTextGrid(*addPage(doc));
  EXPECT_EQ(0, grid.rowCount());
  EXPECT_EQ(-1, grid.columnCount());
  EXPECT_TRUE(grid.cells.empty());
  EXPECT_TRUE(grid.cellStyles.empty());
}

TEST(XlsxPageGrid, TextsOnTheSamePositionKeyAreLeftOutButGiveTheirLeftEdge) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc);
  addText(page, at("first", 50, 90))->baseline = 108.2;
  addText(page, at("second", 50, 95))->baseline = 108.7; // same band, same xMin
  addText(page, at("third", 130, 160))->baseline = 108.2;
  const PageTextGrid grid = makePageTextGrid(page);
  EXPECT_EQ(2u, grid.orderedTexts.size());
  EXPECT_EQ((std::vector<std::string>{"first", "third"}), texts(grid));
  EXPECT_EQ((std::set<double>{50, 130}), grid.leftEdges);
}

TEST(XlsxPageGrid, RowsJoinTheTextHandledJustBefore) {
  struct Case {
    const char *name;
    double pTop, pBottom, pBase, tTop, tBottom, tBase;
    int rows;
  };
  const Case cases[] = {
      {"equal baselines, tops apart", 100, 110, 108, 140, 150, 108, 1},
      {"tops truncate alike", 100.2, 110, 108, 100.9, 112, 109, 1},
      {"lower top within half the height plus 2", 100, 110, 108, 106.9, 117, 115, 1},
      {"lower top at half the height plus 2", 100, 110, 108, 107, 117, 115, 2},
      {"higher top of a taller text reaching down", 100, 110, 108, 95, 120, 118, 1},
      {"higher top of a text too short to reach", 100, 110, 108, 90, 96, 109, 2},
  };
  for (const Case &c : cases) {
    ZQPdf doc;
    ZQPdfPage &page = *addPage(doc);
    addText(page, TextSpec{"p", 10, c.pTop, 40, c.pBottom})->baseline = c.pBase;
    addText(page, TextSpec{"t", 200, c.tTop, 240, c.tBottom})->baseline = c.tBase;
    EXPECT_EQ(c.rows, makePageTextGrid(page).rowCount()) << c.name;
  }
}

TEST(XlsxPageGrid, ColumnEdgesKeepLeftEdgesAtLeast20PointsApart) {
  struct Case {
    const char *name;
    std::vector<double> lefts;
    double width;
    std::vector<double> edges;
  };
  const Case cases[] = {
      {"50, 60, 75", {50, 60, 75}, 300, {50, 75, 300}},
      {"exactly 20 apart", {50, 70}, 300, {50, 70, 300}},
      {"right edge close to the last left edge", {10, 285}, 300, {10, 285}},
      {"texts reach past the page", {10}, 5, {10, 80.1}},
  };
  for (const Case &c : cases) {
    ZQPdf doc;
    ZQPdfPage &page = *addPage(doc, c.width);
    double y = 100;
    for (double x : c.lefts) addText(page, at("x", x, x + 10 + (c.width < 10 ? 60 : 0), y += 30));
    EXPECT_EQ(c.edges, makePageTextGrid(page).columnEdges) << c.name;
  }
}

TEST(XlsxPageGrid, TextsOfARowFormCellsByColumn) {
  // Edges at 0, 100, 200, 300, 400 and the page's right edge 500 (five columns),
  // given by a row of texts at the top; the row under test is below it (its
  // left edges within 20 points of those give no edges of their own).
  struct Case {
    const char *name;
    std::vector<TextSpec> row;
    std::vector<CellShape> cells;
  };
  const Case cases[] = {
      {"second text in the first text's column joins it after a space",
       {at("a", 200, 250, 200), at("b", 210, 280, 200)},
       {{3, 3, 2, "a b"}}},
      {"a text touching the one before continues its word",
       {at("Hand", 200, 215, 200), at("gun", 215.3, 230, 200)},
       {{3, 3, 2, "Handgun"}}},
      {"a raised footnote mark touching a number is apart from it",
       {at("83,190,556", 200, 215, 200), {"2", 215, 197, 217, 205}},
       {{3, 3, 2, "83,190,556 2"}}},
      {"numbers of neighbouring columns get cells of their own",
       {at("18,870", 100, 205, 200), at("23,022", 207, 212, 200), at("22,650", 216, 219, 200)},
       {{2, 2, 2, "18,870"}, {3, 3, 2, "23,022 22,650"}}},
      {"text in the next column begins a cell",
       {at("a", 200, 250, 200), at("b", 300, 320, 200)},
       {{3, 3, 2, "a"}, {4, 4, 2, "b"}}},
      {"a spanning cell ends where its last text ends",
       {at("wide", 100, 450, 200), at("b", 110, 250, 200), at("c", 300, 320, 200)},
       {{2, 3, 2, "wide b"}, {4, 4, 2, "c"}}},
      {"blanks and markup in cell texts",
       {at("x < y", 0, 50, 200), at("A & B", 100, 150, 200)},
       {{1, 1, 2, "x &lt; y"}, {2, 2, 2, "A &amp; B"}}},
  };
  for (const Case &c : cases) {
    ZQPdf doc;
    ZQPdfPage &page = *addPage(doc, 500);
    for (double x : {0.0, 100.0, 200.0, 300.0, 400.0}) addText(page, at("h", x, x + 5, 10));
    for (const TextSpec &t : c.row) addText(page, t);
    const PageTextGrid grid = makePageTextGrid(page);
    ASSERT_EQ(5, grid.columnCount()) << c.name;
    std::vector<CellShape> rowCells;
    for (const CellShape &s : shapes(grid)) {
      if (s.row == 2) rowCells.push_back(s);
    }
    EXPECT_EQ(c.cells, rowCells) << c.name;
  }
}

TEST(XlsxPageGrid, TablesOfThePageKeepTheirRowsAndColumns) {
  // A title, a detected table (a header over its first two columns, then a
  // row of three, one of them 10 points wide), a line under it.
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 500);
  addText(page, at("Title", 0, 60, 50));
  addText(page, at("Source", 0, 60, 300));
  ZQPdfTable &table = addTable(page, {{1, 1, 100, 100, 160, 120, {at("Group", 105, 140, 105)}, 2},
                                      {1, 3, 160, 100, 300, 120, {at("Total", 165, 190, 105)}},
                                      {2, 1, 100, 120, 150, 140, {at("a", 105, 110, 125)}},
                                      {2, 2, 150, 120, 160, 140, {at("b", 151, 155, 125)}},
                                      {2, 3, 160, 120, 300, 140, {at("c", 165, 170, 125)}}});
  table.x = 100;
  table.y = 100;
  table.width = 200;
  table.height = 40;
  table.rowCount = 2;
  table.columnCount = 3;
  const PageTextGrid grid = makePageTextGrid(page);
  EXPECT_EQ((std::vector<double>{0, 100, 150, 160, 300, 500}), grid.columnEdges);
  EXPECT_EQ((std::vector<CellShape>{{1, 1, 1, "Title"},
                                    {2, 3, 2, "Group"},
                                    {4, 4, 2, "Total"},
                                    {2, 2, 3, "a"},
                                    {3, 3, 3, "b"},
                                    {4, 4, 3, "c"},
                                    {1, 1, 4, "Source"}}),
            shapes(grid));
  EXPECT_EQ(grid.cells.size(), grid.cellStyles.size());
}

TEST(XlsxPageGrid, AllTextsNearTheRightEdgeMakeOneCellPerRow) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 100);
  addText(page, at("a", 85, 90));
  addText(page, at("b", 90, 95));
  addText(page, at("c", 88, 99, 130));
  const PageTextGrid grid = makePageTextGrid(page);
  EXPECT_EQ(0, grid.columnCount());
  EXPECT_EQ((std::vector<CellShape>{{1, 1, 1, "ab"}, {1, 1, 2, "c"}}), shapes(grid));
}

TEST(XlsxPageGrid, FontsAndStyleRecordsComeFromTheTextsThatBeginCells) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 500);
  TextSpec plain = at("plain", 0, 50);
  plain.font = kSong;
  plain.size = 11;
  TextSpec red = at("red", 200, 250);
  red.color = 0xFF;
  TextSpec joined = at("more", 210, 280); // joins red's cell, its font is not collected
  joined.font = "Other";
  addText(page, plain);
  addText(page, red);
  addText(page, joined);
  const PageTextGrid grid = makePageTextGrid(page);
  ASSERT_EQ(2u, grid.cellStyles.size());
  EXPECT_EQ("", grid.cellStyles[0].font.face);
  EXPECT_EQ("plain", grid.cellStyles[0].text);
  EXPECT_EQ((XlsxFont{"Arial", 10, 0xFF}), grid.cellStyles[1].font);
  EXPECT_EQ("red", grid.cellStyles[1].text);
  EXPECT_EQ("red more", grid.cellTexts[1]);
  EXPECT_EQ((std::set<XlsxFont>{{"Arial", 10, 0xFF}}), grid.fonts);
}

TEST(XlsxPageGrid, DocumentGridGathersEveryCellTextAndFont) {
  ZQPdf doc;
  addText(*addPage(doc), at("same", 10, 50));
  addPage(doc);
  ZQPdfPage &third = *addPage(doc);
  addText(third, at("same", 10, 50));
  TextSpec big = at("big", 10, 50, 200);
  big.size = 20;
  addText(third, big);
  std::set<XlsxFont> fonts;
  std::vector<std::string> all;
  std::set<std::string> unique;
  buildPageTextGrid(doc, fonts, all, unique);
  EXPECT_EQ((std::vector<std::string>{"same", "same", "big"}), all);
  EXPECT_EQ((std::set<std::string>{"big", "same"}), unique);
  EXPECT_EQ((std::set<XlsxFont>{{"Arial", 10, 0}, {"Arial", 20, 0}}), fonts);
}

}  // namespace
