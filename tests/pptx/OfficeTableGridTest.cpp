// The regular grid the Office writers lay detected table cells onto.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OfficeTableGrid.h"
#include "PptxTestSupport.h"
#include "TextConvert.h"
#include "ZQPdf.h"

namespace {

struct Rec {
  int row, column, rowSpan = 1, columnSpan = 1;
  const char *text = "";
  bool first = false, next = false;
  double width = 50, height = 10;
  int fill = -1;            // colour, -1 for none
  const char *lower = "";   // a second text, 11 to 19 points below the table's top
};

struct Block {
  int row, column, rowSpan, columnSpan;
  std::string texts;  // texts of the block joined by "|"
};

class GridBuilder {
public:
  ZQPdfTable table(const std::vector<Rec> &recs) {
    ZQPdfTable t;
    t.width = 300;
    t.height = 100;
    ZQPdfText *shared = nullptr;  // the lower part of a split cell repeats the texts of the first
    for (const Rec &r : recs) {
      ZQPdfTableCell c;
      c.row = r.row;
      c.column = r.column;
      c.rowSpan = r.rowSpan;
      c.columnSpan = r.columnSpan;
      c.mergeFirst = r.first;
      c.mergeNext = r.next;
      c.width = r.width;
      c.height = r.height;
      c.hasFill = r.fill >= 0;
      c.fillColor = std::max(0, r.fill);
      if (r.next && shared) {
        c.texts.push_back(shared);
      } else if (*r.text) {
        texts_.push_back(std::make_unique<ZQPdfText>(pptxtest::makeText(0, 0, 10, 10, Utf8ToWide(r.text))));
        texts_.back()->text = r.text;
        c.texts.push_back(texts_.back().get());
        if (r.first) shared = texts_.back().get();
      }
      if (*r.lower) {
        texts_.push_back(std::make_unique<ZQPdfText>(pptxtest::makeText(0, 11, 10, 19, Utf8ToWide(r.lower))));
        texts_.back()->text = r.lower;
        c.texts.push_back(texts_.back().get());
      }
      t.cells.push_back(c);
    }
    return t;
  }

private:
  std::vector<std::unique_ptr<ZQPdfText>> texts_;
};

std::vector<Block> blocks(const OfficeTableGrid &grid) {
  std::vector<Block> out;
  for (const OfficeTableBlock &b : grid.blocks) {
    std::string texts;
    for (const ZQPdfText *t : b.texts) texts += (texts.empty() ? "" : "|") + t->text;
    out.push_back({b.row, b.column, b.rowSpan, b.columnSpan, texts});
  }
  return out;
}

std::string describe(const std::vector<Block> &list) {
  std::string s;
  for (const Block &b : list)
    s += "(" + std::to_string(b.row) + "," + std::to_string(b.column) + " " + std::to_string(b.rowSpan) + "x" +
         std::to_string(b.columnSpan) + " " + b.texts + ") ";
  return s;
}

// Every position is owned by the block that covers it, and by no other.
void expectOwnersMatchBlocks(const OfficeTableGrid &grid, const std::string &name) {
  ASSERT_EQ(grid.owners.size(), static_cast<size_t>(grid.rows * grid.columns)) << name;
  for (int r = 1; r <= grid.rows; ++r) {
    for (int c = 1; c <= grid.columns; ++c) {
      int covering = -1, count = 0;
      for (size_t i = 0; i < grid.blocks.size(); ++i) {
        const OfficeTableBlock &b = grid.blocks[i];
        if (b.row <= r && r < b.row + b.rowSpan && b.column <= c && c < b.column + b.columnSpan) {
          covering = static_cast<int>(i);
          ++count;
        }
      }
      EXPECT_LE(count, 1) << name << " overlap at " << r << "," << c;
      EXPECT_EQ(grid.owner(r, c), covering) << name << " at " << r << "," << c;
    }
  }
}

// Each case builds the grid from its records and checks its size, its blocks in order with their
// joined texts, that the owners table agrees with the blocks, and that there is one width per
// column and one height per row.
TEST(OfficeTableGrid, CellsBecomeNonOverlappingBlocksKeepingEveryText) {
  struct Case {
    const char *name;
    std::vector<Rec> recs;
    int rows, columns;
    std::vector<Block> expected;
  };
  // Worked folding: in "folding repeats", a covers (1,1)-(1,2) and b covers (1,2)-(2,2); their
  // union (1,1)-(2,2) then overlaps c at (2,1), so c is folded in as well, and d at (2,3) stays
  // alone. In "rows and columns no cell covers", rows 1 and 5 and columns 1 and 4 become rows and
  // columns 1 and 2.
  const std::vector<Case> cases = {
      {"regular 2 x 2",
       {{1, 1, 1, 1, "a"}, {1, 2, 1, 1, "b"}, {2, 1, 1, 1, "c"}, {2, 2, 1, 1, "d"}},
       2, 2,
       {{1, 1, 1, 1, "a"}, {1, 2, 1, 1, "b"}, {2, 1, 1, 1, "c"}, {2, 2, 1, 1, "d"}}},
      {"cell split over two rows is one block, its text once",
       {{1, 1, 2, 2, "tall", true}, {1, 3, 1, 1, "x"}, {2, 1, 2, 2, "", false, true}, {2, 3, 1, 1, "y"}},
       2, 3,
       {{1, 1, 2, 2, "tall"}, {1, 3, 1, 1, "x"}, {2, 3, 1, 1, "y"}}},
      {"header cells written into the lower row of a title are folded into it",
       {{1, 1, 2, 3, "title", true}, {2, 1, 2, 3, "", false, true}, {2, 1, 1, 1, "h1"}, {2, 2, 1, 2, "h2"},
        {3, 1, 1, 1, "v1"}, {3, 2, 1, 1, "v2"}, {3, 3, 1, 1, "v3"}},
       3, 3,
       {{1, 1, 2, 3, "title|h1|h2"}, {3, 1, 1, 1, "v1"}, {3, 2, 1, 1, "v2"}, {3, 3, 1, 1, "v3"}}},
      {"folding repeats until nothing overlaps",
       {{1, 1, 1, 2, "a"}, {1, 2, 2, 1, "b"}, {2, 1, 1, 1, "c"}, {2, 3, 1, 1, "d"}},
       2, 3,
       {{1, 1, 2, 2, "a|b|c"}, {2, 3, 1, 1, "d"}}},
      {"a later cell that reaches over an earlier one folds it in",
       {{1, 2, 1, 1, "right"}, {2, 1, 1, 1, "below"}, {1, 1, 2, 2, "big"}},
       2, 2,
       {{1, 1, 2, 2, "right|below|big"}}},
      {"rows and columns no cell covers are left out",
       {{1, 1, 1, 1, "a"}, {1, 4, 1, 1, "b"}, {5, 1, 1, 1, "c"}, {5, 4, 1, 1, "d"}},
       2, 2,
       {{1, 1, 1, 1, "a"}, {1, 2, 1, 1, "b"}, {2, 1, 1, 1, "c"}, {2, 2, 1, 1, "d"}}},
      {"a lower part without its first part keeps its text",
       {{1, 1, 1, 1, "a"}, {2, 1, 2, 1, "orphan", false, true}},
       2, 1,
       {{1, 1, 1, 1, "a"}, {2, 1, 1, 1, "orphan"}}},
      {"damaged numbers and spans",
       {{0, -3, 0, -1, "z"}, {1, 2, 100000, 1, "long"}, {2, 1, 1, 1000000, "wide"}},
       2, 2,
       {{1, 1, 2, 2, "z|long|wide"}}},
      {"a gap in the grid stays without owner",
       {{1, 1, 1, 1, "a"}, {1, 2, 1, 1, "b"}, {2, 2, 1, 1, "c"}},
       2, 2,
       {{1, 1, 1, 1, "a"}, {1, 2, 1, 1, "b"}, {2, 2, 1, 1, "c"}}},
  };
  // A fresh builder per case keeps the text pointers of one case from reaching another, and it
  // outlives the table and grid that point into it.
  for (const Case &c : cases) {
    GridBuilder builder;
    const ZQPdfTable table = builder.table(c.recs);
    const OfficeTableGrid grid = makeOfficeTableGrid(table);
    EXPECT_EQ(grid.rows, c.rows) << c.name;
    EXPECT_EQ(grid.columns, c.columns) << c.name;
    const std::vector<Block> got = blocks(grid);
    EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    expectOwnersMatchBlocks(grid, c.name);
    EXPECT_EQ(grid.columnWidths.size(), static_cast<size_t>(grid.columns)) << c.name;
    EXPECT_EQ(grid.rowHeights.size(), static_cast<size_t>(grid.rows)) << c.name;
  }
  // A table with no cells gives a grid of zero rows.
  EXPECT_EQ(makeOfficeTableGrid(ZQPdfTable()).rows, 0);
}

// Row and column sizes are checked here, first against measured cells and then against the table's
// size when nothing is measured.
TEST(OfficeTableGrid, SizesComeFromSingleCellsThenWhatSpansLeave) {
  GridBuilder builder;
  // Column 3 is measured alone; the span over 1-3 leaves 200 for columns 1 and 2.
  // Row 1's first part of a split cell measures row 1 only; row 2 has no cell of its own.
  Rec wide{1, 1, 1, 3, "w"};
  wide.width = 300;
  wide.height = 20;
  Rec single{2, 3, 1, 1, "s"};
  single.width = 100;
  single.height = 15;
  Rec split{2, 1, 2, 2, "t", true};
  split.width = 200;
  split.height = 15;
  Rec lower{3, 1, 2, 2, "", false, true};
  lower.width = 200;
  lower.height = 30;
  Rec nothing{3, 3, 1, 1, ""};
  nothing.width = -5;   // unusable: takes an even share
  nothing.height = 30;
  // Expected: column 3 takes 100 from `single`, and the 300 of `wide` less that 100 leaves 200,
  // which is shared as 100 each by columns 1 and 2; row heights come out as 20, 15 and 30.
  const OfficeTableGrid grid = makeOfficeTableGrid(builder.table({wide, single, split, lower, nothing}));
  ASSERT_EQ(grid.columns, 3);
  EXPECT_DOUBLE_EQ(grid.columnWidths[0], 100);
  EXPECT_DOUBLE_EQ(grid.columnWidths[1], 100);
  EXPECT_DOUBLE_EQ(grid.columnWidths[2], 100);
  ASSERT_EQ(grid.rows, 3);
  EXPECT_DOUBLE_EQ(grid.rowHeights[0], 20);
  EXPECT_DOUBLE_EQ(grid.rowHeights[1], 15);
  EXPECT_DOUBLE_EQ(grid.rowHeights[2], 30);

  // Nothing measured: the table's size shared out evenly.
  Rec a{1, 1, 1, 1, "a"}, b{1, 2, 1, 1, "b"};
  // Zero widths and heights count as unmeasured, so the builder's 300 by 100 table is split into
  // 150 per column and 100 for the one row.
  a.width = b.width = a.height = b.height = 0;
  const OfficeTableGrid even = makeOfficeTableGrid(builder.table({a, b}));
  EXPECT_DOUBLE_EQ(even.columnWidths[0], 150);
  EXPECT_DOUBLE_EQ(even.columnWidths[1], 150);
  EXPECT_DOUBLE_EQ(even.rowHeights[0], 100);
}

// A row in which no block starts and no position is empty is joined to the row above: its
// height added there, the blocks over it a row shorter, those below it a row higher. A row
// with a block of its own, or with a position no block covers, stays.
TEST(OfficeTableGrid, RowsWithoutACellOfTheirOwnAreJoinedToTheRowAbove) {
  struct Case {
    const char *name;
    std::vector<Rec> recs;
    std::vector<Block> expected;
    std::vector<double> heights;
  };
  // Only the height is set here; widths keep the default of 50.
  auto rec = [](int row, int column, int rowSpan, int columnSpan, const char *text, double height) {
    Rec r{row, column, rowSpan, columnSpan, text};
    r.height = height;
    return r;
  };
  // In "a title over a band of its own", row 2 lies under the title, has no block starting in it
  // and has no empty position, so it is joined to row 1; "a", "b" move from row 3 to row 2, and
  // heights come out as {30, 10}.
  const std::vector<Case> cases = {
      {"a title over a band of its own",
       {rec(1, 1, 2, 2, "title", 30), rec(3, 1, 1, 1, "a", 10), rec(3, 2, 1, 1, "b", 10)},
       {{1, 1, 1, 2, "title"}, {2, 1, 1, 1, "a"}, {2, 2, 1, 1, "b"}},
       {30, 10}},
      {"two such rows under a tall cell beside tall cells",
       {rec(1, 1, 3, 1, "x", 30), rec(1, 2, 3, 1, "y", 30), rec(4, 1, 1, 2, "z", 10)},
       {{1, 1, 1, 1, "x"}, {1, 2, 1, 1, "y"}, {2, 1, 1, 2, "z"}},
       {30, 10}},
      {"a row with a cell of its own stays",
       {rec(1, 1, 2, 1, "tall", 20), rec(1, 2, 1, 1, "a", 10), rec(2, 2, 1, 1, "b", 10)},
       {{1, 1, 2, 1, "tall"}, {1, 2, 1, 1, "a"}, {2, 2, 1, 1, "b"}},
       {10, 10}},
      {"a row with an empty position stays",
       {rec(1, 1, 2, 1, "tall", 20), rec(1, 2, 1, 1, "a", 10), rec(3, 1, 1, 1, "c", 10), rec(3, 2, 1, 1, "d", 10)},
       {{1, 1, 2, 1, "tall"}, {1, 2, 1, 1, "a"}, {3, 1, 1, 1, "c"}, {3, 2, 1, 1, "d"}},
       {10, 10, 10}},
  };
  for (const Case &c : cases) {
    GridBuilder builder;
    OfficeTableGrid grid = makeOfficeTableGrid(builder.table(c.recs));
    // joinCoveredRows runs on a grid that makeOfficeTableGrid has already built, and it changes
    // rows, blocks, owners and heights in place.
    joinCoveredRows(grid);
    EXPECT_EQ(describe(blocks(grid)), describe(c.expected)) << c.name;
    expectOwnersMatchBlocks(grid, c.name);
    EXPECT_EQ(grid.rows, static_cast<int>(c.heights.size())) << c.name;
    // Heights are compared as whole vectors of doubles, with no tolerance.
    EXPECT_EQ(grid.rowHeights, c.heights) << c.name;
  }
}

// A block folded from records filled otherwise than its first is marked: one
// fill of it would lie under words the PDF sets on another.
TEST(OfficeTableGrid, BlocksFoldedFromRecordsFilledOtherwiseAreMarked) {
  // Only the fill is set here; -1 leaves the record without a fill.
  auto rec = [](int row, int column, int rowSpan, int columnSpan, const char *text, int fill) {
    Rec r{row, column, rowSpan, columnSpan, text};
    r.fill = fill;
    return r;
  };
  struct Case {
    const char *name;
    std::vector<Rec> recs;
    std::vector<bool> sameFill;  // per block
  };
  // Each case gives one expected flag per block, in block order; the title at rows 1-2 folds in
  // the header record at row 2, and a clear record counts as a different fill from a filled one.
  const std::vector<Case> cases = {
      {"a title over header cells of another fill",
       {rec(1, 1, 2, 2, "title", 0xFFFFCC), rec(2, 1, 1, 1, "h1", 0x00FFFF), rec(3, 1, 1, 1, "a", -1)},
       {false, true}},
      {"a filled title over clear header cells",
       {rec(1, 1, 2, 2, "title", 0xFFFFCC), rec(2, 2, 1, 1, "h2", -1), rec(3, 1, 1, 1, "a", -1)},
       {false, true}},
      {"records filled alike",
       {rec(1, 1, 2, 2, "title", 0xFFFFCC), rec(2, 1, 1, 1, "h1", 0xFFFFCC), rec(3, 1, 1, 1, "a", 0xFFFFCC)},
       {true, true}},
      {"clear records",
       {rec(1, 1, 2, 2, "title", -1), rec(2, 1, 1, 1, "h1", -1), rec(3, 1, 1, 1, "a", -1)},
       {true, true}},
  };
  for (const Case &c : cases) {
    GridBuilder builder;
    const OfficeTableGrid grid = makeOfficeTableGrid(builder.table(c.recs));
    std::vector<bool> got;
    // The flags are collected in the grid's block order, so the expected vectors follow that same
    // order.
    for (const OfficeTableBlock &b : grid.blocks) got.push_back(b.sameFill);
    EXPECT_EQ(got, c.sameFill) << c.name << ": " << describe(blocks(grid));
  }
}

// A rule the PDF draws across a row between its edges parts the row where it
// runs along a block over that row: the block becomes two, each with the texts
// on its side, and the blocks it does not run along reach over both parts.
TEST(OfficeTableGrid, RulesAcrossARowPartIt) {
  auto rec = [](int row, int column, const char *text, const char *lower, double height) {
    Rec r{row, column, 1, 1, text};
    r.lower = lower;
    r.height = height;
    return r;
  };
  // A level rule from x0 to x1 at height y.
  auto rule = [](double x0, double x1, double y) {
    ZQPdfTableRule r;
    r.x0 = x0;
    r.x1 = x1;
    r.y0 = r.y1 = y;
    r.width = 0.5;
    return r;
  };
  // An upright rule at x from y0 to y1, used to draw a closed box inside a cell.
  auto upright = [](double x, double y0, double y1) {
    ZQPdfTableRule r;
    r.x0 = r.x1 = x;
    r.y0 = y0;
    r.y1 = y1;
    r.width = 0.5;
    return r;
  };
  // A header row 20 points high over three columns of 50, a body row under it.
  const std::vector<Rec> recs = {rec(1, 1, "Region", "", 20), rec(1, 2, "Group", "2019", 20),
                                 rec(1, 3, "", "2023", 20),   rec(2, 1, "a", "", 10),
                                 rec(2, 2, "b", "", 10),      rec(2, 3, "c", "", 10)};
  // Columns are 50 wide (the Rec default), so they lie at 0-50, 50-100 and 100-150 across the
  // 20-point header row.
  struct Case {
    const char *name;
    std::vector<ZQPdfTableRule> rules;
    std::vector<Block> expected;
    std::vector<double> heights;
  };
  // The unchanged grid: "Group" and its lower text "2019" stay in one block, as does the empty
  // upper half of column 3 with "2023".
  const std::vector<Block> whole = {{1, 1, 1, 1, "Region"}, {1, 2, 1, 1, "Group|2019"}, {1, 3, 1, 1, "2023"},
                                    {2, 1, 1, 1, "a"},      {2, 2, 1, 1, "b"},          {2, 3, 1, 1, "c"}};
  // In the first case, the rule at y=10 over 48-150 runs along columns 2 and 3, so each of them
  // parts into a text above and a text below; "Region" is not run along and becomes 2 rows tall,
  // and the body moves to row 3. In the last case, rules at 6 and 15 part row 1 into heights 6, 9
  // and 5: "Region" sits above 15, "Group" above 6, "2019" below 6, and "2023" spans all three. In
  // the second case, the rules cover 35 and 30 of a 50-wide block.
  const std::vector<Case> cases = {
      {"a rule under a group heading of two columns",
       {rule(48, 150, 10)},
       {{1, 1, 2, 1, "Region"},
        {1, 2, 1, 1, "Group"},
        {1, 3, 1, 1, ""},
        {2, 2, 1, 1, "2019"},
        {2, 3, 1, 1, "2023"},
        {3, 1, 1, 1, "a"},
        {3, 2, 1, 1, "b"},
        {3, 3, 1, 1, "c"}},
       {10, 10, 10}},
      {"rules along less than three quarters of any block", {rule(60, 95, 10), rule(110, 140, 10)}, whole, {20, 10}},
      {"a box drawn in a cell",
       {rule(55, 95, 5), rule(55, 95, 15), upright(55, 5, 15), upright(95, 5, 15)},
       whole,
       {20, 10}},
      {"two rules at one height, each under a heading of its own",
       {rule(52, 98, 10), rule(102, 148, 10)},
       {{1, 1, 2, 1, "Region"},
        {1, 2, 1, 1, "Group"},
        {1, 3, 1, 1, ""},
        {2, 2, 1, 1, "2019"},
        {2, 3, 1, 1, "2023"},
        {3, 1, 1, 1, "a"},
        {3, 2, 1, 1, "b"},
        {3, 3, 1, 1, "c"}},
       {10, 10, 10}},
      {"a rule by the row's edge", {rule(0, 150, 2)}, whole, {20, 10}},
      {"a rule on the row's edge", {rule(0, 150, 20)}, whole, {20, 10}},
      {"two rules, each along its own block",
       {rule(0, 50, 15), rule(50, 100, 6)},
       {{1, 1, 2, 1, "Region"},
        {1, 2, 1, 1, "Group"},
        {1, 3, 3, 1, "2023"},
        {2, 2, 2, 1, "2019"},
        {3, 1, 1, 1, ""},
        {4, 1, 1, 1, "a"},
        {4, 2, 1, 1, "b"},
        {4, 3, 1, 1, "c"}},
       {6, 9, 5, 10}},
  };
  for (const Case &c : cases) {
    GridBuilder builder;
    // The table is not const, because its rules are set after the builder has made it and
    // splitRowsAtRules reads them from it.
    ZQPdfTable table = builder.table(recs);
    table.rules = c.rules;
    OfficeTableGrid grid = makeOfficeTableGrid(table);
    // splitRowsAtRules runs on the built grid and takes the table for its rules.
    splitRowsAtRules(grid, table);
    EXPECT_EQ(describe(blocks(grid)), describe(c.expected)) << c.name;
    expectOwnersMatchBlocks(grid, c.name);
    // Heights are compared exactly; in the last case 6 + 9 + 5 adds back up to the header's 20.
    EXPECT_EQ(grid.rowHeights, c.heights) << c.name;
  }
}

}  // namespace
