// Excel writer, one worksheet per page.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// Document-wide data of the export.
struct PageWorkbook {
  std::set<XlsxFont> fonts;
  std::vector<std::string> allCellTexts;
  std::set<std::string> uniqueCellTexts;
  std::map<XlsxFont, int> fontNumber;    // 1-based position in fonts
  std::map<std::string, int> textNumber; // 0-based position in uniqueCellTexts
};

// Style number of each cell text: the font of the first style record of the
// page with that text whose font was collected.
std::map<std::string, int> pageStyles(const PageTextGrid &grid, const PageWorkbook &book) {
  std::map<std::string, int> styles;
  for (const GridCellStyle &style : grid.cellStyles) {
    auto found = book.fontNumber.find(style.font);
    if (found != book.fontNumber.end()) styles.emplace(style.text, found->second);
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

void writeXlsxSharedStringsForPages(const std::string &path, int totalCount, int uniqueCount,
                                    const std::set<std::string> &uniqueTexts) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=";
  s += kMainNs;
  s = appendInt(s + " count=\"", totalCount);
  s = appendInt(s + "\" uniqueCount=\"", uniqueCount) + "\">";
  for (const std::string &text : uniqueTexts)
    s += "<si><t>" + text + "</t><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>";
  s += "</sst>";
  writeXlsxPartFile(path, s);
}

void writeXlsxStylesForPages(const std::string &path, const std::set<XlsxFont> &fonts) {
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
  s += xlsxStylesAfterFonts(count);
  writeXlsxPartFile(path, reencodeMultibyte(s));
}

void writePageWorksheets(const std::string &worksheetsFolder, const std::string &stylesPath,
                         const std::string &sharedStringsPath, const ZQPdf &document) {
  PageWorkbook book;
  buildPageTextGrid(document, book.fonts, book.allCellTexts, book.uniqueCellTexts);
  int position = 0;
  for (const XlsxFont &font : book.fonts) book.fontNumber[font] = ++position;
  position = 0;
  for (const std::string &text : book.uniqueCellTexts) book.textNumber[text] = position++;

  int k = 0;
  const ZQPdfPage empty;
  for (const ZQPdfPage *page : document.pages) {
    const PageTextGrid grid = makePageTextGrid(page ? *page : empty);
    writeXlsxPartFile(appendInt(worksheetsFolder + "/sheet", ++k) + ".xml",
                      reencodeMultibyte(pageWorksheet(grid, book)));
  }
  // A workbook needs a worksheet: a document without pages gets an empty one.
  if (k == 0)
    writeXlsxPartFile(worksheetsFolder + "/sheet1.xml", reencodeMultibyte(pageWorksheet(makePageTextGrid(empty), book)));
  writeXlsxSharedStringsForPages(sharedStringsPath, static_cast<int>(book.allCellTexts.size()),
                                 static_cast<int>(book.uniqueCellTexts.size()), book.uniqueCellTexts);
  writeXlsxStylesForPages(stylesPath, book.fonts);
}

}  // namespace

bool exportXlsxByPage(ZQPdf *document, EXP_WORD_PARAM *param) {
  if (!document || !param) return false;
  const int sheetCount = std::max(1, static_cast<int>(document->pages.size()));
  OfficeWorkFolder work("excelRes.bundle", kExcelWorkName);
  const std::string &w = work.path();
  auto exists = [&w](const char *relative) { return !w.empty() && platform::pathExists(w + "/" + relative); };

  if (!w.empty()) {
    writeXlsxContentTypes(w + "/[Content_Types].xml", sheetCount);
    writeXlsxAppProps(w + "/docProps/app.xml", sheetCount);
  }
  if (!exists("xl")) return false;
  writeXlsxWorkbook(w + "/xl/workbook.xml", sheetCount);
  writeXlsxWorkbookRels(w + "/xl/_rels/workbook.xml.rels", sheetCount);
  if (!exists("xl/theme") || !exists("xl/worksheets")) return false;
  writePageWorksheets(w + "/xl/worksheets", w + "/xl/styles.xml", w + "/xl/sharedStrings.xml", *document);
  if (!exists("_rels")) return false;
  writeXlsxPackageRels(w + "/_rels/.rels");
  work.finish(officeOutputPath(param));
  return true;
}
