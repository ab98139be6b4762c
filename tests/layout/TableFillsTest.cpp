// The fill each cell of a ruled table takes, on hand-written pages through the
// text pass and the graphics pass: the colour the page shows over the cell,
// wherever the filled boxes start, however far they reach and in whatever
// order they are drawn; none where the page shows several colours over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// A head row and three body rows; the first column's cell over rows 2 and 3
// is one (no rule parts it).
const std::vector<double> kXs = {72, 160, 245, 330, 420};
const std::vector<double> kYs = {100, 118, 136, 154, 172};

std::string rules() {
  std::string s = "0 g\n";
  for (size_t r = 0; r < kYs.size(); ++r)
    s += hfill(r == 2 ? kXs[1] : kXs.front(), kXs.back(), kYs[r], 0.5);
  for (double x : kXs)
    s += vfill(x, kYs.front(), kYs.back(), 0.5);
  return s;
}

// The fills drawn first, then the rules and a word in each cell.
std::string grid(const std::string &fills) {
  std::string s = fills + rules();
  for (size_t r = 0; r + 1 < kYs.size(); ++r)
    for (size_t c = 0; c + 1 < kXs.size(); ++c)
      if (!(r == 2 && c == 0))
        s += word(kXs[c], kYs[r], std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1));
  return s;
}

// A box filled in colour (an "r g b rg" operand list), given by its top left
// corner, drawn down from its top, or up from its bottom.
std::string down(const std::string &colour, double x, double y, double w, double h) {
  return colour + " rg\n" + fillBox(x, y, w, h);
}
std::string up(const std::string &colour, double x, double y, double w, double h) {
  return colour + " rg\n" + num(x) + " " + num(kPageHeight - y - h) + " " + num(w) + " " + num(h) + " re f\n";
}
// The cell at (row, column), 0-based, filled, reaching past its sides by reach
// (inside them for a negative reach).
std::string cellFill(const std::string &colour, size_t row, size_t column, double reach = 0) {
  return down(colour, kXs[column] - reach, kYs[row] - reach, kXs[column + 1] - kXs[column] + 2 * reach,
              kYs[row + 1] - kYs[row] + 2 * reach);
}
// Rows first to last (0-based) filled across the table.
std::string band(const std::string &colour, size_t first, size_t last) {
  return down(colour, kXs.front(), kYs[first], kXs.back() - kXs.front(), kYs[last + 1] - kYs[first]);
}

const char kGrey[] = "0.85 0.85 0.85", kGreen[] = "0.8 1 0.8", kSalmon[] = "1 0.8 0.6", kWhite[] = "1 1 1",
           kNavy[] = "0.2 0.2 0.4", kLightBlue[] = "0.8 0.8 1";

std::string headCells(bool fromTop) {
  std::string s;
  for (size_t c = 0; c + 1 < kXs.size(); ++c)
    s += fromTop ? cellFill(kGrey, 0, c)
                 : up(kGrey, kXs[c], kYs[0], kXs[c + 1] - kXs[c], kYs[1] - kYs[0]);
  return s;
}

// The filled cell records of the page's tables, "row,column=rrggbb" each.
std::string filledCells(const std::string &content) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  std::string out;
  int tables = 0;
  passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
    for (const ZQPdfTable &t : model.tables) {
      if (!t.isTable) continue;
      ++tables;
      for (const ZQPdfTableCell &c : t.cells) {
        if (!c.hasFill) continue;
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%d,%d=%02x%02x%02x", out.empty() ? "" : " ", c.row, c.column,
                      c.fillColor & 0xff, (c.fillColor >> 8) & 0xff, (c.fillColor >> 16) & 0xff);
        out += buf;
      }
    }
  });
  EXPECT_EQ(tables, 1);
  return out;
}

const char kGreyHead[] = "1,1=d9d9d9 1,2=d9d9d9 1,3=d9d9d9 1,4=d9d9d9";

TEST(TableFills, CellsTakeTheFillShownOverThem) {
  const struct Case {
    const char *name;
    std::string content;
    std::string filled;
  } cases[] = {
      // Browsers draw boxes down from their top: the row under the head is no longer grey.
      {"head cells filled down from their top", grid(headCells(true)), kGreyHead},
      {"head cells filled up from their bottom", grid(headCells(false)), kGreyHead},
      {"fills drawn after the rules", grid("") + headCells(true) + "0 g\n", kGreyHead},
      {"fills reaching past their cells' sides", grid(cellFill(kGrey, 1, 1, 2.8) + cellFill(kGrey, 3, 2, 2.8)),
       "2,2=d9d9d9 4,3=d9d9d9"},
      // A sheet's rows coloured by value: each column's body green, rows filled over it.
      {"rows filled over a fill of the whole column",
       grid([] {
         std::string s;
         for (size_t c = 0; c + 1 < kXs.size(); ++c)
           s += down(kGreen, kXs[c], kYs[1], kXs[c + 1] - kXs[c], kYs[4] - kYs[1]);
         return s + band(kSalmon, 2, 2) + band(kWhite, 3, 3);
       }()),
       "2,1=ccffcc 2,2=ccffcc 2,3=ccffcc 2,4=ccffcc 3,1=ffcc99 3,2=ffcc99 3,3=ffcc99 3,4=ffcc99"},
      {"a head band over two rows, its lower row filled over it",
       grid(band(kNavy, 0, 1) + band(kLightBlue, 1, 1)),
       "1,1=333366 1,2=333366 1,3=333366 1,4=333366 2,1=ccccff 2,2=ccccff 2,3=ccccff 2,4=ccccff"},
      {"every other row filled across the table", grid(band(kGrey, 1, 1) + band(kGrey, 3, 3)),
       "2,1=d9d9d9 2,2=d9d9d9 2,3=d9d9d9 2,4=d9d9d9 4,1=d9d9d9 4,2=d9d9d9 4,3=d9d9d9 4,4=d9d9d9"},
      // Only part of each head cell is filled: the page's drawing shows it, not the cell.
      {"head cells filled inside their padding", grid(cellFill(kGrey, 0, 0, -5) + cellFill(kGrey, 0, 1, -5)), ""},
      {"half a cell filled in each of two colours",
       grid(down(kGreen, kXs[1], kYs[1], (kXs[2] - kXs[1]) / 2, kYs[2] - kYs[1]) +
            down(kSalmon, (kXs[1] + kXs[2]) / 2, kYs[1], (kXs[2] - kXs[1]) / 2, kYs[2] - kYs[1])),
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filledCells(c.content), c.filled);
  }
}

} // namespace
