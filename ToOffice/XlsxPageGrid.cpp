#include "XlsxPageGrid.h"

#include <algorithm>
#include <cmath>

#include "NumberFormat.h"
#include "OfficePackage.h"
#include "OfficeTableGrid.h"
#include "ZQPdf.h"

namespace {

const double kMinColumnGap = 20.0;

bool sameRow(const ZQPdfText &t, const ZQPdfText &p) {
  if (t.baseline == p.baseline) return true;
  const int tTop = truncateToInt(t.yMin);
  const int pTop = truncateToInt(p.yMin);
  if (tTop == pTop) return true;
  if (tTop < pTop) return p.yMin < (t.yMax - t.yMin) * 0.5 + t.yMin + 2;
  return t.yMin < (p.yMax - p.yMin) * 0.5 + p.yMin + 2;
}

// x ascending; NaN after every number, so the order stays strict and weak.
bool xMinLess(const ZQPdfText *a, const ZQPdfText *b) {
  if (std::isnan(a->xMin)) return false;
  if (std::isnan(b->xMin)) return true;
  return a->xMin < b->xMin;
}

// Sets column to i when edges[i-1] <= x < edges[i]; leaves it otherwise.
void lookupColumn(const std::vector<double> &edges, double x, int &column) {
  for (size_t i = 1; i < edges.size(); ++i) {
    if (edges[i - 1] <= x && x < edges[i]) {
      column = static_cast<int>(i);
      return;
    }
  }
}

void addStyle(PageTextGrid &grid, const ZQPdfText &text, const std::string &cellText, bool rightToLeft) {
  GridCellStyle style;
  style.text = cellText;
  style.rightToLeft = rightToLeft;
  // No collected font has colour -1, so this record never gives a style.
  style.font.size = 11;
  style.font.color = -1;
  const XlsxFont font{text.fontName, text.fontSize, text.color};
  if (!font.isDefault()) {
    style.font = font;
    grid.fonts.insert(font);
  }
  grid.cellStyles.push_back(std::move(style));
}

void closeCell(PageTextGrid &grid, GridCell &cell) {
  grid.cellTexts.push_back(cell.text);
  grid.cells.push_back(std::move(cell));
  cell = GridCell();
}

}  // namespace

bool TextPositionLess::operator()(const ZQPdfText *a, const ZQPdfText *b) const {
  return compareTextsByPosition(*a, *b);
}

namespace {

// One row of a table detected on the page, as the Office writers lay the
// table out: its blocks that begin in the row, with their left and right
// edges on the page.
struct TableRow {
  double top = 0;
  struct Block {
    double left = 0, right = 0;
    std::string text;           // escaped
    const ZQPdfText *first = nullptr; // gives the cell's font
    bool rightToLeft = false;
  };
  std::vector<Block> blocks;
};

// The rows of the page's tables, and the edges of their columns.
std::vector<TableRow> tableRows(const ZQPdfPage &page, std::set<double> &edges) {
  std::vector<TableRow> rows;
  for (const ZQPdfTable &table : page.tables) {
    if (!table.isTable || table.cells.empty()) continue;
    const OfficeTableGrid g = makeOfficeTableGrid(table);
    if (g.rows <= 0 || g.columns <= 0) continue;
    // Column and row edges from the table's box and the grid's sizes.
    std::vector<double> xs{table.x}, ys{table.y};
    for (double w : g.columnWidths) xs.push_back(xs.back() + w);
    for (double h : g.rowHeights) ys.push_back(ys.back() + h);
    if (std::isnan(xs.back()) || std::isnan(ys.back())) continue;
    edges.insert(xs.begin(), xs.end());
    std::vector<TableRow> own(static_cast<size_t>(g.rows));
    for (int r = 0; r < g.rows; ++r) own[static_cast<size_t>(r)].top = ys[static_cast<size_t>(r)];
    for (const OfficeTableBlock &b : g.blocks) {
      TableRow::Block block;
      block.left = xs[static_cast<size_t>(b.column - 1)];
      block.right = xs[static_cast<size_t>(b.column - 1 + b.columnSpan)];
      block.text = escapeXmlCellText(tableBlockText(b));
      block.rightToLeft = tableBlockReadsRightToLeft(b);
      for (const ZQPdfText *t : b.texts)
        if (t && (!block.first || compareTextsByPosition(*t, *block.first))) block.first = t;
      own[static_cast<size_t>(b.row - 1)].blocks.push_back(std::move(block));
    }
    rows.insert(rows.end(), own.begin(), own.end());
  }
  return rows;
}

}  // namespace

PageTextGrid makePageTextGrid(const ZQPdfPage &page) {
  PageTextGrid grid;
  for (const ZQPdfText *text : page.texts) {
    if (!text) continue;
    grid.orderedTexts.insert(text);
    if (!std::isnan(text->xMin)) grid.leftEdges.insert(text->xMin);
  }
  // The page's tables keep their rows and columns: each row of a table is a
  // row of the sheet, each of its columns starts at a column edge.
  std::set<double> tableEdges;
  const std::vector<TableRow> tables = tableRows(page, tableEdges);
  if (grid.orderedTexts.empty() && tables.empty()) return grid;

  // Rows: each text joins the row of the text handled just before it, or begins one.
  const ZQPdfText *previous = nullptr;
  for (const ZQPdfText *text : grid.orderedTexts) {
    if (!previous || !sameRow(*text, *previous)) grid.rows.emplace_back();
    grid.rows.back().push_back(text);
    previous = text;
  }
  for (auto &row : grid.rows) std::stable_sort(row.begin(), row.end(), xMinLess);

  double rightmost = 0;
  for (const ZQPdfText *text : grid.orderedTexts) rightmost = std::max(rightmost, text->xMax);
  if (!tableEdges.empty()) rightmost = std::max(rightmost, *tableEdges.rbegin());
  const double rightEdge = std::max(page.width, rightmost + 0.1);

  std::set<double> edges = grid.leftEdges;
  if (!std::isnan(rightEdge)) edges.insert(rightEdge);
  if (tableEdges.empty()) {
    for (double v : edges) {
      if (grid.columnEdges.empty() || v - grid.columnEdges.back() >= kMinColumnGap) grid.columnEdges.push_back(v);
    }
  } else {
    // Every edge of a table's columns stays; a text's left edge only where it
    // lies clear of the others.
    auto clear = [&tableEdges](double v) {
      auto next = tableEdges.lower_bound(v);
      if (next != tableEdges.end() && *next - v < kMinColumnGap) return false;
      return next == tableEdges.begin() || v - *std::prev(next) >= kMinColumnGap;
    };
    for (double v : edges) {
      if (!clear(v)) continue;
      if (grid.columnEdges.empty() || v - grid.columnEdges.back() >= kMinColumnGap) grid.columnEdges.push_back(v);
    }
    grid.columnEdges.insert(grid.columnEdges.end(), tableEdges.begin(), tableEdges.end());
    std::sort(grid.columnEdges.begin(), grid.columnEdges.end());
    if (rightEdge > grid.columnEdges.back()) grid.columnEdges.push_back(rightEdge);
  }

  // Text rows in their order, each table row before the first text row below its top.
  std::vector<std::pair<double, int>> order; // top, index: text rows from 0, table rows from -1 down
  for (size_t r = 0; r < grid.rows.size(); ++r) order.emplace_back(grid.rows[r].front()->yMin, static_cast<int>(r));
  std::vector<size_t> byTop(tables.size());
  for (size_t r = 0; r < tables.size(); ++r) byTop[r] = r;
  std::stable_sort(byTop.begin(), byTop.end(), [&tables](size_t a, size_t b) { return tables[a].top < tables[b].top; });
  for (size_t r : byTop) {
    auto at = std::find_if(order.begin(), order.end(), [&](const std::pair<double, int> &e) {
      return e.first > tables[r].top;
    });
    order.insert(at, {tables[r].top, -1 - static_cast<int>(r)});
  }
  std::vector<std::vector<const ZQPdfText *>> textRows;
  textRows.swap(grid.rows);

  for (const auto &entry : order) {
    grid.rows.emplace_back();
    const int rowNumber = static_cast<int>(grid.rows.size());
    if (entry.second < 0) {
      for (const TableRow::Block &b : tables[static_cast<size_t>(-1 - entry.second)].blocks) {
        if (b.text.empty()) continue;
        GridCell cell;
        lookupColumn(grid.columnEdges, b.left + 0.01, cell.firstColumn);
        cell.lastColumn = cell.firstColumn;
        lookupColumn(grid.columnEdges, b.right - 0.01, cell.lastColumn);
        cell.lastColumn = std::max(cell.lastColumn, cell.firstColumn);
        cell.row = rowNumber;
        cell.text = b.text;
        if (b.first) {
          addStyle(grid, *b.first, cell.text, b.rightToLeft);
        } else {
          GridCellStyle none;
          none.font.size = 11;
          none.font.color = -1;
          none.text = cell.text;
          grid.cellStyles.push_back(none);
        }
        closeCell(grid, cell);
      }
      continue;
    }
    const auto &row = textRows[static_cast<size_t>(entry.second)];
    grid.rows.back() = row;
    int start = 1, end = 1;
    const ZQPdfText &first = *row.front();
    lookupColumn(grid.columnEdges, first.xMin, start);
    lookupColumn(grid.columnEdges, first.xMax, end);
    GridCell cell;
    cell.firstColumn = start;
    cell.lastColumn = std::max(start, end);
    cell.row = rowNumber;
    const bool rightToLeft = isRightToLeftLine(first);
    cell.text = wideToXmlText(rightToLeft ? rightToLeftText(first.wideText) : first.wideText);
    int limit = cell.lastColumn;
    addStyle(grid, first, cell.text, rightToLeft);

    start = 1;
    end = 1;
    const ZQPdfText *before = &first;
    for (size_t k = 1; k < row.size(); ++k) {
      const ZQPdfText &text = *row[k];
      lookupColumn(grid.columnEdges, text.xMin, start);
      lookupColumn(grid.columnEdges, text.xMax, end);
      const bool rightToLeft = isRightToLeftLine(text);
      const std::string cellText = wideToXmlText(rightToLeft ? rightToLeftText(text.wideText) : text.wideText);
      const bool continues = textContinues(*before, text);
      before = &text;
      if (start > limit || (!continues && start > cell.firstColumn)) {
        // Texts apart on the page get cells of their own where the grid has
        // a column for them; the cell before ends short of it.
        cell.lastColumn = std::min(cell.lastColumn, start - 1);
        closeCell(grid, cell);
        cell.firstColumn = start;
        cell.lastColumn = std::max(start, end);
        cell.row = rowNumber;
        cell.text = cellText;
        addStyle(grid, text, cellText, rightToLeft);
      } else {
        // Texts joined left to right: a cell of several is left as it reads.
        grid.cellStyles.back().rightToLeft = false;
        if (!continues && !cell.text.empty() && !cellText.empty()) cell.text += ' ';
        cell.text += cellText;
        cell.lastColumn = std::max(cell.lastColumn, end);
      }
      limit = cell.lastColumn;
    }
    closeCell(grid, cell);
  }
  return grid;
}

void buildPageTextGrid(const ZQPdf &document, std::set<XlsxFont> &fonts, std::vector<std::string> &allCellTexts,
                       std::set<std::string> &uniqueCellTexts) {
  for (const ZQPdfPage *page : document.pages) {
    if (!page) continue;
    const PageTextGrid grid = makePageTextGrid(*page);
    for (const std::string &text : grid.cellTexts) {
      allCellTexts.push_back(text);
      uniqueCellTexts.insert(text);
    }
    fonts.insert(grid.fonts.begin(), grid.fonts.end());
  }
}
