// Head lines whose boxes lie on opposite sides of their baselines (fonts of
// Ascent 1 / Descent -150 and Ascent 150 / Descent -1): the later line's box
// middle stands over the earlier one's, a short rule lies between the middles.
// The head's rows come from the rules by index and keep the PDF's heights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// A font of the given ascent and descent, Helvetica's widths for every code.
std::string thinFont(const std::string &name, int descriptor) {
  std::string widths;
  for (int i = 32; i <= 126; ++i)
    widths += " 556";
  return "<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
         " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths [" + widths + " ] /FontDescriptor " +
         std::to_string(descriptor) + " 0 R >>";
}
std::string descriptor(const std::string &name, int ascent, int descent) {
  return "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [0 " + std::to_string(descent) +
         " 600 " + std::to_string(ascent) + "] /Ascent " + std::to_string(ascent) + " /Descent " +
         std::to_string(descent) + " /CapHeight " + std::to_string(ascent) + " /ItalicAngle 0 /StemV 80 >>";
}

// A 4 x 3 ruled table from y 294.4 to 366.4 (18 pt rows) under a rule at 284,
// its head line in the two fonts: "Alpha" and "Beta" in the low-box font on
// baseline 288, "Gamma" in the high-box font shift points lower, and a short
// rule at 288.7 over the middle column.
std::string page(double shift) {
  const std::vector<double> xs = {100, 250, 400, 550};
  std::string s;
  for (double x : xs)
    s += "0.5 w " + num(x) + " " + num(kPageHeight - 294.4) + " m " + num(x) + " " + num(kPageHeight - 366.4) + " l S\n";
  for (int r = 0; r <= 4; ++r)
    s += "0.5 w " + strokeLine(100, 294.4 + 18 * r, 550, 294.4 + 18 * r);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      s += textAt(xs[static_cast<size_t>(c)] + 2, 308.4 + 18 * r,
                  "v" + std::to_string(r) + std::to_string(c), 9);
  s += "0.5 w " + strokeLine(100, 284, 550, 284) + "0.5 w " + strokeLine(260, 288.7, 390, 288.7);
  s += "BT /FX 12 Tf 102 " + num(kPageHeight - 288) + " Td (Alpha) Tj ET\n";
  s += "BT /FX 12 Tf 252 " + num(kPageHeight - 288) + " Td (Beta) Tj ET\n";
  s += "BT /FY 12 Tf 402 " + num(kPageHeight - 288 - shift) + " Td (Gamma) Tj ET\n";
  return s;
}

TEST(TableHeadLines, BoxesOnEitherSideOfTheirBaselinesGiveRowsOfThePdfsHeights) {
  for (double shift : {1.2, 1.4, 1.6}) {
    SCOPED_TRACE("Gamma " + num(shift) + " pt lower");
    testsupport::TempDir dir;
    testsupport::TestPage p;
    p.content = page(shift);
    const int first = testsupport::firstExtraObject(1);
    p.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /FX " +
                  std::to_string(first) + " 0 R /FY " + std::to_string(first + 1) + " 0 R >> >>";
    testsupport::writeFile(
        dir.file("in.pdf"),
        testsupport::buildPdf({p}, {thinFont("ThinLow", first + 2), thinFont("ThinHigh", first + 3),
                                    descriptor("ThinLow", 1, -150), descriptor("ThinHigh", 150, -1)}));
    bool found = false;
    passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
      for (const ZQPdfTable &t : model.tables) {
        if (!t.isTable)
          continue;
        found = true;
        // Nothing reaches past the head's top rule or the table's foot.
        EXPECT_GE(t.y, 284 - 3);
        EXPECT_LE(t.y + t.height, 366.4 + 3);
        for (const ZQPdfTableCell &c : t.cells) {
          EXPECT_GE(c.y0, 284 - 3) << describeTables(model);
          EXPECT_LE(c.y1, 366.4 + 3) << describeTables(model);
          EXPECT_LE(c.y1 - c.y0, 18 + 3) << describeTables(model);
        }
      }
    });
    EXPECT_TRUE(found);
  }
}

// The file that showed it, through every writer under the sanitizers, is one
// of CorpusFormats' files; here its head: no row taller than the gap between
// the rules over and under it.
TEST(TableHeadLines, TheCaseFileKeepsItsHeadRows) {
  passPages(testsupport::corpusPath("../cases/head-lines-boxes-reversed.pdf"), 1, [](int, const ZQPdfPage &model) {
    for (const ZQPdfTable &t : model.tables) {
      if (!t.isTable)
        continue;
      for (const ZQPdfTableCell &c : t.cells)
        EXPECT_LE(c.y1 - c.y0, 18 + 3) << describeTables(model);
    }
  });
}

} // namespace
