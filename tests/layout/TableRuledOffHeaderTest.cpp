// Tables whose header is ruled off from a long body, on hand-written pages
// through the text pass and the graphics pass: rules drawn in pieces, headers
// of many lines, invisible cell borders, group labels alone on their row and
// a header ruled as a grid over a body between two rules. Each reads as one
// table, header and body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// A figure ending 3 units left of the column's right edge.
std::string figureAt(double right, double baseline, const std::string &text, double size) {
  return textAt(right - 3 - helveticaWidth(text, size), baseline, text, size);
}

// A rule from x0 to x1 under y, thick, drawn as pieces touching end to end.
std::string rulePieces(double x0, double x1, double y, double thick, int pieces) {
  std::string s;
  for (int i = 0; i < pieces; ++i)
    s += hfill(x0 + (x1 - x0) * i / pieces, x0 + (x1 - x0) * (i + 1) / pieces, y, thick);
  return s;
}
// A rule under y drawn as one piece per column.
std::string columnPieces(const std::vector<double> &edges, double y, double thick) {
  std::string s;
  for (size_t c = 0; c + 1 < edges.size(); ++c)
    s += hfill(edges[c], edges[c + 1], y, thick);
  return s;
}

// A figure for row r and column c: one decimal place, some in the thousands.
std::string figure(int r, int c) {
  const int v = (r * 733 + c * 191) % 20000 + 11;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%d", v / 10, v % 10);
  return buf;
}

const char *const kPlaces[] = {"North coast", "Upper valley", "Harbour", "Lake district", "Old town", "Plains",
                               "River mouth"};

const char *const kParagraph = "The figures are counted at the end of each year and revised when late returns come in.";

// A statistical appendix: a thick rule on top, a header of four lines in
// 7-unit type, a rule under it drawn as one piece per column, 42 body rows
// 10.8 apart (labels left-aligned, figures right-aligned in six columns,
// some cells empty), white bars on the column edges of every body row (over
// its text, or as high as the row: touching each other and the rules), and a
// thick foot rule in seven pieces; a note and a paragraph under it.
const std::vector<double> kEdgesA = {72, 196, 246, 296, 346, 396, 446, 496};
const int kRowsA = 42;
bool emptyA(int r, int c) { return (c == 3 && r % 6 == 2) || (c == 6 && r % 9 == 4); }
std::string appendixTable(bool tall = false) {
  const std::vector<double> &e = kEdgesA;
  std::string s = "0 g\n" + hfill(e.front(), e.back(), 100, 1.5);
  const char *const head[7][4] = {{"", "", "", "Area"},          {"", "Total", "persons", "(1,000)"},
                                  {"", "Under", "15", "years"},  {"", "15 to", "64", "years"},
                                  {"65", "years", "and", "over"}, {"", "", "Births", "(1,000)"},
                                  {"", "", "Deaths", "(1,000)"}};
  for (int l = 0; l < 4; ++l)
    for (int c = 0; c < 7; ++c)
      if (*head[c][l])
        s += c == 0 ? textAt(e[0] + 2, 109 + 8 * l, head[c][l], 7) : figureAt(e[c + 1], 109 + 8 * l, head[c][l], 7);
  s += columnPieces(e, 137, 1);
  double baseline = 148;
  for (int r = 0; r < kRowsA; ++r, baseline += 10.8) {
    s += textAt(e[0] + 2, baseline, std::string(kPlaces[r % 7]) + " " + std::to_string(r + 1), 7);
    for (int c = 1; c < 7; ++c)
      if (!emptyA(r, c))
        s += figureAt(e[c + 1], baseline, figure(r, c), 7);
    s += "1 g\n";
    for (double x : e)
      s += tall ? fillBox(x - 0.5, baseline - 8.1, 1, 10.8) : fillBox(x - 0.5, baseline - 6, 1, 7.5);
    s += "0 g\n";
  }
  const double foot = baseline - 10.8 + 4;
  s += rulePieces(e.front(), e.back(), foot, 1.5, 7);
  s += textAt(e[0], foot + 12, "Source: population register.", 7) + textAt(e[0], foot + 40, kParagraph, 9);
  return s;
}

// A toxicology report's table: top and foot rules each in seven pieces, a
// header of six lines over eight columns, the rule under it in fifteen pieces
// a little apart (two under each dose column); body rows grouped under a
// label alone on its row, a blank line between the groups, some cells empty;
// footnotes under the foot rule.
const std::vector<double> kEdgesB = {72, 172, 218, 264, 310, 356, 402, 448, 494};
const char *const kOrgans[] = {"Body weight (g)", "Liver (g)", "Kidneys (g)", "Heart (g)", "Brain (g)", "Spleen (g)"};
bool emptyB(int r, int c) { return (c == 7 && r % 3 == 1) || (c == 4 && r == 4); }
std::string toxicologyTable() {
  const std::vector<double> &e = kEdgesB;
  std::string s = "0 g\n" + rulePieces(e.front(), e.back(), 100, 1, 7);
  s += textAt(260, 109, "Dose group (mg/kg per day)", 7);
  const char *const doses[] = {"0", "10", "30", "100", "300", "1000", "0"};
  const char *const notes[] = {"vehicle", "", "", "", "", "", "recovery"};
  for (int c = 1; c < 8; ++c) {
    s += figureAt(e[c + 1], 117, doses[c - 1], 7) + figureAt(e[c + 1], 125, "n=10", 7);
    if (*notes[c - 1])
      s += figureAt(e[c + 1], 133, notes[c - 1], 7);
    s += figureAt(e[c + 1], 141, "mean", 7) + figureAt(e[c + 1], 149, "(SD)", 7);
  }
  s += textAt(e[0] + 2, 141, "Sex and", 7) + textAt(e[0] + 2, 149, "organ", 7);
  // Each piece trimmed 3 units at both ends.
  s += hfill(e[0], e[1] - 3, 153, 0.5);
  for (int c = 1; c < 8; ++c)
    for (int half = 0; half < 2; ++half)
      s += hfill(e[c] + 23 * half + 3, e[c] + 23 * (half + 1) - 3, 153, 0.5);
  double baseline = 164;
  for (const char *group : {"Male", "Female"}) {
    s += textAt(e[0] + 2, baseline, group, 7);
    baseline += 10.8;
    for (int r = 0; r < 6; ++r, baseline += 10.8) {
      s += textAt(e[0] + 8, baseline, kOrgans[r], 7);
      for (int c = 1; c < 8; ++c)
        if (!emptyB(r, c))
          s += figureAt(e[c + 1], baseline, figure(r + (group[0] == 'F' ? 6 : 0), c), 7);
    }
    baseline += 10.8;
  }
  const double foot = baseline - 21.6 + 4;
  s += rulePieces(e.front(), e.back(), foot, 1, 7);
  s += textAt(e[0], foot + 10, "a Significantly different from the control group (p < 0.05).", 6) +
       textAt(e[0], foot + 18, "b Not examined in the recovery group.", 6) + textAt(e[0], foot + 44, kParagraph, 9);
  return s;
}

// A header ruled as a grid (an outline with rules inside, two rows), a gap of
// 14, then 21 body rows between two rules (or no rule under them, or lines of
// running text in place of the rows).
const std::vector<double> kEdgesC = {72, 180, 260, 340, 420, 500};
const char *const kGridHead = "2x5: 1,1=Item; 1,2=Cases; 1,3=Cases; 1,4=Deaths; 1,5=Deaths; 2,1=; 2,2=2021; "
                              "2,3=2022; 2,4=2021; 2,5=2022;";
enum class Under { kRows, kRowsUnclosed, kProse };
std::string gridHeaderTable(Under under = Under::kRows) {
  const std::vector<double> &e = kEdgesC;
  std::string s = "0 g\n";
  for (double y : {100.0, 116.0, 132.0})
    s += hfill(e.front(), e.back(), y, 0.5);
  for (double x : e)
    s += vfill(x, 100, 132, 0.5);
  const char *const head[2][5] = {{"Item", "Cases", "Cases", "Deaths", "Deaths"}, {"", "2021", "2022", "2021", "2022"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c)
      if (*head[r][c])
        s += textAt(e[c] + 4, 111 + 16 * r, head[r][c], 8);
  s += hfill(e.front(), e.back(), 146, 0.5);
  double baseline = 157;
  for (int r = 0; r < 21; ++r, baseline += 12) {
    if (under == Under::kProse) {
      s += textAt(e[0] + 4, baseline, kParagraph, 8);
      continue;
    }
    s += textAt(e[0] + 4, baseline, std::string(kPlaces[r % 7]) + " " + std::to_string(r + 1), 8);
    for (int c = 1; c < 5; ++c)
      s += figureAt(e[c + 1], baseline, figure(r, c), 8);
  }
  if (under != Under::kRowsUnclosed)
    s += hfill(e.front(), e.back(), baseline - 12 + 5, 0.5);
  return s + textAt(e[0], baseline + 30, kParagraph, 9);
}

// A journal article's table in a column: a caption, a rule on top, a header
// of six lines, a rule under it in one piece per column, 45 body rows and a
// foot rule; a note under it.
const std::vector<double> kEdgesE = {50, 140, 190, 240, 290};
const int kRowsE = 45;
std::string journalTable() {
  const std::vector<double> &e = kEdgesE;
  std::string s = "0 g\n" + textAt(e[0], 90, "Table 2. Characteristics of the patients.", 8);
  s += hfill(e.front(), e.back(), 96, 0.75);
  const char *const head[4][6] = {{"", "", "", "", "", "Characteristic"},
                                  {"All", "treated", "group", "(n=112)", "mean", "(SD)"},
                                  {"All", "control", "group", "(n=108)", "mean", "(SD)"},
                                  {"", "", "", "", "P", "value"}};
  for (int l = 0; l < 6; ++l)
    for (int c = 0; c < 4; ++c)
      if (*head[c][l])
        s += c == 0 ? textAt(e[0] + 2, 105 + 8 * l, head[c][l], 7) : figureAt(e[c + 1], 105 + 8 * l, head[c][l], 7);
  s += columnPieces(e, 149, 0.5);
  double baseline = 159;
  for (int r = 0; r < kRowsE; ++r, baseline += 9.6) {
    s += textAt(e[0] + 2, baseline, std::string(kPlaces[r % 7]) + " " + std::to_string(r + 1), 7);
    for (int c = 1; c < 4; ++c)
      s += figureAt(e[c + 1], baseline, c == 3 ? "0." + std::to_string(100 + r * 17 % 900) : figure(r, c), 7);
  }
  const double foot = baseline - 9.6 + 3.5;
  s += columnPieces(e, foot, 0.75);
  return s + textAt(e[0], foot + 10, "SD, standard deviation.", 6);
}

// The text of cell (row, column) of the first table in describeTables'
// output, or "(none)".
std::string cell(const std::string &tables, int row, int column) {
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  const size_t stop = std::min(tables.find(" | "), tables.size());
  for (size_t p = tables.find(':'); p != std::string::npos && p + 1 < stop;) {
    const size_t eq = tables.find('=', p), semi = tables.find(';', eq);
    if (eq == std::string::npos || semi == std::string::npos)
      break;
    std::string head = tables.substr(p + 2, eq - p - 2);
    head = head.substr(0, head.find(' '));
    if (head == want)
      return tables.substr(eq + 1, semi - eq - 1);
    p = semi;
  }
  return "(none)";
}

std::string describeTrace(const TableTrace &trace) {
  std::string out;
  for (const TableTraceEntry &e : trace.entries)
    out += std::string(e.stage) + (e.kept ? " kept: " : " dropped: ") + e.reason + " [" + num(e.y0) + ", " +
           num(e.y1) + "]\n";
  return out;
}

TEST(TableRuledOffHeader, HeaderAndBodyReadAsOneTable) {
  const std::vector<std::pair<std::pair<int, int>, std::string>> appendixCells = {
      {{1, 1}, "Area"},
      {{1, 2}, "Total+persons+(1,000)"},
      {{1, 5}, "65+years+and+over"},
      {{2, 1}, "North coast 1"},
      {{2, 2}, figure(0, 1)},
      {{2, 7}, figure(0, 6)},
      {{4, 4}, ""},
      {{6, 7}, ""},
      {{kRowsA + 1, 1}, "River mouth 42"},
      {{kRowsA + 1, 7}, figure(kRowsA - 1, 6)}};
  const struct Case {
    const char *name;
    std::string content;
    std::string size;                                 // the one table's rows x columns
    std::vector<std::pair<std::pair<int, int>, std::string>> cells; // some of its cells
  } cases[] = {
      {"three rules, invisible column borders in the body", appendixTable(), std::to_string(kRowsA + 1) + "x7",
       appendixCells},
      {"the same, the invisible borders as high as the rows", appendixTable(true),
       std::to_string(kRowsA + 1) + "x7", appendixCells},
      {"six header lines, group labels alone on their row",
       toxicologyTable(),
       "15x8",
       {{{1, 1}, "Sex and+organ"},
        {{2, 1}, "Male"},
        {{2, 2}, ""},
        {{3, 1}, "Body weight (g)"},
        {{3, 2}, figure(0, 1)},
        {{4, 8}, ""},
        {{7, 5}, ""},
        {{11, 8}, ""},
        {{9, 1}, "Female"},
        {{9, 8}, ""},
        {{15, 1}, "Spleen (g)"},
        {{15, 8}, figure(11, 7)}}},
      {"a header ruled as a grid over a body between two rules",
       gridHeaderTable(),
       "23x5",
       {{{1, 1}, "Item"},
        {{1, 5}, "Deaths"},
        {{2, 1}, ""},
        {{2, 2}, "2021"},
        {{3, 1}, "North coast 1"},
        {{3, 5}, figure(0, 4)},
        {{23, 1}, "River mouth 21"},
        {{23, 5}, figure(20, 4)}}},
      {"a journal's table: a header of six lines over 45 rows",
       journalTable(),
       std::to_string(kRowsE + 1) + "x4",
       {{{1, 1}, "Characteristic"},
        {{1, 2}, "All+treated+group+(n=112)+mean+(SD)"},
        {{1, 4}, "P+value"},
        {{2, 1}, "North coast 1"},
        {{kRowsE + 1, 1}, "Harbour 45"},
        {{kRowsE + 1, 2}, figure(kRowsE - 1, 1)}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableTrace trace;
    const std::string tables = detect(c.content, "", &trace);
    EXPECT_EQ(tables.substr(0, tables.find(':')), c.size) << tables << "\n" << describeTrace(trace);
    EXPECT_EQ(tables.find(" | "), std::string::npos) << "more than one table: " << tables;
    for (const auto &[at, text] : c.cells)
      EXPECT_EQ(cell(tables, at.first, at.second), text) << "cell " << at.first << "," << at.second;
  }
}

TEST(TableRuledOffHeader, RowsUnderARuleApartJoinOnlyBetweenRules) {
  // Under a header ruled as a grid, a rule a gap below opens rows only when a
  // rule closes them and they line up as a table.
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      {"no rule under the rows", gridHeaderTable(Under::kRowsUnclosed)},
      {"running text between the rules", gridHeaderTable(Under::kProse)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), kGridHead);
  }
}

} // namespace
