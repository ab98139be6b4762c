// Words of a line fitted to their places: the space after a word spans the gap to the
// next one, up to the gap a tab takes.
#include <gtest/gtest.h>

#include "FontMetrics.h"
#include "WordFit.h"

namespace {

FitWord arialWord(const std::wstring &text, double xMin) {
  FitWord w;
  w.text = text;
  w.family = "Arial";
  w.size = 10;
  double natural = 0;
  EXPECT_TRUE(FontMetrics::measure("Arial", false, false, 10, text, natural));
  w.xMin = xMin;
  w.xMax = xMin + natural;
  return w;
}

TEST(WordFit, ASpaceSpansItsGapUpToTwoEms) {
  const struct {
    double gap;      // points from the first word's end to the second's start
    bool tab;        // the gap is a tab's
    int maxSpacing;  // twips
  } cases[] = {
      {3, false, 20},      // an ordinary space: hardly any spacing
      {15, true, 400},     // a tab's gap: spanned, for where no tab stop is set
      {19, true, 400},     // just below two ems of spacing: spanned
      {400, true, 400},    // a gap across the page: two ems, not 8,000 twips
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gap);
    std::vector<FitWord> line = {arialWord(L"left", 72)};
    line.push_back(arialWord(L"right", line[0].xMax + c.gap));
    fitLine(line);
    ASSERT_TRUE(line[0].measured);
    EXPECT_EQ(line[0].gapAfter, c.tab);
    EXPECT_GE(line[0].spaceSpacing, 0);
    EXPECT_LE(line[0].spaceSpacing, c.maxSpacing);
    // Below the bound the space reaches the next word.
    if (c.gap < 20) {
      EXPECT_NEAR(line[0].start + line[0].advance + line[0].space, line[1].xMin, 0.05);
    }
  }
}

}  // namespace
