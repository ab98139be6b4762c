// A note mark raised off its line in a smaller size (a footnote's letter after a table's
// label) and a subscript lowered off it: as users see Word and PowerPoint (LibreOffice prints
// them) and HTML (Chromium prints it), each stays where the PDF sets it, at its own size, and
// the words after it go back to the line's baseline.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

// Each mark is a digit no other word of the page holds; `before` is the character set on the
// line's baseline just before it, `after` the first one after it.
struct Mark {
  const char *mark, *before, *after;
  double rise;  // the PDF's text rise, points
};
const Mark kMarks[] = {{"7", "r", "l", 4.3}, {"2", "H", "O", -2.5}};

std::string marksPdf() {
  testsupport::TestPage page;
  page.content =
      "BT /F1 11 Tf 72 692 Td (Residents aged eighty and over) Tj /F1 6.4 Tf 4.3 Ts (7) Tj "
      "/F1 11 Tf 0 Ts ( live alone in the ward) Tj ET\n"
      "BT /F1 11 Tf 72 662 Td (Water is H) Tj /F1 7 Tf -2.5 Ts (2) Tj /F1 11 Tf 0 Ts (O in every form) Tj ET\n";
  page.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>";
  return testsupport::buildPdf({page});
}

// The first character `c` printed, or null.
const printout::PrintedChar *find(const std::vector<printout::PrintedChar> &chars, const std::string &c) {
  for (const printout::PrintedChar &p : chars)
    if (p.text == c) return &p;
  return nullptr;
}

// The character `c` nearest the mark on its line, on the side `right` says, or null.
const printout::PrintedChar *beside(const std::vector<printout::PrintedChar> &chars, const printout::PrintedChar &mark,
                                    const std::string &c, bool right) {
  const printout::PrintedChar *best = nullptr;
  for (const printout::PrintedChar &p : chars) {
    if (p.text != c || std::fabs(p.y - mark.y) > 8 || (right ? p.x <= mark.x : p.x >= mark.x)) continue;
    if (!best || std::fabs(p.x - mark.x) < std::fabs(best->x - mark.x)) best = &p;
  }
  return best;
}

TEST(RaisedMarks, PrintWhereThePdfSetsThemAtTheirOwnSize) {
  ASSERT_TRUE(printout::toolsInstalled());
  ASSERT_TRUE(testsupport::installed({"python3"}));
  testsupport::TempDir dir;
  printout::Quiet quiet;
  const std::string pdf = dir.file("marks.pdf");
  testsupport::writeFile(pdf, marksPdf());
  const std::vector<printout::PrintedChar> source = printout::firstPageChars(pdf);
  for (const printout::Format &f : printout::kFormats) {
    SCOPED_TRACE(f.name);
    const std::string printed = printout::convertAndPrint(pdf, f, dir);
    if (printed.empty()) continue;
    const std::vector<printout::PrintedChar> chars = printout::firstPageChars(printed);
    for (const Mark &m : kMarks) {
      SCOPED_TRACE(m.mark);
      const printout::PrintedChar *sMark = find(source, m.mark), *oMark = find(chars, m.mark);
      ASSERT_TRUE(sMark && oMark) << "the mark is printed";
      // The characters beside it on the line's baseline, in the PDF and as printed.
      const printout::PrintedChar *sBefore = beside(source, *sMark, m.before, false);
      const printout::PrintedChar *oBefore = beside(chars, *oMark, m.before, false);
      const printout::PrintedChar *oAfter = beside(chars, *oMark, m.after, true);
      ASSERT_TRUE(sBefore && oBefore && oAfter);
      // Off the line's baseline as far as the PDF's rise (pdfminer gives origins without it),
      // and back on it after.
      EXPECT_NEAR(oBefore->y - oMark->y, m.rise, 1.5) << "the mark's shift";
      EXPECT_NEAR(oAfter->y, oBefore->y, 0.5) << "the words after it";
      // Its own size beside the line's.
      EXPECT_NEAR(oMark->size / oBefore->size, sMark->size / sBefore->size, 0.06) << "the mark's size";
    }
  }
}

}  // namespace
