// Excel writer, one worksheet per page: the text grid of a page (rows from the
// text lines, columns from the texts' left edges, cells from the texts).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "XlsxParts.h"

class ZQPdf;
class ZQPdfPage;
class ZQPdfText;

struct GridCell {
  int firstColumn = 1; // 1-based
  int lastColumn = 1;  // differs from firstColumn for a merged cell
  int row = 1;         // 1-based
  std::string text;    // escaped cell texts of the cell's page texts
};

// The font and cell text of the page text that began a cell. A text in the
// default font has an empty face name, size 11 and colour -1.
struct GridCellStyle {
  XlsxFont font;
  std::string text;
  bool rightToLeft = false;  // the cell is one line read right to left
};

struct TextPositionLess {
  bool operator()(const ZQPdfText *a, const ZQPdfText *b) const;
};

// The grid of one page. Holds pointers into the page's texts, so it must not
// outlive the page; it changes nothing in the page.
struct PageTextGrid {
  std::set<const ZQPdfText *, TextPositionLess> orderedTexts;
  std::set<double> leftEdges;
  std::vector<std::vector<const ZQPdfText *>> rows;
  std::vector<double> columnEdges;
  std::vector<GridCell> cells;
  std::vector<GridCellStyle> cellStyles; // one per cell
  std::vector<std::string> cellTexts;    // final text of each cell
  std::set<XlsxFont> fonts;              // fonts that begin a cell, default excepted

  int rowCount() const { return static_cast<int>(rows.size()); }
  // Edges less one; -1 without edges.
  int columnCount() const { return static_cast<int>(columnEdges.size()) - 1; }
};

PageTextGrid makePageTextGrid(const ZQPdfPage &page);

// Runs makePageTextGrid over every page: appends every cell text to
// allCellTexts, inserts them into uniqueCellTexts and the grids' fonts into fonts.
void buildPageTextGrid(const ZQPdf &document, std::set<XlsxFont> &fonts, std::vector<std::string> &allCellTexts,
                       std::set<std::string> &uniqueCellTexts);
