// The rules a table's grid is drawn with, kept with the table for the writers.
#include <algorithm>
#include <cmath>

#include "LayoutTables.h"
#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

namespace {

enum { kOutlined = 1, kBar = 2 };

// A stroked segment draws a box side when both ends lie within this (points).
const double kSameSegment = 1;
// A rule belongs to a table when it lies within this (points) of its box.
const double kInTableReach = 2;

int packRgb(int r, int g, int b) { return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16); }

bool finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The width of a stroked straight path drawn along a line, or 1.
double strokeWidthAlong(const ZQPdfPage &page, double x0, double y0, double x1, double y1) {
  for (const ZQPdfGraphicPath &path : page.graphicPaths) {
    if (path.kind != 0 && path.kind != 1) continue;
    for (const ZQPdfPathSegment &s : path.segments) {
      if (s.kind != ZQPdfPathSegment::kLine) continue;
      const bool same = std::fabs(std::min(s.x0, s.x1) - x0) <= kSameSegment &&
                        std::fabs(std::max(s.x0, s.x1) - x1) <= kSameSegment &&
                        std::fabs(std::min(s.y0, s.y1) - y0) <= kSameSegment &&
                        std::fabs(std::max(s.y0, s.y1) - y1) <= kSameSegment;
      if (same && std::isfinite(path.lineWidth) && path.lineWidth > 0) return path.lineWidth;
    }
  }
  return 1;
}

}  // namespace

void collectTableRules(ZQPdfPage &page, size_t firstTable, const std::vector<GfxRuleRecord> &captured) {
  for (size_t t = firstTable; t < page.tables.size(); ++t) {
    ZQPdfTable &table = page.tables[t];
    if (!table.isTable) continue;
    auto inside = [&](const ZQPdfTableRule &r) {
      return r.x0 >= table.x - kInTableReach && r.x1 <= table.x + table.width + kInTableReach &&
             r.y0 >= table.y - kInTableReach && r.y1 <= table.y + table.height + kInTableReach;
    };
    // A table drawn in one of its cells keeps its own rules.
    std::vector<const ZQPdfTable *> nested;
    for (const ZQPdfTable &other : page.tables)
      if (tableInside(other, table)) nested.push_back(&other);
    auto add = [&](const ZQPdfTableRule &r) {
      for (const ZQPdfTable *n : nested)
        if (r.x0 >= n->x - kInTableReach && r.x1 <= n->x + n->width + kInTableReach && r.y0 >= n->y - kInTableReach &&
            r.y1 <= n->y + n->height + kInTableReach)
          return;
      if (inside(r)) table.rules.push_back(r);
    };
    for (const GfxRuleRecord &rec : captured) {
      if (!finite(rec.x, rec.y, rec.width, rec.height)) continue;
      const double left = std::min(rec.x, rec.x + rec.width), right = std::max(rec.x, rec.x + rec.width);
      const double top = std::min(rec.y, rec.y + rec.height), bottom = std::max(rec.y, rec.y + rec.height);
      const int color = packRgb(rec.lineRed, rec.lineGreen, rec.lineBlue);
      if (rec.kind == kBar) {
        ZQPdfTableRule r;
        r.color = color;
        if (right - left >= bottom - top) {  // across
          r.x0 = left;
          r.x1 = right;
          r.y0 = r.y1 = (top + bottom) / 2;
          r.width = bottom - top;
        } else {
          r.y0 = top;
          r.y1 = bottom;
          r.x0 = r.x1 = (left + right) / 2;
          r.width = right - left;
        }
        add(r);
      } else if (rec.kind == kOutlined) {
        const double sides[4][4] = {{left, top, right, top}, {left, bottom, right, bottom},
                                    {left, top, left, bottom}, {right, top, right, bottom}};
        for (const auto &side : sides) {
          ZQPdfTableRule r;
          r.x0 = side[0];
          r.y0 = side[1];
          r.x1 = side[2];
          r.y1 = side[3];
          r.color = color;
          r.width = strokeWidthAlong(page, r.x0, r.y0, r.x1, r.y1);
          add(r);
        }
      }
    }
  }
}
