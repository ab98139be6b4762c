// Table detection from synthetic captured rectangles: tables, cells, spans,
// colours, texts and the vector paths a table already shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LayoutTables.h"
#include "TableTestSupport.h"
#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

namespace {

using tabletest::hbar;
using tabletest::rect;
using tabletest::vbar;

GfxRuleRecord box(double x, double y, double w, double h) { return rect(1, x, y, w, h); }
GfxRuleRecord filled(double x, double y, double w, double h, int r, int g, int b) {
  GfxRuleRecord f = rect(3, x, y, w, h);
  f.fillRed = r;
  f.fillGreen = g;
  f.fillBlue = b;
  return f;
}

// Rules of a grid: horizontal rules at ys from xs.front() to xs.back(),
// vertical ones at xs from ys.front() to ys.back().
std::vector<GfxRuleRecord> ruledGrid(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::vector<GfxRuleRecord> rules;
  for (double y : ys)
    rules.push_back(hbar(xs.front(), xs.back(), y));
  for (double x : xs)
    rules.push_back(vbar(x, ys.front(), ys.back()));
  return rules;
}

struct TablePage {
  ZQPdf doc;
  ZQPdfPage *page;
  TablePage() : page(new ZQPdfPage) { doc.pages.push_back(page); }
  ZQPdfText *text(double xMin, double yMin, const char *label) {
    auto *t = new ZQPdfText;
    t->xMin = xMin;
    t->yMin = yMin;
    t->xMax = xMin + 20;
    t->yMax = yMin + 10;
    t->text = label;
    page->texts.push_back(t);
    return t;
  }
  // A text in the top-left corner of every cell of the grid (of every step-th
  // column): a grid with nothing in it is no table.
  void label(const std::vector<double> &xs, const std::vector<double> &ys, size_t step = 1) {
    for (size_t r = 0; r + 1 < ys.size(); ++r)
      for (size_t c = 0; c + 1 < xs.size(); c += step)
        text(xs[c] + 2, ys[r] + 2, "cell");
  }
  void detect(std::vector<GfxRuleRecord> &rules) { detectTables(&doc, 0, rules); }
  std::vector<const ZQPdfTable *> validTables() const {
    std::vector<const ZQPdfTable *> out;
    for (const ZQPdfTable &t : page->tables)
      if (t.isTable)
        out.push_back(&t);
    return out;
  }
};

// Cells as "row,column:x0,y0-x1,y1" with span and merge marks when set.
std::string describe(const ZQPdfTable &t) {
  std::string s;
  for (const ZQPdfTableCell &c : t.cells) {
    s += std::to_string(c.row) + "," + std::to_string(c.column) + ":" +
         std::to_string(static_cast<int>(c.x0)) + "," + std::to_string(static_cast<int>(c.y0)) + "-" +
         std::to_string(static_cast<int>(c.x1)) + "," + std::to_string(static_cast<int>(c.y1));
    if (c.columnSpan != 1)
      s += " cs" + std::to_string(c.columnSpan);
    if (c.rowSpan != 1)
      s += " rs" + std::to_string(c.rowSpan);
    if (c.mergeFirst)
      s += " first";
    if (c.mergeNext)
      s += " next";
    s += "; ";
  }
  return s;
}

TEST(TableDetect, RuledGridBecomesOneTable) {
  TablePage p;
  p.label({100, 200, 300, 400}, {100, 150, 200});
  auto rules = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  p.detect(rules);
  ASSERT_EQ(p.page->tables.size(), 1u);
  const ZQPdfTable &t = p.page->tables[0];
  EXPECT_TRUE(t.isTable);
  EXPECT_DOUBLE_EQ(t.x, 100);
  EXPECT_DOUBLE_EQ(t.y, 100);
  EXPECT_DOUBLE_EQ(t.width, 300);
  EXPECT_DOUBLE_EQ(t.height, 100);
  EXPECT_EQ(t.rowCount, 2);
  EXPECT_EQ(t.columnCount, 3);
  EXPECT_EQ(describe(t), "1,1:100,100-200,150; 1,2:200,100-300,150; 1,3:300,100-400,150; "
                         "2,1:100,150-200,200; 2,2:200,150-300,200; 2,3:300,150-400,200; ");
  // The outline: start corner, then the row, column and diagonal corners.
  ASSERT_EQ(t.gridPoints.size(), 4u);
  const double expected[4][2] = {{100, 100}, {400, 100}, {100, 200}, {400, 200}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(t.gridPoints[i].x, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(t.gridPoints[i].y, expected[i][1]) << i;
  }
}

TEST(TableDetect, ShapesOfTheSameGrid) {
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> rules;
    std::string cells;
    int rows, columns;
  };
  // Drawn right to left and bottom to top: the rules are the same.
  std::vector<GfxRuleRecord> reversed;
  for (double y : {100.0, 150.0, 200.0})
    reversed.push_back(rect(2, 400, y, -300, 0));
  for (double x : {100.0, 200.0, 300.0, 400.0})
    reversed.push_back(rect(2, x, 200, 0, -100));
  // The same cells as outlined boxes, a little off the grid.
  std::vector<GfxRuleRecord> boxes;
  for (double y : {100.0, 150.0})
    for (double x : {100.0, 200.0, 300.0})
      boxes.push_back(box(x + (x == 200 ? 0.6 : 0), y + (y == 150 ? 0.7 : 0), 100, 50));
  // The middle horizontal rule only under the second and third columns.
  std::vector<GfxRuleRecord> rowSpan = {hbar(100, 400, 100), hbar(200, 400, 150), hbar(100, 400, 200)};
  for (double x : {100.0, 200.0, 300.0, 400.0})
    rowSpan.push_back(vbar(x, 100, 200));
  // The second vertical rule only in the lower row.
  std::vector<GfxRuleRecord> columnSpan = ruledGrid({100, 300, 400}, {100, 150, 200});
  columnSpan.push_back(vbar(200, 150, 200));

  const Case cases[] = {
      {"drawn backwards", reversed,
       "1,1:100,100-200,150; 1,2:200,100-300,150; 1,3:300,100-400,150; "
       "2,1:100,150-200,200; 2,2:200,150-300,200; 2,3:300,150-400,200; ",
       2, 3},
      {"outlined boxes", boxes,
       "1,1:100,100-200,150; 1,2:200,100-300,150; 1,3:300,100-400,150; "
       "2,1:100,150-200,200; 2,2:200,150-300,200; 2,3:300,150-400,200; ",
       2, 3},
      {"cell over two rows", rowSpan,
       "1,1:100,100-200,150 rs2 first; 1,2:200,100-300,150; 1,3:300,100-400,150; "
       "2,1:100,150-200,200 rs2 next; 2,2:200,150-300,200; 2,3:300,150-400,200; ",
       2, 3},
      {"cell over two columns", columnSpan,
       "1,1:100,100-300,150 cs2; 1,3:300,100-400,150; "
       "2,1:100,150-200,200; 2,2:200,150-300,200; 2,3:300,150-400,200; ",
       2, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TablePage p;
    p.label({100, 200, 300, 400}, {100, 150, 200});
    auto rules = c.rules;
    p.detect(rules);
    auto valid = p.validTables();
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(describe(*valid[0]), c.cells);
    EXPECT_EQ(valid[0]->rowCount, c.rows);
    EXPECT_EQ(valid[0]->columnCount, c.columns);
  }
}

TEST(TableDetect, TextsMoveIntoCells) {
  // A text goes to the cell holding its middle, also when its top-left
  // corner lies on a border or just outside the table.
  TablePage p;
  ZQPdfText *inFirst = p.text(120, 120, "first");
  ZQPdfText *inLast = p.text(320, 170, "last");
  ZQPdfText *onBorder = p.text(200, 120, "border");
  ZQPdfText *aboveTop = p.text(320, 97, "above");
  ZQPdfText *outside = p.text(500, 120, "outside");
  auto rules = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  p.detect(rules);
  auto valid = p.validTables();
  ASSERT_EQ(valid.size(), 1u);
  const auto &cells = valid[0]->cells;
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0].texts, std::vector<ZQPdfText *>{inFirst});
  EXPECT_EQ(cells[1].texts, std::vector<ZQPdfText *>{onBorder});
  EXPECT_EQ(cells[2].texts, std::vector<ZQPdfText *>{aboveTop});
  EXPECT_EQ(cells[5].texts, std::vector<ZQPdfText *>{inLast});
  for (int i = 3; i < 5; ++i)
    EXPECT_TRUE(cells[i].texts.empty()) << i;
  EXPECT_EQ(p.page->texts, std::vector<ZQPdfText *>{outside});
  EXPECT_EQ(p.page->tableTexts, (std::vector<ZQPdfText *>{inFirst, inLast, onBorder, aboveTop}));
  EXPECT_TRUE(onBorder->inTable);
  EXPECT_FALSE(outside->inTable);
}

TEST(TableDetect, SplitCellPartsShareTheirTexts) {
  TablePage p;
  ZQPdfText *t = p.text(120, 160, "tall");
  std::vector<GfxRuleRecord> rules = {hbar(100, 400, 100), hbar(200, 400, 150), hbar(100, 400, 200)};
  for (double x : {100.0, 200.0, 300.0, 400.0})
    rules.push_back(vbar(x, 100, 200));
  p.detect(rules);
  auto valid = p.validTables();
  ASSERT_EQ(valid.size(), 1u);
  ASSERT_EQ(valid[0]->cells.size(), 6u);
  EXPECT_EQ(valid[0]->cells[0].texts, std::vector<ZQPdfText *>{t});
  EXPECT_EQ(valid[0]->cells[3].texts, std::vector<ZQPdfText *>{t});
  EXPECT_EQ(p.page->tableTexts, std::vector<ZQPdfText *>{t});
  EXPECT_TRUE(p.page->texts.empty());
}

TEST(TableDetect, CellColoursWhateverTheCaptureOrder) {
  // A cell the page fills takes the fill, drawn before the rules or over them;
  // every cell takes the rules' colour as its border colour.
  const int red = 200 | 10 << 8 | 20 << 16;
  const int blue = 1 | 2 << 8 | 250 << 16;
  auto grid = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  for (GfxRuleRecord &r : grid) {
    r.lineRed = 1;
    r.lineGreen = 2;
    r.lineBlue = 250;
  }
  struct Case {
    const char *name;
    bool fillFirst;
  } cases[] = {
      {"filled box before the rules", true},
      {"rules first", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TablePage p;
    p.label({100, 200, 300, 400}, {100, 150, 200});
    std::vector<GfxRuleRecord> rules;
    GfxRuleRecord fill = filled(102, 102, 96, 44, 200, 10, 20);
    if (c.fillFirst)
      rules.push_back(fill);
    rules.insert(rules.end(), grid.begin(), grid.end());
    if (!c.fillFirst)
      rules.push_back(fill);
    p.detect(rules);
    auto valid = p.validTables();
    ASSERT_EQ(valid.size(), 1u);
    ASSERT_EQ(valid[0]->cells.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      const ZQPdfTableCell &cell = valid[0]->cells[i];
      EXPECT_EQ(cell.hasFill, i == 0) << i;
      EXPECT_EQ(cell.fillColor, i == 0 ? red : 0) << i;
      EXPECT_EQ(cell.borderColor, blue) << i;
    }
  }
}

TEST(TableDetect, NonTables) {
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> rules;
    size_t outlines; // traced, all failing validation
  } cases[] = {
      {"nothing", {}, 0},
      {"one rule crossing another", {hbar(100, 300, 150), vbar(200, 100, 200)}, 0},
      {"two parallel rules", {hbar(100, 300, 100), hbar(100, 300, 200)}, 0},
      {"lone outlined box", {box(100, 100, 200, 100)}, 1},
      {"grid 19 units high", ruledGrid({100, 200, 300, 400}, {100, 110, 119}), 1},
      {"grid 29 units wide", ruledGrid({100, 110, 129}, {100, 150, 200}), 1},
      {"slanted bars", {rect(2, 100, 100, 200, 4), rect(2, 100, 200, 200, 4),
                        rect(2, 100, 100, 4, 100), rect(2, 300, 100, 4, 100)}, 0},
      {"filled boxes only", {filled(100, 100, 100, 50, 0, 0, 0), filled(200, 100, 100, 50, 0, 0, 0)}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TablePage p;
    ZQPdfText *t = p.text(150, 120, "stays");
    auto rules = c.rules;
    p.detect(rules);
    EXPECT_TRUE(p.validTables().empty());
    EXPECT_EQ(p.page->tables.size(), c.outlines);
    for (const ZQPdfTable &table : p.page->tables) {
      EXPECT_TRUE(table.cells.empty());
      EXPECT_EQ(table.rowCount, 0);
      EXPECT_EQ(table.columnCount, 0);
    }
    EXPECT_EQ(p.page->texts, std::vector<ZQPdfText *>{t});
    EXPECT_FALSE(t->inTable);
  }
}

TEST(TableDetect, UnusableRectanglesAreRefused) {
  const double nan = std::nan("");
  std::vector<GfxRuleRecord> odd = {
      rect(2, nan, 100, 300, 1),  rect(2, 100, nan, 300, 1), rect(1, 100, 100, HUGE_VAL, 50),
      rect(1, 1e300, 1e300, -1e300, 1e300), rect(2, 100, 100, 0, 0), rect(-1, 50, 50, 10, 10),
      rect(7, 100, 100, 300, 100),
  };
  TablePage p;
  p.label({100, 200, 300, 400}, {100, 150, 200});
  auto rules = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  rules.insert(rules.begin(), odd.begin(), odd.end());
  p.detect(rules);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(rules[i].kind, 0) << i;
  // The grid after them is still found.
  ASSERT_EQ(p.validTables().size(), 1u);
  EXPECT_EQ(p.validTables()[0]->cells.size(), 6u);
}

// A path of one line or a box's four sides leaves the page when one table holds it and
// keeps a rule along each of its segments for the writers; a line inside the table that
// it keeps no rule of stays the page's.
TEST(TableDetect, RemovesPathsThatOneTableShows) {
  auto segment = [](double x0, double y0, double x1, double y1) {
    ZQPdfPathSegment s;
    s.kind = ZQPdfPathSegment::kLine;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    return s;
  };
  auto path = [](std::vector<ZQPdfPathSegment> segs) {
    ZQPdfGraphicPath g;
    g.kind = 0;
    g.segments = std::move(segs);
    return g;
  };
  const auto inside = segment(100, 150, 400, 150);
  const auto nearEdge = segment(98.5, 99, 401.9, 99); // within 2 of the box
  const auto outside = segment(100, 300, 400, 300);
  const auto offTheRules = segment(100, 125, 400, 125); // inside, along no rule of the table
  const auto slanted = segment(100, 100, 200, 150);
  const ZQPdfGraphicPath border =
      path({segment(100, 100, 400, 100), segment(400, 100, 400, 200), segment(100, 200, 400, 200),
            segment(100, 100, 100, 200)});
  struct Case {
    const char *name;
    ZQPdfGraphicPath path;
    bool overlappingTable;
    bool removed;
  } cases[] = {
      {"one segment inside", path({inside}), false, true},
      {"one segment within 2 of the edge", path({nearEdge}), false, true},
      {"one segment outside", path({outside}), false, false},
      {"four segments inside", border, false, true},
      {"one segment inside along no rule", path({offTheRules}), false, false},
      {"one slanted segment inside", path({slanted}), false, false},
      {"four segments inside, one along no rule",
       path({segment(100, 100, 400, 100), segment(400, 100, 400, 200), offTheRules, segment(100, 100, 100, 200)}),
       false, false},
      {"two segments inside", path({inside, inside}), false, false},
      {"one segment inside two tables", path({inside}), true, false},
      {"four segments inside two tables", border, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TablePage p;
    if (c.overlappingTable) {
      ZQPdfTable other;
      other.x = 90;
      other.y = 90;
      other.width = 320;
      other.height = 120;
      p.page->tables.push_back(other);
    }
    p.page->graphicPaths.push_back(c.path);
    p.label({100, 200, 300, 400}, {100, 150, 200});
    auto rules = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
    p.detect(rules);
    EXPECT_EQ(p.page->graphicPaths.empty(), c.removed);
  }
}

TEST(TableDetect, LargeGridAndLimits) {
  // A 120 x 120 grid, text in every fifth column: every cell found, in row order.
  std::vector<double> xs, ys;
  for (int i = 0; i <= 120; ++i) {
    xs.push_back(50 + 10 * i);
    ys.push_back(40 + 8 * i);
  }
  TablePage p;
  p.label(xs, ys, 5);
  auto rules = ruledGrid(xs, ys);
  p.detect(rules);
  auto valid = p.validTables();
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_EQ(valid[0]->cells.size(), 120u * 120u);
  EXPECT_EQ(valid[0]->rowCount, 120);
  EXPECT_EQ(valid[0]->columnCount, 120);
  EXPECT_EQ(valid[0]->cells.back().row, 120);
  EXPECT_EQ(valid[0]->cells.back().column, 120);

  // Past the limit of rectangles a page gets no tables.
  TablePage crowded;
  auto many = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  for (int i = 0; i < 12000; ++i)
    many.push_back(filled(1000 + (i % 100) * 7, 1000 + (i / 100) * 7, 6, 6, 0, 0, 0));
  crowded.detect(many);
  EXPECT_TRUE(crowded.page->tables.empty());
}

TEST(TableDetect, SideBySideTablesShareOneRowOfCorners) {
  // The first start corner accepts both top-right corners of its row; the
  // fifth acceptance closes the outline and consumes the second table's
  // top-right corner, so the second table gets no outline of its own.
  TablePage p;
  std::vector<GfxRuleRecord> rules;
  for (double y : {100.0, 150.0, 200.0}) {
    rules.push_back(hbar(100, 200, y));
    rules.push_back(hbar(300, 400, y));
  }
  for (double x : {100.0, 150.0, 200.0, 300.0, 350.0, 400.0})
    rules.push_back(vbar(x, 100, 200));
  p.detect(rules);
  ASSERT_EQ(p.page->tables.size(), 1u);
  const ZQPdfTable &t = p.page->tables[0];
  EXPECT_EQ(t.gridPoints.size(), 5u);
  EXPECT_DOUBLE_EQ(t.x, 100);
  EXPECT_DOUBLE_EQ(t.y, 100);
}

TEST(TableDetect, IgnoresMissingPages) {
  auto rules = ruledGrid({100, 200, 300, 400}, {100, 150, 200});
  detectTables(nullptr, 0, rules);
  ZQPdf empty;
  detectTables(&empty, 0, rules);
  TablePage p;
  detectTables(&p.doc, 3, rules);
  EXPECT_TRUE(p.page->tables.empty());
}

// The rules the grid is drawn with stay with the table, as lines with their
// thickness and colour, for the writers that draw them: bars by their thin
// extent, box sides by the stroked path along them (else 1 point); rules
// outside the table's box are not its own.
TEST(TableDetect, TablesKeepTheRulesTheyAreDrawnWith) {
  {
    TablePage p;
    p.label({100, 200, 300}, {100, 150, 200});
    auto rules = ruledGrid({100, 200, 300}, {100, 150, 200});
    rules[0] = rect(2, 100, 99, 200, 2);  // the top rule, 2 thick, blue
    rules[0].lineBlue = 255;
    rules.push_back(hbar(100, 300, 400));  // far below the table
    p.detect(rules);
    const auto tables = p.validTables();
    ASSERT_EQ(tables.size(), 1u);
    const std::vector<ZQPdfTableRule> &kept = tables[0]->rules;
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_DOUBLE_EQ(kept[0].x0, 100);
    EXPECT_DOUBLE_EQ(kept[0].x1, 300);
    EXPECT_DOUBLE_EQ(kept[0].y0, 100);
    EXPECT_DOUBLE_EQ(kept[0].y1, 100);
    EXPECT_DOUBLE_EQ(kept[0].width, 2);
    EXPECT_EQ(kept[0].color, 255 << 16);
    const ZQPdfTableRule &vertical = kept[3];  // the first vertical bar, 1 wide at x 99.5
    EXPECT_DOUBLE_EQ(vertical.x0, 99.5);
    EXPECT_DOUBLE_EQ(vertical.x1, 99.5);
    EXPECT_DOUBLE_EQ(vertical.y0, 100);
    EXPECT_DOUBLE_EQ(vertical.y1, 200);
    EXPECT_DOUBLE_EQ(vertical.width, 1);
  }
  {
    // Cells drawn as outlined boxes; one side stroked 1.5 wide.
    TablePage p;
    p.label({100, 200, 300}, {100, 150, 200});
    std::vector<GfxRuleRecord> boxes;
    for (double x : {100.0, 200.0})
      for (double y : {100.0, 150.0}) {
        boxes.push_back(box(x, y, 100, 50));
        boxes.back().lineRed = 200;
      }
    ZQPdfGraphicPath stroke;
    stroke.kind = 0;
    stroke.lineWidth = 1.5;
    ZQPdfPathSegment side;
    side.kind = ZQPdfPathSegment::kLine;
    side.x0 = 100;
    side.y0 = 200;
    side.x1 = 200;
    side.y1 = 200;
    stroke.segments = {side};
    p.page->graphicPaths.push_back(stroke);
    p.detect(boxes);
    const auto tables = p.validTables();
    ASSERT_EQ(tables.size(), 1u);
    const std::vector<ZQPdfTableRule> &kept = tables[0]->rules;
    ASSERT_EQ(kept.size(), 16u);
    int thick = 0;
    for (const ZQPdfTableRule &r : kept) {
      EXPECT_EQ(r.color, 200);
      const bool stroked = r.x0 == 100 && r.x1 == 200 && r.y0 == 200 && r.y1 == 200;
      EXPECT_DOUBLE_EQ(r.width, stroked ? 1.5 : 1) << r.x0 << "," << r.y0;
      thick += stroked ? 1 : 0;
    }
    EXPECT_EQ(thick, 1);
  }
}

} // namespace
