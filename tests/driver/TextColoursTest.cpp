// Words keep their own colours in every format that writes them: a word coloured unlike the
// rest of its line, its colour met nowhere else in the file.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

// One line of black words with a red one in its middle, and a line of black words under
// it; the red is the page's only colour but black.
std::string redWordPdf() {
  testsupport::TestPage page;
  page.content = "BT /F1 12 Tf 72 700 Td (Plain words then ) Tj 1 0 0 rg (crimson) Tj 0 g ( and more plain words) Tj "
                 "0 -16 Td (Another line in black) Tj ET\n";
  return testsupport::buildPdf({page});
}

// Converts the PDF in the format; the file written, empty on failure.
std::string convert(const std::string &pdf, int format, const std::string &destination) {
  ExportWord driver;
  EXP_WORD_PARAM param = makeParam(pdf, destination, format);
  if (driver.DllExportWord(&param) != 1) {
    ADD_FAILURE() << driver.failureReason();
    return std::string();
  }
  return driver.outputWritten();
}

// The colour table's entries, "r,g,b" each.
std::vector<std::string> colourTable(const std::string &rtf) {
  std::vector<std::string> out;
  const size_t start = rtf.find("{\\colortbl");
  const size_t end = rtf.find('}', start);
  if (start == std::string::npos || end == std::string::npos) return out;
  const std::string body = rtf.substr(start, end - start);
  const std::regex entry("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+);");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + "," + (*it)[2].str() + "," + (*it)[3].str());
  return out;
}

// The last match of re in text before position at, empty when there is none.
std::string lastBefore(const std::string &text, size_t at, const std::regex &re) {
  std::string found;
  const std::string head = text.substr(0, at);
  for (auto it = std::sregex_iterator(head.begin(), head.end(), re); it != std::sregex_iterator(); ++it)
    found = (*it)[1].str();
  return found;
}

TEST(TextColours, AWordOfItsOwnColourKeepsItInEveryFormat) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  testsupport::TempDir dir;
  pdfcore::setErrQuiet(true);
  const std::string pdf = dir.file("red.pdf");
  testsupport::writeFile(pdf, redWordPdf());

  // Word: the run names the colour table's red, which the table holds.
  const std::string doc = convert(pdf, kFormatWord, dir.file("out.doc"));
  ASSERT_FALSE(doc.empty());
  const std::string rtf = testsupport::readFile(doc);
  const std::vector<std::string> table = colourTable(rtf);
  const size_t word = rtf.find("{crimson");
  ASSERT_NE(word, std::string::npos);
  const std::string line = rtf.substr(rtf.rfind('\n', word) + 1, word - rtf.rfind('\n', word) - 1);
  const std::string index = lastBefore(line, line.size(), std::regex("\\\\cf(\\d+)"));
  ASSERT_FALSE(index.empty()) << "the red word names no colour: " << line;
  ASSERT_LT(std::stoul(index), table.size()) << "colour " << index << " is not in the table";
  EXPECT_EQ(table[std::stoul(index)], "255,0,0");
  // The black words around it name none.
  const size_t before = rtf.find("{Plain");
  ASSERT_NE(before, std::string::npos);
  EXPECT_EQ(lastBefore(rtf.substr(0, before), before, std::regex("\\\\cf(\\d+)")), "");

  // PowerPoint: the run's fill.
  const std::string pptx = convert(pdf, kFormatPowerPoint, dir.file("out.pptx"));
  ASSERT_FALSE(pptx.empty());
  const std::string slide = testsupport::capture("unzip -p '" + pptx + "' ppt/slides/slide1.xml 2>&1");
  const size_t run = slide.find(">crimson");
  ASSERT_NE(run, std::string::npos);
  EXPECT_EQ(lastBefore(slide, run, std::regex("srgbClr val=\"([0-9A-F]{6})\"")), "FF0000");

  // HTML: the colour of its span or line.
  const std::string html = convert(pdf, kFormatHtml, dir.file("out"));
  ASSERT_FALSE(html.empty());
  const std::string page = testsupport::readFile(html + "/page1.html");
  const size_t span = page.find("crimson");
  ASSERT_NE(span, std::string::npos);
  EXPECT_EQ(lastBefore(page, span, std::regex("color:\\s*(RGB\\([0-9, ]+\\))", std::regex::icase)), "RGB(255,0,0)");
  pdfcore::setErrQuiet(false);
}

}  // namespace
