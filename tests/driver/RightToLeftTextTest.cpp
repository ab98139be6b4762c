// A Hebrew line holding numbers with their signs and separators and Latin words, drawn left to
// right as a word processor sets it: its font's ToUnicode maps the codes a-j to Hebrew letters.
// Plain text reads as pdftotext reads it; Word has the line in reading order in a right-to-left
// paragraph, its Hebrew runs in the line's size.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "TestSupport.h"

namespace {

const char kDrawn[] = "-1.7 12.0 abcde NASA OK fghij";

std::string hebrewLinePdf() {
  testsupport::TestPage page;
  page.content = std::string("BT /F1 11 Tf 72 700 Td (") + kDrawn + ") Tj ET\n";
  const int first = testsupport::firstExtraObject(1);
  page.resources = "<< /Font << /F1 " + std::to_string(first) + " 0 R >> >>";
  std::string map;
  for (int i = 0; i < 10; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "<%02X> <%04X> ", 'a' + i, 0x05D0 + i);
    map += buf;
  }
  const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Hebrew def "
                           "1 begincodespacerange <00> <FF> endcodespacerange 10 beginbfchar " +
                           map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  return testsupport::buildPdf({page}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                                            std::to_string(first + 1) + " 0 R >>",
                                        testsupport::streamObject("", cmap)});
}

// The words of a text, split at white space.
std::vector<std::string> wordsOf(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string convert(const std::string &pdf, int format, const std::string &dest) {
  ExportWord driver;
  EXP_WORD_PARAM param = makeParam(pdf, dest, format);
  if (driver.DllExportWord(&param) != 1) {
    ADD_FAILURE() << driver.failureReason();
    return std::string();
  }
  return testsupport::readFile(driver.outputWritten());
}

TEST(RightToLeftText, PlainTextReadsAsPdftotext) {
  ASSERT_TRUE(testsupport::installed({"pdftotext", "iconv"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("hebrew.pdf");
  testsupport::writeFile(pdf, hebrewLinePdf());
  convert(pdf, kFormatText, dir.file("out.txt"));
  const std::string ours = testsupport::capture("iconv -f UTF-16 -t UTF-8 '" + dir.file("out.txt") + "'");
  const std::string theirs = testsupport::capture("pdftotext -layout '" + pdf + "' -");
  EXPECT_EQ(wordsOf(ours), wordsOf(theirs)) << ours << "\n" << theirs;
  // The numbers between the embedding marks, in their order.
  EXPECT_NE(ours.find("\u202A-1.7 12.0\u202C"), std::string::npos) << ours;
}

TEST(RightToLeftText, WordHasTheLineInReadingOrder) {
  testsupport::TempDir dir;
  const std::string pdf = dir.file("hebrew.pdf");
  testsupport::writeFile(pdf, hebrewLinePdf());
  const std::string rtf = convert(pdf, kFormatWord, dir.file("out.doc"));
  EXPECT_NE(rtf.find("\\rtlpar"), std::string::npos);
  // Reading from the right: the last word drawn (its letters turned), the Latin words in
  // their order, the first Hebrew word, then the numbers.
  const char *const inOrder[] = {"\\u1497 ?\\u1496 ?\\u1495 ?\\u1494 ?\\u1493 ?", "NASA", "OK",
                                 "\\u1492 ?\\u1491 ?\\u1490 ?\\u1489 ?\\u1488 ?", "-1.7", "12.0"};
  size_t at = 0;
  for (const char *piece : inOrder) {
    const size_t found = rtf.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << rtf;
    at = found;
  }
  // The Hebrew runs in the line's size for right-to-left letters too.
  EXPECT_NE(rtf.find("\\afs22\\ltrch\\fcs0\\f"), std::string::npos) << rtf;
}

}  // namespace
