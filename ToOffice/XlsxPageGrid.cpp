#include "XlsxPageGrid.h"

#include <algorithm>
#include <cmath>

#include "NumberFormat.h"
#include "OfficePackage.h"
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

void addStyle(PageTextGrid &grid, const ZQPdfText &text, const std::string &cellText) {
  GridCellStyle style;
  style.text = cellText;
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

PageTextGrid makePageTextGrid(const ZQPdfPage &page) {
  PageTextGrid grid;
  for (const ZQPdfText *text : page.texts) {
    if (!text) continue;
    grid.orderedTexts.insert(text);
    if (!std::isnan(text->xMin)) grid.leftEdges.insert(text->xMin);
  }
  if (grid.orderedTexts.empty()) return grid;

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
  const double rightEdge = std::max(page.width, rightmost + 0.1);

  std::set<double> edges = grid.leftEdges;
  if (!std::isnan(rightEdge)) edges.insert(rightEdge);
  for (double v : edges) {
    if (grid.columnEdges.empty() || v - grid.columnEdges.back() >= kMinColumnGap) grid.columnEdges.push_back(v);
  }

  for (size_t r = 0; r < grid.rows.size(); ++r) {
    const auto &row = grid.rows[r];
    const int rowNumber = static_cast<int>(r) + 1;
    int start = 1, end = 1;
    const ZQPdfText &first = *row.front();
    lookupColumn(grid.columnEdges, first.xMin, start);
    lookupColumn(grid.columnEdges, first.xMax, end);
    GridCell cell;
    cell.firstColumn = start;
    cell.lastColumn = std::max(start, end);
    cell.row = rowNumber;
    cell.text = wideToXmlText(first.wideText);
    int limit = cell.lastColumn;
    addStyle(grid, first, cell.text);

    start = 1;
    end = 1;
    const ZQPdfText *previous = &first;
    for (size_t k = 1; k < row.size(); ++k) {
      const ZQPdfText &text = *row[k];
      lookupColumn(grid.columnEdges, text.xMin, start);
      lookupColumn(grid.columnEdges, text.xMax, end);
      const std::string cellText = wideToXmlText(text.wideText);
      const bool continues = textContinues(*previous, text);
      previous = &text;
      if (start > limit || (!continues && start > cell.firstColumn)) {
        // Texts apart on the page get cells of their own where the grid has
        // a column for them; the cell before ends short of it.
        cell.lastColumn = std::min(cell.lastColumn, start - 1);
        closeCell(grid, cell);
        cell.firstColumn = start;
        cell.lastColumn = std::max(start, end);
        cell.row = rowNumber;
        cell.text = cellText;
        addStyle(grid, text, cellText);
      } else {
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
