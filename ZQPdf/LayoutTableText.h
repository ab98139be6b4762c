// Layout pass: tables that rules outline only in part, read from how their
// texts line up (rows from baselines, columns from rules or from the gaps
// that run through every row).
#pragma once
#include <cstddef>
#include <vector>

#include "GfxCapture.h"

struct TableTrace;

class ZQPdfPage;
class ZQPdfText;
struct ZQPdfTable;

namespace tabletext {

// A straight rule of the page: horizontal (y, x0 to x1) or vertical (x, y0 to
// y1), from bars and the sides of outlined boxes, pieces on one line joined.
struct HRule {
  double x0 = 0, x1 = 0, y = 0;
};
struct VRule {
  double x = 0, y0 = 0, y1 = 0;
};
// A filled box of the page: its sides and colour (r | g<<8 | b<<16).
struct FillBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int color = 0;
};
// A bar or an outlined box as drawn: its box (an outline's sides are its
// strokes' middle lines, no thicker).
struct DrawnRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool outline = false;
};
struct PageRules {
  std::vector<HRule> horizontal; // by y, then x0
  std::vector<VRule> vertical;   // by x, then y0
  std::vector<FillBox> fills;    // in drawing order
  std::vector<DrawnRect> drawn;  // bars and outlines, in drawing order
};

// White bars on no coloured fill among the captured rectangles: invisible
// borders (a word processor's hidden cell edges), no rules. None are when
// there are too many pairs of white bars and fills to check.
std::vector<char> invisibleBars(const std::vector<pdfcore::GfxRuleRecord> &captured);

// The visible rules of the captured rectangles, read before table detection
// marks any of them dropped; the invisible bars (invisibleBars) are left out.
// The filled boxes come with them.
PageRules pageRules(const std::vector<pdfcore::GfxRuleRecord> &captured, const std::vector<char> &invisible);

// One word of a text line: a word of a page text (index into its words), or
// the whole text (index -1) when it has no words.
struct Word {
  double x0 = 0, x1 = 0;
  ZQPdfText *text = nullptr;
  int index = -1;
};

// Words sharing a baseline, left to right.
struct Line {
  double top = 0, bottom = 0, baseline = 0, x0 = 0, x1 = 0;
  std::vector<Word> words;
  double height() const { return bottom - top; }
};

// The lines of the given texts, top to bottom. Texts set upright only; the
// others are left out and counted in rotated when it is given.
std::vector<Line> makeLines(const std::vector<ZQPdfText *> &texts, size_t *rotated = nullptr);

// Free gaps shared by every line within [left, right], at least minWidth wide,
// with words on both sides: the gaps between columns, left to right.
std::vector<std::pair<double, double>> rivers(const std::vector<const Line *> &lines, double left, double right,
                                              double minWidth);

// Lines into table rows, given the column edges (left edge, inner edges, right
// edge). A line starts a row unless it carries on the row above: it fills
// fewer of the columns than the row's first line and none that line does not,
// and, where row gaps stand out from line gaps, it follows at a line gap;
// elsewhere it leaves the row's first filled column empty. Returns the index
// of each row's first line.
std::vector<size_t> rowStarts(const std::vector<const Line *> &lines, const std::vector<double> &edges);

// Finds the tables of the page that rules outline only in part, after the ruled
// tables from firstTable on have their cells: splits ruled cells holding rows
// aligned in columns, continues short ruled tables and ruled headers downward
// through the rows that line up with them, and reads tables between horizontal
// rules and inside boxes. Texts placed in tables get inTable; a text whose
// words fall into several cells is cut into one text per cell.
// With a trace, each candidate block is recorded there with the stage and
// reason that kept or dropped it (pageNumber names the page).
void detectTextTables(ZQPdfPage &page, size_t firstTable, const PageRules &rules, TableTrace *trace = nullptr,
                      int pageNumber = 0);

} // namespace tabletext
