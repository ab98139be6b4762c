#include "LayoutDashes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "GfxCapture.h"
#include "GlobalSettings.h"

using pdfcore::GfxPathRecord;
using pdfcore::GfxPathSegment;
using pdfcore::GfxRuleRecord;

namespace {

// A piece is at most this thick and this long (points): a dot or a dash.
constexpr double kThickestPiece = 3;
constexpr double kLongestPiece = 12;
// A row of fewer pieces, or a shorter one (points), is no rule.
constexpr size_t kFewestPieces = 4;
constexpr double kShortestRow = 8;
// Pieces of a row lie on one line within this (points).
constexpr double kSameLine = 0.1;
// A gap between dashes is at least this share of the shorter piece beside it.
constexpr double kLeastGapShare = 0.2;
// Past this many pieces a page is a pattern, not rules: left as it is.
constexpr size_t kMostPieces = 100000;

// A filled piece, along its row (a) and across it (c), points.
struct Piece {
  double a0, a1, c0, c1;
  int color;
  size_t record;
  bool joined = false;
};

struct Row {
  double a0, a1, c0, c1;
  int color;
  int style;
  int order;
  double on, off;  // the pieces' mean length and the mean gap between them
};

int packRgb(int r, int g, int b) { return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16); }

bool axisAligned(const GfxPathSegment &s) {
  return s.kind == 0 && std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1) &&
         (std::fabs(s.x1 - s.x0) <= 0.01 || std::fabs(s.y1 - s.y0) <= 0.01);
}

// The boxes of a filled path's subpaths when each is a small box drawn with sides
// along the axes; empty otherwise.
std::vector<std::array<double, 4>> pieceBoxes(const GfxPathRecord &rec) {
  std::vector<std::array<double, 4>> boxes;
  if ((rec.kind != 2 && rec.kind != 3) || rec.shadingKind > 0 || rec.clippedAway) return boxes;
  if (!std::all_of(rec.segments.begin(), rec.segments.end(), axisAligned)) return boxes;
  const bool pieces = eachSubpathBounds(rec.segments, [&boxes](double x0, double y0, double x1, double y1) {
    const double thin = std::min(x1 - x0, y1 - y0), thick = std::max(x1 - x0, y1 - y0);
    if (!(thin > 0.05) || thin > kThickestPiece || thick > kLongestPiece) return false;
    boxes.push_back({x0, y0, x1, y1});
    return true;
  });
  if (!pieces) boxes.clear();
  return boxes;
}

// Finds the rows of pieces lying along a (pieces already joined are passed over)
// and marks their pieces joined.
void findRows(std::vector<Piece> &pieces, const std::vector<GfxPathRecord> &paths, std::vector<Row> &rows) {
  std::vector<size_t> order;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (!pieces[i].joined && pieces[i].c1 - pieces[i].c0 <= kThickestPiece) order.push_back(i);
  // One line and colour together, then along the line.
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Piece &p = pieces[x], &q = pieces[y];
    return std::make_tuple(p.color, std::lround(p.c0 / kSameLine), std::lround(p.c1 / kSameLine), p.a0) <
           std::make_tuple(q.color, std::lround(q.c0 / kSameLine), std::lround(q.c1 / kSameLine), q.a0);
  });
  auto sameLine = [&](const Piece &p, const Piece &q) {
    return p.color == q.color && std::lround(p.c0 / kSameLine) == std::lround(q.c0 / kSameLine) &&
           std::lround(p.c1 / kSameLine) == std::lround(q.c1 / kSameLine);
  };
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1, gaps = 0;
    double length = pieces[order[i]].a1 - pieces[order[i]].a0;
    while (j < order.size()) {
      const Piece &p = pieces[order[j - 1]], &q = pieces[order[j]];
      if (!sameLine(p, q)) break;
      const double gap = q.a0 - p.a1, thick = p.c1 - p.c0;
      // Touching pieces go on (a border drawn a cell at a time); a gap no longer than
      // twice a piece or its thickness is one between dashes.
      if (gap < -0.05 || gap > std::max({2 * (p.a1 - p.a0), 2 * (q.a1 - q.a0), 2 * thick, 1.5})) break;
      // Most gaps of a dotted or dashed row are a fifth of its pieces or more: a line
      // drawn a cell at a time leaves gaps only where the rules across it run.
      gaps += gap > std::max(0.1, kLeastGapShare * std::min(p.a1 - p.a0, q.a1 - q.a0)) ? 1 : 0;
      length += q.a1 - q.a0;
      ++j;
    }
    const size_t count = j - i;
    const Piece &first = pieces[order[i]], &last = pieces[order[j - 1]];
    if (count >= kFewestPieces && last.a1 - first.a0 >= kShortestRow && 2 * gaps >= count) {
      Row row{first.a0, last.a1, first.c0, first.c1, first.color, pdfcore::kLineDashed, 0, 0, 0};
      const double thick = first.c1 - first.c0;
      // Pieces about as long as thick are dots.
      if (length / count <= 1.6 * thick) row.style = pdfcore::kLineDotted;
      row.order = paths[first.record].order;
      for (size_t k = i; k < j; ++k) {
        pieces[order[k]].joined = true;
        row.a1 = std::max(row.a1, pieces[order[k]].a1);
        row.order = std::min(row.order, paths[pieces[order[k]].record].order);
      }
      row.on = length / static_cast<double>(count);
      row.off = (row.a1 - row.a0 - length) / static_cast<double>(count - 1);
      rows.push_back(row);
    }
    i = j;
  }
}

}  // namespace

void joinDashedPieces(pdfcore::GlobalSettings *settings) {
  if (!settings) return;
  std::vector<GfxPathRecord> &paths = settings->capturedPaths;
  // Each way of reading a piece: along x (rows across) and along y (rows upright).
  std::vector<Piece> across, upright;
  std::vector<size_t> pieceCount(paths.size(), 0);
  for (size_t r = 0; r < paths.size(); ++r) {
    const std::vector<std::array<double, 4>> boxes = pieceBoxes(paths[r]);
    const int color = packRgb(paths[r].red, paths[r].green, paths[r].blue);
    for (const auto &b : boxes) {
      across.push_back({b[0], b[2], b[1], b[3], color, r});
      upright.push_back({b[1], b[3], b[0], b[2], color, r});
    }
    pieceCount[r] = boxes.size();
    if (across.size() > kMostPieces) return;
  }
  if (across.size() < kFewestPieces) return;
  std::vector<Row> rowsAcross, rowsUpright;
  findRows(across, paths, rowsAcross);
  // A piece in a row across is in no upright one.
  for (size_t i = 0; i < across.size(); ++i) upright[i].joined = across[i].joined;
  findRows(upright, paths, rowsUpright);
  if (rowsAcross.empty() && rowsUpright.empty()) return;

  // The pieces' own bars (a dash drawn as a rectangle long enough for one) leave the rules.
  std::map<std::array<long, 4>, int> joinedBoxes;
  auto key = [](double x0, double y0, double x1, double y1) {
    return std::array<long, 4>{std::lround(x0 * 20), std::lround(y0 * 20), std::lround(x1 * 20), std::lround(y1 * 20)};
  };
  std::vector<size_t> joinedCount(paths.size(), 0);
  for (size_t i = 0; i < across.size(); ++i) {
    if (!across[i].joined && !upright[i].joined) continue;
    ++joinedCount[across[i].record];
    joinedBoxes[key(across[i].a0, across[i].c0, across[i].a1, across[i].c1)] = 1;
  }
  for (GfxRuleRecord &rule : settings->capturedRules) {
    if (rule.kind != 2) continue;
    const double x0 = std::min(rule.x, rule.x + rule.width), x1 = std::max(rule.x, rule.x + rule.width);
    const double y0 = std::min(rule.y, rule.y + rule.height), y1 = std::max(rule.y, rule.y + rule.height);
    if (joinedBoxes.count(key(x0, y0, x1, y1))) rule.kind = 0;
  }

  // Each row becomes a bar and a stroked line; a path all of whose pieces joined rows
  // leaves the page's paths.
  std::vector<GfxPathRecord> kept;
  kept.reserve(paths.size());
  for (size_t r = 0; r < paths.size(); ++r)
    if (pieceCount[r] == 0 || joinedCount[r] < pieceCount[r]) kept.push_back(std::move(paths[r]));
  auto add = [&](const Row &row, bool isAcross) {
    GfxRuleRecord bar;
    bar.kind = 2;
    bar.x = isAcross ? row.a0 : row.c0;
    bar.y = isAcross ? row.c0 : row.a0;
    bar.width = isAcross ? row.a1 - row.a0 : row.c1 - row.c0;
    bar.height = isAcross ? row.c1 - row.c0 : row.a1 - row.a0;
    bar.lineRed = row.color & 0xff;
    bar.lineGreen = (row.color >> 8) & 0xff;
    bar.lineBlue = (row.color >> 16) & 0xff;
    bar.lineStyle = row.style;
    settings->capturedRules.push_back(bar);

    GfxPathRecord line;
    line.kind = 0;
    line.shadingKind = 0;
    line.red = bar.lineRed;
    line.green = bar.lineGreen;
    line.blue = bar.lineBlue;
    line.lineWidth = row.c1 - row.c0;
    line.lineStyle = row.style;
    // Dashes as the pieces lie: their mean length and spacing, from the row's start.
    if (row.on > 0 && row.off > 0.05 && std::isfinite(row.on) && std::isfinite(row.off)) line.dash = {row.on, row.off};
    line.order = row.order;
    const double middle = (row.c0 + row.c1) / 2;
    GfxPathSegment seg;
    seg.kind = 0;
    seg.x0 = isAcross ? row.a0 : middle;
    seg.y0 = isAcross ? middle : row.a0;
    seg.x1 = isAcross ? row.a1 : middle;
    seg.y1 = isAcross ? middle : row.a1;
    seg.red = line.red;
    seg.green = line.green;
    seg.blue = line.blue;
    line.segments.push_back(seg);
    line.segmentGroups.push_back({1});
    kept.push_back(std::move(line));
  };
  for (const Row &row : rowsAcross) add(row, true);
  for (const Row &row : rowsUpright) add(row, false);
  // Paths stay in the order they were painted.
  auto painted = [](const GfxPathRecord &a, const GfxPathRecord &b) { return a.order < b.order; };
  if (std::is_sorted(kept.begin(), kept.end() - static_cast<long>(rowsAcross.size() + rowsUpright.size()), painted))
    std::stable_sort(kept.begin(), kept.end(), painted);
  paths.swap(kept);
}
