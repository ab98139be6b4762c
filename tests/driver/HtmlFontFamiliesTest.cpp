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
  std::vector<FaceLine> lines;
  for (const Face &f : kFaces) lines.push_back({f.resource, f.baseFont, f.flags, std::string(f.marker) + " figures of the year"});
  return faceLinesPdf(lines);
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
