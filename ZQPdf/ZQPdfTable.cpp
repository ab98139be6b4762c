/*
 * Matches a table's drawn rules against lines. tableRuleAlong finds the rule lying along a box
 * side, and tableRulesOffSides cuts each rule into the stretches that drawn borders leave bare.
 * Both count a rule as on a line within tableRuleReach of it.
 */
#include "ZQPdfTable.h"

#include <algorithm>
#include <cmath>

const ZQPdfTableRule *tableRuleAlong(const ZQPdfTable &table, double x0, double y0, double x1, double y1) {
  // A side longer in x than in y runs across, and its stretch is then measured in x, else in y.
  const bool across = std::fabs(y1 - y0) < std::fabs(x1 - x0);
  const double from = across ? x0 : y0, to = across ? x1 : y1, length = to - from;
  // Pieces of rules along the side, for a side drawn a row or a column at a time.
  std::vector<std::pair<double, double>> pieces;
  const ZQPdfTableRule *longest = nullptr;
  double longestOverlap = 0;
  for (const ZQPdfTableRule &r : table.rules) {
    const bool ruleAcross = r.y1 - r.y0 < r.x1 - r.x0;
    if (ruleAcross != across) continue;
    const double reach = tableRuleReach(r);
    const double off = across ? std::fabs(r.y0 - y0) : std::fabs(r.x0 - x0);
    if (off > reach) continue;
    const double a = std::max(from, across ? r.x0 : r.y0), b = std::min(to, across ? r.x1 : r.y1);
    // A single rule over half the side wins at once: a 100-point side with a rule over 20..80
    // overlaps 60, which is at least 50.
    if (b - a >= 0.5 * length) return &r;
    if (!(b > a)) continue;
    pieces.emplace_back(a, b);
    if (b - a > longestOverlap) {
      longestOverlap = b - a;
      longest = &r;
    }
  }
  std::sort(pieces.begin(), pieces.end());
  // The sorted pieces count only past the furthest end reached, so overlaps count once: pieces
  // 0..30 and 20..50 cover 50.
  double covered = 0, reached = from;
  for (const auto &piece : pieces) {
    const double a = std::max(piece.first, reached);
    if (piece.second > a) covered += piece.second - a;
    reached = std::max(reached, piece.second);
  }
  return covered >= 0.5 * length ? longest : nullptr;
}

std::vector<ZQPdfTableRule> tableRulesOffSides(const ZQPdfTable &table, const std::vector<ZQPdfTableSide> &drawn) {
  const double kShortest = 3;  // points: shorter stretches are the sides' ends
  std::vector<ZQPdfTableRule> out;
  for (const ZQPdfTableRule &r : table.rules) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) ||
        !std::isfinite(r.width))
      continue;
    const bool across = r.x1 - r.x0 >= r.y1 - r.y0;
    const double at = across ? r.y0 : r.x0, reach = tableRuleReach(r);
    std::vector<std::pair<double, double>> covered;
    for (const ZQPdfTableSide &d : drawn)
      if (d.across == across && std::fabs(d.at - at) <= reach) covered.emplace_back(d.from, d.to);
    std::sort(covered.begin(), covered.end());
    double from = across ? r.x0 : r.y0;
    const double to = across ? r.x1 : r.y1;
    auto stretch = [&](double a, double b) {
      if (b - a < kShortest) return;
      ZQPdfTableRule piece = r;
      (across ? piece.x0 : piece.y0) = a;
      (across ? piece.x1 : piece.y1) = b;
      out.push_back(piece);
    };
    for (const auto &c : covered) {
      // Each bare gap before a covered stretch becomes a piece: rule 0..100 with sides 10..40 and
      // 60..100 leaves 0..10 and 40..60.
      if (c.first > from) stretch(from, std::min(c.first, to));
      from = std::max(from, c.second);
      if (from >= to) break;
    }
    if (from < to) stretch(from, to);
  }
  return out;
}
