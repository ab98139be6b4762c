// Tables whose vertical rules stand between columns without closing an
// outline round the rows: rules between column groups drawn as a short bar
// per row, or one rule down the body under a ruled box round some columns'
// header. Each is one table, its rules column edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// A figure right-aligned in the column ending at right, a label left-aligned
// from x, a head centred over [x0, x1]; 7 pt type, the line's top at y.
std::string figure(double right, double y, const std::string &text) {
  return "BT /F1 7 Tf " + num(right - 6 - 3.9 * static_cast<double>(text.size())) + " " + num(kPageHeight - y - 9) +
         " Td (" + text + ") Tj ET\n";
}
std::string label(double x, double y, const std::string &text) {
  return "BT /F1 7 Tf " + num(x + 3) + " " + num(kPageHeight - y - 9) + " Td (" + text + ") Tj ET\n";
}
std::string centred(double x0, double x1, double y, const std::string &text) {
  return "BT /F1 7 Tf " + num((x0 + x1) * 0.5 - 1.95 * static_cast<double>(text.size())) + " " +
         num(kPageHeight - y - 9) + " Td (" + text + ") Tj ET\n";
}
std::string value(size_t row, size_t column) { return std::to_string(100 + (row * 37 + column * 53) % 900); }

std::string traced(const TableTrace &trace) {
  std::string s;
  for (const TableTraceEntry &e : trace.entries)
    s += std::string(e.stage) + " " + num(e.x0) + "," + num(e.y0) + "-" + num(e.x1) + "," + num(e.y1) +
         (e.kept ? " kept: " : " dropped: ") + e.reason + "\n";
  return s;
}

// A label column, four groups of two columns and a total column; a head row
// over the groups and one over their columns, then 13 rows of figures. Rules
// across over the heads, under them and under the rows; between the label
// column, the groups and the total column a short vertical bar per row, the
// bars a few points apart and clear of the rules across (no grid is traced);
// nothing on the sides.
const std::vector<double> kGroupXs = {50, 130, 178, 226, 274, 322, 370, 418, 466, 514, 562};
const double kRowHeight = 12;

std::string groupRuledTable(bool barsInHeads, double barShift = 0) {
  const std::vector<double> &xs = kGroupXs;
  const double headTop = 100, bodyTop = 136, foot = bodyTop + 13 * kRowHeight + 6;
  std::string s = hfill(xs.front(), xs.back(), headTop, 0.5) + hfill(xs.front(), xs.back(), bodyTop - 6, 0.5) +
                  hfill(xs.front(), xs.back(), foot, 0.5);
  std::vector<double> rowTops;
  if (barsInHeads)
    rowTops = {headTop + 6, headTop + 6 + kRowHeight};
  for (int r = 0; r < 13; ++r)
    rowTops.push_back(bodyTop + kRowHeight * r);
  for (double top : rowTops)
    for (size_t c = 1; c + 1 < xs.size(); c += 2)
      s += vfill(xs[c] + barShift, top - 1, top + kRowHeight - 4, 0.5);
  s += label(xs[0], headTop + 6, "Area");
  for (size_t g = 0; g < 4; ++g) {
    s += centred(xs[1 + 2 * g], xs[3 + 2 * g], headTop + 6, "Group" + std::to_string(g + 1));
    s += centred(xs[1 + 2 * g], xs[2 + 2 * g], headTop + 6 + kRowHeight, "Men");
    s += centred(xs[2 + 2 * g], xs[3 + 2 * g], headTop + 6 + kRowHeight, "Women");
  }
  s += centred(xs[9], xs[10], headTop + 6, "Total");
  for (size_t r = 0; r < 13; ++r) {
    const double y = bodyTop + kRowHeight * static_cast<double>(r);
    s += label(xs[0], y, "Region" + std::to_string(r + 1));
    for (size_t c = 1; c + 1 < xs.size(); ++c)
      s += figure(xs[c + 1], y, value(r, c));
  }
  return s;
}

TEST(TableColumnRules, RulesBetweenColumnGroupsAreColumnEdges) {
  for (bool barsInHeads : {true, false}) {
    SCOPED_TRACE(barsInHeads ? "bars through the heads too" : "bars through the body rows only");
    TableTrace trace;
    const std::string found = detect(groupRuledTable(barsInHeads), "", &trace);
    EXPECT_EQ(shape(found), "14x10") << found << "\n" << traced(trace);
  }
}

TEST(TableColumnRules, RulesThroughEntriesStayOut) {
  // The same bars moved into the columns to their right, through the
  // figures there: drawn over the rows, no column edges.
  TableTrace trace;
  const std::string found = detect(groupRuledTable(false, 40), "", &trace);
  EXPECT_EQ(found, "") << traced(trace);
}

// A label column and figure columns under a rule across; the heads of nine
// figure columns in a ruled box (an outline, a rule between each two heads),
// the other heads free (a total column's, when there is one); 12 body rows
// with a vertical rule down the body at the label column's right edge; a
// foot rule across.
std::string boxedHeadTable(bool total) {
  std::vector<double> xs = {50};
  for (double x = 140; x <= 518; x += 42)
    xs.push_back(x);
  if (total)
    xs.push_back(566);
  const double pitch = 14, bodyTop = 128, foot = bodyTop + 12 * pitch;
  std::string s = hfill(xs.front(), xs.back(), 100, 0.5);
  s += hfill(140, 518, 104, 0.5) + hfill(140, 518, 124, 0.5);
  for (size_t c = 1; c <= 10; ++c)
    s += vfill(xs[c], 104, 124.5, 0.5);
  s += vfill(140, 124, foot, 0.5);
  s += hfill(xs.front(), xs.back(), foot, 0.5);
  s += label(xs[0], 108, "Item");
  for (size_t c = 1; c + 1 < xs.size(); ++c)
    s += centred(xs[c], xs[c + 1], 108, c == 10 ? "Total" : "Y" + std::to_string(2010 + c));
  for (size_t r = 0; r < 12; ++r) {
    const double y = bodyTop + 2 + pitch * static_cast<double>(r);
    s += label(xs[0], y, "Line" + std::to_string(r + 1));
    for (size_t c = 1; c + 1 < xs.size(); ++c)
      s += figure(xs[c + 1], y, value(r, c));
  }
  return s;
}

TEST(TableColumnRules, BoxedHeadOverRuledBodyIsOneTable) {
  const struct Case {
    const char *name;
    bool total;
    const char *expected;
  } cases[] = {
      {"the box over every figure column", false, "13x10"},
      {"a total column beside the box", true, "13x11"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableTrace trace;
    const std::string found = detect(boxedHeadTable(c.total), "", &trace);
    EXPECT_EQ(shape(found), c.expected) << found << "\n" << traced(trace);
    EXPECT_NE(found.find("1,1=Item; 1,2=Y2011; 1,3=Y2012;"), std::string::npos) << found;
  }
}

} // namespace
