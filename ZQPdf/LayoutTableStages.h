// Shared records and helpers of the table detection stages that read tables
// from how texts line up. detectTextTables (LayoutTableText.cpp) runs the
// stages in this order, each in its own file:
// The ruled grids come first, from the captured rectangles (LayoutTables.cpp:
// rules, their crossings, outlines traced through them, cells).
//   LayoutTableFigures.cpp     ruled grids that are charts or figures dropped
//   LayoutTableBoxes.cpp       cell boxes standing apart inside a frame
//   LayoutTableCells.cpp       words into the cells of ruled tables
//   LayoutTableSplitBodies.cpp ruled cells holding aligned rows split
//   LayoutTableHeadFills.cpp   a ruled head whose rows fills set apart split
//   LayoutTableHeaders.cpp     short ruled tables and header boxes continued
//                              downward through the rows lining up with them
//   LayoutTableAlignment.cpp   tables read between rules and inside boxes
// LayoutTableLines.cpp holds the words and lines they all read.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "LayoutTableText.h"
#include "LayoutTables.h"
#include "ZQPdf.h"

namespace tabletext {

// ---- Thresholds shared by the stages ----

// A word reaching this far (points) past a column edge on both sides crosses it.
constexpr double kCrossTolerance = 1.0;
// Words this far (points) outside a table's sides still belong to it.
constexpr double kSideTolerance = 3.0;
// A header holds at most this many lines.
constexpr size_t kMaxHeaderLines = 5;
// A gap between columns (a river) is at least this wide: so many points, and
// this share of the line height when that is more (minRiverWidth).
constexpr double kMinRiverPoints = 3.0;
constexpr double kMinRiverShare = 0.35;
// Lines count as at least this high (points) when measured.
constexpr double kMinLineHeight = 1.0;
// Coordinates beyond this (points) are refused like non-numbers.
constexpr double kMaxCoordinate = 1e6;

// A table has at least two columns, given by at least this many edges (its
// sides and one between); a row of a table fills at least two of them.
constexpr size_t kMinColumnEdges = 3;
constexpr int kMinFilledColumns = 2;

// ---- Words and lines (LayoutTableLines.cpp) ----

double median(std::vector<double> v);
bool finite(double v);
double wordMid(const Word &w);
// Some word of the text is set sideways.
bool turned(const ZQPdfText &t);
double lineHeightOf(const std::vector<const Line *> &lines);
double minRiverWidth(double lineHeight);
// Column of x among the edges (left, inner..., right): the column holding it,
// the first or last for points outside.
int columnAt(const std::vector<double> &edges, double x);
bool crossesEdge(const std::vector<double> &edges, const Word &w);
bool lineCrosses(const std::vector<double> &edges, const Line &line);
std::vector<char> filledColumns(const Line &line, const std::vector<double> &edges);
int count(const std::vector<char> &f);
// Pieces of a line separated by gaps of at least minGap.
std::vector<std::pair<double, double>> fragments(const Line &line, double minGap);
// The line's first word in the column starts with a lower-case letter.
bool startsLowerCase(const Line &line, const std::vector<double> &edges, size_t column);
// Some word of the row holds a digit.
bool hasFigure(const std::vector<const Line *> &row);
// Words of the line in the column.
int wordsIn(const Line &line, const std::vector<double> &edges, size_t column);
// Words of a text: its words, or the whole text when it has none.
void appendWords(ZQPdfText *t, std::vector<Word> &out);
std::vector<const Line *> pointers(const std::vector<Line> &lines);
// Lines of a set of words (the words of the texts they come from).
std::vector<Line> linesOfWords(const std::vector<Word> &words);
std::wstring wordText(const Word &w);
std::vector<char> rowColumns(const std::vector<const Line *> &row, const std::vector<double> &edges);

// ---- Grids ----

struct GridCell {
  int r0 = 0, r1 = 1, c0 = 0, c1 = 1; // half-open ranges of rows and columns
  std::vector<Word> words;
  int fillColor = 0, borderColor = 0;
  bool hasFill = false;
};

struct Grid {
  std::vector<double> xs, ys;
  std::vector<GridCell> cells;
  // Words of texts the cells took that lie wholly beside the grid (a line of
  // running text wrapped beside the table, joined to a cell's words): they stay
  // out of the table.
  std::vector<Word> beside;
};

// Where the entries of each column lie: the span of the words whose middle
// falls in it (empty, lo > hi, for a column without any).
using Extents = std::vector<std::pair<double, double>>;

// Rows continuing a table downward from startY between left and right.
struct Continuation {
  std::vector<Line> lines;                        // the parts inside, top to bottom
  std::vector<std::vector<const Line *>> rows;    // grouped
  std::vector<double> edges;
  double bottom = 0;
  bool opened = false;  // a rule under the start opens the rows ...
  double openedAt = 0;  // ... at this y
};

// ---- Page state ----

struct PageWork {
  ZQPdfPage &page;
  const PageRules &rules;
  std::unordered_map<ZQPdfText *, std::vector<ZQPdfText *>> pieces; // texts cut into cells
  std::unordered_set<ZQPdfText *> placed;                           // texts given to new tables
  TableTrace *trace = nullptr;                                      // candidates, when asked
  int pageNumber = 0;

  // Flow lines of the page: texts in no table, upright.
  std::vector<Line> flowLines() const;

  // Something drawn inside the box that a table does not hold: slanted lines
  // or pictures cut from the drawing (a figure), or, for a table read from its
  // texts, a vertical rule through its rows. With the cells of a ruled table,
  // only pictures on its borders count, two or more (a cell may hold an icon,
  // a figure's arrowheads sit on its lines). (LayoutTableFigures.cpp)
  bool drawingInside(double x0, double y0, double x1, double y1, bool verticalRules,
                     const ZQPdfTable *ruled = nullptr) const {
    return drawingInside(x0, y0, x1, y1, verticalRules, ruled, nullptr);
  }
  // The same, naming in reason what was found.
  bool drawingInside(double x0, double y0, double x1, double y1, bool verticalRules, const ZQPdfTable *ruled,
                     const char **reason) const;

  // A grid read from texts whose vertical rules through its rows each stand
  // in a gap between the entries of two neighbouring columns, crossing no
  // word: they are its column edges, and the grid's edges move onto them.
  // False (with the reason) when a vertical rule runs through its rows
  // elsewhere. (LayoutTableFigures.cpp)
  bool rulesOnColumnGaps(Grid &g, const char **reason = nullptr) const;

  // A horizontal rule between y0 and y1 (exclusive) covering at least share
  // of [left, right]; its y, or NaN.
  double ruleBetween(double left, double right, double y0, double y1, double share) const;

  // Records a candidate block and what the stage made of it (when tracing).
  void note(const char *stage, double x0, double y0, double x1, double y1, bool kept, const char *reason) const {
    if (trace)
      trace->entries.push_back({pageNumber, x0, y0, x1, y1, stage, kept, reason});
  }
};

// Stage names of the trace.
constexpr const char *kStageFigures = "figures";
constexpr const char *kStageCells = "cells";
constexpr const char *kStageSplit = "split bodies";
constexpr const char *kStageHeaders = "headers";
constexpr const char *kStageAlignment = "alignment";
constexpr const char *kStageBoxes = "boxes apart";

// ---- Words into cells (LayoutTableCells.cpp) ----

// Inserts an edge into a sorted list of positions, widening the ranges of
// the cells that span it; returns its index.
int insertEdge(std::vector<double> &edges, std::vector<GridCell> &cells, double v, bool columns);
Extents columnExtents(const std::vector<double> &edges, const std::vector<Word> &words);
Extents columnExtents(const std::vector<double> &edges, const std::vector<const Line *> &lines);
// Cells of one row of lines: each word goes to the column holding its middle.
// With the extents of the columns' entries (a header over the rows), each
// piece of the lines goes to the columns whose entries it stands over, one
// cell over all of them when there are several.
void appendRowCells(Grid &g, int row, const std::vector<const Line *> &lines, const Extents *entries = nullptr,
                    double minGap = 0);
// Writes the grid into the table: one cell record per grid cell (the parts of
// a cell over several rows each a record, as the ruled cells are), texts cut
// where their words fall into different cells.
void writeGrid(PageWork &work, ZQPdfTable &table, Grid &g);
// A table whose rules across, above and under it, run on past its outer
// vertical rules has columns there too; true when the grid grew.
bool openSides(const PageWork &work, Grid &g);
// Ruled tables from firstTable to ruledEnd: words to the cells holding them,
// cells holding aligned rows split, short tables continued downward.
void completeRuledTables(PageWork &work, size_t firstTable, size_t ruledEnd);
// Cut texts: the pieces take the places of the texts in the page's list and
// in the cells naming them.
void replaceCutTexts(PageWork &work);
// A picture at least this large (points) may be a frame.
constexpr double kMinFrameWidth = 30;
constexpr double kMinFrameHeight = 20;
// Texts of the flow that join words inside a frame (a picture, a filled box
// drawn as one, holding words of two lines or more: a table floating in
// running text) to words wholly beside it, a gap apart (the text wrapped round
// it), cut at its sides: each part a text of its own, with its words' box and
// baseline.
void cutTextsAtFrames(PageWork &work);

// ---- Splitting ruled bodies (LayoutTableSplitBodies.cpp) ----

// Splits each row of the grid whose cells hold several rows of text aligned
// in columns; true when any row was split.
bool splitAlignedCells(const PageWork &work, Grid &g);

// ---- Continuing headers (LayoutTableHeaders.cpp) ----

// The rows of a table's head under the grid's last row down to bottom: its
// lines parted into rows at the rules between them (one row without rules),
// each row's pieces over the columns whose entries they stand over (with the
// entries, else each word over the column holding it); a head stands over the
// heads of the rows under it too. A head cell reaches down through the rows
// under it that leave its columns empty where no rule parts them.
// With fill edges (fillEdges), a colour changing between two lines of the head
// parts its rows too, where no word of a line reaches over the change, and a
// head cell whose words reach up over such a part into an empty cell takes it.
void appendHeadRows(Grid &g, double bottom, const std::vector<const Line *> &head, const Extents *entries,
                    double minGap, const PageRules *rules, const std::vector<HRule> *fillEdges = nullptr);
// The stretches along which the colour the page's fills show changes from above
// to below, inside the box (a white fill shows as none): top to bottom, then
// left to right. None where the box holds too many fills (a drawing).
std::vector<HRule> fillEdges(const PageRules &rules, double left, double top, double right, double bottom);
// The first row of a ruled grid holding a head of several lines, whose rows
// the fills behind them set apart (no rules between them): those rows, each
// head over the columns under it (appendHeadRows). True when it was split.
bool splitHeadByFills(const PageWork &work, Grid &g);
// The part of a line inside [left, right]; false when a word reaches over a side.
bool partInside(const Line &line, double left, double right, Line &out);
// Header lines fit the columns that the body's gaps give.
bool headerFits(const std::vector<const Line *> &header, const std::vector<const Line *> &body,
                const std::vector<double> &edges);
// Reads the rows under a table's header or first rows: lines from startY
// down within [left, right] until a rule across, a wide gap or a line that no
// longer lines up. Edges of more than one column (from rules) hold every
// line; without, the columns come from the gaps through the rows. With
// openAllowed, a rule a gap under startY may open rows that a rule closes.
// When not read, reason (when given) says why.
bool continueDown(const PageWork &work, double left, double right, double startY, std::vector<double> edges,
                  const std::vector<const Line *> &header, Continuation &out, const char **reason = nullptr,
                  bool openAllowed = false);
// Appends the continuation's rows to the grid, under its last row.
void appendContinuation(Grid &g, const Continuation &cont);
// A ruled table of one or two rows continued by the rows under it; true when
// it grew.
bool continueShortTable(const PageWork &work, Grid &g);
// Lines over a ruled table between its top rule and a rule across it above,
// whose pieces stand over its columns: its head, joined to the grid as rows
// (appendHeadRows); true when they were.
bool joinHeadAbove(PageWork &work, Grid &g);
// A box round a header that rows under it line up with, read as a table;
// true when it was.
bool continueHeaderBox(PageWork &work, ZQPdfTable &box, double left, double top, double right, double bottom,
                       const std::vector<Line> &inside);
// Two rules round a header of at most kMaxHeaderLines lines with rows under
// it, read as a table; true when they were (the table is added to the page).
bool continueRuledHeader(PageWork &work, const HRule &top, double headBottom, const std::vector<Line> &head);

// ---- Tables from text alignment (LayoutTableAlignment.cpp) ----

std::vector<std::vector<const Line *>> groupRows(const std::vector<const Line *> &lines,
                                                  const std::vector<size_t> &starts);
// The boundary between two rows: halfway between them.
double rowBoundary(const std::vector<const Line *> &above, const std::vector<const Line *> &below);
bool readsAsProse(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges);
// Edges of the columns of body lines within [left, right] from the gaps that
// run through all of them; just the two sides when there is no such gap.
std::vector<double> riverEdges(const std::vector<const Line *> &lines, double left, double right);
// A column of the edges under two pieces of the head's last line, whose body
// lines all leave a gap between their words somewhere between those pieces (a
// figure set against the right of its column beside a note set against the
// left of the next, too close for a river), becomes two, parted in the widest
// such gap, when each side has entries in enough lines under its piece.
void partColumnsUnderHead(std::vector<double> &edges, const Line &head, const std::vector<const Line *> &body);
bool bodyReadsAsTable(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges,
                      bool edgesFromRules, const char **reason = nullptr);
void dropTrailingSingles(std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges);
// Lines wholly inside a box (words within the sides); false when a line
// reaches over a side.
bool linesInside(const std::vector<Line> &flow, double left, double top, double right, double bottom,
                 std::vector<Line> &out);
// A box whose ruled cells cover only its top (a header boxed inside it) and
// whose lines, those cells' texts with them, read as a table: the box is to be
// read from its lines instead. The cells' texts are left unplaced when it is.
bool readsAsBoxOfRows(PageWork &work, const ZQPdfTable &table);
// Outlines that were no tables: a box holding rows aligned in columns, or a
// box round a header that rows under it line up with.
void readOutlinedBoxes(PageWork &work, size_t firstTable, size_t ruledEnd);
// Tables between horizontal rules of one width.
void readBetweenRules(PageWork &work);

// ---- Rejecting figures and chart grids (LayoutTableFigures.cpp) ----

// Ruled grids whose cells are nearly all empty (a chart's gridlines) or that
// hold a figure's lines are no tables.
void dropFigureGrids(PageWork &work, size_t firstTable, size_t ruledEnd);
// A ruled table's cells go and their texts leave it; it is no table.
void dropRuledTable(ZQPdfTable &table);

// ---- Cell boxes standing apart (LayoutTableBoxes.cpp) ----

// Outlined frames whose rules inside are boxes standing apart in rows and
// columns, a little off each other and off the frame, every word inside the
// frame in a box: a table of the frame's box, a cell per box (its box kept in
// the cell). The tables detection drew inside such a frame go. Added after
// the ruled tables, whose stages they skip.
void readBoxGrids(PageWork &work);

} // namespace tabletext
