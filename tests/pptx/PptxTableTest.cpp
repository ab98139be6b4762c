#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "ExportPptx.h"
#include "ExportWord.h"
#include "FontMetrics.h"
#include "PptxTestSupport.h"
#include "TestSupport.h"
#include "TextConvert.h"
#include "ZQPdf.h"

using pptxtest::contains;
using pptxtest::countOf;
using pptxtest::lacks;

namespace {

ZQPdfTableCell cell(int row, int column, double width = 100, double height = 20, int columnSpan = 1,
                    int rowSpan = 1) {
  ZQPdfTableCell c;
  c.row = row;
  c.column = column;
  c.width = width;
  c.height = height;
  c.columnSpan = columnSpan;
  c.rowSpan = rowSpan;
  return c;
}

ZQPdfTable table(std::vector<ZQPdfTableCell> cells, int columns) {
  ZQPdfTable t;
  t.x = 50;
  t.y = 60;
  t.width = 200;
  t.height = 40;
  t.columnCount = columns;
  t.cells = std::move(cells);
  return t;
}

bool tableWellFormed(const std::string &frame, std::string *why) {
  return pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\">" + frame + "</r>", why);
}

TEST(PptxTable, TwoByTwoGrid) {
  const std::string frame = pptxTable(table({cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2)}, 2), {});
  EXPECT_TRUE(contains(frame, "<p:xfrm><a:off x=\"635000\" y=\"762000\"/><a:ext cx=\"2540000\" cy=\"508000\"/>"));
  EXPECT_TRUE(contains(frame, "<a:tblGrid>\n<a:gridCol w=\"1270000\"/>\n<a:gridCol w=\"1270000\"/>\n</a:tblGrid>\n"));
  EXPECT_TRUE(contains(frame, "<a:tableStyleId>{616DA210-FB5B-4158-B5E0-FEB733F419BA}</a:tableStyleId>"));
  EXPECT_EQ(countOf(frame, "<a:tr h=\"254000\">"), 2u);
  EXPECT_EQ(countOf(frame, "<a:tc>"), 4u);
  // No rules drawn, no fills painted: sides without lines, cells clear.
  EXPECT_EQ(countOf(frame, "<a:lnL w=\"0\"><a:noFill/></a:lnL>"), 4u);
  EXPECT_EQ(countOf(frame, "<a:noFill/></a:tcPr></a:tc>"), 4u);
  // The second row opens right after the last cell of the first.
  EXPECT_TRUE(contains(frame, "</a:tc></a:tr>\n<a:tr h=\"254000\"><a:tc>") ||
              contains(frame, "</a:tc>\n</a:tr>\n<a:tr h=\"254000\"><a:tc>"));
  EXPECT_EQ(frame.substr(frame.size() - 60), "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// The a:tc elements of each row, start tags only.
std::vector<std::vector<std::string>> rowCells(const std::string &frame) {
  std::vector<std::vector<std::string>> rows;
  for (size_t tr = frame.find("<a:tr "); tr != std::string::npos; tr = frame.find("<a:tr ", tr + 1)) {
    const size_t end = frame.find("</a:tr>", tr);
    rows.emplace_back();
    for (size_t tc = frame.find("<a:tc", tr); tc < end; tc = frame.find("<a:tc", tc + 1)) {
      if (frame.compare(tc, 6, "<a:tc>") != 0 && frame.compare(tc, 6, "<a:tc ") != 0) continue;
      rows.back().push_back(frame.substr(tc, frame.find('>', tc) + 1 - tc));
    }
  }
  return rows;
}

TEST(PptxTable, SpansAndMerges) {
  // Row 1: one cell over three columns. Rows 2-3: a 2 x 2 block split in two
  // records, then a tall cell split likewise. Column 4 has a cell in each row.
  ZQPdfTableCell wide = cell(1, 1, 300, 20, 3, 1);
  ZQPdfTableCell top = cell(2, 1, 200, 20, 2, 2);
  top.mergeFirst = true;
  ZQPdfTableCell lower = cell(3, 1, 200, 20, 2, 2);
  lower.mergeNext = true;
  ZQPdfTableCell tall = cell(2, 3, 100, 20, 1, 2);
  tall.mergeFirst = true;
  ZQPdfTableCell tallBelow = cell(3, 3, 100, 20, 1, 2);
  tallBelow.mergeNext = true;
  const std::string frame =
      pptxTable(table({wide, cell(1, 4), top, tall, cell(2, 4), lower, tallBelow, cell(3, 4)}, 4), {});
  const std::vector<std::vector<std::string>> expected = {
      {"<a:tc gridSpan=\"3\">", "<a:tc hMerge=\"1\">", "<a:tc hMerge=\"1\">", "<a:tc>"},
      {"<a:tc rowSpan=\"2\" gridSpan=\"2\">", "<a:tc hMerge=\"1\" rowSpan=\"2\">", "<a:tc rowSpan=\"2\">", "<a:tc>"},
      {"<a:tc gridSpan=\"2\" vMerge=\"1\">", "<a:tc hMerge=\"1\" vMerge=\"1\">", "<a:tc vMerge=\"1\">", "<a:tc>"},
  };
  EXPECT_EQ(rowCells(frame), expected) << frame;
  // The 300 points of the wide cell less column 3's 100 are shared by columns 1 and 2.
  EXPECT_EQ(countOf(frame, "<a:gridCol w=\"1270000\"/>"), 4u);
  EXPECT_EQ(countOf(frame, "<a:tcPr marL="), 6u);  // only the cells that begin a block have borders
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// A PDF table whose head has "2005" and "2010" each over two columns, "County" and
// "Difference" beside them over both head rows (testsupport::TableForm::GroupedHeads): on the
// slide each head is one cell merged over the columns or rows it spans, its text in it.
TEST(PptxTable, HeadsOverColumnsOfAPdfAreMergedCells) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::tablePagesPdf(testsupport::TableForm::GroupedHeads));
  EXP_WORD_PARAM param = makeParam(dir.file("in.pdf"), dir.file("out.pptx"), kFormatPowerPoint);
  ExportWord driver;
  ASSERT_EQ(driver.DllExportWord(&param), 1) << driver.failureReason();
  const std::string slide = testsupport::capture("unzip -p '" + dir.file("out.pptx") + "' ppt/slides/slide1.xml");
  const size_t frame = slide.find("<a:tbl>");
  ASSERT_NE(frame, std::string::npos) << slide;
  // Each cell of the first two rows: its start tag and its text.
  std::vector<std::vector<std::string>> head;
  for (size_t tr = slide.find("<a:tr ", frame); tr != std::string::npos && head.size() < 2;
       tr = slide.find("<a:tr ", tr + 1)) {
    head.emplace_back();
    const size_t rowEnd = slide.find("</a:tr>", tr);
    for (size_t tc = slide.find("<a:tc", tr); tc < rowEnd; tc = slide.find("<a:tc", tc + 1)) {
      if (slide.compare(tc, 6, "<a:tc>") != 0 && slide.compare(tc, 6, "<a:tc ") != 0) continue;
      const size_t open = slide.find('>', tc) + 1, end = slide.find("</a:tc>", tc);
      std::string cell = slide.substr(tc, open - tc);
      for (size_t t = slide.find("<a:t>", open); t < end; t = slide.find("<a:t>", t + 1))
        cell += slide.substr(t + 5, slide.find("</a:t>", t) - t - 5);
      head.back().push_back(cell);
    }
  }
  const std::vector<std::vector<std::string>> expected = {
      {"<a:tc rowSpan=\"2\">County", "<a:tc gridSpan=\"2\">2005", "<a:tc hMerge=\"1\">",
       "<a:tc gridSpan=\"2\">2010", "<a:tc hMerge=\"1\">", "<a:tc rowSpan=\"2\">Difference"},
      {"<a:tc vMerge=\"1\">", "<a:tc>Estimate", "<a:tc>Margin of error", "<a:tc>Estimate", "<a:tc>Margin of error",
       "<a:tc vMerge=\"1\">"},
  };
  EXPECT_EQ(head, expected) << slide;
}

TEST(PptxTable, CellsOffTheGridAreFoldedWithTheirTexts) {
  struct Case {
    const char *name;
    std::vector<ZQPdfTableCell> cells;
    int columns;
    std::vector<std::vector<std::string>> rows;
  };
  // A title over two rows with header cells written into its lower row anyway.
  ZQPdfTableCell title = cell(1, 1, 300, 20, 3, 2);
  title.mergeFirst = true;
  ZQPdfTableCell titleBelow = cell(2, 1, 300, 20, 3, 2);
  titleBelow.mergeNext = true;
  // Rows with more cells than the two columns the table counts.
  const std::vector<Case> cases = {
      // Folded into the title, the header row has no cell of its own and joins the title's.
      {"header cells inside a title",
       {title, titleBelow, cell(2, 1), cell(2, 2, 100, 20, 2), cell(3, 1), cell(3, 2), cell(3, 3)},
       3,
       {{"<a:tc gridSpan=\"3\">", "<a:tc hMerge=\"1\">", "<a:tc hMerge=\"1\">"},
        {"<a:tc>", "<a:tc>", "<a:tc>"}}},
      {"more cells in a row than columns counted",
       {cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2), cell(2, 3), cell(2, 4)},
       2,
       {{"<a:tc>", "<a:tc>", "<a:tc>", "<a:tc>"}, {"<a:tc>", "<a:tc>", "<a:tc>", "<a:tc>"}}},
  };
  for (Case c : cases) {
    // Each cell gets a text of its own; none may be lost.
    std::vector<std::unique_ptr<ZQPdfText>> texts;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      if (c.cells[i].mergeNext) continue;
      texts.push_back(std::make_unique<ZQPdfText>(
          pptxtest::makeText(10.0 * i, 0, 10.0 * i + 8, 10, L"w" + std::to_wstring(i))));
      texts.back()->baseline = 10;
      c.cells[i].texts.push_back(texts.back().get());
    }
    const std::string frame = pptxTable(table(c.cells, c.columns), {});
    std::vector<std::vector<std::string>> rows = rowCells(frame);
    // gridSpan and vMerge may come in either order on the folded cell's lower row.
    for (auto &row : rows)
      for (std::string &tc : row)
        if (tc == "<a:tc gridSpan=\"3\" vMerge=\"1\">") tc = "<a:tc vMerge=\"1\" gridSpan=\"3\">";
    EXPECT_EQ(rows, c.rows) << c.name << "\n" << frame;
    for (size_t r = 0; r < rows.size(); ++r)
      EXPECT_EQ(rows[r].size(), countOf(frame, "<a:gridCol ")) << c.name << " row " << r + 1;
    for (const auto &t : texts)
      EXPECT_EQ(countOf(frame, "<a:t>" + WideToUtf8(t->wideText) + "</a:t>"), 1u) << c.name;
    std::string why;
    EXPECT_TRUE(tableWellFormed(frame, &why)) << c.name << why;
  }
}

// LibreOffice lays out a table with a row that holds no cell of its own at
// the slide's corner and drops rows below it: such a row is written as part of
// the row above, as tall as both.
TEST(PptxTable, RowsWithoutACellOfTheirOwnJoinTheRowAbove) {
  ZQPdfText title = pptxtest::makeText(60, 62, 150, 74, L"Title");
  ZQPdfTableCell band = cell(1, 1, 200, 30, 2, 2);
  band.texts.push_back(&title);
  ZQPdfTable t = table({band, cell(3, 1, 100, 20), cell(3, 2, 100, 20)}, 2);
  const std::string frame = pptxTable(t, {});
  EXPECT_EQ(countOf(frame, "<a:tr "), 2u) << frame;
  EXPECT_TRUE(contains(frame, "<a:tr h=\"381000\">"));  // 30 points
  EXPECT_TRUE(contains(frame, "<a:tr h=\"254000\">"));
  EXPECT_TRUE(lacks(frame, "vMerge"));
  EXPECT_TRUE(lacks(frame, "rowSpan"));
  EXPECT_EQ(countOf(frame, "<a:t>Title</a:t>"), 1u);
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

TEST(PptxTable, FillColour) {
  ZQPdfTableCell filled = cell(1, 1);
  filled.hasFill = true;
  filled.fillColor = 200;  // red 200
  const std::string frame = pptxTable(table({filled, cell(1, 2)}, 2), {});
  EXPECT_EQ(countOf(frame, "<a:srgbClr val=\"C80000\"/></a:solidFill></a:tcPr></a:tc>"), 1u);
  // A cell the PDF does not paint is clear, not white.
  EXPECT_EQ(countOf(frame, "<a:noFill/></a:tcPr></a:tc>"), 1u);
  EXPECT_TRUE(lacks(frame, "FFFFFF"));

  // A filled title folded with a header cell the PDF paints in another colour
  // is left clear: its one fill would lie under the header's words.
  ZQPdfTableCell title = cell(1, 1, 200, 20, 2, 2);
  title.hasFill = true;
  title.fillColor = 200;
  ZQPdfTableCell header = cell(2, 2);
  header.hasFill = true;
  header.fillColor = 200 << 8;  // green 200
  const std::string folded = pptxTable(table({title, header, cell(3, 1), cell(3, 2)}, 2), {});
  EXPECT_TRUE(lacks(folded, "C80000")) << folded;
  EXPECT_TRUE(lacks(folded, "00C800")) << folded;
  EXPECT_EQ(countOf(folded, "<a:noFill/></a:tcPr></a:tc>"), 3u);
}

// A sheet's table filled by value, converted from its PDF: each cell takes the fill the page
// shows over it; the first column's cell over two rows filled otherwise is left clear, and so
// is the row the page fills white.
TEST(PptxTable, CellsTakeTheFillsThePageShows) {
  ASSERT_TRUE(testsupport::installed({"zip", "unzip"}));
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::tablePagesPdf(testsupport::TableForm::ShadedByValue));
  EXP_WORD_PARAM param = makeParam(dir.file("in.pdf"), dir.file("out.pptx"), kFormatPowerPoint);
  ExportWord driver;
  ASSERT_EQ(driver.DllExportWord(&param), 1) << driver.failureReason();
  const std::string slide =
      testsupport::capture("unzip -p '" + driver.outputWritten() + "' ppt/slides/slide1.xml 2>/dev/null");
  // The fill of each cell that begins a block, in reading order ("-" for none).
  std::string fills;
  const std::string filled = "\"/></a:solidFill></a:tcPr></a:tc>";
  for (size_t at = slide.find("<a:tc"); at != std::string::npos; at = slide.find("<a:tc", at + 1)) {
    const size_t open = slide.find('>', at), end = slide.find("</a:tc>", at);
    const std::string tag = slide.substr(at, open - at);
    if (end == std::string::npos || (tag != "<a:tc" && tag[5] != ' ') || tag.find("Merge") != std::string::npos)
      continue;
    const std::string cell = slide.substr(at, end + 7 - at);
    const size_t colour = cell.size() - filled.size() - 6;
    const bool hasFill = cell.size() > filled.size() + 6 && cell.compare(colour + 6, std::string::npos, filled) == 0;
    fills += (fills.empty() ? "" : " ") + (hasFill ? cell.substr(colour, 6) : std::string("-"));
  }
  EXPECT_EQ(fills,
            "D9D9D9 D9D9D9 D9D9D9 D9D9D9 - CCFFCC CCFFCC CCFFCC FFCC99 FFCC99 FFCC99 - - - - CCFFCC CCFFCC CCFFCC "
            "CCFFCC")
      << slide;
}

// The rules the PDF draws on the table's grid become the sides of the cells
// they run along, with their width and colour; a rule a little off a side
// (half its width and a point) still counts, one running along less than
// half of a side does not.
TEST(PptxTable, CellSidesTakeTheRulesDrawn) {
  // Two columns of 100 and two rows of 20 from (50, 60).
  ZQPdfTable t = table({cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2)}, 2);
  const auto rule = testsupport::tableRule;
  t.rules = {rule(50, 60, 250, 60, 2, 0x0000FF),   // top of the table, 2 pt red
             rule(50, 81, 250, 81, 0.5, 0),        // between the rows, drawn a point low
             rule(150, 60, 150, 68, 1, 0x00FF00),  // under half of the middle line: too short
             rule(250, 60, 250, 100, 0.75, 0x00FF00)};
  const std::string frame = pptxTable(t, {});
  const std::string red2pt =
      "<a:lnT w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"FF0000\"/>";
  EXPECT_EQ(countOf(frame, red2pt), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnB w=\"6350\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/>"), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnT w=\"6350\""), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnR w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"00FF00\"/>"), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnR w=\"0\"><a:noFill/></a:lnR>"), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnL w=\"0\"><a:noFill/></a:lnL>"), 4u);
  EXPECT_EQ(countOf(frame, "<a:lnB w=\"0\"><a:noFill/></a:lnB>"), 2u);
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// Cells drawn as boxes standing apart inside a frame: the frame rules the table's
// sides, each box's sides are lines where the PDF has them, not cell sides on the grid
// line between them (within a rule's reach of two boxes' sides).
TEST(PptxTable, BoxesStandingApartKeepTheirSidesOffTheGrid) {
  const double boxes[2][4] = {{53, 63, 148.5, 97}, {151.5, 63, 247, 97}};
  std::vector<ZQPdfTableCell> cells;
  for (int k = 0; k < 2; ++k) {
    ZQPdfTableCell c = cell(1, k + 1, 100, 40);
    c.x0 = 50 + 100 * k;
    c.x1 = c.x0 + 100;
    c.y0 = 60;
    c.y1 = 100;
    c.boxX0 = boxes[k][0];
    c.boxY0 = boxes[k][1];
    c.boxX1 = boxes[k][2];
    c.boxY1 = boxes[k][3];
    cells.push_back(c);
  }
  ZQPdfTable t = table(cells, 2);
  const auto rule = testsupport::tableRule;
  t.rules = {rule(50, 60, 250, 60, 0.75, 0), rule(50, 100, 250, 100, 0.75, 0), rule(50, 60, 50, 100, 0.75, 0),
             rule(250, 60, 250, 100, 0.75, 0)};
  for (const auto &b : boxes)
    for (const ZQPdfTableRule &r : {rule(b[0], b[1], b[2], b[1], 1.5, 0xFF0000), rule(b[0], b[3], b[2], b[3], 1.5, 0xFF0000),
                                    rule(b[0], b[1], b[0], b[3], 1.5, 0xFF0000), rule(b[2], b[1], b[2], b[3], 1.5, 0xFF0000)})
      t.rules.push_back(r);
  const std::string frame = pptxTable(t, {});
  const std::string black = "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/>";
  EXPECT_EQ(countOf(frame, "<a:lnL w=\"9525" + black), 1u);
  EXPECT_EQ(countOf(frame, "<a:lnR w=\"9525" + black), 1u);
  EXPECT_EQ(countOf(frame, "<a:lnT w=\"9525" + black), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnB w=\"9525" + black), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnL w=\"0\"><a:noFill/></a:lnL>"), 1u);
  EXPECT_EQ(countOf(frame, "<a:lnR w=\"0\"><a:noFill/></a:lnR>"), 1u);
  const size_t end = frame.find("</p:graphicFrame>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(countOf(frame.substr(end), "<p:sp>"), 8u) << frame.substr(end);
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// A side of a merged cell the PDF draws a column or a row at a time, in
// pieces each shorter than half of it, is ruled as the pieces are; pieces that
// together run along less than half of it leave it clear.
TEST(PptxTable, SidesDrawnInPiecesAreRuled) {
  auto rule = [](double x0, double y0, double x1, double y1) {
    return testsupport::tableRule(x0, y0, x1, y1, 0.5, 0x0000FF);
  };
  // Three columns of 100 from (50, 60); a heading over all three, then a
  // cell three rows high beside cells of a row each.
  ZQPdfTable t = table({cell(1, 1, 300, 20, 3), cell(2, 1, 100, 60, 1, 3), cell(2, 2, 100, 20), cell(2, 3, 100, 20),
                        cell(3, 2, 100, 20), cell(3, 3, 100, 20), cell(4, 2, 100, 20), cell(4, 3, 100, 20)},
                       3);
  t.rules = {rule(50, 60, 150, 60), rule(150, 60, 250, 60), rule(250, 60, 350, 60),  // over the heading
             rule(50, 80, 50, 100), rule(50, 100, 50, 120), rule(50, 120, 50, 140),  // left of the tall cell
             rule(150, 80, 150, 100)};  // a third of the tall cell's right side
  const std::string frame = pptxTable(t, {});
  const std::string red = "w=\"6350\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"FF0000\"/>";
  EXPECT_EQ(countOf(frame, "<a:lnT " + red), 1u) << frame;  // the heading
  EXPECT_EQ(countOf(frame, "<a:lnL " + red), 2u);           // the tall cell, and the cell the third runs along
  EXPECT_EQ(countOf(frame, "<a:lnR " + red), 0u);           // the tall cell's right side
}

// A rule the PDF draws across a row between its edges, under a heading of
// two columns, parts the row: the heading's cells are drawn with the rule
// under them, the cell it does not run along reaches over both parts.
TEST(PptxTable, RulesAcrossARowAreDrawn) {
  ZQPdfText region = pptxtest::makeText(55, 62, 90, 70, L"Region");
  ZQPdfText group = pptxtest::makeText(200, 61, 260, 69, L"Group");
  ZQPdfText first = pptxtest::makeText(160, 71, 190, 79, L"2019");
  ZQPdfText second = pptxtest::makeText(260, 71, 290, 79, L"2023");
  ZQPdfTableCell a = cell(1, 1), b = cell(1, 2), c = cell(1, 3);
  a.texts = {&region};
  b.texts = {&group, &first};
  c.texts = {&second};
  ZQPdfTable t = table({a, b, c, cell(2, 1), cell(2, 2), cell(2, 3)}, 3);
  t.rules = {testsupport::tableRule(150, 70, 350, 70, 0.5)};
  const std::string frame = pptxTable(t, {});
  EXPECT_EQ(countOf(frame, "<a:tr "), 3u) << frame;
  EXPECT_EQ(countOf(frame, "<a:tr h=\"127000\">"), 2u);  // 10 points above the rule and 10 below
  EXPECT_TRUE(contains(frame, "<a:tc rowSpan=\"2\">"));
  EXPECT_EQ(countOf(frame, "<a:lnB w=\"6350\""), 2u);
  EXPECT_EQ(countOf(frame, "<a:lnT w=\"6350\""), 2u);
  EXPECT_LT(frame.find("<a:t>Group</a:t>"), frame.find("</a:tr>"));  // in the first row
  EXPECT_GT(frame.find("<a:t>2019</a:t>"), frame.find("</a:tr>"));
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// A rule along no cell side (under part of a head spanning columns, down inside it, a
// page's box round a table of a few rows) is drawn after the table as a line of its own
// where the PDF has it, of its width and colour; rules along cell sides add none.
TEST(PptxTable, RulesOffTheCellSidesAreDrawnAsLines) {
  struct Case {
    const char *name;
    ZQPdfTableRule rule;
    std::string line;  // the line's place and size, empty for none
  };
  const auto rule = testsupport::tableRule;
  const Case cases[] = {
      {"along the sides under the head", rule(50, 80, 250, 80, 1, 0), ""},
      {"under the head's first line", rule(100, 70, 200, 70, 0.5, 0xFF0000),
       "<a:off x=\"1270000\" y=\"889000\"/><a:ext cx=\"1270000\" cy=\"0\"/>"},
      {"down the middle of the head only", rule(150, 60, 150, 80, 1, 0),
       "<a:off x=\"1905000\" y=\"762000\"/><a:ext cx=\"0\" cy=\"254000\"/>"},
      {"on past the table's foot", rule(50, 60, 50, 140, 1, 0),
       "<a:off x=\"635000\" y=\"1270000\"/><a:ext cx=\"0\" cy=\"508000\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A head over two columns of 100 from (50, 60), a row of two cells under it.
    ZQPdfTable t = table({cell(1, 1, 200, 20, 2), cell(2, 1), cell(2, 2)}, 2);
    t.height = 80;
    t.rules = {c.rule};
    const std::string frame = pptxTable(t, {});
    const size_t end = frame.find("</p:graphicFrame>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(frame.find("<p:sp>", end) != std::string::npos, !c.line.empty()) << frame.substr(end);
    if (!c.line.empty()) {
      EXPECT_NE(frame.find(c.line, end), std::string::npos) << frame.substr(end);
      const std::string colour = c.rule.color ? "0000FF" : "000000";
      EXPECT_NE(frame.find("<a:srgbClr val=\"" + colour + "\">", end), std::string::npos) << frame.substr(end);
    }
    std::string why;
    EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
  }
}

// A cell side and a line off the sides keep the style of the PDF's rule: a preset dash
// for dots and dashes, a compound line for a double rule.
TEST(PptxTable, SidesAndLinesKeepTheirRulesStyles) {
  struct Case {
    int style;
    const char *side, *line;
  };
  const Case cases[] = {
      {kSolidLine, "cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"solid\"/>",
       "<a:ln w=\"13229\"><a:solidFill>"},
      {kDottedLine, "cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"sysDot\"/>",
       "<a:prstDash val=\"sysDot\" />"},
      {kDashedLine, "cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"sysDash\"/>",
       "<a:prstDash val=\"sysDash\" />"},
      {kDoubleLine, "cmpd=\"dbl\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"solid\"/>",
       "<a:ln w=\"13229\" cmpd=\"dbl\"><a:solidFill>"},
  };
  const auto rule = testsupport::tableRule;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    // A head over two columns of 100 from (50, 60), a row of two cells under it; the
    // rule under the head along the sides, the one inside the head off them.
    ZQPdfTable t = table({cell(1, 1, 200, 20, 2), cell(2, 1), cell(2, 2)}, 2);
    t.height = 80;
    t.rules = {rule(50, 80, 250, 80, 1, 0), rule(100, 70, 200, 70, 1, 0)};
    for (ZQPdfTableRule &r : t.rules) r.style = c.style;
    const std::string frame = pptxTable(t, {});
    const size_t end = frame.find("</p:graphicFrame>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(countOf(frame.substr(0, end), c.side), 3u) << frame;
    EXPECT_NE(frame.find(c.line, end), std::string::npos) << frame.substr(end);
    std::string why;
    EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
  }
}

// The numbers that follow each `key` in the frame, EMU as points.
std::vector<double> numbersAfter(const std::string &frame, const std::string &key) {
  std::vector<double> out;
  for (size_t at = frame.find(key); at != std::string::npos; at = frame.find(key, at + 1))
    out.push_back(std::atof(frame.c_str() + at + key.size()) / 12700.0);
  return out;
}

// The grid's edges lie on the PDF's rules: detection gives the cells whole-point
// sizes, and a border drawn where they reach from the table's corner stands up
// to a point or two off the PDF's rule (a thick white column rule between
// shaded columns shows it). An edge keeps its place where moving it would leave
// a column no room, and by a rule along less than half of a cell's side (a
// rule under a word in the cell).
TEST(PptxTable, GridEdgesLieOnThePdfsRules) {
  const auto rule = testsupport::tableRule;
  struct Case {
    const char *name;
    std::vector<double> widths;         // of the cells, whole points, from the corner (50.6, 60.7)
    std::vector<ZQPdfTableRule> rules;  // besides the outline's
    std::vector<double> columns, rows;  // as written
    double left, top;                   // the table's corner as written
  };
  const Case cases[] = {
      {"a 3 pt column rule and a 3 pt row rule",
       {100, 50},
       {rule(150, 60.7, 150, 80.7, 3, 0xFFFFFF), rule(50.6, 71.5, 200, 71.5, 3, 0xFFFFFF)},
       {99.4, 50.6},
       {10.8, 9.2},
       50.6,
       60.7},
      {"outline rules a point off the corner",
       {100, 50},
       {rule(49.8, 59.9, 49.8, 80.7, 1, 0), rule(49.8, 59.9, 200, 59.9, 1, 0)},
       {100.8, 50},
       {10.8, 10},
       49.8,
       59.9},
      {"a rule between the edges of a column 2 pt wide",
       {100, 2, 48},
       {rule(151.6, 60.7, 151.6, 80.7, 3, 0xFFFFFF)},
       {100, 2, 48},
       {10, 10},
       50.6,
       60.7},
      {"a rule along a third of a row", {100, 50}, {rule(150, 60.7, 150, 64, 1, 0)}, {100, 50}, {10, 10}, 50.6, 60.7},
      {"a rule under a word, along a third of a cell's foot",
       {100, 50},
       {rule(60, 69.5, 95, 69.5, 0.5, 0)},
       {100, 50},
       {10, 10},
       50.6,
       60.7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZQPdfTableCell> cells;
    for (int row = 1; row <= 2; ++row)
      for (size_t column = 0; column < c.widths.size(); ++column)
        cells.push_back(cell(row, static_cast<int>(column) + 1, c.widths[column], 10));
    ZQPdfTable t = table(cells, static_cast<int>(c.widths.size()));
    t.x = 50.6;
    t.y = 60.7;
    t.width = 150;
    t.height = 20;
    // The outline's right side and foot, on the grid.
    t.rules = {rule(200.6, 60.7, 200.6, 80.7, 1, 0), rule(50.6, 80.7, 200.6, 80.7, 1, 0)};
    t.rules.insert(t.rules.end(), c.rules.begin(), c.rules.end());
    const std::string frame = pptxTable(t, {});
    // Sizes and places in points, to a hundredth.
    auto near = [](const std::vector<double> &written, const std::vector<double> &expected) {
      if (written.size() != expected.size()) return false;
      for (size_t i = 0; i < written.size(); ++i)
        if (std::fabs(written[i] - expected[i]) > 0.01) return false;
      return true;
    };
    EXPECT_TRUE(near(numbersAfter(frame, "<a:gridCol w=\""), c.columns)) << frame;
    EXPECT_TRUE(near(numbersAfter(frame, "<a:tr h=\""), c.rows)) << frame;
    const size_t corner = frame.find("<p:xfrm>");
    ASSERT_NE(corner, std::string::npos);
    EXPECT_TRUE(near({numbersAfter(frame.substr(corner), "<a:off x=\"").at(0),
                      numbersAfter(frame.substr(corner), "\" y=\"").at(0)},
                     {c.left, c.top}));
    std::string why;
    EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
  }
}

// A cell's text stands where the PDF has it: its line against the cell's
// left side at its indent, against the right side, or centred; its baseline
// on the PDF's, where a text box of the line would have it (its size below
// the box's top; the PDF's baselines here are at the boxes' bottoms). The
// first line is as high as its size and the face's depth below the baseline;
// the margins set it from the top, from the bottom or from the middle, as the
// text stands (where edited text goes), less than none where the lines reach
// below the cell. A baseline below the cell moves up to its bottom, or to the
// PDF's baseline where the PDF has the line below the cell.
TEST(PptxTable, CellTextStandsWhereThePdfHasIt) {
  double depth = 0;  // of 12 pt Arial
  ASSERT_TRUE(FontMetrics::descent("Arial", false, false, 12, depth));
  EXPECT_NEAR(depth, 12 * 434.0 / 2048, 1e-9);
  const std::string height = "<a:lnSpc><a:spcPts val=\"" + std::to_string(std::lround((12 + depth) * 100)) + "\"/>";
  auto emu = [](double points) { return std::to_string(static_cast<int>(points * 12700)); };
  struct Case {
    const char *name;
    double xMin, xMax, yMin, yMax;  // the text in the cell from (50, 60) to (150, 80)
    const char *paragraph, *sides, *anchor;
    double top, bottom;  // margins, points, then as many depths of the face
    int topDepths, bottomDepths;
    double baseline = 0;  // the PDF's, when not the box's bottom
  };
  const Case cases[] = {
      {"indented, high", 70, 100, 62, 72, "<a:pPr marL=\"241300\" algn=\"l\">", "marL=\"12700\" marR=\"12700\"", "t",
       0, 0, 0, 0},
      {"against the right side, low", 110, 148, 68, 78, "<a:pPr marR=\"12700\" algn=\"r\">",
       "marL=\"12700\" marR=\"12700\"", "b", 0, 2, 0, -1},
      {"centred both ways", 80, 120, 65, 75, "<a:pPr algn=\"ctr\">", "marL=\"12700\" marR=\"12700\"", "ctr", -2, 0, 1,
       0},
      {"at the left side, a little high", 50.5, 90, 64.5, 74.5, "<a:pPr marL=\"0\" algn=\"l\">",
       "marL=\"6350\" marR=\"12700\"", "ctr", 0, 3, 0, -1},
      {"baseline below the cell", 60, 90, 72, 82, "<a:pPr marL=\"114300\" algn=\"l\">",
       "marL=\"12700\" marR=\"12700\"", "b", 0, -2, 0, -1},
      {"box below the cell, baseline in it", 60, 90, 72, 82, "<a:pPr marL=\"114300\" algn=\"l\">",
       "marL=\"12700\" marR=\"12700\"", "b", 0, 1, 0, -1, 79},
  };
  for (const Case &c : cases) {
    ZQPdfText text = pptxtest::makeText(c.xMin, c.yMin, c.xMax, c.yMax, L"word");
    if (c.baseline > 0) text.baseline = c.baseline;
    ZQPdfTableCell one = cell(1, 1);
    one.texts.push_back(&text);
    const std::string frame = pptxTable(table({one, cell(1, 2)}, 2), {});
    EXPECT_TRUE(contains(frame, std::string("<a:p>") + c.paragraph + height + "</a:lnSpc></a:pPr><a:r>")) << c.name;
    EXPECT_TRUE(contains(frame, std::string("<a:tcPr ") + c.sides + " marT=\"" + emu(c.top + c.topDepths * depth) +
                                    "\" marB=\"" + emu(c.bottom + c.bottomDepths * depth) + "\" anchor=\"" + c.anchor +
                                    "\">"))
        << c.name;
  }
  // A cell over two rows, its text at its top: LibreOffice makes the last row
  // as tall as the cell's lines and margins, so the bottom margin gives back
  // what they take beyond that row's 10 points, less 0.6 pt for LibreOffice's
  // rounding.
  ZQPdfText top = pptxtest::makeText(55, 62, 100, 72, L"word");
  ZQPdfTableCell tall = cell(1, 1, 100, 30, 1, 2);
  tall.texts.push_back(&top);
  const std::string spanned = pptxTable(table({tall, cell(1, 2, 100, 20), cell(2, 2, 100, 10)}, 2), {});
  EXPECT_TRUE(contains(spanned, "marT=\"0\" marB=\"" + emu(10 - 0.6 - (12 + depth)) + "\" anchor=\"t\">"));

  // Two lines 14 points apart: the second line's height is that pitch.
  ZQPdfText upper = pptxtest::makeText(55, 62, 100, 72, L"upper"), lower = pptxtest::makeText(55, 76, 90, 86, L"lower");
  ZQPdfTableCell two = cell(1, 1, 100, 40);
  two.texts = {&lower, &upper};
  const std::string frame = pptxTable(table({two, cell(1, 2, 100, 40)}, 2), {});
  EXPECT_EQ(countOf(frame, "<a:lnSpc><a:spcPts val=\"1400\"/></a:lnSpc>"), 1u) << frame;
  EXPECT_LT(frame.find("<a:t>upper</a:t>"), frame.find("<a:spcPts val=\"1400\""));  // set on the lower line
  EXPECT_LT(frame.find("<a:t>upper</a:t>"), frame.find("<a:t>lower</a:t>"));
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

// The value of an attribute in the first element of text that starts with
// `element`; NaN when there is none.
double attributeIn(const std::string &text, const std::string &element, const std::string &name) {
  const size_t at = text.find(element);
  if (at == std::string::npos) return std::nan("");
  const size_t end = text.find('>', at);
  const size_t a = text.find(" " + name + "=\"", at);
  if (a == std::string::npos || a > end) return std::nan("");
  return std::stod(text.substr(a + name.size() + 3));
}

// A line gets the room it takes in the face it is written in, and a point
// more, on the side it is not set against, so that a reader does not wrap it:
// its cell's margin goes below none where the line reaches to the cell's side
// or past it. The line still starts (or ends, or centres) where the PDF has it.
TEST(PptxTable, LinesGetTheRoomTheyTake) {
  struct Case {
    const char *name;
    double xMin, xMax;  // in the cell from 50 to 150
    std::wstring text;
    const char *align;
  };
  const Case cases[] = {
      {"past the right side", 60, 153, L"word", "l"},
      {"filling the cell", 50.5, 149.8, L"word", "r"},
      {"past both sides", 45, 155, L"word", "l"},
      {"against the right side", 120, 149.5, L"word", "r"},
      {"centred a point right of the middle", 81, 121, L"word", "ctr"},
      {"a character the face lacks", 56, 130, L"word\U0001F600\U0001F600\U0001F600", "l"},
      // Read right to left: set from the right side, its start, unless it ends at the left.
      {"read right to left, six points from the right side", 90, 144, L"\u05D0\u05D1\u05D2 \u05D3\u05D4", "r"},
      {"read right to left, past the left side", 45, 130, L"\u05D0\u05D1\u05D2 \u05D3\u05D4", "r"},
      {"read right to left, against the left side", 50.5, 90, L"\u05D0\u05D1\u05D2", "l"},
      {"read right to left, centred", 80, 120, L"\u05D0\u05D1\u05D2", "ctr"},
  };
  for (const Case &c : cases) {
    ZQPdfText text = pptxtest::makeText(c.xMin, 64, c.xMax, 76, c.text);
    ZQPdfTableCell one = cell(1, 1);
    one.texts.push_back(&text);
    const std::string frame = pptxTable(table({one, cell(1, 2)}, 2), {});
    const size_t first = frame.find("<a:tc>");
    const std::string tc = frame.substr(first, frame.find("</a:tc>", first) - first);
    const double cellLeft = attributeIn(tc, "<a:tcPr ", "marL") / 12700;
    const double cellRight = attributeIn(tc, "<a:tcPr ", "marR") / 12700;
    ASSERT_TRUE(contains(tc, std::string("algn=\"") + c.align + "\"")) << c.name;
    double indentLeft = attributeIn(tc, "<a:pPr ", "marL") / 12700;
    double indentRight = attributeIn(tc, "<a:pPr ", "marR") / 12700;
    if (std::isnan(indentLeft)) indentLeft = 0;
    if (std::isnan(indentRight)) indentRight = 0;
    // A reader takes a right-to-left paragraph's marL from its start, the right side.
    if (contains(tc, "rtl=\"1\"")) std::swap(indentLeft, indentRight);
    // The line as a reader sets it: its width in the written face, a face
    // that has the characters the written one lacks, or an em each.
    double written = 0;
    if (!FontMetrics::measure("Arial", false, false, 12, c.text, written)) written = 12.0 * c.text.size();
    const double from = 50 + cellLeft + indentLeft, to = 150 - cellRight - indentRight;
    if (std::string(c.align) == "l") {
      EXPECT_NEAR(from, c.xMin, 0.01) << c.name;
      EXPECT_GE(to, std::max(c.xMax, c.xMin + written) + 1) << c.name;
    } else if (std::string(c.align) == "r") {
      EXPECT_NEAR(to, c.xMax, 0.01) << c.name;
      EXPECT_LE(from, std::min(c.xMin, c.xMax - written) - 1) << c.name;
    } else {
      EXPECT_NEAR((from + to) / 2, (c.xMin + c.xMax) / 2, 0.01) << c.name;
      EXPECT_GE(to - from, std::max(c.xMax - c.xMin, written) + 1) << c.name;
    }
    // Margins beside text that leaves room stay a point.
    if (c.xMin > 55) {
      EXPECT_DOUBLE_EQ(cellLeft, 1) << c.name;
    }
  }
}

class PptxCellText : public testing::Test {
protected:
  ZQPdfText *add(const std::wstring &text, double xMin, double baseline) {
    owned.push_back(std::make_unique<ZQPdfText>(pptxtest::makeText(xMin, baseline - 10, xMin + 20, baseline, text)));
    owned.back()->baseline = baseline;
    ptrs.push_back(owned.back().get());
    return owned.back().get();
  }
  std::vector<std::unique_ptr<ZQPdfText>> owned;
  std::vector<ZQPdfText *> ptrs;
};

TEST_F(PptxCellText, EmptyAndSingleText) {
  // An empty cell takes the smallest size, or its row grows past the PDF's.
  EXPECT_EQ(pptxCellText({}, {}), "<a:p><a:endParaRPr lang=\"en-US\" sz=\"100\" dirty=\"0\" altLang=\"zh-CN\"/></a:p>");
  add(L"x<y", 0, 100);
  const std::string p = pptxCellText(ptrs, {});
  EXPECT_EQ(p.rfind("<a:p><a:r><a:rPr lang=\"en-US\" altLang=\"zh-CN\" dirty=\"0\" smtClean=\"0\" sz=\"1200\" >", 0),
            0u);
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/>\n</a:rPr><a:t>x&lt;y</a:t></a:r>\n<a:endParaRPr "));
  EXPECT_EQ(p.substr(p.size() - 22), "</a:endParaRPr></a:p>\n");
}

TEST_F(PptxCellText, ParagraphsFollowBaselines) {
  struct Case {
    double secondBaseline;
    size_t paragraphs;
  };
  for (const Case &c : {Case{102.9, 1u}, Case{103.5, 2u}}) {
    owned.clear();
    ptrs.clear();
    add(L"b", 50, c.secondBaseline);  // listed first, but lower or further right
    add(L"a", 10, 100.4);
    const std::string p = pptxCellText(ptrs, {});
    EXPECT_EQ(countOf(p, "<a:p>"), c.paragraphs) << c.secondBaseline;
    EXPECT_LT(p.find("<a:t>a</a:t>"), p.find("<a:t>b</a:t>"));
    EXPECT_EQ(countOf(p, "<a:endParaRPr"), c.paragraphs);
  }
}

TEST_F(PptxCellText, TextsApartOnOneLineKeepASpace) {
  add(L"18,870", 10, 100);  // ends at 30
  add(L"23,022", 45, 100);  // 15 points further: two numbers
  add(L"Hand", 70, 100);    // ends at 90
  add(L"gun", 90.5, 100);   // continues the word
  const std::string p = pptxCellText(ptrs, {});
  EXPECT_EQ(countOf(p, "<a:p>"), 1u);
  EXPECT_EQ(countOf(p, "<a:t> </a:t>"), 2u) << p;
  EXPECT_TRUE(contains(p, "<a:t>18,870</a:t></a:r>\n<a:r>"));
  EXPECT_TRUE(contains(p, "<a:t>Hand</a:t></a:r>\n<a:r><a:rPr"));
  EXPECT_LT(p.find("<a:t> </a:t>"), p.find("<a:t>23,022</a:t>"));
  EXPECT_GT(p.rfind("<a:t> </a:t>"), p.find("<a:t>23,022</a:t>"));
  EXPECT_LT(p.rfind("<a:t> </a:t>"), p.find("<a:t>Hand</a:t>"));
}

TEST_F(PptxCellText, SamePlaceIsWrittenOnce) {
  add(L"first", 10, 100.2);
  add(L"second", 10, 100.9);  // same truncated baseline and left edge
  add(L"third", 30, 100.5);
  const std::string p = pptxCellText(ptrs, {});
  EXPECT_TRUE(contains(p, "<a:t>first</a:t>"));
  EXPECT_TRUE(lacks(p, "second"));
  EXPECT_TRUE(contains(p, "<a:t>third</a:t>"));
}

TEST_F(PptxCellText, LinkedTextsAndSymbolFonts) {
  ZQPdfText *linked = add(L"go", 10, 100);
  linked->hasLinks = true;
  linked->linkSpans = {{0, L"to ", ""}, {1, L"site", "http://b.example/"}};
  ZQPdfText *symbol = add(L"\u2022", 40, 100);
  symbol->fontName = "Wingdings";
  const std::string p = pptxCellText(ptrs, {"http://a.example/", "http://b.example/"});
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/>\n<a:hlinkClick r:id=\"link1\"/></a:rPr><a:t>site</a:t>"));
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/>\n</a:rPr><a:t>to </a:t></a:r>\n"));
  // The symbol text has one word: its font name goes, and the closing style is its own.
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"\"/></a:endParaRPr></a:p>\n"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:r=\"r\">" + p + "</r>", &why)) << why;
}

// A head cell whose line reads up or down is a cell of that text direction, its line
// upright in the turned frame: the margins turn with it (marL from the side the line
// starts at, marT or marB from the cell's left side, against which LibreOffice sets it).
// Written flat, the line broke into words whose letters collided. A cell that also holds
// an upright text stays flat.
TEST(PptxTable, LinesReadUpOrDownMakeTurnedCells) {
  struct Case {
    const char *name;
    int rotation;
    bool withUpright;
    const char *vert, *anchor;
    double start;  // from the side the line starts at, points
  } cases[] = {
      {"read up", 3, false, "vert270", "t", 160 - 150},
      {"read down", 1, false, "vert", "b", 90 - 60},
      {"read up beside an upright text", 3, true, nullptr, nullptr, 0},
  };
  for (const Case &c : cases) {
    // The head cell from (50, 60) to (80, 160); the line 12 points thick, 60 long.
    ZQPdfText line = c.rotation == 3 ? pptxtest::makeText(58, 90, 70, 150, L"Fire safety", 10)
                                     : pptxtest::makeText(58, 90, 70, 150, L"Fire safety", 10);
    line.words[0].xMin = line.xMin;
    line.words[0].xMax = line.xMax;
    line.words[0].yMin = line.yMin;
    line.words[0].yMax = line.yMax;
    line.words[0].rotation = c.rotation;
    line.baseline = line.words[0].baseline = c.rotation == 3 ? 68 : 60;
    ZQPdfText upright = pptxtest::makeText(52, 62, 78, 74, L"All", 10);
    ZQPdfTableCell head = cell(1, 1, 30, 100), name = cell(1, 2, 100, 100);
    head.texts.push_back(&line);
    if (c.withUpright) head.texts.push_back(&upright);
    ZQPdfText flat = pptxtest::makeText(90, 140, 150, 152, L"Employee", 10);
    name.texts.push_back(&flat);
    const std::string frame = pptxTable(table({head, name}, 2), {});
    std::string why;
    EXPECT_TRUE(tableWellFormed(frame, &why)) << c.name << ": " << why;
    const size_t second = frame.find("</a:tc>");
    ASSERT_NE(second, std::string::npos) << c.name;
    const std::string first = frame.substr(0, second);
    EXPECT_EQ(countOf(frame, " vert="), c.vert ? 1u : 0u) << c.name;
    if (!c.vert) continue;
    EXPECT_TRUE(contains(first, std::string(" anchor=\"") + c.anchor + "\" vert=\"" + c.vert + "\">")) << c.name;
    EXPECT_EQ(countOf(first, "<a:p>"), 1u) << c.name;
    EXPECT_LT(first.find("<a:t>Fire</a:t>"), first.find("<a:t>safety</a:t>")) << c.name;
    EXPECT_NE(first.find("<a:t>safety</a:t>"), std::string::npos) << c.name;
    // The line's height fits the cell's width.
    const double height = attributeIn(first, "<a:spcPts", "val") / 100;
    EXPECT_LE(height, 30) << c.name;
    const double start = attributeIn(first, "<a:pPr", "marL") + attributeIn(first, "<a:tcPr", "marL");
    EXPECT_NEAR(start / 12700, c.start, 0.01) << c.name;
    // The line stands 8 points from the cell's left side, its tops or feet there. LibreOffice
    // makes the row as tall as the top and bottom margins and the line's length: the room
    // before a line read upwards is in its height, not in the top margin.
    const double side = attributeIn(first, "<a:tcPr", c.rotation == 3 ? "marT" : "marB") / 12700;
    EXPECT_GE(side, 0) << c.name;
    EXPECT_LE(side, 8) << c.name;
    if (c.rotation == 3) {
      EXPECT_EQ(side, 0) << c.name;
      EXPECT_GE(height, 8 + 10) << c.name;
    }
  }
}

}  // namespace
