// Detected tables, their cells and grid points.
#pragma once
#include <vector>

#include "ZQPdfGraphicPath.h"

class ZQPdfText;

// A grid point of table detection; plain record.
struct TableCrossPoint {
  enum { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

  double x = 0, y = 0;
  bool arms[4] = {false, false, false, false}; // left, right, up, down
  bool matched = false; // merged into another point
  bool corner = false;  // a table corner (exactly two arms)
};

// One cell; plain record held by value in ZQPdfTable::cells.
// texts does not own its texts: the page does (ZQPdfPage::tableTexts), and
// copies of a cell refer to the same texts.
struct ZQPdfTableCell {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // left, top, right, bottom
  int row = 1;    // 1-based
  int column = 1; // 1-based
  double width = 0;
  double height = 0;
  int columnSpan = 1;
  int rowSpan = 1;
  std::vector<ZQPdfText *> texts; // not owned
  int fillColor = 0;   // r | g<<8 | b<<16, valid when hasFill
  int borderColor = 0; // r | g<<8 | b<<16
  bool hasFill = false;
  bool mergeFirst = false; // first part of a cell split at a grid line
  bool mergeNext = false;  // later part of such a split cell
  // The box the PDF draws round the cell inside its place, apart from the
  // boxes of its neighbours and from the table's frame (a table of separate
  // cell boxes): the middle lines of its sides. None when boxX1 <= boxX0.
  double boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;
};

// A rule the PDF draws inside a table: a horizontal or vertical line; plain
// record held by value in ZQPdfTable::rules.
struct ZQPdfTableRule {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // its middle line, points (x0 <= x1, y0 <= y1)
  double width = 0;                      // thickness, points
  int color = 0;                         // r | g<<8 | b<<16
  int style = kSolidLine;                // ZQPdfLineStyle
};

// A detected table; plain record held by value in ZQPdfPage::tables.
struct ZQPdfTable {
  std::vector<ZQPdfTableCell> cells;
  std::vector<ZQPdfTableRule> rules; // the lines drawn on its grid
  std::vector<TableCrossPoint> gridPoints;
  double width = 0;
  double height = 0;
  double x = 0; // left
  double y = 0; // top
  int rowCount = 0;
  int columnCount = 0;
  bool isTable = true; // cleared by validation
};

// How far from its middle line a line of a writer's lies on the rule: its half
// width and a point, at least 2.5 points.
inline double tableRuleReach(const ZQPdfTableRule &rule) { return rule.width / 2 + 1 > 2.5 ? rule.width / 2 + 1 : 2.5; }

// The rule of the table drawn along a side of a box, from (x0, y0) to (x1, y1)
// (a horizontal or vertical line): one running the same way, within its half
// width and a little of the side, along at least half of it, or else the
// longest of such rules that together run along half of it or more (a side of
// a merged cell drawn a row or a column at a time); null when the PDF draws no
// rule there.
const ZQPdfTableRule *tableRuleAlong(const ZQPdfTable &table, double x0, double y0, double x1, double y1);

// A cell side a writer draws as a border: the line it lies on (y across, x upright)
// and its stretch along that line, points.
struct ZQPdfTableSide {
  bool across = true;
  double at = 0, from = 0, to = 0;
};

// The stretches of the table's rules that no drawn side covers, at least 3 points long,
// each as a rule of its own (the rule's width and colour): a rule under a head spanning
// several columns, one inside a cell merged from the detected ones, one cut short
// between columns. Table detection takes such lines out of the page's paths, so a
// writer draws them where the PDF has them.
std::vector<ZQPdfTableRule> tableRulesOffSides(const ZQPdfTable &table, const std::vector<ZQPdfTableSide> &drawn);
