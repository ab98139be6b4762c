#include <gtest/gtest.h>

#include "XlsxParts.h"
#include "XlsxTestSupport.h"

using namespace xlsxtest;

namespace {

TEST(XlsxParts, ColumnNamesAndLetters) {
  const std::pair<int, const char *> names[] = {{1, "A"},   {25, "Y"},   {26, "Z"},    {27, "AA"},  {52, "AZ"},
                                                {53, "BA"}, {701, "ZY"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
                                                {0, ""},    {-5, ""}};
  for (const auto &[n, name] : names) EXPECT_EQ(name, columnName(n)) << n;
  EXPECT_EQ("A", columnLetter(1));
  EXPECT_EQ("Z", columnLetter(26));
  EXPECT_EQ("", columnLetter(0));
  EXPECT_EQ("", columnLetter(27));
  EXPECT_EQ("AB12", cellRef(28, 12));
}

TEST(XlsxParts, CellRefRowReadsTheLastNumber) {
  const std::pair<const char *, int> cases[] = {
      {"B7", 7}, {"AA12", 12}, {"", 0}, {"ABC", 0}, {"A1:C42", 42}, {"Z99999999999", 2147483647}};
  for (const auto &[ref, row] : cases) EXPECT_EQ(row, cellRefRow(ref)) << ref;
}

TEST(XlsxParts, CellTextEscaping) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b&c", "a b&amp;c"},
      {"   ", ""},
      {"  Two-Column  Document\twith \n Lorem  ", "Two-Column Document with Lorem"},
      {"January 3, 2024", "January 3, 2024"},
      {"<>", "&lt;&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {"a \x01 b", "a b"},
      {std::string("bell\x07nul\0end", 12), "bellnulend"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(out, escapeXmlCellText(in)) << in;
  EXPECT_EQ("x &lt; y", wideToXmlText(L" x <  y "));
  EXPECT_EQ("\xE5\xAE\x8B \xE4\xBD\x93", wideToXmlText(L"\u5B8B \u4F53"));
  EXPECT_EQ("ab", wideToXmlText(std::wstring(L"a\x01\xFFFF" L"b")));
  EXPECT_EQ("Q&amp;A &quot;x&quot; &lt;y&gt;", xlsxAttributeText("Q&A \"x\" <y>\x02"));
}

TEST(XlsxParts, ReencodingKeepsValidUtf8AndStopsAtNul) {
  EXPECT_EQ("\xE5\xAE\x8B\xE4\xBD\x93", reencodeMultibyte("\xE5\xAE\x8B\xE4\xBD\x93"));
  EXPECT_EQ("ab", reencodeMultibyte(std::string("ab\0cd", 5)));
  EXPECT_EQ("a\xEF\xBF\xBD" "b", reencodeMultibyte("a\xFF" "b")) << "an invalid byte is replaced, the rest kept";
}

TEST(XlsxParts, FontOrder) {
  const XlsxFont small{"Z", 9, 0x00FFFFFF};
  const XlsxFont black{"Z", 10, 0};
  const XlsxFont blackA{"A", 10, 0};
  const XlsxFont negative{"A", 10, -1}; // compared as unsigned: above every colour
  const XlsxFont red{"A", 10, 0xFF};
  EXPECT_TRUE(small < black);
  EXPECT_TRUE(blackA < black);
  EXPECT_TRUE(black < red);
  EXPECT_TRUE(red < negative);
  EXPECT_TRUE((XlsxFont{"\xE5\xAE\x8B\xE4\xBD\x93", 11, 0}).isDefault());
  EXPECT_FALSE((XlsxFont{"\xE5\xAE\x8B\xE4\xBD\x93", 11, 1}).isDefault());
}

TEST(XlsxParts, SheetCountNumbersEveryPart) {
  testsupport::TempDir dir;
  for (int n : {0, 2}) {
    writeXlsxContentTypes(dir.file("ct.xml"), n);
    writeXlsxWorkbook(dir.file("wb.xml"), n);
    writeXlsxWorkbookRels(dir.file("wb.rels"), n);
    writeXlsxAppProps(dir.file("app.xml"), n);
    writeXlsxPackageRels(dir.file("pkg.rels"));
    const std::string ct = testsupport::readFile(dir.file("ct.xml"));
    const std::string wb = testsupport::readFile(dir.file("wb.xml"));
    const std::string rels = testsupport::readFile(dir.file("wb.rels"));
    const std::string app = testsupport::readFile(dir.file("app.xml"));
    EXPECT_EQ(n, countOf(ct, "spreadsheetml.worksheet+xml")) << n;
    EXPECT_EQ(n, countOf(wb, "<sheet ")) << n;
    EXPECT_EQ(n, countOf(rels, "relationships/worksheet\"")) << n;
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    EXPECT_NE(std::string::npos, rels.find("Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" + rel + "theme\""));
    EXPECT_NE(std::string::npos, rels.find("Id=\"rId" + std::to_string(n + 2) + "\" Type=\"" + rel + "styles\""));
    EXPECT_NE(std::string::npos,
              rels.find("Id=\"rId" + std::to_string(n + 3) + "\" Type=\"" + rel + "sharedStrings\""));
    EXPECT_NE(std::string::npos, app.find("<vt:i4>" + std::to_string(n) + "</vt:i4>"));
    EXPECT_NE(std::string::npos, app.find("<vt:vector size=\"" + std::to_string(n) + "\" baseType=\"lpstr\">"));
    EXPECT_NE(std::string::npos, app.find("\xE5\xB7\xA5\xE4\xBD\x9C\xE8\xA1\xA8"));
    if (n == 0) {
      EXPECT_NE(std::string::npos, wb.find("<sheets></sheets>"));
      EXPECT_NE(std::string::npos, app.find("baseType=\"lpstr\"></vt:vector>"));
    } else {
      EXPECT_NE(std::string::npos, wb.find("<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/>"));
      EXPECT_NE(std::string::npos, app.find("<vt:lpstr>Sheet1</vt:lpstr><vt:lpstr>Sheet2</vt:lpstr>"));
    }
    ASSERT_TRUE(testsupport::installed({"xmllint"}));
    for (const char *f : {"ct.xml", "wb.xml", "wb.rels", "app.xml", "pkg.rels"})
      EXPECT_EQ(0, std::system(("xmllint --noout '" + dir.file(f) + "' 2>/dev/null").c_str())) << f << n;
  }
}

TEST(XlsxParts, UnwritablePartIsSkipped) {
  testsupport::TempDir dir;
  writeXlsxWorkbook(dir.file("missing/wb.xml"), 1);
  writeXlsxWorkbookRels(dir.file("missing/wb.rels"), 1);
  EXPECT_EQ("", testsupport::readFile(dir.file("missing/wb.xml")));
  EXPECT_FALSE(writeXlsxPartFile(dir.file("missing/x"), "x"));
}

}  // namespace
