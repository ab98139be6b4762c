// Clip region: integer rectangle plus the pixel spans of each clip path.
#include "SplashRasterClip.h"

#include <algorithm>
#include <cmath>

#include "SplashRasterXPath.h"

namespace pdfcore {

SplashRasterClip::SplashRasterClip(double x0, double y0, double x1, double y1) {
  resetToRect(x0, y0, x1, y1);
}

SplashRasterClip::SplashRasterClip(const SplashRasterClip &other) = default;
SplashRasterClip &SplashRasterClip::operator=(const SplashRasterClip &other) = default;
SplashRasterClip::~SplashRasterClip() = default;

// An empty region has its maxima one below its minima on both axes, so isEmpty holds and every
// test rejects. The path masks are dropped because no pixel can pass anyway.
void SplashRasterClip::setEmpty() {
  xMinI = yMinI = 0;
  xMaxI = yMaxI = -1;
  paths.clear();
}

// Replaces the whole region, dropping all masks. A non-finite corner leaves nothing visible.
// Corners may come in either order: x0 = 3.7 and x1 = 1.2 give columns 1..3.
void SplashRasterClip::resetToRect(double x0, double y0, double x1, double y1) {
  paths.clear();
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    setEmpty();
    return;
  }
  xMinI = rasterFloor(std::min(x0, x1));
  xMaxI = rasterFloor(std::max(x0, x1));
  yMinI = rasterFloor(std::min(y0, y1));
  yMaxI = rasterFloor(std::max(y0, y1));
}

// Narrows only the integer rectangle. Existing masks stay and are still tested. When the bounds
// cross, setEmpty also drops the masks.
void SplashRasterClip::clipToRect(double x0, double y0, double x1, double y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    setEmpty();
    return;
  }
  xMinI = std::max(xMinI, rasterFloor(std::min(x0, x1)));
  xMaxI = std::min(xMaxI, rasterFloor(std::max(x0, x1)));
  yMinI = std::max(yMinI, rasterFloor(std::min(y0, y1)));
  yMaxI = std::min(yMaxI, rasterFloor(std::max(y0, y1)));
  if (isEmpty()) setEmpty();
}

namespace {

// An axis-aligned rectangle of one subpath: its corners in *r (x0, y0, x1, y1).
bool isRectangle(const SplashRasterXPath &xp, double *r) {
  const auto &s = xp.segments;
  // The subpath is an axis-aligned rectangle only when it has exactly four segments, each joined
  // to the one before, each strictly vertical or horizontal, and alternating with its neighbour,
  // with the last segment closing onto the first. A path with more than one subpath fails on the
  // count.
  if (s.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0 && (s[i].x0 != s[i - 1].x1 || s[i].y0 != s[i - 1].y1)) return false;
    bool vertical = s[i].x0 == s[i].x1, horizontal = s[i].y0 == s[i].y1;
    if (vertical == horizontal) return false;
    bool prevVertical = s[(i + 3) % 4].x0 == s[(i + 3) % 4].x1;
    if (vertical == prevVertical) return false;
  }
  if (s[3].x1 != s[0].x0 || s[3].y1 != s[0].y0) return false;
  // s[0] starts at one corner and s[1] ends at the opposite one, so these two points give both
  // extents.
  r[0] = std::min(s[0].x0, s[1].x1);
  r[2] = std::max(s[0].x0, s[1].x1);
  r[1] = std::min(s[0].y0, s[1].y1);
  r[3] = std::max(s[0].y0, s[1].y1);
  return true;
}

}  // namespace

int SplashRasterClip::clipToPath(SplashPath *path, double flatness, bool eo) {
  // Subpaths are closed, as a fill would close them.
  SplashRasterXPath xp(path, flatness, true);
  if (xp.invalid) {
    setEmpty();
    return 2;  // splashErrEmptyPath
  }
  if (xp.segments.empty()) {
    setEmpty();
    return 0;
  }
  double r[4];
  // A rectangle path takes the cheaper rectangle intersection and adds no mask. Even-odd and
  // non-zero agree for a single rectangle.
  if (isRectangle(xp, r)) {
    clipToRect(r[0], r[1], r[2], r[3]);
    return 0;
  }
  // Nothing is visible, so no mask is built and the region stays empty.
  if (isEmpty()) return 0;
  xp.sort();
  SplashRasterScanner scanner(xp, eo);
  auto mask = std::make_shared<PathMask>();
  // Only rows in both the current rectangle and the path's box are scanned.
  int y0 = std::max(yMinI, scanner.getYMin()), y1 = std::min(yMaxI, scanner.getYMax());
  // The bounds start inverted so that the first kept span sets them. If no span survives, mxMin
  // stays above mxMax.
  int mxMin = xMaxI + 1, mxMax = xMinI - 1, myMin = y1 + 1, myMax = y0 - 1;
  std::vector<std::pair<int, int>> spans;
  if (y0 <= y1) {
    mask->yMin = y0;
    mask->yMax = y1;
    mask->rows.resize(static_cast<size_t>(y1 - y0) + 1);
    for (int y = y0; y <= y1; ++y) {
      scanner.getSpans(y, spans);
      auto &row = mask->rows[static_cast<size_t>(y - y0)];
      for (auto sp : spans) {
        // Spans are cut to the current columns. A span of 2..9 against columns 5..20 keeps 5..9.
        int a = std::max(sp.first, xMinI), b = std::min(sp.second, xMaxI);
        if (a > b) continue;
        row.emplace_back(a, b);
        mxMin = std::min(mxMin, a);
        mxMax = std::max(mxMax, b);
        myMin = std::min(myMin, y);
        myMax = std::max(myMax, y);
      }
    }
  }
  // The path covers no pixel inside the rectangle, so the region becomes empty.
  if (mxMin > mxMax) {
    setEmpty();
    return 0;
  }
  mask->xMin = mxMin;
  mask->xMax = mxMax;
  // The rectangle shrinks to the mask's box, so later tests can reject by rectangle first. The
  // mask's rows still run from y0 to y1.
  xMinI = std::max(xMinI, mxMin);
  xMaxI = std::min(xMaxI, mxMax);
  yMinI = std::max(yMinI, myMin);
  yMaxI = std::min(yMaxI, myMax);
  paths.push_back(std::move(mask));
  return 0;
}

// Rows hold ascending, disjoint spans. upper_bound finds the first span starting past x, so the
// span before it is the only one that can hold x. For row {(2,4),(8,9)} and x = 6, the candidate
// is (2,4) and 6 > 4 gives false.
bool SplashRasterClip::maskHas(const PathMask &m, int x, int y) {
  if (y < m.yMin || y > m.yMax || x < m.xMin || x > m.xMax) return false;
  const auto &row = m.rows[static_cast<size_t>(y - m.yMin)];
  auto it = std::upper_bound(row.begin(), row.end(), x,
                             [](int v, const std::pair<int, int> &sp) { return v < sp.first; });
  if (it == row.begin()) return false;
  --it;
  return x <= it->second;
}

// Clip paths intersect, so a pixel must lie in every mask. With no paths the result is true.
bool SplashRasterClip::testPaths(int x, int y) const {
  for (const auto &m : paths)
    if (!maskHas(*m, x, y)) return false;
  return true;
}

bool SplashRasterClip::test(int x, int y) const {
  if (x < xMinI || x > xMaxI || y < yMinI || y > yMaxI) return false;
  return testPaths(x, y);
}

namespace {

// How the span x0..x1 of one mask row relates to the mask: 0 inside, 1 outside, 2 partly.
int spanAgainstRow(const std::vector<std::pair<int, int>> &row, int x0, int x1) {
  // prev is the last span starting at or before x0. If prev covers x0, only its reach decides the
  // result, because a gap follows it. For row {(2,4),(8,9)}: 3..4 gives 0, 3..6 gives 2, 5..7
  // gives 1, and 5..8 gives 2.
  auto it = std::upper_bound(row.begin(), row.end(), x0,
                             [](int v, const std::pair<int, int> &sp) { return v < sp.first; });
  if (it != row.begin()) {
    auto prev = it - 1;
    if (x0 <= prev->second) return x1 <= prev->second ? 0 : 2;
  }
  // x0 is in a gap: partly inside when a span starts before x1.
  if (it != row.end() && it->first <= x1) return 2;
  return 1;
}

}  // namespace

SplashRasterClipResult SplashRasterClip::testSpan(int x0, int x1, int y) const {
  if (x1 < x0) std::swap(x0, x1);
  if (y < yMinI || y > yMaxI || x1 < xMinI || x0 > xMaxI) return rasterClipAllOutside;
  // allIn starts from whether the span fits the rectangle. Masks are tested only over the clamped
  // part a..b.
  bool allIn = x0 >= xMinI && x1 <= xMaxI;
  int a = std::max(x0, xMinI), b = std::min(x1, xMaxI);
  for (const auto &m : paths) {
    // A row outside a mask's rows has no pixel of that path.
    if (y < m->yMin || y > m->yMax) return rasterClipAllOutside;
    int r = spanAgainstRow(m->rows[static_cast<size_t>(y - m->yMin)], a, b);
    // One mask that excludes the whole span makes the result outside. Two masks that are each
    // partial give partial, even when their covered parts do not meet.
    if (r == 1) return rasterClipAllOutside;
    if (r == 2) allIn = false;
  }
  return allIn ? rasterClipAllInside : rasterClipPartial;
}

SplashRasterClipResult SplashRasterClip::testRect(int x0, int y0, int x1, int y1) const {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (x1 < xMinI || x0 > xMaxI || y1 < yMinI || y0 > yMaxI) return rasterClipAllOutside;
  bool allIn = x0 >= xMinI && x1 <= xMaxI && y0 >= yMinI && y1 <= yMaxI;
  int a = std::max(x0, xMinI), b = std::min(x1, xMaxI);
  int ya = std::max(y0, yMinI), yb = std::min(y1, yMaxI);
  for (const auto &m : paths) {
    // A rectangle that misses a mask's box lies wholly outside it.
    if (b < m->xMin || a > m->xMax || yb < m->yMin || ya > m->yMax) return rasterClipAllOutside;
    bool anyIn = false;
    int ra = std::max(ya, m->yMin), rb = std::min(yb, m->yMax);
    // Rows of the rectangle beyond the mask's rows are outside it, so the rectangle cannot be
    // wholly inside.
    if (ra > ya || rb < yb) allIn = false;
    for (int y = ra; y <= rb; ++y) {
      int r = spanAgainstRow(m->rows[static_cast<size_t>(y - m->yMin)], a, b);
      if (r != 1) anyIn = true;
      if (r != 0) allIn = false;
      // Once some row is inside and some pixel is outside, further rows cannot change this mask's
      // result.
      if (anyIn && !allIn) break;
    }
    // No row of this mask touches the rectangle, so nothing shows.
    if (!anyIn) return rasterClipAllOutside;
  }
  return allIn ? rasterClipAllInside : rasterClipPartial;
}

}  // namespace pdfcore
