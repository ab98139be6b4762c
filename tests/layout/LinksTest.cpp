// The link-run pass: position order of texts and spans cut at URI link edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "LayoutLinks.h"
#include "ZQPdf.h"

namespace {

// A document of one page; texts are owned by the page.
struct LinkPage {
  ZQPdf doc;
  ZQPdfPage *page;
  LinkPage() : page(new ZQPdfPage) { doc.pages.push_back(page); }

  // A text of wide characters "abc...", n of them, from xMin to xMax.
  ZQPdfText *text(double xMin, double xMax, double baseline, int n, wchar_t first = L'a') {
    auto *t = new ZQPdfText;
    t->xMin = xMin;
    t->xMax = xMax;
    t->baseline = baseline;
    t->yMin = baseline - 10;
    t->yMax = baseline + 2;
    for (int i = 0; i < n; ++i)
      t->wideText.push_back(static_cast<wchar_t>(first + i % 26));
    ZQPdfSubText word;
    word.wideText = t->wideText;
    word.xMin = xMin;
    word.xMax = xMax;
    word.yMin = t->yMin;
    word.yMax = t->yMax;
    for (int i = 0; i <= n; ++i)
      word.edges.push_back(xMin + (xMax - xMin) * i / (n > 0 ? n : 1));
    t->words.push_back(word);
    page->texts.push_back(t);
    return t;
  }
  void link(double x0, double x1, double yTop, double yBottom, int kind = ZQPdfLink::kUri,
            const std::string &uri = "http://example.org/") {
    ZQPdfLink l;
    l.x0 = x0;
    l.x1 = x1;
    l.yTop = yTop;
    l.yBottom = yBottom;
    l.kind = kind;
    l.uri = uri;
    page->links.push_back(l);
  }
  void run() { splitRunsAtLinks(&doc, 0); }
};

// A span as (isLink, first character index, length) within a text of
// consecutive letters from 'a'.
struct Span {
  int isLink;
  int start;
  int length;
};

std::vector<Span> spansOf(const ZQPdfText &t) {
  std::vector<Span> out;
  for (const ZQPdfTextSpan &s : t.linkSpans) {
    size_t at = s.text.empty() ? 0 : t.wideText.find(s.text);
    out.push_back({s.isLink, static_cast<int>(at), static_cast<int>(s.text.size())});
  }
  return out;
}

std::string describe(const std::vector<Span> &spans) {
  std::string s;
  for (const Span &p : spans)
    s += (p.isLink ? "L[" : "P[") + std::to_string(p.start) + "+" + std::to_string(p.length) + "] ";
  return s;
}

struct OneTextCase {
  const char *name;
  std::vector<std::pair<double, double>> links; // x0, x1 of URI links over the line
  std::string expected;                          // spans as described above
};

// One text of 22 glyphs from x 100 to 320, 10 units each: glyph k's middle is at 105 + 10k.
TEST(LinkRuns, OneTextIsCutBetweenTheGlyphsInsideALink) {
  const OneTextCase cases[] = {
      {"link inside the text", {{160, 230}}, "P[0+6] L[6+7] P[13+9] "},
      {"starts right of the first glyph's middle", {{106, 330}}, "P[0+1] L[1+21] "},
      {"starts at the left edge, ends inside", {{100, 200}}, "L[0+10] P[10+12] "},
      {"a box ending on a glyph's middle holds it", {{165, 315}}, "P[0+6] L[6+16] "},
      {"a box ending short of the last middle leaves that glyph", {{163, 314}}, "P[0+6] L[6+15] P[21+1] "},
      {"covers the whole text", {{90, 330}}, "L[0+22] "},
      {"two links: left half, then to the end", {{100, 200}, {250, 320}}, "L[0+10] P[10+5] L[15+7] "},
      {"two links listed right to left", {{250, 320}, {100, 200}}, "L[0+10] P[10+5] L[15+7] "},
      {"two links inside the text", {{120, 140}, {200, 230}}, "P[0+2] L[2+2] P[4+6] L[10+3] P[13+9] "},
      {"overlapping links: the first keeps its glyphs", {{100, 200}, {150, 250}}, "L[0+10] L[10+5] P[15+7] "},
  };
  for (const OneTextCase &c : cases) {
    SCOPED_TRACE(c.name);
    LinkPage p;
    p.text(100, 320, 50, 22);
    for (size_t k = 0; k < c.links.size(); ++k)
      p.link(c.links[k].first, c.links[k].second, 38, 54, ZQPdfLink::kUri, "http://example.org/" + std::to_string(k));
    p.run();
    ASSERT_EQ(p.page->texts.size(), 1u);
    const ZQPdfText &out = *p.page->texts[0];
    EXPECT_EQ(describe(spansOf(out)), c.expected);
    EXPECT_TRUE(out.hasLinks);
    std::wstring all;
    for (const ZQPdfTextSpan &s : out.linkSpans) {
      all += s.text;
      EXPECT_EQ(s.isLink != 0, !s.url.empty());
    }
    EXPECT_EQ(all, out.wideText);
    // The text's one word takes the link of its middle character (index 11).
    int expectedIndex = -1;
    for (size_t k = 0; k < c.links.size() && expectedIndex < 0; ++k)
      if (c.links[k].first <= 215 && 215 <= c.links[k].second)
        expectedIndex = static_cast<int>(k);
    ASSERT_EQ(out.words.size(), 1u);
    EXPECT_EQ(out.words[0].linkIndex, expectedIndex);
    EXPECT_TRUE(out.words[0].edges.empty());
  }
}

// Glyphs of a proportional font: the cut follows their own edges, not an average width.
TEST(LinkRuns, ProportionalGlyphsAreCutAtTheirOwnEdges) {
  LinkPage p;
  ZQPdfText *t = p.text(100, 156, 50, 6);
  t->wideText = L"ilWWij";
  t->words[0].wideText = t->wideText;
  t->words[0].edges = {100, 102, 104, 124, 144, 150, 156};
  p.link(104, 144, 38, 54);
  p.run();
  EXPECT_EQ(describe(spansOf(*t)), "P[0+2] L[2+2] P[4+2] ");
}

TEST(LinkRuns, LinksThatDoNotApplyChangeNothing) {
  struct Case {
    const char *name;
    int kind;
    double x0, x1, yTop, yBottom;
  } cases[] = {
      {"go-to link", ZQPdfLink::kGoTo, 90, 330, 40, 60},
      {"unset link", ZQPdfLink::kUnset, 90, 330, 40, 60},
      // The text's box runs from 40 to 52, its middle at 46, its baseline at 50.
      {"below the middle, the baseline on its top edge", ZQPdfLink::kUri, 90, 330, 50, 60},
      {"below the middle, the baseline on its bottom edge", ZQPdfLink::kUri, 90, 330, 47, 50},
      {"over no baseline and no middle", ZQPdfLink::kUri, 90, 330, 20, 44},
      {"starts at the text's right edge", ZQPdfLink::kUri, 320, 400, 40, 60},
      {"ends left of the text", ZQPdfLink::kUri, 20, 90, 40, 60},
      {"ends short of the first glyph's middle", ZQPdfLink::kUri, 20, 104, 40, 60},
      {"not a number", ZQPdfLink::kUri, std::nan(""), 330, 40, 60},
      {"infinite", ZQPdfLink::kUri, -HUGE_VAL, HUGE_VAL, 40, 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LinkPage p;
    p.text(100, 320, 50, 22);
    p.link(c.x0, c.x1, c.yTop, c.yBottom, c.kind);
    p.run();
    ASSERT_EQ(p.page->texts.size(), 1u);
    EXPECT_FALSE(p.page->texts[0]->hasLinks);
    EXPECT_TRUE(p.page->texts[0]->linkSpans.empty());
    EXPECT_EQ(p.page->texts[0]->words[0].linkIndex, -1);
  }
}

// Which lines a link goes onto: boxes taller than their line, columns on one baseline.
TEST(LinkRuns, ALinkGoesOntoTheLinesItCovers) {
  // Lines 10 apart, each box 12 high (baseline - 10 to baseline + 2).
  {
    SCOPED_TRACE("a box reaching 1 above the lower line, past the upper baseline");
    LinkPage p;
    ZQPdfText *upper = p.text(100, 200, 50, 10);
    ZQPdfText *lower = p.text(100, 200, 60, 10);
    p.link(90, 210, 49, 62);
    p.run();
    EXPECT_TRUE(upper->linkSpans.empty());
    EXPECT_EQ(describe(spansOf(*lower)), "L[0+10] ");
  }
  {
    SCOPED_TRACE("a box over two whole lines");
    LinkPage p;
    ZQPdfText *upper = p.text(100, 200, 50, 10);
    ZQPdfText *lower = p.text(100, 200, 60, 10);
    p.link(90, 210, 39, 63);
    p.run();
    EXPECT_EQ(describe(spansOf(*upper)), "L[0+10] ");
    EXPECT_EQ(describe(spansOf(*lower)), "L[0+10] ");
  }
  {
    SCOPED_TRACE("a box over the lower half of a line: its baseline");
    LinkPage p;
    ZQPdfText *t = p.text(100, 200, 50, 10);
    p.link(90, 210, 47, 53);
    p.run();
    EXPECT_EQ(describe(spansOf(*t)), "L[0+10] ");
  }
  {
    SCOPED_TRACE("a link in one column beside a line of the next on the same baseline");
    LinkPage p;
    ZQPdfText *right = p.text(320, 420, 49.8, 10, L'k');
    ZQPdfText *left = p.text(100, 200, 50.2, 10);
    p.link(148, 200, 38, 54);
    p.run();
    EXPECT_TRUE(right->linkSpans.empty());
    EXPECT_EQ(describe(spansOf(*left)), "P[0+5] L[5+5] ");
  }
}

// Word-based writers (Word) and span-based ones (PowerPoint, HTML) show the same link: a word
// takes the index of the link whose span holds its middle; its characters are written once.
// Words without glyph edges share their boxes among their characters; a space is linked only
// between linked characters.
TEST(LinkRuns, WordsTakeTheLinkOfTheirSpan) {
  LinkPage p;
  ZQPdfText *t = p.text(100, 180, 50, 8);
  t->wideText = L"ab cd ef";
  t->words.clear();
  const wchar_t *words[] = {L"ab", L"cd", L"ef"};
  for (int k = 0; k < 3; ++k) {
    ZQPdfSubText w;
    w.wideText = words[k];
    w.xMin = 100 + 30 * k;
    w.xMax = w.xMin + 20;
    t->words.push_back(w);
  }
  p.link(10, 20, 40, 60, ZQPdfLink::kGoTo);  // index 0: not a URI
  p.link(125, 155, 40, 60);                  // index 1: over "cd" and the gaps beside it
  p.link(400, 500, 40, 60);                  // index 2: nowhere
  p.run();
  const ZQPdfText &out = *p.page->texts[0];
  EXPECT_EQ(describe(spansOf(out)), "P[0+3] L[3+2] P[5+3] ");
  std::wstring all;
  for (const ZQPdfTextSpan &s : out.linkSpans)
    all += s.text;
  EXPECT_EQ(all, out.wideText);
  ASSERT_EQ(out.words.size(), 3u);
  EXPECT_EQ(out.words[0].linkIndex, -1);
  EXPECT_EQ(out.words[1].linkIndex, 1);
  EXPECT_EQ(out.words[2].linkIndex, -1);
}

TEST(LinkRuns, TextsKeepReadingOrderWithoutDuplicates) {
  LinkPage p;
  ZQPdfText *lower = p.text(50, 100, 200.7, 5, L'k');
  ZQPdfText *right = p.text(120, 150, 100.2, 3, L'x');
  ZQPdfText *left = p.text(10, 40, 100.9, 3, L'p');
  // Same truncated baseline and xMin as `right` and other characters: a text of its own.
  ZQPdfText *other = p.text(120, 180, 100.6, 6, L'q');
  // The same again with `right`'s characters: a copy drawn over it, which goes.
  p.text(120, 150, 100.4, 3, L'x');
  p.run();
  EXPECT_EQ(p.page->texts, (std::vector<ZQPdfText *>{lower, right, left, other}));
  for (const ZQPdfText *t : p.page->texts)
    EXPECT_TRUE(t->linkSpans.empty());
}

// Lines turned a quarter share their baseline (an x) and left edge when one stands above
// the other: both stay.
TEST(LinkRuns, TurnedLinesOnOneVerticalLineAreKept) {
  LinkPage p;
  ZQPdfText *lower = p.text(591.1, 594.8, 594.0, 18, L'a');
  lower->yMin = 732;
  lower->yMax = 774;
  ZQPdfText *upper = p.text(591.1, 594.8, 594.0, 18, L'b');
  upper->yMin = 686;
  upper->yMax = 728;
  p.run();
  EXPECT_EQ(p.page->texts, (std::vector<ZQPdfText *>{lower, upper}));
}

// Every link is matched against every line, whatever the order of the page's links: a link
// over no line changes nothing, and one listed after a link of a later line still takes its own.
TEST(LinkRuns, LinksApplyInAnyOrder) {
  LinkPage p;
  ZQPdfText *first = p.text(100, 200, 50, 10);
  ZQPdfText *second = p.text(100, 200, 80, 10);
  p.link(90, 210, 500, 600); // over nothing
  p.link(90, 210, 70, 90);   // whole second text
  p.link(90, 210, 40, 60);   // whole first text
  p.run();
  EXPECT_EQ(describe(spansOf(*second)), "L[0+10] ");
  EXPECT_EQ(describe(spansOf(*first)), "L[0+10] ");
}

TEST(LinkRuns, EachTextIsCutByItsOwnLinks) {
  LinkPage p;
  ZQPdfText *a = p.text(100, 200, 50, 10);
  ZQPdfText *b = p.text(100, 200, 80, 10);
  p.link(100, 130, 40, 60);   // first three characters of a
  p.link(199.5, 260, 40, 60); // past the middle of a's last glyph: nothing
  p.link(150, 170, 70, 90);   // inside b
  p.run();
  EXPECT_EQ(describe(spansOf(*a)), "L[0+3] P[3+7] ");
  EXPECT_EQ(describe(spansOf(*b)), "P[0+5] L[5+2] P[7+3] ");
}

TEST(LinkRuns, DegenerateTextsAreSafe) {
  LinkPage p;
  ZQPdfText *empty = p.text(100, 200, 50, 0);
  ZQPdfText *zeroWidth = p.text(300, 300, 50, 3);
  ZQPdfText *nanBase = p.text(400, 500, 50, 4);
  nanBase->baseline = std::nan("");
  ZQPdfText *huge = p.text(-1e300, 1e300, 50, 4);
  p.link(-HUGE_VAL + 1, 1e308, 40, 60);
  p.link(250, 295, 40, 60); // ends before the zero-width text
  p.run();
  EXPECT_TRUE(empty->linkSpans.empty());
  EXPECT_TRUE(nanBase->linkSpans.empty());
  for (const ZQPdfText *t : {zeroWidth, huge})
    for (const ZQPdfTextSpan &s : t->linkSpans)
      EXPECT_LE(s.text.size(), t->wideText.size());
  EXPECT_EQ(p.page->texts.size(), 4u);
}

TEST(LinkRuns, IgnoresMissingPages) {
  LinkPage p;
  p.text(100, 320, 50, 22);
  splitRunsAtLinks(nullptr, 0);
  splitRunsAtLinks(&p.doc, 1);
  splitRunsAtLinks(&p.doc, -1);
  ZQPdf empty;
  splitRunsAtLinks(&empty, 0);
  EXPECT_EQ(p.page->texts.size(), 1u);
}

} // namespace
