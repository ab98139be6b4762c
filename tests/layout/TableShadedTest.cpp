// Fully ruled tables in the office-export look, on hand-written pages through
// the text pass and the graphics pass: every cell edge its own thin filled
// bar, some cells shaded with a fill that the graphics pass cuts into a
// picture at whole points. Shading is no figure; figures drawn on such a grid
// still keep it from being a table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

const std::vector<double> kXs = {72, 160, 245, 330, 420};
const std::vector<double> kYs = {100, 118, 136, 154, 172, 190};

// Each cell's four edges as bars of its own, shared edges drawn twice.
std::string cellBars() {
  std::string s = "0 g\n";
  for (size_t r = 0; r + 1 < kYs.size(); ++r)
    for (size_t c = 0; c + 1 < kXs.size(); ++c) {
      s += hfill(kXs[c], kXs[c + 1] + 0.5, kYs[r], 0.5) + hfill(kXs[c], kXs[c + 1] + 0.5, kYs[r + 1], 0.5);
      s += vfill(kXs[c], kYs[r], kYs[r + 1] + 0.5, 0.5) + vfill(kXs[c + 1], kYs[r], kYs[r + 1] + 0.5, 0.5);
    }
  return s;
}

// A grey fill over the cell at (row, column), reaching past its edges by
// reach on every side (inside it for a negative reach).
std::string shade(size_t row, size_t column, double reach) {
  return "0.85 g\n" +
         fillBox(kXs[column] - reach, kYs[row] - reach, kXs[column + 1] - kXs[column] + 2 * reach,
                 kYs[row + 1] - kYs[row] + 2 * reach) +
         "0 g\n";
}

// The header cells of a row shaded, the first column left white.
std::string shadedRow(size_t row, double reach) {
  std::string s;
  for (size_t c = 1; c + 1 < kXs.size(); ++c)
    s += shade(row, c, reach);
  return s;
}

std::string grid(const std::string &shading) { return shading + cellBars() + words(kXs, kYs); }

// The grid as describeTables gives it: a word in every cell.
std::string wholeGrid() {
  std::string s = std::to_string(kYs.size() - 1) + "x" + std::to_string(kXs.size() - 1) + ":";
  for (size_t r = 0; r + 1 < kYs.size(); ++r)
    for (size_t c = 0; c + 1 < kXs.size(); ++c)
      s += " " + std::to_string(r + 1) + "," + std::to_string(c + 1) + "=" +
           std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1) + ";";
  return s;
}

TEST(TableShaded, ShadedCellsAreNoFigure) {
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      // Cut to whole points, the fills reach 2 to 3 points past the cells'
      // upper and left edges, overlapping their neighbours.
      {"a shaded second row reaching past its bars", grid(shadedRow(1, 2.4))},
      {"a shaded top row reaching past its bars", grid(shadedRow(0, 2.4))},
      {"shaded cells reaching just past their bars", grid(shadedRow(1, 2.8))},
      {"fills just inside their cells", grid(shadedRow(1, -1.5) + shadedRow(3, -1.5))},
      {"one fill over two whole rows", grid("0.85 g\n" + fillBox(159, 117, 262, 38) + "0 g\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), wholeGrid());
  }
}

TEST(TableShaded, ShadingIsCutIntoPictures) {
  // The path the tables above take: each shaded cell a picture of its own,
  // on whole points, the bars none.
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = grid(shadedRow(1, 2.4));
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  std::vector<std::string> boxes;
  passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
    for (const ZQPdfImage *image : model.images)
      boxes.push_back(num(image->x) + "," + num(image->y) + " " + num(image->width) + "x" + num(image->height));
  });
  const std::vector<std::string> expected = {"157,115 90x23", "242,115 90x23", "327,115 95x23"};
  EXPECT_EQ(boxes, expected);
}

// A word processor's table whose header cells hold two lines, each line
// shaded on its own: a fill inset by the cell's padding left and right, one
// line high, the first on the cell's top edge, the last on its bottom edge.
// Every cell edge is a bar of its own. With a title row above the header
// (top) or without, and with edges off whole points (shift).
std::string lineShadedTable(bool titleRow, double shift) {
  std::vector<double> xs, ys;
  for (double x : {72.0, 170.0, 260.0, 350.0, 440.0})
    xs.push_back(x + shift);
  double y = 100 + shift;
  if (titleRow) {
    ys.push_back(y);
    y += 18;
  }
  const size_t header = ys.size();
  ys.push_back(y);
  y += 20;
  for (int r = 0; r < 5; ++r, y += 18)
    ys.push_back(y);
  ys.push_back(y);
  std::string s = "0.8 g\n";
  for (size_t c = 0; c + 1 < xs.size(); ++c)
    for (int line = 0; line < 2; ++line)
      s += fillBox(xs[c] + 5, ys[header] + 10 * line, xs[c + 1] - xs[c] - 10, 10);
  s += "0 g\n";
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c) {
      s += hfill(xs[c], xs[c + 1] + 0.5, ys[r], 0.5) + hfill(xs[c], xs[c + 1] + 0.5, ys[r + 1], 0.5);
      s += vfill(xs[c], ys[r], ys[r + 1] + 0.5, 0.5) + vfill(xs[c + 1], ys[r], ys[r + 1] + 0.5, 0.5);
    }
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c) {
      const std::string name = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      if (r == header)
        s += "BT /F1 8 Tf " + num(xs[c] + 7) + " " + num(kPageHeight - ys[r] - 8) + " Td (" + name +
             "a) Tj 0 -10 Td (" + name + "b) Tj ET\n";
      else if (titleRow && r == 0 && c > 0)
        continue;
      else
        s += word(xs[c], ys[r], name);
    }
  return s;
}

TEST(TableShaded, LinesShadedOneByOneAreNoFigure) {
  // The header's two lines become two rows (its cells' lines line up).
  const struct Case {
    const char *name;
    bool titleRow;
    double shift;
    const char *expected;
  } cases[] = {
      {"header on top", false, 0, "7x4"},
      {"header under a title row", true, 0, "8x4"},
      {"header on top, edges off whole points", false, 0.4, "7x4"},
      {"under a title row, edges off whole points", true, 0.7, "8x4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string found = detect(lineShadedTable(c.titleRow, c.shift));
    EXPECT_EQ(shape(found), c.expected) << found;
  }
}

// Two pictures each over the corners of four cells.
std::string picturesOverGrid() {
  return "0.3 g\n" + fillBox(120, 110, 80, 30) + fillBox(290, 145, 80, 30) + "0 g\n";
}

// Two pictures each from inside a cell to its lower right corner (letters of
// a diagram drawn as outlines over its grid): within a cell, but no shading.
std::string picturesInCells() {
  return "0.3 g\n" + fillBox(kXs[1] + 30, kYs[1] + 6, kXs[2] - kXs[1] - 29.5, kYs[2] - kYs[1] - 5.5) +
         fillBox(kXs[3] + 40, kYs[3] + 7, kXs[4] - kXs[3] - 39.5, kYs[4] - kYs[3] - 6.5) + "0 g\n";
}

std::string slantedLines() {
  return "0.5 w " + num(kXs.front()) + " " + num(kPageHeight - kYs.front()) + " m " + num(kXs.back()) + " " +
         num(kPageHeight - kYs.back()) + " l S\n" + num(kXs.front()) + " " + num(kPageHeight - kYs.back()) + " m " +
         num(kXs.back()) + " " + num(kPageHeight - kYs.front()) + " l S\n";
}

std::string plottedCurve() {
  std::string s = "0.5 w";
  for (double x = kXs.front(); x <= kXs.back(); x += 1.5)
    s += " " + num(x) + " " + num(kPageHeight - 145 - 40 * std::sin((x - kXs.front()) / 25)) +
         (x == kXs.front() ? " m" : " l");
  return s + " S\n";
}

TEST(TableShaded, FiguresOnAShadedGridStayOut) {
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      {"slanted lines", grid(shadedRow(1, 2.4)) + slantedLines()},
      {"a plotted curve", grid(shadedRow(1, 2.4)) + plottedCurve()},
      {"pictures over the grid", grid(shadedRow(1, 2.4)) + picturesOverGrid()},
      {"pictures inside cells, off their edges", grid(shadedRow(1, 2.4)) + picturesInCells()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), "");
  }
}

} // namespace
