// A sheet's region labels turned to read upwards, each in a cell merged over the rows of its
// block, as Calc prints them: the rows of one block filled across the whole table, the blocks
// boxed by wide rules, both labels on one line (one baseline, one left edge). Written to HTML,
// each label is one turned line div, and Chromium shows it over the row fills.
#include <gtest/gtest.h>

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

// The sheet's columns (Region, Site, three checks) and rows, points from the page's top left: a
// head of turned height over twelve rows of 15 points, in blocks of three.
const double kXs[] = {54, 95.6, 195.5, 223.2, 251, 278.7};
const double kHeadTop = 102, kHeadFoot = 223.5, kRow = 15;
const double kPageHeight = 841.89;

// A label of the sheet: its text, its block's first row and its width in Helvetica 10. Both stand
// on one line reading upwards, their baseline kLabelBaseX.
struct Label {
  const char *text;
  int firstRow;
  double width;
};
const Label kLabels[] = {{"Coastal", 0, 33.9}, {"Central", 3, 32.23}};
const double kLabelBaseX = 78.3;

double rowTop(int row) { return kHeadFoot + kRow * row; }
double labelMiddle(const Label &label) { return rowTop(label.firstRow) + 1.5 * kRow; }

std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// A border from (x0, top0) to (x1, top1), points from the page's top left, run on past its ends
// by half a wide border, as Calc strokes it.
std::string border(double x0, double top0, double x1, double top1, double width) {
  if (top0 == top1) {
    x0 -= 0.875;
    x1 += 0.875;
  } else {
    top0 -= 0.875;
    top1 += 0.875;
  }
  return "q " + num(width) + " w 0 J 1 j " + num(x0) + " " + num(kPageHeight - top0) + " m " + num(x1) + " " +
         num(kPageHeight - top1) + " l S Q\n";
}

// The sheet as Calc prints it: fills first (the head grey, the first block's rows salmon across
// every column, the region's too), then the borders (the blocks boxed by wide ones), then the
// texts, the labels last.
std::string sheetPdf() {
  const double left = kXs[0], right = kXs[5], foot = rowTop(12);
  std::string s = "0.85 g " + num(left) + " " + num(kPageHeight - kHeadFoot) + " " + num(right - left) + " " +
                  num(kHeadFoot - kHeadTop) + " re f\n0.984 0.898 0.839 rg\n";
  for (int r = 0; r < 3; ++r)
    s += num(left) + " " + num(kPageHeight - rowTop(r + 1)) + " " + num(right - left) + " 15 re f\n";
  s += "0 G\n" + border(left, kHeadTop, right, kHeadTop, 1.75) + border(left, kHeadFoot, right, kHeadFoot, 1.75) +
       border(left, kHeadTop, left, kHeadFoot, 0.75) + border(left, kHeadFoot, left, foot, 1.75);
  for (int c = 1; c < 6; ++c) s += border(kXs[c], kHeadTop, kXs[c], foot, 0.75);
  for (int r = 1; r <= 12; ++r) s += border(kXs[1], rowTop(r), right, rowTop(r), 0.75);
  for (int r = 3; r <= 12; r += 3) s += border(left, rowTop(r), kXs[1], rowTop(r), 1.75);
  s += "0 g\n";
  auto text = [](double x, double baseline, const std::string &t) {
    return "BT /F1 10 Tf " + num(x) + " " + num(kPageHeight - baseline) + " Td (" + t + ") Tj ET\n";
  };
  s += text(58, kHeadFoot - 8, "Region") + text(99, kHeadFoot - 8, "Site");
  for (int k = 0; k < 3; ++k) s += text(kXs[2 + k] + 3, kHeadFoot - 8, "C" + std::to_string(k + 1));
  const char *const sites[] = {"Port Ellis", "Sandwick", "Bay quay", "Midford", "Hollins", "Oakby",
                               "Kirkby",     "Ashford",  "Leeming",  "Tarn",    "Hale",    "Crane"};
  for (int r = 0; r < 12; ++r) {
    s += text(99, rowTop(r) + 11, sites[r]);
    for (int k = 0; k < 3; ++k) s += text(kXs[2 + k] + 11, rowTop(r) + 11, (r + k) % 3 ? "Y" : "N");
  }
  for (const Label &label : kLabels)
    s += "BT /F1 10 Tf 0 1 -1 0 " + num(kLabelBaseX) + " " + num(kPageHeight - labelMiddle(label) - label.width / 2) +
         " Tm (" + label.text + ") Tj ET\n";
  testsupport::TestPage page;
  page.content = s;
  page.width = 595.3;
  page.height = kPageHeight;
  return testsupport::buildPdf({page});
}

// The site the driver writes from the sheet's PDF, in the folder.
std::string writeSite(const TempDir &dir) {
  testsupport::writeFile(dir.file("in.pdf"), sheetPdf());
  EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.html"), kFormatHtml);
  ExportWord driver;
  EXPECT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
  return driver.outputWritten();
}

TEST(HtmlTurnedLabels, EachLabelIsOneTurnedLine) {
  htmltest::ResourceScope resources;
  TempDir dir;
  const std::string page = testsupport::readFile(writeSite(dir) + "/page1.html");
  for (const Label &label : kLabels) {
    SCOPED_TRACE(label.text);
    const std::regex div(std::string("<div style=\"([^\"]*)\">") + label.text + "</div>");
    std::vector<std::string> styles;
    for (std::sregex_iterator m(page.begin(), page.end(), div), end; m != end; ++m) styles.push_back((*m)[1]);
    ASSERT_EQ(styles.size(), 1u) << page;
    EXPECT_NE(styles[0].find("transform:rotate(-90deg)"), std::string::npos) << styles[0];
  }
}

// What Chromium shows at the middle of each label: the label's own text, not the cell filled
// under it or the page.
TEST(HtmlTurnedLabels, LabelsShowOverTheRowFills) {
  ASSERT_TRUE(testsupport::installed({"chromium"}));
  htmltest::ResourceScope resources;
  TempDir dir;
  const std::string site = writeSite(dir);
  std::string page = testsupport::readFile(site + "/page1.html");
  // Points to CSS pixels; the label's middle lies half its height left of its baseline.
  std::string probes;
  for (const Label &label : kLabels)
    probes += "[" + num((kLabelBaseX - 3.5) * 4 / 3) + "," + num(labelMiddle(label) * 4 / 3) + "],";
  const std::string script =
      "<script>var o=[];for(const p of [" + probes +
      "]){const e=document.elementFromPoint(p[0],p[1]);"
      "o.push(!e?'nothing':e.tagName=='DIV'?'DIV:'+e.textContent.trim():e.tagName);}"
      "document.body.setAttribute('data-shown',o.join('|'));</script>";
  page.insert(page.rfind("</body>"), script);
  testsupport::writeFile(site + "/probed.html", page);
  const std::string dom = testsupport::capture("timeout 600 chromium --headless --no-sandbox --disable-gpu "
                                               "--window-size=1000,1200 --user-data-dir='" + dir.file("profile") +
                                               "' --dump-dom 'file://" + site + "/probed.html' 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("data-shown=\"([^\"]*)\""))) << dom;
  EXPECT_EQ(m[1].str(), "DIV:Coastal|DIV:Central");
}

}  // namespace
