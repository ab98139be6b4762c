// A ruled table whose rows differ in height and whose header is shaded, written
// to HTML from a hand-written PDF and laid out by Chromium: every cell lies on
// the PDF's grid, the header's cells are shaded and the body's are not, and
// each word lies in its own cell, on an upright page, on one turned by its
// rotation (the table inside the turned page layer) and with its rules between
// whole points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "ExportWord.h"
#include "HtmlTestSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// A grid, points from the page's top left: four columns and five rows of
// unequal heights, and the width of its rules.
struct Grid {
  double xs[5], ys[6];
  double width;
};
const Grid kWholePoints = {{72, 172, 262, 382, 472}, {100, 124, 138, 176, 190, 222}, 0.8};
// Its lines between whole points, where the cells are detected, and wider.
const Grid kBetweenPoints = {{72.1, 172.05, 262.1, 382.05, 472.1}, {100.1, 124.05, 138.1, 176.05, 190.1, 222.05}, 1.6};
const char *const kWords[] = {"harbour", "ledger",  "quarry", "meadow",  "lantern", "copper", "orchard",
                              "thistle", "granite", "willow", "saddle",  "beacon",  "furrow", "pebble",
                              "timber",  "cobalt",  "anchor", "bramble", "cinder",  "dapple"};

// Each header cell filled grey, every grid line stroked, a word near the top
// of each cell (a row spread to another height puts rules across them).
std::string tablePdf(const std::string &rotation, const Grid &grid) {
  std::string s;
  char buffer[160];
  for (int k = 0; k < 4; ++k) {
    std::snprintf(buffer, sizeof buffer, "0.85 g %g %g %g %g re f\n", grid.xs[k], 792 - grid.ys[1], grid.xs[k + 1] - grid.xs[k],
                  grid.ys[1] - grid.ys[0]);
    s += buffer;
  }
  std::snprintf(buffer, sizeof buffer, "0 g 0 G %g w\n", grid.width);
  s += buffer;
  for (double y : grid.ys) {
    std::snprintf(buffer, sizeof buffer, "%g %g m %g %g l S\n", grid.xs[0], 792 - y, grid.xs[4], 792 - y);
    s += buffer;
  }
  for (double x : grid.xs) {
    std::snprintf(buffer, sizeof buffer, "%g %g m %g %g l S\n", x, 792 - grid.ys[0], x, 792 - grid.ys[5]);
    s += buffer;
  }
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k < 4; ++k) {
      std::snprintf(buffer, sizeof buffer, "BT /F1 10 Tf 1 0 0 1 %g %g Tm (%s) Tj ET\n", grid.xs[k] + 6, 792 - grid.ys[r] - 11,
                    kWords[r * 4 + k]);
      s += buffer;
    }
  testsupport::TestPage page;
  page.content = s;
  page.extra = rotation;
  return testsupport::buildPdf({page});
}

struct Box {
  double left, top, right, bottom;
  std::string what;  // a cell's background colour, a word's text
};

// The page file laid out by Chromium: its cells and the words in them, as shown
// (points from the shown page's top left).
std::vector<Box> layOut(const std::string &siteFolder, const TempDir &dir, std::vector<Box> &words) {
  std::string page = testsupport::readFile(siteFolder + "/page1.html");
  const std::string script =
      "<script>var o=[];"
      "for(const e of document.querySelectorAll('td, td div')){const b=e.getBoundingClientRect();"
      "o.push([e.tagName,b.left*.75,b.top*.75,b.right*.75,b.bottom*.75,"
      "e.tagName=='TD'?getComputedStyle(e).backgroundColor:e.textContent].join('|'));}"
      "document.body.setAttribute('data-boxes',o.join(';'));</script>";
  page.insert(page.rfind("</body>"), script);
  testsupport::writeFile(siteFolder + "/laid-out.html", page);
  const std::string dom = testsupport::capture("timeout 600 chromium --headless --no-sandbox --disable-gpu "
                                               "--user-data-dir='" + dir.file("profile") +
                                               "' --dump-dom 'file://" + siteFolder + "/laid-out.html' 2>/dev/null");
  std::smatch m;
  std::vector<Box> cells;
  if (!std::regex_search(dom, m, std::regex("data-boxes=\"([^\"]*)\""))) return cells;
  const std::string boxes = m[1];
  for (size_t at = 0; at < boxes.size();) {
    size_t end = boxes.find(';', at);
    if (end == std::string::npos) end = boxes.size();
    const std::string item = boxes.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> f;
    for (size_t p = 0;;) {
      const size_t bar = item.find('|', p);
      f.push_back(item.substr(p, bar == std::string::npos ? std::string::npos : bar - p));
      if (bar == std::string::npos) break;
      p = bar + 1;
    }
    if (f.size() != 6) continue;
    const Box b{std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), f[5]};
    (f[0] == "TD" ? cells : words).push_back(b);
  }
  return cells;
}

struct Turn {
  const char *name;
  const char *rotation;  // the page's /Rotate
  int degrees;
  const Grid &grid;
};

// A box of the upright page as the page is shown after its rotation.
Box shown(const Box &b, int degrees) {
  switch (degrees) {
    case 90:
      return {792 - b.bottom, b.left, 792 - b.top, b.right, b.what};
    case 270:
      return {b.top, 612 - b.right, b.bottom, 612 - b.left, b.what};
    default:
      return b;
  }
}

TEST(HtmlTableLayout, CellsLieOnThePdfGridWithTheirFillsAndWords) {
  ASSERT_TRUE(testsupport::installed({"chromium"}));
  htmltest::ResourceScope resources;
  const Turn turns[] = {{"upright", "", 0, kWholePoints},
                        {"rotate 90", "/Rotate 90", 90, kWholePoints},
                        {"rotate 270", "/Rotate 270", 270, kWholePoints},
                        {"between whole points", "", 0, kBetweenPoints}};
  for (const Turn &turn : turns) {
    SCOPED_TRACE(turn.name);
    const Grid &grid = turn.grid;
    TempDir dir;
    testsupport::writeFile(dir.file("in.pdf"), tablePdf(turn.rotation, grid));
    EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.html"), kFormatHtml);
    ExportWord driver;
    ASSERT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
    std::vector<Box> words;
    const std::vector<Box> cells = layOut(driver.outputWritten(), dir, words);
    ASSERT_EQ(cells.size(), 20u);
    ASSERT_EQ(words.size(), 20u);
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 4; ++k) {
        const Box want = shown({grid.xs[k], grid.ys[r], grid.xs[k + 1], grid.ys[r + 1], ""}, turn.degrees);
        const Box &got = cells[r * 4 + k];
        SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + std::to_string(k + 1));
        // The grid on the PDF's rules, within a quarter point.
        EXPECT_NEAR(got.left, want.left, 0.25);
        EXPECT_NEAR(got.top, want.top, 0.25);
        EXPECT_NEAR(got.right, want.right, 0.25);
        EXPECT_NEAR(got.bottom, want.bottom, 0.25);
        EXPECT_EQ(got.what, r == 0 ? "rgb(217, 217, 217)" : "rgba(0, 0, 0, 0)");
        // The word's line (its box as tall as the line, leading and all) has its middle in the cell.
        bool inside = false;
        for (const Box &w : words) {
          const double x = (w.left + w.right) / 2, y = (w.top + w.bottom) / 2;
          if (w.what == kWords[r * 4 + k]) inside = x > got.left && x < got.right && y > got.top && y < got.bottom;
        }
        EXPECT_TRUE(inside) << kWords[r * 4 + k];
      }
  }
}

// A sheet's table filled by value, converted from its PDF: each cell takes the fill the page
// shows over it; the first column's cell over two rows filled otherwise is left clear, and so
// is the row the page fills white.
TEST(HtmlTableLayout, CellsTakeTheFillsThePageShows) {
  htmltest::ResourceScope resources;
  TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::tablePagesPdf(testsupport::TableForm::ShadedByValue));
  EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.html"), kFormatHtml);
  ExportWord driver;
  ASSERT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
  const std::string page = testsupport::readFile(driver.outputWritten() + "/page1.html");
  std::string fills;
  const std::regex cell("<td([^>]*)>"), fill("background-color:(RGB\\([0-9,]+\\))");
  for (std::sregex_iterator m(page.begin(), page.end(), cell), end; m != end; ++m) {
    const std::string attributes = (*m)[1];
    std::smatch f;
    fills += (fills.empty() ? "" : " ") + (std::regex_search(attributes, f, fill) ? f[1].str() : std::string("-"));
  }
  EXPECT_EQ(fills,
            "RGB(217,217,217) RGB(217,217,217) RGB(217,217,217) RGB(217,217,217) - RGB(204,255,204) RGB(204,255,204) "
            "RGB(204,255,204) RGB(255,204,153) RGB(255,204,153) RGB(255,204,153) - - - - RGB(204,255,204) "
            "RGB(204,255,204) RGB(204,255,204) RGB(204,255,204)")
      << page;
}

// A PDF table whose head has "2005" and "2010" each over two columns, "County" and
// "Difference" beside them over both head rows (testsupport::TableForm::GroupedHeads): each head
// is one cell spanning the columns or rows it stands over.
TEST(HtmlTableLayout, HeadsOverColumnsAreSpanningCells) {
  htmltest::ResourceScope resources;
  TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::tablePagesPdf(testsupport::TableForm::GroupedHeads));
  EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.html"), kFormatHtml);
  ExportWord driver;
  ASSERT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
  const std::string page = testsupport::readFile(driver.outputWritten() + "/page1.html");
  // Each cell of the table's first two rows: its spans and its text.
  std::vector<std::vector<std::string>> head;
  const std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>"), cell("<td([^>]*)>([\\s\\S]*?)</td>"),
      span(" (colspan|rowspan)=\"\\d+\""), text(">([^<]+)</div>");
  for (auto r = std::sregex_iterator(page.begin(), page.end(), row); r != std::sregex_iterator() && head.size() < 2;
       ++r) {
    head.emplace_back();
    const std::string cells = (*r)[1];
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
      std::string described;
      const std::string attributes = (*c)[1], content = (*c)[2];
      for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), span); a != std::sregex_iterator(); ++a)
        described += (*a)[0].str();
      described += ":";
      for (auto t = std::sregex_iterator(content.begin(), content.end(), text); t != std::sregex_iterator(); ++t)
        described += (*t)[1].str();
      head.back().push_back(described);
    }
  }
  const std::vector<std::vector<std::string>> expected = {
      {" rowspan=\"2\":County", " colspan=\"2\":2005", " colspan=\"2\":2010", " rowspan=\"2\":Difference"},
      {":Estimate", ":Margin of error", ":Estimate", ":Margin of error"},
  };
  EXPECT_EQ(head, expected) << page;
}

}  // namespace
