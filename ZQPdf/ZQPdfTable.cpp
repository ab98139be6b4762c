#include "ZQPdfTable.h"

#include <algorithm>
#include <cmath>

const ZQPdfTableRule *tableRuleAlong(const ZQPdfTable &table, double x0, double y0, double x1, double y1) {
  const bool across = std::fabs(y1 - y0) < std::fabs(x1 - x0);
  const double length = across ? x1 - x0 : y1 - y0;
  for (const ZQPdfTableRule &r : table.rules) {
    const bool ruleAcross = r.y1 - r.y0 < r.x1 - r.x0;
    if (ruleAcross != across) continue;
    const double reach = std::max(2.5, r.width / 2 + 1);
    const double off = across ? std::fabs(r.y0 - y0) : std::fabs(r.x0 - x0);
    const double overlap = across ? std::min(r.x1, x1) - std::max(r.x0, x0) : std::min(r.y1, y1) - std::max(r.y0, y0);
    if (off <= reach && overlap >= 0.5 * length) return &r;
  }
  return nullptr;
}
