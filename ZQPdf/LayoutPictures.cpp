#include "LayoutPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "ExportWord.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "GfxDashes.h"
#include "GlobalSettings.h"
#include "ZQPdf.h"

std::string strPageImagePath;

double PictureWork::costBound = 40e6;
double PictureWork::edgeBound = 2.5e6;
double PictureWork::pageSeconds = 10;

void PictureWork::startPage() {
  coarser = cut = leftOut = rasterCut = 0;
  outOfTime = false;
  startClock();
}

void PictureWork::startClock() {
  deadline = platform::workDeadline(pageSeconds);
}

bool DrawWatch::stopped() {
  if (stop != Stop::None) return true;
  if (work_.cancelled && work_.cancelled()) {
    stop = Stop::Cancelled;
  } else if (platform::workClockNow() >= work_.deadline) {
    stop = Stop::OutOfTime;
    work_.outOfTime = true;
  }
  return stop != Stop::None;
}

std::string PictureWork::note() const {
  if (coarser + cut + leftOut + rasterCut == 0) return std::string();
  std::string parts;
  auto add = [&parts](int n, const char *what) {
    if (n == 0) return;
    if (!parts.empty()) parts += ", ";
    parts += std::to_string(n) + " " + what;
  };
  add(rasterCut, "cut short on the page raster");
  add(coarser, "drawn coarser");
  add(cut, "cut from the page raster");
  add(leftOut, "left out");
  std::string text = "holds paths too costly to draw in full: " + parts;
  if (outOfTime) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", pageSeconds);
    text += std::string(" (its ") + seconds + " s of drawing ran out)";
  }
  return text;
}

namespace {

using pdfcore::GfxPathRecord;
using pdfcore::GfxPathSegment;

// Truncation toward zero that stays defined for any double.
int truncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

ZQPdfPage *pageAt(ZQPdf *model, int pageIndex) {
  if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size()) return nullptr;
  return model->pages[static_cast<size_t>(pageIndex)];
}

// Device-to-point factor of the captures, with the usual fallback.
double captureScale(const pdfcore::GlobalSettings *settings) {
  double s = settings ? settings->captureScale : 0.0;
  if (!(s >= 0.1 && s <= 1.0)) s = 0.72;
  return s;
}

bool canMakePicture(long w, long h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPictureArea;
}

// A filled straight-edged shape less than this many whole points wide or high is
// drawn as no picture.
constexpr long kThinnestFillPicture = 3;
// A filled path of more bars than this (a hatching, a barcode) stays one picture, as
// a page of more paths than a busy page's does.
constexpr size_t kMostBarsAsLines = 1000;

// The filled straight-edged path (painted "f" or "f*") as lines when each of its
// subpaths is a bar, thinner than a fill's picture one way and at least that long
// the other (a rule drawn as a filled box): one stroked line per bar, along its
// middle, as wide as the bar is thick, in the fill's colour. In a path of such bars
// whose sides all run along the axes, a box no bigger than the bars are thick (where
// two rules meet) is a line too. Empty for any other path, and for one of more than
// kMostBarsAsLines bars.
std::vector<ZQPdfGraphicPath> barsAsLines(const GfxPathRecord &rec) {
  std::vector<ZQPdfGraphicPath> lines;
  if ((rec.kind != 2 && rec.kind != 3) || rec.shadingKind > 0) return lines;
  const bool straight = std::all_of(rec.segments.begin(), rec.segments.end(), [](const GfxPathSegment &s) {
    return s.kind == 0 && std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1);
  });
  if (!straight) return lines;
  const bool alongAxes = std::all_of(rec.segments.begin(), rec.segments.end(),
                                     [](const GfxPathSegment &s) { return s.x0 == s.x1 || s.y0 == s.y1; });
  bool anyBar = false;
  double thickestBar = 0, biggestSmall = 0;
  const bool bars = eachSubpathBounds(rec.segments, [&](double x0, double y0, double x1, double y1) {
    // Measured in whole points, as a fill's picture is.
    const long w = static_cast<long>(truncInt(x1)) - truncInt(x0), h = static_cast<long>(truncInt(y1)) - truncInt(y0);
    const bool across = x1 - x0 >= y1 - y0;
    const double thickness = across ? y1 - y0 : x1 - x0;
    const bool small = alongAxes && w < kThinnestFillPicture && h < kThinnestFillPicture;
    if ((across ? h : w) >= kThinnestFillPicture || ((across ? w : h) < kThinnestFillPicture && !small) ||
        !(thickness > 0) || lines.size() == kMostBarsAsLines)
      return false;
    anyBar |= !small;
    if (small)
      biggestSmall = std::max({biggestSmall, x1 - x0, y1 - y0});
    else
      thickestBar = std::max(thickestBar, thickness);
    ZQPdfGraphicPath line;
    line.kind = 0;
    line.red = rec.red;
    line.green = rec.green;
    line.blue = rec.blue;
    line.lineWidth = thickness;
    const double middle = across ? (y0 + y1) / 2 : (x0 + x1) / 2;
    ZQPdfPathSegment seg;
    seg.kind = ZQPdfPathSegment::kLine;
    seg.x0 = across ? x0 : middle;
    seg.x1 = across ? x1 : middle;
    seg.y0 = across ? middle : y0;
    seg.y1 = across ? middle : y1;
    seg.red = rec.red;
    seg.green = rec.green;
    seg.blue = rec.blue;
    line.segments.push_back(seg);
    lines.push_back(std::move(line));
    return true;
  });
  if (!bars || !anyBar || biggestSmall > 1.5 * thickestBar) lines.clear();
  return lines;
}

}  // namespace

void addFillBarRules(pdfcore::GlobalSettings *settings) {
  if (!settings) return;
  std::vector<pdfcore::GfxRuleRecord> &rules = settings->capturedRules;
  // Bars an "re" path gave already, by their boxes to a twentieth of a point.
  auto key = [](double x0, double y0, double x1, double y1) {
    return std::array<long, 4>{std::lround(x0 * 20), std::lround(y0 * 20), std::lround(x1 * 20), std::lround(y1 * 20)};
  };
  std::set<std::array<long, 4>> known;
  for (const pdfcore::GfxRuleRecord &r : rules)
    if (r.kind == 2 && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
      known.insert(key(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
                       std::max(r.y, r.y + r.height)));
  for (const GfxPathRecord &rec : settings->capturedPaths) {
    // Boxes only: a slanted side (a browser's outset border) is drawn, not ruled.
    if (!std::all_of(rec.segments.begin(), rec.segments.end(),
                     [](const GfxPathSegment &s) { return s.x0 == s.x1 || s.y0 == s.y1; }))
      continue;
    for (const ZQPdfGraphicPath &line : barsAsLines(rec)) {
      const ZQPdfPathSegment &seg = line.segments.front();
      const bool across = seg.y0 == seg.y1;
      const double half = line.lineWidth / 2;
      // From its lower left corner up, as "x y w h re" draws a box.
      pdfcore::GfxRuleRecord bar;
      bar.x = across ? std::min(seg.x0, seg.x1) : seg.x0 - half;
      bar.y = across ? seg.y0 + half : std::max(seg.y0, seg.y1);
      bar.width = across ? std::fabs(seg.x1 - seg.x0) : line.lineWidth;
      bar.height = -(across ? line.lineWidth : std::fabs(seg.y1 - seg.y0));
      // As an "re" bar is measured: under 4 points one way, at least that the other.
      if ((truncInt(bar.width) < 4) == (truncInt(-bar.height) < 4)) continue;  // a square where bars meet
      if (!known.insert(key(bar.x, bar.y + bar.height, bar.x + bar.width, bar.y)).second) continue;
      bar.kind = 2;
      bar.lineRed = line.red;
      bar.lineGreen = line.green;
      bar.lineBlue = line.blue;
      rules.push_back(bar);
    }
  }
}

namespace {

// A whole-point box; pictures keep only the part on the page.
struct IntBox {
  long x0, y0, x1, y1;
  long width() const { return x1 - x0; }
  long height() const { return y1 - y0; }
};

IntBox clipToPage(IntBox b, const ZQPdfPage *page) {
  if (page->width > 0 && page->height > 0) {
    b.x0 = std::max(b.x0, 0L);
    b.y0 = std::max(b.y0, 0L);
    b.x1 = std::min(b.x1, static_cast<long>(truncInt(page->width)));
    b.y1 = std::min(b.y1, static_cast<long>(truncInt(page->height)));
  }
  return b;
}

struct Rgb {
  uint8_t r, g, b;
};

Rgb clampRgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); };
  return {c(r), c(g), c(b)};
}

struct Pt {
  double x, y;
};

// The most pieces a curve is flattened into, finest first: a picture is drawn at the
// first of them its cost allows.
constexpr int kCurveSteps[] = {64, 16, 4, 1};
constexpr int kDetailLevels = sizeof kCurveSteps / sizeof kCurveSteps[0];

// Pieces a curve from s is flattened into: one for about every 3 pixels of its control
// polygon, at least 4 and at most maxSteps (at most maxSteps below 4 too).
int curveSteps(Pt s, Pt c1, Pt c2, Pt e, int maxSteps) {
  const double len = std::hypot(c1.x - s.x, c1.y - s.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                     std::hypot(e.x - c2.x, e.y - c2.y);
  const int least = std::min(4, maxSteps);
  if (!std::isfinite(len)) return least;
  return std::max(least, len / 3 < maxSteps ? static_cast<int>(len / 3) + 1 : maxSteps);
}

// A path of polylines in picture pixels, y growing downwards. Curves are flattened.
class PicturePath {
public:
  // firstPoints: room made in the first polyline, for a path known to be one long polyline.
  explicit PicturePath(size_t firstPoints = 0, int maxSteps = kCurveSteps[0])
      : firstPoints_(firstPoints), maxSteps_(maxSteps) {}

  void moveTo(Pt p) {
    subpaths.emplace_back();
    if (subpaths.size() == 1) subpaths.back().reserve(firstPoints_);
    subpaths.back().push_back(p);
  }
  void lineTo(Pt p) {
    if (subpaths.empty())
      moveTo(p);
    else
      subpaths.back().push_back(p);
  }
  void curveTo(Pt c1, Pt c2, Pt e) {
    if (subpaths.empty()) moveTo(c1);
    const Pt s = subpaths.back().back();
    const int steps = curveSteps(s, c1, c2, e, maxSteps_);
    for (int i = 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      lineTo({a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y});
    }
  }
  std::vector<std::vector<Pt>> subpaths;

private:
  size_t firstPoints_;
  int maxSteps_;
};

// What a path would hold once flattened, counted without flattening it: its points and
// polylines, and how far its pieces run up and down within the picture's rows (what
// its control polygons run is never less).
class PathTally {
public:
  PathTally(int maxSteps, double rows) : maxSteps_(maxSteps), rows_(rows) {}

  void moveTo(Pt p) {
    ++subpaths;
    ++points;
    last_ = p;
    any_ = true;
  }
  void lineTo(Pt p) {
    if (!any_) return moveTo(p);
    ++points;
    rise(last_, p);
    last_ = p;
  }
  void curveTo(Pt c1, Pt c2, Pt e) {
    if (!any_) moveTo(c1);
    points += static_cast<double>(curveSteps(last_, c1, c2, e, maxSteps_));
    rise(last_, c1);
    rise(c1, c2);
    rise(c2, e);
    last_ = e;
  }

  double points = 0, subpaths = 0;
  double rowsRun = 0;  // rows crossed, summed over the pieces
  double length = 0;   // of the pieces and control polygons: no less than the path's

private:
  void rise(Pt a, Pt b) {
    const double d = std::fabs(std::clamp(b.y, 0.0, rows_) - std::clamp(a.y, 0.0, rows_));
    rowsRun += std::isfinite(d) ? d : rows_;
    length += std::hypot(b.x - a.x, b.y - a.y);
  }
  int maxSteps_;
  double rows_;
  Pt last_{0, 0};
  bool any_ = false;
};

// What drawing a picture of paths costs: the edge-rows its scans look at (every edge on
// each row it touches, once and once more for each sample row), and the most edges one
// path holds at once.
struct DrawCost {
  double scans = 0;
  double edges = 0;
  void add(const DrawCost &other) {
    scans += other.scans;
    edges = std::max(edges, other.edges);
  }
  bool within() const { return scans <= PictureWork::costBound && edges <= PictureWork::edgeBound; }
};

// Antialiased fills and strokes look at 4 sample rows a pixel row.
constexpr int kAaSamples = 4;

DrawCost fillCost(const PathTally &t, double rows, int samples) {
  // An edge per point, the closing ones running the whole height at most.
  return {(samples + 1) * (t.rowsRun + t.subpaths * rows + t.points), t.points};
}

DrawCost strokeCost(const PathTally &t, double width, double rows) {
  if (!(width > 0) || !std::isfinite(width)) return {};
  // Each piece is a quad whose long sides run as the piece does, and a disc at its start:
  // 12 edges, whose short ones run the line's width at most.
  const double hw = std::min(width / 2, rows);
  return {(kAaSamples + 1) * (2 * t.rowsRun + t.points * (8 * hw + 12)), 12 * t.points};
}

struct Edge {
  double x0, y0, x1, y1;  // y0 < y1
  int dir;
};

// A transparent picture on which paths are filled (non-zero winding or even-odd) and stroked.
class Canvas {
public:
  // watch, when given, may stop a drawing: the shape is then left partly drawn.
  Canvas(int w, int h, DrawWatch *watch = nullptr) : watch_(watch) {
    image.width = w;
    image.height = h;
    // Transparent white: what a writer shows where nothing was drawn is what lies below.
    image.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 255;
      image.pixels[i + 3] = 0;
    }
  }

  // Both false when the watch stopped the drawing.
  bool fill(const PicturePath &path, Rgb color, bool antialias, bool evenOdd = false) {
    std::vector<Edge> edges;
    size_t most = 0;  // at most one edge per point
    for (const auto &poly : path.subpaths) most += poly.size();
    edges.reserve(most);
    for (const auto &poly : path.subpaths) addPolygon(edges, poly);
    return fillEdges(edges, color, antialias, evenOdd);
  }

  bool stroke(const PicturePath &path, Rgb color, double width, bool antialias) {
    if (!(width > 0) || !std::isfinite(width)) return true;
    const double hw = width / 2;
    std::vector<Edge> edges;
    size_t pieces = 0;
    for (const auto &poly : path.subpaths) pieces += poly.size();
    edges.reserve(12 * pieces);  // a quad and a disc each
    size_t made = 0;
    for (const auto &poly : path.subpaths) {
      for (size_t i = 0; i + 1 < poly.size(); ++i) {
        if (++made % 4096 == 0 && watch_ && watch_->stopped()) return false;
        const Pt p = poly[i], q = poly[i + 1];
        const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        if (!(len > 0) || !std::isfinite(len)) continue;
        const double nx = -dy / len * hw, ny = dx / len * hw;
        addOriented(edges, {{p.x + nx, p.y + ny}, {q.x + nx, q.y + ny}, {q.x - nx, q.y - ny}, {p.x - nx, p.y - ny}});
        if (i > 0) {  // rounded join at the inner vertex
          std::vector<Pt> disc;
          for (int k = 0; k < 8; ++k)
            disc.push_back({p.x + hw * std::cos(k * M_PI / 4), p.y + hw * std::sin(k * M_PI / 4)});
          addOriented(edges, disc);
        }
      }
    }
    return fillEdges(edges, color, antialias);
  }

  platform::RgbaImage image;

private:
  DrawWatch *watch_;

  static void addPolygon(std::vector<Edge> &edges, const std::vector<Pt> &poly) {
    const size_t n = poly.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
      const Pt a = poly[i], b = poly[(i + 1) % n];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      else
        edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
  }
  // Every stroke piece turns the same way, so overlaps add up instead of cancelling.
  static void addOriented(std::vector<Edge> &edges, std::vector<Pt> poly) {
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(poly.begin(), poly.end());
    addPolygon(edges, poly);
  }

  bool fillEdges(std::vector<Edge> &edges, Rgb color, bool antialias, bool evenOdd = false) {
    if (edges.empty()) return true;
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y0 < b.y0; });
    double top = edges.front().y0, bottom = edges.front().y1;
    for (const Edge &e : edges) bottom = std::max(bottom, e.y1);
    const int rowStart = std::max(0, static_cast<int>(std::floor(std::max(top, -1.0))));
    const int rowEnd = std::min(image.height, static_cast<int>(std::ceil(std::min(bottom, static_cast<double>(image.height)))));
    const int sub = antialias ? 4 : 1;
    std::vector<float> coverage(static_cast<size_t>(image.width), 0.0f);
    std::vector<const Edge *> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    // Columns [lo, hi) of the row that spans reached; only they are blended and cleared.
    int lo = image.width, hi = 0;
    for (int row = rowStart; row < rowEnd; ++row) {
      if (watch_ && watch_->stopped()) return false;
      while (next < edges.size() && edges[next].y0 < row + 1) active.push_back(&edges[next++]);
      active.erase(std::remove_if(active.begin(), active.end(), [row](const Edge *e) { return e->y1 <= row; }),
                   active.end());
      if (active.empty()) continue;
      if (lo < hi) std::fill(coverage.begin() + lo, coverage.begin() + hi, 0.0f);
      lo = image.width;
      hi = 0;
      bool any = false;
      for (int j = 0; j < sub; ++j) {
        const double sy = row + (j + 0.5) / sub;
        crossings.clear();
        for (const Edge *e : active)
          if (e->y0 <= sy && sy < e->y1)
            crossings.push_back({e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        double spanStart = 0;
        for (const auto &c : crossings) {
          const bool before = evenOdd ? (winding & 1) != 0 : winding != 0;
          winding += c.second;
          const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
          if (!before && inside) spanStart = c.first;
          if (before && !inside) any |= addSpan(coverage, spanStart, c.first, sub, antialias, lo, hi);
        }
      }
      if (!any) continue;
      uint8_t *px = image.row(row);
      for (int x = lo; x < hi; ++x) {
        const float a = std::min(1.0f, coverage[static_cast<size_t>(x)]);
        if (a <= 0) continue;
        over(px + 4 * x, color, a);
      }
    }
    return true;
  }

  // Paints the colour with coverage a over a pixel of straight (not premultiplied) alpha.
  static void over(uint8_t *px, Rgb color, float a) {
    if (a >= 1) {  // full cover: what the blend below gives, without it
      px[0] = color.r;
      px[1] = color.g;
      px[2] = color.b;
      px[3] = 255;
      return;
    }
    const float below = px[3] / 255.0f * (1 - a);
    const float out = a + below;
    // Rounds half away from zero like lround, for the values here (never negative).
    auto round = [](float v) { return static_cast<uint8_t>(static_cast<long>(static_cast<double>(v) + 0.5)); };
    auto mix = [&](uint8_t dst, uint8_t src) { return round((src * a + dst * below) / out); };
    px[0] = mix(px[0], color.r);
    px[1] = mix(px[1], color.g);
    px[2] = mix(px[2], color.b);
    px[3] = round(out * 255);
  }

  // Adds the span's cover; [lo, hi) grows to take in the columns it wrote.
  bool addSpan(std::vector<float> &coverage, double a, double b, int sub, bool antialias, int &lo, int &hi) const {
    const double w = image.width;
    a = std::max(0.0, a);
    b = std::min(w, b);
    if (!(b > a)) return false;
    if (!antialias) {
      const int first = static_cast<int>(std::ceil(a - 0.5));
      bool any = false;
      int x = std::max(0, first);
      for (; x < image.width && x + 0.5 < b; ++x) {
        coverage[static_cast<size_t>(x)] = 1.0f;
        any = true;
      }
      if (any) {
        lo = std::min(lo, std::max(0, first));
        hi = std::max(hi, x);
      }
      return any;
    }
    const int first = static_cast<int>(std::floor(a));
    const int last = std::min(image.width - 1, static_cast<int>(std::ceil(b)) - 1);
    if (first <= last) {
      lo = std::min(lo, first);
      hi = std::max(hi, last + 1);
    }
    for (int x = first; x <= last; ++x) {
      const double overlap = std::min(b, x + 1.0) - std::max(a, static_cast<double>(x));
      if (overlap > 0) coverage[static_cast<size_t>(x)] += static_cast<float>(overlap / sub);
    }
    return true;
  }
};

// Maps captured points into a picture whose top-left corner is the given box corner.
struct PointMap {
  double left = 0, top = 0, bottom = 0;
  int height = 0;
  bool truncate = true;
  Pt operator()(double x, double y) const {
    x = finiteOr0(x);
    y = finiteOr0(y);
    if (truncate) return {static_cast<double>(truncInt(x - left)), height - static_cast<double>(truncInt(bottom - y))};
    return {x - left, y - top};
  }
};

// Adds segments to the path: the first moves to its start, later straight ones
// line to their start; straight ones line to their end, curves curve to theirs.
template <class Path>
void addSegment(Path &path, const GfxPathSegment &s, bool first, const PointMap &map, bool straightOnly = false) {
  const bool curve = s.kind == 1;
  if (curve && straightOnly) return;
  if (curve) {
    const double *c = s.curvePoints;
    if (first) path.moveTo(map(c[0], c[1]));
    path.curveTo(map(c[2], c[3]), map(c[4], c[5]), map(c[6], c[7]));
    return;
  }
  if (first)
    path.moveTo(map(s.x0, s.y0));
  else
    path.lineTo(map(s.x0, s.y0));
  path.lineTo(map(s.x1, s.y1));
}

// Whether segment i starts a subpath: a stroke draws no line between its subpaths, and a
// fill closes each of them on its own.
bool startsSubpath(const GfxPathRecord &rec, size_t i) { return pdfcore::segmentStartsSubpath(rec.segments, i); }

// Whether a fill of the painting kind is even-odd ("f*", "B*", "b*").
bool evenOddFill(int kind) { return kind == 3 || kind == 6 || kind == 7; }

PicturePath recordPath(const GfxPathRecord &rec, const PointMap &map, int maxSteps = kCurveSteps[0]) {
  // One polyline; a straight segment adds at most two points.
  PicturePath path(rec.segments.empty() || rec.segments.front().kind == 1 ? 0 : 2 * rec.segments.size(), maxSteps);
  for (size_t i = 0; i < rec.segments.size(); ++i) addSegment(path, rec.segments[i], startsSubpath(rec, i), map);
  return path;
}

PathTally recordTally(const GfxPathRecord &rec, const PointMap &map, int maxSteps, double rows) {
  PathTally tally(maxSteps, rows);
  for (size_t i = 0; i < rec.segments.size(); ++i) addSegment(tally, rec.segments[i], startsSubpath(rec, i), map);
  return tally;
}

// The line width a captured stroke is drawn with.
double strokeWidth(const GfxPathRecord &rec, bool inGroup) {
  return !inGroup && rec.lineWidth == 0 ? 1.0 : rec.lineWidth;
}

// A dash pattern draws its dashes unless it has more runs than this along a path.
constexpr double kMostDashes = 100000;

// The dash pattern's runs along the given length; zero when it draws the path solid (no
// dash, a length that is no number or below zero, a zero period).
double dashRuns(const std::vector<double> &dash, double length) {
  const double period = pdfcore::dashPeriod(dash);
  if (!(period > 0)) return 0;
  const double perPeriod = static_cast<double>(dash.size() % 2 ? 2 * dash.size() : dash.size());
  const double runs = (length / period + 1) * perPeriod;
  return std::isfinite(runs) ? runs : HUGE_VAL;
}

// The dashes of the path: each subpath starts the pattern at its phase, and each
// dash is a polyline of its own. The path itself when the pattern draws it solid.
PicturePath dashedPath(const PicturePath &path, const std::vector<double> &dash, double phase) {
  const double period = pdfcore::dashPeriod(dash);
  if (!(period > 0)) return path;
  // Where the phase falls: an entry, whether a dash, and how much of it is left. Passing
  // over at most one period takes each entry once or twice (an odd count).
  size_t first = 0;
  bool firstOn = true;
  double left = pdfcore::reducedDashPhase(phase, period);
  for (size_t passed = 0; passed < 2 * dash.size() && left >= dash[first]; ++passed) {
    left -= dash[first];
    first = (first + 1) % dash.size();
    firstOn = !firstOn;
  }
  const double firstRest = std::max(dash[first] - left, 0.0);
  PicturePath out;
  for (const auto &poly : path.subpaths) {
    size_t entry = first;
    bool on = firstOn;
    double rest = firstRest;  // of the current entry
    if (on && !poly.empty()) out.moveTo(poly[0]);
    for (size_t i = 1; i < poly.size(); ++i) {
      Pt a = poly[i - 1];
      const Pt b = poly[i];
      double piece = std::hypot(b.x - a.x, b.y - a.y);
      while (piece > rest) {
        const double t = rest / piece;
        a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        piece -= rest;
        if (on)
          out.lineTo(a);
        else
          out.moveTo(a);
        on = !on;
        entry = (entry + 1) % dash.size();
        rest = dash[entry];
      }
      rest -= piece;
      if (on) out.lineTo(b);
    }
  }
  return out;
}

// What drawRecord costs with curves of at most maxSteps pieces, in a picture of the rows.
DrawCost recordCost(const GfxPathRecord &rec, const PointMap &map, bool inGroup, int maxSteps, double rows) {
  if (rec.kind == 0 || rec.kind == 1) {
    PathTally tally = recordTally(rec, map, maxSteps, rows);
    // Each dash adds a polyline of two points at most.
    const double runs = dashRuns(rec.dash, tally.length);
    if (runs <= kMostDashes) {
      tally.points += 2 * runs;
      tally.subpaths += runs;
    }
    return strokeCost(tally, strokeWidth(rec, inGroup), rows);
  }
  if (rec.shadingKind != 0) {
    // One fill of each group's segments, without antialiasing: all of them bound it.
    PathTally tally(maxSteps, rows);
    for (const auto &group : rec.segmentGroups) {
      bool first = true;
      for (int number : group) {
        if (number < 1 || static_cast<size_t>(number) > rec.segments.size()) continue;
        addSegment(tally, rec.segments[static_cast<size_t>(number) - 1], first, map);
        first = false;
      }
    }
    return fillCost(tally, rows, 1);
  }
  return fillCost(recordTally(rec, map, maxSteps, rows), rows, kAaSamples);
}

// Draws one captured path into a picture; inGroup selects the drawing of a group member.
// False when the canvas's watch stopped it.
bool drawRecord(Canvas &canvas, const GfxPathRecord &rec, const PointMap &map, bool inGroup,
                int maxSteps = kCurveSteps[0]) {
  const Rgb color = clampRgb(rec.red, rec.green, rec.blue);
  if (rec.kind == 0 || rec.kind == 1) {
    // Dashed unless there are more dashes than kMostDashes along it, as its cost counts them.
    if (!rec.dash.empty() && dashRuns(rec.dash, recordTally(rec, map, maxSteps, 0).length) <= kMostDashes)
      return canvas.stroke(dashedPath(recordPath(rec, map, maxSteps), rec.dash, rec.dashPhase), color,
                           strokeWidth(rec, inGroup), true);
    return canvas.stroke(recordPath(rec, map, maxSteps), color, strokeWidth(rec, inGroup), true);
  }
  if (rec.shadingKind != 0) {
    const size_t n = rec.segmentGroups.size();
    auto drawGroup = [&](const std::vector<int> &group, bool straightOnly) {
      PicturePath path(0, maxSteps);
      const GfxPathSegment *last = nullptr;
      bool first = true;
      for (int number : group) {
        if (number < 1 || static_cast<size_t>(number) > rec.segments.size()) continue;
        const GfxPathSegment &s = rec.segments[static_cast<size_t>(number) - 1];
        last = &s;
        if (straightOnly && s.kind == 1) continue;
        addSegment(path, s, first, map);
        first = false;
      }
      return !last || canvas.fill(path, clampRgb(last->red, last->green, last->blue), false);
    };
    if (inGroup) {
      const size_t count = n > 8 ? n - 8 : n;
      for (size_t g = count; g-- > 0;)
        if (!drawGroup(rec.segmentGroups[g], false)) return false;
    } else {
      for (const auto &group : rec.segmentGroups)
        if (!drawGroup(group, true)) return false;
    }
    return true;
  }
  return canvas.fill(recordPath(rec, map, maxSteps), color, true, evenOddFill(rec.kind));
}

void appendPicture(ZQPdfPage *page, double x, double y, double w, double h, int id, const std::string &path) {
  auto *image = new ZQPdfImage;
  image->x = x;
  image->y = y;
  image->width = w;
  image->height = h;
  image->id = id;
  image->pngPath = path;
  page->images.push_back(image);
}

// A free file name in the work folder made from base. The folder only gains files
// during a conversion, so the search goes on from the number the last one took.
std::string freePictureName(pdfcore::GlobalSettings *settings, const std::string &tempDir, const std::string &base) {
  const std::string name = tempDir + base + ".png";
  if (!settings) return RenameFileNameIfExist(name);
  return RenameFileNameIfExist(name, settings->pictureNameNumbers[name]);
}

// Saves a picture under a free name made from base; the written path, empty when nothing was written.
std::string savePicture(pdfcore::GlobalSettings *settings, const platform::RgbaImage &image,
                        const std::string &tempDir, const std::string &base) {
  if (image.empty()) return std::string();
  const std::string path = freePictureName(settings, tempDir, base);
  if (path.empty()) return std::string();
  return saveImage(image, path) ? path : std::string();
}

// Saves a cut of the page raster likewise.
std::string saveCut(pdfcore::GlobalSettings *settings, const platform::RgbImage &image, const std::string &tempDir,
                    const std::string &base) {
  if (image.empty()) return std::string();
  const std::string path = freePictureName(settings, tempDir, base);
  if (path.empty()) return std::string();
  return saveImageRef(image, path) ? path : std::string();
}

bool prepareTempDir(const std::string &tempDir) {
  if (tempDir.empty()) return false;
  if (!platform::pathExists(tempDir)) makeDir(tempDir);
  return platform::pathExists(tempDir);
}

// Where one page's pictures go, and what bounds their drawing.
struct PicturePage {
  pdfcore::GlobalSettings *settings;
  ZQPdfPage *page;
  const platform::RgbImage &raster;
  int nFormat;
  const std::string &tempDir;
  PictureWork &work;

  // Cuts the box (whole points on the page) out of the raster as a picture with the
  // id; false when nothing was cut: Excel embeds no pictures, and the raster may be empty.
  bool cut(const IntBox &c, int order) const {
    if (nFormat == kFormatExcel || raster.empty()) return false;
    const double s = captureScale(settings);
    const platform::RgbImage piece = platform::cropImage(raster, truncInt(c.x0 / s), truncInt(c.y0 / s),
                                                         truncInt(c.width() / s), truncInt(c.height() / s));
    const std::string file = saveCut(settings, piece, tempDir, "PageImgsub_");
    if (file.empty()) return false;
    appendPicture(page, c.x0, c.y0, static_cast<double>(c.width()), static_cast<double>(c.height()), order, file);
    return true;
  }

  // A picture past the bounds: cut from the raster, else left out.
  void cutOrLeaveOut(const IntBox &c, int order) const {
    if (cut(c, order))
      ++work.cut;
    else
      ++work.leftOut;
  }

  // Draws a picture of the box and saves it under base, at the finest detail level whose
  // cost(level) is within the bounds, by paint(canvas, level) (false: stopped); past the
  // bounds, or once the page's drawing time has run out, the box is cut or left out.
  // False when cancelled: the page's pictures end there.
  template <class Cost, class Paint>
  bool draw(const IntBox &c, int order, const char *base, int levels, Cost cost, Paint paint) const {
    int level = 0;
    while (level < levels && !cost(level).within()) ++level;
    DrawWatch watch(work);
    if (watch.stopped() && watch.stop == DrawWatch::Stop::Cancelled) return false;
    if (level == levels || watch.stop != DrawWatch::Stop::None) {
      cutOrLeaveOut(c, order);
      return true;
    }
    const long w = c.width(), h = c.height();
    Canvas canvas(static_cast<int>(w), static_cast<int>(h), &watch);
    if (!paint(canvas, level)) {
      if (watch.stop == DrawWatch::Stop::Cancelled) return false;
      cutOrLeaveOut(c, order);
      return true;
    }
    if (level > 0) ++work.coarser;
    const std::string file = savePicture(settings, canvas.image, tempDir, base);
    if (!file.empty()) appendPicture(page, c.x0, c.y0, static_cast<double>(w), static_cast<double>(h), order, file);
    return true;
  }

  // Draws captured paths into a picture of the box (a group's members, or a path alone).
  bool drawPaths(const std::vector<const GfxPathRecord *> &members, bool inGroup, const IntBox &c, int order,
                 const char *base) const {
    const PointMap map{static_cast<double>(c.x0), static_cast<double>(c.y0), static_cast<double>(c.y1),
                       static_cast<int>(c.height()), true};
    const double rows = static_cast<double>(c.height());
    auto cost = [&](int level) {
      DrawCost sum;
      for (const GfxPathRecord *m : members) sum.add(recordCost(*m, map, inGroup, kCurveSteps[level], rows));
      return sum;
    };
    auto paint = [&](Canvas &canvas, int level) {
      for (const GfxPathRecord *m : members)
        if (!drawRecord(canvas, *m, map, inGroup, kCurveSteps[level])) return false;
      return true;
    };
    return draw(c, order, base, kDetailLevels, cost, paint);
  }
};

}  // namespace

bool pathBoxesTouch(const PathBox &a, const PathBox &b) {
  return static_cast<long>(a.x0) - 2 <= b.x1 && static_cast<long>(b.x0) - 2 <= a.x1 &&
         static_cast<long>(a.y0) - 2 <= b.y1 && static_cast<long>(b.y0) - 2 <= a.y1;
}

void convertPagePaths(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                      const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                      PictureWork *work) {
  ZQPdfPage *page = pageAt(model, pageIndex);
  if (!settings || !page || settings->capturedPaths.empty()) return;
  PathBoxQueue queue;
  const auto &paths = settings->capturedPaths;
  for (size_t i = 0; i < paths.size(); ++i) {
    const GfxPathRecord &rec = paths[i];
    if (rec.segments.empty()) continue;
    std::vector<ZQPdfGraphicPath> bars = barsAsLines(rec);
    if (!bars.empty()) {
      for (ZQPdfGraphicPath &line : bars) page->graphicPaths.push_back(std::move(line));
      continue;
    }
    bool queued = false, dropped = false;
    ZQPdfGraphicPath vector;
    // Only a straight path of a stroke is kept: it has as many segments as the record.
    if (rec.kind <= 1 && rec.shadingKind <= 0) vector.segments.reserve(rec.segments.size());
    // Where its subpaths start: each becomes a path of its own (the writers draw a path
    // as one line through its points), unless there are more than a busy page's paths.
    std::vector<size_t> starts;
    for (size_t k = 0; k < rec.segments.size() && rec.kind <= 1 && starts.size() <= kMostBarsAsLines; ++k)
      if (startsSubpath(rec, k)) starts.push_back(k);
    if (starts.size() > kMostBarsAsLines) starts = {0};
    for (const GfxPathSegment &s : rec.segments) {
      if (s.kind == 1 || rec.shadingKind > 0) {
        queuePathBox(settings, static_cast<int>(i), queue);
        queued = true;
        break;
      }
      if (rec.kind > 1) {
        dropped = true;
        continue;
      }
      ZQPdfPathSegment copy;
      copy.x0 = s.x0;
      copy.y0 = s.y0;
      copy.x1 = s.x1;
      copy.y1 = s.y1;
      std::copy(s.curvePoints, s.curvePoints + 8, copy.curvePoints);
      copy.red = s.red;
      copy.green = s.green;
      copy.blue = s.blue;
      copy.kind = s.kind;
      vector.segments.push_back(copy);
    }
    if (queued || dropped) continue;
    vector.kind = rec.kind;
    vector.red = rec.red;
    vector.green = rec.green;
    vector.blue = rec.blue;
    vector.lineWidth = rec.lineWidth;
    vector.lineStyle = rec.lineStyle;
    vector.dash = lineDashes(rec.dash);  // each subpath's path keeps a copy
    vector.dashPhase = rec.dashPhase;
    vector.lineCap = rec.lineCap;
    if (starts.size() < 2) {
      page->graphicPaths.push_back(std::move(vector));
      continue;
    }
    // Each subpath a path of its own, of the same paint.
    const std::vector<ZQPdfPathSegment> all = std::move(vector.segments);
    vector.segments.clear();
    starts.push_back(all.size());
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
      ZQPdfGraphicPath sub = vector;
      sub.segments.assign(all.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                          all.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]));
      page->graphicPaths.push_back(std::move(sub));
    }
  }
  if (queue.boxes.empty()) return;
  groupTouchingBoxes(queue);
  rasterizePathGroups(settings, queue, model, pageIndex, raster, nFormat, tempDir, work);
}

bool queuePathBox(const pdfcore::GlobalSettings *settings, int pathIndex, PathBoxQueue &queue) {
  PathBox box;
  box.pathIndex = pathIndex;
  if (settings && pathIndex >= 0 && static_cast<size_t>(pathIndex) < settings->capturedPaths.size()) {
    const GfxPathRecord &rec = settings->capturedPaths[static_cast<size_t>(pathIndex)];
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto add = [&](double x, double y) {
      x = finiteOr0(x);
      y = finiteOr0(y);
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    };
    for (const GfxPathSegment &s : rec.segments) {
      if (s.kind == 1) {
        for (int k = 0; k < 8; k += 2) add(s.curvePoints[k], s.curvePoints[k + 1]);
      } else {
        add(s.x0, s.y0);
        add(s.x1, s.y1);
      }
    }
    box.x0 = truncInt(minX);
    box.y0 = truncInt(minY);
    box.x1 = truncInt(minX + (maxX - minX));
    box.y1 = truncInt(minY + (maxY - minY));
  }
  queue.boxes.push_back(box);
  return true;
}

bool groupTouchingBoxes(PathBoxQueue &queue) {
  bool anyTouch = false;
  auto &boxes = queue.boxes;
  for (size_t a = 0; a < boxes.size(); ++a) {
    if (boxes[a].grouped) continue;
    std::set<int> group;
    for (size_t c = a + 1; c < boxes.size(); ++c) {
      if (boxes[c].grouped || !pathBoxesTouch(boxes[a], boxes[c])) continue;
      anyTouch = true;
      boxes[a].grouped = true;
      group.insert(boxes[a].pathIndex);
      collectTouchingBoxes(queue, group, c);
    }
    queue.groups.push_back(std::move(group));
  }
  return anyTouch;
}

void collectTouchingBoxes(PathBoxQueue &queue, std::set<int> &group, size_t position) {
  auto &boxes = queue.boxes;
  if (position >= boxes.size() || boxes[position].grouped) return;
  // An explicit stack: thousands of touching boxes must not deepen the call stack.
  std::vector<size_t> pending{position};
  boxes[position].grouped = true;
  group.insert(boxes[position].pathIndex);
  while (!pending.empty()) {
    const size_t b = pending.back();
    pending.pop_back();
    for (size_t d = 0; d < boxes.size(); ++d) {
      if (boxes[d].grouped || !pathBoxesTouch(boxes[b], boxes[d])) continue;
      boxes[d].grouped = true;
      group.insert(boxes[d].pathIndex);
      pending.push_back(d);
    }
  }
}

int rasterizePathGroups(pdfcore::GlobalSettings *settings, PathBoxQueue &queue, ZQPdf *model,
                        int pageIndex, const platform::RgbImage &raster, int nFormat,
                        const std::string &tempDir, PictureWork *work) {
  ZQPdfPage *page = pageAt(model, pageIndex);
  if (!settings || !page || !prepareTempDir(tempDir)) return 0;
  PictureWork ownWork;
  const PicturePage out{settings, page, raster, nFormat, tempDir, work ? *work : ownWork};
  const auto &paths = settings->capturedPaths;
  std::map<int, const PathBox *> boxOf;  // the last box of each path
  for (const PathBox &box : queue.boxes) boxOf[box.pathIndex] = &box;

  std::set<int> handled;
  size_t groupCursor = 0;
  int pictureCounter = 0;
  bool groupDrawn = false;

  for (size_t idx = 0; idx < paths.size(); ++idx) {
    const int i = static_cast<int>(idx);
    auto found = boxOf.find(i);
    if (found == boxOf.end()) continue;
    const PathBox &b = *found->second;
    if (groupDrawn && !handled.insert(i).second) continue;

    const std::set<int> *group = nullptr;
    if (groupCursor < queue.groups.size()) group = &queue.groups[groupCursor++];

    if (group && group->count(i)) {
      // One picture for the whole group, with the id of its first member.
      handled.insert(group->begin(), group->end());
      groupDrawn = true;
      PathBox u = b;
      for (int member : *group) {
        auto m = boxOf.find(member);
        if (m == boxOf.end()) continue;
        u.x0 = std::min(u.x0, m->second->x0);
        u.y0 = std::min(u.y0, m->second->y0);
        u.x1 = std::max(u.x1, m->second->x1);
        u.y1 = std::max(u.y1, m->second->y1);
      }
      const IntBox c = clipToPage({u.x0, u.y0, u.x1, u.y1}, page);
      if (!canMakePicture(c.width(), c.height())) continue;
      std::vector<const GfxPathRecord *> members;
      for (int member : *group)
        if (member >= 0 && static_cast<size_t>(member) < paths.size())
          members.push_back(&paths[static_cast<size_t>(member)]);
      ++pictureCounter;
      if (!out.drawPaths(members, true, c, paths[idx].order, "GraphicCrossImg_")) return 0;
      continue;
    }

    // A path alone.
    const GfxPathRecord &rec = paths[idx];
    const IntBox c = clipToPage({b.x0, b.y0, b.x1, b.y1}, page);
    if (!canMakePicture(c.width(), c.height())) {
      ++pictureCounter;
      continue;
    }
    const bool straightFill = rec.kind != 0 && rec.kind != 1 && rec.shadingKind == 0;
    if (straightFill && rec.segments.size() > 499) {
      // Too many segments to redraw: cut the path's box out of the page raster.
      if (out.cut(c, rec.order)) ++pictureCounter;
      continue;
    }
    ++pictureCounter;
    if (!out.drawPaths({&rec}, false, c, rec.order, "GraphicCurveImg_")) return 0;
  }
  return 0;
}

namespace {

bool isWhite(const Rgb &c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// A picture of the page drawn before order overlaps the box.
bool pictureBeneath(const ZQPdfPage &page, const IntBox &c, int order) {
  for (const ZQPdfImage *image : page.images)
    if (image && image->id < order && image->x < c.x1 && image->x + image->width > c.x0 && image->y < c.y1 &&
        image->y + image->height > c.y0)
      return true;
  return false;
}

}  // namespace

void exportPageImages(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                      const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                      PictureWork *work) {
  ZQPdfPage *page = pageAt(model, pageIndex);
  if (!settings || !page || !prepareTempDir(tempDir)) return;
  PictureWork ownWork;
  const PicturePage out{settings, page, raster, nFormat, tempDir, work ? *work : ownWork};
  const auto &images = settings->capturedImages;
  const auto &paths = settings->capturedPaths;
  const double s = captureScale(settings);

  if (images.size() > 100 || paths.size() > 1000) {
    // A busy page becomes one picture of the whole raster; its paths are not read
    // again, and their memory is better spent on writing the picture.
    std::vector<GfxPathRecord>().swap(settings->capturedPaths);
    if (nFormat != kFormatExcel) {  // Excel embeds no pictures: its picture has no file
      strPageImagePath = saveCut(settings, raster, tempDir, "_PageImg_" + std::to_string(pageIndex));
      if (strPageImagePath.empty()) return;
    }
    appendPicture(page, 0, 0, page->width, page->height, images.empty() ? 0 : images.front().order,
                  strPageImagePath);
    return;
  }

  for (size_t k = 0; k < images.size() && nFormat != kFormatExcel; ++k) {
    const pdfcore::GfxImageRecord &rec = images[k];
    const platform::RgbImage cut = platform::cropImage(raster, rec.x, rec.y, rec.width, rec.height);
    const std::string file = saveCut(settings, cut, tempDir, "PageImgMasksub_");
    if (file.empty()) continue;
    // A box running off the raster is placed where its cut lies.
    const int cx = std::max(rec.x, 0), cy = std::max(rec.y, 0);
    appendPicture(page, cx * s, cy * s, cut.width * s, cut.height * s, rec.order, file);
  }

  for (const GfxPathRecord &rec : paths) {
    if (rec.kind < 2 || rec.segments.empty()) continue;
    bool curved = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    auto add = [&](double dx, double dy) {
      const int x = truncInt(dx), y = truncInt(dy);
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    };
    for (const GfxPathSegment &seg : rec.segments) {
      if (seg.kind == 1) {
        curved = true;
        break;
      }
      add(seg.x0, seg.y0);
      add(seg.x1, seg.y1);
    }
    if (curved || !barsAsLines(rec).empty()) continue;  // bars are drawn as lines
    const long w = static_cast<long>(maxX) - minX, h = static_cast<long>(maxY) - minY;
    if (w < kThinnestFillPicture || w > 1300 || h < kThinnestFillPicture || h > 1300) continue;
    const IntBox c = clipToPage({minX, minY, maxX, maxY}, page);
    if (!canMakePicture(c.width(), c.height())) continue;
    const PointMap map{static_cast<double>(c.x0), static_cast<double>(c.y0), 0.0, static_cast<int>(c.height()),
                       false};
    const double rows = static_cast<double>(c.height());
    // Straight edges only: one detail level.
    auto cost = [&](int) { return fillCost(recordTally(rec, map, kCurveSteps[0], rows), rows, kAaSamples); };
    auto paint = [&](Canvas &canvas, int) {
      return canvas.fill(recordPath(rec, map), clampRgb(rec.red, rec.green, rec.blue), true, evenOddFill(rec.kind));
    };
    const size_t before = page->images.size();
    if (!out.draw(c, rec.order, "GraphicFillImg_", 1, cost, paint)) return;
    if (page->images.size() > before && rec.shadingKind == 0 && isWhite(clampRgb(rec.red, rec.green, rec.blue)))
      page->images.back()->blank = !pictureBeneath(*page, c, rec.order);
  }
}

void dropBlankFills(ZQPdf *model, int pageIndex) {
  ZQPdfPage *page = pageAt(model, pageIndex);
  if (!page) return;
  std::vector<ZQPdfImage *> kept;
  kept.reserve(page->images.size());
  for (ZQPdfImage *image : page->images) {
    if (image && image->blank)
      delete image;
    else
      kept.push_back(image);
  }
  page->images.swap(kept);
}
