// Text lines as runs of one style, and their character spacing fitted to the
// places the PDF gives their words (shared by the PowerPoint and HTML writers).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FontMetrics.h"
#include "OfficeTextRuns.h"
#include "ZQPdfText.h"

namespace {

// A line of words in one family and size, each at the given left edge; the
// line ends at `end`.
ZQPdfText lineOf(const std::vector<std::pair<std::wstring, double>> &words, double end,
                 const std::string &family = "Times New Roman", double size = 10) {
  ZQPdfText t;
  t.fontName = family;
  t.fontSize = static_cast<int>(size);
  t.xMin = words.front().second;
  t.xMax = end;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) t.wideText += L' ';
    t.wideText += words[i].first;
    ZQPdfSubText w;
    w.wideText = words[i].first;
    w.xMin = words[i].second;
    w.xMax = i + 1 < words.size() ? words[i + 1].second - 3 : end;
    w.fontName = family;
    w.fontSize = size;
    t.words.push_back(w);
  }
  return t;
}

double natural(const std::wstring &text, const std::string &family = "Times New Roman", double size = 10) {
  double w = 0;
  EXPECT_TRUE(FontMetrics::measure(family, false, false, size, text, w)) << family;
  return w;
}

// Where each character lands when the runs are set with their spacing: in the
// run's own face, a character it lacks taken as half an em. For LibreOffice's
// presentation text (`office`), as measured in its prints: a run's last
// character takes no spacing below none, unless the run after it is of the same
// style and spacing, which it sets as one run with it.
std::vector<double> landings(const std::vector<OfficeTextRun> &runs, double start, bool office = false) {
  std::vector<double> at;
  double x = start;
  for (size_t r = 0; r < runs.size(); ++r) {
    const OfficeTextRun &run = runs[r];
    const bool joined = r + 1 < runs.size() && runs[r + 1].family == run.family && runs[r + 1].bold == run.bold &&
                        runs[r + 1].size == run.size && runs[r + 1].spacing == run.spacing;
    for (size_t i = 0; i < run.text.size(); ++i) {
      at.push_back(x);
      double w = 0.5 * run.size;
      FontMetrics::measure(run.family, run.bold, run.italic, run.size, std::wstring(1, run.text[i]), w, false);
      const bool last = office && i + 1 == run.text.size() && !joined;
      x += w + (last && run.spacing < 0 ? 0 : run.spacing);
    }
  }
  return at;
}

// Where each of the line's words starts in the runs' text `all`, in order.
std::vector<size_t> wordStarts(const std::wstring &all, const ZQPdfText &line) {
  std::vector<size_t> starts;
  size_t from = 0;
  for (const ZQPdfSubText &w : line.words) {
    const size_t k = all.find(w.wideText, from);
    starts.push_back(k);
    from = k + w.wideText.size();
  }
  return starts;
}

TEST(OfficeTextRuns, RunsFollowWordStylesAndLinkSpans) {
  ZQPdfText t = lineOf({{L"plain", 0}, {L"bold", 30}, {L"more", 60}}, 90);
  t.words[1].bold = true;
  t.words[2].fontName = "Wingdings";  // a symbol word takes the line's family
  std::vector<OfficeTextRun> runs = officeTextRuns(t);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, L"plain ");
  EXPECT_EQ(runs[1].text, L"bold ");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[2].text, L"more");
  EXPECT_EQ(runs[2].family, "Times New Roman");
  EXPECT_EQ(runs[0].size, 10);

  t.hasLinks = true;
  t.linkSpans = {{0, L"plain b", ""}, {1, L"old", "http://x/"}, {0, L" more", ""}};
  runs = officeTextRuns(t);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].text, L"b");
  EXPECT_FALSE(runs[1].isLink);
  EXPECT_EQ(runs[2].text, L"old");
  EXPECT_TRUE(runs[2].isLink);
  EXPECT_EQ(runs[2].url, "http://x/");
  EXPECT_TRUE(runs[2].bold);
  EXPECT_EQ(runs[3].text, L" ");
  EXPECT_EQ(runs[4].text, L"more");

  ZQPdfText empty;
  EXPECT_TRUE(officeTextRuns(empty).empty());
}

// A symbol font's codes in the private-use area as the characters they stand for: all of
// Symbol's, Wingdings' bullet shapes; anything else as it is.
TEST(OfficeTextRuns, SymbolCodesAsTheirCharacters) {
  const struct {
    const char *family;
    wchar_t code, shown;
  } kCases[] = {
      {"Symbol", 0xF0B7, 0x2022},    {"Symbol", 0xF020, 0x0020},    {"Symbol", 0xF061, 0x03B1},
      {"Symbol", 0xF057, 0x03A9},    {"Symbol", 0xF0A3, 0x2264},    {"Symbol", 0xF0E5, 0x2211},
      {"Symbol", 0xF0FE, 0x23AD},    {"Symbol", 0xF0F1, 0x232A},    {"Symbol", 0xF0A0, 0x20AC},
      // codes Symbol has no character for, and ones outside its range
      {"Symbol", 0xF060, 0xF060},    {"Symbol", 0xF080, 0xF080},    {"Symbol", 0xF0F0, 0xF0F0},
      {"Symbol", 0xF0FF, 0xF0FF},    {"Symbol", 0xF01F, 0xF01F},    {"Symbol", 0x00B7, 0x00B7},
      {"Symbol", L'a', L'a'},
      {"Wingdings", 0xF0A7, 0x25AA}, {"Wingdings", 0xF06C, 0x25CF}, {"Wingdings", 0xF0D8, 0x27A2},
      {"Wingdings", 0xF0FC, 0x2714}, {"Wingdings", 0xF0B7, 0xF0B7}, {"Wingdings", 0xF04A, 0xF04A},
      {"Arial", 0xF0B7, 0xF0B7},     {"", 0xF0B7, 0xF0B7},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(static_cast<unsigned>(symbolCharacter(c.family, c.code)), static_cast<unsigned>(c.shown))
        << c.family << " " << std::hex << static_cast<unsigned>(c.code);

  // In a line, only the symbol words' codes change, in its runs and its shown characters.
  ZQPdfText t = lineOf({{L"\uF0B7", 0}, {L"Prize\uF0B7", 20}, {L"\uF061", 80}}, 90);
  t.words[0].fontName = t.words[2].fontName = "Symbol";
  EXPECT_EQ(shownCharacters(t), L"\u2022 Prize\uF0B7 \u03B1");
  t.words[1].bold = true;
  const std::vector<OfficeTextRun> runs = officeTextRuns(t);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, L"\u2022 ");
  EXPECT_EQ(runs[1].text, L"Prize\uF0B7 ");
  EXPECT_EQ(runs[2].text, L"\u03B1");
  EXPECT_EQ(runs[2].family, "Times New Roman");
}

TEST(OfficeTextRuns, SpacingKeepsEveryWordAtItsPlace) {
  const double space = natural(L" "), quick = natural(L"quick"), brown = natural(L"brown");
  struct Case {
    const char *what;
    ZQPdfText line;
    size_t maxRuns;
  } cases[] = {
      {"the face's own widths", lineOf({{L"quick", 100}, {L"brown", 100 + quick + space}}, 100 + quick + space + brown),
       1},
      {"justified: wider gaps", lineOf({{L"quick", 100}, {L"brown", 100 + quick + space + 2}, {L"fox", 100 + quick + brown + 2 * space + 4}},
              100 + quick + brown + natural(L"fox") + 2 * space + 4),
       1},
      {"a column apart", lineOf({{L"Name", 100}, {L"Value", 250}}, 280), 3},
      {"a wider face", lineOf({{L"quick", 100}, {L"brown", 100 + 1.15 * (quick + space)}, {L"fox", 100 + 1.15 * (quick + brown + 2 * space)}},
              100 + 1.15 * (quick + brown + natural(L"fox") + 2 * space)),
       6},
      {"a narrower face", lineOf({{L"quick", 100}, {L"brown", 100 + 0.9 * (quick + space)}}, 100 + 0.9 * (quick + brown + space)), 3},
      {"a character the face lacks", lineOf({{L"\uE000", 100}, {L"brown", 110}}, 110 + brown), 3},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OfficeTextRun> runs = officeTextRuns(c.line);
    ASSERT_TRUE(fitRunsToLine(c.line, runs));
    EXPECT_LE(runs.size(), c.maxRuns);
    std::wstring all;
    for (const OfficeTextRun &run : runs) {
      all += run.text;
      // Letters never spread far enough to part a word.
      if (run.text.find(L' ') == std::wstring::npos) {
        EXPECT_LE(run.spacing, 0.08 * run.size + 1e-9);
      }
      EXPECT_GE(run.spacing, -0.25 * run.size);
    }
    EXPECT_EQ(all, c.line.wideText);
    const std::vector<double> at = landings(runs, c.line.xMin);
    const std::vector<size_t> starts = wordStarts(all, c.line);
    for (size_t n = 0; n < starts.size(); ++n) EXPECT_NEAR(at[starts[n]], c.line.words[n].xMin, 1.0);
  }
}

TEST(OfficeTextRuns, FacesWithoutMetricsAreLeftUnfitted) {
  ZQPdfText t = lineOf({{L"quick", 100}, {L"brown", 150}}, 190, "Calibri");
  std::vector<OfficeTextRun> runs = officeTextRuns(t);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(fitRunsToLine(t, runs));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].spacing, 0);
  ZQPdfText one = lineOf({{L"x", 10}}, 20);
  runs = officeTextRuns(one);
  EXPECT_FALSE(fitRunsToLine(one, runs));
}

// Words at their natural places in a family's face times `ratio` from x = 100 (the PDF's face
// narrower than that one below 1).
ZQPdfText scaledLine(const std::vector<std::wstring> &words, double ratio, const std::string &family) {
  std::vector<std::pair<std::wstring, double>> placed;
  std::wstring before;
  for (const std::wstring &w : words) {
    placed.push_back({w, 100 + ratio * (before.empty() ? 0 : natural(before, family))});
    before += w + L" ";
  }
  before.pop_back();
  return lineOf(placed, 100 + ratio * natural(before, family), family);
}

// "plain bold plain", the middle word bold, each at its natural place in the family's faces
// times 0.9.
ZQPdfText boldBetween(const std::string &family) {
  double plain = 0, bold = 0, end = 0;
  FontMetrics::measure(family, false, false, 10, L"plain ", plain);
  FontMetrics::measure(family, true, false, 10, L"bold ", bold);
  FontMetrics::measure(family, false, false, 10, L"plain", end);
  ZQPdfText t = lineOf({{L"plain", 100}, {L"bold", 100 + 0.9 * plain}, {L"plain", 100 + 0.9 * (plain + bold)}},
                       100 + 0.9 * (plain + bold + end), family);
  t.words[1].bold = true;
  return t;
}

// For LibreOffice, lines in any family are fitted in the face this machine sets it in (whichever
// that is), so that as it spaces runs every word stands within the tolerance of its place; where
// the face is wider than letters can close, a word is no further off than the room they lack.
TEST(OfficeTextRuns, LibreOfficeLinesFitInAnyFamily) {
  const std::string family = "Calibri";
  const std::vector<std::wstring> prose = {L"Lorem", L"ipsum", L"dolor", L"sit", L"amet", L"consectetur", L"elit"};
  struct Case {
    const char *what;
    ZQPdfText line;
    bool reachable;  // letters and spaces within their bounds can set every word in place
  } cases[] = {
      {"the face's own widths", scaledLine(prose, 1.0, family), true},
      {"a face a tenth wider", scaledLine(prose, 0.9, family), true},
      {"a face a fifth wider", scaledLine(prose, 0.8, family), false},
      {"a face a third wider", scaledLine(prose, 0.7, family), false},
      {"wider gaps", scaledLine(prose, 1.12, family), true},
      {"a number a tab's gap before its text",
       lineOf({{L"1.", 90}, {L"Numbered", 108}, {L"item", 108 + 0.9 * natural(L"Numbered ", family)}},
              108 + 0.9 * natural(L"Numbered item", family), family),
       true},
      {"a bold word between", boldBetween(family), true},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OfficeTextRun> runs = officeTextRuns(c.line);
    ASSERT_TRUE(fitRunsToLine(c.line, runs, 1.0, RunReader::kLibreOffice));
    std::wstring all;
    for (const OfficeTextRun &run : runs) {
      all += run.text;
      EXPECT_GE(run.spacing, -0.1 * run.size - 1e-9) << "letters and spaces close no more than a tenth of an em";
    }
    ASSERT_EQ(all, c.line.wideText);
    const std::vector<double> at = landings(runs, c.line.xMin, true);
    const std::vector<size_t> starts = wordStarts(all, c.line);
    for (size_t n = 0; n < starts.size(); ++n) {
      const size_t k = starts[n];
      const ZQPdfSubText &w = c.line.words[n];
      double lacking = 0;  // what letters closed by a tenth of an em cannot take up
      if (!c.reachable) {
        const std::wstring before = all.substr(0, k);
        lacking = std::max(0.0, natural(before, family) - 1.0 * before.size() - (w.xMin - c.line.xMin));
      }
      EXPECT_GE(at[k], w.xMin - 1.0) << "word at " << k;
      EXPECT_LE(at[k], w.xMin + lacking + 1.0) << "word at " << k;
    }
  }
  // The browser's fit keeps to the standard families.
  ZQPdfText calibri = scaledLine(prose, 0.9, family);
  std::vector<OfficeTextRun> runs = officeTextRuns(calibri);
  EXPECT_FALSE(fitRunsToLine(calibri, runs));
  // Characters the family's face here lacks are set in a face LibreOffice picks, of widths
  // not known here: the line is left as it is.
  ZQPdfText lacking = lineOf({{L"\xFDD0\xFDD1", 100}, {L"brown", 130}}, 160, family);
  runs = officeTextRuns(lacking);
  EXPECT_FALSE(fitRunsToLine(lacking, runs, 1.0, RunReader::kLibreOffice));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].spacing, 0);
}

}  // namespace

namespace {

// A word raised off the line's main baseline (a note mark) or lowered (a subscript) is a run
// of its own that carries its rise; one a fraction of a point off (the PDF's rounding), and a
// line read turned, carry none.
TEST(OfficeTextRuns, WordsOffTheBaselineCarryTheirRise) {
  ZQPdfText t = lineOf({{L"eighty", 100}, {L"over", 140}, {L"a", 165}, {L"live", 175}}, 200);
  const double baselines[] = {500, 500.4, 495.7, 502.5};
  const double sizes[] = {10, 10, 6, 10};
  for (size_t i = 0; i < t.words.size(); ++i) {
    t.words[i].baseline = baselines[i];
    t.words[i].fontSize = sizes[i];
    t.words[i].yMin = baselines[i] - 0.8 * sizes[i];
    t.words[i].yMax = baselines[i] + 0.2 * sizes[i];
  }
  t.yMin = 490;
  t.yMax = 505;
  t.baseline = 500;
  std::vector<OfficeTextRun> runs = officeTextRuns(t);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, L"eighty over ");
  EXPECT_EQ(runs[0].rise, 0);
  EXPECT_EQ(runs[1].text, L"a ");
  EXPECT_NEAR(runs[1].rise, 4.3, 1e-9);
  EXPECT_EQ(runs[2].text, L"live");
  EXPECT_NEAR(runs[2].rise, -2.5, 1e-9);

  for (ZQPdfSubText &w : t.words) w.rotation = 1;
  for (const OfficeTextRun &run : officeTextRuns(t)) EXPECT_EQ(run.rise, 0) << std::string(run.text.begin(), run.text.end());
}

}  // namespace

namespace {

// A Hebrew line of words drawn at the given left edges, each as wide as its
// face sets it, right to left as read (each word's letters given as read), its
// text as the text layer writes it for a right-to-left page.
ZQPdfText hebrewLine(const std::vector<std::pair<std::wstring, double>> &read) {
  ZQPdfText t;
  t.fontName = "Arial";
  t.fontSize = 10;
  t.wideText = L"\u202B";
  for (size_t i = 0; i < read.size(); ++i) {
    if (i) t.wideText += L' ';
    t.wideText += read[i].first;
    ZQPdfSubText w;
    w.wideText = std::wstring(read[i].first.rbegin(), read[i].first.rend());  // as drawn
    w.xMin = read[i].second;
    w.xMax = w.xMin + natural(read[i].first, "Arial");
    w.fontName = "Arial";
    w.fontSize = 10;
    t.words.insert(t.words.begin(), w);
  }
  t.wideText += L"\u202C";
  t.xMin = t.words.front().xMin;
  t.xMax = t.words.back().xMax;
  return t;
}

}  // namespace

// Set right to left, each word starts (at its right end) where the PDF has it,
// however unequal the gaps; the marks take no room.
TEST(OfficeTextRuns, RightToLeftSpacingKeepsWordsFromTheRightEnd) {
  const ZQPdfText line = hebrewLine({{L"\u05D0\u05D1\u05D2", 183}, {L"\u05D3\u05D4", 160}, {L"\u05D5\u05D6", 100}});
  std::vector<OfficeTextRun> runs = officeTextRuns(line);
  ASSERT_TRUE(fitRunsToLine(line, runs, 1.0, RunReader::kBrowser, true));
  std::wstring all;
  std::vector<double> fromRight;  // where each character starts, from the line's right end
  double x = 0;
  for (const OfficeTextRun &run : runs) {
    for (wchar_t c : run.text) {
      fromRight.push_back(x);
      double w = 0;
      if (c < 0x202A || c > 0x202E) EXPECT_TRUE(FontMetrics::measure(run.family, false, false, run.size, std::wstring(1, c), w));
      x += w + run.spacing;
    }
    all += run.text;
  }
  EXPECT_EQ(all, line.wideText);
  // The words' reading starts, right to left: after the mark, and after each space.
  const size_t second = all.find(L' ') + 1, third = all.find(L' ', second) + 1;
  EXPECT_NEAR(fromRight[1], 0, 1.0);
  EXPECT_NEAR(fromRight[second], line.xMax - line.words[1].xMax, 1.0);
  EXPECT_NEAR(fromRight[third], line.xMax - line.words[0].xMax, 1.0);
  EXPECT_NEAR(x, line.xMax - line.xMin, 1.0);
}
