// Column layout analysis on hand-built pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ColumnLayout.h"
#include "PageFixture.h"

using wordtest::Model;
using wordtest::wideTexts;

namespace {

using Strings = std::vector<std::wstring>;

// A page with no texts produces no layout, text, frame or count, and a second call with a null
// page must return without touching anything.
TEST(ColumnLayout, PageWithoutTextsGetsNoLayout) {
  Model m;
  ZQPdfPage *page = m.addPage();
  analyzePageColumns(page);
  EXPECT_EQ(page->columnLayoutCount, 0);
  EXPECT_TRUE(page->columnLayouts.empty());
  EXPECT_TRUE(page->texts.empty());
  EXPECT_TRUE(page->frameTexts.empty());
  analyzePageColumns(nullptr); // ignored
}

// All three boxes are 4 points wide and 90 tall, well below a width-to-height ratio of one half,
// so each is free; the frame list holds them in the reverse of the order they were added.
TEST(ColumnLayout, NarrowTextsBecomeFrameTextsInReverseOrder) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 10, 10, 14, 100, L"a");
  m.add(page, 30, 10, 34, 100, L"b");
  m.add(page, 50, 200, 54, 300, L"c");
  analyzePageColumns(page);
  EXPECT_TRUE(page->texts.empty());
  EXPECT_EQ(wideTexts(page->frameTexts), (Strings{L"c", L"b", L"a"}));
  for (ZQPdfText *t : page->frameTexts)
    EXPECT_TRUE(t->isFree);
  EXPECT_EQ(page->columnLayoutCount, 0);
}

// A text is free only when width divided by height is strictly below 0.5; the NaN and infinity
// rows hold because every comparison with NaN is false and infinity is not below 0.5.
TEST(ColumnLayout, FreeTestAtTheHalfRatio) {
  struct Case {
    double width, height;
    bool free;
  } cases[] = {
      {5, 10, false},    // exactly 0.5
      {4.9, 10, true},   // 0.49
      {0, 0, false},     // 0/0 is not a number
      {10, 0, false},    // +infinity
      {100, 10, false},  // an ordinary line
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    // Each case places one box with its top-left corner at (100, 100) and the case's width and
    // height.
    m.add(page, 100, 100, 100 + c.width, 100 + c.height, L"x");
    analyzePageColumns(page);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(page->frameTexts.size(), c.free ? 1u : 0u);
    EXPECT_EQ(page->texts.size(), c.free ? 0u : 1u);
  }
}

// The boxes span 100..112, 120..132 and 140..152, so no two overlap vertically, and each line
// forms its own layout of one column.
TEST(ColumnLayout, SeparatedLinesAreOneColumnLayoutsEach) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 100, 400, 112, L"one");
  m.add(page, 90, 120, 300, 132, L"two");
  m.add(page, 72, 140, 500, 152, L"three");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 3);
  ASSERT_EQ(page->columnLayouts.size(), 3u);
  ASSERT_EQ(wideTexts(page->texts), (Strings{L"one", L"two", L"three"}));
  for (int k = 0; k < 3; ++k) {
    const ZQPdfText *t = page->texts[k];
    EXPECT_TRUE(t->startsLayout);
    EXPECT_TRUE(t->blockStart);
    EXPECT_FALSE(t->columnBreak);
    EXPECT_EQ(t->columnIndex, 0);
    // Layout numbers on texts count from 1, so the k-th line belongs to layout k + 1; zero is left
    // for texts outside every layout.
    EXPECT_EQ(t->layoutIndex, k + 1);
    const ZQPdfColumnLayout &l = page->columnLayouts[k];
    EXPECT_EQ(l.columnCount, 1);
    EXPECT_EQ(l.columnLeft[0], t->xMin);
    EXPECT_EQ(l.columnRight[0], t->xMax);
    EXPECT_EQ(l.minLeft, t->xMin);
  }
  // The page-wide column edges span every layout: the least left (72) and the greatest right (500,
  // from "three").
  EXPECT_EQ(page->columnLeft[0], 72);
  EXPECT_EQ(page->columnRight[0], 500);
}

// Lines of n columns whose boxes overlap vertically from line to line, given
// in reading order across the page (row by row).
void addColumns(Model &m, ZQPdfPage *page, const std::vector<std::pair<double, double>> &columns,
                int rows, double top, const std::wstring &tag) {
  // Rows are added in reading order, each row's texts left to right, so the analysis has to
  // regroup them by column.
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns.size(); ++c) {
      // Each column sits one point lower than the one to its left, and rows lie 10 apart while
      // lines are 12 tall, so consecutive lines overlap by 2 points. For example, top 100, row 2,
      // column 1 gives y = 121 and a box from 121 to 133.
      double y = top + r * 10 + c;
      m.add(page, columns[c].first, y, columns[c].second, y + 12,
            tag + std::to_wstring(c) + L"_" + std::to_wstring(r));
    }
}

TEST(ColumnLayout, ColumnsOfOverlappingLines) {
  struct Case {
    std::vector<std::pair<double, double>> columns;
  } cases[] = {
      {{{72, 290}}},
      {{{72, 290}, {320, 540}}},
      {{{72, 200}, {250, 400}, {420, 540}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.columns.size());
    Model m;
    ZQPdfPage *page = m.addPage();
    const int rows = 3;
    addColumns(m, page, c.columns, rows, 100, L"t");
    analyzePageColumns(page);
    ASSERT_EQ(page->columnLayoutCount, 1);
    const ZQPdfColumnLayout &l = page->columnLayouts[0];
    int n = static_cast<int>(c.columns.size());
    ASSERT_EQ(l.columnCount, n);
    EXPECT_EQ(l.minLeft, 72);
    // Every text stays in the flow, and none becomes a frame.
    ASSERT_EQ(page->texts.size(), size_t(n * rows));
    EXPECT_TRUE(page->frameTexts.empty());
    // Column by column, each column top to bottom.
    for (int col = 0; col < n; ++col) {
      EXPECT_EQ(l.columnLeft[col], c.columns[col].first);
      EXPECT_EQ(l.columnRight[col], c.columns[col].second);
      for (int r = 0; r < rows; ++r) {
        // After the analysis, texts are ordered column by column, so row r of column col sits at
        // index col * rows + r.
        const ZQPdfText *t = page->texts[col * rows + r];
        EXPECT_EQ(t->wideText, L"t" + std::to_wstring(col) + L"_" + std::to_wstring(r));
        EXPECT_EQ(t->columnIndex, col);
        EXPECT_EQ(t->layoutIndex, 1);
        EXPECT_TRUE(t->startsLayout);
        EXPECT_TRUE(t->blockStart);
        // A column break marks only the first text of each column after the first; a one-column
        // layout has none.
        EXPECT_EQ(t->columnBreak, n >= 2 && col > 0 && r == 0);
      }
    }
  }
}

// The heading (60..80) ends above the columns (from 100), so it gets its own one-column layout
// before the two-column one.
TEST(ColumnLayout, FullWidthHeadingOverTwoColumns) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 60, 540, 80, L"Heading");
  addColumns(m, page, {{72, 290}, {320, 540}}, 4, 100, L"c");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 2);
  EXPECT_EQ(page->columnLayouts[0].columnCount, 1);
  EXPECT_EQ(page->columnLayouts[1].columnCount, 2);
  ASSERT_EQ(page->texts.size(), 9u);
  EXPECT_EQ(page->texts[0]->wideText, L"Heading");
  EXPECT_EQ(page->texts[0]->layoutIndex, 1);
  EXPECT_EQ(page->texts[1]->wideText, L"c0_0");
  EXPECT_EQ(page->texts[1]->layoutIndex, 2);
  EXPECT_FALSE(page->texts[1]->columnBreak);
  // Index 5 is the heading plus the four rows of column 0, so it holds the first text of column 1.
  EXPECT_EQ(page->texts[5]->wideText, L"c1_0");
  EXPECT_TRUE(page->texts[5]->columnBreak);
}

// The second block starts 100 points lower, and its columns lie within a few points of the first
// block's, so it joins layout 1, and the column edges widen to the union (70 and 545).
TEST(ColumnLayout, AlignedBlockContinuesTheLayoutAbove) {
  Model m;
  ZQPdfPage *page = m.addPage();
  addColumns(m, page, {{72, 290}, {320, 540}}, 2, 100, L"a");
  // A gap, then a block whose columns line up with the first (slightly wider).
  addColumns(m, page, {{70, 292}, {318, 545}}, 2, 200, L"b");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 1);
  const ZQPdfColumnLayout &l = page->columnLayouts[0];
  EXPECT_EQ(l.columnCount, 2);
  EXPECT_EQ(l.columnLeft[0], 70);
  EXPECT_EQ(l.columnRight[1], 545);
  EXPECT_EQ(wideTexts(page->texts),
            (Strings{L"a0_0", L"a0_1", L"b0_0", L"b0_1", L"a1_0", L"a1_1", L"b1_0", L"b1_1"}));
  for (const ZQPdfText *t : page->texts) {
    EXPECT_EQ(t->layoutIndex, 1);
    // Only texts of the first block are flagged as starting the layout, and the continuing block's
    // texts are not.
    EXPECT_EQ(t->startsLayout, t->wideText[0] == L'a') << std::string(t->text);
  }
}

TEST(ColumnLayout, MisalignedBlockStartsANewLayout) {
  Model m;
  ZQPdfPage *page = m.addPage();
  addColumns(m, page, {{72, 290}, {320, 540}}, 2, 100, L"a");
  // Column 1 of the second block starts before column 0 of the first ends.
  addColumns(m, page, {{72, 200}, {250, 540}}, 2, 200, L"b");
  analyzePageColumns(page);
  // Each block keeps its own layout number: 1 for the "a" texts and 2 for the "b" texts.
  ASSERT_EQ(page->columnLayoutCount, 2);
  for (const ZQPdfText *t : page->texts)
    EXPECT_EQ(t->layoutIndex, t->wideText[0] == L'a' ? 1 : 2);
}

// The 62 texts step down by 0.1 point and overlap throughout, so only the cap splits them: the
// first 61 fill layout 1, and the 62nd opens layout 2.
TEST(ColumnLayout, BlockHoldsAtMost61Texts) {
  Model m;
  ZQPdfPage *page = m.addPage();
  for (int k = 0; k < 62; ++k)
    m.add(page, 72, 100 + k * 0.1, 300, 110 + k * 0.1, L"w" + std::to_wstring(k));
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 2);
  ASSERT_EQ(page->texts.size(), 62u);
  for (int k = 0; k < 62; ++k)
    EXPECT_EQ(page->texts[k]->layoutIndex, k < 61 ? 1 : 2);
  EXPECT_TRUE(page->texts[61]->startsLayout);
}

// The boxes are 6 wide and 10 tall (ratio 0.6, not free), 9 apart, so every text would make its
// own column until the column count reaches kZQPdfMaxColumns.
TEST(ColumnLayout, MoreThanFiftyColumnsShareTheLastColumn) {
  Model m;
  ZQPdfPage *page = m.addPage();
  for (int k = 0; k < 61; ++k)
    m.add(page, 10 + k * 9, 100, 16 + k * 9, 110, L"n" + std::to_wstring(k));
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 1);
  const ZQPdfColumnLayout &l = page->columnLayouts[0];
  EXPECT_EQ(l.columnCount, kZQPdfMaxColumns);
  EXPECT_EQ(l.columnLeft[49], 10 + 49 * 9);
  // Texts 49 through 60 all land in column 49, whose right edge grows to the last text's right, 16
  // + 60 * 9 = 556.
  EXPECT_EQ(l.columnRight[49], 16 + 60 * 9);
  ASSERT_EQ(page->texts.size(), 61u);
  EXPECT_TRUE(page->frameTexts.empty());
  for (int k = 0; k < 61; ++k) {
    EXPECT_EQ(page->texts[k]->wideText, L"n" + std::to_wstring(k));
    EXPECT_EQ(page->texts[k]->columnIndex, std::min(k, 49));
  }
}

// "twin" shares the top-left corner (72, 100) with "first", so it is left out of the flow as a
// frame while "first" and "right" stay in it.
TEST(ColumnLayout, TextWithTheSameCornerAsAnotherIsKeptAsFrame) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 100, 200, 112, L"first");
  m.add(page, 72, 100, 210, 112, L"twin");
  m.add(page, 300, 104, 400, 116, L"right");
  analyzePageColumns(page);
  EXPECT_EQ(wideTexts(page->texts), (Strings{L"first", L"right"}));
  EXPECT_EQ(wideTexts(page->frameTexts), (Strings{L"twin"}));
}

// B starts exactly at A's right edge (100), where both column ranges meet; it is placed once, in
// column 0, and only C opens column 1.
TEST(ColumnLayout, TextInTwoColumnRangesIsWrittenOnce) {
  Model m;
  ZQPdfPage *page = m.addPage();
  // Columns [10, 100] and [100, 200]: B starts on the edge they share.
  m.add(page, 10, 100, 100, 112, L"A");
  m.add(page, 100, 104, 200, 116, L"B");
  m.add(page, 150, 108, 200, 120, L"C");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayouts.size(), 1u);
  EXPECT_EQ(page->columnLayouts[0].columnCount, 2);
  EXPECT_EQ(wideTexts(page->texts), (Strings{L"A", L"B", L"C"}));
  EXPECT_TRUE(page->frameTexts.empty());
  EXPECT_EQ(page->texts[1]->columnIndex, 0);
  EXPECT_EQ(page->texts[2]->columnIndex, 1);
  EXPECT_TRUE(page->texts[2]->columnBreak);
}

TEST(ColumnLayout, TextLeftOutsideNarrowedColumnBecomesFrame) {
  Model m;
  ZQPdfPage *page = m.addPage();
  // Block 1: column 0 = [10, 100], column 1 = [200, 300].
  m.add(page, 10, 0, 100, 10, L"A");
  m.add(page, 200, 2, 300, 12, L"C");
  m.add(page, 70, 4, 100, 14, L"D");
  // Block 2 continues it, but replaces column 0 by [0, 60]: D fits no column.
  m.add(page, 0, 30, 6, 40, L"E");
  m.add(page, 3, 32, 60, 42, L"F");
  m.add(page, 200, 34, 300, 44, L"G");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 1);
  EXPECT_EQ(page->columnLayouts[0].columnLeft[0], 0);
  EXPECT_EQ(page->columnLayouts[0].columnRight[0], 60);
  // The flow order is column 0 (A, E, F) and then column 1 (C, G); D is missing because it fits
  // neither the narrowed column 0 nor column 1.
  EXPECT_EQ(wideTexts(page->texts), (Strings{L"A", L"E", L"F", L"C", L"G"}));
  EXPECT_EQ(wideTexts(page->frameTexts), (Strings{L"D"}));
  EXPECT_TRUE(page->frameTexts[0]->isFree);
}

// The right column starts higher (20) than the left one (40), yet the left column comes first in
// reading order.
TEST(ColumnLayout, FirstLineReachesTheTopOfTheHighestColumn) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 320, 20, 540, 32, L"high");
  m.add(page, 320, 30, 540, 42, L"high2");
  m.add(page, 72, 40, 290, 52, L"low");
  analyzePageColumns(page);
  ASSERT_EQ(page->columnLayoutCount, 1);
  ASSERT_EQ(wideTexts(page->texts), (Strings{L"low", L"high", L"high2"}));
  // The layout's first line is stretched upward to the top of the highest column, 20, while its
  // bottom stays at 52.
  EXPECT_EQ(page->texts[0]->yMin, 20);
  EXPECT_EQ(page->texts[0]->yMax, 52);
  EXPECT_EQ(page->texts[1]->yMin, 20);
}

// The table must be on the page before the analysis so that its cell texts are recognized.
TEST(ColumnLayout, TextsOfTableCellsAreNotTouched) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 60, 300, 72, L"flow");
  ZQPdfText *cellText = m.add(page, 110, 110, 150, 122, L"cell");
  ZQPdfTable table;
  ZQPdfTableCell cell;
  cell.texts.push_back(cellText);
  table.cells.push_back(cell);
  page->tables.push_back(table);
  analyzePageColumns(page);
  // A cell text leaves the flow for the page's table texts; its layout number stays 0, and the
  // table still holds it.
  EXPECT_EQ(wideTexts(page->texts), (Strings{L"flow"}));
  ASSERT_EQ(page->tableTexts.size(), 1u);
  EXPECT_EQ(page->tableTexts[0], cellText);
  EXPECT_EQ(page->tables[0].cells[0].texts[0]->wideText, L"cell");
  EXPECT_EQ(cellText->layoutIndex, 0);
}

}  // namespace
