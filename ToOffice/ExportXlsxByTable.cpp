// Excel writer, one worksheet per table.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "ExportWord.h"
#include "ExportXlsx.h"
#include "FileSystem.h"
#include "OfficePackage.h"
#include "XlsxParts.h"
#include "ZQPdf.h"

namespace {

const char kMainNs[] = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const char kDocRelsNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const double kPointsToWidth = 0.1163888888888889; // 8.38 characters per 72 points
const double kDefaultRowHeight = 13.75;

bool hasCells(const ZQPdfTable &table) { return !table.cells.empty(); }

// The texts of a cell followed by two spaces each; empty for a cell without texts.
std::string cellText(const ZQPdfTableCell &cell) {
  std::string text;
  for (const ZQPdfText *t : cell.texts) {
    if (t) text += t->text + "  ";
  }
  return text;
}

const ZQPdfText *firstText(const ZQPdfTableCell &cell) {
  for (const ZQPdfText *t : cell.texts) {
    if (t) return t;
  }
  return nullptr;
}

// The styles part: two fixed fonts, then the collected fonts in set order.
std::string stylesPart(const std::set<XlsxFont> &fonts) {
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
  s += xlsxStylesAfterFonts(count);
  return s;
}

// The state of one export.
class TableExport {
public:
  explicit TableExport(const ZQPdf &document) : document_(document) {}

  void writeStyles(const std::string &path, int pageCount);
  void writeSharedStringsAndSheets(const std::string &worksheetsFolder, const std::string &sharedStringsPath,
                                   int pageCount);

private:
  // Merge state of one worksheet.
  struct SheetMerges {
    std::map<int, std::string> starts; // column -> reference where a vertical merge begins
    std::string list;
    int count = 0;
  };

  void collectTextFont(const ZQPdfText &text);
  void collectCellFonts(const ZQPdfTableCell &cell);
  void collectSharedStrings(const ZQPdfTable &table);
  int cellStyleIndex(const ZQPdfTableCell &cell) const;
  void writeTableWorksheet(int sheet, const ZQPdfTable &table, const std::string &folder) const;
  void writeSheetColumns(const ZQPdfTable &table, std::string &out) const;
  void writeSheetRows(const ZQPdfTable &table, int highestColumn, std::string &out) const;
  void writeSheetCell(const ZQPdfTableCell &cell, const std::string &text, int row, std::string &out) const;
  static void openRow(const ZQPdfTableCell &cell, int row, int highestColumn, std::string &out);
  static void writeMergeCells(const ZQPdfTableCell &cell, SheetMerges &merges);

  template <typename F>
  void forEachTable(int pageCount, F f) const {
    int n = 0;
    for (const ZQPdfPage *page : document_.pages) {
      if (n++ >= pageCount) break;
      if (!page) continue;
      for (const ZQPdfTable &table : page->tables) f(table);
    }
  }

  const ZQPdf &document_;
  std::set<XlsxFont> fonts_;
  std::set<std::string> sharedStrings_;
  std::map<std::string, int> sharedIndex_;
  int referenceCount_ = 0;
};

void TableExport::collectTextFont(const ZQPdfText &text) {
  XlsxFont font{text.fontName, text.fontSize, text.color};
  if (!font.isDefault()) fonts_.insert(std::move(font));
}

void TableExport::collectCellFonts(const ZQPdfTableCell &cell) {
  for (const ZQPdfText *t : cell.texts) {
    if (t) collectTextFont(*t);
  }
}

void TableExport::writeStyles(const std::string &path, int pageCount) {
  forEachTable(pageCount, [this](const ZQPdfTable &table) {
    for (const ZQPdfTableCell &cell : table.cells) collectCellFonts(cell);
  });
  writeXlsxPartFile(path, reencodeMultibyte(stylesPart(fonts_)));
}

void TableExport::collectSharedStrings(const ZQPdfTable &table) {
  int counted = 0, flagged = 0;
  for (const ZQPdfTableCell &cell : table.cells) {
    const std::string text = cellText(cell);
    if (text.empty()) continue;
    sharedStrings_.insert(text);
    ++counted;
    if (cell.mergeFirst || cell.mergeNext) ++flagged;
  }
  referenceCount_ += counted - flagged / 2;
}

int TableExport::cellStyleIndex(const ZQPdfTableCell &cell) const {
  const ZQPdfText *text = firstText(cell);
  if (!text) return 0;
  const XlsxFont font{text->fontName, text->fontSize, text->color};
  int k = 1;
  for (const XlsxFont &f : fonts_) {
    if (f == font) return k;
    ++k;
  }
  return 0;
}

void TableExport::writeSharedStringsAndSheets(const std::string &worksheetsFolder,
                                              const std::string &sharedStringsPath, int pageCount) {
  forEachTable(pageCount, [this](const ZQPdfTable &table) {
    if (hasCells(table)) collectSharedStrings(table);
  });
  int index = 0;
  for (const std::string &text : sharedStrings_) sharedIndex_[text] = index++;

  int sheet = 0;
  forEachTable(pageCount, [&](const ZQPdfTable &table) {
    if (hasCells(table)) writeTableWorksheet(++sheet, table, worksheetsFolder);
  });

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=";
  s += kMainNs;
  s = appendInt(s + " count=\"", referenceCount_);
  s = appendInt(s + "\" uniqueCount=\"", static_cast<int>(sharedStrings_.size())) + "\">";
  for (const std::string &text : sharedStrings_) {
    s += "<si><t>" + escapeXmlNoSpaces(text) + "</t><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>";
  }
  s += "</sst>";
  writeXlsxPartFile(sharedStringsPath, reencodeMultibyte(s));
}

void TableExport::writeMergeCells(const ZQPdfTableCell &cell, SheetMerges &merges) {
  const int lastColumn = cell.column + cell.columnSpan - 1;
  if (cell.mergeFirst) {
    if (merges.starts.count(cell.column)) merges.starts.clear();
    merges.starts[cell.column] = cellRef(cell.column, cell.row);
    return;
  }
  if (cell.mergeNext) {
    auto start = merges.starts.find(cell.column);
    if (start == merges.starts.end()) return;
    if (cell.row - cellRefRow(start->second) + 1 >= cell.rowSpan) {
      merges.list += "<mergeCell ref=\"" + start->second + ":" + cellRef(lastColumn, cell.row) + "\"/>";
      ++merges.count;
    }
    return;
  }
  if (cell.columnSpan >= 2 && cell.rowSpan == 1) {
    merges.list +=
        "<mergeCell ref=\"" + cellRef(cell.column, cell.row) + ":" + cellRef(lastColumn, cell.row) + "\"/>";
    ++merges.count;
  }
}

void TableExport::writeSheetColumns(const ZQPdfTable &table, std::string &out) const {
  auto width = [](const ZQPdfTableCell &cell) {
    return truncateToInt(std::max((cell.x1 - cell.x0) * kPointsToWidth, 8.38));
  };
  out += "<cols>";
  const ZQPdfTableCell &first = table.cells.front();
  // A column range may not reach back over one already written.
  int lastWritten = 0;
  auto writeColumn = [&](int min, int max, int w) {
    if (min <= lastWritten || max < min) return;
    out = appendInt(out + "<col min=\"", min);
    out = appendInt(out + "\" max=\"", max);
    out = appendInt(out + "\" width=\"", w) + "\" customWidth=\"1\"/>";
    lastWritten = max;
  };
  writeColumn(first.column, first.column + std::max(first.columnSpan, 1) - 1, width(first));
  for (size_t i = 1; i < table.cells.size(); ++i) {
    const ZQPdfTableCell &cell = table.cells[i];
    if (cell.row > first.row) break;
    writeColumn(cell.column, cell.column, width(cell));
  }
  out += "</cols>";
}

void TableExport::openRow(const ZQPdfTableCell &cell, int row, int highestColumn, std::string &out) {
  out = appendInt(out + "<row r=\"", row);
  out = appendInt(out + "\" spans=\"1:", highestColumn) + "\"";
  const double height = std::max(cell.y1 - cell.y0, kDefaultRowHeight);
  if (height != kDefaultRowHeight) out = appendInt(out + " ht=\"", truncateToInt(height)) + "\" customHeight=\"1\"";
  out += ">";
}

void TableExport::writeSheetCell(const ZQPdfTableCell &cell, const std::string &text, int row,
                                 std::string &out) const {
  out += "<c r=\"" + cellRef(cell.column, row) + "\" ";
  const int style = cellStyleIndex(cell);
  if (style != 0) out = appendInt(out + "s=\"", style) + "\"";
  auto index = sharedIndex_.find(text);
  out = appendInt(out + " t=\"s\"><v>", index == sharedIndex_.end() ? 0 : index->second) + "</v></c>";
}

void TableExport::writeSheetRows(const ZQPdfTable &table, int highestColumn, std::string &out) const {
  int current = 0;
  bool first = true;
  for (const ZQPdfTableCell &cell : table.cells) {
    const std::string text = cellText(cell);
    if (first) {
      first = false;
      if (text.empty()) {
        out += "<row>";
      } else {
        current = cell.row;
        openRow(cell, current, highestColumn, out);
        writeSheetCell(cell, text, current, out);
      }
      continue;
    }
    if (text.empty()) continue;
    if (cell.row > current) {
      out += "</row>";
      current = cell.row;
      openRow(cell, current, highestColumn, out);
    }
    writeSheetCell(cell, text, current, out);
  }
}

void TableExport::writeTableWorksheet(int sheet, const ZQPdfTable &table, const std::string &folder) const {
  SheetMerges merges;
  int highestColumn = 0, highestRow = 0;
  for (const ZQPdfTableCell &cell : table.cells) {
    writeMergeCells(cell, merges);
    highestColumn = std::max(highestColumn, cell.column);
    highestRow = std::max(highestRow, cell.row);
  }

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\t\t\t\t\t\t<worksheet xmlns=";
  s += kMainNs;
  s += " \t\t\t\t\t\txmlns:r=";
  s += kDocRelsNs;
  s += "><dimension ref=\"";
  if (highestColumn == 1 && highestRow == 1)
    s += "A1\"/>";
  else
    s += "A1:" + cellRef(highestColumn, highestRow) + "\"/>";
  s += "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"></sheetView></sheetViews>";
  s += "<sheetFormatPr defaultRowHeight=\"13.5\"/>";
  writeSheetColumns(table, s);
  s += "<sheetData>";
  writeSheetRows(table, highestColumn, s);
  s += "</row></sheetData>";
  if (merges.count > 0) s = appendInt(s + "<mergeCells count=\"", merges.count) + "\">" + merges.list + "</mergeCells>";
  s += "<phoneticPr fontId=\"1\" type=\"noConversion\"/><pageMargins left=\"0.7\" right=\"0.7\"\t\t\t\t\t\t\t"
       "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" \t\t\t\t\t\t\t"
       "orientation=\"portrait\" horizontalDpi=\"200\" verticalDpi=\"200\" r:id=\"rId1\"/></worksheet>";
  writeXlsxPartFile(appendInt(folder + "/sheet", sheet) + ".xml", reencodeMultibyte(s));
}

}  // namespace

bool exportXlsxByTable(ZQPdf *document, EXP_WORD_PARAM *param) {
  if (!document || !param) return false;
  OfficeWorkFolder work("excelRes.bundle", kExcelWorkName);
  const std::string &w = work.path();
  auto exists = [&w](const char *relative) { return !w.empty() && platform::pathExists(w + "/" + relative); };

  const int pageCount = static_cast<int>(document->pages.size());
  int sheetCount = 0;
  for (const ZQPdfPage *page : document->pages) {
    if (!page) continue;
    sheetCount += static_cast<int>(std::count_if(page->tables.begin(), page->tables.end(), hasCells));
  }

  if (!w.empty()) {
    writeXlsxContentTypes(w + "/[Content_Types].xml", sheetCount);
    writeXlsxAppProps(w + "/docProps/app.xml", sheetCount);
  }
  if (!exists("xl")) return false;
  TableExport state(*document);
  writeXlsxWorkbook(w + "/xl/workbook.xml", sheetCount);
  state.writeStyles(w + "/xl/styles.xml", pageCount);
  writeXlsxWorkbookRels(w + "/xl/_rels/workbook.xml.rels", sheetCount);
  if (!exists("xl/theme") || !exists("xl/worksheets")) return false;
  state.writeSharedStringsAndSheets(w + "/xl/worksheets", w + "/xl/sharedStrings.xml", pageCount);
  if (!exists("_rels")) return false;
  writeXlsxPackageRels(w + "/_rels/.rels");
  work.finish(officeOutputPath(param));
  return true;
}
