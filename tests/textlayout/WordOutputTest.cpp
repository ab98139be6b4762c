// Word output of the text pass through the conversion driver: where the
// layout ends a word at a font change, the written document must still
// separate the words that stand apart on the page.
#include <gtest/gtest.h>

#include <cwchar>
#include <regex>
#include <string>

#include "ExportWord.h"
#include "ExportWordParam.h"
#include "TestSupport.h"
#include "TextConvert.h"

namespace {

void setPath(wchar_t *field, const std::string &utf8) {
  const std::wstring w = Utf8ToWide(utf8);
  const size_t n = std::min<size_t>(w.size(), 1023);
  std::wmemcpy(field, w.data(), n);
  field[n] = L'\0';
}

// Converts a copy of src to a Word file and returns the document's bytes.
std::string convertToWord(const std::string &src, const testsupport::TempDir &dir) {
  const std::string pdf = dir.file("in.pdf"), doc = dir.file("out.doc");
  testsupport::writeFile(pdf, testsupport::readFile(src));
  EXP_WORD_PARAM p;
  setPath(p.wszSrcPath, pdf);
  setPath(p.wszDstPath, doc);
  p.nFormat = kFormatWord;
  ExportWord driver;
  EXPECT_EQ(driver.DllExportWord(&p), 1);
  return testsupport::readFile(doc);
}

// Whether the document has a run of the word in the style ("b" bold, "i" italic), followed
// by a space in the run (the space may take a group of its own, with its own scaling and
// spacing) or by none.
bool hasStyledRun(const std::string &rtf, const std::string &style, const std::string &word, bool spaced) {
  const std::string space = spaced ? "( \\}|\\}(\\\\[a-z]+-?[0-9]*)*\\{ \\})" : "\\}";
  return std::regex_search(
      rtf, std::regex("\\\\" + style + "(\\\\[a-z]+-?[0-9]*)*\\{" + word + space + "(\\\\par)?\\}"));
}

bool hasBoldRun(const std::string &rtf, const std::string &word, bool spaced) {
  return hasStyledRun(rtf, "b", word, spaced);
}

}  // namespace

// Bold labels of the Federal Register ("ADDRESSES", "Federal Register") are
// followed, past a gap and without a space character, by text in another
// font: each run ends with a space. The one bold "Register" followed right
// away by a period in the body font keeps it attached.
TEST(WordOutput, BoldLabelsBeforeGapsAreFollowedBySpaces) {
  testsupport::TempDir dir;
  const std::string rtf = convertToWord(testsupport::corpusPath("realworld/federal-register-2020-17221.pdf"), dir);
  ASSERT_FALSE(rtf.empty());
  for (const char *label : {"ADDRESSES", "CONTACT"}) {
    EXPECT_TRUE(hasBoldRun(rtf, label, true)) << label;
    EXPECT_FALSE(hasBoldRun(rtf, label, false)) << label;
  }
  size_t glued = 0;
  const std::regex bare("\\\\b(\\\\[a-z]+-?[0-9]*)*\\{Register\\}\\}");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), bare); it != std::sregex_iterator(); ++it) {
    ++glued;
    const size_t next = rtf.find('\n', static_cast<size_t>(it->position()));
    ASSERT_NE(next, std::string::npos);
    EXPECT_NE(rtf.substr(next, rtf.find('\n', next + 1) - next).find("{."), std::string::npos)
        << "\"Register\" without a space must be followed by its period";
  }
  EXPECT_EQ(glued, 1u);
}

// A hand-built page: a bold word positioned past a gap before body text and
// one drawn right against it.
TEST(WordOutput, FontChangeWithoutGapKeepsWordsTogether) {
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.content =
      "BT /F2 12 Tf 72 700 Td (Bold) Tj /F1 12 Tf 34 0 Td (next) Tj ET "
      "BT /F2 12 Tf 72 650 Td (Glued) Tj /F1 12 Tf (tail) Tj ET";
  pageDesc.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>";
  const std::string src = dir.file("src.pdf");
  testsupport::writeFile(src, testsupport::buildPdf({pageDesc}));
  const std::string rtf = convertToWord(src, dir);
  EXPECT_TRUE(hasBoldRun(rtf, "Bold", true));
  EXPECT_TRUE(hasBoldRun(rtf, "Glued", false));
}

// A statistic set out of order, as a typesetter places it: the italic "p" drawn first, the
// figures before it drawn after it, then "<" in the symbol font past a word gap. The
// figures drawn next lie before the "p", so it does not run on into them: it keeps its
// space before the "<".
TEST(WordOutput, ALetterDrawnBeforeTheTextItFollowsKeepsItsSpace) {
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.content =
      "BT /F2 12 Tf 130 700 Td (p) Tj /F1 12 Tf -58 0 Td (16, ) Tj /F3 12 Tf 68 0 Td (<) Tj "
      "/F1 12 Tf 10 0 Td (0.0005) Tj ET";
  pageDesc.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >> "
      "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> >> >>";
  const std::string src = dir.file("src.pdf");
  testsupport::writeFile(src, testsupport::buildPdf({pageDesc}));
  const std::string rtf = convertToWord(src, dir);
  EXPECT_TRUE(hasStyledRun(rtf, "i", "p", true)) << rtf;
  EXPECT_FALSE(hasStyledRun(rtf, "i", "p", false));
}
