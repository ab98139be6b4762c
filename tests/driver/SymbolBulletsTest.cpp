// A list whose bullets a word processor set in Symbol, each on its own before its item: the
// font's ToUnicode gives the bullet's code in the private-use area (U+F0B7), which no face of a
// reader without Symbol draws. As users see PowerPoint (LibreOffice prints it) and HTML
// (Chromium prints it), each bullet prints as a bullet on the PDF's baseline.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

const double kBaselines[] = {110, 140, 170};
const char *const kItems[] = {"Award for innovative applications", "Rising star of the year",
                              "Finalist of the open data prize"};

std::string bulletsPdf() {
  std::string s;
  char buf[256];
  for (size_t i = 0; i < 3; ++i) {
    std::snprintf(buf, sizeof buf, "BT /F2 10 Tf 90 %g Td <B7> Tj ET BT /F1 12 Tf 108 %g Td (%s) Tj ET\n",
                  792 - kBaselines[i], 792 - kBaselines[i], kItems[i]);
    s += buf;
  }
  testsupport::TestPage page;
  page.content = s;
  const int first = testsupport::firstExtraObject(1);
  page.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F2 " +
                   std::to_string(first) + " 0 R >> >>";
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Bullet def "
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <B7> <F0B7> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  return testsupport::buildPdf(
      {page}, {"<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT /FirstChar 183 /LastChar 183 /Widths [460]"
               " /FontDescriptor " + std::to_string(first + 2) + " 0 R /ToUnicode " + std::to_string(first + 1) +
                   " 0 R >>",
               testsupport::streamObject("", cmap),
               "<< /Type /FontDescriptor /FontName /SymbolMT /Flags 4 /FontBBox [0 -220 1000 1005] /ItalicAngle 0"
               " /Ascent 1005 /Descent -220 /CapHeight 700 /StemV 80 >>"});
}

// The origins of the characters `c` (UTF-8) on the first page of pdf, points from its top left.
std::vector<printout::Origin> originsOf(const std::string &pdf, const std::string &c) {
  std::istringstream out(testsupport::capture("/usr/bin/python3 '" + std::string(QUORBEL_TEST_DIR) +
                                              "/common/char_origins.py' '" + pdf + "' 2>&1"));
  std::vector<printout::Origin> found;
  int pages = 0;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("page ", 0) == 0 && ++pages > 1) break;
    std::istringstream fields(line);
    printout::Origin o;
    int upright = 0;
    std::string text;
    if (fields >> o.x >> o.y >> upright >> text && text == c) found.push_back(o);
  }
  return found;
}

TEST(SymbolBullets, PrintAsBulletsOnThePdfsBaselines) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"python3"}));
  testsupport::TempDir dir;
  printout::Quiet quiet;
  const std::string pdf = dir.file("bullets.pdf");
  testsupport::writeFile(pdf, bulletsPdf());
  const std::vector<printout::Origin> source = originsOf(pdf, "\xEF\x82\xB7");
  ASSERT_EQ(source.size(), 3u);
  for (const printout::Format &f : printout::kFormats) {
    if (f.format == kFormatWord) continue;  // Word keeps Symbol's code in Symbol
    SCOPED_TRACE(f.name);
    const std::string printed = printout::convertAndPrint(pdf, f, dir);
    if (printed.empty()) continue;
    const std::vector<printout::Origin> bullets = originsOf(printed, "\xE2\x80\xA2");
    ASSERT_EQ(bullets.size(), 3u) << "bullets printed as U+2022";
    EXPECT_TRUE(originsOf(printed, "\xEF\x82\xB7").empty()) << "a private-use code printed";
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(bullets[i].x, source[i].x, 1.5) << "bullet " << i;
      EXPECT_NEAR(bullets[i].y, source[i].y, 1.5) << "bullet " << i;
    }
  }
}

}  // namespace
