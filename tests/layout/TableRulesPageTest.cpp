// Ruled tables of hand-written pages, through the text pass and the graphics pass:
// how the page draws its rules (strokes, fills beside them, thick separators,
// outlined boxes, double rules, short rows) and the cell grid that comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Rules drawn a cell side at a time, as some report writers do: each side a bar
// thickness t wide filled up from its bottom edge (its line on its far edge), a
// strip of the cell's light fill along the inside of each rule across, the
// vertical pieces between them, and the squares where they meet (t by t + strip,
// too small to be captured) filled black.
std::string cellSideRules(const std::vector<double> &xs, const std::vector<double> &ys, double t, double strip) {
  auto up = [](double x, double y, double w, double h) {
    return num(x) + " " + num(kPageHeight - y - h) + " " + num(w) + " " + num(h) + " re f\n";
  };
  std::string s;
  for (size_t r = 0; r < ys.size(); ++r) {
    const bool last = r + 1 == ys.size();
    for (size_t c = 0; c < xs.size(); ++c) {
      s += "0 g\n" + up(xs[c], ys[r], t, last ? t : t + strip);
      if (c + 1 < xs.size()) {
        s += up(xs[c] + t, ys[r], xs[c + 1] - xs[c] - t, t);
        if (!last)
          s += "0.9 g\n" + up(xs[c] + t, ys[r] + t, xs[c + 1] - xs[c] - t, strip);
      }
      if (!last)
        s += "0 g\n" + up(xs[c], ys[r] + t + strip, t, ys[r + 1] - ys[r] - t - strip);
    }
  }
  return s + words(xs, ys);
}

// Two columns parted by a rule 1 unit wide in the head row and 3 wide under it,
// their right edges (where a filled bar's line lies) together; the rules across
// the body stop at the wide rule's sides, 3 units from its line.
std::string rulesAcrossStopAtAWideRule() {
  const std::vector<double> ys = {100, 120, 140, 160};
  std::string s = "0 g\n" + hfill(100, 400, 100) + vfill(100, 100, 160, 1) + vfill(399, 100, 160, 1);
  s += vfill(299, 100, 120, 1) + hfill(100, 400, 120);
  s += vfill(297, 120, 160, 3);
  for (double y : {140.0, 160.0})
    s += hfill(100, 297, y) + hfill(300, 400, y);
  return s + words({101, 300, 399}, ys);
}

// Two columns in a double frame (lines 2 apart), every line drawn a row at a
// time, the inner line's pieces first: the outer line's pieces of the first and
// last rows are the longer (they reach the outer rules across), those of the
// rows between as long as the inner line's.
std::string doubleFrameByRows() {
  const std::vector<double> ys = {100, 125, 150, 180};
  std::string s = "0 g\n" + hfill(100, 500, 100) + hfill(102, 498, 102) + hfill(102, 498, 178) + hfill(100, 500, 180);
  for (double y : {125.0, 150.0})
    s += hfill(102, 498, y);
  for (size_t r = 0; r + 1 < ys.size(); ++r) {
    const double top = r == 0 ? 102 : ys[r], bottom = r + 2 == ys.size() ? 178 : ys[r + 1];
    const double outerTop = r == 0 ? 100 : ys[r], outerBottom = ys[r + 1];
    s += vfill(102, top, bottom) + vfill(100, outerTop, outerBottom) + vfill(300, top, bottom) +
         vfill(497.25, top, bottom) + vfill(499.25, outerTop, outerBottom);
  }
  return s + words({102, 300, 498}, {102, 125, 150, 178});
}

// Two columns boxed by two thin lines (0.96 thick, 1.92 apart), a double rule
// under the head, the body rows ruled single; every bar is filled up from its
// bottom edge (its line on its top edge) and the rules across run between the
// inner lines. The sides are drawn a row at a time, inner piece first: in the
// head row the outer piece reaches the outer lines and is the longer; in the
// first body row both start under the double rule, where the inner piece's end
// touches the rule's second line edge to edge.
std::string doubleRuledBox() {
  auto up = [](double x, double y, double w, double h) {
    return num(x) + " " + num(kPageHeight - y - h) + " " + num(w) + " " + num(h) + " re f\n";
  };
  const double t = 0.96, outerL = 100, innerL = 101.92, mid = 200, innerR = 298.08, outerR = 300;
  std::string s = "0 g\n" + up(outerL, 100, outerR + t - outerL, t) + up(innerL, 101.92, innerR + t - innerL, t);
  for (double y : {130.0, 131.92, 150.0, 170.0, 188.08})
    s += up(innerL, y, innerR + t - innerL, t);
  s += up(outerL, 190, outerR + t - outerL, t);
  auto row = [&](double innerTop, double innerBottom, double outerTop, double outerBottom) {
    return up(innerL, innerTop, t, innerBottom - innerTop) + up(outerL, outerTop, t, outerBottom - outerTop) +
           up(mid, innerTop, t, innerBottom - innerTop) + up(innerR, innerTop, t, innerBottom - innerTop) +
           up(outerR, outerTop, t, outerBottom - outerTop);
  };
  s += row(102.88, 130, 100, 132.88) + row(132.88, 150, 132.88, 150) + row(150, 170, 150, 170) +
       row(170, 188.08, 170, 190.96);
  return s + words({innerL, mid, innerR}, {103, 133, 151, 171, 189});
}

// Cells standing apart, as a browser draws a table whose cells are separate:
// a frame stroked round the table and each cell a box of its own stroked inside
// it, 2.25 units from the frame and from each other.
std::string separateCellBoxes() {
  auto box = [](double x0, double y0, double x1, double y1) {
    return num(x0) + " " + num(kPageHeight - y0) + " " + num(x1 - x0) + " " + num(y0 - y1) + " re S\n";
  };
  const std::vector<double> xs = {102.25, 249.25, 251.5, 397.75}, ys = {102.25, 139, 141.25, 177.75};
  std::string s = "0.75 w 0 G\n" + box(100, 100, 400, 180);
  for (size_t r = 0; r < 2; ++r)
    for (size_t c = 0; c < 2; ++c) {
      s += box(xs[2 * c], ys[2 * r], xs[2 * c + 1], ys[2 * r + 1]);
      s += word(xs[2 * c], ys[2 * r], std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1));
    }
  return s;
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
      {"rules across stop at a wider column rule", rulesAcrossStopAtAWideRule(),
       "3x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2; 3,1=A3; 3,2=B3;"},
      {"cell sides drawn apart, edge strips", cellSideRules({100, 200, 300, 400}, {100, 115, 130, 145}, 1.44, 1.6),
       "3x3: 1,1=A1; 1,2=B1; 1,3=C1; 2,1=A2; 2,2=B2; 2,3=C2; 3,1=A3; 3,2=B3; 3,3=C3;"},
      {"double frame drawn a row at a time", doubleFrameByRows(),
       "3x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2; 3,1=A3; 3,2=B3;"},
      {"box of double lines round rows ruled single", doubleRuledBox(),
       "4x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2; 3,1=A3; 3,2=B3; 4,1=A4; 4,2=B4;"},
      {"cell boxes standing apart inside a frame", separateCellBoxes(), "2x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2;"},
      {"cell boxes of every border style standing apart inside a frame", boxesApartInFrame(),
       "2x3: 1,1=A1+a1; 1,2=B1+b1; 1,3=C1+c1; 2,1=A2+a2; 2,2=B2+b2; 2,3=C2+c2;"},
      {"cell sides drawn apart, no strips", cellSideRules({100, 200, 300, 400}, {100, 115, 130, 145}, 1.44, 0),
       "3x3: 1,1=A1; 1,2=B1; 1,3=C1; 2,1=A2; 2,2=B2; 2,3=C2; 3,1=A3; 3,2=B3; 3,3=C3;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), c.tables);
  }
}

// Cells drawn as boxes standing apart inside a frame keep their boxes: the middle lines
// of the sides each draws (of all the lines of a double or grooved side), and, for a side
// drawn by no rule (a slanted fill), as far in as its others. The table takes the frame's box.
TEST(TableRulesPage, CellBoxesStandingApartKeepTheirBoxes) {
  passPagesOf(boxesApartInFrame(), [](const ZQPdfPage &page) {
    const ZQPdfTable *table = nullptr;
    for (const ZQPdfTable &t : page.tables)
      if (t.isTable) {
        ASSERT_EQ(table, nullptr) << "one table";
        table = &t;
      }
    ASSERT_NE(table, nullptr);
    EXPECT_DOUBLE_EQ(table->x, 100);
    EXPECT_DOUBLE_EQ(table->y, 100);
    EXPECT_DOUBLE_EQ(table->width, 300);
    EXPECT_DOUBLE_EQ(table->height, 90);
    const struct {
      int row, column;
      double x0, y0, x1, y1;
    } boxes[] = {
        {1, 1, 103.75, 103.75, 198.25, 144.25},  // bars 1.5 thick
        {1, 2, 202.75, 103.75, 297.25, 144.25},  // a stroke's middle line
        {1, 3, 302.5, 104.5, 395.5, 143.5},      // between the two strokes of the double border
        {2, 2, 203.5, 149.5, 296.5, 185.5},      // over both bars of the grooved sides
        {2, 3, 302.125, 149.125, 395.875, 185.875},
    };
    for (const auto &b : boxes) {
      const ZQPdfTableCell *cell = nullptr;
      for (const ZQPdfTableCell &c : table->cells)
        if (c.row == b.row && c.column == b.column)
          cell = &c;
      ASSERT_NE(cell, nullptr) << b.row << "," << b.column;
      EXPECT_NEAR(cell->boxX0, b.x0, 0.01) << b.row << "," << b.column;
      EXPECT_NEAR(cell->boxY0, b.y0, 0.01) << b.row << "," << b.column;
      EXPECT_NEAR(cell->boxX1, b.x1, 0.01) << b.row << "," << b.column;
      EXPECT_NEAR(cell->boxY1, b.y1, 0.01) << b.row << "," << b.column;
      EXPECT_TRUE(cell->x0 < cell->boxX0 && cell->boxX1 < cell->x1 && cell->y0 < cell->boxY0 && cell->boxY1 < cell->y1)
          << "the box inside its cell";
    }
    // The two strokes of the double border, a box inside a box, are one double rule
    // on each side.
    for (const auto &side : {std::vector<double>{302.5, 104.5, 302.5, 143.5}, {302.5, 104.5, 395.5, 104.5}}) {
      const ZQPdfTableRule *rule = tableRuleAlong(*table, side[0], side[1], side[2], side[3]);
      ASSERT_NE(rule, nullptr);
      EXPECT_EQ(rule->style, kDoubleLine);
      if (side[0] == side[2])
        EXPECT_NEAR(rule->x0, side[0], 0.01);
      else
        EXPECT_NEAR(rule->y0, side[1], 0.01);
    }
  });
}

// A frame round boxes is no table of boxes when anything but the boxes' sides lies in it,
// or when the boxes do not stand apart.
TEST(TableRulesPage, BoxesNotStandingApartInAFrameKeepNoBoxes) {
  const struct {
    const char *name;
    std::string content;
  } cases[] = {
      {"a rule across a box, off its sides", boxesApartInFrame() + hfill(103, 199, 124)},
      {"a word between two boxes", boxesApartInFrame() + textAt(199.2, 170, "i", 4)},
      {"a frame touching the boxes", boxesApartInFrame() + "0.75 w 0 G 102.6 " + num(kPageHeight - 187.4) + " 294.8 " +
                                           num(187.4 - 102.6) + " re S\n"},
      {"boxes 12 apart", "0.75 w 0 G\n" + [] {
         std::string s;
         for (double x : {100.0, 212.0})
           s += num(x) + " " + num(kPageHeight - 140) + " 100 40 re S\n" + word(x, 100, x < 200 ? "A1" : "B1");
         return s + "88 " + num(kPageHeight - 152) + " 236 64 re S\n";
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    passPagesOf(c.content, [](const ZQPdfPage &page) {
      for (const ZQPdfTable &t : page.tables)
        for (const ZQPdfTableCell &cell : t.cells)
          EXPECT_FALSE(cell.boxX1 > cell.boxX0) << "a box at " << cell.x0 << "," << cell.y0;
    });
  }
}

// Whether the page draws a line across from x0 to x1 at y, within a point: one of its
// paths, or a rule one of its tables keeps for the writers.
bool drawnAcross(const ZQPdfPage &page, double x0, double x1, double y) {
  auto along = [&](double a0, double a1, double b0, double b1) {
    return std::fabs(a0 - b0) <= 1 && std::fabs(a1 - b1) <= 1;
  };
  for (const ZQPdfGraphicPath &path : page.graphicPaths)
    for (const ZQPdfPathSegment &s : path.segments)
      if (s.kind == ZQPdfPathSegment::kLine && along(std::min(s.x0, s.x1), std::max(s.x0, s.x1), x0, x1) &&
          along(s.y0, s.y1, y, y))
        return true;
  for (const ZQPdfTable &t : page.tables)
    for (const ZQPdfTableRule &r : t.rules)
      if (t.isTable && along(r.x0, r.x1, x0, x1) && along(r.y0, r.y1, y, y))
        return true;
  return false;
}

// An invoice's rules drawn as filled bars across rows of words that no rule runs down
// (under the head, over the subtotal, a double rule under the total) are drawn: as the
// page's lines, or as rules a table keeps.
TEST(TableRulesPage, RulesAcrossUnruledRowsAreKept) {
  std::string content = "0 g\n" + hfill(100, 500, 115) + hfill(350, 500, 220) + hfill(350, 500, 250) +
                        hfill(350, 500, 251.5);
  content += word(100, 100, "Item") + word(300, 100, "Qty") + word(400, 100, "Amount");
  for (int r = 0; r < 6; ++r) {
    const double y = 118 + 16 * r;
    content += word(100, y, "Service" + std::to_string(r)) + word(300, y, std::to_string(r + 2)) +
               word(400, y, std::to_string(100 + 7 * r) + ".00");
  }
  content += word(350, 221, "Subtotal") + word(440, 221, "700.00") + word(350, 235, "Total") + word(440, 235, "840.00");
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("invoice.pdf"), testsupport::buildPdf({page}));
  passPages(dir.file("invoice.pdf"), 1, [](int, const ZQPdfPage &model) {
    // Each bar's middle line, 0.75 thick, drawn down from its top.
    const struct {
      double x0, x1, y;
    } rules[] = {{100, 500, 115.375}, {350, 500, 220.375}, {350, 500, 250.375}, {350, 500, 251.875}};
    for (const auto &r : rules) EXPECT_TRUE(drawnAcross(model, r.x0, r.x1, r.y)) << "the rule at " << r.y;
  });
}

// A ruled grid whose rule under the head is drawn, over its middle column, as a filled
// path of lines rather than a rectangle (table detection captures rectangles only, and
// joins the cells on either side of it): that piece stays on the page as a line, for the
// table keeps no rule there.
TEST(TableRulesPage, ARulePieceTheTableDoesNotKeepStaysOnThePage) {
  const std::vector<double> xs = {100, 200, 300, 400}, ys = {100, 130, 160, 190};
  std::string content = "0 g\n";
  for (double y : ys)
    content += y == 130 ? hfill(100, 200, y) + hfill(300, 400, y) : hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    content += vfill(x, ys.front(), ys.back());
  content += "200 " + num(kPageHeight - 130) + " m 300 " + num(kPageHeight - 130) + " l 300 " +
             num(kPageHeight - 130.75) + " l 200 " + num(kPageHeight - 130.75) + " l f\n";
  content += words(xs, ys);
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("grid.pdf"), testsupport::buildPdf({page}));
  passPages(dir.file("grid.pdf"), 1, [](int, const ZQPdfPage &model) {
    EXPECT_EQ(shape(describeTables(model)), "3x3");
    EXPECT_TRUE(drawnAcross(model, 200, 300, 130.375));
    EXPECT_TRUE(drawnAcross(model, 100, 200, 130.375));
    EXPECT_TRUE(drawnAcross(model, 300, 400, 130.375));
  });
}

// Text wrapped beside a ruled table (a line of it over the table puts both in one
// block of the text pass), its lines level with the table's rows and ending or starting
// a few points from the table's outer rule: the text pass joins such a line and the
// nearest cell's words into one text, whose top-left corner or middle lies outside the
// table or inside it. The cells hold only their own words; the text's words beside the
// table stay the page's, outside it.
TEST(TableRulesPage, TextWrappedBesideATableStaysOutOfItsCells) {
  auto line = [](double x, double y, const std::string &shown) {
    return "BT /F1 10 Tf " + num(x) + " " + num(kPageHeight - y) + " Td [" + shown + "] TJ ET\n";
  };
  auto cell = [](double x, double y, const std::string &text) {
    return "BT /F1 9 Tf " + num(x) + " " + num(kPageHeight - y) + " Td (" + text + ") Tj ET\n";
  };
  const struct Case {
    const char *name;
    std::vector<double> xs;   // the table's column rules
    double text, first, second; // where the running text and the two columns' words start
  } cases[] = {
      // Lines ending 11 points short of the table; the first column's words 14 points on.
      {"text on the left", {141.6, 212, 283}, 48.1, 144.6, 250},
      // Lines starting 7 points past the table; the second column's words end 12 before.
      {"text on the right", {48.1, 118.5, 189.5}, 196, 51, 156.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> ys = {100, 112.8, 125.6, 138.4};
    std::string content = "0 g\n";
    for (double y : ys)
      content += hfill(c.xs.front(), c.xs.back(), y);
    for (double x : c.xs)
      content += vfill(x, ys.front(), ys.back());
    // Justified lines, their baselines half a point under the rows'; the table's words a
    // point smaller.
    content += line(48.1, 97, "(The hire rates of the season were set by the board in March.)");
    content += line(c.text, 110.1, "(share ) -222 (stock ) -222 (office)") +
               line(c.text, 122.9, "(balance ) -2050 (place)") + line(c.text, 135.7, "(cases ) -222 (year ) -322 (board)");
    content += cell(c.first, 109.6, "Office") + cell(c.second, 109.6, "99.39") + cell(c.first, 122.4, "Balance") +
               cell(c.second, 122.4, "136.91") + cell(c.first, 135.2, "Crane") + cell(c.second, 135.2, "88.00");
    testsupport::TempDir dir;
    testsupport::TestPage page;
    page.content = content;
    testsupport::writeFile(dir.file("wrapped.pdf"), testsupport::buildPdf({page}));
    passPages(dir.file("wrapped.pdf"), 1, [](int, const ZQPdfPage &model) {
      EXPECT_EQ(describeTables(model), "3x2: 1,1=Office; 1,2=99.39; 2,1=Balance; 2,2=136.91; 3,1=Crane; 3,2=88.00;");
      // A cell's text is as high as its own words, not as the line beside it, and set
      // at their size: the writers size the rows from them.
      for (const ZQPdfTable &t : model.tables)
        for (const ZQPdfTableCell &cell : t.cells)
          for (const ZQPdfText *text : cell.texts) {
            EXPECT_LT(text->yMax - text->yMin, 9) << text->text;
            EXPECT_EQ(text->fontSize, 9) << text->text;
          }
      std::vector<std::string> outside;
      for (const ZQPdfText *t : model.texts)
        if (t && !t->inTable)
          outside.push_back(t->text);
      std::sort(outside.begin(), outside.end());
      EXPECT_EQ(outside, (std::vector<std::string>{"The hire rates of the season were set by the board in March.",
                                                   "balance", "cases year board", "place", "share stock office"}));
    });
  }
}

}  // namespace
