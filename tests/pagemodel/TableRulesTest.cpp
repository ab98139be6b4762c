// The rules of a table that a writer draws along cell sides, and those it draws by themselves.
#include "ZQPdf/ZQPdf.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::tableRule;

// The side from (100, 200) to (300, 200) of a cell, and the rule found along it.
TEST(TableRules, TheRuleAlongACellSide) {
  struct Case {
    const char *name;
    std::vector<ZQPdfTableRule> rules;
    int found;  // index of the rule found, -1 for none
  };
  const Case cases[] = {
      {"one rule along it all", {tableRule(100, 200, 300, 200)}, 0},
      {"one along half of it", {tableRule(200, 200, 320, 200)}, 0},
      {"one along less than half", {tableRule(220, 200, 320, 200)}, -1},
      {"a little off the line", {tableRule(100, 202, 300, 202)}, 0},
      {"too far off the line", {tableRule(100, 203, 300, 203)}, -1},
      {"a wide rule reaches further", {tableRule(100, 203, 300, 203, 6)}, 0},
      {"upright, not along it", {tableRule(150, 150, 150, 250)}, -1},
      // A side drawn a column at a time: the longest piece stands for it.
      {"pieces along more than half", {tableRule(100, 200, 160, 200), tableRule(160, 200, 240, 200)}, 1},
      {"pieces along less than half", {tableRule(100, 200, 150, 200), tableRule(250, 200, 290, 200)}, -1},
      {"pieces over one another count once", {tableRule(100, 200, 180, 200), tableRule(120, 200, 190, 200)}, -1},
  };
  for (const Case &c : cases) {
    ZQPdfTable table;
    table.rules = c.rules;
    const ZQPdfTableRule *r = tableRuleAlong(table, 100, 200, 300, 200);
    if (c.found < 0)
      EXPECT_EQ(r, nullptr) << c.name;
    else
      EXPECT_EQ(r, &table.rules[static_cast<size_t>(c.found)]) << c.name;
  }
}

// The stretches of rules no drawn side covers, at least 3 points long.
TEST(TableRules, StretchesOffTheDrawnSides) {
  ZQPdfTable table;
  table.rules = {tableRule(100, 200, 300, 200), tableRule(100, 210, 300, 210, 1), tableRule(150, 150, 150, 250)};
  const std::vector<ZQPdfTableSide> drawn = {
      {true, 200, 100, 180}, {true, 201, 182, 250},  // the first rule but its last 50 points
      {true, 210, 100, 298.5},                          // the second but a 1.5-point end
      {false, 152, 200, 250},                           // the upright one, from its middle down
  };
  const std::vector<ZQPdfTableRule> off = tableRulesOffSides(table, drawn);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_DOUBLE_EQ(off[0].x0, 250);
  EXPECT_DOUBLE_EQ(off[0].x1, 300);
  EXPECT_DOUBLE_EQ(off[0].y0, 200);
  EXPECT_DOUBLE_EQ(off[1].y0, 150);
  EXPECT_DOUBLE_EQ(off[1].y1, 200);
  EXPECT_DOUBLE_EQ(off[1].x0, 150);
  EXPECT_DOUBLE_EQ(off[1].width, 0.75);
}

}  // namespace
