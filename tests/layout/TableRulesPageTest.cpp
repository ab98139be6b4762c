// Ruled tables of hand-written pages, through the text pass and the graphics pass:
// how the page draws its rules (strokes, fills beside them, thick separators,
// outlined boxes, double rules, short rows) and the cell grid that comes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// Three columns, two rows, every rule a stroked line: horizontal ones one
// path each, vertical ones as subpaths of one path.
std::string strokedGrid() {
  const std::vector<double> xs = {100, 200, 300, 400}, ys = {100, 130, 160};
  std::string s = "0.5 w 0 G\n";
  for (double y : ys)
    s += strokeLine(xs.front(), y, xs.back(), y);
  for (double x : xs)
    s += num(x) + " " + num(kPageHeight - ys.front()) + " m " + num(x) + " " + num(kPageHeight - ys.back()) + " l ";
  s += "S\n";
  return s + words(xs, ys);
}

// Five shaded header cells drawn from the top rule's line, then the rules;
// the vertical rules start on that same line.
std::string shadedHeader() {
  const std::vector<double> xs = {100, 160, 220, 280, 340, 400}, ys = {100, 130, 160};
  std::string s = "0.8 g\n";
  for (size_t c = 0; c + 1 < xs.size(); ++c)
    s += fillBox(xs[c], ys[0], xs[c + 1] - xs[c], ys[1] - ys[0]);
  s += "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

// Two columns split by a 3.25-unit separator, thin rules elsewhere.
std::string thickSeparator() {
  const std::vector<double> xs = {100, 250, 400}, ys = {100, 130, 160};
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  s += vfill(100, ys.front(), ys.back()) + vfill(400, ys.front(), ys.back());
  s += vfill(250, ys.front(), ys.back(), 3.25);
  return s + words({100, 253.25, 400}, ys);
}

// A double top border, its second line 3 units below the first: the
// crossings on it merge into the corners and junctions of the first line.
std::string doubleTopBorder() {
  const std::vector<double> xs = {100, 250, 400}, ys = {100, 130, 160, 190};
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  s += hfill(xs.front(), xs.back(), 103);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

// A double rule 4 units apart under the header: the thin row between its two
// lines holds no cell.
std::string doubleRule() {
  const std::vector<double> xs = {100, 200, 300, 400};
  std::string s = "0 g\n";
  for (double y : {100.0, 130.0, 134.0, 164.0, 194.0})
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, 100, 194);
  s += words(xs, {100, 130});
  for (size_t c = 0; c + 1 < xs.size(); ++c) {
    s += word(xs[c], 134, std::string(1, static_cast<char>('A' + c)) + "2");
    s += word(xs[c], 164, std::string(1, static_cast<char>('A' + c)) + "3");
  }
  return s;
}

// Thin ruled bars at xs and ys with a word in every cell.
std::string ruledBars(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

TEST(TableRulesPage, DrawnRulesGiveTheirCellGrid) {
  const struct Case {
    const char *name;
    std::string content;
    std::string tables;
  } cases[] = {
      {"stroked lines", strokedGrid(), "2x3: 1,1=A1; 1,2=B1; 1,3=C1; 2,1=A2; 2,2=B2; 2,3=C2;"},
      {"shaded cells beside the rules", shadedHeader(),
       "2x5: 1,1=A1; 1,2=B1; 1,3=C1; 1,4=D1; 1,5=E1; 2,1=A2; 2,2=B2; 2,3=C2; 2,4=D2; 2,5=E2;"},
      {"3-unit column separator", thickSeparator(), "2x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2;"},
      {"double top border", doubleTopBorder(),
       "3x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2; 3,1=A3; 3,2=B3;"},
      {"double rule under the header", doubleRule(),
       "4x3: 1,1=A1; 1,2=B1; 1,3=C1; 3,1=A2; 3,2=B2; 3,3=C2; 4,1=A3; 4,2=B3; 4,3=C3;"},
      {"header and one row, 27 high", ruledBars({100, 200, 300}, {100, 113.5, 127}),
       "2x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2;"},
      {"one ruled line of text, 16 high", ruledBars({100, 200, 300}, {100, 116}), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), c.tables);
  }
}

}  // namespace
