// The rules a table's grid is drawn with, kept with the table for the writers.
#include <algorithm>
#include <cmath>

#include "LayoutTables.h"
#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

static_assert(int{kDottedLine} == int{pdfcore::kLineDotted} && int{kDashedLine} == int{pdfcore::kLineDashed} &&
                  int{kDoubleLine} == int{pdfcore::kLineDouble},
              "a captured rule's style is the table rule's");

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

// The width of the last stroked straight path drawn along a line (what shows on top), or 1.
double strokeWidthAlong(const ZQPdfPage &page, double x0, double y0, double x1, double y1) {
  for (auto it = page.graphicPaths.rbegin(); it != page.graphicPaths.rend(); ++it) {
    const ZQPdfGraphicPath &path = *it;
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

// Two thin rules side by side this close (points, middle to middle) with space
// between them are one double rule.
const double kDoubleSpan = 3.5;
const double kDoubleThinnest = 1.5;
// Lines of a double border drawn as nested boxes run along at least this together (points).
const double kNestedLeast = 12;

bool across(const ZQPdfTableRule &r) { return r.x1 - r.x0 >= r.y1 - r.y0; }

// Each pair of thin solid rules running side by side along the same stretch (or
// as the sides of a box drawn inside another), with a little space between them,
// becomes one double rule as wide as both and the space together.
void joinDoubleRules(std::vector<ZQPdfTableRule> &rules) {
  std::vector<bool> gone(rules.size(), false);
  std::vector<ZQPdfTableRule> doubles;
  for (size_t i = 0; i < rules.size(); ++i) {
    const ZQPdfTableRule &a = rules[i];
    if (gone[i] || a.style != kSolidLine || a.width > kDoubleThinnest) continue;
    const bool ax = across(a);
    for (size_t j = i + 1; j < rules.size(); ++j) {
      const ZQPdfTableRule &b = rules[j];
      if (gone[j] || b.style != kSolidLine || b.width > kDoubleThinnest || across(b) != ax ||
          b.color != a.color)
        continue;
      const double at = ax ? a.y0 : a.x0, bt = ax ? b.y0 : b.x0;
      const double apart = std::fabs(at - bt);
      if (apart > kDoubleSpan || apart - (a.width + b.width) / 2 < 0.1) continue;
      const double a0 = ax ? a.x0 : a.y0, a1 = ax ? a.x1 : a.y1, b0 = ax ? b.x0 : b.y0, b1 = ax ? b.x1 : b.y1;
      const double overlap = std::min(a1, b1) - std::max(a0, b0);
      // The sides of a double border drawn as a box inside a box: each line's ends
      // as far in from the other's as the lines lie apart.
      const bool nested = std::fabs(a0 - b0) <= kDoubleSpan && std::fabs(a1 - b1) <= kDoubleSpan &&
                          overlap >= kNestedLeast;
      if (!nested && (overlap < 0.9 * (a1 - a0) || overlap < 0.9 * (b1 - b0))) continue;
      ZQPdfTableRule d = a;
      const double middle = (at + bt) / 2;
      (ax ? d.y0 : d.x0) = (ax ? d.y1 : d.x1) = middle;
      (ax ? d.x0 : d.y0) = std::min(a0, b0);
      (ax ? d.x1 : d.y1) = std::max(a1, b1);
      d.width = apart + (a.width + b.width) / 2;
      d.style = kDoubleLine;
      doubles.push_back(d);
      gone[i] = gone[j] = true;
      break;
    }
  }
  if (doubles.empty()) return;
  std::vector<ZQPdfTableRule> kept;
  for (size_t i = 0; i < rules.size(); ++i)
    if (!gone[i]) kept.push_back(rules[i]);
  kept.insert(kept.end(), doubles.begin(), doubles.end());
  rules.swap(kept);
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
        r.style = rec.lineStyle;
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
        if (rec.lineWidth > 0 && std::isfinite(rec.lineWidth)) r.width = rec.lineWidth;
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
          r.style = rec.lineStyle;
          r.width = strokeWidthAlong(page, r.x0, r.y0, r.x1, r.y1);
          add(r);
        }
      }
    }
    joinDoubleRules(table.rules);
  }
}
