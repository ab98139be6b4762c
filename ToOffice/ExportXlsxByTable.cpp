// Excel writer, one worksheet per table.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "ExportXlsx.h"
#include "FileSystem.h"
#include "MyLog.h"
#include "OfficePackage.h"
#include "OfficeTableGrid.h"
#include "XlsxParts.h"
#include "ZQPdf.h"

namespace {

// Both namespace strings carry their own quotes, so they are appended straight after "xmlns=" with
// no extra quoting.
const char kMainNs[] = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const char kDocRelsNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const double kPointsToWidth = 0.1163888888888889; // 8.38 characters per 72 points
// Row heights below this are raised to it, and a row whose height then equals it exactly gets no
// ht attribute.
const double kDefaultRowHeight = 13.75;

// A table without cells gets no worksheet and is not counted in sheetCount_.
bool hasCells(const ZQPdfTable &table) { return !table.cells.empty(); }

// The styles part: two fixed fonts, then the collected fonts in set order.
std::string stylesPart(const std::set<XlsxFont> &fonts, bool rightToLeft) {
  const int count = static_cast<int>(fonts.size());
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><styleSheet xmlns=";
  s += kMainNs;
  s += ">";
  s = appendInt(s + "<fonts count=\"", count + 2) + "\">";
  s += "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"\xE5\xAE\x8B\xE4\xBD\x93\"/><family val=\"2\"/>"
       "<charset val=\"134\"/><scheme val=\"minor\"/></font>";
  s += "<font><sz val=\"9\"/><name val=\"\xE5\xAE\x8B\xE4\xBD\x93\"/><family val=\"2\"/><charset val=\"134\"/>"
       "<scheme val=\"minor\"/></font>";
  for (const XlsxFont &font : fonts) {
    s = appendInt(s + "<font><sz val=\"", font.size) + "\"/>";
    if (font.color != 0)
      s += "<color rgb=\"" + colorToHex(font.color) + "\"/>";
    else
      s += "<color theme=\"1\"/>";
    s += "<name val=\"" + xlsxAttributeText(font.face) + "\"/><family val=\"2\"/></font>";
  }
  s += xlsxStylesAfterFonts(count, rightToLeft);
  return s;
}

// The state of one export. Worksheets are written as their pages come, with
// provisional font and string numbers (the order in which fonts and texts were first
// met); the final ones, positions in the sorted fonts and shared strings, are put in
// once every page has been seen.
class TableExport {
public:
  // Adds the page's tables that have cells as the next worksheets, written at once
  // into worksheetsFolder unless it is empty.
  void addPage(const ZQPdfPage &page, const std::string &worksheetsFolder);

  // The number of worksheets addPage has numbered so far, 0 when no table had cells;
  // finishDocument still lists at least one.
  int sheetCount() const { return sheetCount_; }
  void writeStyles(const std::string &path);
  void writeSharedStringsAndSheets(const std::string &worksheetsFolder, const std::string &sharedStringsPath);

private:
  // texts runs parallel to grid.blocks, one entry per block, empty for a block without text.
  struct Sheet {
    const ZQPdfTable *table;
    OfficeTableGrid grid;
    std::vector<std::string> texts; // per block
  };

  // The provisional style number of a block: twice its font's provisional number, plus one when it
  // reads right to left.
  int styleIndex(const OfficeTableBlock &block) const;
  void writeTableWorksheet(int sheet, const Sheet &table, const std::string &folder) const;

  int sheetCount_ = 0;
  bool rightToLeft_ = false;                // some block reads right to left
  std::map<XlsxFont, int> fonts_;           // provisional numbers from 1
  std::map<std::string, int> sharedIndex_;  // provisional numbers from 0
  // Non-empty block texts of every table, repeats included; it becomes the count attribute of the
  // shared strings.
  int referenceCount_ = 0;
};

void TableExport::addPage(const ZQPdfPage &page, const std::string &worksheetsFolder) {
  for (const ZQPdfTable &table : page.tables) {
    if (!hasCells(table)) continue;
    // texts and fonts are numbered before the worksheet is written, because writeTableWorksheet
    // looks both up.
    Sheet sheet{&table, makeOfficeTableGrid(table), {}};
    for (const OfficeTableBlock &block : sheet.grid.blocks) {
      sheet.texts.push_back(tableBlockText(block));
      // Only a block with text can make the workbook need a right-to-left style.
      if (!sheet.texts.back().empty() && tableBlockReadsRightToLeft(block)) rightToLeft_ = true;
      if (!sheet.texts.back().empty()) {
        // emplace keeps the first number of a repeated text, so numbers follow first appearance:
        // "b", "a", "b" gives b=0 and a=1, with a reference count of 3.
        sharedIndex_.emplace(sheet.texts.back(), static_cast<int>(sharedIndex_.size()));
        ++referenceCount_;
      }
    }
    for (const ZQPdfTableCell &cell : table.cells)
      for (const ZQPdfText *t : cell.texts) {
        if (!t) continue;
        XlsxFont font{t->fontName, t->fontSize, t->color};
        // Fonts come from every text of every cell, not only from the blocks; a default font gets
        // no number, so its style part stays 0.
        if (!font.isDefault()) fonts_.emplace(std::move(font), static_cast<int>(fonts_.size()) + 1);
      }
    ++sheetCount_;
    // The count grows even when no folder was given, so the parts that list the worksheets still
    // count this table.
    if (!worksheetsFolder.empty()) writeTableWorksheet(sheetCount_, sheet, worksheetsFolder);
  }
}

void TableExport::writeStyles(const std::string &path) {
  std::set<XlsxFont> fonts;
  for (const auto &font : fonts_) fonts.insert(font.first);
  writeXlsxPartFile(path, reencodeMultibyte(stylesPart(fonts, rightToLeft_)));
}

// The font comes from the first non-null text of the block; a block without one gets 0, or 1 when
// it reads right to left. Example: provisional font 3 and right to left gives 7.
int TableExport::styleIndex(const OfficeTableBlock &block) const {
  const ZQPdfText *text = nullptr;
  for (const ZQPdfText *t : block.texts)
    if (t && !text) text = t;
  const int rightToLeft = tableBlockReadsRightToLeft(block) ? 1 : 0;
  if (!text) return rightToLeft;
  auto found = fonts_.find(XlsxFont{text->fontName, text->fontSize, text->color});
  return 2 * (found == fonts_.end() ? 0 : found->second) + rightToLeft;
}

void TableExport::writeSharedStringsAndSheets(const std::string &worksheetsFolder,
                                              const std::string &sharedStringsPath) {
  // Style numbers as styleIndex gives them: twice the font's, one more read right to left.
  const int fontCount = static_cast<int>(fonts_.size());
  // Indexed by provisional style number; slot 0 stays 0. Example: fonts met as B (1) then A (2)
  // sort as A, B, so slot 4 becomes 1, slot 2 becomes 2, and slots 5 and 3 take their
  // right-to-left styles.
  std::vector<int> fontNumbers(2 * (fonts_.size() + 1), 0);
  fontNumbers[1] = xlsxRightToLeftStyle(0, fontCount);
  int k = 0;
  for (const auto &font : fonts_) {
    fontNumbers[2 * static_cast<size_t>(font.second)] = ++k;
    fontNumbers[2 * static_cast<size_t>(font.second) + 1] = xlsxRightToLeftStyle(k, fontCount);
  }
  std::vector<int> stringNumbers(sharedIndex_.size(), 0);
  k = 0;
  // The map iterates in byte order, the same order the shared strings are written below. Example:
  // b=0 and a=1 sort as a, b, giving stringNumbers {1, 0}.
  for (const auto &text : sharedIndex_) stringNumbers[static_cast<size_t>(text.second)] = k++;
  // Each worksheet written so far is rewritten from provisional to final numbers, which are only
  // known once every page has been seen.
  for (int sheet = 1; sheet <= sheetCount_; ++sheet)
    resolveXlsxSheetNumbers(appendInt(worksheetsFolder + "/sheet", sheet) + ".xml", fontNumbers, stringNumbers);
  // A workbook needs a worksheet: without tables it gets an empty one.
  if (sheetCount_ == 0) {
    const ZQPdfTable none;
    // Written after the loop above, so it is never renumbered; with an empty grid it holds no
    // cells.
    writeTableWorksheet(1, Sheet{&none, OfficeTableGrid(), {}}, worksheetsFolder);
  }

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=";
  s += kMainNs;
  // count counts every reference and uniqueCount counts distinct texts; cells point at positions
  // in this list.
  s = appendInt(s + " count=\"", referenceCount_);
  s = appendInt(s + "\" uniqueCount=\"", static_cast<int>(sharedIndex_.size())) + "\">";
  for (const auto &entry : sharedIndex_) {
    const std::string &text = entry.first;
    s += "<si><t>" + escapeXmlCellText(text) + "</t><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>";
  }
  s += "</sst>";
  writeXlsxPartFile(sharedStringsPath, reencodeMultibyte(s));
}

void TableExport::writeTableWorksheet(int sheet, const Sheet &table, const std::string &folder) const {
  const OfficeTableGrid &grid = table.grid;
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\t\t\t\t\t\t<worksheet xmlns=";
  s += kMainNs;
  s += " \t\t\t\t\t\txmlns:r=";
  s += kDocRelsNs;
  s += "><dimension ref=\"";
  // An empty or one-cell grid gets the plain reference A1.
  if (grid.columns <= 1 && grid.rows <= 1)
    s += "A1\"/>";
  else
    s += "A1:" + cellRef(grid.columns, grid.rows) + "\"/>";
  s += "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"></sheetView></sheetViews>";
  s += "<sheetFormatPr defaultRowHeight=\"13.5\"/>";
  if (grid.columns > 0) {
    s += "<cols>";
    for (int c = 1; c <= grid.columns; ++c) {
      // Widths have a floor of 8.38 before truncation. Example: a 144-point column gives 16.76,
      // written as 16.
      const int width = truncateToInt(std::max(grid.columnWidths[c - 1] * kPointsToWidth, 8.38));
      s = appendInt(s + "<col min=\"", c);
      s = appendInt(s + "\" max=\"", c);
      s = appendInt(s + "\" width=\"", width) + "\" customWidth=\"1\"/>";
    }
    s += "</cols>";
  }
  s += "<sheetData>";
  // A single cursor walks the blocks across all rows, so it relies on the blocks being ordered by
  // row; a block whose row is not the current one stops that row's loop.
  size_t b = 0;
  for (int r = 1; r <= grid.rows; ++r) {
    s = appendInt(s + "<row r=\"", r);
    s = appendInt(s + "\" spans=\"1:", grid.columns) + "\"";
    // Example: 20.6 points is written as ht="20"; 10 points is raised to 13.75 and gets no ht
    // attribute.
    const double height = std::max(grid.rowHeights[r - 1], kDefaultRowHeight);
    if (height != kDefaultRowHeight) s = appendInt(s + " ht=\"", truncateToInt(height)) + "\" customHeight=\"1\"";
    s += ">";
    for (; b < grid.blocks.size() && grid.blocks[b].row == r; ++b) {
      const std::string &text = table.texts[b];
      // A block without text gets no cell element, though its merge range below is still written.
      if (text.empty()) continue;
      const OfficeTableBlock &block = grid.blocks[b];
      s += "<c r=\"" + cellRef(block.column, r) + "\" ";
      const int style = styleIndex(block);
      // Style 0 is the default, so its attribute is left out.
      if (style != 0) s = appendInt(s + "s=\"", style) + "\"";
      auto index = sharedIndex_.find(text);
      // This is the provisional string number; writeSharedStringsAndSheets replaces it later.
      s = appendInt(s + " t=\"s\"><v>", index == sharedIndex_.end() ? 0 : index->second) + "</v></c>";
    }
    s += "</row>";
  }
  s += "</sheetData>";
  std::string merges;
  int mergeCount = 0;
  for (const OfficeTableBlock &block : grid.blocks) {
    // Example: a block at column 2, row 3 with rowSpan 2 and columnSpan 3 merges B3:D4.
    if (block.rowSpan == 1 && block.columnSpan == 1) continue;
    merges += "<mergeCell ref=\"" + cellRef(block.column, block.row) + ":" +
              cellRef(block.column + block.columnSpan - 1, block.row + block.rowSpan - 1) + "\"/>";
    ++mergeCount;
  }
  if (mergeCount > 0) s = appendInt(s + "<mergeCells count=\"", mergeCount) + "\">" + merges + "</mergeCells>";
  s += "<phoneticPr fontId=\"1\" type=\"noConversion\"/><pageMargins left=\"0.7\" right=\"0.7\"\t\t\t\t\t\t\t"
       "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" \t\t\t\t\t\t\t"
       "orientation=\"portrait\" horizontalDpi=\"200\" verticalDpi=\"200\" r:id=\"rId1\"/></worksheet>";
  // Files are named sheet1.xml, sheet2.xml and so on, in table order, the names the later resolve
  // loop rereads.
  writeXlsxPartFile(appendInt(folder + "/sheet", sheet) + ".xml", reencodeMultibyte(s));
}

// The workbook written page by page: each table's worksheet as its page comes, the
// parts that list the worksheets, the fonts and the shared strings at the end.
class XlsxTableWriter : public PageStreamWriter {
public:
  // The work folder is a copy of the template; worksheets are written page by page only when all
  // three folders exist in it.
  XlsxTableWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages)
      : PageStreamWriter(document, releasePages), work_("excelRes.bundle", kExcelWorkName),
        output_(officeOutputPath(param)) {
    if (exists("xl") && exists("xl/theme") && exists("xl/worksheets")) worksheets_ = work_.path() + "/xl/worksheets";
  }

protected:
  // A null page adds nothing; the page number is ignored because worksheets are numbered by table.
  void writePage(ZQPdfPage *page, int) override {
    if (page) state_.addPage(*page, worksheets_);
  }

  // Parts are written in order and the function returns false at the first folder the template
  // lacks, leaving earlier parts written; otherwise the result is that of packing and moving the
  // work folder.
  bool finishDocument(int) override {
    const std::string &w = work_.path();
    const int sheetCount = std::max(1, state_.sheetCount());
    if (state_.sheetCount() == 0)
      saveMyLog("Excel: no table found, the workbook holds one empty worksheet: " + output_);

    if (!w.empty()) {
      writeXlsxContentTypes(w + "/[Content_Types].xml", sheetCount);
      writeXlsxAppProps(w + "/docProps/app.xml", sheetCount);
    }
    if (!exists("xl")) return false;
    writeXlsxWorkbook(w + "/xl/workbook.xml", sheetCount);
    // The styles depend only on fonts_, so they can be written before the worksheets are
    // renumbered.
    state_.writeStyles(w + "/xl/styles.xml");
    writeXlsxWorkbookRels(w + "/xl/_rels/workbook.xml.rels", sheetCount);
    if (!exists("xl/theme") || !exists("xl/worksheets")) return false;
    state_.writeSharedStringsAndSheets(w + "/xl/worksheets", w + "/xl/sharedStrings.xml");
    if (!exists("_rels")) return false;
    writeXlsxPackageRels(w + "/_rels/.rels");
    if (check_.failed()) return false;
    return work_.finish(output_);
  }

private:
  // This is false when the work folder could not be made, so every later step stops too.
  bool exists(const char *relative) const {
    return !work_.path().empty() && platform::pathExists(work_.path() + "/" + relative);
  }

  // It is declared before work_, so it is constructed first and covers the template copy made in
  // work_'s constructor.
  const platform::WriteCheck check_;  // every part of the workbook, from the template copy on
  OfficeWorkFolder work_;
  std::string output_;
  std::string worksheets_;  // where worksheets go; empty when the template lacks a folder
  TableExport state_;
};

}  // namespace

std::unique_ptr<PageStreamWriter> makeXlsxByTableWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages) {
  return std::make_unique<XlsxTableWriter>(document, param, releasePages);
}

bool exportXlsxByTable(ZQPdf *document, EXP_WORD_PARAM *param) {
  // A null document or parameter record writes nothing; pages are not released because the
  // document stays with the caller.
  if (!document || !param) return false;
  return XlsxTableWriter(document, param, false).finish();
}
