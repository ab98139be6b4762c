// Table stage: words into cells. The grid of a ruled table's cells, the words
// of the page moved to the cells holding them, open corners and open sides
// filled; grids written back into tables, texts cut where their words fall
// into different cells.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// Grid positions closer than this (points) are one.
constexpr double kSamePosition = 0.5;
// A place of the grid no cell covers gets a cell when it is at least this
// (points) each way; thinner ones lie between the lines of a double rule.
constexpr double kMinHoleSize = 6;
// A rule lies at a grid line within this (points) and reaches over a side
// when it ends at most this short of it.
constexpr double kRuleReach = 2;
// Rules above and under a table must run on this far (points) past its side
// to open a column there.
constexpr double kMinOpenSide = 10;
// A word lies within a piece of a header line with this slack (points).
constexpr double kPieceSlack = 0.01;
// A ruled table grown at a side takes the new edge when it lies this far
// (points) outside its outline.
constexpr double kOutlineSlack = 2;
// A ruled table of at most this many grid lines down (one or two rows) may
// continue under its bottom rule.
constexpr size_t kShortTableYs = 3;

// ---- Writing grids into tables ----

std::string joinWords(const ZQPdfText &t, const std::vector<int> &indexes, bool wide, std::wstring *wideOut) {
  std::string s;
  std::wstring w;
  for (size_t k = 0; k < indexes.size(); ++k) {
    const ZQPdfSubText &sub = t.words[static_cast<size_t>(indexes[k])];
    s += sub.text;
    w += sub.wideText;
    const bool last = k + 1 == indexes.size();
    if (!last && !sub.fontBreakAfter) {
      s += ' ';
      w += L' ';
    }
  }
  if (wide && wideOut)
    *wideOut = w;
  return s;
}

// A new text holding the given words of t; with ownBox, as high as its words
// alone (t joins words of different lines).
ZQPdfText *pieceOf(const ZQPdfText &t, const std::vector<int> &indexes, bool ownBox = false) {
  auto *p = new ZQPdfText(t);
  p->words.clear();
  double yMin = HUGE_VAL, yMax = -HUGE_VAL;
  for (int i : indexes) {
    const ZQPdfSubText &w = t.words[static_cast<size_t>(i)];
    p->words.push_back(w);
    if (w.yMax > w.yMin) {
      yMin = std::min(yMin, w.yMin);
      yMax = std::max(yMax, w.yMax);
    }
  }
  p->xMin = p->words.front().xMin;
  p->xMax = p->words.back().xMax;
  if (yMin < yMax) {
    p->yMin = ownBox ? yMin : std::min(t.yMin, yMin);
    p->yMax = ownBox ? yMax : std::max(t.yMax, yMax);
  }
  p->text = joinWords(t, indexes, true, &p->wideText);
  if (!p->words.empty()) {
    const ZQPdfSubText &first = p->words.front();
    p->fontName = first.fontName;
    p->bold = first.bold;
    p->italic = first.italic;
    p->color = first.color;
    if (ownBox && std::isfinite(first.fontSize) && first.fontSize > 0 && first.fontSize < kMaxCoordinate)
      p->fontSize = static_cast<int>(first.fontSize);
  }
  p->hasLinks = false;
  p->linkSpans.clear();
  p->inTable = true;
  return p;
}

// The grid of a ruled table's cells; false when the cells do not lie on one grid.
bool gridOfTable(const ZQPdfTable &t, Grid &g) {
  g = Grid();
  auto addPosition = [](std::vector<double> &v, double p) {
    for (double q : v)
      if (std::fabs(q - p) < kSamePosition)
        return;
    v.push_back(p);
  };
  for (const ZQPdfTableCell &c : t.cells) {
    addPosition(g.xs, c.x0);
    addPosition(g.xs, c.x1);
    addPosition(g.ys, c.y0);
    addPosition(g.ys, c.y1);
  }
  std::sort(g.xs.begin(), g.xs.end());
  std::sort(g.ys.begin(), g.ys.end());
  auto index = [](const std::vector<double> &v, double p) {
    for (size_t i = 0; i < v.size(); ++i)
      if (std::fabs(v[i] - p) < kSamePosition)
        return static_cast<int>(i);
    return -1;
  };
  std::unordered_set<ZQPdfText *> seen;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    const ZQPdfTableCell &c = t.cells[i];
    if (c.mergeNext)
      continue;
    GridCell gc;
    gc.c0 = index(g.xs, c.x0);
    gc.c1 = index(g.xs, c.x1);
    gc.r0 = index(g.ys, c.y0);
    double bottom = c.y1;
    if (c.mergeFirst)
      for (size_t k = i + 1; k < t.cells.size(); ++k) {
        const ZQPdfTableCell &d = t.cells[k];
        if (d.mergeNext && std::fabs(d.x0 - c.x0) < kSamePosition && std::fabs(d.x1 - c.x1) < kSamePosition &&
            std::fabs(d.y0 - bottom) < kSamePosition)
          bottom = d.y1;
      }
    gc.r1 = index(g.ys, bottom);
    if (gc.c0 < 0 || gc.c1 <= gc.c0 || gc.r0 < 0 || gc.r1 <= gc.r0)
      return false;
    gc.fillColor = c.fillColor;
    gc.borderColor = c.borderColor;
    gc.hasFill = c.hasFill;
    for (ZQPdfText *text : c.texts)
      if (text && seen.insert(text).second)
        appendWords(text, gc.words);
    g.cells.push_back(std::move(gc));
  }
  return g.xs.size() >= 2 && g.ys.size() >= 2;
}

// Which cell covers each place of a grid, for finding the cell at a point.
class CellMap {
public:
  explicit CellMap(const Grid &g) : g_(g), columns_(g.xs.size() - 1) {
    owners_.assign((g.ys.size() - 1) * columns_, -1);
    for (size_t d = 0; d < g.cells.size(); ++d) {
      const GridCell &c = g.cells[d];
      for (int r = c.r0; r < c.r1; ++r)
        for (int k = c.c0; k < c.c1; ++k)
          owners_[static_cast<size_t>(r) * columns_ + static_cast<size_t>(k)] = static_cast<int>(d);
    }
  }
  // The cell holding the point, or -1.
  int at(double x, double y) const {
    if (!(x >= g_.xs.front() && x < g_.xs.back() && y >= g_.ys.front() && y < g_.ys.back()))
      return -1;
    const size_t k = static_cast<size_t>(std::upper_bound(g_.xs.begin(), g_.xs.end(), x) - g_.xs.begin()) - 1;
    const size_t r = static_cast<size_t>(std::upper_bound(g_.ys.begin(), g_.ys.end(), y) - g_.ys.begin()) - 1;
    return owners_[r * columns_ + k];
  }

private:
  const Grid &g_;
  size_t columns_;
  std::vector<int> owners_;
};

double textMiddle(const ZQPdfText *t) { return (t->yMin + t->yMax) * 0.5; }

// A cell for each place of the grid that no cell covers, kMinHoleSize or more
// each way; true when any.
bool fillHoles(Grid &g) {
  const size_t columns = g.xs.size() - 1, rows = g.ys.size() - 1;
  std::vector<char> covered(rows * columns, 0);
  for (const GridCell &c : g.cells)
    for (int r = c.r0; r < c.r1; ++r)
      for (int k = c.c0; k < c.c1; ++k)
        covered[static_cast<size_t>(r) * columns + static_cast<size_t>(k)] = 1;
  bool any = false;
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k < columns; ++k) {
      if (covered[r * columns + k] || g.xs[k + 1] - g.xs[k] < kMinHoleSize || g.ys[r + 1] - g.ys[r] < kMinHoleSize)
        continue;
      GridCell cell;
      cell.r0 = static_cast<int>(r);
      cell.r1 = cell.r0 + 1;
      cell.c0 = static_cast<int>(k);
      cell.c1 = cell.c0 + 1;
      if (!g.cells.empty())
        cell.borderColor = g.cells.front().borderColor;
      g.cells.push_back(cell);
      any = true;
    }
  return any;
}

// A word that may leave its text: the text has words and no links.
bool loose(const Word &w) { return w.index >= 0 && !w.text->hasLinks; }

// The word lies wholly left or right of the grid.
bool besideGrid(const Grid &g, const Word &w) { return w.x1 <= g.xs.front() || w.x0 >= g.xs.back(); }

// Moves each word to the cell holding its middle (across) and its text's
// middle (down): a text is placed by its top-left corner, which a tall glyph
// box or a line running over a border puts in the wrong cell. A text with
// links moves whole, by its own middle; a word wholly beside the grid leaves
// the table. True when any word changed cell.
bool settleWords(Grid &g) {
  bool moved = false;
  const CellMap map(g);
  std::vector<std::vector<Word>> next(g.cells.size());
  for (size_t c = 0; c < g.cells.size(); ++c) {
    for (const Word &w : g.cells[c].words) {
      if (turned(*w.text)) {
        next[c].push_back(w); // set sideways: its box says little of where it reads
        continue;
      }
      if (loose(w) && besideGrid(g, w)) {
        g.beside.push_back(w);
        moved = true;
        continue;
      }
      const bool whole = !loose(w);
      const double x = whole ? (w.text->xMin + w.text->xMax) * 0.5 : wordMid(w);
      const int found = map.at(x, textMiddle(w.text));
      const size_t target = found >= 0 ? static_cast<size_t>(found) : c;
      if (target != c)
        moved = true;
      next[target].push_back(w);
    }
  }
  for (size_t c = 0; c < g.cells.size(); ++c)
    g.cells[c].words.swap(next[c]);
  return moved;
}

// ---- Tables open at their sides ----

// The horizontal rule at y that reaches over [left, right], or null.
const HRule *ruleAcross(const PageRules &rules, double y, double left, double right) {
  for (const HRule &h : rules.horizontal)
    if (std::fabs(h.y - y) <= kRuleReach && h.x0 <= left + kRuleReach && h.x1 >= right - kRuleReach)
      return &h;
  return nullptr;
}

} // namespace

// Writes the grid into the table: one cell record per grid cell (the parts of
// a cell over several rows each a record, as the ruled cells are), texts cut
// where their words fall into different cells.
void writeGrid(PageWork &work, ZQPdfTable &table, Grid &g) {
  // Which cells each text's words went to.
  std::vector<ZQPdfText *> order;
  std::unordered_map<ZQPdfText *, std::vector<std::pair<size_t, int>>> where; // (cell, word index)
  for (size_t c = 0; c < g.cells.size(); ++c)
    for (const Word &w : g.cells[c].words) {
      auto &list = where[w.text];
      if (list.empty())
        order.push_back(w.text);
      list.emplace_back(c, w.index);
    }
  std::vector<std::vector<ZQPdfText *>> cellTexts(g.cells.size());
  std::unordered_map<ZQPdfText *, std::vector<int>> besideOf;
  for (const Word &w : g.beside)
    besideOf[w.text].push_back(w.index);
  for (ZQPdfText *t : order) {
    auto &list = where[t];
    std::map<size_t, std::vector<int>> byCell;
    for (const auto &e : list)
      byCell[e.first].push_back(e.second);
    auto out = besideOf.find(t);
    bool whole = (byCell.size() == 1 && out == besideOf.end()) || t->hasLinks || t->words.empty() ||
                 work.pieces.count(t);
    for (const auto &e : list)
      if (e.second < 0)
        whole = true;
    t->inTable = true;
    work.placed.insert(t);
    if (whole) {
      cellTexts[list.front().first].push_back(t);
      continue;
    }
    auto &made = work.pieces[t];
    const bool joined = out != besideOf.end();
    for (auto &e : byCell) {
      std::sort(e.second.begin(), e.second.end());
      ZQPdfText *p = pieceOf(*t, e.second, joined);
      made.push_back(p);
      cellTexts[e.first].push_back(p);
    }
    // The words beside the table stay the page's, as a text of their own.
    if (joined) {
      std::sort(out->second.begin(), out->second.end());
      ZQPdfText *p = pieceOf(*t, out->second, true);
      p->inTable = false;
      made.push_back(p);
    }
  }

  table.cells.clear();
  for (size_t c = 0; c < g.cells.size(); ++c) {
    const GridCell &gc = g.cells[c];
    std::vector<ZQPdfText *> &texts = cellTexts[c];
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
    ZQPdfTableCell cell;
    cell.x0 = g.xs[static_cast<size_t>(gc.c0)];
    cell.x1 = g.xs[static_cast<size_t>(gc.c1)];
    cell.width = cell.x1 - cell.x0;
    cell.column = gc.c0 + 1;
    cell.columnSpan = gc.c1 - gc.c0;
    cell.rowSpan = gc.r1 - gc.r0;
    cell.texts = texts;
    cell.fillColor = gc.fillColor;
    cell.borderColor = gc.borderColor;
    cell.hasFill = gc.hasFill;
    for (int r = gc.r0; r < gc.r1; ++r) {
      cell.y0 = g.ys[static_cast<size_t>(r)];
      cell.y1 = g.ys[static_cast<size_t>(r) + 1];
      cell.height = cell.y1 - cell.y0;
      cell.row = r + 1;
      cell.mergeFirst = cell.rowSpan > 1 && r == gc.r0;
      cell.mergeNext = r > gc.r0;
      table.cells.push_back(cell);
    }
  }
  std::stable_sort(table.cells.begin(), table.cells.end(), [](const ZQPdfTableCell &a, const ZQPdfTableCell &b) {
    return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
  });
  table.x = g.xs.front();
  table.y = g.ys.front();
  table.width = g.xs.back() - g.xs.front();
  table.height = g.ys.back() - g.ys.front();
  table.rowCount = static_cast<int>(g.ys.size()) - 1;
  table.columnCount = static_cast<int>(g.xs.size()) - 1;
  table.isTable = true;
}

// Inserts an edge into a sorted list of positions, widening the ranges of
// the cells that span it; returns its index.
int insertEdge(std::vector<double> &edges, std::vector<GridCell> &cells, double v, bool columns) {
  const int p = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
  edges.insert(edges.begin() + p, v);
  for (GridCell &c : cells) {
    int &lo = columns ? c.c0 : c.r0;
    int &hi = columns ? c.c1 : c.r1;
    if (lo >= p)
      ++lo;
    if (hi >= p)
      ++hi;
  }
  return p;
}

Extents columnExtents(const std::vector<double> &edges, const std::vector<Word> &words) {
  Extents e(edges.size() - 1, {HUGE_VAL, -HUGE_VAL});
  for (const Word &w : words) {
    auto &c = e[static_cast<size_t>(columnAt(edges, wordMid(w)))];
    c.first = std::min(c.first, w.x0);
    c.second = std::max(c.second, w.x1);
  }
  return e;
}
Extents columnExtents(const std::vector<double> &edges, const std::vector<const Line *> &lines) {
  std::vector<Word> words;
  for (const Line *l : lines)
    words.insert(words.end(), l->words.begin(), l->words.end());
  return columnExtents(edges, words);
}

void appendRowCells(Grid &g, int row, const std::vector<const Line *> &lines, const Extents *entries, double minGap) {
  const int n = static_cast<int>(g.xs.size()) - 1;
  std::vector<std::pair<int, int>> ranges; // per column: its cell's range
  for (int c = 0; c < n; ++c)
    ranges.emplace_back(c, c + 1);
  std::vector<std::pair<std::pair<double, double>, int>> pieceColumn; // piece -> first column of its cell
  if (entries) {
    for (const Line *l : lines) {
      for (const auto &f : fragments(*l, minGap)) {
        int a = n, b = -1;
        for (int c = 0; c < n; ++c) {
          const auto &e = (*entries)[static_cast<size_t>(c)];
          if (e.first <= e.second && f.first < e.second && f.second > e.first) {
            a = std::min(a, c);
            b = std::max(b, c);
          }
        }
        if (b < a)
          a = b = columnAt(g.xs, (f.first + f.second) * 0.5);
        // Join every range it touches.
        int lo = ranges[a].first, hi = ranges[b].second;
        for (int k = a; k <= b; ++k) {
          lo = std::min(lo, ranges[k].first);
          hi = std::max(hi, ranges[k].second);
        }
        for (int c = lo; c < hi; ++c)
          ranges[c] = {lo, hi};
        pieceColumn.push_back({f, a});
      }
    }
    // Joined ranges may overlap earlier ones: settle to the widest.
    for (int c = 0; c < n; ++c) {
      int lo = ranges[c].first, hi = ranges[c].second;
      for (int k = lo; k < hi; ++k) {
        lo = std::min(lo, ranges[k].first);
        hi = std::max(hi, ranges[k].second);
      }
      for (int k = lo; k < hi; ++k)
        ranges[k] = {lo, hi};
    }
  }
  std::map<int, size_t> cellOf; // first column -> cell index
  for (int c = 0; c < n; ++c) {
    if (cellOf.count(ranges[c].first))
      continue;
    GridCell cell;
    cell.r0 = row;
    cell.r1 = row + 1;
    cell.c0 = ranges[c].first;
    cell.c1 = ranges[c].second;
    cellOf[cell.c0] = g.cells.size();
    g.cells.push_back(cell);
  }
  for (const Line *l : lines)
    for (const Word &w : l->words) {
      int column = columnAt(g.xs, wordMid(w));
      for (const auto &pc : pieceColumn)
        if (w.x0 >= pc.first.first - kPieceSlack && w.x1 <= pc.first.second + kPieceSlack)
          column = pc.second;
      g.cells[cellOf[ranges[static_cast<size_t>(column)].first]].words.push_back(w);
    }
}

// A table whose rules across, above and under it, run on past its outer
// vertical rules has columns there too (the first and last columns of a table
// ruled only between its columns): a column of cells on each such side that
// holds text. True when the grid grew.
bool openSides(const PageWork &work, Grid &g) {
  const double left = g.xs.front(), right = g.xs.back(), top = g.ys.front(), bottom = g.ys.back();
  const HRule *over = ruleAcross(work.rules, top, left, right);
  const HRule *under = ruleAcross(work.rules, bottom, left, right);
  if (!over || !under)
    return false;
  auto holdsText = [&](double x0, double x1) {
    for (const ZQPdfText *t : work.page.texts) {
      if (!t || t->inTable || turned(*t))
        continue;
      const double x = (t->xMin + t->xMax) * 0.5, y = (t->yMin + t->yMax) * 0.5;
      if (x > x0 && x < x1 && y > top && y < bottom)
        return true;
    }
    return false;
  };
  bool grew = false;
  const int rows = static_cast<int>(g.ys.size()) - 1;
  const double newLeft = std::max(over->x0, under->x0), newRight = std::min(over->x1, under->x1);
  if (newLeft < left - kMinOpenSide && holdsText(newLeft, left)) {
    insertEdge(g.xs, g.cells, newLeft, true);
    for (int r = 0; r < rows; ++r) {
      GridCell c;
      c.r0 = r;
      c.r1 = r + 1;
      c.c0 = 0;
      c.c1 = 1;
      c.borderColor = g.cells.empty() ? 0 : g.cells.front().borderColor;
      g.cells.push_back(c);
    }
    grew = true;
  }
  if (newRight > right + kMinOpenSide && holdsText(right, newRight)) {
    g.xs.push_back(newRight);
    const int k = static_cast<int>(g.xs.size()) - 2;
    for (int r = 0; r < rows; ++r) {
      GridCell c;
      c.r0 = r;
      c.r1 = r + 1;
      c.c0 = k;
      c.c1 = k + 1;
      c.borderColor = g.cells.empty() ? 0 : g.cells.front().borderColor;
      g.cells.push_back(c);
    }
    grew = true;
  }
  return grew;
}

namespace {

// Texts of no cell whose middle lies in one (their top-left corner just
// outside the table) join it; so do the words in cells of a text that runs
// into the table from beside it, its other words staying out. True when any
// did.
bool gatherStrayTexts(PageWork &work, Grid &g) {
  bool changed = false;
  const CellMap map(g);
  for (ZQPdfText *t : work.page.texts) {
    if (!t || t->inTable || work.placed.count(t) || turned(*t))
      continue;
    const double middle = textMiddle(t);
    const int c = map.at((t->xMin + t->xMax) * 0.5, middle);
    if (c >= 0) {
      appendWords(t, g.cells[static_cast<size_t>(c)].words);
    } else {
      if (t->hasLinks || t->words.empty())
        continue;
      std::vector<Word> words;
      appendWords(t, words);
      std::vector<std::pair<int, Word>> in;
      for (const Word &w : words) {
        const int d = map.at(wordMid(w), middle);
        if (d >= 0)
          in.emplace_back(d, w);
      }
      if (in.empty())
        continue;
      for (const auto &e : in)
        g.cells[static_cast<size_t>(e.first)].words.push_back(e.second);
      for (const Word &w : words)
        if (map.at(wordMid(w), middle) < 0)
          g.beside.push_back(w);
    }
    t->inTable = true;
    changed = true;
  }
  return changed;
}

// One ruled table: its grid completed and its words settled into cells.
void completeRuledTable(PageWork &work, ZQPdfTable &table) {
  Grid g;
  if (!gridOfTable(table, g)) {
    work.note(kStageCells, table.x, table.y, table.x + table.width, table.y + table.height, true,
              "ruled cells off one grid, kept as drawn");
    return;
  }
  // Places of the grid that no cell covers (a corner the rules left open)
  // get a cell each; columns outside the outer rules, under and over rules
  // that run on past them, join the table.
  bool changed = fillHoles(g);
  changed |= openSides(work, g);
  changed |= gatherStrayTexts(work, g);
  changed |= settleWords(g);
  changed |= splitAlignedCells(work, g);
  changed |= splitHeadByFills(work, g);
  if (g.ys.size() <= kShortTableYs)
    changed |= continueShortTable(work, g);
  changed |= joinHeadAbove(work, g);
  if (!changed) {
    work.note(kStageCells, table.x, table.y, table.x + table.width, table.y + table.height, true,
              "ruled grid, words in their cells");
    return;
  }
  // The outline keeps its box; columns at open sides widen it, rows read
  // under it lengthen it, a head over it heightens it.
  const double x = g.xs.front() < table.x - kOutlineSlack ? g.xs.front() : table.x;
  const double y = g.ys.front() < table.y - kOutlineSlack ? g.ys.front() : table.y;
  const double right = std::max(table.x + table.width,
                                g.xs.back() - kOutlineSlack > table.x + table.width ? g.xs.back() : 0.0);
  const double bottom = table.y + table.height;
  writeGrid(work, table, g);
  table.x = x;
  table.y = y;
  table.width = right - x;
  table.height = std::max(bottom, g.ys.back()) - y;
  work.note(kStageCells, table.x, table.y, table.x + table.width, table.y + table.height, true,
            "ruled grid, cells completed or split, or rows added under it");
}

} // namespace

void completeRuledTables(PageWork &work, size_t firstTable, size_t ruledEnd) {
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &table = work.page.tables[t];
    if (!table.isTable || table.cells.empty())
      continue;
    completeRuledTable(work, table);
  }
}

namespace {

// A frame holds words of at least this many lines (a fill behind a word or a
// row is no frame).
constexpr size_t kMinFrameLines = 2;
// Lines of words within this (points) of each other are one.
constexpr double kFrameSameLine = 1.0;
// A word lies inside a frame with this slack (points) at its sides.
constexpr double kFrameSlack = 1.0;

struct Frame {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

double wordBaseline(const ZQPdfSubText &w) { return w.baseline != 0 ? w.baseline : w.yMax; }

bool insideFrame(const Frame &f, const ZQPdfSubText &w) {
  const double mid = (w.yMin + w.yMax) * 0.5;
  return w.xMin >= f.x0 - kFrameSlack && w.xMax <= f.x1 + kFrameSlack && mid >= f.y0 && mid <= f.y1;
}

// The page's texts hold words of at least kMinFrameLines lines inside the box.
bool holdsLines(const ZQPdfPage &page, const Frame &f) {
  std::vector<double> baselines;
  for (const ZQPdfText *t : page.texts)
    if (t)
      for (const ZQPdfSubText &w : t->words)
        if (w.rotation == 0 && insideFrame(f, w))
          baselines.push_back(wordBaseline(w));
  std::sort(baselines.begin(), baselines.end());
  size_t lines = 0;
  for (size_t i = 0; i < baselines.size() && lines < kMinFrameLines; ++i)
    if (i == 0 || baselines[i] - baselines[i - 1] > kFrameSameLine)
      ++lines;
  return lines >= kMinFrameLines;
}

// The word indexes of t parted at the sides of a frame: the words inside it
// and those wholly beside it, a gap apart, in runs of word order. Empty when t
// does not reach out of any frame so.
std::vector<std::vector<int>> partsAtFrame(const ZQPdfPage &page, const std::vector<Frame> &frames,
                                           std::vector<signed char> &isFrame, const ZQPdfText &t) {
  for (size_t f = 0; f < frames.size(); ++f) {
    const Frame &box = frames[f];
    if (t.xMin >= box.x0 - kFrameSlack && t.xMax <= box.x1 + kFrameSlack)
      continue; // wholly inside across
    if (t.xMax <= box.x0 || t.xMin >= box.x1 || t.yMax <= box.y0 || t.yMin >= box.y1)
      continue;
    std::vector<int> side(t.words.size(), 0); // -1 left of the frame, 0 inside, 1 right of it
    double insideLo = HUGE_VAL, insideHi = -HUGE_VAL, leftHi = -HUGE_VAL, rightLo = HUGE_VAL;
    bool parted = true, inside = false;
    for (size_t i = 0; i < t.words.size() && parted; ++i) {
      const ZQPdfSubText &w = t.words[i];
      if (w.xMax <= box.x0) {
        side[i] = -1;
        leftHi = std::max(leftHi, w.xMax);
      } else if (w.xMin >= box.x1) {
        side[i] = 1;
        rightLo = std::min(rightLo, w.xMin);
      } else if (insideFrame(box, w)) {
        inside = true;
        insideLo = std::min(insideLo, w.xMin);
        insideHi = std::max(insideHi, w.xMax);
      } else {
        parted = false;
      }
    }
    const double gap = minRiverWidth(std::max(t.yMax - t.yMin, kMinLineHeight));
    if (!parted || !inside || insideLo - leftHi < gap || rightLo - insideHi < gap)
      continue;
    if (isFrame[f] < 0)
      isFrame[f] = holdsLines(page, box) ? 1 : 0;
    if (!isFrame[f])
      continue;
    std::vector<std::vector<int>> parts;
    for (size_t i = 0; i < side.size(); ++i) {
      if (i == 0 || side[i] != side[i - 1])
        parts.emplace_back();
      parts.back().push_back(static_cast<int>(i));
    }
    return parts;
  }
  return {};
}

} // namespace

void cutTextsAtFrames(PageWork &work) {
  ZQPdfPage &page = work.page;
  std::vector<Frame> frames;
  for (const ZQPdfImage *image : page.images)
    if (image && finite(image->x) && finite(image->y) && image->width >= kMinFrameWidth &&
        image->height >= kMinFrameHeight && finite(image->width) && finite(image->height))
      frames.push_back({image->x, image->y, image->x + image->width, image->y + image->height});
  if (frames.empty())
    return;
  std::vector<signed char> isFrame(frames.size(), -1);
  std::vector<ZQPdfText *> texts;
  texts.reserve(page.texts.size());
  for (ZQPdfText *t : page.texts) {
    std::vector<std::vector<int>> parts;
    if (t && !t->inTable && !t->hasLinks && t->words.size() >= 2 && !turned(*t) && finite(t->xMin) &&
        finite(t->xMax) && finite(t->yMin) && finite(t->yMax))
      parts = partsAtFrame(page, frames, isFrame, *t);
    if (parts.size() < 2) {
      texts.push_back(t);
      continue;
    }
    // Each part a text of its own, on its own words' baseline.
    for (const std::vector<int> &part : parts) {
      ZQPdfText *p = pieceOf(*t, part, true);
      p->inTable = false;
      const ZQPdfSubText &first = t->words[static_cast<size_t>(part.front())];
      if (first.baseline != 0 && finite(first.baseline))
        p->baseline = first.baseline;
      texts.push_back(p);
    }
    delete t;
  }
  page.texts.swap(texts);
}

void replaceCutTexts(PageWork &work) {
  if (work.pieces.empty())
    return;
  ZQPdfPage &page = work.page;
  std::vector<ZQPdfText *> texts;
  texts.reserve(page.texts.size());
  for (ZQPdfText *t : page.texts) {
    auto it = work.pieces.find(t);
    if (it == work.pieces.end()) {
      texts.push_back(t);
      continue;
    }
    texts.insert(texts.end(), it->second.begin(), it->second.end());
  }
  // A cut text still named by a cell of another table: that cell takes its pieces.
  for (ZQPdfTable &table : page.tables)
    for (ZQPdfTableCell &cell : table.cells) {
      std::vector<ZQPdfText *> named;
      bool replaced = false;
      for (ZQPdfText *t : cell.texts) {
        auto it = work.pieces.find(t);
        if (it == work.pieces.end()) {
          named.push_back(t);
          continue;
        }
        replaced = true;
        named.insert(named.end(), it->second.begin(), it->second.end());
      }
      if (replaced)
        cell.texts.swap(named);
    }
  page.texts.swap(texts);
  for (auto &e : work.pieces)
    delete e.first;
}

} // namespace tabletext
