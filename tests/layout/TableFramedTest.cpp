// Tables read between rules with a shaded head, alone and floating in a
// frame beside running text wrapped round it; white fills over nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TablePageSupport.h"

using namespace tablepage;

namespace {

// The frame's sides, the table's rules and its columns, page-model points.
const double kFrameLeft = 165, kFrameRight = 291, kFrameTop = 598, kFrameBottom = 712;
const std::vector<double> kRuleYs = {610, 626.6, 643, 659.4, 675.7, 692, 708.3};
const double kTableLeft = 167.3, kTableRight = 286.3, kColumnX = 235.3;
const char *const kRows[][2] = {{"Service", "Rate"}, {"Berth", "14.20"}, {"Crane", "88.00"},
                                {"Water", "2.75"},   {"Waste", "6.10"},  {"Power", "0.31"}};
// Running text wrapped beside the frame, its baselines off the table's rows.
const char *const kWrapped[] = {"The committee reviewed", "the submissions received", "during the consultation",
                                "period and noted a broad", "agreement on the main", "aims. Several respondents",
                                "asked for clearer", "timelines, and others", "raised the cost of",
                                "compliance for small"};

// A filled box outlined by a path of lines (as a word processor draws a
// frame), not by "re".
std::string pathBox(double x0, double y0, double x1, double y1) {
  const std::string top = num(kPageHeight - y0), bottom = num(kPageHeight - y1);
  return num(x0) + " " + top + " m " + num(x1) + " " + top + " l " + num(x1) + " " + bottom + " l " + num(x0) + " " +
         bottom + " l h f\n";
}

// The table: its head shaded, horizontal rules only; beside it, when wrapped,
// running text; round it, a frame filled with frameColour (none when empty).
std::string framedTable(bool wrapped, const std::string &frameColour) {
  std::string s;
  if (!frameColour.empty())
    s += frameColour + " rg\n" + pathBox(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom);
  s += "0.85 0.886 0.953 rg\n" + fillBox(kTableLeft, kRuleYs[0], kColumnX - kTableLeft - 0.1, kRuleYs[1] - kRuleYs[0]) +
       fillBox(kColumnX, kRuleYs[0], kTableRight - kColumnX - 0.1, kRuleYs[1] - kRuleYs[0]);
  s += "0 g\n";
  for (double y : kRuleYs)
    s += hfill(kTableLeft, kTableRight, y, 0.5);
  for (size_t r = 0; r + 1 < kRuleYs.size(); ++r) {
    const double baseline = kRuleYs[r] + 11.9;
    s += textAt(169.6, baseline, kRows[r][0], 10);
    s += textAt(kTableRight - 2 - helveticaWidth(kRows[r][1], 10), baseline, kRows[r][1], 10);
  }
  if (wrapped)
    for (size_t k = 0; k < sizeof kWrapped / sizeof kWrapped[0]; ++k)
      s += textAt(50, 614 + 11.5 * static_cast<double>(k), kWrapped[k], 9);
  return s;
}

// The text of the page holding the word, or null.
const ZQPdfText *textWith(const ZQPdfPage &page, const std::string &word) {
  for (const auto *list : {&page.texts, &page.tableTexts})
    for (const ZQPdfText *t : *list)
      if (t && t->text.find(word) != std::string::npos)
        return t;
  return nullptr;
}

TEST(TableFramed, ShadedHeadTableReadWholeBesideWrappedText) {
  const struct Case {
    const char *name;
    bool wrapped;
    std::string frame;
  } cases[] = {
      {"a shaded head over rows between rules", false, ""},
      {"in a white frame, text wrapped beside it", true, "1 1 1"},
      {"in a tinted frame, text wrapped beside it", true, "0.98 0.96 0.88"},
  };
  std::string want = "6x2:";
  for (size_t r = 0; r + 1 < kRuleYs.size(); ++r)
    want += " " + std::to_string(r + 1) + ",1=" + kRows[r][0] + "; " + std::to_string(r + 1) + ",2=" + kRows[r][1] + ";";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::TestPage page;
    page.content = framedTable(c.wrapped, c.frame);
    testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
    passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
      EXPECT_EQ(describeTables(model), want);
      // Each row's words stand on their own baseline, between its rules.
      for (size_t r = 0; r + 1 < kRuleYs.size(); ++r) {
        const ZQPdfText *t = textWith(model, kRows[r][0]);
        ASSERT_TRUE(t) << kRows[r][0];
        EXPECT_GT(t->baseline, kRuleYs[r]) << kRows[r][0];
        EXPECT_LT(t->baseline, kRuleYs[r + 1]) << kRows[r][0];
      }
      // The wrapped lines stay running text, whole.
      if (c.wrapped)
        for (const char *line : kWrapped) {
          const ZQPdfText *t = textWith(model, line);
          ASSERT_TRUE(t) << line;
          EXPECT_EQ(t->text, line);
          EXPECT_FALSE(t->inTable) << line;
        }
    });
  }
}

// The case file: the frame's table beside wrapped text on a two-column page,
// whose text pass joins each wrapped line to the table's word beside it.
TEST(TableFramed, TheCaseFileReadsTheFramedTable) {
  passPages(testsupport::corpusPath("../cases/writer-framed-table-wrapped.pdf"), 1, [](int, const ZQPdfPage &model) {
    const std::string tables = describeTables(model);
    EXPECT_EQ(shape(tables), "8x2 | 6x2") << tables;
    EXPECT_NE(tables.find("1,1=Service; 1,2=Rate; 2,1=Berth;"), std::string::npos) << tables;
    EXPECT_NE(tables.find("3,1=Crane; 3,2=€ 88.00;"), std::string::npos) << tables;
    // The wrapped lines stay the page's, on their own baselines.
    const ZQPdfText *wrapped = textWith(model, "agreement on the main");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->text, "agreement on the main");
    EXPECT_FALSE(wrapped->inTable);
    const ZQPdfText *crane = textWith(model, "Crane");
    ASSERT_TRUE(crane);
    EXPECT_GT(crane->baseline, 643.1);
    EXPECT_LT(crane->baseline, 659.4);
    // The white frame makes no picture; the head's two fills do.
    for (const ZQPdfImage *image : model.images)
      EXPECT_LT(image->height, 40) << image->x << "," << image->y << " " << image->width << "x" << image->height;
  });
}

// The picture drawn for a fill with the given box, or null.
const ZQPdfImage *pictureAt(const ZQPdfPage &page, double x, double y) {
  for (const ZQPdfImage *image : page.images)
    if (image && std::abs(image->x - x) <= 1.5 && std::abs(image->y - y) <= 1.5)
      return image;
  return nullptr;
}

TEST(TableFramed, WhiteFillOverNothingIsNoPicture) {
  // A white box on the white page shows nothing; in a writer its picture would
  // only hide the fills drawn after it. Over an earlier fill it hides that.
  const std::string blue = "0.2 0.3 0.9 rg\n", white = "1 1 1 rg\n";
  const struct Case {
    const char *name;
    std::string content;
    bool whiteKept, blueKept;
  } cases[] = {
      {"white box, a blue box drawn on it after", white + pathBox(100, 100, 300, 200) + blue + fillBox(120, 120, 60, 40),
       false, true},
      {"white box alone, drawn as a rectangle", white + fillBox(100, 100, 200, 100) + blue + fillBox(400, 400, 60, 40),
       false, true},
      {"blue box, a white box drawn over it", blue + fillBox(120, 120, 60, 40) + white + pathBox(100, 100, 300, 200),
       true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::TestPage page;
    page.content = c.content;
    testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
    passPages(dir.file("in.pdf"), 1, [&](int, const ZQPdfPage &model) {
      EXPECT_EQ(pictureAt(model, 100, 100) != nullptr, c.whiteKept);
      const bool blueKept = pictureAt(model, 120, 120) != nullptr || pictureAt(model, 400, 400) != nullptr;
      EXPECT_EQ(blueKept, c.blueKept);
    });
  }
}

} // namespace
