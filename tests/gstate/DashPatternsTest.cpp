// Dash arrays as strokes keep them: bounded, their phase reduced exactly, and written as the
// dashes they paint.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <Page.h>

#include "pdfcore/GfxDashes.h"
#include "pdfcore/GfxGraphicsState.h"

using pdfcore::GfxDashPattern;
using pdfcore::keptDashPattern;
using pdfcore::paintedDashPattern;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(DashPatterns, PhasesAreTheirExactRemainderOfThePeriod) {
  struct Case {
    std::vector<double> dash;
    double phase, kept;
  } cases[] = {
      {{3, 2}, 7, 2},
      {{3, 2}, 1e17, 0},
      {{3, 2}, 1e25, 4},  // 10000000000000000905969664
      {{3, 2}, 8331225342642891064042747498705397.0, 1},
      {{6, 5}, 1e300, 7},
      {{6, 5}, -1e300, 4},
      {{3, 2}, -1, 4},
      {{3, 2}, kInf, 0},
      {{3, 2}, -kInf, 0},
      {{3, 2}, std::numeric_limits<double>::quiet_NaN(), 0},
      // An odd count's period is twice its sum.
      {{7}, 10, 10},
      {{7}, 1e25, 8},
  };
  for (const Case &c : cases) {
    const GfxDashPattern p = keptDashPattern(c.dash, c.phase);
    EXPECT_EQ(p.lengths, c.dash) << c.phase;
    EXPECT_EQ(p.phase, c.kept) << c.phase;
    EXPECT_TRUE(p.paints);
  }
}

// Past sixteen lengths the mean dash and gap are kept, with the phase as far into them.
TEST(DashPatterns, LongArraysKeepTheirMeanDashAndGap) {
  std::vector<double> alternating;
  for (int i = 0; i < 100000; ++i) alternating.push_back(i % 2 ? 3 : 1);
  GfxDashPattern p = keptDashPattern(alternating, 1e25);
  EXPECT_EQ(p.lengths, (std::vector<double>{1, 3}));
  EXPECT_GE(p.phase, 0);
  EXPECT_LT(p.phase, 4);
  p = keptDashPattern(alternating, 300000);  // half way through the period
  EXPECT_DOUBLE_EQ(p.phase, 2);
  // An odd count: each length is a dash and a gap.
  EXPECT_EQ(keptDashPattern(std::vector<double>(17, 2), 0).lengths, (std::vector<double>{2, 2}));
  EXPECT_EQ(keptDashPattern(std::vector<double>(16, 2), 0).lengths.size(), 16u);
}

TEST(DashPatterns, ArraysWithoutAPeriodAreSolid) {
  const std::vector<double> arrays[] = {{}, {0, 0}, {-1, 3}, {kInf, 2}, {1e308, 1e308}};
  for (const auto &dash : arrays) {
    const GfxDashPattern p = keptDashPattern(dash, 5);
    EXPECT_TRUE(p.lengths.empty()) << dash.size();
    EXPECT_EQ(p.phase, 0);
    EXPECT_TRUE(p.paints);
  }
}

// Dashes and gaps shorter than the least length paint nothing: a pattern is written as the
// dashes it paints.
TEST(DashPatterns, PatternsAreTheDashesTheyPaint) {
  struct Case {
    const char *name;
    std::vector<double> dash;
    double phase;
    int cap;
    std::vector<double> lengths;
    double paintedPhase;
    bool paints;
  } cases[] = {
      {"dashes and gaps", {3, 2}, 1, 0, {3, 2}, 1, true},
      {"no dash is long enough", {1e-9, 1e9}, 0, 0, {}, 0, false},
      {"a dot of round ends", {1e-9, 1e9}, 0, 1, {1e-9, 1e9}, 0, true},
      {"dots of square ends", {0, 2}, 0, 2, {0, 2}, 0, true},
      {"zero gaps join the dashes", {0, 0, 3}, 0, 0, {3, 3}, 0, true},
      {"a zero gap between dashes", {2, 0, 1, 1}, 0.5, 0, {3, 1}, 0.5, true},
      {"no gap is long enough", {0.0005, 0.0005}, 0, 0, {}, 0, true},
      // A zero dash then a gap: the pattern starts at its next dash.
      {"a leading zero dash", {0, 2, 3, 0}, 0, 0, {3, 2}, 3, true},
      {"a leading zero dash, from its dash", {0, 2, 3, 0}, 2.5, 0, {3, 2}, 0.5, true},
  };
  for (const Case &c : cases) {
    const GfxDashPattern p = paintedDashPattern(keptDashPattern(c.dash, c.phase), 0.001, c.cap);
    EXPECT_EQ(p.lengths, c.lengths) << c.name;
    EXPECT_DOUBLE_EQ(p.phase, c.paintedPhase) << c.name;
    EXPECT_EQ(p.paints, c.paints) << c.name;
  }
}

// Saved states share the dash array; each keeps the pattern it was set with.
TEST(DashPatterns, SavedStatesKeepTheirPattern) {
  PDFRectangle box(0, 0, 612, 792);
  auto *state = new pdfcore::GfxGraphicsState(72, 72, &box, 0, false);
  state->setLineDash(std::vector<double>(100000, 1), 1e30);
  state = state->save();
  EXPECT_EQ(state->getLineDashLength(), 100000);
  EXPECT_EQ(state->getLineDashPattern().lengths, (std::vector<double>{1, 1}));
  state->setLineDash({3, 2}, 6);
  EXPECT_EQ(state->getLineDashPattern().phase, 1);
  state = state->restore();
  EXPECT_EQ(state->getLineDashLength(), 100000);
  EXPECT_EQ(state->getLineDashPattern().lengths, (std::vector<double>{1, 1}));
  delete state;
}

}  // namespace
