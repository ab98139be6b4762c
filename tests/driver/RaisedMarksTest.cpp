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
};
const Mark kMarks[] = {{"7", "r", "l"}, {"2", "H", "O"}};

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

// The first character `c` printed after `from`, or null.
const printout::PrintedChar *after(const std::vector<printout::PrintedChar> &chars, const printout::PrintedChar *from,
                                   const std::string &c) {
  for (size_t i = static_cast<size_t>(from - chars.data()) + 1; i < chars.size(); ++i)
    if (chars[i].text == c) return &chars[i];
  return nullptr;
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
      const printout::PrintedChar *sBefore = nullptr, *oBefore = nullptr;
      for (const printout::PrintedChar &c : source)
        if (&c < sMark && c.text == m.before) sBefore = &c;
      for (const printout::PrintedChar &c : chars)
        if (&c < oMark && c.text == m.before) oBefore = &c;
      const printout::PrintedChar *sAfter = after(source, sMark, m.after), *oAfter = after(chars, oMark, m.after);
      ASSERT_TRUE(sBefore && oBefore && sAfter && oAfter);
      // Off the line's baseline as far as in the PDF, and back on it after.
      EXPECT_NEAR(oBefore->y - oMark->y, sBefore->y - sMark->y, 1.5) << "the mark's shift";
      EXPECT_NEAR(oAfter->y, oBefore->y, 0.5) << "the words after it";
      // Its own size beside the line's.
      EXPECT_NEAR(oMark->size / oBefore->size, sMark->size / sBefore->size, 0.06) << "the mark's size";
    }
  }
}

}  // namespace
