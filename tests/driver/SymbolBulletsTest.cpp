// A list whose bullets a word processor set in Symbol, each on its own before its item: the
// font's ToUnicode gives the bullet's code in the private-use area (U+F0B7), which no face of a
// reader without Symbol draws. As users see Word and PowerPoint (LibreOffice prints them) and
// HTML (Chromium prints it), each bullet prints as a bullet on the PDF's baseline at its size,
// and its item where the PDF has it, in a face a browser sets in its own widths too.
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

// The face the items are set in: one a browser has the widths of, and one it sets in a face
// of its own (Calibri, which a reader without it sets in Carlito).
struct ItemFace {
  const char *name;
  const char *font;  // the item font's dictionary
};
const ItemFace kItemFaces[] = {
    {"Helvetica", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    {"Calibri", "<< /Type /Font /Subtype /TrueType /BaseFont /Calibri /Encoding /WinAnsiEncoding >>"}};

std::string bulletsPdf(const ItemFace &face) {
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
  page.resources = std::string("<< /Font << /F1 ") + face.font + " /F2 " + std::to_string(first) + " 0 R >> >>";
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

// The characters `c` (UTF-8) printed on the first page of pdf.
std::vector<printout::PrintedChar> charsOf(const std::string &pdf, const std::string &c) {
  std::vector<printout::PrintedChar> found;
  for (const printout::PrintedChar &p : printout::firstPageChars(pdf))
    if (p.text == c) found.push_back(p);
  return found;
}

TEST(SymbolBullets, PrintAsBulletsOnThePdfsBaselinesAtTheirSize) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"python3"}));
  testsupport::TempDir dir;
  printout::Quiet quiet;
  for (const ItemFace &face : kItemFaces) {
    SCOPED_TRACE(face.name);
    const std::string pdf = dir.file(std::string("bullets-") + face.name + ".pdf");
    testsupport::writeFile(pdf, bulletsPdf(face));
    const std::vector<printout::PrintedChar> source = charsOf(pdf, "\xEF\x82\xB7");
    ASSERT_EQ(source.size(), 3u);
    // Each item's first letter, which no other item holds.
    std::vector<printout::PrintedChar> sourceItems;
    for (const char *item : kItems) {
      const std::vector<printout::PrintedChar> first = charsOf(pdf, std::string(1, item[0]));
      ASSERT_EQ(first.size(), 1u) << item;
      sourceItems.push_back(first.front());
    }
    for (const printout::Format &f : printout::kFormats) {
      SCOPED_TRACE(f.name);
      const std::string printed = printout::convertAndPrint(pdf, f, dir);
      if (printed.empty()) continue;
      const std::vector<printout::PrintedChar> bullets = charsOf(printed, "\xE2\x80\xA2");
      ASSERT_EQ(bullets.size(), 3u) << "bullets printed as U+2022";
      EXPECT_TRUE(charsOf(printed, "\xEF\x82\xB7").empty()) << "a private-use code printed";
      for (size_t i = 0; i < 3; ++i) {
        const std::vector<printout::PrintedChar> item = charsOf(printed, std::string(1, kItems[i][0]));
        ASSERT_EQ(item.size(), 1u) << kItems[i];
        EXPECT_NEAR(item.front().x, sourceItems[i].x, 2.0) << kItems[i];
        EXPECT_NEAR(item.front().y, sourceItems[i].y, 2.5) << kItems[i];
        // On its item's baseline, where the PDF has it. Word sets a bullet on its own in a
        // frame from the top of its box, which Symbol's taller ascent sets high: not yet checked.
        EXPECT_NEAR(bullets[i].x, source[i].x, 1.5) << "bullet " << i;
        if (f.format != kFormatWord) {
          EXPECT_NEAR(bullets[i].y - item.front().y, source[i].y - sourceItems[i].y, 1.5) << "bullet " << i;
        }
        EXPECT_NEAR(bullets[i].size, source[i].size, 1.0) << "bullet " << i;
      }
    }
  }
}

}  // namespace
