// Texts and words: position order, copies and assignment.
#include "ZQPdf/ZQPdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "TextLayout.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

ZQPdfText at(double baseline, double xMin, const std::string &s = "") {
  ZQPdfText t;
  t.baseline = baseline;
  t.xMin = xMin;
  t.text = s;
  return t;
}

TEST(TextOrder, BaselineBandThenXMin) {
  struct Case {
    double baseA, xA, baseB, xB;
    bool aFirst, bFirst;
  } cases[] = {
      {12.2, 300, 12.9, 50, false, true},  // same band 12: smaller xMin first
      {12.9, 500, 13.0, 10, true, false},  // band 12 before band 13
      {9.9, 0, 10.1, 0, true, false},      // bands 9 and 10
      {40.3, 7, 40.7, 7, false, false},    // equivalent
      {-0.5, 20, 0.4, 10, false, true},    // both band 0 (truncation toward zero)
      {-1.5, 99, -0.9, 0, true, false},    // band -1 before band 0
      {1e12, 0, 3e12, 0, true, false},     // beyond the int range
      {5, 0, kNaN, 0, true, false},        // NaN baseline after every number
      {kInf, 0, kNaN, 0, true, false},
      {kNaN, 1, kNaN, 2, true, false},     // NaN bands equivalent: xMin decides
      {kNaN, 3, kNaN, 3, false, false},
      {5, 1, 5.5, kNaN, true, false},      // NaN xMin after every number
      {5, kNaN, 5.5, kNaN, false, false},
  };
  for (const Case &c : cases) {
    ZQPdfText a = at(c.baseA, c.xA), b = at(c.baseB, c.xB);
    EXPECT_EQ(compareTextsByPosition(a, b), c.aFirst) << c.baseA << "," << c.xA << " vs " << c.baseB << "," << c.xB;
    EXPECT_EQ(compareTextsByPosition(b, a), c.bFirst) << c.baseB << "," << c.xB << " vs " << c.baseA << "," << c.xA;
  }
}

// The order must be a strict weak ordering for every value a text can hold,
// or an ordered set of texts is corrupted.
TEST(TextOrder, StrictWeakOrderingWithNaNAndInfinities) {
  std::vector<ZQPdfText> texts;
  for (double base : {-kInf, -3.7, -0.5, -0.0, 0.4, 12.2, 12.9, 1e300, kInf, kNaN})
    for (double x : {-kInf, 0.0, 50.0, kNaN})
      texts.push_back(at(base, x));
  auto less = compareTextsByPosition;
  auto equiv = [&](const ZQPdfText &a, const ZQPdfText &b) { return !less(a, b) && !less(b, a); };
  for (const ZQPdfText &a : texts) {
    ASSERT_FALSE(less(a, a));
    for (const ZQPdfText &b : texts) {
      ASSERT_FALSE(less(a, b) && less(b, a));
      for (const ZQPdfText &c : texts) {
        if (less(a, b) && less(b, c)) {
          ASSERT_TRUE(less(a, c));
        }
        if (equiv(a, b) && equiv(b, c)) {
          ASSERT_TRUE(equiv(a, c));
        }
      }
    }
  }
}

TEST(TextOrder, OrderedSetKeepsFirstOfEquivalentTexts) {
  std::set<ZQPdfText, decltype(&compareTextsByPosition)> set(compareTextsByPosition);
  set.insert(at(40.3, 10, "first"));
  set.insert(at(40.7, 10, "second"));
  set.insert(at(kNaN, 10, "nan1"));
  set.insert(at(kNaN, 10, "nan2"));
  set.insert(at(12.9, 300, "right"));
  set.insert(at(12.2, 50, "left"));

  std::vector<std::string> order;
  for (const ZQPdfText &t : set)
    order.push_back(t.text);
  EXPECT_EQ(order, (std::vector<std::string>{"left", "right", "first", "nan1"}));
  EXPECT_EQ(set.count(at(kNaN, 10)), 1u) << "a NaN text can be found again";
}

// A text with every member set to a value unlike the default.
ZQPdfText fullText() {
  ZQPdfText t;
  t.xMin = 1;
  t.xMax = 2;
  t.yMin = 3;
  t.yMax = 4;
  t.column = 5;
  t.text = "ab cd";
  t.wideText = L"ab cd";
  t.fontName = "Times";
  t.fontSize = 11;
  t.color = 0x102030;
  t.bold = t.italic = true;
  t.baseline = 3.5;
  t.startsLayout = true;
  t.columnIndex = 2;
  t.layoutIndex = 3;
  t.isFree = t.columnBreak = t.inTable = t.blockStart = true;
  for (const wchar_t *w : {L"ab", L"cd", L"ef"}) {
    ZQPdfSubText word;
    word.wideText = w;
    word.fontSize = 10.5;
    word.fontBreakAfter = true;
    t.words.push_back(word);
  }
  t.hasLinks = true;
  t.linkSpans = {{0, L"ab ", ""}, {1, L"cd", "http://example.org/"}};
  return t;
}

// Compares every member but hasLinks and linkSpans.
void expectSameButLinks(const ZQPdfText &a, const ZQPdfText &b) {
  EXPECT_EQ(a.xMin, b.xMin);
  EXPECT_EQ(a.xMax, b.xMax);
  EXPECT_EQ(a.yMin, b.yMin);
  EXPECT_EQ(a.yMax, b.yMax);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.wideText, b.wideText);
  ASSERT_EQ(a.words.size(), b.words.size());
  for (size_t i = 0; i < a.words.size(); ++i) {
    EXPECT_EQ(a.words[i].wideText, b.words[i].wideText);
    EXPECT_EQ(a.words[i].fontSize, b.words[i].fontSize);
    EXPECT_EQ(a.words[i].fontBreakAfter, b.words[i].fontBreakAfter);
  }
  EXPECT_EQ(a.fontName, b.fontName);
  EXPECT_EQ(a.fontSize, b.fontSize);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.bold, b.bold);
  EXPECT_EQ(a.italic, b.italic);
  EXPECT_EQ(a.baseline, b.baseline);
  EXPECT_EQ(a.startsLayout, b.startsLayout);
  EXPECT_EQ(a.columnIndex, b.columnIndex);
  EXPECT_EQ(a.layoutIndex, b.layoutIndex);
  EXPECT_EQ(a.isFree, b.isFree);
  EXPECT_EQ(a.columnBreak, b.columnBreak);
  EXPECT_EQ(a.inTable, b.inTable);
  EXPECT_EQ(a.blockStart, b.blockStart);
}

TEST(TextCopy, CopyIsDeepAndComplete) {
  const ZQPdfText source = fullText();
  ZQPdfText copy(source);
  expectSameButLinks(copy, source);
  EXPECT_TRUE(copy.hasLinks);
  ASSERT_EQ(copy.linkSpans.size(), 2u);
  EXPECT_EQ(copy.linkSpans[1].url, "http://example.org/");

  copy.words[0].wideText = L"zz";
  copy.words.pop_back();
  copy.linkSpans[1].url.clear();
  copy.text += "!";
  EXPECT_EQ(source.words.size(), 3u);
  EXPECT_EQ(source.words[0].wideText, L"ab");
  EXPECT_EQ(source.linkSpans[1].url, "http://example.org/");
  EXPECT_EQ(source.text, "ab cd");
}

TEST(TextCopy, AssignmentCopiesAllButLinkSpans) {
  const ZQPdfText source = fullText();

  ZQPdfText fresh; // as the Word writer's reordering makes them
  fresh = source;
  expectSameButLinks(fresh, source);
  EXPECT_FALSE(fresh.hasLinks);
  EXPECT_TRUE(fresh.linkSpans.empty());

  ZQPdfText linked;
  linked.hasLinks = true;
  linked.linkSpans = {{1, L"x", "u"}};
  linked = ZQPdfText(); // an empty source clears everything else too
  EXPECT_TRUE(linked.hasLinks);
  ASSERT_EQ(linked.linkSpans.size(), 1u);
  EXPECT_EQ(linked.linkSpans[0].url, "u");

  fresh = fresh; // self-assignment keeps the text
  expectSameButLinks(fresh, source);
}

TEST(TextDefaults, NewTextAndWordAreEmpty) {
  ZQPdfText t;
  EXPECT_EQ(t.fontSize, 0);
  EXPECT_EQ(t.layoutIndex, 0);
  EXPECT_FALSE(t.hasLinks || t.inTable || t.isFree);
  EXPECT_TRUE(t.words.empty() && t.linkSpans.empty() && t.text.empty());
  ZQPdfSubText w;
  EXPECT_EQ(w.linkIndex, -1);
  EXPECT_EQ(w.fontSize, 0);
  EXPECT_FALSE(w.fontBreakAfter);
}

// A line of two words with the words' reading direction, boxes given in reading order.
ZQPdfText turnedLine(int rotation, double xMin, double yMin, double xMax, double yMax, double baseline,
                     const std::vector<std::vector<double>> &wordBoxes) {
  ZQPdfText t;
  t.xMin = xMin;
  t.yMin = yMin;
  t.xMax = xMax;
  t.yMax = yMax;
  t.baseline = baseline;
  for (const std::vector<double> &b : wordBoxes) {
    ZQPdfSubText w;
    w.xMin = b[0];
    w.yMin = b[1];
    w.xMax = b[2];
    w.yMax = b[3];
    w.rotation = rotation;
    w.baseline = baseline;
    w.wideText = L"w" + std::to_wstring(t.words.size());
    t.words.push_back(w);
  }
  return t;
}

TEST(TextTurn, TheLineTurnsAsAllItsWordsRead) {
  struct Case {
    std::vector<int> rotations;
    bool offAxis;
    int turn;
  } cases[] = {
      {{}, false, 0},       {{0, 0}, false, 0},   {{1, 1}, false, 90}, {{2}, false, 180},
      {{3, 3}, false, 270}, {{1, 3}, false, 0},   {{0, 1}, false, 0},  {{2, 2}, true, 0},
      {{4}, false, 0},
  };
  for (const Case &c : cases) {
    ZQPdfText t;
    for (int r : c.rotations) {
      ZQPdfSubText w;
      w.rotation = r;
      t.words.push_back(w);
    }
    if (c.offAxis) t.words.back().offAxis = true;
    EXPECT_EQ(t.lineTurn(), c.turn) << ::testing::PrintToString(c.rotations) << " off axis " << c.offAxis;
  }
}

// A line 100 points long and 10 thick whose glyphs stand 8 points above the baseline, of a
// word 40 long, a gap of 10 and a word 50 long: turned back upright about its middle, in
// every direction it lies the same way.
TEST(TextTurn, UprightCopyLiesAboutTheSameMiddle) {
  struct Case {
    const char *name;
    ZQPdfText line;
    double xMin, yMin, xMax, yMax;
  } cases[] = {
      {"down, tops to the right", turnedLine(1, 200, 300, 210, 400, 202, {{200, 300, 210, 340}, {200, 350, 210, 400}}),
       155, 345, 255, 355},
      {"up, tops to the left", turnedLine(3, 200, 300, 210, 400, 208, {{200, 360, 210, 400}, {200, 300, 210, 350}}),
       155, 345, 255, 355},
      {"upside down", turnedLine(2, 200, 300, 300, 310, 302, {{260, 300, 300, 310}, {200, 300, 250, 310}}), 200, 300,
       300, 310},
  };
  for (Case &c : cases) {
    c.line.text = "w0 w1";
    const ZQPdfText up = c.line.uprightCopy();
    EXPECT_EQ(up.lineTurn(), 0) << c.name;
    EXPECT_EQ(up.text, "w0 w1") << c.name;
    EXPECT_DOUBLE_EQ(up.xMin, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(up.yMin, c.yMin) << c.name;
    EXPECT_DOUBLE_EQ(up.xMax, c.xMax) << c.name;
    EXPECT_DOUBLE_EQ(up.yMax, c.yMax) << c.name;
    EXPECT_DOUBLE_EQ(up.baseline, c.yMin + 8) << c.name;
    ASSERT_EQ(up.words.size(), 2u) << c.name;
    const double starts[] = {0, 50}, ends[] = {40, 100};
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_DOUBLE_EQ(up.words[k].xMin, c.xMin + starts[k]) << c.name << " " << k;
      EXPECT_DOUBLE_EQ(up.words[k].xMax, c.xMin + ends[k]) << c.name << " " << k;
      EXPECT_DOUBLE_EQ(up.words[k].yMin, c.yMin) << c.name << " " << k;
      EXPECT_DOUBLE_EQ(up.words[k].yMax, c.yMax) << c.name << " " << k;
      EXPECT_DOUBLE_EQ(up.words[k].baseline, c.yMin + 8) << c.name << " " << k;
      EXPECT_EQ(up.words[k].wideText, c.line.words[k].wideText) << c.name;
    }
  }
  // An upright line is copied as it is.
  ZQPdfText flat = turnedLine(0, 1, 2, 3, 4, 3.5, {{1, 2, 3, 4}});
  const ZQPdfText same = flat.uprightCopy();
  EXPECT_EQ(same.xMin, 1);
  EXPECT_EQ(same.yMax, 4);
  EXPECT_EQ(same.baseline, 3.5);
}

// The lines of UprightCopyLiesAboutTheSameMiddle in a box from (190, 290) to (230, 420) turned
// with them: set from the box's side they start at, across from the side their tops face.
TEST(TextTurn, UprightInBoxStandsInTheTurnedBoxsFrame) {
  struct Case {
    const char *name;
    ZQPdfText line;
    double xMin, yMin;  // the line's 100 by 10 box in the box's frame
  } cases[] = {
      {"down: from the box's top, tops to its right side",
       turnedLine(1, 200, 300, 210, 400, 202, {{200, 300, 210, 340}, {200, 350, 210, 400}}), 10, 20},
      {"up: from the box's bottom, tops to its left side",
       turnedLine(3, 200, 300, 210, 400, 208, {{200, 360, 210, 400}, {200, 300, 210, 350}}), 20, 10},
  };
  for (const Case &c : cases) {
    const ZQPdfText up = c.line.uprightInBox(190, 290, 230, 420);
    EXPECT_EQ(up.lineTurn(), 0) << c.name;
    EXPECT_DOUBLE_EQ(up.xMin, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(up.xMax, c.xMin + 100) << c.name;
    EXPECT_DOUBLE_EQ(up.yMin, c.yMin) << c.name;
    EXPECT_DOUBLE_EQ(up.yMax, c.yMin + 10) << c.name;
    EXPECT_DOUBLE_EQ(up.baseline, c.yMin + 8) << c.name;
    ASSERT_EQ(up.words.size(), 2u) << c.name;
    EXPECT_DOUBLE_EQ(up.words[0].xMin, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(up.words[1].xMax, c.xMin + 100) << c.name;
    EXPECT_DOUBLE_EQ(up.words[1].baseline, c.yMin + 8) << c.name;
    EXPECT_EQ(up.words[0].wideText, L"w0") << c.name;
  }
  // An upside-down line is its upright copy.
  const ZQPdfText down = turnedLine(2, 200, 300, 300, 310, 302, {{260, 300, 300, 310}, {200, 300, 250, 310}});
  EXPECT_DOUBLE_EQ(down.uprightInBox(0, 0, 500, 500).xMin, down.uprightCopy().xMin);
}

TEST(TextTurn, SidewaysTurnIsSharedByAllTexts) {
  struct Case {
    std::vector<int> rotations;  // one word per text
    int turn;
  } cases[] = {
      {{}, 0}, {{3}, 270}, {{1, 1}, 90}, {{3, 3, 3}, 270}, {{3, 1}, 0}, {{3, 0}, 0}, {{2}, 0}, {{0}, 0},
  };
  for (const Case &c : cases) {
    std::vector<ZQPdfText> texts;
    for (int r : c.rotations) texts.push_back(turnedLine(r, 0, 0, 10, 10, 8, {{0, 0, 10, 10}}));
    std::vector<const ZQPdfText *> pointers{nullptr};
    for (const ZQPdfText &t : texts) pointers.push_back(&t);
    EXPECT_EQ(sidewaysTurn(pointers), c.turn) << ::testing::PrintToString(c.rotations);
  }
}

// A line stands on the baseline of its largest words: a footnote's line keeps its text's baseline,
// not its raised number's.
TEST(TextBaseline, TheLineStandsOnItsLargestWords) {
  struct Word {
    double size, yMin, yMax, baseline;
  };
  struct Case {
    const char *name;
    std::vector<Word> words;
    int rotation;
    double lineBaseline, expected;
  } cases[] = {
      {"footnote", {{4.5, 100, 106, 104}, {7, 100.5, 108, 106}}, 0, 104, 106},
      {"one size: the first word's", {{7, 100, 108, 106}, {7, 100, 108, 106.5}}, 0, 106, 106},
      {"largest word's baseline unknown", {{4.5, 100, 106, 104}, {7, 100.5, 108, 0}}, 0, 104, 104},
      {"turned", {{4.5, 100, 106, 104}, {7, 100.5, 108, 106}}, 1, 104, 104},
      {"words without boxes", {{4.5, 0, 0, 0}, {7, 0, 0, 0}}, 0, 104, 104},
      {"largest word's baseline outside the line", {{4.5, 100, 106, 104}, {7, 100.5, 112, 110}}, 0, 104, 104},
      {"no words", {}, 0, 104, 104},
  };
  for (const Case &c : cases) {
    ZQPdfText t;
    t.yMin = 100;
    t.yMax = 108;
    t.baseline = c.lineBaseline;
    for (const Word &w : c.words) {
      ZQPdfSubText sub;
      sub.fontSize = w.size;
      sub.yMin = w.yMin;
      sub.yMax = w.yMax;
      sub.baseline = w.baseline;
      sub.rotation = c.rotation;
      t.words.push_back(sub);
    }
    EXPECT_DOUBLE_EQ(t.mainBaseline(), c.expected) << c.name;
  }
}

} // namespace

namespace {

// A line of one word per text, each word's letters as given, read as `rotation`.
ZQPdfText lineOf(const std::wstring &letters, int rotation = 0) {
  ZQPdfText t;
  t.wideText = letters;
  ZQPdfSubText w;
  w.wideText = letters;
  w.rotation = rotation;
  t.words.push_back(w);
  return t;
}

}  // namespace

// Texts as the text layer writes them, put in right-to-left reading order: the
// drawn order kept, numbers and Latin words embedded left to right.
TEST(TextDirection, RightToLeftTextReadsFromTheRightEnd) {
  const struct {
    const wchar_t *text, *expected;
  } cases[] = {
      // Without right-to-left letters, or already one right-to-left embedding: as it is.
      {L"Rate 12.5 in 2014", L"Rate 12.5 in 2014"},
      {L"\u202B\u05D0\u05D1 \u202A12\u202C\u202C", L"\u202B\u05D0\u05D1 \u202A12\u202C\u202C"},
      // Written for a left-to-right page: drawn "12 OK \u05D1\u05D0".
      {L"12 OK \u202B\u05D0\u05D1\u202C", L"\u202B\u05D0\u05D1 \u202A12 OK\u202C\u202C"},
      // Two embeddings, the first not ending the text; the blanks between a number and
      // right-to-left letters go with the number, as the text layer writes them.
      {L"\u202B\u05D0\u202C 7 \u202B\u05D1\u202C", L"\u202B\u05D1 \u202A 7\u202C\u05D0\u202C"},
      // Pops without an embedding, and an embedding never ended: the letters all kept.
      {L"\u202C\u202C\u05D0 5", L"\u202B\u202A 5\u202C\u05D0\u202C"},
      {L"\u202B\u05D0\u05D1", L"\u202B\u05D0\u05D1\u202C"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rightToLeftText(c.text), std::wstring(c.expected)) << ::testing::PrintToString(std::wstring(c.text));
}

// A word as drawn read from its right end: numbers with the signs read with them keep
// their order; the Arabic comma and percent sign read with the letters.
TEST(TextDirection, NumbersKeepTheirSignsInReadingOrder) {
  const struct {
    const char *what;
    const wchar_t *drawn, *expected;
  } cases[] = {
      {"superscript digits", L"10\u2076 \u05D0\u05D1", L"\u05D1\u05D0 \u202A10\u2076\u202C"},
      {"Arabic decimal and thousands separators", L"\u0661\u066C\u0662\u0663\u0664\u066B\u0665 \u05D0",
       L"\u05D0 \u202A\u0661\u066C\u0662\u0663\u0664\u066B\u0665\u202C"},
      {"Arabic comma between words", L"\u05D0\u060C \u05D1", L"\u05D1 \u060C\u05D0"},
      {"Arabic percent sign", L"\u066A\u0665\u0660 \u05D0", L"\u05D0 \u202A\u0665\u0660\u202C\u066A"},
  };
  for (const auto &c : cases) EXPECT_EQ(readingOrder(c.drawn), std::wstring(c.expected)) << c.what;
}

// A character read with numbers is never a right-to-left letter: the readers of
// right-to-left text take each run up to the next letter of the other kind, and such a
// character would end both.
TEST(TextDirection, NoNumberCharacterIsRightToLeft) {
  for (unsigned int u = 0; u <= 0x10ffff; ++u) {
    if (!pdfcore::unicodeNumeric(u)) continue;
    EXPECT_FALSE(pdfcore::unicodeTypeR(u)) << std::hex << u;
    EXPECT_FALSE(isRightToLeftLetter(static_cast<wchar_t>(u))) << std::hex << u;
  }
}

TEST(TextDirection, TextsSideBySideReadFromTheRightEndTheirLatinRunsInOrder) {
  // Left to right: a number, a Hebrew word, two Latin words, a Hebrew word.
  std::vector<ZQPdfText> texts = {lineOf(L"12"), lineOf(L"\u05D0\u05D1\u05D2\u05D3"), lineOf(L"OK"), lineOf(L"NASA"),
                                  lineOf(L"\u05D4\u05D5\u05D6")};
  std::vector<const ZQPdfText *> line;
  for (const ZQPdfText &t : texts) line.push_back(&t);
  EXPECT_EQ(rightToLeftOrder(line), (std::vector<size_t>{4, 2, 3, 1, 0}));
  // Each run of texts without right-to-left letters one left-to-right embedding, so that
  // numbers set apart keep their order; the others (without marks, so as drawn) turned.
  EXPECT_EQ(rightToLeftTexts(line),
            (std::vector<std::wstring>{L"\u202A12\u202C", L"\u202B\u05D3\u05D2\u05D1\u05D0\u202C", L"\u202AOK",
                                       L"NASA\u202C", L"\u202B\u05D6\u05D5\u05D4\u202C"}));
  // More Hebrew letters than Latin ones reads right to left; a line turned sideways never does.
  EXPECT_TRUE(isRightToLeftLine(line));
  EXPECT_FALSE(isRightToLeftLine(std::vector<const ZQPdfText *>{&texts[2], &texts[3], &texts[4]}));
  const ZQPdfText turned = lineOf(L"\u05D0\u05D1\u05D2", 1);
  EXPECT_FALSE(isRightToLeftLine(std::vector<const ZQPdfText *>{&texts[1], &turned}));
  EXPECT_FALSE(isRightToLeftLine(turned));
  EXPECT_TRUE(isRightToLeftLine(texts[1]));
}
