// Lines in several faces and sizes, one of them in two, one turned, a footnote's line after its
// raised number, and the lines of a table's cells, as users see them: each stands on the PDF's
// baseline, whatever ascent the face its reader sets it in has.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

struct Line {
  char marker;  // its first character, which no other line holds
  const char *font;
  double size;
  double x, baseline;  // points from the page's top left
  const char *text;
  bool turned;  // read top to bottom, its baseline upright at x
};
const Line kLines[] = {{'K', "F1", 8, 72, 100, "Kilometres of road, eight point", false},
                       {'L', "F1", 10, 72, 130, "Lanes and verges, ten point", false},
                       {'M', "F1", 24, 72, 180, "Motorway lanes", false},
                       {'N', "F2", 12, 72, 220, "Narrow bridges in serif", false},
                       {'P', "F4", 10, 72, 250, "Pavements in mono", false},
                       {'R', "F1", 10, 72, 290, "Roads with ", false},
                       {'W', "F1", 12, 540, 120, "Waymarks down the side", true}};
// Set on the line of 'R' after its text, in another face and size.
const char kHeavy[] = "HEAVY";
// A footnote's line: its number raised 2 pt in a smaller size, then its text, whose baseline the
// line keeps.
const double kFootnoteBaseline = 330;
// A ruled table of three rows 14 pt high from 400 pt down, its first column's words 10.5 pt
// below each row's top.
const char *const kCells[] = {"Tin", "Urn", "Zip"};
const double kTableTop = 400, kRow = 14;

std::string linesPdf() {
  std::string s;
  char buf[256];
  for (const Line &l : kLines) {
    if (l.turned)
      std::snprintf(buf, sizeof buf, "BT /%s %g Tf 0 -1 1 0 %g %g Tm (%s) Tj", l.font, l.size, l.x, 792 - l.baseline,
                    l.text);
    else
      std::snprintf(buf, sizeof buf, "BT /%s %g Tf %g %g Td (%s) Tj", l.font, l.size, l.x, 792 - l.baseline, l.text);
    s += buf;
    if (l.marker == 'R') s += std::string(" /F3 16 Tf (") + kHeavy + ") Tj";
    s += " ET\n";
  }
  std::snprintf(buf, sizeof buf, "BT /F1 5 Tf 72 %g Td (5) Tj /F1 7 Tf 3 -2 Td (Footnote under the lines) Tj ET\n",
                792 - kFootnoteBaseline + 2);
  s += buf;
  s += "0.5 w\n";
  for (int r = 0; r <= 3; ++r) {
    std::snprintf(buf, sizeof buf, "72 %g m 330 %g l S\n", 792 - kTableTop - r * kRow, 792 - kTableTop - r * kRow);
    s += buf;
  }
  for (double x : {72.0, 200.0, 330.0}) {
    std::snprintf(buf, sizeof buf, "%g %g m %g %g l S\n", x, 792 - kTableTop, x, 792 - kTableTop - 3 * kRow);
    s += buf;
  }
  for (int r = 0; r < 3; ++r) {
    std::snprintf(buf, sizeof buf, "BT /F1 10 Tf 76 %g Td (%s) Tj 204 0 Td (%d) Tj ET\n",
                  792 - kTableTop - r * kRow - 10.5, kCells[r], 12 * (r + 1));
    s += buf;
  }
  testsupport::TestPage page;
  page.content = s;
  page.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
                   " /F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"
                   " /F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"
                   " /F4 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>";
  return testsupport::buildPdf({page});
}

TEST(Baselines, LinesStandOnThePdfsBaselinesInPowerPointAndHtml) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"python3"}));
  testsupport::TempDir dir;
  printout::Quiet quiet;
  const std::string pdf = dir.file("page.pdf");
  testsupport::writeFile(pdf, linesPdf());
  const std::map<char, printout::Origin> source = printout::firstOrigins(pdf);
  ASSERT_GE(source.size(), 12u) << "the PDF's characters were not read";
  for (const printout::Format &f : printout::kFormats) {
    if (f.format == kFormatWord) continue;  // flowing text, placed by its paragraphs
    SCOPED_TRACE(f.name);
    const std::string printed = printout::convertAndPrint(pdf, f, dir);
    if (printed.empty()) continue;
    const std::map<char, printout::Origin> shown = printout::firstOrigins(printed);
    std::string markers;
    for (const Line &l : kLines) markers += l.marker;
    markers += kHeavy[0];
    for (const char *cell : kCells) markers += cell[0];
    markers += 'F';
    for (char m : markers) {
      const bool turned = m == 'W';
      ASSERT_TRUE(source.count(m) && shown.count(m)) << m;
      const printout::Origin &a = source.at(m), &b = shown.at(m);
      // Across the line: y of an upright one, x of the turned one.
      const double off = turned ? b.x - a.x : b.y - a.y;
      EXPECT_LE(std::fabs(off), 1.0) << "the line of '" << m << "' stands " << off << " pt off the PDF's baseline";
    }
  }
}

}  // namespace
