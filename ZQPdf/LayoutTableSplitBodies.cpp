// Table stage: splitting ruled bodies. A ruled cell (or a row of them) that
// holds several rows of text aligned in columns becomes those rows and
// columns; a header cell over columns found from gaps splits with them.
#include <algorithm>
#include <cmath>
#include <set>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// Ruled columns hold when at most one line in this many reaches over them (a
// long entry may run into an empty neighbour).
constexpr size_t kCrossingLinesPer = 4;
// Rows of figures, not the wrapped labels of a header: at least this many
// rows, this many of them with a figure ...
constexpr size_t kMinSplitRows = 3;
constexpr size_t kMinFigureRows = 2;
// ... or two rows with figures that fill this many columns each.
constexpr int kTwoRowColumns = 3;
// A grid edge matches a position within this (points).
constexpr double kEdgeSlack = 0.01;

// The cells of row r of the grid and their words; false when a cell reaches
// into the row from other rows (the row then stays whole).
bool rowBand(const Grid &g, size_t r, std::vector<size_t> &band, std::vector<Word> &words) {
  bool whole = true;
  for (size_t i = 0; i < g.cells.size(); ++i) {
    const GridCell &c = g.cells[i];
    if (c.r0 > static_cast<int>(r) || c.r1 <= static_cast<int>(r))
      continue;
    if (c.r1 - c.r0 != 1)
      whole = false;
    band.push_back(i);
    words.insert(words.end(), c.words.begin(), c.words.end());
  }
  return whole;
}

// Rows of figures, not the wrapped labels of a header.
bool enoughFigureRows(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  size_t withFigures = 0;
  for (const auto &row : rows)
    withFigures += hasFigure(row) ? 1 : 0;
  bool enough = rows.size() >= kMinSplitRows && withFigures >= kMinFigureRows;
  if (rows.size() == 2) {
    enough = withFigures == 2;
    for (const auto &row : rows)
      if (count(filledColumns(*row.front(), edges)) < kTwoRowColumns)
        enough = false;
  }
  return enough;
}

// The rows and columns the lines of a band read as.
struct BandRows {
  std::vector<double> edges;
  std::vector<std::vector<const Line *>> rows;
  bool fromRules = false;
  double left = 0, right = 0;
};

// Reads the band's lines as rows in columns. The columns are the grid's (the
// rules above or below); a band that is one cell and whose lines do not keep
// within them takes its columns from the gaps through its lines, and from the
// head's last line over them (head, when there is one). False (with the
// reason) when they do not read as rows of a table.
bool readBandRows(const Grid &g, const std::vector<size_t> &band, const std::vector<const Line *> &lp,
                  const Line *head, BandRows &out, const char *&reason) {
  int c0 = g.cells[band.front()].c0, c1 = g.cells[band.front()].c1;
  for (size_t i : band) {
    c0 = std::min(c0, g.cells[i].c0);
    c1 = std::max(c1, g.cells[i].c1);
  }
  out.left = g.xs[static_cast<size_t>(c0)];
  out.right = g.xs[static_cast<size_t>(c1)];
  std::vector<double> edges(g.xs.begin() + c0, g.xs.begin() + c1 + 1);
  // Ruled columns hold when few lines reach over them.
  bool fromRules = edges.size() >= kMinColumnEdges;
  if (fromRules) {
    size_t crossing = 0;
    for (const Line *l : lp)
      crossing += lineCrosses(edges, *l) ? 1 : 0;
    fromRules = crossing * kCrossingLinesPer <= lp.size();
  }
  if (!fromRules) {
    if (band.size() != 1) {
      reason = "lines run over the ruled columns";
      return false;
    }
    edges = riverEdges(lp, out.left, out.right);
    if (head)
      partColumnsUnderHead(edges, *head, lp);
  }
  if (edges.size() < kMinColumnEdges) {
    reason = "no gaps through its lines to make columns";
    return false;
  }
  out.rows = groupRows(lp, rowStarts(lp, edges));
  if (!enoughFigureRows(out.rows, edges)) {
    reason = "too few rows with figures (wrapped header labels)";
    return false;
  }
  if (!bodyReadsAsTable(out.rows, edges, fromRules, &reason))
    return false;
  if (readsAsProse(out.rows, edges)) {
    reason = "reads as prose";
    return false;
  }
  out.edges = edges;
  out.fromRules = fromRules;
  return true;
}

// The cell cut into one part per row and column of the band.
void cutCell(const Grid &g, const GridCell &cell, const std::vector<std::vector<const Line *>> &rows,
             std::vector<GridCell> &parts) {
  GridCell model = cell;
  model.words.clear();
  for (size_t k = 0; k < rows.size(); ++k) {
    const int top = cell.r0 + static_cast<int>(k), bottom = top + 1;
    for (int c = cell.c0; c < cell.c1; ++c) {
      GridCell part = model;
      part.r0 = top;
      part.r1 = bottom;
      part.c0 = c;
      part.c1 = c + 1;
      for (const Line *l : rows[k])
        for (const Word &w : l->words) {
          const double mid = wordMid(w);
          const bool inCell = std::find_if(cell.words.begin(), cell.words.end(), [&](const Word &o) {
                                return o.text == w.text && o.index == w.index;
                              }) != cell.words.end();
          if (inCell && (c == cell.c0 || mid >= g.xs[static_cast<size_t>(c)]) &&
              (c + 1 == cell.c1 || mid < g.xs[static_cast<size_t>(c) + 1]))
            part.words.push_back(w);
        }
      parts.push_back(std::move(part));
    }
  }
}

// New edges for the band's rows (and columns from gaps), then the cells of
// each new row in place of the band's cells.
void splitBand(Grid &g, const std::vector<size_t> &band, const BandRows &read, std::set<double> &riverXs) {
  const auto &rows = read.rows;
  std::vector<double> bounds;
  for (size_t k = 1; k < rows.size(); ++k)
    bounds.push_back(rowBoundary(rows[k - 1], rows[k]));
  for (double y : bounds)
    insertEdge(g.ys, g.cells, y, false);
  if (!read.fromRules)
    for (size_t e = 1; e + 1 < read.edges.size(); ++e) {
      insertEdge(g.xs, g.cells, read.edges[e], true);
      riverXs.insert(read.edges[e]);
    }
  std::vector<GridCell> parts;
  for (size_t i : band)
    cutCell(g, g.cells[i], rows, parts);
  std::vector<GridCell> kept;
  for (size_t i = 0; i < g.cells.size(); ++i)
    if (std::find(band.begin(), band.end(), i) == band.end())
      kept.push_back(std::move(g.cells[i]));
  kept.insert(kept.end(), parts.begin(), parts.end());
  g.cells.swap(kept);
}

// A cell of one row reaching over edges made from gaps (a header over the
// columns found in the rows under it), split where its words allow.
void splitOverRivers(const Grid &g, const GridCell &cell, const std::set<double> &riverXs,
                     std::vector<GridCell> &out) {
  std::vector<Line> lines = linesOfWords(cell.words);
  Grid sub;
  sub.xs.assign(g.xs.begin() + cell.c0, g.xs.begin() + cell.c1 + 1);
  // Only the edges made from gaps divide it.
  std::vector<double> kept{sub.xs.front()};
  for (size_t e = 1; e + 1 < sub.xs.size(); ++e)
    if (riverXs.count(sub.xs[e]))
      kept.push_back(sub.xs[e]);
  kept.push_back(sub.xs.back());
  sub.xs = kept;
  sub.ys = {0, 1};
  const double gap = minRiverWidth(lineHeightOf(pointers(lines)));
  std::vector<Word> others; // the entries of the other rows under these columns
  for (const GridCell &o : g.cells)
    if (o.r0 != cell.r0 && o.c0 >= cell.c0 && o.c1 <= cell.c1)
      others.insert(others.end(), o.words.begin(), o.words.end());
  const Extents entries = columnExtents(sub.xs, others);
  appendRowCells(sub, 0, pointers(lines), &entries, gap);
  for (GridCell &s : sub.cells) {
    GridCell part = cell;
    part.words = s.words;
    // Back to the grid's columns.
    part.c0 = static_cast<int>(
        std::lower_bound(g.xs.begin(), g.xs.end(), sub.xs[static_cast<size_t>(s.c0)] - kEdgeSlack) - g.xs.begin());
    part.c1 = static_cast<int>(
        std::lower_bound(g.xs.begin(), g.xs.end(), sub.xs[static_cast<size_t>(s.c1)] - kEdgeSlack) - g.xs.begin());
    out.push_back(std::move(part));
  }
}

// Cells of one row now reaching over edges made from gaps split with them.
// (Cells already moved to out leave their words behind, as they always have:
// splitOverRivers reads the grid's cells as they stand.)
void splitCellsOverRivers(Grid &g, const std::set<double> &riverXs) {
  std::vector<GridCell> out;
  for (GridCell &cell : g.cells) {
    bool spansRiver = false;
    for (int c = cell.c0 + 1; c < cell.c1; ++c)
      if (riverXs.count(g.xs[static_cast<size_t>(c)]))
        spansRiver = true;
    if (!spansRiver || cell.r1 - cell.r0 != 1) {
      out.push_back(std::move(cell));
      continue;
    }
    splitOverRivers(g, cell, riverXs, out);
  }
  g.cells.swap(out);
}

} // namespace

// Splits each row of the grid whose cells hold several rows of text aligned
// in columns into those rows, and cells there that reach over several columns
// into those columns. Rows of running text are left whole. True when any row
// was split.
bool splitAlignedCells(const PageWork &work, Grid &g) {
  bool changed = false;
  std::set<double> riverXs; // edges this made from gaps
  for (size_t r = 0; r + 1 < g.ys.size(); ++r) {
    std::vector<size_t> band;
    std::vector<Word> words;
    const bool whole = rowBand(g, r, band, words);
    if (!whole || band.empty() || words.size() < 2)
      continue;
    std::vector<Line> lines = linesOfWords(words);
    if (lines.size() < 2)
      continue;
    std::vector<const Line *> lp = pointers(lines);
    // The last line of the row over the band: the head of its columns.
    std::vector<Word> above;
    for (const GridCell &c : g.cells)
      if (c.r1 == static_cast<int>(r))
        above.insert(above.end(), c.words.begin(), c.words.end());
    const std::vector<Line> headLines = linesOfWords(above);
    BandRows read;
    const char *reason = "";
    const bool split = readBandRows(g, band, lp, headLines.empty() ? nullptr : &headLines.back(), read, reason);
    work.note(kStageSplit, read.left, g.ys[r], read.right, g.ys[r + 1], split,
              split ? "rows aligned in columns inside ruled cells, split" : reason);
    if (!split)
      continue;
    splitBand(g, band, read, riverXs);
    r += read.rows.size() - 1;
    changed = true;
  }
  if (riverXs.empty())
    return changed;
  splitCellsOverRivers(g, riverXs);
  return true;
}

} // namespace tabletext
