#include "StrokeCover.h"

#include <algorithm>
#include <cmath>

namespace pdfcore {

void StrokeLines::moveTo(double x, double y) {
  subpaths.emplace_back();
  subpaths.back().xy = {x, y};
}

void StrokeLines::lineTo(double x, double y) {
  if (subpaths.empty() || subpaths.back().closed) moveTo(x, y);
  subpaths.back().xy.push_back(x);
  subpaths.back().xy.push_back(y);
}

void StrokeLines::close() {
  if (!subpaths.empty()) subpaths.back().closed = true;
}

namespace {

struct Pt {
  double x, y;
};

// One straight piece: from a to b, u its unit direction.
struct Piece {
  Pt a, b, u;
};

// A convex polygon cut down to the half-plane n . p <= c.
class Region {
public:
  Region(const std::vector<Pt> &corners, double emptyArea) : pts_(corners), emptyArea_(emptyArea) {}

  // False when the polygon grew too many corners to follow.
  bool keep(double nx, double ny, double c) {
    out_.clear();
    const size_t n = pts_.size();
    for (size_t i = 0; i < n; ++i) {
      const Pt p = pts_[i], q = pts_[(i + 1) % n];
      const double dp = nx * p.x + ny * p.y - c, dq = nx * q.x + ny * q.y - c;
      if (dp <= 0) out_.push_back(p);
      if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
        const double t = dp / (dp - dq);
        out_.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    pts_.swap(out_);
    return pts_.size() <= kMostCorners;
  }

  // No area left: what remains is a line or a point, where pixels are decided alike.
  bool empty() const {
    if (pts_.size() < 3) return true;
    double twice = 0;
    for (size_t i = 0; i < pts_.size(); ++i) {
      const Pt p = pts_[i], q = pts_[(i + 1) % pts_.size()];
      twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) / 2 <= emptyArea_;
  }

private:
  static constexpr size_t kMostCorners = 64;
  std::vector<Pt> pts_, out_;
  double emptyArea_;
};

// Whether every point of the box is reached by the pieces [begin, end) of one run whose
// joins all reach across the box. A point ahead of the start of piece i (or behind a
// capped start) and behind the end of piece j >= i (or ahead of a capped end) lies on
// the normal of a piece between them or in the outer angle of a join between them, and
// the stroke reaches it there. k is the first piece such that every point is ahead of
// the start of a piece up to it; every point must then be behind the end of a piece
// from k on.
bool runCovers(const std::vector<Piece> &pieces, size_t begin, size_t end, bool capStart, bool capEnd,
               const std::vector<Pt> &box, double emptyArea) {
  if (begin >= end) return false;
  if (capStart && capEnd) return true;
  size_t k = begin;
  if (!capStart) {
    Region behind(box, emptyArea);  // points behind every start so far
    bool emptied = false;
    for (size_t i = begin; i < end && !emptied; ++i) {
      const Piece &s = pieces[i];
      if (!behind.keep(s.u.x, s.u.y, s.u.x * s.a.x + s.u.y * s.a.y)) return false;
      if (behind.empty()) {
        emptied = true;
        k = i;
      }
    }
    if (!emptied) return false;
  }
  if (capEnd) return true;
  Region ahead(box, emptyArea);  // points ahead of every end from k on
  for (size_t j = end; j-- > k;) {
    const Piece &s = pieces[j];
    if (!ahead.keep(-s.u.x, -s.u.y, -(s.u.x * s.b.x + s.u.y * s.b.y))) return false;
    if (ahead.empty()) return true;
  }
  return false;
}

}  // namespace

bool strokeCoversBox(const StrokeLines &lines, const StrokeStyle &style, const std::vector<double> &box) {
  const double r = style.halfWidth;
  if (!(r > 0) || !std::isfinite(r) || box.size() < 6 || box.size() % 2 != 0) return false;
  double xMin = box[0], xMax = box[0], yMin = box[1], yMax = box[1];
  auto take = [&](double x, double y) {
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    return std::isfinite(x) && std::isfinite(y);
  };
  std::vector<Pt> corners;
  for (size_t i = 0; i < box.size(); i += 2) {
    if (!take(box[i], box[i + 1])) return false;
    corners.push_back({box[i], box[i + 1]});
  }
  // Across the box first: an ordinary line fails here, before its points are read.
  if (!(r >= std::hypot(xMax - xMin, yMax - yMin))) return false;
  for (const auto &sp : lines.subpaths)
    for (size_t i = 0; i + 1 < sp.xy.size(); i += 2)
      if (!take(sp.xy[i], sp.xy[i + 1])) return false;
  // Every distance from a point of the box to a point of the path is at most across.
  const double across = std::hypot(xMax - xMin, yMax - yMin);
  if (!(r >= across)) return false;
  double boxArea = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Pt p = corners[i], q = corners[(i + 1) % corners.size()];
    boxArea += p.x * q.y - q.x * p.y;
  }
  boxArea = std::fabs(boxArea) / 2;
  if (!(boxArea > 0)) return false;
  const double emptyArea = boxArea * 1e-9;

  // Whether the join between pieces with unit directions u and v reaches across the box
  // in the outer angle between them: a miter within its limit and a round join reach
  // the half width, a bevel (or a miter past its limit) its cosine of half the turn.
  auto joinReaches = [&](const Pt &u, const Pt &v) {
    const double dot = std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0);
    const double halfTurnCos = std::sqrt((1 + dot) / 2);
    if (style.join == 1) return true;
    if (style.join == 0 && halfTurnCos > 0 && 1 / halfTurnCos <= style.miterLimit) return true;
    if (style.join == 0 || style.join == 2) return r * halfTurnCos >= across;
    return dot >= 1;  // drawn without a join: only a straight continuation
  };
  const bool capped = style.cap == 1 || style.cap == 2;

  std::vector<Piece> pieces;
  for (const auto &sp : lines.subpaths) {
    pieces.clear();
    const size_t n = sp.xy.size() / 2;
    auto at = [&](size_t i) { return Pt{sp.xy[2 * i], sp.xy[2 * i + 1]}; };
    auto add = [&](Pt a, Pt b) {
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      if (len > 0) pieces.push_back({a, b, {(b.x - a.x) / len, (b.y - a.y) / len}});
    };
    for (size_t i = 1; i < n; ++i) add(at(i - 1), at(i));
    if (sp.closed && n > 1) add(at(n - 1), at(0));
    const size_t m = pieces.size();
    if (m == 0) continue;
    // Runs of pieces between joins that do not reach; those ends count as uncapped. Cut
    // i lies before piece i; in a loop, cut 0 is the join closing it.
    std::vector<size_t> cuts;
    if (sp.closed && !joinReaches(pieces[m - 1].u, pieces[0].u)) cuts.push_back(0);
    for (size_t i = 1; i < m; ++i)
      if (!joinReaches(pieces[i - 1].u, pieces[i].u)) cuts.push_back(i);
    if (sp.closed) {
      // A loop whose joins all reach has no end: the nearest piece or join reaches a point.
      if (cuts.empty()) return true;
      // Turned to start at a cut, the loop is an open run.
      const size_t first = cuts.front();
      std::rotate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first), pieces.end());
      for (size_t &c : cuts) c -= first;
      cuts.erase(cuts.begin());
    }
    size_t begin = 0;
    cuts.push_back(m);
    for (size_t cut : cuts) {
      const bool capStart = !sp.closed && begin == 0 && capped;
      const bool capEnd = !sp.closed && cut == m && capped;
      if (runCovers(pieces, begin, cut, capStart, capEnd, corners, emptyArea)) return true;
      begin = cut;
    }
  }
  return false;
}

}  // namespace pdfcore
