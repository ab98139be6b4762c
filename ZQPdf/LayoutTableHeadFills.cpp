// Table stage: head rows set apart by fills. A ruled table's first row that
// holds a head of several lines with no rules between them, whose fills change
// colour between its lines, becomes the rows the fills show.
#include <algorithm>
#include <cmath>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// More fills than this over a box are a drawing, not a head's fills.
constexpr size_t kMaxFillsOver = 64;
// The colour above and below an edge is read this far (points) from it.
constexpr double kEdgeProbe = 0.5;
// Edges lie at least this far (points) inside the box.
constexpr double kEdgeInset = 1;
constexpr int kWhite = 0xffffff;
constexpr int kNone = -1;

// The colour the fills show at a point: the last drawn over it, none for white.
int shownAt(const std::vector<const FillBox *> &over, double x, double y) {
  for (auto it = over.rbegin(); it != over.rend(); ++it)
    if ((*it)->x0 <= x && x <= (*it)->x1 && (*it)->y0 <= y && y <= (*it)->y1)
      return (*it)->color == kWhite ? kNone : (*it)->color;
  return kNone;
}

} // namespace

std::vector<HRule> fillEdges(const PageRules &rules, double left, double top, double right, double bottom) {
  std::vector<HRule> out;
  if (!(right > left) || !(bottom > top))
    return out;
  std::vector<const FillBox *> over;
  for (const FillBox &f : rules.fills)
    if (f.x0 < right && f.x1 > left && f.y0 < bottom && f.y1 > top)
      over.push_back(&f);
  if (over.empty() || over.size() > kMaxFillsOver)
    return out;
  std::vector<double> ys, xs{left, right};
  for (const FillBox *f : over) {
    for (double y : {f->y0, f->y1})
      if (y > top + kEdgeInset && y < bottom - kEdgeInset)
        ys.push_back(y);
    for (double x : {f->x0, f->x1})
      if (x > left && x < right)
        xs.push_back(x);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  for (double y : ys) {
    bool open = false;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const double x = (xs[i] + xs[i + 1]) * 0.5;
      const bool changes = shownAt(over, x, y - kEdgeProbe) != shownAt(over, x, y + kEdgeProbe);
      if (changes && open) {
        out.back().x1 = xs[i + 1];
      } else if (changes) {
        out.push_back({xs[i], xs[i + 1], y});
      }
      open = changes;
    }
  }
  return out;
}

bool splitHeadByFills(const PageWork &work, Grid &g) {
  if (g.ys.size() < 3 || g.xs.size() < kMinColumnEdges)
    return false;
  // The first row, whole, and the words of the rows under it.
  std::vector<size_t> band;
  std::vector<Word> words, below;
  for (size_t i = 0; i < g.cells.size(); ++i) {
    const GridCell &c = g.cells[i];
    if (c.r0 != 0) {
      below.insert(below.end(), c.words.begin(), c.words.end());
      continue;
    }
    if (c.r1 != 1)
      return false;
    band.push_back(i);
    words.insert(words.end(), c.words.begin(), c.words.end());
  }
  if (band.empty() || below.empty())
    return false;
  const std::vector<Line> lines = linesOfWords(words);
  if (lines.size() < 2 || lines.size() > kMaxHeaderLines)
    return false;
  const double left = g.xs.front(), right = g.xs.back(), top = g.ys[0], bottom = g.ys[1];
  const std::vector<HRule> edges = fillEdges(work.rules, left, top, right, bottom);
  if (edges.empty())
    return false;
  const std::vector<const Line *> head = pointers(lines);
  Grid sub;
  sub.xs = g.xs;
  sub.ys = {top};
  const Extents entries = columnExtents(g.xs, below);
  appendHeadRows(sub, bottom, head, &entries, minRiverWidth(lineHeightOf(head)), &work.rules, &edges);
  const size_t rows = sub.ys.size() - 1;
  if (rows < 2) {
    work.note(kStageHeaders, left, top, right, bottom, false, "fills part no rows of the head");
    return false;
  }
  const int border = g.cells[band.front()].borderColor;
  for (size_t k = 1; k < rows; ++k)
    insertEdge(g.ys, g.cells, sub.ys[k], false);
  std::vector<GridCell> kept;
  for (size_t i = 0; i < g.cells.size(); ++i)
    if (std::find(band.begin(), band.end(), i) == band.end())
      kept.push_back(std::move(g.cells[i]));
  for (GridCell &c : sub.cells) {
    c.borderColor = border;
    kept.push_back(std::move(c));
  }
  g.cells.swap(kept);
  work.note(kStageHeaders, left, top, right, bottom, true, "head rows set apart by fills");
  return true;
}

} // namespace tabletext
