// Text the PDF keeps out of sight (render mode 3, neither filled nor stroked, and 7, clip
// only): a line 40 pt high across a page of visible lines, or running past its right edge,
// a word thousands of points high, and a scan's text layer over its picture.
// As users see the documents (LibreOffice prints Word and PowerPoint, Chromium prints HTML)
// it stays out of sight and moves no visible line; it stays in the files as text.
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "PdfBuilder.h"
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

// Pages LibreOffice printed, from pdfinfo.
int printedPages(const std::string &pdf) {
  const std::string info = testsupport::capture("pdfinfo '" + pdf + "' 2>&1");
  std::smatch m;
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// The values of a control word in RTF text ("fs" finds every "\fs<n>").
std::vector<long> controlValues(const std::string &rtf, const std::string &word) {
  std::vector<long> out;
  const std::regex re("\\\\" + word + "(-?\\d+)");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stol((*it)[1]));
  return out;
}

// A word processor takes no font larger than 1638 pt (3276 half-points); LibreOffice shows
// hidden text set larger than it handles. A word of 20,000 and one of a million points,
// invisible, over the visible lines: the Word file sets both within what it takes, no
// indent or frame leaves the page, and every format shows the visible lines alone.
TEST(HiddenText, GiantWordsStayOutOfSightWithinWhatWordTakes) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"pdfinfo", "unzip"}));
  const struct {
    int render;
    double size;
  } kCases[] = {{3, 20000}, {7, 1e6}};
  for (const auto &c : kCases) {
    SCOPED_TRACE("render mode " + std::to_string(c.render) + ", " + std::to_string(c.size) + " pt");
    testsupport::TempDir dir;
    printout::Quiet quiet;
    std::string content;
    char buf[256];
    for (const Visible &v : kVisible) {
      std::snprintf(buf, sizeof buf, "BT /F1 12 Tf 72 %g Td (%s) Tj ET\n", 792 - v.baseline, v.text);
      content += buf;
    }
    std::snprintf(buf, sizeof buf, "q BT %d Tr /F1 %.0f Tf 72 300 Td (Quartz) Tj ET Q\n", c.render, c.size);
    content += buf;
    testsupport::TestPage page;
    page.content = content;
    const std::string pdf = dir.file("page.pdf");
    testsupport::writeFile(pdf, testsupport::buildPdf({page}));
    const long pdfInk = printout::darkPixels(pdf, dir);
    ASSERT_GT(pdfInk, 0);
    const std::map<char, printout::Origin> source = printout::firstOrigins(pdf);
    for (const printout::Format &f : printout::kFormats) {
      SCOPED_TRACE(f.name);
      const std::string printed = printout::convertAndPrint(pdf, f, dir);
      if (printed.empty()) continue;
      EXPECT_EQ(printedPages(printed), 1);
      const long ink = printout::darkPixels(printed, dir);
      EXPECT_LE(ink, pdfInk * 1.25) << "printed " << ink << " dark pixels, the PDF " << pdfInk;
      EXPECT_GE(ink, pdfInk * 0.75) << "printed " << ink << " dark pixels, the PDF " << pdfInk;
      const std::map<char, printout::Origin> shown = printout::firstOrigins(printed);
      for (const Visible &v : kVisible) {
        ASSERT_TRUE(source.count(v.marker) && shown.count(v.marker)) << v.marker;
        EXPECT_NEAR(shown.at(v.marker).y, source.at(v.marker).y, 2.0) << "the line of '" << v.marker << "' moved";
      }
      if (f.format != kFormatWord) continue;
      const std::string rtf = writtenText(f, dir);
      EXPECT_NE(rtf.find("\\v"), std::string::npos) << "the word is no longer in the file as hidden text";
      for (long size : controlValues(rtf, "fs")) EXPECT_LE(size, 3276);
      // Letter paper, 12240 twips wide, 15840 high.
      for (const char *word : {"li", "ri"})
        for (long twips : controlValues(rtf, word)) {
          EXPECT_GE(twips, word[0] == 'l' ? 0 : -12240) << word;
          EXPECT_LE(twips, 12240) << word;
        }
      for (const char *word : {"shpleft", "shpright"})
        for (long twips : controlValues(rtf, word)) {
          EXPECT_GE(twips, 0) << word;
          EXPECT_LE(twips, 12240) << word;
        }
    }
  }
}

// A scanned page: a picture over the whole page and its text layer in render mode 3, in
// blocks of columns as a form's text lies. The Word file keeps the text, every paragraph mark
// of it hidden and no column or section break among it, so nothing takes room before the
// paragraph that holds the picture: LibreOffice prints one page, the picture on it.
TEST(HiddenText, AScansTextLayerLeavesItsPictureOnItsPage) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"pdfinfo"}));
  testsupport::TempDir dir;
  printout::Quiet quiet;
  std::string content = "q 612 0 0 792 0 0 cm /Im1 Do Q\nBT 3 Tr /F1 10 Tf\n";
  const std::vector<std::vector<int>> layouts = {
      {30, 200, 260, 330, 390, 450, 510, 560}, {40, 300}, {30, 120, 200, 330, 390, 450, 510, 560}};
  double y = 740;
  int n = 0;
  char buf[128];
  for (int block = 0; block < 6; ++block) {
    for (int row = 0; row < 5; ++row, y -= 13)
      for (int x : layouts[block % layouts.size()]) {
        std::snprintf(buf, sizeof buf, "1 0 0 1 %d %g Tm (Line%d of block%d) Tj\n", x, y, n++, block);
        content += buf;
      }
    y -= 30;
  }
  content += "ET\n";
  testsupport::TestPage page;
  page.content = content;
  page.resources = "<< /XObject << /Im1 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // Two dark and two white cells: the page half dark.
  const std::string pdf = dir.file("scan.pdf");
  testsupport::writeFile(
      pdf, testsupport::buildPdf({page}, {testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                                    "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                                                    std::string("\x40\xff\xff\x40", 4))}));
  const long pdfInk = printout::darkPixels(pdf, dir);
  ASSERT_GT(pdfInk, 0);
  const printout::Format &word = printout::kFormats[0];
  const std::string printed = printout::convertAndPrint(pdf, word, dir);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printedPages(printed), 1);
  const long ink = printout::darkPixels(printed, dir);
  EXPECT_LE(ink, pdfInk * 1.25) << "printed " << ink << " dark pixels, the PDF " << pdfInk;
  EXPECT_GE(ink, pdfInk * 0.75) << "printed " << ink << " dark pixels, the PDF " << pdfInk;

  const std::string rtf = writtenText(word, dir);
  EXPECT_NE(rtf.find("{Line0 "), std::string::npos);
  EXPECT_NE(rtf.find("{Line89 "), std::string::npos);
  EXPECT_EQ(rtf.find("\\column"), std::string::npos);
  EXPECT_EQ(rtf.find("\\sect"), std::string::npos);
  // Each run is a line of its own: a mark in a run without \v shows.
  std::istringstream lines(rtf.substr(0, rtf.find("{\\shp")));
  int shownMarks = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find("\\par}") != std::string::npos && line.find("\\v") == std::string::npos)
      ++shownMarks;
  EXPECT_EQ(shownMarks, 0);
}

}  // namespace
