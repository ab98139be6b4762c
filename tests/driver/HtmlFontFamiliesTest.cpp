// Lines in faces a reader may lack (Calibri, Tahoma, a face known only by its descriptor's
// flags): the HTML names each family with the generic family of its face, which a browser
// without it sets the line in rather than its default serif face.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

struct Face {
  const char *resource, *baseFont;
  int flags;  // descriptor flags: fixed pitch 1, serif 2, nonsymbolic 32
  const char *marker;  // the line's first word, which no other line holds
  const char *family;  // as the HTML writes it
};
const Face kFaces[] = {{"F1", "Calibri", 32, "Quarterly", "Calibri,sans-serif"},
                       {"F2", "Tahoma-Bold", 32, "Regional", "Tahoma,sans-serif"},
                       {"F3", "ABCDEF+Qx7", 1 | 32, "Listing", "Courier New,monospace"},
                       {"F4", "ABCDEF+Zr2", 2 | 32, "Chapter", "Times New Roman,serif"}};

std::string facesPdf() {
  std::string content, fonts;
  const int first = testsupport::firstExtraObject(1);
  std::vector<std::string> objects;
  double baseline = 100;
  for (const Face &f : kFaces) {
    content += "BT /" + std::string(f.resource) + " 12 Tf 72 " + std::to_string(792 - baseline) + " Td (" + f.marker +
               " figures of the year) Tj ET\n";
    baseline += 30;
    const int font = first + static_cast<int>(objects.size());
    fonts += " /" + std::string(f.resource) + " " + std::to_string(font) + " 0 R";
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(f.baseFont) +
                      " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(font + 1) + " 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /FontName /" + std::string(f.baseFont) + " /Flags " +
                      std::to_string(f.flags) +
                      " /FontBBox [0 -210 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700"
                      " /StemV 80 >>");
  }
  testsupport::TestPage page;
  page.content = content;
  page.resources = "<< /Font <<" + fonts + " >> >>";
  return testsupport::buildPdf({page}, objects);
}

TEST(HtmlFontFamilies, EveryFamilyNamesItsGenericFamily) {
  testsupport::TempDir dir;
  pdfcore::setErrQuiet(true);
  const std::string pdf = dir.file("faces.pdf");
  testsupport::writeFile(pdf, facesPdf());
  ExportWord driver;
  EXP_WORD_PARAM param = makeParam(pdf, dir.file("out"), kFormatHtml);
  ASSERT_EQ(driver.DllExportWord(&param), 1) << driver.failureReason();
  pdfcore::setErrQuiet(false);
  const std::string page = testsupport::readFile(driver.outputWritten() + "/page1.html");
  for (const Face &f : kFaces) {
    const size_t at = page.find(std::string(">") + f.marker);
    ASSERT_NE(at, std::string::npos) << f.marker << "\n" << page;
    const size_t open = page.rfind("<div", at);
    const std::string style = page.substr(open, at - open);
    EXPECT_NE(style.find(std::string("font-family:") + f.family + ";"), std::string::npos) << style;
  }
}

}  // namespace
