/*
 * Turns a page whose words mostly read sideways into their reading frame and back again.
 * pageReadingTurn and readingTurn choose the quarter turn from the words' rotations. Constructing
 * a PageTurn saves the page's text boxes, tables, images and paths, then turns them, turns its
 * rules and swaps the page's width and height, so later passes see upright words. The destructor
 * restores what was saved and turns back whatever the passes added or changed. The PageTurn must
 * be destroyed while the page still exists, because it holds only a reference to it.
 */
#include "LayoutPageTurn.h"

#include <algorithm>
#include <cmath>

#include "ZQPdf.h"

namespace tabletext {

namespace {

// Words set sideways must outnumber upright ones this many times, and be at
// least this many, for the page to read sideways.
constexpr size_t kTurnedMajority = 3;
// For example, 30 words at rotation 1 against 5 upright and 3 at rotation 3 give a turn of 1: 30
// reaches 20, and 30 is at least 3 × 8.
constexpr size_t kMinTurnedWords = 20;
// Cell edges closer than this are one grid position.
constexpr double kSamePosition = 0.5;

// A text takes the rotation of its first word; a text with no words counts as upright.
int wordRotation(const ZQPdfText &t) { return t.words.empty() ? 0 : t.words.front().rotation; }

bool sameCells(const ZQPdfTable &a, const ZQPdfTable &b) {
  if (a.isTable != b.isTable || a.cells.size() != b.cells.size() || a.x != b.x || a.y != b.y ||
      a.width != b.width || a.height != b.height || a.rowCount != b.rowCount || a.columnCount != b.columnCount)
    return false;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    const ZQPdfTableCell &p = a.cells[i], &q = b.cells[i];
    if (p.x0 != q.x0 || p.x1 != q.x1 || p.y0 != q.y0 || p.y1 != q.y1 || p.texts != q.texts ||
        p.mergeFirst != q.mergeFirst || p.mergeNext != q.mergeNext || p.row != q.row || p.column != q.column)
      return false;
  }
  return true;
}

// Returns the index of the first stored position within kSamePosition of p, appending p when there
// is none. After the vector is sorted, looking up a value already stored returns its sorted index
// and adds nothing.
int positionIndex(std::vector<double> &v, double p) {
  for (size_t i = 0; i < v.size(); ++i)
    if (std::fabs(v[i] - p) < kSamePosition)
      return static_cast<int>(i);
  v.push_back(p);
  return static_cast<int>(v.size()) - 1;
}

} // namespace

int pageReadingTurn(const ZQPdfPage &page) {
  size_t counts[4] = {0, 0, 0, 0};
  for (const ZQPdfText *t : page.texts) {
    if (!t)
      continue;
    // A text without words still counts as one upright word, so it weighs against a turn.
    if (t->words.empty())
      ++counts[0];
    for (const ZQPdfSubText &w : t->words)
      ++counts[w.rotation & 3];
  }
  // Only turns 1, 2 and 3 compete; on a tie the lower turn wins, since only a strictly larger
  // count replaces it.
  int turn = 1;
  for (int r = 2; r <= 3; ++r)
    if (counts[r] > counts[turn])
      turn = r;
  const size_t turned = counts[turn];
  const size_t others = counts[0] + counts[1] + counts[2] + counts[3] - turned;
  return turned >= kMinTurnedWords && turned >= kTurnedMajority * others ? turn : 0;
}

// An upside-down page (turn 2) is left as it is: PageTurn only handles quarter turns, 1 and 3.
int readingTurn(const ZQPdfPage &page) {
  const int turn = pageReadingTurn(page);
  return turn == 2 ? 0 : turn;
}

// With the original width W and height H: turn 1 maps (x, y) to (y, W − x), and turn 3 maps it to
// (H − y, x). For example, with W = 600, (100, 50) under turn 1 lands at (50, 500) on the turned
// page, which is 800 wide and 600 tall.
PageTurn::Point PageTurn::forward(double x, double y) const {
  return turn_ == 1 ? Point{y, width_ - x} : Point{height_ - y, x};
}

// This is the exact inverse of forward. Under turn 1 it maps (50, 500) to (600 − 500, 50) = (100,
// 50).
PageTurn::Point PageTurn::backward(double x, double y) const {
  return turn_ == 1 ? Point{width_ - y, x} : Point{y, height_ - x};
}

// Both corners are mapped and then ordered again, because a turn can swap which corner is the
// minimum.
template <typename Map> void PageTurn::turnBox(double &x0, double &y0, double &x1, double &y1, Map map) const {
  const Point a = map(x0, y0), b = map(x1, y1);
  x0 = std::min(a.x, b.x);
  x1 = std::max(a.x, b.x);
  y0 = std::min(a.y, b.y);
  y1 = std::max(a.y, b.y);
}

// Maps a box given in the turned frame back to page coordinates.
void PageTurn::boxOnPage(double &x0, double &y0, double &x1, double &y1) const {
  turnBox(x0, y0, x1, y1, [this](double x, double y) { return backward(x, y); });
}

// A text's baseline runs along its words: a y for words set upright or upside
// down, an x for words set sideways.
template <typename Map> void PageTurn::turnText(ZQPdfText &t, Map map, int quarter) const {
  const bool sideways = (wordRotation(t) & 1) != 0;
  // After the turn a sideways baseline (an x) becomes a y, and an upright one becomes an x. The
  // coordinate that is not used is passed as 0.
  t.baseline = sideways ? map(t.baseline, 0).y : map(0, t.baseline).x;
  turnBox(t.xMin, t.yMin, t.xMax, t.yMax, map);
  for (ZQPdfSubText &w : t.words) {
    turnBox(w.xMin, w.yMin, w.xMax, w.yMax, map);
    // quarter is the opposite of the page turn, so the turned words' rotations move toward 0.
    w.rotation = (w.rotation + quarter) & 3;
  }
}

// Turns a table: its cells are taken whole (the parts of a cell over several
// rows joined), turned, and cut again at the rows of the turned grid.
template <typename Map> void PageTurn::turnTable(ZQPdfTable &t, Map map) const {
  double right = t.x + t.width, bottom = t.y + t.height;
  turnBox(t.x, t.y, right, bottom, map);
  t.width = right - t.x;
  t.height = bottom - t.y;
  for (ZQPdfTableRule &r : t.rules)
    turnBox(r.x0, r.y0, r.x1, r.y1, map);
  // Each arm is turned by mapping a unit step in its direction and taking the main axis of the
  // result. This moves, for example, a left arm under turn 1 onto the up or down slot.
  for (TableCrossPoint &p : t.gridPoints) {
    const Point at = map(p.x, p.y);
    static const double steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}; // left, right, up, down
    bool arms[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
      if (!p.arms[k])
        continue;
      const Point to = map(p.x + steps[k][0], p.y + steps[k][1]);
      const double dx = to.x - at.x, dy = to.y - at.y;
      arms[std::fabs(dx) > std::fabs(dy) ? (dx < 0 ? TableCrossPoint::kLeft : TableCrossPoint::kRight)
                                         : (dy < 0 ? TableCrossPoint::kUp : TableCrossPoint::kDown)] = true;
    }
    std::copy(arms, arms + 4, p.arms);
    p.x = at.x;
    p.y = at.y;
  }
  if (t.cells.empty())
    return;

  std::vector<ZQPdfTableCell> whole;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    const ZQPdfTableCell &c = t.cells[i];
    if (c.mergeNext)
      continue;
    ZQPdfTableCell cell = c;
    // This joins the mergeNext pieces directly below, with the same x edges, whose top meets the
    // cell's current bottom. It relies on those pieces coming after the first part in cell order.
    if (c.mergeFirst)
      for (size_t k = i + 1; k < t.cells.size(); ++k) {
        const ZQPdfTableCell &d = t.cells[k];
        if (d.mergeNext && std::fabs(d.x0 - c.x0) < kSamePosition && std::fabs(d.x1 - c.x1) < kSamePosition &&
            std::fabs(d.y0 - cell.y1) < kSamePosition)
          cell.y1 = d.y1;
      }
    turnBox(cell.x0, cell.y0, cell.x1, cell.y1, map);
    whole.push_back(std::move(cell));
  }
  // New grid lines are the distinct cell edges (within 0.5). Sorting them makes positionIndex give
  // grid indices from then on.
  std::vector<double> xs, ys;
  for (const ZQPdfTableCell &c : whole) {
    positionIndex(xs, c.x0);
    positionIndex(xs, c.x1);
    positionIndex(ys, c.y0);
    positionIndex(ys, c.y1);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  t.cells.clear();
  for (ZQPdfTableCell &c : whole) {
    const int c0 = positionIndex(xs, c.x0), c1 = positionIndex(xs, c.x1);
    const int r0 = positionIndex(ys, c.y0), r1 = positionIndex(ys, c.y1);
    c.column = c0 + 1;
    c.columnSpan = std::max(c1 - c0, 1);
    c.rowSpan = std::max(r1 - r0, 1);
    c.width = c.x1 - c.x0;
    // A cell spanning several rows is cut into one part per row: the first part is marked
    // mergeFirst when rowSpan > 1, and the later parts are marked mergeNext. A cell that spanned
    // two columns before the turn thus comes out as two parts.
    for (int r = r0; r < std::max(r1, r0 + 1); ++r) {
      ZQPdfTableCell part = c;
      part.row = r + 1;
      part.y0 = ys[static_cast<size_t>(r)];
      // If r + 1 is past the last line, the cell's own bottom edge is used instead.
      part.y1 = r + 1 < static_cast<int>(ys.size()) ? ys[static_cast<size_t>(r) + 1] : c.y1;
      part.height = part.y1 - part.y0;
      part.mergeFirst = c.rowSpan > 1 && r == r0;
      part.mergeNext = r > r0;
      t.cells.push_back(std::move(part));
    }
  }
  std::stable_sort(t.cells.begin(), t.cells.end(), [](const ZQPdfTableCell &a, const ZQPdfTableCell &b) {
    return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
  });
  // Only a real table takes its counts from the new grid. Otherwise the row and column counts
  // simply trade places.
  if (t.isTable) {
    t.rowCount = static_cast<int>(ys.size()) - 1;
    t.columnCount = static_cast<int>(xs.size()) - 1;
  } else {
    std::swap(t.rowCount, t.columnCount);
  }
}

PageTurn::PageTurn(ZQPdfPage &page, int turn, const PageRules &rules)
    : page_(page), turn_(turn), width_(page.width), height_(page.height) {
  const auto fwd = [this](double x, double y) { return forward(x, y); };
  // Turn 1 gives quarter 3 and turn 3 gives quarter 1. The destructor applies the turn itself,
  // which undoes this.
  const int quarter = (4 - turn_) & 3;
  auto turnOnce = [&](ZQPdfText *t) {
    if (!t || texts_.count(t))
      return;
    // A text can be both in the page's list and in a table cell. The map makes sure it is saved
    // and turned only once.
    texts_[t] = SavedText{t->xMin, t->xMax, t->yMin, t->yMax, t->baseline, t->words};
    turnText(*t, fwd, quarter);
  };
  for (ZQPdfText *t : page.texts)
    turnOnce(t);
  tables_ = page.tables;
  for (ZQPdfTable &table : page.tables) {
    for (ZQPdfTableCell &c : table.cells)
      for (ZQPdfText *t : c.texts)
        turnOnce(t);
    turnTable(table, fwd);
  }
  // The turned copy lets the destructor tell which tables the passes left untouched.
  turnedTables_ = page.tables;
  for (ZQPdfImage *image : page.images) {
    if (!image)
      continue;
    // The original places are kept in the order of the non-null images. The destructor restores
    // them by the same position, so it depends on that order not changing.
    imagePlaces_.emplace_back(image->x, image->y);
    imageSizes_.emplace_back(image->width, image->height);
    double x1 = image->x + image->width, y1 = image->y + image->height;
    turnBox(image->x, image->y, x1, y1, fwd);
    image->width = x1 - image->x;
    image->height = y1 - image->y;
  }
  paths_ = page.graphicPaths;
  for (ZQPdfGraphicPath &path : page.graphicPaths)
    for (ZQPdfPathSegment &s : path.segments) {
      const Point a = forward(s.x0, s.y0), b = forward(s.x1, s.y1);
      s.x0 = a.x, s.y0 = a.y, s.x1 = b.x, s.y1 = b.y;
      // curvePoints holds four x, y pairs.
      for (int k = 0; k < 8; k += 2) {
        const Point p = forward(s.curvePoints[k], s.curvePoints[k + 1]);
        s.curvePoints[k] = p.x;
        s.curvePoints[k + 1] = p.y;
      }
    }
  // Rules across become rules down and the other way round.
  for (const HRule &h : rules.horizontal) {
    double x0 = h.x0, y0 = h.y, x1 = h.x1, y1 = h.y;
    turnBox(x0, y0, x1, y1, fwd);
    rules_.vertical.push_back({x0, y0, y1});
  }
  for (const VRule &v : rules.vertical) {
    double x0 = v.x, y0 = v.y0, x1 = v.x, y1 = v.y1;
    turnBox(x0, y0, x1, y1, fwd);
    rules_.horizontal.push_back({x0, x1, y0});
  }
  std::sort(rules_.horizontal.begin(), rules_.horizontal.end(),
            [](const HRule &a, const HRule &b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  std::sort(rules_.vertical.begin(), rules_.vertical.end(),
            [](const VRule &a, const VRule &b) { return a.x != b.x ? a.x < b.x : a.y0 < b.y0; });
  // The page's width and height are swapped only after the turn. forward and backward use the
  // saved original sizes.
  std::swap(page.width, page.height);
}

PageTurn::~PageTurn() {
  page_.width = width_;
  page_.height = height_;
  const auto back = [this](double x, double y) { return backward(x, y); };
  // Texts saved by the constructor get their saved boxes and words back. Texts the passes created
  // are turned back by mapping, and done keeps each text from being handled twice.
  const int quarter = turn_;
  std::unordered_map<ZQPdfText *, bool> done;
  auto turnBack = [&](ZQPdfText *t) {
    if (!t || !done.emplace(t, true).second)
      return;
    auto it = texts_.find(t);
    if (it == texts_.end()) {
      turnText(*t, back, quarter); // a piece the passes cut
      return;
    }
    SavedText &s = it->second;
    t->xMin = s.xMin, t->xMax = s.xMax, t->yMin = s.yMin, t->yMax = s.yMax, t->baseline = s.baseline;
    t->words.swap(s.words);
  };
  for (ZQPdfText *t : page_.texts)
    turnBack(t);
  for (size_t i = 0; i < page_.tables.size(); ++i) {
    ZQPdfTable &table = page_.tables[i];
    for (ZQPdfTableCell &c : table.cells)
      for (ZQPdfText *t : c.texts)
        turnBack(t);
    if (i < tables_.size() && sameCells(table, turnedTables_[i])) {
      // Unchanged: as it was, but for the texts the passes placed in it.
      table = tables_[i];
      continue;
    }
    turnTable(table, back);
  }
  size_t k = 0;
  for (ZQPdfImage *image : page_.images) {
    if (!image || k >= imagePlaces_.size())
      continue;
    image->x = imagePlaces_[k].first;
    image->y = imagePlaces_[k].second;
    image->width = imageSizes_[k].first;
    image->height = imageSizes_[k].second;
    ++k;
  }
  // The saved paths replace the turned ones, so any changes the passes made to graphicPaths are
  // dropped.
  page_.graphicPaths.swap(paths_);
}

} // namespace tabletext
