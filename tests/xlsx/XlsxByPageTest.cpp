/*
 * Tests the page-by-page spreadsheet export. Each test builds pages of positioned texts, runs
 * exportXlsxByPage through the fixture's convert, and reads single workbook parts back from the
 * zip as XML text. Texts at one height form a row, and the left edges collected over a page become
 * column boundaries. Cell addresses, widths, merges and shared-string indices in the expectations
 * therefore all follow from the chosen coordinates.
 */
#include <gtest/gtest.h>

#include "ExportXlsx.h"
#include "FileSystem.h"
#include "XlsxTestSupport.h"

using namespace xlsxtest;

namespace {

const char kSong[] = "\xE5\xAE\x8B\xE4\xBD\x93";

// Builds a text ten points tall from x0 to x1 at height y, reordering the arguments into
// TextSpec's field order x0, y, x1, y + 10; colour 0 and the default face give black Arial.
TextSpec at(const std::string &text, double x0, double x1, double y, int size = 10, int color = 0,
            const std::string &font = "Arial") {
  return TextSpec{text, x0, y, x1, y + 10, font, size, color};
}

class XlsxByPage : public ::testing::Test {
protected:
  // Workbooks are packed by zip and read back with unzip.
  void SetUp() override { ASSERT_TRUE(testsupport::installed({"zip", "unzip"})); }

  // Exports into a fresh out.xlsx and returns its path even when the export fails, so a test can
  // inspect the result or ignore it through the optional flag.
  std::string convert(ZQPdf &doc, bool *result = nullptr) {
    const std::string out = env_.file("out.xlsx");
    platform::removeAll(out);  // the writer never replaces a file
    EXP_WORD_PARAM param;
    param.nFormat = kFormatExcel;
    param.nExcelFormat = 1;
    setOutput(param, out);
    const bool ok = exportXlsxByPage(&doc, &param);
    if (result) *result = ok;
    return out;
  }
  WriterEnvironment env_;
};

// Three pages with the middle one empty: the workbook, content types and app properties count
// three sheets, and the empty page still gets a sheet with dimension A1, no column list and no
// merges.
TEST_F(XlsxByPage, EveryPageIsAWorksheetAlsoWithoutTexts) {
  ZQPdf doc;
  ZQPdfPage &first = *addPage(doc, 300);
  addText(first, at("Left", 10, 40, 100));
  addText(first, at("Right", 150, 190, 100));
  addPage(doc, 300);
  addText(*addPage(doc, 300), at("Last", 10, 40, 100));
  bool ok = false;
  const std::string out = convert(doc, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(3, countOf(part(out, "xl/workbook.xml"), "<sheet "));
  EXPECT_EQ(3, countOf(part(out, "[Content_Types].xml"), "PartName=\"/xl/worksheets/sheet"));
  EXPECT_NE(std::string::npos, part(out, "docProps/app.xml").find("<vt:i4>3</vt:i4>"));

  const std::string empty = part(out, "xl/worksheets/sheet2.xml");
  EXPECT_NE(std::string::npos, empty.find("<dimension ref=\"A1\"/>"));
  EXPECT_EQ(std::string::npos, empty.find("<cols>"));
  EXPECT_NE(std::string::npos, empty.find("<sheetData></sheetData>"));
  EXPECT_EQ(std::string::npos, empty.find("mergeCell"));
  for (const char *sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"})
    EXPECT_NE(std::string::npos, part(out, sheet).find("<sheetView tabSelected=\"1\" workbookViewId=\"0\">")) << sheet;

  // Left and Right share y 100, so they form one row in columns A and B; indices 1 and 2 leave 0
  // to Last, consistent with strings stored in sorted order.
  const std::string sheet1 = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos, sheet1.find("<dimension ref=\"A1:B1\"/>"));
  EXPECT_NE(std::string::npos, sheet1.find("<row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"1\" t=\"s\"><v>1</v></c>"
                                           "<c r=\"B1\" s=\"1\" t=\"s\"><v>2</v></c></row>"))
      << sheet1;

  // A document without pages still gets the worksheet a workbook needs.
  ZQPdf none;
  const std::string noPages = convert(none, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(1, countOf(part(noPages, "xl/workbook.xml"), "<sheet ")) << part(noPages, "xl/workbook.xml");
  EXPECT_NE(std::string::npos, part(noPages, "xl/worksheets/sheet1.xml").find("<sheetData></sheetData>"));
}

TEST_F(XlsxByPage, DimensionFollowsRowsAndColumns) {
  struct Case {
    const char *name;
    std::vector<double> lefts; // one text per left edge, on its own row
    int rows;
    const char *dimension;
  };
  // Rows lie 30 points apart and take their left edge cyclically from lefts, so the last case puts
  // x 10, 100, 200, 10 on rows 1 to 4 and spans A1:C4; a single cell is written as a bare A1.
  const Case cases[] = {
      {"one column, one row", {10}, 1, "A1"},
      {"one column, four rows", {10}, 4, "A1:A4"},
      {"three columns, four rows", {10, 100, 200}, 4, "A1:C4"},
  };
  for (const Case &c : cases) {
    ZQPdf doc;
    ZQPdfPage &page = *addPage(doc, 300);
    for (int r = 0; r < c.rows; ++r) {
      const double x = c.lefts[r % c.lefts.size()];
      addText(page, at("t", x, x + 10, 100 + 30 * r));
    }
    for (double x : c.lefts) addText(page, at("t", x, x + 10, 100)); // same keys: left out
    EXPECT_NE(std::string::npos, part(convert(doc), "xl/worksheets/sheet1.xml")
                                     .find(std::string("<dimension ref=\"") + c.dimension + "\"/>"))
        << c.name;
  }
}

TEST_F(XlsxByPage, ColumnWidthsFollowTheEdgeGaps) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 400);
  // Edges 10, 73.5, 143.5, 244.4 and the right edge 400.
  for (double x : {10.0, 73.5, 143.5, 244.4}) addText(page, at("t", x, x + 5, 100));
  // The edge gaps are 63.5, 70, 100.9 and 155.6 points, and the expected widths 8.38, 9, 14 and 22
  // follow them in that order.
  const std::string sheet = part(convert(doc), "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos,
            sheet.find("<cols><col min=\"1\" max=\"1\" width=\"8.380000\" customWidth=\"1\"/>"
                       "<col min=\"2\" max=\"2\" width=\"9.000000\" customWidth=\"1\"/>"
                       "<col min=\"3\" max=\"3\" width=\"14.000000\" customWidth=\"1\"/>"
                       "<col min=\"4\" max=\"4\" width=\"22.000000\" customWidth=\"1\"/></cols>"))
      << sheet;
}

TEST_F(XlsxByPage, TextsSharingAColumnShareACellAndNoMergeRunsBackwards) {
  // Edges 10, 100, 200, 300, 400, 500; the page's right edge 510 is dropped, so
  // a text ending past 500 has no end column of its own.
  ZQPdf doc;
  // Six edges give columns A to E, so every row spans 1:5. On row 2, a takes B and b takes C; c at
  // 210 also falls in C and joins b as "b c", and d takes D. On row 3, x and y both start in E and
  // become "x y". Neither b nor x, both ending at 505, yields a mergeCell.
  ZQPdfPage &page = *addPage(doc, 510);
  for (double x : {10.0, 100.0, 200.0, 300.0, 400.0, 500.0}) addText(page, at("h", x, x + 5, 50));
  addText(page, at("a", 100, 150, 100));
  addText(page, at("b", 200, 505, 100));
  addText(page, at("c", 210, 220, 100));
  addText(page, at("d", 300, 350, 100));
  addText(page, at("x", 400, 505, 150));
  addText(page, at("y", 410, 420, 150));
  const std::string out = convert(doc);
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  const std::string row2 = between(sheet, "<row r=\"2\" spans=\"1:5\">", "</row>");
  EXPECT_EQ(3, countOf(row2, "<c ")) << row2;
  EXPECT_NE(std::string::npos, row2.find("<c r=\"B2\""));
  EXPECT_NE(std::string::npos, row2.find("<c r=\"C2\""));
  EXPECT_NE(std::string::npos, row2.find("<c r=\"D2\"")) << row2;
  const std::string row3 = between(sheet, "<row r=\"3\" spans=\"1:5\">", "</row>");
  EXPECT_EQ(1, countOf(row3, "<c ")) << row3;
  EXPECT_NE(std::string::npos, row3.find("<c r=\"E3\""));
  EXPECT_EQ(std::string::npos, sheet.find("<mergeCell ")) << sheet;
  const std::string sst = part(out, "xl/sharedStrings.xml");
  EXPECT_NE(std::string::npos, sst.find("<t>b c</t>")) << sst;
  EXPECT_NE(std::string::npos, sst.find("<t>x y</t>")) << sst;
}

TEST_F(XlsxByPage, SharedStringsStylesAndMerges) {
  ZQPdf doc;
  // Edges 10, 100, 200 and 300 on a 500-point page give columns A to D. Row 2 holds the
  // default-face texts, row 3 wide and tail plus second in D, and row 4 the 12-point A&B.
  ZQPdfPage &p1 = *addPage(doc, 500);
  for (double x : {10.0, 100.0, 200.0, 300.0}) addText(p1, at("h", x, x + 5, 50, 11, 0, kSong));
  addText(p1, at("A&B", 10, 50, 100, 11, 0, kSong));    // default font, text later in a collected font
  addText(p1, at("lone", 100, 150, 100, 11, 0, kSong)); // default font, text nowhere else
  addText(p1, at("wide", 10, 250, 150, 14));            // spans columns 1 to 3: merged ...
  addText(p1, at("tail", 20, 210, 150, 12));            // ... with a second text
  addText(p1, at("second", 300, 320, 150, 12, 0xFF));
  addText(p1, at("A&B", 10, 50, 200, 12));
  ZQPdfPage &p2 = *addPage(doc, 500);
  addText(p2, at("A&B", 10, 50, 100, 12));
  addText(p2, at("h", 100, 105, 100, 11, 0, kSong));
  const std::string out = convert(doc);

  const std::string sst = part(out, "xl/sharedStrings.xml");
  // Cells: 4 + 2 + 2 + 1 on page 1, 2 on page 2.
  EXPECT_NE(std::string::npos, sst.find("count=\"11\" uniqueCount=\"5\"")) << sst;
  // A&B occurs three times but is stored once, with its ampersand escaped.
  EXPECT_EQ(1, countOf(sst, "<t>A&amp;B</t>"));

  const std::string styles = part(out, "xl/styles.xml");
  // Collected: (12, black), (12, red), (14, black); every colour as six digits.
  EXPECT_NE(std::string::npos, styles.find("<fonts count=\"5\">"));
  const size_t black12 = styles.find("<sz val=\"12\"/><color rgb=\"000000\"/>");
  const size_t red12 = styles.find("<sz val=\"12\"/><color rgb=\"FF0000\"/>");
  const size_t black14 = styles.find("<sz val=\"14\"/><color rgb=\"000000\"/>");
  EXPECT_LT(black12, red12);
  EXPECT_LT(red12, black14);
  EXPECT_NE(std::string::npos, black14);
  // Two fonts precede the three collected ones, so the 14-point font is fontId 4. Style 0 serves
  // the default face, and each collected font has its own style.
  EXPECT_NE(std::string::npos, styles.find("<cellXfs count=\"4\">"));
  EXPECT_NE(std::string::npos, styles.find("fontId=\"4\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\""));

  const std::string sheet1 = part(out, "xl/worksheets/sheet1.xml");
  // A2 holds the default-face A&B yet takes style 1, the 12-point black style of the same text;
  // lone occurs nowhere else and keeps style 0.
  const std::string row2 = between(sheet1, "<row r=\"2\" spans=\"1:4\">", "</row>");
  const std::string row3 = between(sheet1, "<row r=\"3\" spans=\"1:4\">", "</row>");
  EXPECT_NE(std::string::npos, row2.find("<c r=\"A2\" s=\"1\" t=\"s\">")) << row2; // the record of row 4
  EXPECT_NE(std::string::npos, row2.find("<c r=\"B2\" s=\"0\" t=\"s\">")) << row2;
  EXPECT_NE(std::string::npos, row3.find("<c r=\"A3\" s=\"0\" t=\"s\">")) << row3; // merged text
  EXPECT_NE(std::string::npos, row3.find("<c r=\"D3\" s=\"2\" t=\"s\">")) << row3;
  EXPECT_NE(std::string::npos, sheet1.find("<c r=\"A4\" s=\"1\" t=\"s\">"));
  // wide runs from 10 past edge 200 to 250, so its cell is merged over A3:C3, and tail, also
  // starting in A, shares it.
  EXPECT_NE(std::string::npos, sheet1.find("<mergeCells count=\"1\"><mergeCell ref=\"A3:C3\"/></mergeCells>"));
  EXPECT_NE(std::string::npos, part(out, "xl/worksheets/sheet2.xml").find("<c r=\"A1\" s=\"1\" t=\"s\">"));
}

TEST_F(XlsxByPage, PageWithoutColumnsKeepsItsTextsInTheFirstColumn) {
  // Every text starts within 20 points of the right edge: one edge, no column.
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 100);
  addText(page, at("a", 85, 90, 100));
  addText(page, at("b", 90, 95, 100));
  addText(page, at("c", 88, 99, 130));
  const std::string out = convert(doc);
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos, sheet.find("<dimension ref=\"A1:A2\"/>")) << sheet;
  EXPECT_EQ(std::string::npos, sheet.find("<cols")) << sheet;
  // a and b share y 100 and the only column, so they are stored joined as "ab" at index 0; c at y
  // 130 forms row 2 with index 1.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"1\" spans=\"1:1\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v>"));
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"2\" spans=\"1:1\"><c r=\"A2\" s=\"1\" t=\"s\"><v>1</v>"));
  EXPECT_NE(std::string::npos, part(out, "xl/sharedStrings.xml").find("<t>ab</t>"));
}

TEST_F(XlsxByPage, HostileTextsAndFaceNamesStayWellFormed) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 300);
  // wideText replaces "x". The expectations show the control character and U+FFFE dropped,
  // brackets and ampersand escaped, and quotes kept literal inside <t>. The face name is escaped
  // as an attribute, and 0x123456 is written as 563412, its bytes reversed.
  ZQPdfText *text = addText(page, at("x", 10, 50, 100, 9, 0x123456, "Q&A \"Sans\" <x>"));
  text->wideText = L"</t>&\x01\xFFFE \"q\"";
  addText(page, at("]]>", 150, 190, 100));
  const std::string out = convert(doc);
  const std::string sst = part(out, "xl/sharedStrings.xml");
  EXPECT_NE(std::string::npos, sst.find("<t>&lt;/t&gt;&amp; \"q\"</t>")) << sst;
  EXPECT_NE(std::string::npos, sst.find("<t>]]&gt;</t>")) << sst;
  EXPECT_NE(std::string::npos,
            part(out, "xl/styles.xml").find("<color rgb=\"563412\"/><name val=\"Q&amp;A &quot;Sans&quot; &lt;x&gt;\"/>"));
  // Every part is streamed out of the zip into xmllint, which must exit with 0.
  ASSERT_TRUE(testsupport::installed({"xmllint"}));
  for (const std::string &name : partNames(out)) {
    EXPECT_EQ(0, std::system(("unzip -p '" + out + "' '" + memberPattern(name) + "' | xmllint --noout - 2>/dev/null").c_str()))
        << name;
  }
}

TEST_F(XlsxByPage, MissingThemeFolderEndsTheExport) {
  testsupport::TempDir resources;
  ASSERT_TRUE(
      platform::copyItem(testsupport::resourceDir() + "/excelRes.bundle", resources.file("excelRes.bundle")));
  // Only the theme folder is removed from a copy of the bundle; the export must return false and
  // leave nothing at the output path.
  platform::removeAll(resources.file("excelRes.bundle/xl/theme"));
  WriterEnvironment env(resources.path());
  ZQPdf doc;
  addText(*addPage(doc), at("t", 10, 20, 100));
  const std::string out = env.file("out.xlsx");
  EXP_WORD_PARAM param;
  setOutput(param, out);
  EXPECT_FALSE(exportXlsxByPage(&doc, &param));
  EXPECT_FALSE(platform::pathExists(out));
}

}  // namespace
