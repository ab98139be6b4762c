// The first half of table detection: captured rectangles to rules, crossings,
// merged cross points, grid positions and corner points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTables.h"
#include "TableTestSupport.h"

using pdfcore::GfxRuleRecord;

namespace {

using tabletest::hbar;
using tabletest::rect;
using tabletest::vbar;


// Each letter of arms sets one flag: L sets arms[0], R arms[1], U arms[2] and any other letter
// arms[3], so "RD" sets arms[1] and arms[3].
TableCrossPoint point(double x, double y, const char *arms) {
  TableCrossPoint p;
  p.x = x;
  p.y = y;
  for (const char *a = arms; *a; ++a)
    p.arms[*a == 'L' ? 0 : *a == 'R' ? 1 : *a == 'U' ? 2 : 3] = true;
  return p;
}

// The flags are read back in the fixed order L, R, U, D, so point(x, y, "DR") reads as "RD", and a
// point with no arm gives "".
std::string armsOf(const TableCrossPoint &p) {
  std::string s;
  const char names[] = "LRUD";
  for (int a = 0; a < 4; ++a)
    if (p.arms[a])
      s += names[a];
  return s;
}

// Coordinates are cut to whole numbers by the int cast, so 201.6 reads as 201. Points follow one
// another with no separator, and an empty list gives "".
std::string describe(const std::vector<TableCrossPoint> &points) {
  std::string s;
  for (const TableCrossPoint &p : points)
    s += "(" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
         " " + armsOf(p) + ")";
  return s;
}

// Each case lists the kinds the captured records should hold after collectRules. A kind of 0 marks
// a record that was cleared, and grid.rules must keep exactly one entry for each nonzero kind.
TEST(TableGrid, CollectionDropsSmallBoxesAndBarsOnBoxCorners) {
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> captured;
    std::vector<int> kinds; // kinds left in the captured list
  } cases[] = {
      {"box 4.9 high dropped", {rect(1, 100, 100, 200, 4.9)}, {0}},
      {"box 5.0 high kept", {rect(1, 100, 100, 200, 5.0)}, {1}},
      {"filled box 4.9 wide dropped", {rect(3, 100, 100, 4.9, 50)}, {0}},
      {"bar on a box corner dropped", {rect(1, 100, 100, 200, 100), rect(2, 300.5, 100.9, 1, 50)}, {1, 0}},
      {"bar 2 off a box corner kept", {rect(1, 100, 100, 200, 100), rect(2, 302, 100, 1, 50)}, {1, 2}},
      {"thin bar kept whatever its length", {rect(2, 100, 100, 1, 2)}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid;
    // c is const in the loop, and collectRules rewrites the kinds of the records it is given, so
    // it works on a copy.
    auto captured = c.captured;
    collectRules(grid, captured);
    ASSERT_EQ(captured.size(), c.kinds.size());
    size_t kept = 0;
    for (size_t i = 0; i < captured.size(); ++i) {
      EXPECT_EQ(captured[i].kind, c.kinds[i]) << i;
      kept += captured[i].kind != 0;
    }
    EXPECT_EQ(grid.rules.size(), kept);
  }
}

// A bar turns into a line at its second edge: a bar at x 100, 2.9 wide, gives the line x = 102.9.
// Drawn with a negative width from 102.9, it gives x = 100. A bar 4 wide gives neither direction.
TEST(TableGrid, BarsBecomeLinesAtTheirSecondEdge) {
  struct Case {
    const char *name;
    GfxRuleRecord bar;
    int direction; // 1 vertical, 2 horizontal, 0 slanted
    double at;     // x of a vertical, y of a horizontal rule
  } cases[] = {
      {"vertical 2.9 wide", rect(2, 100, 50, 2.9, 100), 1, 102.9},
      {"vertical drawn leftwards", rect(2, 102.9, 150, -2.9, -100), 1, 102.9 - 2.9},
      {"horizontal 1 high", rect(2, 100, 50, 200, 1), 2, 51},
      // Every bar the capture makes is a line, 3-unit separators included.
      {"vertical 3 wide", rect(2, 100, 50, 3, 100), 1, 103},
      {"horizontal 3.9 high", rect(2, 100, 50, 200, 3.9), 2, 53.9},
      {"vertical 4 wide stays slanted", rect(2, 100, 50, 4, 100), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid;
    std::vector<GfxRuleRecord> captured = {c.bar};
    collectRules(grid, captured);
    classifyRules(grid);
    EXPECT_EQ(grid.verticalRules.size(), c.direction == 1 ? 1u : 0u);
    EXPECT_EQ(grid.horizontalRules.size(), c.direction == 2 ? 1u : 0u);
    // The line's two x values must both equal the edge, and its ends must run upward even when the
    // bar was drawn with a negative height.
    if (c.direction == 1) {
      EXPECT_DOUBLE_EQ(grid.verticalRules[0].lineX0, c.at);
      EXPECT_DOUBLE_EQ(grid.verticalRules[0].lineX1, c.at);
      EXPECT_LT(grid.verticalRules[0].lineY0, grid.verticalRules[0].lineY1);
    }
    if (c.direction == 2) {
      EXPECT_DOUBLE_EQ(grid.horizontalRules[0].lineY0, c.at);
    }
  }
}

// The same bar lies on the box's top edge in both cases. snapRulesToRects clears it only when the
// box comes before it in the captured list.
TEST(TableGrid, BarOnABoxEdgeIsDroppedOnlyAfterTheBox) {
  const GfxRuleRecord outline = rect(1, 100, 100, 200, 100);
  const GfxRuleRecord onTop = hbar(150, 250, 100);
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> captured;
    size_t barIndex;
    int kind;
  } cases[] = {
      {"box first", {outline, onTop}, 1, 0},
      {"bar first", {onTop, outline}, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid;
    auto captured = c.captured;
    collectRules(grid, captured);
    snapRulesToRects(grid);
    EXPECT_EQ(grid.rules[c.barIndex].kind, c.kind);
  }
}

// The second box starts 2.5 right of the first box's right edge and 1.5 below its top. The left,
// top and bottom edges each lie close enough to an edge of the first box to be moved onto it.
TEST(TableGrid, BoxesSnapToEarlierBoxes) {
  TableGrid grid;
  std::vector<GfxRuleRecord> captured = {rect(1, 100, 100, 100, 50), rect(1, 202.5, 101.5, 100, 50)};
  collectRules(grid, captured);
  snapRulesToRects(grid);
  const GfxRuleRecord &q = grid.rules[1];
  EXPECT_DOUBLE_EQ(q.boxLeft, 200);  // onto the first box's right edge
  EXPECT_DOUBLE_EQ(q.boxTop, 100);   // onto its top
  EXPECT_DOUBLE_EQ(q.boxBottom, 150); // onto its bottom
  // No earlier edge lies near the right edge, so it stays at 202.5 + 100 and keeps snapRight
  // false.
  EXPECT_DOUBLE_EQ(q.boxRight, 302.5);
  EXPECT_TRUE(q.snapLeft);
  EXPECT_TRUE(q.snapTop);
  EXPECT_TRUE(q.snapBottom);
  EXPECT_FALSE(q.snapRight);
}

// The bar at y 100 lies level with filled boxes at y 100 and 100.5. It must stay exactly on y 100,
// and it is the only record that becomes a horizontal rule.
TEST(TableGrid, BarsLevelWithFilledBoxesStayOnTheirLine) {
  TableGrid grid;
  std::vector<GfxRuleRecord> captured = {rect(3, 100, 100, 50, 20), rect(3, 200, 100, 50, 20),
                                         hbar(100, 300, 100), rect(3, 100, 100.5, 50, 20)};
  collectRules(grid, captured);
  classifyRules(grid);
  ASSERT_EQ(grid.horizontalRules.size(), 1u);
  EXPECT_DOUBLE_EQ(grid.horizontalRules[0].lineY0, 100);
  EXPECT_DOUBLE_EQ(grid.horizontalRules[0].lineY1, 100);
}

TEST(TableGrid, PruningKeepsRulesTouchingTwoOthers) {
  // The rules here carry only a kind and their line ends, because pruneRules works from the lists
  // the grid already holds.
  auto line = [](double x0, double y0, double x1, double y1) {
    GfxRuleRecord r;
    r.kind = 2;
    r.lineX0 = x0;
    r.lineY0 = y0;
    r.lineX1 = x1;
    r.lineY1 = y1;
    return r;
  };
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> horizontal, vertical;
    std::vector<int> horizontalKinds;
  } cases[] = {
      {"touches none", {line(100, 50, 300, 50)}, {line(500, 0, 500, 100)}, {0}},
      {"touches one", {line(100, 50, 300, 50)}, {line(150, 0, 150, 100)}, {0}},
      {"touches two", {line(100, 50, 300, 50)}, {line(150, 0, 150, 100), line(250, 0, 250, 100)}, {2}},
      {"touches one, continued by another",
       {line(100, 50, 300, 50), line(300.5, 50, 400, 50)}, {line(150, 0, 150, 100)}, {2, 0}},
      {"overlapping, shorter dropped",
       {line(100, 50, 300, 50), line(90, 52, 310, 52)}, {line(150, 0, 150, 100), line(250, 0, 250, 100)},
       {0, 2}},
      {"overlapping, equal length: later dropped",
       {line(100, 50, 300, 50), line(100, 51, 300, 51)}, {line(150, 0, 150, 100), line(250, 0, 250, 100)},
       {2, 0}},
      {"same row, apart: the one touching one rule dropped",
       {line(200, 50, 300, 50), line(0, 50, 150, 50)},
       {line(120, 0, 120, 100), line(250, 0, 250, 100), line(140, 0, 140, 100)}, {0, 2}},
      // A table drawn a cell at a time from its right side: end to end is no overlap.
      {"same row, end to end, the later one to the left: both kept",
       {line(200, 50, 300, 50), line(100, 50, 200, 50)},
       {line(100, 0, 100, 100), line(150, 0, 150, 100), line(200, 0, 200, 100), line(250, 0, 250, 100),
        line(300, 0, 300, 100)},
       {2, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid;
    grid.horizontalRules = c.horizontal;
    grid.verticalRules = c.vertical;
    // pruneRules marks a dropped horizontal rule by setting its kind to 0. Only the horizontal
    // list is checked.
    pruneRules(grid);
    for (size_t i = 0; i < c.horizontalKinds.size(); ++i)
      EXPECT_EQ(grid.horizontalRules[i].kind, c.horizontalKinds[i]) << i;
  }
}

// buildTableGrid must succeed for every case, even the ones that leave no cross point.
std::vector<TableCrossPoint> crossPointsOf(std::vector<GfxRuleRecord> captured) {
  TableGrid grid;
  EXPECT_TRUE(buildTableGrid(grid, captured));
  return grid.crossPoints;
}

// A point keeps only the arms that rules run out along, so a lone crossing of two rules gives
// nothing, and neither does a square of 5-unit rules. The outlined box lists its corners clockwise
// from the top left, while the separate rules list theirs row by row.
TEST(TableGrid, CrossingsKeepOnlyConfirmedArms) {
  struct Case {
    const char *name;
    std::vector<GfxRuleRecord> captured;
    std::string points;
  } cases[] = {
      {"two by two crossing rules",
       {hbar(100, 300, 50), hbar(100, 300, 150), vbar(150, 20, 200), vbar(250, 20, 200)},
       "(150,50 RD)(250,50 LD)(150,150 RU)(250,150 LU)"},
      {"rectangle of rules meeting at their ends",
       {hbar(100, 200, 100), hbar(100, 200, 150), vbar(100, 100, 150), vbar(200, 100, 150)},
       "(100,100 RD)(200,100 LD)(100,150 RU)(200,150 LU)"},
      {"rectangle of 5-unit rules", {hbar(100, 105, 100), hbar(100, 105, 105), vbar(100, 100, 105),
                                     vbar(105, 100, 105)}, ""},
      {"lone outlined box", {rect(1, 100, 100, 200, 100)}, "(100,100 RD)(300,100 LD)(300,200 LU)(100,200 RU)"},
      {"single crossing", {hbar(100, 300, 150), vbar(200, 100, 200)}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(crossPointsOf(c.captured)), c.points);
  }
}

TEST(TableGrid, NearbyPointsMerge) {
  TableGrid grid;
  grid.candidatePoints = {point(100.2, 50.9, "RD"), point(102.8, 53.1, "LU"), point(200, 50.5, "LD"),
                          point(100.5, 150, "RU")};
  // The first two points lie 2.6 apart in x and 2.2 apart in y, so they become one point. The
  // points at (200, 50.5) and (100.5, 150) are too far away to join it.
  dedupCrossPoints(grid);
  ASSERT_EQ(grid.crossPoints.size(), 3u);
  EXPECT_DOUBLE_EQ(grid.crossPoints[0].x, 100.2);
  EXPECT_DOUBLE_EQ(grid.crossPoints[0].y, 50.9);
  EXPECT_TRUE(grid.candidatePoints[1].matched);
  // The duplicate's arms are examined like the point's own: no rule leaves
  // it to the left or upwards.
  EXPECT_EQ(armsOf(grid.crossPoints[0]), "RD");
  // No point lies below (200, 50.5) or right of (100.5, 150) with the
  // opposite arm.
  EXPECT_EQ(armsOf(grid.crossPoints[1]), "L");
  EXPECT_EQ(armsOf(grid.crossPoints[2]), "U");
}

TEST(TableGrid, GridPositionsAndCorners) {
  struct Case {
    std::vector<double> xs;
    std::vector<int> positions;
  } cases[] = {{{100.4, 101.7}, {100}}, {{100.4, 102.0}, {100, 102}}, {{-0.5, 0.7, 2.2}, {0, 2}}};
  for (const Case &c : cases) {
    TableGrid grid;
    for (double x : c.xs)
      grid.crossPoints.push_back(point(x, 10, "LR"));
    collectGridPositions(grid);
    EXPECT_EQ(std::vector<int>(grid.xPositions.begin(), grid.xPositions.end()), c.positions);
  }

  struct CornerCase {
    const char *arms;
    bool corner;
  } corners[] = {{"LR", true}, {"UD", true}, {"RD", true}, {"LRD", false}, {"L", false}, {"", false}};
  // A corner has exactly two arms, either in a straight line or turning. Three arms, one arm or
  // none is not a corner, and isCornerPoint also stores its answer in p.corner.
  for (const CornerCase &c : corners) {
    TableCrossPoint p = point(0, 0, c.arms);
    EXPECT_EQ(isCornerPoint(p), c.corner) << c.arms;
    EXPECT_EQ(p.corner, c.corner) << c.arms;
  }
}

TEST(TableGrid, AlignmentOrdersByRowThenColumn) {
  TableGrid grid;
  grid.crossPoints = {point(201.6, 100.2, "LD"), point(100.3, 100.9, "RD"), point(100, 149.5, "RU"),
                      point(200.4, 150.8, "LU")};
  // Alignment needs the positions, so collectGridPositions runs first.
  collectGridPositions(grid);
  alignCrossPoints(grid);
  // The points were given out of order and off their grid lines. After alignment, both right-hand
  // points read 201 and both lower points read 149, and they are ordered top row first, each row
  // from left to right.
  EXPECT_EQ(describe(grid.alignedPoints), "(100,100 RD)(201,100 LD)(100,149 RU)(201,149 LU)");
}

} // namespace
