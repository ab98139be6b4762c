// Excel writer, one worksheet per page.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "ExportXlsx.h"
#include "FileSystem.h"
#include "OfficePackage.h"
#include "XlsxPageGrid.h"
#include "XlsxParts.h"
#include "ZQPdf.h"

namespace {

const char kMainNs[] = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const char kDocRelsNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const double kPointsToWidth = 0.1425925925925926;

std::string formatWidth(int width) {
  if (width < 9) return "8.380000";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(width));
  return buf;
}

// Document-wide data of the export. Worksheets are written as their pages come, with
// provisional numbers (the order in which fonts and texts were first met); the final
// ones, positions in the sorted fonts and texts, are put in at the end.
struct PageWorkbook {
  int cellCount = 0;                     // cell texts of every page, repeats included
  bool rightToLeft = false;              // some cell reads right to left
  std::map<XlsxFont, int> fontNumber;    // provisional numbers from 1
  std::map<std::string, int> textNumber; // provisional numbers from 0

  // Counts and numbers the cell texts and fonts of the page's grid.
  void add(const PageTextGrid &grid) {
    for (const std::string &text : grid.cellTexts) {
      ++cellCount;
      textNumber.emplace(text, static_cast<int>(textNumber.size()));
    }
    for (const XlsxFont &font : grid.fonts) fontNumber.emplace(font, static_cast<int>(fontNumber.size()) + 1);
    for (const GridCellStyle &style : grid.cellStyles) rightToLeft = rightToLeft || style.rightToLeft;
  }
};

// Style number of each cell text: the font of the first style record of the
// page with that text whose font was collected, twice that number, and one more
// when the first record with that text reads right to left.
std::map<std::string, int> pageStyles(const PageTextGrid &grid, const PageWorkbook &book) {
  std::map<std::string, int> fonts;
  std::map<std::string, bool> rightToLeft;
  for (const GridCellStyle &style : grid.cellStyles) {
    rightToLeft.emplace(style.text, style.rightToLeft);
    auto found = book.fontNumber.find(style.font);
    if (found != book.fontNumber.end()) fonts.emplace(style.text, found->second);
  }
  std::map<std::string, int> styles;
  for (const auto &entry : rightToLeft) {
    auto font = fonts.find(entry.first);
    const int style = 2 * (font == fonts.end() ? 0 : font->second) + (entry.second ? 1 : 0);
    if (style != 0) styles.emplace(entry.first, style);
  }
  return styles;
}

std::string pageWorksheet(const PageTextGrid &grid, const PageWorkbook &book) {
  const int rows = grid.rowCount();
  // A page whose texts all start near its right edge has one edge and no
  // column; its cells (all in column 1) are written in one column.
  const int columns = grid.columnCount() == 0 && rows > 0 ? 1 : grid.columnCount();

  const std::map<std::string, int> styles = pageStyles(grid, book);

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet xmlns=";
  s += kMainNs;
  s += " \t\t\t\txmlns:r=";
  s += kDocRelsNs;
  s += "><dimension ref=\"";
  if (columns < 0 || (columns == 1 && rows == 1))
    s += "A1\"/>";
  else if (columns == 1)
    s = appendInt(s + "A1:A", rows) + "\"/>";
  else
    s = appendInt(s + "A1:" + columnName(columns), rows) + "\"/>";
  s += "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"></sheetView></sheetViews>";
  s += "<sheetFormatPr defaultRowHeight=\"13.5\"/>";

  const std::vector<double> &edges = grid.columnEdges;
  if (edges.size() >= 2) {
    s += "<cols>";
    for (int i = 1; i <= grid.columnCount(); ++i) {
      const int gap = truncateToInt(edges[i] - edges[i - 1]);
      const int width = truncateToInt(gap * kPointsToWidth);
      s = appendInt(s + "<col min=\"", i);
      s = appendInt(s + "\" max=\"", i);
      s += "\" width=\"" + formatWidth(width) + "\" customWidth=\"1\"/>";
    }
    s += "</cols>";
  }

  // Cells are stored row by row; find each row's range once.
  std::vector<size_t> rowStart(rows + 2, grid.cells.size());
  for (size_t i = grid.cells.size(); i-- > 0;) {
    const int r = grid.cells[i].row;
    if (r >= 1 && r <= rows) rowStart[r] = i;
  }

  s += "<sheetData>";
  for (int r = 1; r <= rows; ++r) {
    s = appendInt(s + "<row r=\"", r);
    s = appendInt(s + "\" spans=\"1:", columns) + "\">";
    int lastWrittenColumn = 0;
    bool rowEnded = false;
    for (int j = 1; j <= columns && !rowEnded; ++j) {
      for (size_t i = rowStart[r]; i < grid.cells.size() && grid.cells[i].row == r; ++i) {
        const GridCell &cell = grid.cells[i];
        if (cell.firstColumn != j) continue;
        if (j == lastWrittenColumn) {
          ++j;
          if (j > columns) {
            rowEnded = true;
            break;
          }
        }
        auto number = book.textNumber.find(cell.text);
        auto style = styles.find(cell.text);
        s += "<c r=\"" + cellRef(j, r);
        s = appendInt(s + "\" s=\"", style == styles.end() ? 0 : style->second);
        s = appendInt(s + "\" t=\"s\"><v>", number == book.textNumber.end() ? 0 : number->second) + "</v></c>";
        lastWrittenColumn = j;
      }
    }
    s += "</row>";
  }
  s += "</sheetData>";

  int merged = 0;
  std::string mergeList;
  for (const GridCell &cell : grid.cells) {
    if (cell.firstColumn == cell.lastColumn) continue;
    ++merged;
    mergeList += "<mergeCell ref=\"" + cellRef(cell.firstColumn, cell.row) + ":" + cellRef(cell.lastColumn, cell.row) +
                 "\"/>";
  }
  if (merged > 0) s = appendInt(s + "<mergeCells count=\"", merged) + "\">" + mergeList + "</mergeCells>";

  s += "<phoneticPr fontId=\"1\" type=\"noConversion\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
       "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" orientation=\"portrait\" "
       "horizontalDpi=\"200\" verticalDpi=\"200\" r:id=\"rId1\"/></worksheet>";
  return s;
}

// uniqueTexts: the texts in byte order (the keys).
void writeXlsxSharedStringsForPages(const std::string &path, int totalCount, int uniqueCount,
                                    const std::map<std::string, int> &uniqueTexts) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=";
  s += kMainNs;
  s = appendInt(s + " count=\"", totalCount);
  s = appendInt(s + "\" uniqueCount=\"", uniqueCount) + "\">";
  for (const auto &entry : uniqueTexts)
    s += "<si><t>" + entry.first + "</t><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>";
  s += "</sst>";
  writeXlsxPartFile(path, s);
}

void writeXlsxStylesForPages(const std::string &path, const std::set<XlsxFont> &fonts, bool rightToLeft) {
  const int count = static_cast<int>(fonts.size());
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><styleSheet xmlns=";
  s += kMainNs;
  s = appendInt(s + "><fonts count=\"", count + 2) + "\">";
  s += "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"\xE5\xAE\x8B\xE4\xBD\x93\"/><family val=\"2\"/>"
       "<charset val=\"134\"/><scheme val=\"minor\"/></font>";
  s += "<font><sz val=\"9\"/><name val=\"\xE5\xAE\x8B\xE4\xBD\x93\"/><family val=\"2\"/><charset val=\"134\"/>"
       "<scheme val=\"minor\"/></font>";
  for (const XlsxFont &font : fonts) {
    s = appendInt(s + "<font><sz val=\"", font.size) + "\"/>";
    s += "<color rgb=\"" + colorToHex(font.color) + "\"/>";
    s += "<name val=\"" + xlsxAttributeText(font.face) + "\"/><family val=\"2\"/></font>";
  }
  s += xlsxStylesAfterFonts(count, rightToLeft);
  writeXlsxPartFile(path, reencodeMultibyte(s));
}

// Puts the final numbers into the worksheets written so far (sheetCount of them, an
// empty one for a document without pages), then writes the shared strings and styles.
void finishPageWorksheets(const std::string &worksheetsFolder, const std::string &stylesPath,
                          const std::string &sharedStringsPath, const PageWorkbook &book, int sheetCount) {
  // Style numbers as pageStyles gives them: twice the font's, one more read right to left.
  const int fontCount = static_cast<int>(book.fontNumber.size());
  std::vector<int> fontNumbers(2 * (book.fontNumber.size() + 1), 0);
  fontNumbers[1] = xlsxRightToLeftStyle(0, fontCount);
  int position = 0;
  for (const auto &font : book.fontNumber) {
    fontNumbers[2 * static_cast<size_t>(font.second)] = ++position;
    fontNumbers[2 * static_cast<size_t>(font.second) + 1] = xlsxRightToLeftStyle(position, fontCount);
  }
  std::vector<int> textNumbers(book.textNumber.size(), 0);
  position = 0;
  for (const auto &text : book.textNumber) textNumbers[static_cast<size_t>(text.second)] = position++;
  for (int k = 1; k <= sheetCount; ++k)
    resolveXlsxSheetNumbers(appendInt(worksheetsFolder + "/sheet", k) + ".xml", fontNumbers, textNumbers);

  // A workbook needs a worksheet: a document without pages gets an empty one.
  const ZQPdfPage empty;
  if (sheetCount == 0)
    writeXlsxPartFile(worksheetsFolder + "/sheet1.xml", reencodeMultibyte(pageWorksheet(makePageTextGrid(empty), book)));
  writeXlsxSharedStringsForPages(sharedStringsPath, book.cellCount, static_cast<int>(book.textNumber.size()),
                                 book.textNumber);
  std::set<XlsxFont> fonts;
  for (const auto &font : book.fontNumber) fonts.insert(font.first);
  writeXlsxStylesForPages(stylesPath, fonts, book.rightToLeft);
}

// The workbook written page by page: each page's worksheet as the page comes, the
// parts that list the worksheets, the fonts and the shared strings at the end.
class XlsxPageWriter : public PageStreamWriter {
public:
  XlsxPageWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages)
      : PageStreamWriter(document, releasePages), work_("excelRes.bundle", kExcelWorkName),
        output_(officeOutputPath(param)) {
    if (exists("xl") && exists("xl/theme") && exists("xl/worksheets")) worksheets_ = work_.path() + "/xl/worksheets";
  }

protected:
  void writePage(ZQPdfPage *page, int pageNumber) override {
    const ZQPdfPage empty;
    const PageTextGrid grid = makePageTextGrid(page ? *page : empty);
    book_.add(grid);
    if (!worksheets_.empty())
      writeXlsxPartFile(appendInt(worksheets_ + "/sheet", pageNumber) + ".xml",
                        reencodeMultibyte(pageWorksheet(grid, book_)));
  }

  bool finishDocument(int pageCount) override {
    const int sheetCount = std::max(1, pageCount);
    const std::string &w = work_.path();
    if (!w.empty()) {
      writeXlsxContentTypes(w + "/[Content_Types].xml", sheetCount);
      writeXlsxAppProps(w + "/docProps/app.xml", sheetCount);
    }
    if (!exists("xl")) return false;
    writeXlsxWorkbook(w + "/xl/workbook.xml", sheetCount);
    writeXlsxWorkbookRels(w + "/xl/_rels/workbook.xml.rels", sheetCount);
    if (!exists("xl/theme") || !exists("xl/worksheets")) return false;
    finishPageWorksheets(w + "/xl/worksheets", w + "/xl/styles.xml", w + "/xl/sharedStrings.xml", book_, pageCount);
    if (!exists("_rels")) return false;
    writeXlsxPackageRels(w + "/_rels/.rels");
    if (check_.failed()) return false;
    return work_.finish(output_);
  }

private:
  bool exists(const char *relative) const {
    return !work_.path().empty() && platform::pathExists(work_.path() + "/" + relative);
  }

  const platform::WriteCheck check_;  // every part of the workbook, from the template copy on
  OfficeWorkFolder work_;
  std::string output_;
  std::string worksheets_;  // where worksheets go; empty when the template lacks a folder
  PageWorkbook book_;
};

}  // namespace

std::unique_ptr<PageStreamWriter> makeXlsxByPageWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages) {
  return std::make_unique<XlsxPageWriter>(document, param, releasePages);
}

bool exportXlsxByPage(ZQPdf *document, EXP_WORD_PARAM *param) {
  if (!document || !param) return false;
  return XlsxPageWriter(document, param, false).finish();
}
