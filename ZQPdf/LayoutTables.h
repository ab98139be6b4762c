// Layout pass: tables found from the ruled rectangles of the graphics pass.
#pragma once
#include <cstddef>
#include <set>
#include <vector>

#include "GfxCapture.h"
#include "ZQPdfTable.h"

class ZQPdf;
class ZQPdfPage;

// One candidate block that table detection weighed, for tracing: where it
// lies, the stage that decided, whether it became (or stayed) a table, and why.
struct TableTraceEntry {
  int page = 0; // 1-based
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const char *stage = "";
  bool kept = false;
  const char *reason = "";
};
struct TableTrace {
  std::vector<TableTraceEntry> entries;
};

// Working state of one table detection on a page.
struct TableGrid {
  std::vector<TableCrossPoint> crossPoints;      // crossings after merging
  std::vector<pdfcore::GfxRuleRecord> rules;     // working copies of the captures
  std::vector<pdfcore::GfxRuleRecord> horizontalRules;
  std::vector<pdfcore::GfxRuleRecord> verticalRules;
  std::vector<TableCrossPoint> candidatePoints;  // before merging
  std::vector<TableCrossPoint> cornerPoints;     // exactly two arms, corner set
  std::vector<TableCrossPoint> alignedPoints;    // moved onto grid positions
  std::set<int> xPositions;
  std::set<int> yPositions;
};

// Finds the tables of model->pages[pageIndex] from capturedRules (the
// settings' captured rectangles) and the page's texts: valid tables get
// cells, and tables ruled only in part are read from how their texts line up
// (tabletext::detectTextTables). Texts placed in cells move from the page's
// texts to its tableTexts (the cells point at them), and one- or four-segment
// vector paths that a single table already shows are removed. Dropped records
// get kind 0 in capturedRules. Does nothing for a null model or an index
// outside the pages. A page with more rectangles or crossings than the
// detection's limits gets no tables.
void detectTables(ZQPdf *model, int pageIndex,
                  std::vector<pdfcore::GfxRuleRecord> &capturedRules);

// Both valid, inner's box wholly inside outer's, apart from its sides: a table
// drawn in a cell of another.
bool tableInside(const ZQPdfTable &inner, const ZQPdfTable &outer);

// Gives each valid table from page->tables[firstTable] on the rules drawn
// within its box, but for those of a table inside it: the bars (thin filled
// rectangles and stroked lines) and the sides of outlined boxes of the captured
// rectangles, with their thickness
// (a box side takes the width of a stroked path along it, else 1) and colour.
void collectTableRules(ZQPdfPage &page, size_t firstTable, const std::vector<pdfcore::GfxRuleRecord> &captured);

// Gives each cell of the valid tables from page.tables[firstTable] on the fill
// the page shows over it: of the filled boxes of captured (kind 3), the last
// drawn over each point shows there, and the cell takes the colour that shows
// over nearly all of it a little inside its sides. A cell over which no fill,
// white, or fills of several colours show has none.
void setCellFills(ZQPdfPage &page, size_t firstTable, const std::vector<pdfcore::GfxRuleRecord> &captured);

// The steps that turn the captured rectangles into grid points, in the order
// detectTables runs them. Exposed for tests.
void collectRules(TableGrid &grid, std::vector<pdfcore::GfxRuleRecord> &captured);
void snapRulesToRects(TableGrid &grid);
void classifyRules(TableGrid &grid);
bool countVerticalTouches(const TableGrid &grid, const pdfcore::GfxRuleRecord &horizontal);
bool countHorizontalTouches(const TableGrid &grid, const pdfcore::GfxRuleRecord &vertical);
void pruneRules(TableGrid &grid);
void findCrossPoints(TableGrid &grid); // prunes first
void dedupCrossPoints(TableGrid &grid);
void collectGridPositions(TableGrid &grid);
void alignCrossPoints(TableGrid &grid);
// Sets corner and returns true when the point has exactly two arms.
bool isCornerPoint(TableCrossPoint &point);
// All of the above; false when the page exceeds the detection's limits (the
// grid then holds no points).
bool buildTableGrid(TableGrid &grid, std::vector<pdfcore::GfxRuleRecord> &captured);
