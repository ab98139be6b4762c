#include "LayoutTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include "LayoutTableText.h"
#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

namespace {

enum { kDropped = 0, kOutlined = 1, kBar = 2, kFilled = 3 };
enum { L = TableCrossPoint::kLeft, R = TableCrossPoint::kRight, U = TableCrossPoint::kUp,
       D = TableCrossPoint::kDown };

// Limits of one page: beyond them the page gets no tables, so that pages
// covered in thousands of rectangles cannot stall the conversion.
const size_t kMaxRules = 10000;
const size_t kMaxCandidatePoints = 50000;
// Rectangles further out than this (points) are refused like non-numbers.
const double kMaxCoordinate = 1e6;
// Smallest table outline: a header and one row of small print are about 20
// high; narrower than 30 it is a box or a mark, not a table.
const double kMinTableHeight = 20;
const double kMinTableWidth = 30;

// Tolerances of the ruled grid, in points (most coordinates are compared
// truncated to whole points).
// An outlined box thinner than this either way is a mark, not a cell.
const double kMinBoxSide = 5;
// A bar whose ends lie within this of each other across is a straight line.
const double kLineThickness = 3;
// Bars starting less than this from a box's corner are looked at as its sides.
const double kCornerSearch = 2.0;
// A bar lying on a box's side within this is the side drawn again.
const double kOnSideReach = 2;
// Sides of boxes this close snap together.
const double kSnapReach = 3;
// Rules reaching within this of each other touch; a rule touching fewer than
// kMinTouches rules of the other direction is dropped.
const double kTouchReach = 4;
const long kMinTouches = 2;
// Rules and points are looked up in bands of this many whole points.
const int kBandKeys = 4;
// Overlapping rules this close across lie on one line.
const double kSameLine = 2;
// A crossing lies at least this far inside both rules.
const double kInnerMargin = 4;
// A rule ending on another within this makes a T or a corner; a corner's
// arms are both at least kMinCornerArm long.
const double kEndReach = 2;
const double kMinCornerArm = 6;
// Crossing points within this (truncated) are one.
const double kSamePoint = 3;
// Grid positions within this many whole points are one.
const int kSamePosition = 1;
// Slack of one point for the truncation of coordinates.
const double kEdgeReach = 1;
// Grid points within this of a table's box count as its own.
const double kBoxReach = 3;
// A valid outline holds at least kMinInnerPoints grid points and
// kMinJunctions junctions on its sides, kJunctionInset in from its corners.
const long kMinInnerPoints = 6;
const long kMinJunctions = 2;
const double kJunctionInset = 4;
// Grid lines within this of a table belong to it.
const double kCellReach = 2;
// A cell is at least this high and wide.
const double kMinCellSide = 6;
// A path within this of a table's box is one of its rules.
const double kPathReach = 2;

double tr(double v) { return std::trunc(v); }

// a within k of b: the truncated difference is at most k.
bool within(double a, double b, double k) { return std::fabs(std::trunc(a - b)) <= k; }

// The truncated values are at most k apart.
bool truncWithin(double a, double b, double k) {
  return std::fabs(std::trunc(a) - std::trunc(b)) <= k;
}

// Truncated integer of a coordinate; coordinates are bounded by the refusal
// of far-out rectangles, the clamp keeps the conversion defined regardless.
int ti(double v) {
  if (!(v == v))
    return 0;
  v = std::max(-1e9, std::min(1e9, v));
  return static_cast<int>(std::trunc(v));
}

bool usable(const GfxRuleRecord &r) {
  for (double v : {r.x, r.y, r.width, r.height})
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate)
      return false;
  return true;
}

bool within1(double a, double b) { return within(a, b, 1); }

TableCrossPoint makePoint(double x, double y, bool left, bool right, bool up, bool down) {
  TableCrossPoint p;
  p.x = x;
  p.y = y;
  p.arms[L] = left;
  p.arms[R] = right;
  p.arms[U] = up;
  p.arms[D] = down;
  return p;
}

// Indexes of a list grouped by an integer key, for lookups in a key band.
class KeyIndex {
public:
  void add(int key, size_t index) { entries_.emplace_back(key, index); }
  void finish() { std::sort(entries_.begin(), entries_.end()); }
  // Appends the indexes whose key lies in [lo, hi].
  void collect(int lo, int hi, std::vector<size_t> &out) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(lo, size_t(0)));
    for (; it != entries_.end() && it->first <= hi; ++it)
      out.push_back(it->second);
  }

private:
  std::vector<std::pair<int, size_t>> entries_;
};

int packColor(int r, int g, int b) { return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16); }

// The length (truncated) of the line each rule of the list belongs to: the
// rules on its line (within kEdgeTouch across) that meet or overlap it end to
// end, and so on, taken as one.
std::vector<double> runLengths(const std::vector<GfxRuleRecord> &list, bool horizontal) {
  const double kEdgeTouch = 0.5;
  auto across = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineY0 : r.lineX0; };
  auto a0 = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineX0 : r.lineY0; };
  auto a1 = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineX1 : r.lineY1; };
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t p, size_t q) {
    return std::make_tuple(ti(across(list[p])), a0(list[p]), p) < std::make_tuple(ti(across(list[q])), a0(list[q]), q);
  });
  std::vector<double> lengths(list.size(), 0);
  for (size_t k = 0; k < order.size();) {
    size_t end = k + 1;
    double reach = a1(list[order[k]]);
    while (end < order.size() && std::fabs(across(list[order[end]]) - across(list[order[k]])) <= kEdgeTouch &&
           a0(list[order[end]]) <= reach + kEdgeTouch) {
      reach = std::max(reach, a1(list[order[end]]));
      ++end;
    }
    for (size_t m = k; m < end; ++m)
      lengths[order[m]] = tr(reach) - tr(a0(list[order[k]]));
    k = end;
  }
  return lengths;
}

// Drops the shorter of two overlapping rules on one line and rules that touch
// too few rules of the other direction. Of two equally long, the one on the
// shorter line goes (of the two lines of a double border drawn a row at a
// time, the same one in every row), else the later. `along` reads the coordinate along
// the rule (x for horizontal rules), `across` the other one.
template <typename Touch>
void pruneDirection(std::vector<GfxRuleRecord> &list, bool horizontal, Touch touches) {
  auto a0 = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineX0 : r.lineY0; };
  auto a1 = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineX1 : r.lineY1; };
  auto across = [horizontal](const GfxRuleRecord &r) { return horizontal ? r.lineY0 : r.lineX0; };
  KeyIndex band;
  for (size_t i = 0; i < list.size(); ++i)
    band.add(ti(across(list[i])), i);
  band.finish();
  const std::vector<double> lines = runLengths(list, horizontal);
  // Length (truncated) of a piece as drawn, before its ends moved onto the
  // rules across it: the line of a double frame whose end reached the next
  // line of a double rule across is no longer than the other's.
  auto drawnLength = [horizontal](const GfxRuleRecord &r) {
    const double from = horizontal ? r.x : r.y, extent = horizontal ? r.width : r.height;
    return tr(std::max(from, from + extent)) - tr(std::min(from, from + extent));
  };
  std::vector<size_t> near;
  for (size_t i = 0; i < list.size(); ++i) {
    GfxRuleRecord &hi = list[i];
    if (!touches(hi)) {
      hi.kind = kDropped;
      continue;
    }
    if (hi.kind == kDropped)
      continue;
    near.clear();
    int key = ti(across(hi));
    band.collect(key - kBandKeys, key + kBandKeys, near);
    std::sort(near.begin(), near.end());
    for (size_t j : near) {
      if (j <= i)
        continue;
      GfxRuleRecord &hj = list[j];
      if (hj.kind == kDropped)
        continue;
      if (within(across(hj), across(hi), kSameLine) && tr(a0(hj)) <= tr(a1(hi)) - kSameLine &&
          tr(a0(hi)) <= tr(a1(hj)) - kSameLine) {
        const double li = drawnLength(hi), lj = drawnLength(hj);
        if (li < lj || (li == lj && lines[i] < lines[j])) {
          hi.kind = kDropped;
          break;
        }
        hj.kind = kDropped;
      }
    }
  }
}

// Number of rules of `list` lying on the line of r (within 1 across it) that
// continue r at one of its ends.
long continuations(const std::vector<GfxRuleRecord> &list, const GfxRuleRecord &r, bool horizontal) {
  long count = 0;
  for (const GfxRuleRecord &q : list) {
    if (horizontal) {
      if (q.lineY0 != q.lineY1)
        continue;
      if ((within1(q.lineX0, r.lineX1) || within1(q.lineX1, r.lineX0)) && within1(q.lineY0, r.lineY0))
        ++count;
    } else {
      if (q.lineX0 != q.lineX1)
        continue;
      if ((within1(q.lineY0, r.lineY1) || within1(q.lineY1, r.lineY0)) && within1(q.lineX0, r.lineX0))
        ++count;
    }
  }
  return count;
}

// Rules drawn a cell side at a time, with the squares where they meet left out
// (too small to be captured), stop short of the rules across them by the
// thickness of those (or of a fill's edge strip laid along them): more than a
// junction's reach when the rule across is drawn from its far edge. An end of
// a bar that a bar across touches edge to edge, running across it or ending
// at its side, moves onto that bar's line when it lies 0.75 points or more from
// it (nearer, the junction's reach finds it as it is).
void bridgeBarEnds(std::vector<GfxRuleRecord> &rules) {
  const double kEdgeTouch = 0.5;
  const double kMinMove = 0.75;
  struct Span {
    double a0, a1; // along the bar
    double c0, c1; // across it
  };
  auto spanOf = [](const GfxRuleRecord &r, bool vertical) {
    const double x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
    const double y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
    return vertical ? Span{y0, y1, x0, x1} : Span{x0, x1, y0, y1};
  };
  auto isBar = [](const GfxRuleRecord &r, bool vertical) {
    return r.kind == kBar && (vertical ? r.lineX0 == r.lineX1 && r.lineY0 != r.lineY1
                                       : r.lineY0 == r.lineY1 && r.lineX0 != r.lineX1);
  };
  std::vector<std::pair<size_t, double>> moves; // applied once both directions are read
  for (bool vertical : {true, false}) {
    // Bars across, by the truncated coordinates of their two edges along
    // this direction.
    KeyIndex byLow, byHigh, sameWay;
    for (size_t i = 0; i < rules.size(); ++i)
      if (isBar(rules[i], !vertical)) {
        const Span s = spanOf(rules[i], !vertical);
        byLow.add(ti(s.c0), i);
        byHigh.add(ti(s.c1), i);
      } else if (isBar(rules[i], vertical)) {
        sameWay.add(ti(vertical ? rules[i].lineX0 : rules[i].lineY0), i);
      }
    byLow.finish();
    byHigh.finish();
    sameWay.finish();
    // Another bar on the line of bar i covers part of [from, to]: the pieces
    // already meet there.
    std::vector<size_t> near, along;
    auto pieceWithin = [&](size_t i, double from, double to) {
      const double at = vertical ? rules[i].lineX0 : rules[i].lineY0;
      along.clear();
      sameWay.collect(ti(at) - 1, ti(at) + 1, along);
      for (size_t k : along) {
        if (k == i)
          continue;
        const Span s = spanOf(rules[k], vertical);
        if (s.a1 > from + kEdgeTouch && s.a0 < to - kEdgeTouch)
          return true;
      }
      return false;
    };
    for (size_t i = 0; i < rules.size(); ++i) {
      const GfxRuleRecord &r = rules[i];
      if (!isBar(r, vertical))
        continue;
      const Span own = spanOf(r, vertical);
      for (bool lowEnd : {true, false}) {
        const double end = lowEnd ? own.a0 : own.a1;
        near.clear();
        (lowEnd ? byHigh : byLow).collect(ti(end) - 1, ti(end) + 1, near);
        std::sort(near.begin(), near.end());
        for (size_t j : near) {
          const GfxRuleRecord &q = rules[j];
          const Span s = spanOf(q, !vertical);
          if (std::fabs((lowEnd ? s.c1 : s.c0) - end) > kEdgeTouch)
            continue;
          if (s.a0 > own.c1 + kEdgeTouch || s.a1 < own.c0 - kEdgeTouch)
            continue;
          const double line = vertical ? q.lineY0 : q.lineX0;
          const double current = lowEnd ? (vertical ? r.lineY0 : r.lineX0) : (vertical ? r.lineY1 : r.lineX1);
          if ((lowEnd ? line <= current - kMinMove : line >= current + kMinMove) &&
              !pieceWithin(i, std::min(line, current), std::max(line, current)))
            moves.emplace_back(2 * i + (lowEnd ? 0 : 1), line);
          break;
        }
      }
    }
  }
  for (const auto &m : moves) {
    GfxRuleRecord &r = rules[m.first / 2];
    const bool vertical = r.lineX0 == r.lineX1;
    const bool lowEnd = m.first % 2 == 0;
    (vertical ? (lowEnd ? r.lineY0 : r.lineY1) : (lowEnd ? r.lineX0 : r.lineX1)) = m.second;
  }
}

} // namespace

void collectRules(TableGrid &grid, std::vector<GfxRuleRecord> &captured) {
  // Corners of the outlined boxes, sorted by x for the bar test.
  std::vector<std::pair<double, double>> corners;
  for (const GfxRuleRecord &r : captured) {
    if (r.kind != kOutlined || !usable(r))
      continue;
    corners.emplace_back(r.x, r.y);
    corners.emplace_back(r.x + r.width, r.y);
    corners.emplace_back(r.x, r.y + r.height);
    corners.emplace_back(r.x + r.width, r.y + r.height);
  }
  std::sort(corners.begin(), corners.end());

  for (GfxRuleRecord &r : captured) {
    if (!usable(r)) {
      r.kind = kDropped;
      continue;
    }
    if (r.kind == kBar) {
      // within 1 means less than 2 apart
      auto it = std::lower_bound(corners.begin(), corners.end(),
                                 std::make_pair(r.x - kCornerSearch, -HUGE_VAL));
      for (; it != corners.end() && it->first < r.x + kCornerSearch; ++it) {
        if (within1(it->first, r.x) && within1(it->second, r.y)) {
          r.kind = kDropped;
          break;
        }
      }
    } else if (std::fabs(tr(r.height)) < kMinBoxSide || std::fabs(tr(r.width)) < kMinBoxSide) {
      r.kind = kDropped;
    }
  }

  for (const GfxRuleRecord &r : captured) {
    if (r.kind == kDropped)
      continue;
    GfxRuleRecord c = r;
    c.boxLeft = c.boxRight = c.boxTop = c.boxBottom = 0;
    c.lineX0 = c.lineY0 = c.lineX1 = c.lineY1 = 0;
    c.snapLeft = c.snapRight = c.snapTop = c.snapBottom = false;
    if (c.kind == kBar) {
      c.lineX0 = r.x;
      c.lineY0 = r.y;
      c.lineX1 = r.x + r.width;
      c.lineY1 = r.y + r.height;
      // Every bar the capture makes (thin side under 4) is a line.
      if (within(c.lineX0, c.lineX1, kLineThickness))
        c.lineX0 = c.lineX1;
      if (within(c.lineY0, c.lineY1, kLineThickness))
        c.lineY0 = c.lineY1;
      if (c.lineX0 > c.lineX1)
        std::swap(c.lineX0, c.lineX1);
      if (c.lineY0 > c.lineY1)
        std::swap(c.lineY0, c.lineY1);
    } else if (c.kind == kOutlined) {
      c.boxLeft = std::min(r.x, r.x + r.width);
      c.boxRight = std::max(r.x, r.x + r.width);
      c.boxTop = std::min(r.y, r.y + r.height);
      c.boxBottom = std::max(r.y, r.y + r.height);
    }
    grid.rules.push_back(c);
  }
  bridgeBarEnds(grid.rules);
}

void snapRulesToRects(TableGrid &grid) {
  auto &rules = grid.rules;
  for (size_t p = 0; p < rules.size(); ++p) {
    if (rules[p].kind == kBar)
      continue;
    for (size_t q = p + 1; q < rules.size(); ++q) {
      const GfxRuleRecord &P = rules[p];
      GfxRuleRecord &Q = rules[q];
      if (Q.kind == kBar) {
        if (Q.lineX0 == Q.lineX1 && Q.lineY0 > P.boxTop && P.boxBottom > Q.lineY1 &&
            (within(Q.lineX0, P.boxLeft, kOnSideReach) || within(Q.lineX0, P.boxRight, kOnSideReach)))
          Q.kind = kDropped;
        if (Q.lineY0 == Q.lineY1 && Q.lineX0 > P.boxLeft && P.boxRight > Q.lineX1 &&
            (within(Q.lineY0, P.boxTop, kOnSideReach) || within(Q.lineY0, P.boxBottom, kOnSideReach)))
          Q.kind = kDropped;
      } else if (Q.kind == kOutlined) {
        const bool left = Q.snapLeft, right = Q.snapRight, top = Q.snapTop, bottom = Q.snapBottom;
        auto rows = [&] { return !(Q.boxTop > P.boxBottom) && !(P.boxTop > Q.boxBottom); };
        auto cols = [&] { return !(Q.boxLeft > P.boxRight) && !(P.boxLeft > Q.boxRight); };
        auto near = [](double a, double b) { return within(a, b, kSnapReach); };
        if (near(P.boxLeft, Q.boxLeft) && rows() && !left) {
          Q.boxLeft = P.boxLeft;
          Q.snapLeft = true;
        }
        if (near(P.boxRight, Q.boxRight) && rows() && !right) {
          Q.boxRight = P.boxRight;
          Q.snapRight = true;
        }
        if (near(P.boxLeft, Q.boxRight) && rows() && !right) {
          Q.boxRight = P.boxLeft;
          Q.snapRight = true;
        }
        if (near(P.boxRight, Q.boxLeft) && rows() && !left) {
          Q.boxLeft = P.boxRight;
          Q.snapLeft = true;
        }
        if (near(P.boxTop, Q.boxTop) && cols() && !top) {
          Q.boxTop = P.boxTop;
          Q.snapTop = true;
        }
        if (near(P.boxTop, Q.boxBottom) && cols() && !top) {
          Q.boxBottom = P.boxTop;
          Q.snapTop = true;
        }
        if (near(P.boxBottom, Q.boxBottom) && cols() && !bottom) {
          Q.boxBottom = P.boxBottom;
          Q.snapBottom = true;
        }
        if (near(P.boxBottom, Q.boxTop) && cols() && !bottom) {
          Q.boxTop = P.boxBottom;
          Q.snapBottom = true;
        }
      }
    }
  }
}

void classifyRules(TableGrid &grid) {
  // A bar stays on the line it is drawn on, whatever fills lie beside it.
  for (GfxRuleRecord &r : grid.rules) {
    if (r.kind == kBar) {
      // The drawn rectangle stays with the line: the pruning weighs pieces as drawn.
      GfxRuleRecord line;
      line.x = r.x;
      line.y = r.y;
      line.width = r.width;
      line.height = r.height;
      line.lineX0 = r.lineX0;
      line.lineY0 = r.lineY0;
      line.lineX1 = r.lineX1;
      line.lineY1 = r.lineY1;
      line.kind = kBar;
      if (line.lineX0 == line.lineX1)
        grid.verticalRules.push_back(line);
      else if (line.lineY0 == line.lineY1)
        grid.horizontalRules.push_back(line);
    } else if (r.kind == kOutlined) {
      grid.candidatePoints.push_back(makePoint(r.boxLeft, r.boxTop, false, true, false, true));
      grid.candidatePoints.push_back(makePoint(r.boxRight, r.boxTop, true, false, false, true));
      grid.candidatePoints.push_back(makePoint(r.boxRight, r.boxBottom, true, false, true, false));
      grid.candidatePoints.push_back(makePoint(r.boxLeft, r.boxBottom, false, true, true, false));
    }
  }
}

bool countVerticalTouches(const TableGrid &grid, const GfxRuleRecord &h) {
  if (h.kind != kBar)
    return false;
  const long perVertical = continuations(grid.horizontalRules, h, true);
  long counter = 0;
  for (const GfxRuleRecord &v : grid.verticalRules) {
    if (v.lineX0 != v.lineX1)
      continue;
    if (h.lineY0 > v.lineY0 - kTouchReach && v.lineX0 > h.lineX0 - kTouchReach && v.lineY1 + kTouchReach > h.lineY0 &&
        h.lineX1 + kTouchReach > v.lineX0)
      ++counter;
    counter += perVertical;
    if (counter >= kMinTouches)
      return true;
  }
  return counter >= kMinTouches;
}

bool countHorizontalTouches(const TableGrid &grid, const GfxRuleRecord &v) {
  if (v.kind != kBar)
    return false;
  const long perHorizontal = continuations(grid.verticalRules, v, false);
  long counter = 0;
  for (const GfxRuleRecord &h : grid.horizontalRules) {
    if (h.lineY0 != h.lineY1)
      continue;
    if (h.lineY0 > v.lineY0 - kTouchReach && v.lineX0 > h.lineX0 - kTouchReach && v.lineY1 + kTouchReach > h.lineY0 &&
        h.lineX1 + kTouchReach > v.lineX0)
      ++counter;
    counter += perHorizontal;
    if (counter >= kMinTouches)
      return true;
  }
  return counter >= kMinTouches;
}

void pruneRules(TableGrid &grid) {
  pruneDirection(grid.horizontalRules, true,
                 [&grid](const GfxRuleRecord &h) { return countVerticalTouches(grid, h); });
  pruneDirection(grid.verticalRules, false,
                 [&grid](const GfxRuleRecord &v) { return countHorizontalTouches(grid, v); });
}

void findCrossPoints(TableGrid &grid) {
  pruneRules(grid);
  auto &out = grid.candidatePoints;
  for (const GfxRuleRecord &h : grid.horizontalRules) {
    if (h.kind != kBar || h.lineY0 != h.lineY1)
      continue;
    for (const GfxRuleRecord &v : grid.verticalRules) {
      if (v.kind != kBar || v.lineX0 != v.lineX1)
        continue;
      if (out.size() > kMaxCandidatePoints)
        return;
      const double hx0 = h.lineX0, hx1 = h.lineX1, hy = h.lineY0;
      const double vx = v.lineX0, vy0 = v.lineY0, vy1 = v.lineY1;
      const double hLen = std::fabs(tr(hx1 - hx0)), vLen = std::fabs(tr(vy1 - vy0));
      if (hx0 + kInnerMargin < vx && vx < hx1 - kInnerMargin && vy0 + kInnerMargin < hy && hy < vy1 - kInnerMargin)
        out.push_back(makePoint(vx, hy, true, true, true, true));
      if (truncWithin(hx1, vx, kEndReach) && vy0 + kEndReach < hy && hy < vy1 - kEndReach)
        out.push_back(makePoint(vx, hy, true, false, true, true));
      if (truncWithin(hx0, vx, kEndReach) && vy0 + kEndReach < hy && hy < vy1 - kEndReach)
        out.push_back(makePoint(vx, hy, false, true, true, true));
      if (within(vy0, hy, kEndReach) && hx0 + kEndReach < vx && vx < hx1 - kEndReach)
        out.push_back(makePoint(vx, hy, true, true, false, true));
      if (within(vy1, hy, kEndReach) && hx0 + kEndReach < vx && vx < hx1 - kEndReach)
        out.push_back(makePoint(vx, hy, true, true, true, false));
      if (hLen >= kMinCornerArm && vLen >= kMinCornerArm) {
        if (within(hx0, vx, kEndReach) && within(hy, vy0, kEndReach))
          out.push_back(makePoint((hx0 + vx) * 0.5, (hy + vy0) * 0.5, false, true, false, true));
        if (within(hx1, vx, kEndReach) && within(hy, vy0, kEndReach))
          out.push_back(makePoint((hx1 + vx) * 0.5, (hy + vy0) * 0.5, true, false, false, true));
        if (within(hx0, vx, kEndReach) && within(hy, vy1, kEndReach))
          out.push_back(makePoint((hx0 + vx) * 0.5, (hy + vy1) * 0.5, false, true, true, false));
        if (within(hx1, vx, kEndReach) && within(hy, vy1, kEndReach))
          out.push_back(makePoint((hx1 + vx) * 0.5, (hy + vy1) * 0.5, true, false, true, false));
      }
    }
  }
}

void dedupCrossPoints(TableGrid &grid) {
  auto &pts = grid.candidatePoints;
  KeyIndex rows, cols;
  for (size_t i = 0; i < pts.size(); ++i) {
    rows.add(ti(pts[i].y), i);
    cols.add(ti(pts[i].x), i);
  }
  rows.finish();
  cols.finish();
  std::vector<size_t> near;
  std::vector<size_t> stamp(pts.size(), static_cast<size_t>(-1));
  for (size_t i = 0; i < pts.size(); ++i) {
    const TableCrossPoint P = pts[i];
    bool confirmed[4] = {false, false, false, false};
    if (!P.matched) {
      // Only points in the same band of rows or columns can be duplicates or
      // confirm an arm.
      near.clear();
      rows.collect(ti(P.y) - kBandKeys, ti(P.y) + kBandKeys, near);
      cols.collect(ti(P.x) - kBandKeys, ti(P.x) + kBandKeys, near);
      for (size_t j : near) {
        if (j == i || stamp[j] == i)
          continue;
        stamp[j] = i;
        TableCrossPoint &Q = pts[j];
        if (truncWithin(Q.x, P.x, kSamePoint) && truncWithin(Q.y, P.y, kSamePoint)) {
          Q.matched = true;
          for (int a = 0; a < 4; ++a)
            if (Q.arms[a])
              pts[i].arms[a] = true;
        }
        // Confirmed whatever brought the arm in: the point's own tests or a
        // duplicate merged into it.
        if (Q.arms[R] && within1(Q.y, P.y) && P.x > Q.x)
          confirmed[L] = true;
        if (Q.arms[D] && within1(Q.x, P.x) && P.y > Q.y)
          confirmed[U] = true;
        if (Q.arms[L] && within1(Q.y, P.y) && Q.x > P.x)
          confirmed[R] = true;
        if (Q.arms[U] && within1(Q.x, P.x) && Q.y > P.y)
          confirmed[D] = true;
      }
    }
    for (int a = 0; a < 4; ++a)
      if (!confirmed[a])
        pts[i].arms[a] = false;
  }
  for (const TableCrossPoint &p : pts)
    if (!p.matched)
      grid.crossPoints.push_back(p);
}

void collectGridPositions(TableGrid &grid) {
  auto insertNear = [](std::set<int> &set, int v) {
    auto it = set.lower_bound(v - kSamePosition);
    if (it == set.end() || *it > v + kSamePosition)
      set.insert(v);
  };
  for (const TableCrossPoint &p : grid.crossPoints) {
    insertNear(grid.xPositions, ti(p.x));
    insertNear(grid.yPositions, ti(p.y));
  }
}

void alignCrossPoints(TableGrid &grid) {
  const std::vector<int> xs(grid.xPositions.begin(), grid.xPositions.end());
  const std::vector<int> ys(grid.yPositions.begin(), grid.yPositions.end());
  // (y rank, x rank, cross point) of every position a point lies near: the
  // order of a walk over rows, then columns, then points.
  std::vector<std::tuple<size_t, size_t, size_t>> hits;
  for (size_t c = 0; c < grid.crossPoints.size(); ++c) {
    const int px = ti(grid.crossPoints[c].x), py = ti(grid.crossPoints[c].y);
    size_t y0 = std::lower_bound(ys.begin(), ys.end(), py - kSamePosition) - ys.begin();
    size_t x0 = std::lower_bound(xs.begin(), xs.end(), px - kSamePosition) - xs.begin();
    for (size_t yi = y0; yi < ys.size() && ys[yi] <= py + kSamePosition; ++yi)
      for (size_t xi = x0; xi < xs.size() && xs[xi] <= px + kSamePosition; ++xi)
        hits.emplace_back(yi, xi, c);
  }
  std::sort(hits.begin(), hits.end());
  for (const auto &h : hits) {
    TableCrossPoint p = grid.crossPoints[std::get<2>(h)];
    p.x = xs[std::get<1>(h)];
    p.y = ys[std::get<0>(h)];
    grid.alignedPoints.push_back(p);
  }
}

bool isCornerPoint(TableCrossPoint &point) {
  int arms = 0;
  for (bool a : point.arms)
    arms += a ? 1 : 0;
  if (arms != 2)
    return false;
  point.corner = true;
  return true;
}

bool buildTableGrid(TableGrid &grid, std::vector<GfxRuleRecord> &captured) {
  grid = TableGrid();
  collectRules(grid, captured);
  if (grid.rules.size() > kMaxRules) {
    grid = TableGrid();
    return false;
  }
  snapRulesToRects(grid);
  classifyRules(grid);
  findCrossPoints(grid);
  if (grid.candidatePoints.size() > kMaxCandidatePoints) {
    grid = TableGrid();
    return false;
  }
  dedupCrossPoints(grid);
  collectGridPositions(grid);
  alignCrossPoints(grid);
  for (const TableCrossPoint &p : grid.crossPoints) {
    TableCrossPoint copy = p;
    if (isCornerPoint(copy))
      grid.cornerPoints.push_back(copy);
  }
  return true;
}

namespace {

enum CornerKind { kNoCorner, kTopLeft, kTopRight, kBottomRight, kBottomLeft };

CornerKind cornerKind(const TableCrossPoint &p) {
  const bool *a = p.arms;
  int count = a[L] + a[R] + a[U] + a[D];
  if (count != 2)
    return kNoCorner;
  if (a[R] && a[D])
    return kTopLeft;
  if (a[L] && a[D])
    return kTopRight;
  if (a[L] && a[U])
    return kBottomRight;
  if (a[R] && a[U])
    return kBottomLeft;
  return kNoCorner;
}

// The kinds of the corners that share a row, a column and the diagonal with
// a corner of kind sk.
void partnerKinds(CornerKind sk, CornerKind &rowKind, CornerKind &colKind, CornerKind &diagKind) {
  switch (sk) {
  case kTopLeft: rowKind = kTopRight; colKind = kBottomLeft; diagKind = kBottomRight; break;
  case kTopRight: rowKind = kTopLeft; colKind = kBottomRight; diagKind = kBottomLeft; break;
  case kBottomRight: rowKind = kBottomLeft; colKind = kTopRight; diagKind = kTopLeft; break;
  default: rowKind = kBottomRight; colKind = kTopLeft; diagKind = kTopRight; break;
  }
}

// The outline's size from its starting corner S (of kind sk) and the corner
// P across the diagonal.
void sizeFromDiagonal(ZQPdfTable &table, CornerKind sk, const TableCrossPoint &S, const TableCrossPoint &P) {
  switch (sk) {
  case kTopLeft:
    table.width = P.x - S.x;
    table.height = P.y - S.y;
    break;
  case kTopRight:
    table.width = std::fabs(tr(P.x - S.x));
    table.height = std::fabs(tr(P.y - S.y));
    break;
  case kBottomRight:
    table.width = S.x - P.x;
    table.height = S.y - P.y;
    table.x = P.x;
    table.y = P.y;
    break;
  default:
    table.width = P.x - S.x;
    table.height = S.y - P.y;
    break;
  }
}

// Traces outlines from the corner points; every complete outline becomes a
// table of the page.
void traceTableCells(TableGrid &grid, ZQPdfPage &page) {
  auto &corners = grid.cornerPoints;
  for (size_t s = 0; s < corners.size(); ++s) {
    if (!corners[s].corner)
      continue;
    corners[s].corner = false;
    const TableCrossPoint S = corners[s];
    const CornerKind sk = cornerKind(S);
    if (sk == kNoCorner)
      continue;
    CornerKind rowKind, colKind, diagKind;
    partnerKinds(sk, rowKind, colKind, diagKind);
    ZQPdfTable table;
    table.gridPoints.push_back(S);
    if (sk == kTopLeft) {
      table.x = S.x;
      table.y = S.y;
    }
    int n = 1;
    bool haveRow = false, haveCol = false, haveDiag = false;
    TableCrossPoint last = S;
    std::vector<size_t> visited;
    for (size_t p = 0; p < corners.size(); ++p) {
      if (!corners[p].corner)
        continue;
      const TableCrossPoint &P = corners[p];
      const CornerKind pk = cornerKind(P);
      int as = 0;
      if (pk == rowKind && within1(P.y, S.y))
        as = 1;
      else if (pk == colKind && within1(P.x, S.x))
        as = 2;
      else if (pk == diagKind && (sk != kBottomLeft || table.gridPoints.size() >= 2) &&
               (within1(P.x, last.x) || within1(P.y, last.y)))
        as = 3;
      if (as != 0) {
        TableCrossPoint accepted = P;
        accepted.corner = false;
        table.gridPoints.push_back(accepted);
        visited.push_back(p);
        ++n;
        if (as != 3 && pk == kTopLeft) {
          table.x = P.x;
          table.y = P.y;
        }
        if (as == 3)
          sizeFromDiagonal(table, sk, S, P);
        haveRow |= as == 1;
        haveCol |= as == 2;
        haveDiag |= as == 3;
        last = P;
      }
      if ((n == 4 && haveRow && haveCol && haveDiag) || n >= 5) {
        page.tables.push_back(table);
        for (size_t v : visited)
          corners[v].corner = false;
        break;
      }
    }
  }
}

// Index of the first aligned point with y at or above v (aligned points are
// ordered by y).
size_t firstAlignedFrom(const std::vector<TableCrossPoint> &aligned, double v) {
  return std::lower_bound(aligned.begin(), aligned.end(), v,
                          [](const TableCrossPoint &p, double y) { return p.y < y; }) -
         aligned.begin();
}

// Records a ruled outline in the trace, when there is one.
void noteOutline(TableTrace *trace, int pageNumber, const ZQPdfTable &T, bool kept, const char *reason) {
  if (trace)
    trace->entries.push_back({pageNumber, T.x, T.y, T.x + T.width, T.y + T.height, "ruled grid", kept, reason});
}

void validateTables(ZQPdfPage &page, size_t first, const TableGrid &grid, TableTrace *trace, int pageNumber) {
  const auto &aligned = grid.alignedPoints;
  for (size_t t = first; t < page.tables.size(); ++t) {
    ZQPdfTable &T = page.tables[t];
    if (tr(T.height) < kMinTableHeight || tr(T.width) < kMinTableWidth) {
      T.isTable = false;
      noteOutline(trace, pageNumber, T, false, "outline too small for a table");
      continue;
    }
    long inner = 0, junctions = 0;
    const double xLo = tr(T.x) - kEdgeReach, xHi = tr(T.x) + tr(T.width) + kEdgeReach;
    const double yLo = tr(T.y) - kEdgeReach, yHi = tr(T.y) + tr(T.height) + kEdgeReach;
    for (size_t i = firstAlignedFrom(aligned, T.y - kBoxReach);
         i < aligned.size() && aligned[i].y <= T.y + T.height + kBoxReach; ++i) {
      const TableCrossPoint &G = aligned[i];
      if (xLo <= tr(G.x) && tr(G.x) <= xHi && yLo <= tr(G.y) && tr(G.y) <= yHi)
        ++inner;
      if (T.x + kJunctionInset < G.x && G.x < T.x + T.width - kJunctionInset &&
          (tr(T.y - G.y) == 0 || tr(T.y + T.height - G.y) == 0))
        ++junctions;
      if (T.y + kJunctionInset < G.y && G.y < T.y + T.height - kJunctionInset &&
          (tr(T.x - G.x) == 0 || tr(T.x + T.width - G.x) == 0))
        ++junctions;
    }
    if (inner < kMinInnerPoints || junctions < kMinJunctions) {
      T.isTable = false;
      noteOutline(trace, pageNumber, T, false, "a plain box: too few rules cross inside it");
    } else {
      noteOutline(trace, pageNumber, T, true, "outline with rules crossing inside it");
    }
  }
}

// Cell builder of one valid table.
class CellBuilder {
public:
  CellBuilder(const TableGrid &grid, ZQPdfPage &page, ZQPdfTable &table,
              const std::vector<GfxRuleRecord> &captured, const std::vector<const ZQPdfTable *> &nested)
      : grid_(grid), page_(page), T_(table), captured_(captured), nested_(nested) {
    const auto &aligned = grid.alignedPoints;
    for (size_t i = 0; i < aligned.size(); ++i) {
      const TableCrossPoint &G = aligned[i];
      columns_[ti(G.x)].push_back(i);
      if (tr(T_.y) - kCellReach < tr(G.y) && tr(G.y) < tr(T_.y + T_.height) + kCellReach)
        usedColumns_.insert(ti(G.x));
    }
  }

  // Builds the table's cells; true when a text was placed.
  bool build();

private:
  bool columnInTable(int x) const {
    return !(T_.x > x + kCellReach || x - kCellReach > T_.x + T_.width) && usedColumns_.count(x) != 0;
  }
  bool measureCellSpan(int y, int r);
  void completeCell(int c);

  const TableGrid &grid_;
  ZQPdfPage &page_;
  ZQPdfTable &T_;
  const std::vector<GfxRuleRecord> &captured_;
  const std::vector<const ZQPdfTable *> &nested_; // tables inside cells of this one
  std::map<int, std::vector<size_t>> columns_; // aligned points by x, in order
  std::set<int> usedColumns_;                  // x with an aligned point inside the table
  ZQPdfTableCell C_;
  bool placedText_ = false;
};

bool CellBuilder::build() {
  const auto &aligned = grid_.alignedPoints;
  int r = 0;
  for (int y : grid_.yPositions) {
    if (!(tr(T_.y) - kCellReach <= y && y <= tr(T_.y + T_.height) + kCellReach))
      continue;
    ++r;
    int c = 0;
    bool haveTopLeft = false;
    const size_t rowBegin = firstAlignedFrom(aligned, y - kCellReach);
    for (int x : grid_.xPositions) {
      if (!columnInTable(x))
        continue;
      ++c;
      for (size_t i = rowBegin; i < aligned.size() && aligned[i].y <= y + kCellReach; ++i) {
        const TableCrossPoint &G2 = aligned[i];
        if (!(tr(G2.x) + kCellReach >= tr(T_.x) && tr(G2.y) + kEdgeReach >= T_.y && G2.x - kEdgeReach <= T_.x + T_.width &&
              G2.y - kEdgeReach <= T_.y + T_.height && tr(G2.x) + kCellReach >= x && std::fabs(tr(G2.y) - y) <= kEdgeReach))
          continue;
        if (!haveTopLeft && std::fabs(x - tr(G2.x)) <= kEdgeReach && G2.arms[R] && G2.arms[D]) {
          C_.x0 = G2.x;
          C_.y0 = G2.y;
          haveTopLeft = true;
          continue;
        }
        if (haveTopLeft && G2.arms[L] && G2.arms[D]) {
          C_.x1 = G2.x;
          if (!measureCellSpan(y, r))
            continue;
          completeCell(c);
          haveTopLeft = false;
          break;
        }
      }
    }
  }
  return placedText_;
}

bool CellBuilder::measureCellSpan(int y, int r) {
  // Each candidate is measured afresh: a failed one leaves nothing behind.
  C_.columnSpan = 1;
  C_.rowSpan = 1;
  for (int x : grid_.xPositions)
    if (columnInTable(x) && x - kEdgeReach > C_.x0 && C_.x1 > x + kEdgeReach)
      ++C_.columnSpan;

  // Bottom: the first aligned point below on the cell's left side (with the
  // right arm) or right side that has an up arm. Only the columns of the two
  // sides can hold it.
  const auto &aligned = grid_.alignedPoints;
  size_t best = aligned.size();
  for (double side : {C_.x0, C_.x1}) {
    for (int x = ti(side) - kSamePosition; x <= ti(side) + kSamePosition; ++x) {
      auto col = columns_.find(x);
      if (col == columns_.end())
        continue;
      const auto &list = col->second;
      auto it = std::lower_bound(list.begin(), list.end(), y - kEdgeReach,
                                 [&aligned](size_t i, double v) { return aligned[i].y < v; });
      for (; it != list.end() && *it < best; ++it) {
        const TableCrossPoint &G = aligned[*it];
        if (T_.y + T_.height < G.y - kEdgeReach)
          break;
        if (!(G.x + kEdgeReach >= T_.x && G.y + kEdgeReach >= T_.y && T_.x + T_.width >= G.x - kEdgeReach && G.y + kEdgeReach >= y &&
              G.y > C_.y0 + kEdgeReach))
          continue;
        bool qualifies;
        if (within1(G.x, C_.x0) && G.arms[R])
          qualifies = G.arms[U];
        else
          qualifies = within1(G.x, C_.x1) && G.arms[L] && G.arms[U];
        if (qualifies) {
          best = *it;
          break;
        }
      }
    }
  }
  if (best == aligned.size())
    return false;
  const TableCrossPoint &G = aligned[best];
  C_.y1 = G.y;
  C_.height = G.y - C_.y0;
  C_.width = C_.x1 - C_.x0;
  C_.row = r;
  for (auto it = grid_.yPositions.upper_bound(ti(C_.y0));
       it != grid_.yPositions.end() && *it + kEdgeReach < C_.y1; ++it)
    if (*it - kEdgeReach > C_.y0)
      ++C_.rowSpan;
  return tr(C_.width) >= kMinCellSide && tr(C_.height) >= kMinCellSide;
}

void CellBuilder::completeCell(int c) {
  // A nested table holds the texts its box holds and those its cells took (a
  // head's words may reach over its top rule into this cell).
  auto nestedHolds = [this](const ZQPdfText *t) {
    for (const ZQPdfTable *n : nested_) {
      if (n->x < t->xMin && t->xMin < n->x + n->width && n->y < t->yMin && t->yMin < n->y + n->height)
        return true;
      for (const ZQPdfTableCell &cell : n->cells)
        if (std::find(cell.texts.begin(), cell.texts.end(), t) != cell.texts.end())
          return true;
    }
    return false;
  };
  for (ZQPdfText *t : page_.texts) {
    if (t && C_.x0 < t->xMin && t->xMin < C_.x1 && C_.y0 < t->yMin && t->yMin < C_.y1 && !nestedHolds(t)) {
      C_.texts.push_back(t);
      t->inTable = true;
      placedText_ = true;
    }
  }
  // Fills are set once the cells have their final places (setCellFills).
  for (const GfxRuleRecord &rec : captured_) {
    if (rec.kind != kFilled) {
      C_.borderColor = packColor(rec.lineRed, rec.lineGreen, rec.lineBlue);
      break;
    }
  }
  C_.column = c;

  bool split = false;
  if (C_.rowSpan >= 2) {
    const double top = tr(C_.y0), bottom = tr(C_.y1);
    bool firstPart = true;
    for (int y2 : grid_.yPositions) {
      if (!(y2 - kCellReach > top && y2 <= bottom))
        continue;
      if (firstPart) {
        C_.mergeFirst = true;
        C_.mergeNext = false;
        firstPart = false;
      } else {
        C_.y0 = C_.y1;
        C_.mergeFirst = false;
        C_.mergeNext = true;
        ++C_.row;
      }
      C_.y1 = y2;
      C_.height = y2 - C_.y0;
      T_.cells.push_back(C_);
      split = true;
    }
  }
  if (!split)
    T_.cells.push_back(C_);

  const int border = C_.borderColor;
  C_ = ZQPdfTableCell();
  C_.row = 0;
  C_.column = 0;
  C_.borderColor = border;
}

// The grid points of the page outside the boxes of the tables nested in a
// table, with their positions: the rows and columns of those tables are none
// of its own.
TableGrid gridWithout(const TableGrid &grid, const std::vector<const ZQPdfTable *> &nested) {
  TableGrid own;
  for (const TableCrossPoint &p : grid.alignedPoints) {
    bool inNested = false;
    for (const ZQPdfTable *n : nested)
      inNested |= p.x >= n->x - kBoxReach && p.x <= n->x + n->width + kBoxReach && p.y >= n->y - kBoxReach &&
                  p.y <= n->y + n->height + kBoxReach;
    if (inNested)
      continue;
    own.alignedPoints.push_back(p);
    own.xPositions.insert(ti(p.x));
    own.yPositions.insert(ti(p.y));
  }
  return own;
}

void fillTableCells(ZQPdfPage &page, size_t first) {
  for (size_t t = first; t < page.tables.size(); ++t)
    std::stable_sort(page.tables[t].cells.begin(), page.tables[t].cells.end(),
                     [](const ZQPdfTableCell &a, const ZQPdfTableCell &b) {
                       return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
                     });
}

void countTableRowsColumns(ZQPdfPage &page, size_t first) {
  for (size_t t = first; t < page.tables.size(); ++t) {
    ZQPdfTable &T = page.tables[t];
    if (!T.isTable)
      continue;
    const double e = tr(T.x) + tr(T.width);
    int run = 1, columns = 0, rows = 0;
    for (const ZQPdfTableCell &cell : T.cells) {
      if (within1(cell.x1, e)) {
        columns = std::max(columns, run);
        run = 1;
      } else {
        ++run;
      }
      rows = std::max(rows, cell.row);
    }
    T.columnCount = columns > 0 ? columns : 1;
    T.rowCount = T.cells.empty() ? 1 : rows;
  }
}

// A path of one line, or of a box's four sides, inside one table's box leaves the
// page's paths when that table keeps a rule along each of its segments: the table's
// writers draw it. A path the table keeps no rule of (a rule drawn as a filled
// shape other than a rectangle, a stroke too short to be captured as a rule, a
// slanted line) stays the page's.
void removeTableRules(ZQPdfPage &page) {
  auto inside = [](const ZQPdfPathSegment &s, const ZQPdfTable &T) {
    return tr(T.x) - kPathReach <= tr(s.x0) && tr(s.x1) <= tr(T.x) + tr(T.width) + kPathReach &&
           tr(T.y) - kPathReach <= tr(s.y0) && tr(s.y1) <= tr(T.y) + tr(T.height) + kPathReach;
  };
  auto carried = [](const ZQPdfPathSegment &s, const ZQPdfTable &T) {
    if (s.kind != ZQPdfPathSegment::kLine)
      return false;
    const bool across = std::fabs(s.y1 - s.y0) <= std::fabs(s.x1 - s.x0);
    const double from = across ? std::min(s.x0, s.x1) : std::min(s.y0, s.y1);
    const double to = across ? std::max(s.x0, s.x1) : std::max(s.y0, s.y1);
    for (const ZQPdfTableRule &r : T.rules) {
      if ((r.x1 - r.x0 >= r.y1 - r.y0) != across)
        continue;
      const double at = across ? r.y0 : r.x0, reach = tableRuleReach(r);
      if (std::fabs((across ? s.y0 : s.x0) - at) <= reach && std::fabs((across ? s.y1 : s.x1) - at) <= reach &&
          (across ? r.x0 : r.y0) - kPathReach <= from && to <= (across ? r.x1 : r.y1) + kPathReach)
        return true;
    }
    return false;
  };
  std::vector<ZQPdfGraphicPath> kept;
  kept.reserve(page.graphicPaths.size());
  for (ZQPdfGraphicPath &path : page.graphicPaths) {
    const size_t segments = path.segments.size();
    bool remove = false;
    if (segments == 1 || segments == 4) {
      size_t pairs = 0, shown = 0;
      for (const ZQPdfPathSegment &s : path.segments)
        for (const ZQPdfTable &T : page.tables)
          if (T.isTable && inside(s, T)) {
            ++pairs;
            shown += carried(s, T) ? 1 : 0;
          }
      remove = pairs == segments && shown == segments;
    }
    if (!remove)
      kept.push_back(std::move(path));
  }
  page.graphicPaths.swap(kept);
}

// Invisible bars all across or all upright (hidden column edges between
// visible rules across, say) rule no grid; invisible bars both ways (a table
// whose borders are all hidden) still do.
void dropHiddenEdges(std::vector<GfxRuleRecord> &captured, const std::vector<char> &invisible) {
  bool across = false, upright = false;
  for (size_t i = 0; i < captured.size(); ++i)
    if (invisible[i])
      (std::fabs(captured[i].width) >= std::fabs(captured[i].height) ? across : upright) = true;
  if (across && upright)
    return;
  for (size_t i = 0; i < captured.size(); ++i)
    if (invisible[i])
      captured[i].kind = kDropped;
}

} // namespace

bool tableInside(const ZQPdfTable &inner, const ZQPdfTable &outer) {
  return &inner != &outer && inner.isTable && outer.isTable && inner.x > outer.x + kBoxReach &&
         inner.y > outer.y + kBoxReach && inner.x + inner.width < outer.x + outer.width - kBoxReach &&
         inner.y + inner.height < outer.y + outer.height - kBoxReach;
}

void detectTables(ZQPdf *model, int pageIndex, std::vector<GfxRuleRecord> &capturedRules) {
  if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size())
    return;
  ZQPdfPage *page = model->pages[static_cast<size_t>(pageIndex)];
  if (!page)
    return;
  // The rules as drawn, before the grid passes drop any.
  const std::vector<char> invisible = tabletext::invisibleBars(capturedRules);
  const tabletext::PageRules rules = tabletext::pageRules(capturedRules, invisible);
  // The filled boxes too, for the cells' fills once the cells have their places.
  std::vector<GfxRuleRecord> fills;
  std::copy_if(capturedRules.begin(), capturedRules.end(), std::back_inserter(fills),
               [](const GfxRuleRecord &r) { return r.kind == kFilled; });
  dropHiddenEdges(capturedRules, invisible);
  TableGrid grid;
  if (!buildTableGrid(grid, capturedRules))
    return;
  const size_t first = page->tables.size();
  traceTableCells(grid, *page);
  validateTables(*page, first, grid, model->tableTrace, pageIndex + 1);
  // Smaller tables first: a table drawn in a cell of another has its cells
  // before the other's take their texts.
  std::vector<size_t> order;
  for (size_t t = first; t < page->tables.size(); ++t)
    order.push_back(t);
  std::stable_sort(order.begin(), order.end(), [page](size_t a, size_t b) {
    return page->tables[a].width * page->tables[a].height < page->tables[b].width * page->tables[b].height;
  });
  for (size_t t : order) {
    if (!page->tables[t].isTable)
      continue;
    // A table drawn inside a cell of this one keeps its rows, columns and texts.
    std::vector<const ZQPdfTable *> nested;
    for (size_t n = first; n < page->tables.size(); ++n)
      if (tableInside(page->tables[n], page->tables[t]))
        nested.push_back(&page->tables[n]);
    const TableGrid own = nested.empty() ? TableGrid() : gridWithout(grid, nested);
    CellBuilder builder(nested.empty() ? grid : own, *page, page->tables[t], capturedRules, nested);
    builder.build();
  }
  fillTableCells(*page, first);
  countTableRowsColumns(*page, first);
  tabletext::detectTextTables(*page, first, rules, model->tableTrace, pageIndex + 1);
  bool placed = false;
  for (const ZQPdfText *t : page->texts)
    placed |= t && t->inTable;
  if (placed)
    page->keepTableTexts();
  setCellFills(*page, first, fills);
  collectTableRules(*page, first, capturedRules);
  removeTableRules(*page);
}
