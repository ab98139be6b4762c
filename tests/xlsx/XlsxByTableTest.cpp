/*
 * Tests the table-based spreadsheet export. Documents are built from pages whose tables list cells
 * with a grid position, bounds, texts and span data, and exportXlsxByTable runs through the
 * fixture's convert. Single parts of the resulting zip are then read back and compared as XML
 * text. Each table that has cells becomes one worksheet, in page order and then table order.
 * Shared strings, fonts, styles, merges, row heights and column widths all derive from those
 * cells, and buildTables supplies the document most tests share.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ExportXlsx.h"
#include "FileSystem.h"
#include "MyLog.h"
#include "XlsxTestSupport.h"

using namespace xlsxtest;

namespace {

const char kSong[] = "\xE5\xAE\x8B\xE4\xBD\x93"; // the default face

// Page 1: a 3x4 table with a horizontal and a vertical merge, then a
// one-cell table. Page 2: none. Page 3: a table without cells, then a
// one-cell table repeating a text of the first table.
void buildTables(ZQPdf &doc) {
  ZQPdfPage *p1 = addPage(doc);
  // Text fields are text, x0, y0, x1, y1, face, size and colour. Colour 255 makes Name the red
  // 12-point Arial font, while Qty, in the default face at 11 points, is written without a style.
  TextSpec name{"Name", 0, 0, 30, 12, "Arial", 12, 255};
  TextSpec qty{"Qty", 0, 0, 30, 12, kSong, 11, 0};
  TextSpec note{"Note", 0, 0, 30, 12, "Times", 12, 0};
  TextSpec apple{"Apple", 0, 0, 30, 12, "Arial", 10, 0};
  TextSpec hostile{"fresh & <crisp>", 0, 0, 30, 12, "Arial", 10, 0};
  // Cells list row, column, x0, y0, x1, y1 and texts. The trailing 2 on the second-row cell gives
  // merge B2:C2, and the 1, 2 with true on row 3 plus false, true on row 4 give merge A3:A4. The y
  // bounds 0, 13, 33.6, 50 and 66 set the row heights.
  addTable(*p1, {
                    {1, 1, 0, 0, 100, 13, {name}},
                    {1, 2, 100, 0, 150, 13, {qty}},
                    {1, 3, 150, 0, 322, 13, {note}},
                    {2, 1, 0, 13, 100, 33.6, {apple}},
                    {2, 2, 100, 13, 322, 33.6, {hostile}, 2},
                    {3, 1, 0, 33.6, 100, 50, {{"Tall", 0, 0, 30, 12, "Arial", 10, 0}}, 1, 2, true},
                    {3, 2, 100, 33.6, 150, 50, {{"x", 0, 0, 5, 12, "Arial", 10, 0}}},
                    {3, 3, 150, 33.6, 322, 50, {}},
                    {4, 1, 0, 50, 100, 66, {}, 1, 2, false, true},
                    {4, 2, 100, 50, 150, 66, {{"y", 0, 0, 5, 12, "Arial", 10, 0}}},
                    {4, 3, 150, 50, 322, 66, {apple}},
                });
  addTable(*p1, {{1, 1, 0, 0, 50, 10, {{"Solo", 0, 0, 20, 10, "Arial", 10, 0}}}});
  addPage(doc);
  ZQPdfPage *p3 = addPage(doc);
  // This empty table comes before the one-cell table on page 3 and takes no sheet number, so the
  // Apple table becomes sheet3.
  p3->tables.emplace_back();
  addTable(*p3, {{1, 1, 0, 0, 50, 10, {apple}}});
}

class XlsxByTable : public ::testing::Test {
protected:
  // Workbooks are packed by zip and read back with unzip.
  void SetUp() override { ASSERT_TRUE(testsupport::installed({"zip", "unzip"})); }

  // Exports into a fresh out.xlsx and returns its path whatever the outcome, reporting success
  // only through the optional flag.
  std::string convert(ZQPdf &doc, bool *result = nullptr) {
    const std::string out = env_.file("out.xlsx");
    platform::removeAll(out);  // the writer never replaces a file
    EXP_WORD_PARAM param;
    param.nFormat = kFormatExcel;
    setOutput(param, out);
    const bool ok = exportXlsxByTable(&doc, &param);
    if (result) *result = ok;
    return out;
  }
  WriterEnvironment env_;
};

TEST_F(XlsxByTable, OneWorksheetPerTableWithCellsInPageAndListOrder) {
  ZQPdf doc;
  buildTables(doc);
  bool ok = false;
  const std::string out = convert(doc, &ok);
  ASSERT_TRUE(ok);

  // Sorting makes the comparison independent of the order the zip stores its parts in; exactly
  // these twelve parts must be present.
  std::vector<std::string> names = partNames(out);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {
      "[Content_Types].xml", "_rels/.rels",         "docProps/app.xml",          "docProps/core.xml",
      "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",    "xl/theme/theme1.xml",
      "xl/workbook.xml",     "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"};
  EXPECT_EQ(expected, names);

  const std::string workbook = part(out, "xl/workbook.xml");
  EXPECT_EQ(3, countOf(workbook, "<sheet "));
  EXPECT_NE(std::string::npos, workbook.find("<sheet name=\"Sheet3\" sheetId=\"3\" r:id=\"rId3\"/>"));
  EXPECT_EQ(3, countOf(part(out, "[Content_Types].xml"), "PartName=\"/xl/worksheets/sheet"));
  const std::string rels = part(out, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(std::string::npos, rels.find("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                         "relationships/theme\""));
  EXPECT_NE(std::string::npos, rels.find("Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                         "relationships/sharedStrings\""));

  // The second table (page 1) and the table of page 3; the cell-less table takes no number.
  EXPECT_NE(std::string::npos, part(out, "xl/worksheets/sheet2.xml").find("<dimension ref=\"A1\"/>"));
  const std::string sheet3 = part(out, "xl/worksheets/sheet3.xml");
  const std::string sst = part(out, "xl/sharedStrings.xml");
  EXPECT_NE(std::string::npos, sst.find("<si><t>Apple</t>"));
  EXPECT_NE(std::string::npos, sheet3.find("<v>0</v>")) << sheet3; // "Apple" sorts first
  // A zip archive starts with PK, so finding it at offset 0 shows the archive is what ends up at
  // the output path.
  EXPECT_EQ(0u, testsupport::readFile(out).find("PK")) << "the empty file of the text pass is replaced";
}

TEST_F(XlsxByTable, SharedStringsAreCountedPerCellAndStoredOnce) {
  ZQPdf doc;
  buildTables(doc);
  const std::string sst = part(convert(doc), "xl/sharedStrings.xml");
  // 9 non-empty cells in the big table, the vertical block counted once, plus two one-cell tables.
  EXPECT_NE(std::string::npos, sst.find("count=\"11\" uniqueCount=\"9\"")) << sst;
  EXPECT_EQ(1, countOf(sst, "<t>Apple</t>"));
  EXPECT_NE(std::string::npos, sst.find("<t>fresh &amp; &lt;crisp&gt;</t>")) << sst;
  // Each unique string gets one <si> ending in a phonetic record on font 1, so that count matches
  // uniqueCount 9.
  EXPECT_EQ(9, countOf(sst, "<phoneticPr fontId=\"1\" type=\"noConversion\"/></si>"));
}

TEST_F(XlsxByTable, SheetGeometryMergesAndCells) {
  ZQPdf doc;
  buildTables(doc);
  const std::string sheet = part(convert(doc), "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos, sheet.find("<dimension ref=\"A1:C4\"/>"));
  // Widths of the first row: 100, 50 and 172 points.
  EXPECT_NE(std::string::npos, sheet.find("<cols><col min=\"1\" max=\"1\" width=\"11\" customWidth=\"1\"/>"
                                          "<col min=\"2\" max=\"2\" width=\"8\" customWidth=\"1\"/>"
                                          "<col min=\"3\" max=\"3\" width=\"20\" customWidth=\"1\"/></cols>"))
      << sheet;
  // Row 1 is 13 points (default height), row 2 20.6 points.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"1\" spans=\"1:3\">"));
  // Row 2 runs from 13 to 33.6, which is 20.6 points, and is written as ht 20 with customHeight;
  // row 1 carries no height attribute.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"2\" spans=\"1:3\" ht=\"20\" customHeight=\"1\">"));
  // The horizontal merge on row 2 comes before the vertical one starting on row 3.
  EXPECT_NE(std::string::npos, sheet.find("<mergeCells count=\"2\"><mergeCell ref=\"B2:C2\"/>"
                                          "<mergeCell ref=\"A3:A4\"/></mergeCells>"))
      << sheet;
  // Empty cells are not written; a cell in the default font has no style.
  EXPECT_EQ(std::string::npos, sheet.find("r=\"C3\""));
  // The doubled space marks where the style attribute would stand.
  EXPECT_NE(std::string::npos, sheet.find("<c r=\"B1\"  t=\"s\">"));
  EXPECT_EQ(1, countOf(sheet, "<sheetData>"));
  // A single sheetData and balanced row tags show that no row is left open around empty or merged
  // cells.
  EXPECT_EQ(countOf(sheet, "<row "), countOf(sheet, "</row>"));
}

TEST_F(XlsxByTable, FontsAreOrderedBySizeColourAndFaceAndStyleTheirCells) {
  ZQPdf doc;
  buildTables(doc);
  const std::string out = convert(doc);
  const std::string styles = part(out, "xl/styles.xml");
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  // Two leading fonts plus the three collected ones make five; the default-face Qty adds none.
  EXPECT_NE(std::string::npos, styles.find("<fonts count=\"5\">"));
  EXPECT_NE(std::string::npos, styles.find("<cellXfs count=\"4\">"));
  // (10, black, Arial), (12, black, Times), (12, red, Arial): colour before face.
  const size_t arial10 = styles.find("<sz val=\"10\"/><color theme=\"1\"/><name val=\"Arial\"/>");
  const size_t times12 = styles.find("<sz val=\"12\"/><color theme=\"1\"/><name val=\"Times\"/>");
  const size_t arial12 = styles.find("<sz val=\"12\"/><color rgb=\"FF0000\"/><name val=\"Arial\"/>");
  ASSERT_NE(std::string::npos, arial10) << styles;
  ASSERT_NE(std::string::npos, times12) << styles;
  ASSERT_NE(std::string::npos, arial12) << styles;
  EXPECT_LT(arial10, times12);
  EXPECT_LT(times12, arial12);
  // Collected fonts take ids 2 to 4 in the order above, so fontId 4 is the red Arial used by style
  // 3 on Name in A1. Times gives style 2 on C1, and Arial 10 gives style 1 on Apple in A2. Black
  // is written here as theme colour 1.
  EXPECT_NE(std::string::npos, styles.find("<xf numFmtId=\"0\" fontId=\"4\" fillId=\"0\""));
  EXPECT_NE(std::string::npos, sheet.find("<c r=\"A1\" s=\"3\" t=\"s\">"));
  EXPECT_NE(std::string::npos, sheet.find("<c r=\"C1\" s=\"2\" t=\"s\">"));
  EXPECT_NE(std::string::npos, sheet.find("<c r=\"A2\" s=\"1\" t=\"s\">"));
}

TEST_F(XlsxByTable, NoTablesGiveOneEmptyWorksheetAndSaySoInTheLog) {
  ZQPdf doc;
  // A page holding only an empty table still gives a successful export with one empty sheet, the
  // two leading fonts and no shared strings.
  addPage(doc)->tables.emplace_back();
  bool ok = false;
  const std::string out = convert(doc, &ok);
  ASSERT_TRUE(ok);
  const std::string workbook = part(out, "xl/workbook.xml");
  EXPECT_EQ(1, countOf(workbook, "<sheet ")) << workbook;
  EXPECT_EQ(1, countOf(part(out, "[Content_Types].xml"), "PartName=\"/xl/worksheets/sheet1.xml\""));
  EXPECT_NE(std::string::npos, part(out, "xl/_rels/workbook.xml.rels").find("Target=\"worksheets/sheet1.xml\""));
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos, sheet.find("<dimension ref=\"A1\"/>")) << sheet;
  EXPECT_NE(std::string::npos, sheet.find("<sheetData></sheetData>")) << sheet;
  EXPECT_NE(std::string::npos, part(out, "xl/styles.xml").find("<fonts count=\"2\">"));
  EXPECT_NE(std::string::npos, part(out, "xl/sharedStrings.xml").find("count=\"0\" uniqueCount=\"0\""));
  const std::string log = testsupport::readFile(myLogWorkDir() + "/log/" + myLogExecutableName() + ".log");
  EXPECT_NE(std::string::npos, log.find("no table found")) << log;
  ASSERT_TRUE(testsupport::installed({"xmllint"}));
  for (const std::string &name : partNames(out))
    EXPECT_EQ(0, std::system(("unzip -p '" + out + "' '" + memberPattern(name) + "' | xmllint --noout - 2>/dev/null").c_str()))
        << name;

  // A table found: no such line.
  ZQPdf withTable;
  // With five fields given, the text takes the default face, size and colour.
  addTable(*addPage(withTable), {{1, 1, 0, 0, 72, 10, {{"t", 0, 0, 5, 9}}}});
  // Only log text written after this offset is searched, so the line left by the first run does
  // not count against this one.
  const size_t before = log.size();
  convert(withTable);
  const std::string after = testsupport::readFile(myLogWorkDir() + "/log/" + myLogExecutableName() + ".log");
  EXPECT_EQ(std::string::npos, after.find("no table found", before)) << after;
}

TEST_F(XlsxByTable, OverlappingCellsGiveMergesThatNeverOverlap) {
  // A title over rows 1-2 with header cells written into row 2 anyway, then a
  // row of values; every text stays, in the title's cell.
  ZQPdf doc;
  // The title spans three columns and two rows, a second cell marks its continuation on row 2, and
  // two header cells claim row 2 again. Only merge A1:C2 may result, and row 3 keeps its three own
  // cells.
  const TextSpec title{"Firearm checks", 0, 0, 80, 12}, h1{"State", 0, 14, 30, 24}, h2{"Permit", 40, 14, 70, 24};
  addTable(*addPage(doc), {
                              {1, 1, 0, 0, 300, 13, {title}, 3, 2, true},
                              {2, 1, 0, 13, 300, 26, {}, 3, 2, false, true},
                              {2, 1, 0, 13, 100, 26, {h1}},
                              {2, 2, 100, 13, 300, 26, {h2}, 2},
                              {3, 1, 0, 26, 100, 39, {{"Alabama", 0, 28, 40, 38}}},
                              {3, 2, 100, 26, 200, 39, {{"18,870", 110, 28, 140, 38}}},
                              {3, 3, 200, 26, 300, 39, {{"23,022", 210, 28, 240, 38}}},
                          });
  const std::string out = convert(doc);
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string::npos, sheet.find("<mergeCells count=\"1\"><mergeCell ref=\"A1:C2\"/></mergeCells>")) << sheet;
  const std::string sst = part(out, "xl/sharedStrings.xml");
  EXPECT_NE(std::string::npos, sst.find("<t>Firearm checks State Permit</t>")) << sst;
  EXPECT_NE(std::string::npos, sst.find("<t>18,870</t>")) << sst;
  EXPECT_NE(std::string::npos, sst.find("<t>23,022</t>")) << sst;
  EXPECT_NE(std::string::npos, sheet.find("<c r=\"C3\"")) << sheet;
}

TEST_F(XlsxByTable, RowsOfTablesWithEmptyCells) {
  struct Case {
    const char *name;
    std::vector<CellSpec> cells;
    const char *sheetData;
  };
  const TextSpec b{"b", 0, 0, 5, 10, kSong, 11, 0};
  // A row without texts is still written, empty, with its spans, and empty cells leave no <c>, so
  // B1 or B2 can open its row. Row 2 runs from 10 to 40, hence ht 30.
  const std::vector<Case> cases = {
      {"no text at all", {{1, 1, 0, 0, 72, 10, {}}, {1, 2, 72, 0, 144, 10, {}}},
       "<sheetData><row r=\"1\" spans=\"1:2\"></row></sheetData>"},
      {"first cell empty", {{1, 1, 0, 0, 72, 10, {}}, {1, 2, 72, 0, 144, 10, {b}}},
       "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"B1\"  t=\"s\"><v>0</v></c></row></sheetData>"},
      {"empty cell opening a row",
       {{1, 1, 0, 0, 72, 10, {b}}, {2, 1, 0, 10, 72, 40, {}}, {2, 2, 72, 10, 144, 40, {b}}},
       "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\"  t=\"s\"><v>0</v></c></row>"
       "<row r=\"2\" spans=\"1:2\" ht=\"30\" customHeight=\"1\"><c r=\"B2\"  t=\"s\"><v>0</v></c></row></sheetData>"},
  };
  for (const Case &c : cases) {
    ZQPdf doc;
    addTable(*addPage(doc), c.cells);
    const std::string sheet = part(convert(doc), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(c.sheetData, element(sheet, "sheetData"))
        << c.name << "\n" << sheet;
  }
}

TEST_F(XlsxByTable, HostileTextsAndFaceNamesStayWellFormed) {
  ZQPdf doc;
  ZQPdfPage *page = addPage(doc);
  // The first text holds quotes, brackets, an ampersand and the control characters 0x01 and 0x1f;
  // the second closes <t> and <si> early. The expectations show the control characters dropped,
  // the space kept, and brackets and ampersands escaped. The face name is escaped as an attribute,
  // and 0x123456 is written as 563412.
  addTable(*page, {{1, 1, 0, 0, 72, 10, {{"a\"b'<c>&d\x01\x1f e", 0, 0, 9, 9, "Q&A \"Sans\" <x>", 9, 0x123456}}},
                   {1, 2, 72, 0, 144, 10, {{"]]></t></si>", 0, 0, 9, 9, "Arial", 9, 0}}}});
  const std::string out = convert(doc);
  const std::string sst = part(out, "xl/sharedStrings.xml");
  EXPECT_NE(std::string::npos, sst.find("<t>a\"b'&lt;c&gt;&amp;d e</t>")) << sst;
  EXPECT_NE(std::string::npos, sst.find("<t>]]&gt;&lt;/t&gt;&lt;/si&gt;</t>")) << sst;
  const std::string styles = part(out, "xl/styles.xml");
  EXPECT_NE(std::string::npos, styles.find("<color rgb=\"563412\"/><name val=\"Q&amp;A &quot;Sans&quot; &lt;x&gt;\"/>"))
      << styles;
  ASSERT_TRUE(testsupport::installed({"xmllint"}));
  for (const std::string &name : partNames(out)) {
    EXPECT_EQ(0, std::system(("unzip -p '" + out + "' '" + memberPattern(name) + "' | xmllint --noout - 2>/dev/null").c_str()))
        << name;
  }
}

TEST_F(XlsxByTable, MissingTemplateFoldersEndTheExportWithoutTouchingTheOutput) {
  // Each pass copies the bundle afresh and removes one folder: xl itself, its theme or worksheets
  // folder, or _rels. Every pass must fail and leave no output file.
  for (const char *missing : {"xl", "xl/theme", "xl/worksheets", "_rels"}) {
    testsupport::TempDir resources;
    ASSERT_TRUE(platform::copyItem(testsupport::resourceDir() + "/excelRes.bundle",
                                   resources.file("excelRes.bundle")));
    platform::removeAll(resources.file(std::string("excelRes.bundle/") + missing));
    WriterEnvironment env(resources.path());
    ZQPdf doc;
    buildTables(doc);
    const std::string out = env.file("out.xlsx");
    EXP_WORD_PARAM param;
    setOutput(param, out);
    EXPECT_FALSE(exportXlsxByTable(&doc, &param)) << missing;
    EXPECT_FALSE(platform::pathExists(out)) << missing;
  }
}

}  // namespace
