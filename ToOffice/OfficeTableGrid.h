// The regular grid of a detected table for the Office writers: every grid
// position belongs to at most one block, blocks never overlap, and every
// text of every cell lands in exactly one block.
#pragma once
#include <vector>

class ZQPdfText;
struct ZQPdfTable;
struct ZQPdfTableCell;

// One cell of the grid, possibly merged over several rows and columns.
struct OfficeTableBlock {
  int row = 1, column = 1;         // 1-based top-left position
  int rowSpan = 1, columnSpan = 1; // at least 1
  const ZQPdfTableCell *cell = nullptr;   // the first record of the block (fill, font)
  std::vector<ZQPdfText *> texts;         // texts of all records folded in, each once
  bool sameFill = true;                   // every record folded in is filled as the first
};

struct OfficeTableGrid {
  int rows = 0, columns = 0;
  std::vector<double> columnWidths; // points, one per column
  std::vector<double> rowHeights;   // points, one per row
  std::vector<OfficeTableBlock> blocks; // by top row, then left column
  std::vector<int> owners;              // rows * columns block numbers, -1 where no cell lies
  std::vector<int> recordBlocks;        // per record of table.cells, the block it was laid in

  // The block number at a 1-based position, -1 when none.
  int owner(int row, int column) const { return owners[(row - 1) * columns + (column - 1)]; }
};

// Lays the table's cell records onto a grid. A record marked as the lower
// part of a cell split over rows covers its own row only and is folded into
// the block above it. Records that overlap are folded into one block that
// covers both (repeated until nothing overlaps). Rows and columns that no
// record covers are left out. Widths and heights come from the records' edges.
OfficeTableGrid makeOfficeTableGrid(const ZQPdfTable &table);

// Joins every row in which no block starts and no position is empty (each of
// its positions covered by a block from a row above) to the row above it: its
// height is added to that row's and the blocks over it lose a row. A reader
// has no cell to hold in such a row, and LibreOffice lays a table with one
// out of place.
void joinCoveredRows(OfficeTableGrid &grid);

// Splits a row at a rule the PDF draws across it between its edges, where the
// rule runs along three quarters of a block over that row or more: such a
// block becomes two, each with the texts on its side of the rule; the other
// blocks over the row reach over both parts. A rule that is the top or bottom
// of a box drawn inside the row parts nothing. The table gives the grid's
// place and rules; a row crossed by no such rule stays whole.
void splitRowsAtRules(OfficeTableGrid &grid, const ZQPdfTable &table);

// The grid lines of the table on the page (xs left to right, ys top to
// bottom, points), laid from its corner by the records' whole-point sizes and
// each moved onto the middle of the PDF's rules along it: a line takes the
// place of the rules along the most length of the block sides on it. A side
// counts for the nearest rule within reach that runs along half of it or
// more, else for the rule tableRuleAlong finds from pieces; rules within half
// a point across are at one place. A line along no rule stays, and so does
// one the move would leave a column or row less than a point from its
// neighbour (or less than its size, for a narrower one), together with that
// neighbour.
struct OfficeGridLines {
  std::vector<double> xs, ys;
};
OfficeGridLines gridLinesOnRules(const OfficeTableGrid &grid, const ZQPdfTable &table);

// Sets the grid's column widths and row heights from gridLinesOnRules and the
// table's corner and size from its outer lines.
void layEdgesOnRules(OfficeTableGrid &grid, ZQPdfTable &table);
