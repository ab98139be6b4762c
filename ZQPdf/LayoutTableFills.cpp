// Table stage: the fill of each cell, from the filled boxes the page draws
// over it, once the cells have their final places.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "LayoutTables.h"
#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

namespace {

enum { kFilled = 3 };

// A cell is looked at this far (points) inside its sides, and at most a
// quarter of its width or height: fills stop at a rule's inner edge, or reach
// a little past it into the next cell.
const double kFillInset = 3;
// One colour must show over this share of what is looked at for the cell to
// take it.
const double kFillShare = 0.95;
// More fills than this over one cell are a drawing, not the cell's fill.
const size_t kMaxFillsOver = 16;
// Boxes further out than this (points) are refused like non-numbers.
const double kMaxCoordinate = 1e6;
const int kWhite = 0xffffff;
// What shows over a box: no fill, or fills of several colours.
const int kNoFill = -1;
const int kMixed = -2;

struct Fill {
  double left, top, right, bottom;
  int color; // r | g<<8 | b<<16
};

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// The filled boxes of the captures, in the order they were drawn.
std::vector<Fill> fillsOf(const std::vector<GfxRuleRecord> &captured) {
  std::vector<Fill> fills;
  for (const GfxRuleRecord &r : captured) {
    if (r.kind != kFilled || !usable(r.x) || !usable(r.y) || !usable(r.width) || !usable(r.height))
      continue;
    Fill f{std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
           std::max(r.y, r.y + r.height), (r.fillRed & 0xff) | (r.fillGreen & 0xff) << 8 | (r.fillBlue & 0xff) << 16};
    if (f.right > f.left && f.bottom > f.top)
      fills.push_back(f);
  }
  return fills;
}

bool overlaps(const Fill &f, double left, double top, double right, double bottom) {
  return f.left < right && f.right > left && f.top < bottom && f.bottom > top;
}

// The colour the page shows over the box, from the fills over it in drawing
// order (the last one over a point shows there): the one shown over at least
// kFillShare of it (kNoFill where that much shows no fill), else kMixed.
int shownColor(const std::vector<const Fill *> &over, double left, double top, double right, double bottom) {
  if (over.empty())
    return kNoFill;
  if (over.size() > kMaxFillsOver)
    return kMixed;
  // The box cut at every fill side inside it: over each piece one fill shows.
  std::vector<double> xs{left, right}, ys{top, bottom};
  for (const Fill *f : over) {
    for (double x : {f->left, f->right})
      if (x > left && x < right)
        xs.push_back(x);
    for (double y : {f->top, f->bottom})
      if (y > top && y < bottom)
        ys.push_back(y);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  std::map<int, double> areas;
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const double x = (xs[i] + xs[i + 1]) / 2, y = (ys[j] + ys[j + 1]) / 2;
      int color = kNoFill;
      for (auto it = over.rbegin(); it != over.rend(); ++it)
        if ((*it)->left <= x && x <= (*it)->right && (*it)->top <= y && y <= (*it)->bottom) {
          color = (*it)->color;
          break;
        }
      areas[color] += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  const auto most = std::max_element(areas.begin(), areas.end(),
                                     [](const auto &a, const auto &b) { return a.second < b.second; });
  return most->second >= kFillShare * (right - left) * (bottom - top) ? most->first : kMixed;
}

void setFill(ZQPdfTableCell &cell, const std::vector<const Fill *> &fills) {
  cell.hasFill = false;
  cell.fillColor = 0;
  if (!(cell.x1 > cell.x0) || !(cell.y1 > cell.y0) || !usable(cell.x0) || !usable(cell.x1) || !usable(cell.y0) ||
      !usable(cell.y1))
    return;
  const double insetX = std::min(kFillInset, (cell.x1 - cell.x0) / 4);
  const double insetY = std::min(kFillInset, (cell.y1 - cell.y0) / 4);
  const double left = cell.x0 + insetX, right = cell.x1 - insetX, top = cell.y0 + insetY, bottom = cell.y1 - insetY;
  std::vector<const Fill *> over;
  for (const Fill *f : fills)
    if (overlaps(*f, left, top, right, bottom))
      over.push_back(f);
  const int color = shownColor(over, left, top, right, bottom);
  if (color >= 0 && color != kWhite) {
    cell.hasFill = true;
    cell.fillColor = color;
  }
}

} // namespace

void setCellFills(ZQPdfPage &page, size_t firstTable, const std::vector<GfxRuleRecord> &captured) {
  const std::vector<Fill> fills = fillsOf(captured);
  for (size_t t = firstTable; t < page.tables.size(); ++t) {
    ZQPdfTable &table = page.tables[t];
    if (!table.isTable || table.cells.empty())
      continue;
    // The fills reaching into the table's cells, still in drawing order.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const ZQPdfTableCell &c : table.cells) {
      left = std::min(left, c.x0);
      top = std::min(top, c.y0);
      right = std::max(right, c.x1);
      bottom = std::max(bottom, c.y1);
    }
    std::vector<const Fill *> near;
    for (const Fill &f : fills)
      if (overlaps(f, left, top, right, bottom))
        near.push_back(&f);
    for (ZQPdfTableCell &cell : table.cells)
      setFill(cell, near);
  }
}
