// Thin grey rules a PDF draws under a 0.1 matrix (their widths set at ten times the page's
// scale), in the HTML site as Chromium prints it: each is kept where the PDF draws it, no other
// is drawn, and each prints at its width.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../driver/PrintedOutput.h"
#include "TestSupport.h"

namespace {

// A rule from (x0, top0) to (x1, top1), points from the page's top left, of a width (points)
// and a grey (0 black).
struct Rule {
  double x0, top0, x1, top1, width, grey;
};
const Rule kRules[] = {
    {72, 100, 540, 100, 0.5, 0.5}, {72, 200, 540, 200, 1, 0.3},  {72, 300, 540, 300, 2, 0},
    {72, 350, 540, 350, 3, 0.4},   {306, 400, 306, 600, 1, 0.5}, {150, 400, 150, 600, 0.5, 0.6},
};

std::string scaledRulesPdf() {
  std::string s = "0.1 0 0 0.1 0 0 cm\n";
  for (const Rule &r : kRules) {
    char line[160];
    std::snprintf(line, sizeof line, "%.1f w %.2f G %.1f %.1f m %.1f %.1f l S\n", r.width * 10, r.grey, r.x0 * 10,
                  (792 - r.top0) * 10, r.x1 * 10, (792 - r.top1) * 10);
    s += line;
  }
  testsupport::TestPage page;
  page.content = s;
  return testsupport::buildPdf({page});
}

// The first page of pdf drawn in grey at 288 dpi (4 pixels a point): its width and height and
// one byte a pixel; empty when it cannot be drawn.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? static_cast<unsigned char>(pixels[y * width + x]) : 255;
  }
};
Grey drawn(const std::string &pdf, testsupport::TempDir &dir) {
  const std::string prefix = dir.file("drawn");
  testsupport::capture("pdftoppm -r 288 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>&1");
  const std::string pgm = testsupport::readFile(prefix + ".pgm");
  Grey g;
  int maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &g.width, &g.height, &maxval, &used) != 3 || maxval != 255 ||
      g.width <= 0 || g.height <= 0 ||
      pgm.size() < static_cast<size_t>(used) + 1 + static_cast<size_t>(g.width) * g.height)
    return Grey();
  g.pixels = pgm.substr(static_cast<size_t>(used) + 1, static_cast<size_t>(g.width) * g.height);
  return g;
}

// How thick the rule prints where it runs through `along` (points): the ink across it, within
// 6 points, in full pixels of its grey.
double printedWidth(const Grey &g, const Rule &r, double along) {
  const bool across = r.top0 == r.top1;
  const int at = static_cast<int>(along * 4), middle = static_cast<int>((across ? r.top0 : r.x0) * 4);
  double ink = 0;
  for (int d = -24; d <= 24; ++d) ink += 255 - (across ? g.at(at, middle + d) : g.at(middle + d, at));
  return ink / (255 * (1 - r.grey)) / 4;
}

TEST(HtmlPrintedRules, ThinRulesUnderAScaledMatrixPrintAtTheirWidth) {
  ASSERT_TRUE(testsupport::installed({"chromium", "pdftoppm", "pdfseparate", "pdfunite"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("page.pdf");
  testsupport::writeFile(pdf, scaledRulesPdf());
  const std::string printed = printout::convertAndPrint(pdf, printout::kFormats[2], dir);
  ASSERT_FALSE(printed.empty());

  const std::string said = testsupport::capture("/usr/bin/python3 '" +
                                                testsupport::corpusPath("../tools/rule_fidelity.py") + "' '" + pdf +
                                                "' '" + printed + "' 2>&1");
  double placed = -1, kept = -1;
  const size_t at = said.find("page 1: rules placed ");
  if (at != std::string::npos) std::sscanf(said.c_str() + at, "page 1: rules placed %lf", &placed);
  const size_t keptAt = said.find("; kept ", at == std::string::npos ? 0 : at);
  if (keptAt != std::string::npos) std::sscanf(said.c_str() + keptAt, "; kept %lf", &kept);
  EXPECT_GE(kept, 0.95) << said;
  EXPECT_GE(placed, 0.95) << said;

  const Grey g = drawn(printed, dir);
  ASSERT_GT(g.width, 0);
  for (const Rule &r : kRules) {
    SCOPED_TRACE(std::to_string(r.width) + " pt at " + std::to_string(r.x0) + ", " + std::to_string(r.top0));
    const double within = r.width <= 2 ? 0.25 : 0.15 * r.width;
    const bool across = r.top0 == r.top1;
    for (double along : {across ? 200.0 : 450.0, across ? 400.0 : 550.0})
      EXPECT_NEAR(printedWidth(g, r, along), r.width, within) << along;
  }
}

// A line across from x0 to x1 at top (points from the page's top left), black, width points wide,
// drawn under a 0.1 matrix with a dash array (page points, empty for none) and a line cap; the
// lengths of ink and of space along its middle as the PDF draws them (its ends left alone).
struct StyledRule {
  const char *name;
  double x0, x1, top, width;
  std::vector<double> dash;
  int cap;
  double ink, space;
};
const StyledRule kStyledRules[] = {
    {"dashed, butt ends", 72, 303, 100, 2, {8, 3}, 0, 8, 3},
    {"dotted, butt ends", 72, 302, 150, 2, {2, 3}, 0, 2, 3},
    {"round dots", 72, 302, 200, 2, {0, 4}, 1, 2, 2},
    {"dashes with square ends", 72, 302, 250, 1, {4, 4}, 2, 5, 3},
    {"solid", 72, 302, 300, 1, {}, 0, 230, 0},
};

std::string styledRulesPdf() {
  std::string s = "0.1 0 0 0.1 0 0 cm\n";
  for (const StyledRule &r : kStyledRules) {
    std::string dash = "[";
    for (double d : r.dash) dash += " " + std::to_string(d * 10);
    char line[200];
    std::snprintf(line, sizeof line, "%.1f w %d J %s ] 0 d %.1f %.1f m %.1f %.1f l S\n", r.width * 10, r.cap,
                  dash.c_str(), r.x0 * 10, (792 - r.top) * 10, r.x1 * 10, (792 - r.top) * 10);
    s += line;
  }
  testsupport::TestPage page;
  page.content = s;
  return testsupport::buildPdf({page});
}

// Dotted and dashed lines a PDF draws under a 0.1 matrix, in the HTML site as Chromium prints
// it: each prints at its width, and its dashes and gaps are as long as the PDF's, ends and all.
TEST(HtmlPrintedRules, DottedAndDashedLinesPrintWithThePdfsDashesAndWidth) {
  ASSERT_TRUE(testsupport::installed({"chromium", "pdftoppm", "pdfseparate", "pdfunite"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("page.pdf");
  testsupport::writeFile(pdf, styledRulesPdf());
  const std::string printed = printout::convertAndPrint(pdf, printout::kFormats[2], dir);
  ASSERT_FALSE(printed.empty());
  const Grey g = drawn(printed, dir);
  ASSERT_GT(g.width, 0);
  for (const StyledRule &r : kStyledRules) {
    SCOPED_TRACE(r.name);
    // Across the line: the most ink of any column along it (a dash's middle), points.
    const int middle = static_cast<int>(r.top * 4);
    double thickest = 0;
    for (int x = static_cast<int>(r.x0 * 4) - 40; x <= static_cast<int>(r.x1 * 4) + 40; ++x) {
      double ink = 0;
      for (int d = -24; d <= 24; ++d) ink += 255 - g.at(x, middle + d);
      thickest = std::max(thickest, ink / 255 / 4);
    }
    EXPECT_NEAR(thickest, r.width, 0.25);
    // Along its middle: runs of ink and of space, in points, the first and last (the line's
    // ends, where the page may cut a dash) left out.
    std::vector<double> inks, spaces;
    int runStart = static_cast<int>(r.x0 * 4) - 40;
    bool inInk = false;
    for (int x = runStart; x <= static_cast<int>(r.x1 * 4) + 40; ++x) {
      const bool dark = g.at(x, middle) < 128;
      if (dark == inInk) continue;
      if (x > runStart) (inInk ? inks : spaces).push_back((x - runStart) / 4.0);
      inInk = dark;
      runStart = x;
    }
    ASSERT_FALSE(inks.empty());
    if (!spaces.empty()) spaces.erase(spaces.begin());  // the page before the line
    if (r.space == 0) {
      EXPECT_EQ(inks.size(), 1u);
      EXPECT_NEAR(inks.front(), r.ink, 1);
      continue;
    }
    ASSERT_GE(inks.size(), 10u);
    for (size_t i = 1; i + 1 < inks.size(); ++i) EXPECT_NEAR(inks[i], r.ink, 0.5) << i;
    for (size_t i = 0; i < spaces.size(); ++i) EXPECT_NEAR(spaces[i], r.space, 0.5) << i;
  }
}

}  // namespace
