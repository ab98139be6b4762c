// Lines set in Carlito and Caladea, the faces LibreOffice sets Calibri and Cambria in (a PDF it
// printed names them, or names Cambria for the Caladea it embedded): every output names the
// Office family each stands for, not the serif default, so sans text stays sans.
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
  int flags;  // descriptor flags: symbolic 4, as LibreOffice writes them for its embedded subsets
  const char *family;  // the family every output names
};
const Face kFaces[] = {{"F1", "BAAAAA+Carlito", 4, "Calibri"},
                       {"F2", "CAAAAA+Carlito-Bold", 4, "Calibri"},
                       {"F3", "DAAAAA+Caladea", 4, "Cambria"},
                       {"F4", "EAAAAA+Cambria-Italic", 4, "Cambria"}};

std::string facesPdf() {
  std::vector<FaceLine> lines;
  for (const Face &f : kFaces) lines.push_back({f.resource, f.baseFont, f.flags, "Quarterly figures of the region"});
  return faceLinesPdf(lines);
}

struct Output {
  const char *name;
  int format;
  const char *extension;
  // The part of the written file that names the fonts, and how a family is named there.
  const char *part;
  const char *before, *after;
};
const Output kOutputs[] = {
    {"Word", kFormatWord, ".doc", "", " ", "}"},
    {"PowerPoint", kFormatPowerPoint, ".pptx", "ppt/slides/slide1.xml", "typeface=\"", "\""},
    {"HTML", kFormatHtml, "", "page1.html", "font-family:", ","},
};

TEST(MetricTwinFaces, EveryOutputNamesTheOfficeFamilies) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("faces.pdf");
  testsupport::writeFile(pdf, facesPdf());
  for (const Output &o : kOutputs) {
    SCOPED_TRACE(o.name);
    pdfcore::setErrQuiet(true);
    ExportWord driver;
    EXP_WORD_PARAM param = makeParam(pdf, dir.file(std::string("out") + o.extension), o.format);
    const int status = driver.DllExportWord(&param);
    pdfcore::setErrQuiet(false);
    ASSERT_EQ(status, 1) << driver.failureReason();
    const std::string written = driver.outputWritten();
    std::string text;
    if (o.format == kFormatWord)
      text = testsupport::readFile(written);
    else if (o.format == kFormatHtml)
      text = testsupport::readFile(written + "/" + o.part);
    else
      text = testsupport::capture("unzip -p '" + written + "' '" + o.part + "' 2>&1");
    for (const char *family : {"Calibri", "Cambria"})
      EXPECT_NE(text.find(o.before + std::string(family) + o.after), std::string::npos) << family << "\n" << text;
    EXPECT_EQ(text.find(o.before + std::string("Times New Roman") + o.after), std::string::npos) << text;
  }
}

}  // namespace
