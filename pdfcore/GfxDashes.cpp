#include "GfxDashes.h"

#include <cmath>
#include <utility>

namespace pdfcore {

double dashPeriod(const std::vector<double> &lengths) {
  double sum = 0;
  for (double d : lengths) {
    if (!(d >= 0) || !std::isfinite(d)) return 0;
    sum += d;
  }
  if (lengths.size() % 2) sum *= 2;
  return std::isfinite(sum) && sum > 0 ? sum : 0;
}

double reducedDashPhase(double phase, double period) {
  if (!std::isfinite(phase) || !std::isfinite(period) || !(period > 0)) return 0;
  double r = std::fmod(phase, period);
  if (r < 0) r += period;
  return r >= 0 && r < period ? r : 0;
}

GfxDashPattern keptDashPattern(const std::vector<double> &dash, double phase) {
  GfxDashPattern kept;
  const double period = dashPeriod(dash);
  if (!(period > 0)) return kept;
  kept.phase = reducedDashPhase(phase, period);
  if (dash.size() <= kMostDashLengths) {
    kept.lengths = dash;
    return kept;
  }
  // The mean dash and gap; an odd count's lengths are each both.
  double on = 0, off = 0;
  std::size_t ons = 0, offs = 0;
  for (std::size_t i = 0; i < dash.size(); ++i) {
    if (dash.size() % 2 || i % 2 == 0) on += dash[i], ++ons;
    if (dash.size() % 2 || i % 2 == 1) off += dash[i], ++offs;
  }
  kept.lengths = {on / static_cast<double>(ons), off / static_cast<double>(offs)};
  const double meanPeriod = dashPeriod(kept.lengths);
  if (!(meanPeriod > 0)) {
    kept.lengths.clear();
    kept.phase = 0;
    return kept;
  }
  // As far into the mean pattern as into the array's, by share of the period.
  kept.phase = reducedDashPhase(kept.phase / period * meanPeriod, meanPeriod);
  return kept;
}

GfxDashPattern paintedDashPattern(const GfxDashPattern &kept, double least, int capStyle) {
  const std::vector<double> &lengths = kept.lengths;
  bool short_ = false;
  for (double d : lengths) short_ = short_ || d < least;
  if (!short_ || lengths.empty()) return kept;
  // Runs of one kind, a whole period with dashes and gaps each once: short gaps first join
  // the dashes, then dashes still short (butt ends) join the gaps.
  const std::size_t n = lengths.size() % 2 ? 2 * lengths.size() : lengths.size();
  std::vector<std::pair<bool, double>> runs;
  auto add = [&runs](bool on, double length) {
    if (!runs.empty() && runs.back().first == on)
      runs.back().second += length;
    else
      runs.push_back({on, length});
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double d = lengths[i % lengths.size()];
    add(i % 2 == 0 || d < least, d);
  }
  std::vector<std::pair<bool, double>> joined;
  joined.swap(runs);
  for (const auto &run : joined) add(run.first && (run.second >= least || capStyle != 0), run.second);
  GfxDashPattern painted;
  double phase = kept.phase;
  // The first run and the last, of one kind, are one run from the last's start.
  if (runs.size() > 1 && runs.front().first == runs.back().first) {
    runs.front().second += runs.back().second;
    phase += runs.back().second;
    runs.pop_back();
  }
  if (runs.size() == 1) {
    painted.paints = runs[0].first;
    return painted;
  }
  // Dashes first: a leading gap moves to the end.
  if (!runs.front().first) {
    phase -= runs.front().second;
    runs.push_back(runs.front());
    runs.erase(runs.begin());
  }
  for (const auto &run : runs) painted.lengths.push_back(run.second);
  const GfxDashPattern bounded = keptDashPattern(painted.lengths, phase);
  painted.lengths = bounded.lengths;
  painted.phase = bounded.phase;
  return painted;
}

}  // namespace pdfcore
