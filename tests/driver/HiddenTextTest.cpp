// Text the PDF keeps out of sight (render mode 3, neither filled nor stroked, and 7, clip
// only): a line 40 pt high across a page of visible lines, or running past its right edge.
// As users see the documents (LibreOffice prints Word and PowerPoint, Chromium prints HTML)
// it stays out of sight and moves no visible line; it stays in the files as text.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

const char kHidden[] = "Quartz hidden sample";

// Visible lines of 12 pt at these baselines (points from the top), each starting with its
// own marker letter; the hidden line between the second and the third.
struct Visible {
  char marker;
  double baseline;
  const char *text;
};
const Visible kVisible[] = {{'A', 100, "A line of visible text at the top"},
                            {'B', 116, "Before the hidden line, another one"},
                            {'C', 260, "Closing line under the hidden one"},
                            {'D', 276, "Down here the page ends"}};

std::string hiddenPagePdf(int render, double left) {
  std::string s;
  char buf[256];
  for (const Visible &v : kVisible) {
    std::snprintf(buf, sizeof buf, "BT /F1 12 Tf 72 %g Td (%s) Tj ET\n", 792 - v.baseline, v.text);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "q BT %d Tr /F1 40 Tf %g %g Td (%s) Tj ET Q\n", render, left, 792.0 - 190, kHidden);
  s += buf;
  testsupport::TestPage page;
  page.content = s;
  page.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  return testsupport::buildPdf({page});
}

// The text of the files a conversion wrote: the Word file, the PowerPoint slide, the
// HTML page.
std::string writtenText(const printout::Format &f, testsupport::TempDir &dir) {
  if (f.format == kFormatPowerPoint)
    return testsupport::capture("unzip -p '" + dir.file("out.pptx") + "' ppt/slides/slide1.xml 2>&1");
  if (f.format == kFormatHtml) return testsupport::readFile(dir.file("out_html/page1.html"));
  return testsupport::readFile(dir.file("out.doc"));
}

TEST(HiddenText, StaysOutOfSightAndInTheFileInEveryFormat) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"python3", "unzip"}));
  // The line across the page, and one from its middle far past its right edge (a page
  // printed wider than itself is shrunk to fit: every visible line moves).
  // The page cuts the last case's last word, and no format keeps it whole.
  const struct {
    int render;
    double left;
    const char *lastWord;
  } kCases[] = {{3, 60, "sample"}, {7, 60, "sample"}, {3, 300, "hidden"}};
  for (const auto &c : kCases) {
    SCOPED_TRACE("render mode " + std::to_string(c.render) + ", from x " + std::to_string(c.left));
    testsupport::TempDir dir;
    printout::Quiet quiet;
    const std::string pdf = dir.file("page.pdf");
    testsupport::writeFile(pdf, hiddenPagePdf(c.render, c.left));
    const long pdfInk = printout::darkPixels(pdf, dir);
    ASSERT_GT(pdfInk, 0);
    const std::map<char, printout::Origin> source = printout::firstOrigins(pdf);
    for (const printout::Format &f : printout::kFormats) {
      SCOPED_TRACE(f.name);
      const std::string printed = printout::convertAndPrint(pdf, f, dir);
      if (printed.empty()) continue;
      // The visible lines print as in the PDF, give or take a face's widths; the
      // hidden line (some five times their ink) does not.
      const long ink = printout::darkPixels(printed, dir);
      EXPECT_LE(ink, pdfInk * 1.25) << "printed " << ink << " dark pixels, the PDF " << pdfInk;
      EXPECT_GE(ink, pdfInk * 0.75) << "printed " << ink << " dark pixels, the PDF " << pdfInk;
      const std::map<char, printout::Origin> shown = printout::firstOrigins(printed);
      for (const Visible &v : kVisible) {
        ASSERT_TRUE(source.count(v.marker) && shown.count(v.marker)) << v.marker;
        EXPECT_NEAR(shown.at(v.marker).y, source.at(v.marker).y, 2.0) << "the line of '" << v.marker << "' moved";
        EXPECT_NEAR(shown.at(v.marker).x, source.at(v.marker).x, 2.0) << "the line of '" << v.marker << "' moved";
      }
      // Out of sight, but still text of the file.
      const std::string written = writtenText(f, dir);
      EXPECT_NE(written.find("Quartz"), std::string::npos);
      EXPECT_NE(written.find(c.lastWord), std::string::npos);
    }
  }
}

}  // namespace
