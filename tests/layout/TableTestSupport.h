// Synthetic captured rectangles for the table-detection tests.
#pragma once

#include "GfxCapture.h"

namespace tabletest {

inline pdfcore::GfxRuleRecord rect(int kind, double x, double y, double w, double h) {
  pdfcore::GfxRuleRecord r;
  r.kind = kind;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}
// A horizontal bar whose rule lies at y, and a vertical one at x.
inline pdfcore::GfxRuleRecord hbar(double x0, double x1, double y) { return rect(2, x0, y - 1, x1 - x0, 1); }
inline pdfcore::GfxRuleRecord vbar(double x, double y0, double y1) { return rect(2, x - 1, y0, 1, y1 - y0); }

}  // namespace tabletest
