// Rules a PDF draws as filled bars, in the documents converted from it as users see them
// (LibreOffice prints Word and PowerPoint, Chromium prints HTML): an invoice ruled under its
// head, over its subtotal and with a double rule under its total, outside any table, and a
// register shaded in stripes with a rule under each row; and links, one underlined by the PDF,
// one not. Every format draws the PDF's rules (rule_fidelity.py's "kept") and none it lacks
// ("placed").
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

using printout::Format;
using printout::kFormats;

// Content pieces in points from the page's top left.
std::string bar(double x0, double x1, double top, double thickness, double grey) {
  char s[128];
  std::snprintf(s, sizeof s, "%.2f g %.2f %.2f %.2f %.2f re f\n", grey, x0, 792 - top - thickness, x1 - x0, thickness);
  return s;
}
std::string word(double x, double baseline, const std::string &text) {
  char s[160];
  std::snprintf(s, sizeof s, "0 g BT /F1 9 Tf %.2f %.2f Td (%s) Tj ET\n", x, 792 - baseline, text.c_str());
  return s;
}

std::string ruledPagePdf() {
  const char *const items[] = {"Survey", "Report", "Audit", "Review", "Index", "Study"};
  std::string s;
  // The invoice.
  s += word(72, 90, "Description") + word(330, 90, "Qty") + word(480, 90, "Amount");
  s += bar(72, 540, 94, 0.75, 0);
  for (int r = 0; r < 6; ++r) {
    const double baseline = 108 + 14 * r;
    s += word(72, baseline, std::string(items[r]) + " service") + word(334, baseline, std::to_string(r + 1)) +
         word(486, baseline, std::to_string(120 + 35 * r) + ".00");
  }
  s += bar(400, 540, 184, 0.75, 0);
  s += word(400, 197, "Subtotal") + word(486, 197, "1245.00") + word(400, 211, "Total") + word(486, 211, "1494.00");
  s += bar(400, 540, 215, 0.75, 0) + bar(400, 540, 216.5, 0.75, 0);
  // The register: every other row shaded, a rule under each row.
  for (int r = 0; r < 12; ++r) {
    const double top = 260 + 16 * r;
    if (r % 2 == 1) s += bar(72, 540, top, 16, 0.93);
    s += bar(72, 540, top + 16, 0.75, r == 0 ? 0.4 : 0.7);
    s += word(76, top + 12, r == 0 ? "No." : std::to_string(r)) +
         word(120, top + 12, r == 0 ? "Entry" : std::string(items[r % 6]) + " entry") +
         word(300, top + 12, r == 0 ? "Date" : std::to_string(10 + r) + "/04/2024");
  }
  testsupport::TestPage page;
  page.content = s;
  return testsupport::buildPdf({page});
}

// Prose with two links: a short one the PDF draws no line under, and a long one it underlines
// with a bar.
std::string linkPagePdf() {
  const char *const lines[] = {"Applications are read in the order they arrive, and each is answered",
                               "within ten days. Read the notice at www.example.gov/notice before",
                               "you apply, and keep a copy of the form you send. Forms are at",
                               "www.example.gov/forms/applications/notice-of-intent-2024.pdf and at",
                               "the desk on the second floor, open on weekdays from nine to five."};
  std::string s;
  for (int i = 0; i < 5; ++i) s += word(72, 100 + 12 * i, lines[i]);
  s += bar(72, 320, 137.6, 0.6, 0);
  testsupport::TestPage page;
  page.content = s;
  page.extra = " /Annots [<< /Type /Annot /Subtype /Link /Rect [211 676 312 688] /Border [0 0 0]"
               " /A << /S /URI /URI (http://www.example.gov/notice) >> >>"
               " << /Type /Annot /Subtype /Link /Rect [71 652 321 664] /Border [0 0 0]"
               " /A << /S /URI /URI (http://www.example.gov/forms/applications/notice-of-intent-2024.pdf) >> >>]";
  return testsupport::buildPdf({page});
}

// Converts the page to every format, prints each, and expects the PDF's rules kept and no other
// drawn; `more` checks a printed file further.
void expectRulesAsThePdfs(const std::string &pdfBytes,
                          const std::function<void(const Format &, const std::string &)> &more = {}) {
  ASSERT_TRUE(printout::toolsInstalled());
  testsupport::TempDir dir;
  printout::Quiet quiet;
  const std::string pdf = dir.file("page.pdf");
  testsupport::writeFile(pdf, pdfBytes);
  for (const Format &f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string printed = printout::convertAndPrint(pdf, f, dir);
    if (printed.empty()) continue;
    std::string said;
    const printout::RuleShares s = printout::ruleShares(pdf, printed, said);
    EXPECT_GE(s.kept, 0.95) << said;
    EXPECT_GE(s.placed, 0.95) << said;
    if (more) more(f, printed);
  }
}

TEST(RulesKept, FilledBarsOutsideTablesAndAlongShadedRowsAreDrawn) { expectRulesAsThePdfs(ruledPagePdf()); }

// A link is drawn underlined only where the PDF underlines it (Impress underlines every link
// unless told not to), and stays a link.
TEST(RulesKept, LinksAreUnderlinedOnlyWhereThePdfDrawsTheLine) {
  expectRulesAsThePdfs(linkPagePdf(), [](const Format &f, const std::string &printed) {
    // LibreOffice prints no link of a Word document; the others keep them.
    if (f.format == kFormatWord) return;
    const std::string bytes = testsupport::readFile(printed);
    EXPECT_NE(bytes.find("(http://www.example.gov/notice)"), std::string::npos);
    EXPECT_NE(bytes.find("(http://www.example.gov/forms/applications/notice-of-intent-2024.pdf)"), std::string::npos);
  });
}

}  // namespace
