// Ruled tables whose rules are thin boxes of one fill, each box a subpath of
// its own drawn with "m l l l" (as Ghostscript writes a report's rules), not
// with "re": a 2 x 3 grid with a word in every cell, on hand-written pages
// through the text pass and the graphics pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

const std::vector<double> kXs = {72, 200, 328, 456};
const std::vector<double> kYs = {100, 124, 148};
const double kThick = 0.47;

// How a box is written into the path.
enum class Box { Lines, LinesOpen, Re };

std::string box(Box how, double x0, double y0, double x1, double y1) {
  if (how == Box::Re)
    return num(x0) + " " + num(kPageHeight - y1) + " " + num(x1 - x0) + " " + num(y1 - y0) + " re\n";
  const std::string y0s = num(kPageHeight - y0), y1s = num(kPageHeight - y1);
  return num(x0) + " " + y0s + " m " + num(x1) + " " + y0s + " l " + num(x1) + " " + y1s + " l " + num(x0) + " " +
         y1s + " l" + (how == Box::Lines ? " h\n" : "\n");
}

// The grid's rules as one path: bars across the whole width, upright bars
// between them, and (squares) a square of the bars' thickness where an
// upright bar meets one across, as the report draws them.
std::string barsPath(Box how, bool squares, const std::string &paint) {
  std::string s = "0 g\n";
  for (size_t r = 0; r < kYs.size(); ++r) {
    s += box(how, kXs.front(), kYs[r], kXs.back() + kThick, kYs[r] + kThick);
    if (r + 1 == kYs.size())
      break;
    for (double x : kXs) {
      if (squares)
        s += box(how, x, kYs[r], x + kThick, kYs[r] + kThick);
      s += box(how, x, kYs[r] + kThick, x + kThick, kYs[r + 1]);
    }
  }
  return s + paint + "\n";
}

// Shapes away from the grid, and the grid's bottom bar again.
const std::string kTriangle = "300 300 m 350 300 l 325 340 l h\n";
const std::string kCurve = "300 300 m 320 360 340 360 360 300 c h\n";
std::string lastBar(Box how) {
  return box(how, kXs.front(), kYs.back(), kXs.back() + kThick, kYs.back() + kThick);
}

std::string wholeGrid() {
  return "2x3: 1,1=A1; 1,2=B1; 1,3=C1; 2,1=A2; 2,2=B2; 2,3=C2;";
}

TEST(TableFillBars, RulesOfOneFillMakeTheGrid) {
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      {"closed four-point subpaths", barsPath(Box::Lines, false, "f")},
      {"closed four-point subpaths, squares where they meet", barsPath(Box::Lines, true, "f")},
      {"subpaths left open, even-odd fill", barsPath(Box::LinesOpen, true, "f*")},
      {"re subpaths in one fill", barsPath(Box::Re, true, "f")},
      // "re" bars with a shape of another kind in the same fill, last or first.
      {"re subpaths and a triangle after them", barsPath(Box::Re, true, kTriangle + "f")},
      {"re subpaths and a curve after them", barsPath(Box::Re, true, kCurve + "f")},
      {"a triangle and re subpaths after it", kTriangle + barsPath(Box::Re, true, "f")},
      {"re subpaths, the last bar drawn with m/l", barsPath(Box::Re, true, lastBar(Box::Lines) + "f")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content + words(kXs, kYs)), wholeGrid());
  }
}

// The rules of the tables the fill of a path gives: each bar once, at the
// thickness the page gives it, as where the same boxes are drawn with "re";
// the bars leave the page's loose lines.
std::vector<ZQPdfTableRule> tableRules(const std::string &path) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = path + words(kXs, kYs);
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  std::vector<ZQPdfTableRule> out;
  passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
    EXPECT_TRUE(model.graphicPaths.empty()) << model.graphicPaths.size();
    for (const ZQPdfTable &table : model.tables)
      out.insert(out.end(), table.rules.begin(), table.rules.end());
  });
  return out;
}

TEST(TableFillBars, TableKeepsEachBarOnceAtItsThickness) {
  const std::vector<ZQPdfTableRule> drawnWithRe = tableRules(barsPath(Box::Re, true, "f"));
  const struct Case {
    const char *name;
    std::string path;
  } cases[] = {
      {"m/l subpaths", barsPath(Box::Lines, true, "f")},
      // The bottom bar twice, once with "re" and once with m/l.
      {"re subpaths and a bar again with m/l", barsPath(Box::Re, true, lastBar(Box::Lines) + "f")},
      {"the same with a triangle", barsPath(Box::Re, true, lastBar(Box::Lines) + kTriangle + "f")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ZQPdfTableRule> rules = tableRules(c.path);
    ASSERT_EQ(rules.size(), drawnWithRe.size());
    size_t across = 0, upright = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
      const ZQPdfTableRule &a = rules[i], &b = drawnWithRe[i];
      SCOPED_TRACE(i);
      EXPECT_NEAR(a.x0, b.x0, 0.01);
      EXPECT_NEAR(a.y0, b.y0, 0.01);
      EXPECT_NEAR(a.x1, b.x1, 0.01);
      EXPECT_NEAR(a.y1, b.y1, 0.01);
      EXPECT_NEAR(a.width, kThick, 0.01);
      EXPECT_EQ(a.color, 0);
      (a.y0 == a.y1 ? across : upright) += 1;
    }
    EXPECT_EQ(across, 3u);
    EXPECT_EQ(upright, 8u);
  }
}

} // namespace
