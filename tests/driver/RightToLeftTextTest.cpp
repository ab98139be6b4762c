// A Hebrew line holding numbers with their signs and separators and Latin words, drawn left to
// right as a word processor sets it: its font's ToUnicode maps the codes a-j to Hebrew letters.
// Plain text reads as pdftotext reads it; Word has the line in reading order in a right-to-left
// paragraph, its Hebrew runs in the line's size, and its words as pdftotext has them where
// brackets and commas of another font touch them and numbers touch letters.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "PrintedOutput.h"
#include "TestSupport.h"

namespace {

const char kDrawn[] = "-1.7 12.0 abcde NASA OK fghij";

// With `latinLine`, a line of Latin words and numbers under it in /F2.
std::string hebrewLinePdf(bool latinLine = false) {
  std::string content = std::string("BT /F1 11 Tf 72 700 Td (") + kDrawn + ") Tj ET\n";
  if (latinLine) content += "BT /F2 11 Tf 72 640 Td (Rate 12.5 in 2014) Tj ET\n";
  return testsupport::hebrewPdf(content);
}

// The text of an RTF document's body: \\u characters decoded (UTF-8), \\par a line feed,
// other control words and braces taken out.
std::string rtfBodyText(const std::string &rtf) {
  std::wstring out;
  for (size_t i = rtf.find("\\pard"); i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{' || c == '}' || c == '\n' || c == '\r') continue;
    if (c != '\\') {
      out += static_cast<wchar_t>(static_cast<unsigned char>(c));
      continue;
    }
    size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    const std::string word = rtf.substr(i + 1, j - i - 1);
    const size_t digits = j;
    while (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) ++j;
    const long value = j > digits ? std::stol(rtf.substr(digits, j - digits)) : 0;
    if (j < rtf.size() && rtf[j] == ' ') ++j;
    if (word == "u") {
      out += static_cast<wchar_t>(value < 0 ? value + 65536 : value);
      if (j < rtf.size() && rtf[j] == '?') ++j;
    } else if (word == "par") {
      out += L'\n';
    } else if (word == "tab") {
      out += L' ';
    } else if (word.empty()) {
      j = i + 2;  // an escaped character or a control symbol
      if (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}') out += static_cast<wchar_t>(rtf[i + 1]);
    }
    i = j - 1;
  }
  return WideToUtf8(out);
}

// The words of a text, split at white space and at the marks of bidirectional embedding,
// without the punctuation at their ends, which either side may set apart from them.
std::vector<std::string> wordsOf(std::string text) {
  for (const char *mark : {"\u202A", "\u202B", "\u202C", "\u200E", "\u200F"})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, std::string(mark).size(), " ");
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) {
    const size_t first = w.find_first_not_of(".,:;()"), last = w.find_last_not_of(".,:;()");
    if (first != std::string::npos) out.push_back(w.substr(first, last - first + 1));
  }
  return out;
}

std::string convert(const std::string &pdf, int format, const std::string &dest, int excelFormat = 0) {
  ExportWord driver;
  EXP_WORD_PARAM param = makeParam(pdf, dest, format);
  param.nExcelFormat = excelFormat;
  if (driver.DllExportWord(&param) != 1) {
    ADD_FAILURE() << driver.failureReason();
    return std::string();
  }
  return testsupport::readFile(driver.outputWritten());
}

TEST(RightToLeftText, PlainTextReadsAsPdftotext) {
  ASSERT_TRUE(testsupport::installed({"pdftotext", "iconv"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("hebrew.pdf");
  testsupport::writeFile(pdf, hebrewLinePdf());
  convert(pdf, kFormatText, dir.file("out.txt"));
  const std::string ours = testsupport::capture("iconv -f UTF-16 -t UTF-8 '" + dir.file("out.txt") + "'");
  const std::string theirs = testsupport::capture("pdftotext -layout '" + pdf + "' -");
  EXPECT_EQ(wordsOf(ours), wordsOf(theirs)) << ours << "\n" << theirs;
  // The numbers between the embedding marks, in their order.
  EXPECT_NE(ours.find("\u202A-1.7 12.0\u202C"), std::string::npos) << ours;
}

TEST(RightToLeftText, WordHasTheLineInReadingOrder) {
  testsupport::TempDir dir;
  const std::string pdf = dir.file("hebrew.pdf");
  testsupport::writeFile(pdf, hebrewLinePdf());
  const std::string rtf = convert(pdf, kFormatWord, dir.file("out.doc"));
  EXPECT_NE(rtf.find("\\rtlpar"), std::string::npos);
  // Reading from the right: the last word drawn (its letters turned), the Latin words in
  // their order, the first Hebrew word, then the numbers.
  const char *const inOrder[] = {"\\u1497 ?\\u1496 ?\\u1495 ?\\u1494 ?\\u1493 ?", "NASA", "OK",
                                 "\\u1492 ?\\u1491 ?\\u1490 ?\\u1489 ?\\u1488 ?", "-1.7", "12.0"};
  size_t at = 0;
  for (const char *piece : inOrder) {
    const size_t found = rtf.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << rtf;
    at = found;
  }
  // The Hebrew runs in the line's size for right-to-left letters too.
  EXPECT_NE(rtf.find("\\afs22\\ltrch\\fcs0\\f"), std::string::npos) << rtf;
}

// The element of `xml` (from its opening tag to its end tag `close`) that holds `text`;
// empty when none does.
std::string elementHolding(const std::string &xml, const std::string &open, const std::string &close,
                           const std::string &text) {
  const size_t at = xml.find(text);
  if (at == std::string::npos) return std::string();
  size_t start = xml.rfind(open, at);
  while (start != std::string::npos && start > 0 && xml.compare(start, open.size() + 1, open + "P") == 0)
    start = xml.rfind(open, start - 1);  // <a:p> rather than <a:pPr>
  const size_t end = xml.find(close, at);
  if (start == std::string::npos || end == std::string::npos) return std::string();
  return xml.substr(start, end - start);
}

// The cell format of the worksheet cell whose shared string holds `text`.
std::string cellFormatHolding(const std::string &xlsx, const std::string &text) {
  const std::string strings = testsupport::capture("unzip -p '" + xlsx + "' xl/sharedStrings.xml");
  const std::string sheet = testsupport::capture("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
  const std::string styles = testsupport::capture("unzip -p '" + xlsx + "' xl/styles.xml");
  int index = -1, k = 0;
  for (size_t at = strings.find("<si>"); at != std::string::npos; at = strings.find("<si>", at + 1), ++k)
    if (index < 0 && strings.find(text, at) < strings.find("</si>", at)) index = k;
  std::smatch m;
  const std::regex cell("<c r=\"[A-Z]+[0-9]+\"(?: s=\"([0-9]+)\")? t=\"s\"><v>" + std::to_string(index) + "</v>");
  if (index < 0 || !std::regex_search(sheet, m, cell)) return "no cell";
  const int style = m[1].matched ? std::stoi(m[1].str()) : 0;
  size_t xf = styles.find("<cellXfs");
  for (int n = 0; n <= style && xf != std::string::npos; ++n) xf = styles.find("<xf ", xf + 1);
  if (xf == std::string::npos) return "no format";
  return styles.substr(xf, styles.find("</xf>", xf) - xf);
}

// Each writer marks the line read right to left, and only it, as the Word
// writer does: PowerPoint a right-to-left paragraph set against its box's right
// side, HTML the line's direction, Excel the cell's reading order.
TEST(RightToLeftText, OfficeAndHtmlMarkTheLineReadRightToLeft) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("hebrew.pdf");
  testsupport::writeFile(pdf, hebrewLinePdf(true));

  convert(pdf, kFormatPowerPoint, dir.file("out.pptx"));
  const std::string slide = testsupport::capture("unzip -p '" + dir.file("out.pptx") + "' ppt/slides/slide1.xml");
  const std::string hebrew = elementHolding(slide, "<a:p>", "</a:p>", "NASA");
  const std::string latin = elementHolding(slide, "<a:p>", "</a:p>", "Rate");
  ASSERT_FALSE(hebrew.empty()) << slide;
  ASSERT_FALSE(latin.empty()) << slide;
  EXPECT_NE(hebrew.find("<a:pPr algn=\"r\" rtl=\"1\"/>"), std::string::npos) << hebrew;
  EXPECT_EQ(latin.find("<a:pPr"), std::string::npos) << latin;
  // Its Hebrew set in its own family, not the reader's default face for the script.
  EXPECT_NE(hebrew.find("<a:cs typeface=\"Helvetica\"/>"), std::string::npos) << hebrew;
  EXPECT_EQ(latin.find("<a:cs "), std::string::npos) << latin;
  // The line read from its start: the last word drawn first.
  EXPECT_LT(hebrew.find("\xD7\x97"), hebrew.find("NASA")) << hebrew;

  convert(pdf, kFormatHtml, dir.file("out"));
  const std::string page = testsupport::readFile(dir.file("out_html/page1.html"));
  const std::string hebrewDiv = elementHolding(page, "<div ", "</div>", "NASA");
  const std::string latinDiv = elementHolding(page, "<div ", "</div>", "Rate");
  EXPECT_EQ(hebrewDiv.rfind("<div dir=\"rtl\" style=\"left:72", 0), 0u) << page;
  EXPECT_EQ(latinDiv.rfind("<div style=\"left:72", 0), 0u) << page;

  convert(pdf, kFormatExcel, dir.file("page.xlsx"), 1);
  const std::string xlsx = dir.file("page.xlsx");
  EXPECT_NE(cellFormatHolding(xlsx, "NASA").find("readingOrder=\"2\""), std::string::npos)
      << cellFormatHolding(xlsx, "NASA");
  const std::string latinFormat = cellFormatHolding(xlsx, "Rate");
  EXPECT_EQ(latinFormat.find("readingOrder"), std::string::npos) << latinFormat;
  EXPECT_NE(latinFormat.find("<alignment"), std::string::npos) << latinFormat;
}

// Lines drawn as a browser sets them: a bracket or comma in another font touching the words
// beside it, a number touching a letter. Each word's space is the gap to its right as drawn:
// read right to left, it goes between the same two words, and words drawn touching stay one.
TEST(RightToLeftText, WordHasPdftotextsWords) {
  ASSERT_TRUE(testsupport::installed({"pdftotext"}));
  const struct {
    const char *what;
    const char *content;
  } cases[] = {
      {"brackets in another font", "/F2 11 Tf (\\() Tj /F1 11 Tf (edcba hgf) Tj /F2 11 Tf (\\)) Tj /F1 11 Tf ( ji) Tj"},
      {"comma in another font after a number", "/F1 11 Tf (12.5 ) Tj /F2 11 Tf (,) Tj /F1 11 Tf (dcba hgf) Tj"},
      {"number touching a letter", "/F1 11 Tf (2.6-a hgf ji) Tj"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string pdf = dir.file("line.pdf");
    testsupport::writeFile(pdf, testsupport::hebrewPdf(std::string("BT 72 700 Td ") + c.content + " ET\n"));
    const std::string rtf = convert(pdf, kFormatWord, dir.file("out.doc"));
    const std::string ours = rtfBodyText(rtf);
    const std::string theirs = testsupport::capture("pdftotext -layout '" + pdf + "' -");
    EXPECT_EQ(wordsOf(ours), wordsOf(theirs)) << ours << "\n" << theirs;
  }
}

// A page whose last line reads right to left, under two rules and a ruled box: LibreOffice
// prints the Word document's rules where the PDF draws them (it placed what a right-to-left
// paragraph holds as if the page ran from the right).
TEST(RightToLeftText, WordKeepsThePagesRulesUnderARightToLeftLine) {
  ASSERT_TRUE(printout::toolsInstalled());
  testsupport::TempDir dir;
  printout::Quiet quiet;
  const std::string pdf = dir.file("ruled.pdf");
  testsupport::writeFile(pdf, testsupport::hebrewPdf("0 g 72 690 300 1.5 re f 72 600 300 1.5 re f\n"
                                        "1 w 72 480 200 80 re S\n"
                                        "BT /F1 11 Tf 72 400 Td (" + std::string(kDrawn) + ") Tj ET\n"));
  const std::string printed = printout::convertAndPrint(pdf, printout::kFormats[0], dir);
  ASSERT_FALSE(printed.empty());
  std::string said;
  const printout::RuleShares s = printout::ruleShares(pdf, printed, said);
  EXPECT_GE(s.kept, 0.95) << said;
  EXPECT_GE(s.placed, 0.95) << said;
}

// A ruled table of Hebrew words and numbers between two Hebrew lines: LibreOffice's text of
// the Word document holds the table's words as pdftotext reads them (a table in a box it
// leaves out).
TEST(RightToLeftText, WordTablesWordsAreInLibreOfficesText) {
  ASSERT_TRUE(printout::toolsInstalled());
  testsupport::TempDir dir;
  printout::Quiet quiet;
  std::string content = "BT /F1 11 Tf 72 720 Td (abc def) Tj ET\n";
  // Two rows of two cells, 150 by 20 points each, ruled by bars.
  for (double y : {660.0, 680.0, 700.0}) content += "0 g 72 " + std::to_string(y) + " 300 0.75 re f\n";
  for (double x : {72.0, 222.0, 372.0}) content += "0 g " + std::to_string(x) + " 660 0.75 40.75 re f\n";
  content += "BT /F1 11 Tf 300 686 Td (ghij) Tj ET BT /F1 11 Tf 150 686 Td (12.5) Tj ET\n"
             "BT /F1 11 Tf 300 666 Td (ced) Tj ET BT /F1 11 Tf 150 666 Td (2014) Tj ET\n"
             "BT /F1 11 Tf 72 620 Td (hgf jia) Tj ET\n";
  const std::string pdf = dir.file("table.pdf");
  testsupport::writeFile(pdf, testsupport::hebrewPdf(content));
  const std::string rtf = convert(pdf, kFormatWord, dir.file("table.doc"));
  ASSERT_NE(rtf.find("\\trowd"), std::string::npos) << "no table";
  testsupport::capture("soffice -env:UserInstallation=file://" + dir.file("profile") +
                       " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + dir.file("text") + "' '" +
                       dir.file("table.doc") + "' 2>&1");
  std::string text = testsupport::readFile(dir.file("text/table.txt"));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // the byte order mark
  std::vector<std::string> ours = wordsOf(text);
  std::vector<std::string> theirs = wordsOf(testsupport::capture("pdftotext -layout '" + pdf + "' -"));
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(ours, theirs);
}

// The text of markup: paragraphs, cells and blocks ended by a line feed, other tags taken out,
// character references decoded (UTF-8).
std::string markupText(const std::string &xml) {
  std::wstring out;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] == '<') {
      const size_t end = xml.find('>', i);
      if (end == std::string::npos) break;
      const std::string tag = xml.substr(i, end - i + 1);
      for (const char *close : {"</a:p>", "</si>", "</div>", "</p>", "</td>", "<br"})
        if (tag.rfind(close, 0) == 0) out += L'\n';
      i = end;
    } else if (xml[i] == '&') {
      const size_t end = xml.find(';', i);
      if (end == std::string::npos) break;
      const std::string name = xml.substr(i + 1, end - i - 1);
      if (name.size() > 1 && name[0] == '#')
        out += static_cast<wchar_t>(name[1] == 'x' ? std::stol(name.substr(2), nullptr, 16) : std::stol(name.substr(1)));
      else
        out += name == "amp" ? L'&' : name == "lt" ? L'<' : name == "gt" ? L'>' : name == "quot" ? L'"' : L' ';
      i = end;
    } else {
      const size_t end = xml.find_first_of("<&", i);
      out += Utf8ToWide(xml.substr(i, end == std::string::npos ? std::string::npos : end - i));
      if (end == std::string::npos) break;
      i = end - 1;
    }
  }
  return WideToUtf8(out);
}

// The words of a text that hold an Arabic letter, sorted.
std::vector<std::string> arabicWords(const std::string &text) {
  std::vector<std::string> out;
  for (const std::string &w : wordsOf(text))
    if (w.find("\xD8") != std::string::npos || w.find("\xD9") != std::string::npos || w.find("\xEF\xBB") != std::string::npos)
      out.push_back(w);
  std::sort(out.begin(), out.end());
  return out;
}

// A glyph that stands for several characters keeps them in their order in a line read right
// to left: only the glyphs are read from the right end. Drawn left to right: glyphs of lam
// and alef (one code mapped to both), of hah, fatha and beh, of the lam-alef ligature form,
// and one whose marked-content span gives lam and alef with hamza, between single letters.
TEST(RightToLeftText, GlyphOfSeveralCharactersKeepsTheirOrder) {
  ASSERT_TRUE(testsupport::installed({"iconv", "unzip"}));
  const std::vector<std::string> entries = {"<61> <0628>", "<62> <062A>", "<63> <0645>", "<78> <06440627>",
                                            "<79> <FEFB>", "<7A> <062D064E0628>"};
  const std::string content =
      "BT /F1 11 Tf 72 700 Td (cxa bz ya b) Tj /Span << /ActualText <FEFF06440623> >> BDC (q) Tj EMC (a) Tj ET\n";
  // Read from the right: beh, lam-alef with hamza, teh; beh and the ligature; hah, fatha,
  // beh, teh; beh, lam, alef, meem.
  std::vector<std::string> expected = {"\u0628\u0644\u0623\u062A", "\u0628\uFEFB", "\u062D\u064E\u0628\u062A",
                                       "\u0628\u0644\u0627\u0645"};
  std::sort(expected.begin(), expected.end());
  testsupport::TempDir dir;
  const std::string pdf = dir.file("glyphs.pdf");
  testsupport::writeFile(pdf, testsupport::mappedFontPdf(content, entries));

  convert(pdf, kFormatText, dir.file("out.txt"));
  const std::string text = testsupport::capture("iconv -f UTF-16 -t UTF-8 '" + dir.file("out.txt") + "'");
  EXPECT_EQ(arabicWords(text), expected) << "text: " << text;

  const std::string word = rtfBodyText(convert(pdf, kFormatWord, dir.file("out.doc")));
  EXPECT_EQ(arabicWords(word), expected) << "Word: " << word;

  convert(pdf, kFormatPowerPoint, dir.file("out.pptx"));
  const std::string slide =
      markupText(testsupport::capture("unzip -p '" + dir.file("out.pptx") + "' ppt/slides/slide1.xml"));
  EXPECT_EQ(arabicWords(slide), expected) << "PowerPoint: " << slide;

  convert(pdf, kFormatHtml, dir.file("out"));
  const std::string page = markupText(testsupport::readFile(dir.file("out_html/page1.html")));
  EXPECT_EQ(arabicWords(page), expected) << "HTML: " << page;

  convert(pdf, kFormatExcel, dir.file("page.xlsx"), 1);
  const std::string cells =
      markupText(testsupport::capture("unzip -p '" + dir.file("page.xlsx") + "' xl/sharedStrings.xml"));
  EXPECT_EQ(arabicWords(cells), expected) << "Excel: " << cells;
}

}  // namespace
