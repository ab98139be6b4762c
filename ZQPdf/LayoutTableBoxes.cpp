// Table stage: cells drawn as boxes of their own, standing apart inside a
// frame (a browser's table whose borders are separate): each box a cell, the
// frame the table's box.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// Boxes stand apart when at least this much (points) lies between them, and
// between them and the frame's line; at most kMaxApart.
constexpr double kMinApart = 0.75;
constexpr double kMaxApart = 8;
// Every line drawn in a box lies within this (points) of its outer edge: a side
// drawn in several lines (double, grooved) and nothing else.
constexpr double kSideBand = 4.5;
// A line pokes out of its box by at most this (points).
constexpr double kEdgeSlack = 0.5;
// A line along the frame's side within this (points) draws the frame again.
constexpr double kOnFrame = 1;
// A side runs along at least this share of its box.
constexpr double kMinSideShare = 0.75;
// Smallest frame (points), and the most lines a frame is read with.
constexpr double kMinGridWidth = 30;
constexpr double kMinGridHeight = 20;
constexpr size_t kMaxFrameLines = 1000;

struct Span {
  double lo = 0, hi = 0;
};

// A line drawn inside a frame: across (a horizontal one) or upright, from a0
// to a1 along it and c0 to c1 across it (an outline's side is no thicker
// than its middle line).
struct Piece {
  bool across = true;
  double a0 = 0, a1 = 0, c0 = 0, c1 = 0;
};

// The stretches the spans cover, spans less than kMinApart apart joined.
std::vector<Span> stretches(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.lo < b.lo; });
  std::vector<Span> out;
  for (const Span &s : spans) {
    if (!out.empty() && s.lo < out.back().hi + kMinApart)
      out.back().hi = std::max(out.back().hi, s.hi);
    else
      out.push_back(s);
  }
  return out;
}

// Index of the stretch holding v, -1 for none.
int stretchAt(const std::vector<Span> &list, double v) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].lo - kEdgeSlack <= v && v <= list[i].hi + kEdgeSlack)
      return static_cast<int>(i);
  return -1;
}

// The stretches stand apart from each other and from the frame's lines at lo and hi.
bool standApart(const std::vector<Span> &list, double lo, double hi) {
  double from = lo;
  for (const Span &s : list) {
    if (s.lo - from < kMinApart || s.lo - from > kMaxApart)
      return false;
    from = s.hi;
  }
  return hi - from >= kMinApart && hi - from <= kMaxApart;
}

// One side of a box: the lines along it, their extent across and how much of
// the side they run along.
struct Side {
  double c0 = HUGE_VAL, c1 = -HUGE_VAL;
  std::vector<Span> along;
  bool drawn(double length) const {
    double covered = 0;
    for (const Span &s : stretches(along))
      covered += s.hi - s.lo;
    return c0 <= c1 && covered >= kMinSideShare * length;
  }
  double middle() const { return (c0 + c1) * 0.5; }
  double thickness() const { return c0 <= c1 ? c1 - c0 : 0; }
};

struct BoxGrid {
  DrawnRect frame;
  std::vector<Span> columns, rows; // the boxes' outer edges
  // Per box (row by row): its sides' middle lines, left, top, right, bottom.
  std::vector<std::array<double, 4>> boxes;
  Grid grid;
  std::vector<size_t> tablesInside; // detected tables the boxes take the place of
};

bool onFrameSide(const DrawnRect &d, const DrawnRect &f) {
  const bool thinAcross = d.y1 - d.y0 <= 2 * kOnFrame, thinUpright = d.x1 - d.x0 <= 2 * kOnFrame;
  auto near = [](double a, double b) { return std::fabs(a - b) <= kOnFrame; };
  return (thinAcross && (near(d.y0, f.y0) || near(d.y1, f.y1) || near(d.y0, f.y1) || near(d.y1, f.y0))) ||
         (thinUpright && (near(d.x0, f.x0) || near(d.x1, f.x1) || near(d.x0, f.x1) || near(d.x1, f.x0)));
}

// The lines drawn inside the frame, none crossing it or touching its line;
// false when one does, or when there are none or too many.
bool piecesInside(const PageRules &rules, const DrawnRect &f, std::vector<Piece> &out) {
  for (const DrawnRect &d : rules.drawn) {
    if (d.x1 <= f.x0 || d.x0 >= f.x1 || d.y1 <= f.y0 || d.y0 >= f.y1)
      continue; // outside
    if (d.x0 <= f.x0 + kOnFrame && d.x1 >= f.x1 - kOnFrame && d.y0 <= f.y0 + kOnFrame && d.y1 >= f.y1 - kOnFrame)
      continue; // the frame's own outline, or one round it
    if (onFrameSide(d, f))
      continue;
    if (d.x0 < f.x0 + kMinApart || d.x1 > f.x1 - kMinApart || d.y0 < f.y0 + kMinApart || d.y1 > f.y1 - kMinApart)
      return false;
    if (d.outline) {
      out.push_back({true, d.x0, d.x1, d.y0, d.y0});
      out.push_back({true, d.x0, d.x1, d.y1, d.y1});
      out.push_back({false, d.y0, d.y1, d.x0, d.x0});
      out.push_back({false, d.y0, d.y1, d.x1, d.x1});
    } else if (d.x1 - d.x0 >= d.y1 - d.y0) {
      out.push_back({true, d.x0, d.x1, d.y0, d.y1});
    } else {
      out.push_back({false, d.y0, d.y1, d.x0, d.x1});
    }
    if (out.size() > kMaxFrameLines)
      return false;
  }
  return !out.empty();
}

// The boxes inside the frame: the columns are the stretches the lines cover
// across, the rows those they cover down; each line lies at a side of a box
// (within kSideBand of its edge), and each box is drawn at its top and bottom
// or at its left and right.
bool findBoxes(const PageRules &rules, BoxGrid &b) {
  const DrawnRect &f = b.frame;
  std::vector<Piece> pieces;
  if (!piecesInside(rules, f, pieces))
    return false;
  std::vector<Span> across, upright;
  for (const Piece &p : pieces) {
    (p.across ? across : upright).push_back({p.a0, p.a1});
    (p.across ? upright : across).push_back({p.c0, p.c1});
  }
  b.columns = stretches(across);
  b.rows = stretches(upright);
  if (b.columns.empty() || b.rows.empty() || b.columns.size() * b.rows.size() < 2 ||
      !standApart(b.columns, f.x0, f.x1) || !standApart(b.rows, f.y0, f.y1))
    return false;
  const size_t nc = b.columns.size();
  std::vector<std::array<Side, 4>> sides(b.rows.size() * nc);
  for (const Piece &p : pieces) {
    // Along: the stretch of its direction holding it; across: the stretch of the
    // other direction, at whose end it lies.
    const std::vector<Span> &alongList = p.across ? b.columns : b.rows;
    const std::vector<Span> &acrossList = p.across ? b.rows : b.columns;
    const int at = stretchAt(alongList, (p.a0 + p.a1) * 0.5);
    const int in = stretchAt(acrossList, (p.c0 + p.c1) * 0.5);
    if (at < 0 || in < 0)
      return false;
    const Span &edges = acrossList[static_cast<size_t>(in)];
    const bool low = p.c0 >= edges.lo - kEdgeSlack && p.c1 <= edges.lo + kSideBand;
    const bool high = p.c1 <= edges.hi + kEdgeSlack && p.c0 >= edges.hi - kSideBand;
    if (!low && !high)
      return false; // inside a box, off its sides
    const size_t r = static_cast<size_t>(p.across ? in : at), c = static_cast<size_t>(p.across ? at : in);
    // Left, top, right, bottom.
    Side &s = sides[r * nc + c][p.across ? (low ? 1 : 3) : (low ? 0 : 2)];
    s.c0 = std::min(s.c0, p.c0);
    s.c1 = std::max(s.c1, p.c1);
    s.along.push_back({p.a0, p.a1});
  }
  for (size_t r = 0; r < b.rows.size(); ++r)
    for (size_t c = 0; c < nc; ++c) {
      const auto &s = sides[r * nc + c];
      const double width = b.columns[c].hi - b.columns[c].lo, height = b.rows[r].hi - b.rows[r].lo;
      const bool across = s[1].drawn(width) && s[3].drawn(width), upright = s[0].drawn(height) && s[2].drawn(height);
      if (!across && !upright)
        return false;
      // A side drawn by no line lies as far in as the thickest drawn one's middle.
      double half = 0;
      for (const Side &one : s)
        half = std::max(half, one.thickness() * 0.5);
      const double outer[4] = {b.columns[c].lo, b.rows[r].lo, b.columns[c].hi, b.rows[r].hi};
      std::array<double, 4> box;
      for (int k = 0; k < 4; ++k)
        box[k] = s[k].c0 <= s[k].c1 ? s[k].middle() : outer[k] + (k < 2 ? half : -half);
      b.boxes.push_back(box);
    }
  return true;
}

// The words inside the frame into the boxes' cells: false when a word lies
// outside every box, when a text runs on out of the frame, is set sideways or
// belongs to a table other than those drawn inside the frame (noted in
// b.tablesInside).
bool wordsIntoBoxes(const PageWork &work, BoxGrid &b) {
  const DrawnRect &f = b.frame;
  const ZQPdfPage &page = work.page;
  std::unordered_set<const ZQPdfText *> ownTexts; // texts of the tables inside the frame
  for (size_t t = 0; t < page.tables.size(); ++t) {
    const ZQPdfTable &table = page.tables[t];
    if (!table.isTable)
      continue;
    if (table.x >= f.x0 - kSideTolerance && table.y >= f.y0 - kSideTolerance &&
        table.x + table.width <= f.x1 + kSideTolerance && table.y + table.height <= f.y1 + kSideTolerance) {
      b.tablesInside.push_back(t);
      for (const ZQPdfTableCell &cell : table.cells)
        ownTexts.insert(cell.texts.begin(), cell.texts.end());
    }
  }
  const size_t nc = b.columns.size();
  Grid &g = b.grid;
  g.xs.push_back(f.x0);
  for (size_t c = 0; c + 1 < nc; ++c)
    g.xs.push_back((b.columns[c].hi + b.columns[c + 1].lo) * 0.5);
  g.xs.push_back(f.x1);
  g.ys.push_back(f.y0);
  for (size_t r = 0; r + 1 < b.rows.size(); ++r)
    g.ys.push_back((b.rows[r].hi + b.rows[r + 1].lo) * 0.5);
  g.ys.push_back(f.y1);
  for (size_t r = 0; r < b.rows.size(); ++r)
    for (size_t c = 0; c < nc; ++c) {
      GridCell cell;
      cell.r0 = static_cast<int>(r);
      cell.r1 = cell.r0 + 1;
      cell.c0 = static_cast<int>(c);
      cell.c1 = cell.c0 + 1;
      g.cells.push_back(cell);
    }
  bool any = false;
  for (ZQPdfText *t : page.texts) {
    if (!t || !finite(t->xMin) || !finite(t->xMax) || !finite(t->yMin) || !finite(t->yMax))
      continue;
    if (t->xMax <= f.x0 || t->xMin >= f.x1 || t->yMax <= f.y0 || t->yMin >= f.y1)
      continue;
    std::vector<Word> words;
    appendWords(t, words);
    size_t in = 0;
    for (const Word &w : words) {
      const ZQPdfSubText *sub = w.index >= 0 ? &t->words[static_cast<size_t>(w.index)] : nullptr;
      const double x = (w.x0 + w.x1) * 0.5;
      const double y = sub ? (sub->yMin + sub->yMax) * 0.5 : (t->yMin + t->yMax) * 0.5;
      if (!finite(x) || !finite(y))
        return false;
      if (x <= f.x0 || x >= f.x1 || y <= f.y0 || y >= f.y1)
        continue; // a word beside the frame, reaching into it
      const int c = stretchAt(b.columns, x), r = stretchAt(b.rows, y);
      if (c < 0 || r < 0)
        return false;
      g.cells[static_cast<size_t>(r) * nc + static_cast<size_t>(c)].words.push_back(w);
      ++in;
    }
    if (in == 0)
      continue;
    if (in < words.size() || turned(*t) || (t->inTable && !ownTexts.count(t)))
      return false;
    any = true;
  }
  return any;
}

} // namespace

void readBoxGrids(PageWork &work) {
  std::vector<DrawnRect> taken; // frames read as tables
  for (const DrawnRect &f : work.rules.drawn) {
    if (!f.outline || f.x1 - f.x0 < kMinGridWidth || f.y1 - f.y0 < kMinGridHeight)
      continue;
    bool within = false;
    for (const DrawnRect &t : taken)
      within |= f.x0 >= t.x0 && f.x1 <= t.x1 && f.y0 >= t.y0 && f.y1 <= t.y1;
    if (within)
      continue;
    BoxGrid b;
    b.frame = f;
    if (!findBoxes(work.rules, b) || !wordsIntoBoxes(work, b))
      continue;
    for (size_t t : b.tablesInside) {
      ZQPdfTable &inner = work.page.tables[t];
      work.note(kStageBoxes, inner.x, inner.y, inner.x + inner.width, inner.y + inner.height, false,
                "drawn inside a frame of cell boxes standing apart, which make the table");
      dropRuledTable(inner);
    }
    ZQPdfTable table;
    writeGrid(work, table, b.grid);
    const size_t nc = b.columns.size();
    for (ZQPdfTableCell &cell : table.cells) {
      const size_t at = static_cast<size_t>(cell.row - 1) * nc + static_cast<size_t>(cell.column - 1);
      if (cell.row < 1 || cell.column < 1 || at >= b.boxes.size())
        continue;
      cell.boxX0 = b.boxes[at][0];
      cell.boxY0 = b.boxes[at][1];
      cell.boxX1 = b.boxes[at][2];
      cell.boxY1 = b.boxes[at][3];
    }
    work.page.tables.push_back(table);
    taken.push_back(f);
    work.note(kStageBoxes, f.x0, f.y0, f.x1, f.y1, true, "cell boxes standing apart inside a frame, a cell each");
  }
}

} // namespace tabletext
