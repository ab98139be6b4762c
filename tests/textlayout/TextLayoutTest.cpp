// The text layout driven by synthetic characters: word breaks, duplicates,
// rotation, blocks and columns, reading direction, page-model emission and
// the plain-text chunks.
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "TextLayoutUtil.h"
#include "ZQPdf.h"

using pdfcore::TextLayoutFontDesc;
using pdfcore::TextLayoutPage;
using pdfcore::TextLayoutState;
using pdfcore::TextLayoutUtf8Encoder;
using pdfcore::TextLayoutWord;

namespace {

// Distinct font identities; the layout compares the pointers only.
const char kFontTags[4] = {0, 0, 0, 0};
const ::GfxFont *fontId(int k) { return reinterpret_cast<const ::GfxFont *>(&kFontTags[k]); }

TextLayoutFontDesc namedFont(int k, const char *name) {
  TextLayoutFontDesc d;
  d.font = fontId(k);
  if (name) {
    d.hasName = true;
    d.name = name;
  }
  d.ascent = 0.8;
  d.descent = -0.2;
  return d;
}

// A page of 600 x 800 device units; user space equals device space (y down).
class Synth {
public:
  // The first font's name; null: a font without a name.
  explicit Synth(const char *firstFont = "Helvetica") : page(0) {
    page.reset();
    page.pageWidth = 600;
    page.pageHeight = 800;
    fonts.push_back(namedFont(0, firstFont));
    setFont(0, 10);
  }

  void setFont(int k, double size) {
    while (static_cast<int>(fonts.size()) <= k) fonts.push_back(namedFont(static_cast<int>(fonts.size()), nullptr));
    state.font = &fonts[static_cast<size_t>(k)];
    state.transformedFontSize = size;
    size_ = size;
    setRotation(rotation_);
    page.selectFont(state);
  }

  // Font matrix for a reading direction: 0 right, 1 down, 2 left (upside down), 3 up.
  void setRotation(int r) {
    rotation_ = r;
    const double s = size_;
    const double mats[4][4] = {{s, 0, 0, -s}, {0, s, s, 0}, {-s, 0, 0, s}, {0, -s, -s, 0}};
    for (int i = 0; i < 4; ++i) state.fontTransMat[i] = mats[r][i];
  }

  // One character with advance adv along the reading direction.
  void ch(unsigned int u, double x, double y, double adv) {
    const double dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    page.appendChar(state, x, y, adv * dirs[rotation_][0], adv * dirs[rotation_][1], u, 1, &u, 1);
  }

  // One glyph standing for several characters (given in reading order), advancing adv.
  void glyph(const std::vector<unsigned int> &u, double x, double y, double adv) {
    const double dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    page.appendChar(state, x, y, adv * dirs[rotation_][0], adv * dirs[rotation_][1], 0, 1, u.data(),
                    static_cast<int>(u.size()));
  }

  // A string along the reading direction; every character advances 0.5 * size.
  // Returns the position after it.
  double str(const std::wstring &s, double x, double y) {
    const double adv = 0.5 * size_;
    double p = (rotation_ == 0 || rotation_ == 2) ? x : y;
    const double sign = (rotation_ == 2 || rotation_ == 3) ? -1 : 1;
    for (wchar_t c : s) {
      if (rotation_ == 0 || rotation_ == 2) {
        ch(static_cast<unsigned int>(c), p, y, adv);
      } else {
        ch(static_cast<unsigned int>(c), x, p, adv);
      }
      p += sign * adv;
    }
    return p;
  }

  std::vector<std::wstring> poolWords(int rotation = 0) {
    std::vector<std::wstring> out;
    auto &pool = page.pool(rotation);
    for (int i = pool.minIndex; i <= pool.maxIndex; ++i) {
      for (auto &w : pool.bucket(i)) out.emplace_back(w->text.begin(), w->text.end());
    }
    return out;
  }

  static void record(void *stream, const char *text, int len) {
    static_cast<std::vector<std::string> *>(stream)->emplace_back(text, static_cast<size_t>(len));
  }

  // Closes the page, lays it out and emits it into doc.
  ZQPdfPage &finish() {
    page.closeWord();
    page.buildLayout(&enc);
    auto *p = new ZQPdfPage;
    p->owner = &doc;
    doc.pages.push_back(p);
    page.currentPage = p;
    page.emitPage(&chunks, &Synth::record, 1, &enc);
    return *p;
  }

  std::string plainText() const {
    std::string s;
    for (auto &c : chunks) s += c;
    return s;
  }

  TextLayoutPage page;
  TextLayoutState state;
  std::deque<TextLayoutFontDesc> fonts;  // stable addresses
  TextLayoutUtf8Encoder enc;
  ZQPdf doc;
  std::vector<std::string> chunks;

private:
  double size_ = 10;
  int rotation_ = 0;
};

std::vector<std::string> texts(const ZQPdfPage &p) {
  std::vector<std::string> out;
  for (auto *t : p.texts) out.push_back(t->text);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Characters into words

struct BreakCase {
  const char *name;
  double along;   // position of the second character relative to the end of the first, in font sizes
  double across;  // baseline shift in device units
  size_t words;
};

TEST(TextLayoutWords, BreakRulesAtGapsStepsAndBaselines) {
  const BreakCase cases[] = {
      {"touching", 0, 0, 1},
      {"small gap", 0.05, 0, 1},
      {"gap above 0.1 size", 0.15, 0, 2},
      {"small step back", -0.15, 0, 1},
      {"step back of 0.3 size", -0.3, 0, 2},
      {"baseline shift 0.4", 0, 0.4, 1},
      {"baseline shift 0.6", 0, 0.6, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.ch('A', 100, 100, 5);
    s.ch('B', 105 + c.along * 10, 100 + c.across, 5);
    s.page.closeWord();
    EXPECT_EQ(s.poolWords().size(), c.words);
  }
}

TEST(TextLayoutWords, FontChangeEndsWordAndMarksIt) {
  Synth s;
  s.fonts.push_back(namedFont(1, "Times-Roman"));
  s.str(L"AB", 100, 100);
  s.setFont(1, 10);
  s.str(L"CD", 110, 100);
  s.page.closeWord();
  ASSERT_EQ(s.poolWords(), (std::vector<std::wstring>{L"AB", L"CD"}));
  auto &b = s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100));
  EXPECT_EQ(b[0]->fontBreakAfter, 1);
  EXPECT_EQ(b[1]->fontBreakAfter, 0);

  // The two words stay apart on one line, without a space between them.
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(texts(p), std::vector<std::string>{"ABCD"});
  ASSERT_EQ(p.texts[0]->words.size(), 2u);
  EXPECT_TRUE(p.texts[0]->words[0].fontBreakAfter);
  EXPECT_EQ(p.texts[0]->words[0].fontName, "Helvetica");
  EXPECT_FALSE(p.texts[0]->words[1].fontBreakAfter);
  EXPECT_EQ(p.texts[0]->words[1].fontName, "Times New Roman");
}

// A word ended by a font change runs on into the next word (no space
// between them) only when the next character adjoins it: on its baseline and
// no further than a word gap. Past a gap or off the line it ends as at a gap.
TEST(TextLayoutWords, FontChangeMarksOnlyAdjoiningWords) {
  struct Case {
    const char *name;
    int rotation;
    double along;   // gap from the end of "AB" to "CD", in font sizes
    double across;  // baseline shift in device units
    int fontBreakAfter;
  } cases[] = {
      {"touching", 0, 0, 0, 1},
      {"gap at the word-break threshold", 0, 0.1, 0, 1},
      {"overlapping by half a character", 0, -0.25, 0, 1},
      {"baseline shift 0.4", 0, 0, 0.4, 1},
      {"gap of 0.15 size", 0, 0.15, 0, 0},
      {"gap of a space", 0, 0.3, 0, 0},
      {"superscript raised by 0.35 size", 0, 0, 3.5, 1},
      {"subscript lowered by 0.3 size", 0, 0, -3, 1},
      {"baseline moved by 0.6 size", 0, 0, 6, 0},
      {"downward, touching", 1, 0, 0, 1},
      {"downward, gap", 1, 0.3, 0, 0},
      {"upside down, touching", 2, 0, 0, 1},
      {"upside down, gap", 2, 0.3, 0, 0},
      {"upward, gap", 3, 0.3, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.fonts.push_back(namedFont(1, "Helvetica-Bold"));
    s.setRotation(c.rotation);
    s.page.selectFont(s.state);
    const bool horizontal = c.rotation == 0 || c.rotation == 2;
    const double sign = (c.rotation == 2 || c.rotation == 3) ? -1 : 1;
    const double end = s.str(L"AB", 300, 300) + sign * c.along * 10;
    s.setFont(1, 10);
    s.setRotation(c.rotation);
    s.page.selectFont(s.state);
    if (horizontal) {
      s.str(L"CD", end, 300 + c.across);
    } else {
      s.str(L"CD", 300 + c.across, end);
    }
    s.page.closeWord();
    std::vector<const TextLayoutWord *> words;
    auto &pool = s.page.pool(c.rotation);
    for (int i = pool.minIndex; i <= pool.maxIndex; ++i) {
      for (auto &w : pool.bucket(i)) words.push_back(w.get());
    }
    ASSERT_EQ(words.size(), 2u);
    for (const TextLayoutWord *w : words) {
      const std::wstring t(w->text.begin(), w->text.end());
      EXPECT_EQ(w->fontBreakAfter, t == L"AB" ? c.fontBreakAfter : 0) << std::string(t.begin(), t.end());
    }
  }
}

// The Word writer puts a space after every word not marked: a bold label
// followed by body text past a gap must not be marked.
TEST(TextLayoutWords, LabelInOtherFontBeforeGapIsFollowedByASpace) {
  Synth s;
  s.fonts.push_back(namedFont(1, "Helvetica-Bold"));
  s.setFont(1, 10);
  const double x = s.str(L"ADDRESSES:", 100, 100);
  s.setFont(0, 10);
  s.str(L"section", x + 4, 100);  // positioned 0.4 size further, no space drawn
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(texts(p), std::vector<std::string>{"ADDRESSES: section"});
  ASSERT_EQ(p.texts[0]->words.size(), 2u);
  EXPECT_EQ(p.texts[0]->words[0].text, "ADDRESSES:");
  EXPECT_TRUE(p.texts[0]->words[0].bold);
  EXPECT_FALSE(p.texts[0]->words[0].fontBreakAfter);
  EXPECT_FALSE(p.texts[0]->words[1].bold);
}

TEST(TextLayoutWords, FontsWithoutNamesCountAsOne) {
  Synth s(nullptr);
  s.str(L"AB", 100, 100);
  s.setFont(1, 10);  // a second font, also without a name
  s.str(L"CD", 110, 100);
  s.page.closeWord();
  EXPECT_EQ(s.poolWords(), std::vector<std::wstring>{L"ABCD"});
}

TEST(TextLayoutWords, SpaceEndsWordAndCountsInItsBytes) {
  Synth s;
  double x = s.str(L"ab", 100, 100);
  s.ch(' ', x, 100, 5);
  s.str(L"cd", x + 5, 100);
  s.page.closeWord();
  ASSERT_EQ(s.poolWords(), (std::vector<std::wstring>{L"ab", L"cd"}));
  auto &b = s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100));
  EXPECT_EQ(b[0]->charPos, 0);
  EXPECT_EQ(b[0]->charLen, 3);
  EXPECT_EQ(b[1]->charPos, 3);

  ZQPdfPage &p = s.finish();
  EXPECT_EQ(texts(p), std::vector<std::string>{"ab cd"});
}

TEST(TextLayoutWords, CharacterDrawnTwiceStartsWordsOfItsOwn) {
  Synth s;
  s.ch('A', 100, 100, 5);
  s.ch('B', 105, 100, 5);
  s.ch('B', 105.2, 100, 5);  // fake bold copy
  s.ch('C', 110, 100, 5);
  s.page.closeWord();
  EXPECT_EQ(s.poolWords(), (std::vector<std::wstring>{L"AB", L"B", L"C"}));
}

// A run drawn a second time over itself (a label printed twice to look
// bold) is written once, whatever is drawn before or after either copy; the
// same text drawn elsewhere stays.
TEST(TextLayoutWords, RunDrawnAgainOverItselfIsWrittenOnce) {
  struct Case {
    const char *name;
    void (*draw)(Synth &s);
    std::vector<std::string> lines;
  } cases[] = {
      {"copy, then text right after the label",
       [](Synth &s) {
         const double end = s.str(L"Label:", 100, 100);
         s.str(L"Label:", 99.6, 100.2);
         s.str(L"value", end, 100);
       },
       {"Label:value"}},
      {"label and value in one run, then a copy of the label",
       [](Synth &s) {
         s.str(L"Label:value", 100, 100);
         s.str(L"Label:", 100.4, 100);
       },
       {"Label:value"}},
      {"label ended by a drawn space, then its copy and the value",
       [](Synth &s) {
         const double end = s.str(L"Label:", 100, 100);
         s.ch(' ', end, 100, 5);
         s.str(L"Label:", 100.3, 100);
         s.str(L"value", end + 5, 100);
       },
       {"Label: value"}},
      {"four copies around the spot",
       [](Synth &s) {
         const double end = s.str(L"Label:", 100, 100);
         s.str(L"Label:", 99.7, 99.7);
         s.str(L"Label:", 100.3, 99.7);
         s.str(L"Label:", 99.7, 100.3);
         s.str(L"value", end, 100);
       },
       {"Label:value"}},
      {"the same word again a little further on",
       [](Synth &s) {
         const double end = s.str(L"Word", 100, 100);
         s.str(L"Word", end + 5, 100);
       },
       {"Word Word"}},
      {"a different letter at the spot of one stays",
       [](Synth &s) {
         s.str(L"Label", 100, 100);
         s.str(L"X", 110, 100);
       },
       {"Label", "X"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    c.draw(s);
    EXPECT_EQ(texts(s.finish()), c.lines);
  }
}

// An accent drawn as a glyph of its own over a letter joins that letter as a
// combining mark, drawn before or after it, in its font or another, raised
// over a capital or not; an accent beside a letter stays apart.
TEST(TextLayoutWords, AccentOverLetterJoinsIt) {
  struct Case {
    const char *name;
    void (*draw)(Synth &s);
    std::vector<std::string> lines;
  } cases[] = {
      {"tilde after its letter",
       [](Synth &s) {
         const double x = s.str(L"Espa", 100, 100);
         s.ch('n', x, 100, 5);
         s.ch(0x02dc, x + 0.5, 100, 4);
         s.str(L"ol", x + 5, 100);
       },
       {"Espan\xcc\x83ol"}},
      {"circumflex before its letter, as TeX draws accents",
       [](Synth &s) {
         const double x = s.str(L"Ag", 100, 100);
         s.ch(0x02c6, x, 100, 5);
         s.str(L"encia", x, 100);
       },
       {"Age\xcc\x82ncia"}},
      {"zero-width combining acute after its letter",
       [](Synth &s) {
         s.str(L"cafe", 100, 100);
         s.ch(0x0301, 116, 100, 0);
       },
       {"cafe\xcc\x81"}},
      {"raised tilde in another font before a capital",
       [](Synth &s) {
         s.str(L"p :", 100, 100);
         s.setFont(1, 10);
         s.ch(0x02dc, 121, 97, 5);
         s.setFont(0, 10);
         s.ch('X', 120, 100, 7);
         s.str(L"=", 130, 100);
       },
       {"p : X\xcc\x83 ="}},
      {"tilde beside its letter, past a gap",
       [](Synth &s) {
         const double x = s.str(L"an", 100, 100);
         s.ch(0x02dc, x + 3, 100, 5);
       },
       {"an \xcb\x9c"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    c.draw(s);
    ZQPdfPage &p = s.finish();
    EXPECT_EQ(texts(p), c.lines);
  }

  // The word of a letter whose accent came first lies on the letter's
  // baseline and carries the letter's font.
  Synth s;
  s.fonts.push_back(namedFont(1, "Times-Roman"));
  s.setFont(1, 10);
  s.ch(0x02dc, 101, 97, 5);
  s.setFont(0, 10);
  s.ch('X', 100, 100, 7);
  s.page.closeWord();
  auto &b = s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->baseline, 100);
  EXPECT_EQ(b[0]->font->name ? *b[0]->font->name : std::string(), "Helvetica");
  EXPECT_EQ(b[0]->text, (std::vector<unsigned int>{'X', 0x0303}));
  EXPECT_EQ(b[0]->charLen, 2);
}

TEST(TextLayoutWords, RefusedCharactersOnlyAdvanceBytePosition) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    double x, y, adv;
  } cases[] = {
      {"left of the page", -1, 100, 5},  {"below the page", 100, 801, 5},
      {"infinite x", inf, 100, 5},       {"NaN y", 100, nan, 5},
      {"infinite advance", 100, 100, inf},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.ch('Q', c.x, c.y, c.adv);
    s.ch('A', 200, 100, 5);
    s.page.closeWord();
    ASSERT_EQ(s.poolWords(), std::vector<std::wstring>{L"A"});
    EXPECT_EQ(s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100))[0]->charPos, 1);
  }
  // A font size of zero (or not a number) refuses every character.
  for (double size : {0.0, nan}) {
    Synth s;
    s.setFont(0, size);
    s.str(L"abc", 100, 100);
    s.page.closeWord();
    EXPECT_TRUE(s.poolWords().empty());
    EXPECT_EQ(s.page.charPos, 3);
    s.finish();
  }
}

TEST(TextLayoutWords, NegativeAdvanceStartsReversedWord) {
  Synth s;
  s.ch('A', 100, 100, 5);
  s.page.appendChar(s.state, 120, 100, -5, 0, 'B', 1, std::vector<unsigned int>{'B'}.data(), 1);
  s.page.closeWord();
  auto &pool = s.page.pool(0);
  auto &b = pool.bucket(pool.baseIndexOf(100));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(std::wstring(b[1]->text.begin(), b[1]->text.end()), L"B");
  EXPECT_DOUBLE_EQ(b[1]->xMin, 115);
  EXPECT_DOUBLE_EQ(b[1]->xMax, 120);
}

TEST(TextLayoutWords, TinyCharactersDroppedAfterFiftyThousand) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Synth s;
    s.page.keepTinyChars = keep;
    std::vector<unsigned int> u = {'x'};
    for (int i = 0; i < 50001; ++i) {
      const double x = 10 + (i % 500);
      const double y = 10 + (i / 500) * 7;
      s.page.appendChar(s.state, x, y, 1, 0, 'x', 1, u.data(), 1);
    }
    s.page.closeWord();
    size_t chars = 0;
    auto &pool = s.page.pool(0);
    for (int i = pool.minIndex; i <= pool.maxIndex; ++i) {
      for (auto &w : pool.bucket(i)) chars += w->text.size();
    }
    EXPECT_EQ(chars, keep ? 50001u : 50000u);
    EXPECT_EQ(s.page.charPos, 50001);
  }
}

TEST(TextLayoutWords, SeveralUnicodeValuesShareTheAdvance) {
  Synth s;
  const unsigned int fi[2] = {'f', 'i'};
  s.page.appendChar(s.state, 100, 100, 10, 0, 0xfb01, 1, fi, 2);
  s.page.closeWord();
  auto &w = *s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100))[0];
  EXPECT_EQ(w.edges, (std::vector<double>{100, 105, 110}));
  EXPECT_EQ(w.charLen, 1);
}

TEST(TextLayoutWords, BoxBaselineAndColourOfWord) {
  Synth s;
  s.state.fillRGB[0] = 1;
  s.state.strokeRGB[2] = 1;
  s.str(L"ab", 100, 100);
  s.state.render = 1;  // stroke only: the stroke colour
  s.str(L"cd", 150, 100);
  s.page.closeWord();
  auto &b = s.page.pool(0).bucket(s.page.pool(0).baseIndexOf(100));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_DOUBLE_EQ(b[0]->yMin, 92);  // ascent 0.8
  EXPECT_DOUBLE_EQ(b[0]->yMax, 102);
  EXPECT_DOUBLE_EQ(b[0]->baseline, 100);
  EXPECT_EQ(b[0]->colorR, 1);
  EXPECT_EQ(b[1]->colorB, 1);
  EXPECT_EQ(b[1]->colorR, 0);
}

TEST(TextLayoutWords, Type3SizeFactorChoosesReferenceGlyph) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, const char *>> glyphs;
    std::vector<std::pair<int, double>> widths;
    double factor;
  } cases[] = {
      {"m glyph", {{65, "A"}, {109, "m"}}, {{65, 0.7}, {109, 0.5}}, 0.5 / 0.6},
      {"single letter", {{40, "x"}, {41, "B"}}, {{40, 0.4}, {41, 0.9}}, 0.8},
      {"m without width falls back to letter", {{65, "A"}, {109, "m"}}, {{65, 0.6}}, 1.2},
      {"any named glyph", {{5, "g5"}, {6, "g6"}}, {{6, 0.25}}, 0.5},
      {"nothing usable", {{5, "g5"}}, {}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const char *names[256] = {};
    double widths[256] = {};
    for (auto &g : c.glyphs) names[g.first] = g.second;
    for (auto &w : c.widths) widths[w.first] = w.second;
    EXPECT_NEAR(pdfcore::type3SizeFactor(names, widths), c.factor, 1e-12);
  }

  // Size 10, "m" 0.5 wide, font matrix [0.001 0 0 0.001 0 0].
  Synth s;
  TextLayoutFontDesc t3 = namedFont(2, "T3");
  t3.isType3 = true;
  t3.type3SizeFactor = 0.5 / 0.6;
  const double fm[6] = {0.001, 0, 0, 0.001, 0, 0};
  std::copy(fm, fm + 6, t3.fontMatrix);
  s.state.font = &t3;
  s.state.transformedFontSize = 10;
  s.page.selectFont(s.state);
  EXPECT_NEAR(s.page.currentFontSize, 8.3333, 1e-3);
}

// ---------------------------------------------------------------------------
// Lines, duplicates, blocks and columns

TEST(TextLayoutLines, SingleCharacterWordsMergeByGapThreshold) {
  // Three single characters with equal gaps: threshold 1.3 g, so they merge.
  {
    Synth s;
    for (int i = 0; i < 3; ++i) {
      s.ch(static_cast<unsigned int>('a' + i), 100 + i * 7, 100, 5);
      s.page.closeWord();
    }
    ZQPdfPage &p = s.finish();
    ASSERT_EQ(texts(p), std::vector<std::string>{"abc"});
    EXPECT_EQ(p.texts[0]->words.size(), 1u);
  }
  // The same with drawn space characters between them keeps the spaces.
  {
    Synth s;
    for (int i = 0; i < 3; ++i) {
      s.ch(static_cast<unsigned int>('a' + i), 100 + i * 7, 100, 5);
      s.ch(' ', 105 + i * 7, 100, 2);
    }
    ZQPdfPage &p = s.finish();
    EXPECT_EQ(texts(p), std::vector<std::string>{"a b c"});
  }
  // Longer words: 0.03 x size, so a gap of 2 gives a space.
  {
    Synth s;
    double x = s.str(L"ab", 100, 100);
    s.page.closeWord();
    s.str(L"cd", x + 2, 100);
    ZQPdfPage &p = s.finish();
    EXPECT_EQ(texts(p), std::vector<std::string>{"ab cd"});
  }
}

TEST(TextLayoutLines, AdjacentWordsMergeOnlyInTheSameFont) {
  Synth s;
  double x = s.str(L"ab", 100, 100);
  s.page.closeWord();
  s.str(L"cd", x, 100);
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts[0]->words.size(), 1u);
  EXPECT_EQ(p.texts[0]->words[0].text, "abcd");
}

TEST(TextLayoutLines, DuplicatedWordIsDropped) {
  Synth s;
  s.str(L"Bold", 100, 100);
  s.page.closeWord();
  s.str(L"Bold", 100.5, 100.5);  // 0.05 size along, 0.05 across
  s.page.closeWord();
  s.str(L"Bold", 125, 100);      // same text elsewhere stays
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts[0]->text, "Bold Bold");
}

// A word ended by a change to another font of the same size, with the next
// character adjoining it (an italic letter and an upright bracket), runs on
// without a space; a change of size (an index) keeps the space rule.
TEST(TextLayoutLines, FontChangeOfTheSameSizeRunsOn) {
  struct Case {
    const char *name;
    double size, gap;
    const char *line;
  } cases[] = {
      {"same size, gap of 0.08 size", 10, 0.8, "R[X]"},
      {"same size, touching", 10, 0, "R[X]"},
      {"same size, gap of 0.3 size", 10, 3, "R[X ]"},
      {"index size, gap of 0.08 size", 7, 0.8, "R[X ]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.fonts.push_back(namedFont(1, "CMMI10"));
    const double x = s.str(L"R[", 100, 100);
    s.setFont(1, c.size);
    const double end = s.str(L"X", x, 100);
    s.setFont(0, 10);
    s.str(L"]", end + c.gap, 100);
    EXPECT_EQ(texts(s.finish()), std::vector<std::string>{c.line});
  }
}

// Words drawn out of order: the character drawn after a word in another font
// says nothing of the word beside it on the line. An italic "p" drawn before
// the figures left of it keeps its space before the "<" past a word gap.
TEST(TextLayoutLines, AWordDrawnBeforeTheTextLeftOfItKeepsItsSpace) {
  Synth s;
  s.fonts.push_back(namedFont(1, "Helvetica-Oblique"));
  s.fonts.push_back(namedFont(2, "Symbol"));
  s.setFont(1, 10);
  const double end = s.str(L"p", 200, 100);
  s.setFont(0, 10);
  s.str(L"16,", 183, 100);
  s.page.closeWord();
  s.setFont(2, 10);
  s.str(L"<", end + 3, 100);
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(texts(p), std::vector<std::string>{"16, p <"});
  ASSERT_EQ(p.texts[0]->words.size(), 3u);
  EXPECT_EQ(p.texts[0]->words[1].text, "p");
  EXPECT_FALSE(p.texts[0]->words[1].fontBreakAfter);
}

TEST(TextLayoutLines, WordsOnOneBaselineJoinOrSplitByDistance) {
  // A long line below keeps both words in one block. Within the block a word
  // 1.2 sizes away joins the line; 2 sizes away starts another line.
  for (double gapSizes : {1.2, 2.0}) {
    SCOPED_TRACE(gapSizes);
    Synth s;
    double x = s.str(L"one", 100, 100);
    s.page.closeWord();
    s.str(L"two", x + gapSizes * 10, 100);
    s.page.closeWord();
    s.str(L"underneath12", 100, 112);
    ZQPdfPage &p = s.finish();
    EXPECT_EQ(s.page.blockCount, 1);
    if (gapSizes < 1.5) {
      EXPECT_EQ(texts(p), (std::vector<std::string>{"one two", "underneath12"}));
    } else {
      EXPECT_EQ(texts(p), (std::vector<std::string>{"one", "two", "underneath12"}));
    }
  }
}

TEST(TextLayoutLines, TwoColumnsGiveTwoBlocksWithColumnNumbers) {
  Synth s;
  const wchar_t *left[] = {L"left one", L"left two", L"left six"};
  const wchar_t *right[] = {L"right a", L"right b", L"right c"};
  for (int i = 0; i < 3; ++i) {
    double y = 100 + i * 12;
    s.str(left[i], 50, y);
    s.page.closeWord();
    s.str(right[i], 50 + 8 * 5 + 20, y);  // gutter of two sizes
    s.page.closeWord();
  }
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(s.page.blockCount, 2);
  const auto &L = *s.page.blocks[0];
  const auto &R = *s.page.blocks[1];
  EXPECT_EQ(L.column, 0);
  EXPECT_EQ(L.columnCount, 8);
  EXPECT_EQ(R.column, L.column + L.columnCount + 3);
  ASSERT_EQ(p.texts.size(), 6u);
  EXPECT_EQ(p.texts[0]->text, "left one");
  EXPECT_EQ(p.texts[1]->text, "right a");
  EXPECT_EQ(p.texts[1]->column, 11);
  // Plain text keeps the columns: 3 padding spaces, one line end per row.
  EXPECT_EQ(s.plainText(),
            "left one   right a\r\nleft two   right b\r\nleft six   right c\r\n");
}

TEST(TextLayoutLines, HeadingOfOtherSizeStaysOutOfBodyBlock) {
  Synth s;
  s.setFont(0, 14);
  s.str(L"Title", 50, 80);
  s.page.closeWord();
  s.setFont(0, 10);
  s.str(L"body one", 50, 100);
  s.page.closeWord();
  s.str(L"body two", 50, 112);
  ZQPdfPage &p = s.finish();
  EXPECT_EQ(s.page.blockCount, 2);
  EXPECT_EQ(texts(p), (std::vector<std::string>{"Title", "body one", "body two"}));
  EXPECT_EQ(p.texts[0]->fontSize, 14);
}

TEST(TextLayoutLines, RotatedTextSetsPrimaryRotation) {
  Synth s;
  s.str(L"ab", 100, 100);
  s.page.closeWord();
  s.setRotation(1);
  s.page.selectFont(s.state);
  s.str(L"downward", 300, 100);
  s.page.closeWord();
  ASSERT_EQ(s.poolWords(1), std::vector<std::wstring>{L"downward"});
  ZQPdfPage &p = s.finish();
  EXPECT_EQ(s.page.primaryRotation, 1);
  ASSERT_EQ(p.texts.size(), 2u);
  // Rotation 1 rows run right to left across the page: the vertical line first.
  EXPECT_EQ(p.texts[0]->text, "downward");
  EXPECT_DOUBLE_EQ(p.texts[0]->yMin, 100);
  EXPECT_DOUBLE_EQ(p.texts[0]->yMax, 140);
}

TEST(TextLayoutLines, UpsideDownWordReadsRightToLeft) {
  Synth s;
  s.setRotation(2);
  s.page.selectFont(s.state);
  s.str(L"abc", 300, 100);
  ZQPdfPage &p = s.finish();
  EXPECT_EQ(s.page.primaryRotation, 2);
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts[0]->text, "abc");
  EXPECT_DOUBLE_EQ(p.texts[0]->xMin, 285);
  EXPECT_DOUBLE_EQ(p.texts[0]->xMax, 300);
}

TEST(TextLayoutLines, FragmentsWithinTopToleranceOrderLeftToRight) {
  Synth s;
  s.str(L"second", 300, 100);
  s.page.closeWord();
  s.str(L"first", 50, 100.005);
  ZQPdfPage &p = s.finish();
  EXPECT_EQ(texts(p), (std::vector<std::string>{"first", "second"}));
}

TEST(TextLayoutLines, MergeSortNeedsNoStrictWeakOrdering) {
  // Keys within a tolerance of their neighbours: a non-transitive "equal".
  std::vector<double> v;
  for (int i = 0; i < 300; ++i) v.push_back(((i * 37) % 300) * 0.004);
  pdfcore::layoutMergeSort(v, [](double a, double b) {
    return std::fabs(a - b) < 0.01 ? 0 : (a < b ? -1 : 1);
  });
  ASSERT_EQ(v.size(), 300u);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(v[i - 1], v[i] + 0.01);
}

// ---------------------------------------------------------------------------
// Reading direction

TEST(TextLayoutDirection, DirectionTypes) {
  struct Case {
    unsigned int u;
    bool l, r;
  } cases[] = {
      {'a', true, false},    {'Z', true, false},    {'5', false, false},  {' ', false, false},
      {0xe9, true, false},   {0x3b1, true, false},  {0x4e2d, true, false}, {0x5d0, false, true},
      {0x627, false, true},  {0x710, false, true},  {0x780, false, true}, {0x7ca, false, true},
      {0xfb2a, false, true}, {0xfe8d, false, true}, {0x660, false, false}, {0x2019, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(pdfcore::unicodeTypeL(c.u), c.l);
    EXPECT_EQ(pdfcore::unicodeTypeR(c.u), c.r);
  }
}

TEST(TextLayoutDirection, HebrewInEnglishLineIsReversedBetweenMarks) {
  Synth s;
  s.str(L"see \u05D0\u05D1 \u05D2 ok", 50, 100);
  ZQPdfPage &p = s.finish();
  EXPECT_TRUE(s.page.primaryLeftToRight);
  // Characters of the right-to-left run (with the neutral space inside it) in
  // reverse, between U+202B and U+202C.
  const std::string expected = "see \u202B \u05D2 \u05D1\u05D0\u202Cok";
  ASSERT_EQ(texts(p), std::vector<std::string>{expected});
  EXPECT_EQ(s.plainText(), expected + "\r\n");
  // Words keep their drawing order.
  EXPECT_EQ(p.texts[0]->words[1].text, "\u05D0\u05D1");
}

TEST(TextLayoutDirection, MostlyHebrewPageIsRightToLeft) {
  Synth s;
  s.str(L"\u05D0\u05D1\u05D2 ab", 50, 100);
  ZQPdfPage &p = s.finish();
  EXPECT_FALSE(s.page.primaryLeftToRight);
  // Read from the end: the left-to-right run (with the neutral space before
  // it) between U+202A and U+202C, then the Hebrew letters.
  EXPECT_EQ(texts(p), std::vector<std::string>{"\u202B\u202A ab\u202C\u05D2\u05D1\u05D0\u202C"});
}

// Numbers with their signs and separators, and Latin words, keep their order
// inside right-to-left text; only the right-to-left runs are turned. Lines are
// given as drawn, left to right.
TEST(TextLayoutDirection, NumbersAndLatinKeepTheirOrderInRightToLeftRuns) {
  const std::wstring a = L"\u05D0\u05D1\u05D2\u05D3\u05D4", b = L"\u05D5\u05D6\u05D7\u05D8\u05D9";
  struct Case {
    const char *what;
    std::wstring drawn;
    std::string read;
  } cases[] = {
      {"signed decimal", L"-1.7 " + a + b, "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5\u05D4\u05D3\u05D2\u05D1\u05D0 \u202A-1.7\u202C\u202C"},
      {"year and percentage", L"2014 " + a + L" 50% " + b,
       "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5 \u202A 50%\u202C\u05D4\u05D3\u05D2\u05D1\u05D0 \u202A2014\u202C\u202C"},
      {"grouped number", L"1,234.5 " + a + b, "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5\u05D4\u05D3\u05D2\u05D1\u05D0 \u202A1,234.5\u202C\u202C"},
      {"Arabic separators", L"\u0661\u066C\u0662\u0663\u0664\u066B\u0665 " + a + b,
       "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5\u05D4\u05D3\u05D2\u05D1\u05D0 \u202A\u0661\u066C\u0662\u0663\u0664\u066B\u0665\u202C\u202C"},
      {"Latin words", a + L" Jeremy is " + b,
       "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5 \u202A Jeremy is\u202C\u05D4\u05D3\u05D2\u05D1\u05D0\u202C"},
      {"Arabic comma is right to left", a + L"\u060C " + b,
       "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5 \u060C\u05D4\u05D3\u05D2\u05D1\u05D0\u202C"},
      {"colon after a word", L":" + a + b, "\u202B\u05D9\u05D8\u05D7\u05D6\u05D5\u05D4\u05D3\u05D2\u05D1\u05D0\u202A:\u202C\u202C"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Synth s;
    s.str(c.drawn, 50, 100);
    ZQPdfPage &p = s.finish();
    EXPECT_FALSE(s.page.primaryLeftToRight);
    EXPECT_EQ(texts(p), std::vector<std::string>{c.read});
    EXPECT_EQ(s.plainText(), c.read + "\r\n");
  }
}

// A glyph's characters are in reading order already: reading a line from its right
// end turns the order of its glyphs, not the characters of one glyph. Each line is a
// Hebrew letter drawn, the glyph, then another Hebrew letter.
TEST(TextLayoutDirection, CharactersOfOneGlyphKeepTheirOrder) {
  struct Case {
    const char *what;
    std::vector<unsigned int> glyph;
    std::string read;
  } cases[] = {
      {"lam and alef", {0x0644, 0x0627}, "\u202B\u05D1\u0644\u0627\u05D0\u202C"},
      {"a word with a mark and a space", {0x062D, 0x064E, 0x0628, 0x0020},
       "\u202B\u05D1\u062D\u064E\u0628 \u05D0\u202C"},
      {"the lam-alef ligature form", {0xFEFB}, "\u202B\u05D1\uFEFB\u05D0\u202C"},
      // Left-to-right letters keep their place; the right-to-left stretch reads in order.
      {"mixed scripts", {0x062D, 0x0628, 0x0020, 0x0068}, "\u202B\u05D1\u202A h\u202C\u062D\u0628\u05D0\u202C"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Synth s;
    s.ch(0x05D0, 50, 100, 5);
    s.glyph(c.glyph, 55, 100, 10);
    s.ch(0x05D1, 65, 100, 5);
    ZQPdfPage &p = s.finish();
    EXPECT_FALSE(s.page.primaryLeftToRight);
    EXPECT_EQ(texts(p), std::vector<std::string>{c.read});
    EXPECT_EQ(s.plainText(), c.read + "\r\n");
  }
  // In a left-to-right line too.
  Synth s;
  const double x = s.str(L"see ", 50, 100);
  s.glyph({0x0644, 0x0627}, x, 100, 10);
  s.str(L" ok", x + 10, 100);
  ZQPdfPage &p = s.finish();
  EXPECT_TRUE(s.page.primaryLeftToRight);
  EXPECT_EQ(texts(p), std::vector<std::string>{"see \u202B \u0644\u0627\u202Cok"});
}

TEST(TextLayoutDirection, NumberInsideHebrewOfEnglishLineKeepsItsOrder) {
  Synth s;
  s.str(L"see \u05D0\u05D1 12 \u05D2 ok", 50, 100);
  ZQPdfPage &p = s.finish();
  EXPECT_TRUE(s.page.primaryLeftToRight);
  EXPECT_EQ(texts(p), std::vector<std::string>{"see \u202B \u05D1\u05D0\u202C12 \u202B \u05D2\u202Cok"});
}

// ---------------------------------------------------------------------------
// Emission into the page model

TEST(TextLayoutEmit, FontFamiliesBoldAndItalic) {
  struct Case {
    const char *name;  // null: a font without a name
    const char *family;
    bool bold, italic;
  } cases[] = {
      {"ABCDEF+Arial-BoldItalicMT", "Arial", true, true},
      {"Helvetica-Oblique", "Helvetica", false, true},
      {"MyriadPro-Regular", "Arial", false, false},
      {nullptr, "Times New Roman", false, false},
      {"SymbolTimes", "Times New Roman", false, false},
      {"CourierNew,Bold", "Courier", true, false},
      {"Wingdings-Regular", "Wingdings", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    Synth s(c.name);
    s.str(L"word", 100, 100);
    ZQPdfPage &p = s.finish();
    ASSERT_EQ(p.texts.size(), 1u);
    const ZQPdfText &t = *p.texts[0];
    EXPECT_EQ(t.fontName, c.family);
    EXPECT_EQ(t.bold, c.bold);
    EXPECT_EQ(t.italic, c.italic);
    EXPECT_EQ(t.words[0].fontName, c.family);
    EXPECT_EQ(t.words[0].bold, c.bold);
    EXPECT_EQ(s.doc.fontNames, std::set<std::string>{c.family});
  }
}

TEST(TextLayoutEmit, SizeColourBoxAndDocumentSets) {
  Synth s;
  s.state.fillRGB[0] = 1.0;
  s.state.fillRGB[1] = 0.5;
  s.setFont(0, 11.9);
  s.str(L"first", 100, 100);
  s.page.closeWord();
  s.state.fillRGB[0] = 0;
  s.state.fillRGB[1] = 0;
  s.state.fillRGB[2] = 1;
  s.str(L"blue", 100 + 5 * 5.95 + 3, 100);
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(p.texts.size(), 1u);
  const ZQPdfText &t = *p.texts[0];
  EXPECT_EQ(t.fontSize, 11);
  EXPECT_EQ(t.color, 32767);  // r 255, g 127, b 0
  ASSERT_EQ(t.words.size(), 2u);
  EXPECT_DOUBLE_EQ(t.words[0].fontSize, 11.9);
  EXPECT_EQ(t.words[1].color, 255 << 16);
  EXPECT_EQ(t.words[0].linkIndex, -1);
  // The text's colour and each word's join the document's colours: a word's run in Word
  // names its own.
  EXPECT_EQ(s.doc.colors, (std::set<int>{0, 32767, 255 << 16}));
  EXPECT_EQ(t.wideText, L"first blue");
  EXPECT_DOUBLE_EQ(t.baseline, 100);
  EXPECT_DOUBLE_EQ(t.xMin, 100);
  EXPECT_NEAR(t.xMax, 100 + 5 * 5.95 + 3 + 4 * 5.95, 1e-9);
  EXPECT_DOUBLE_EQ(p.width, 600);
  EXPECT_DOUBLE_EQ(p.height, 800);
}

TEST(TextLayoutEmit, EmptyPageKeepsItsSizeAndWritesNothing) {
  Synth s;
  ZQPdfPage &p = s.finish();
  EXPECT_TRUE(p.texts.empty());
  EXPECT_DOUBLE_EQ(p.width, 600);
  EXPECT_TRUE(s.chunks.empty());
}

TEST(TextLayoutEmit, LineWithoutEncodableCharactersAddsNoText) {
  Synth s;
  s.str(std::wstring(2, wchar_t(0x110000)), 100, 100);  // beyond Unicode
  s.page.closeWord();
  s.str(L"kept", 100, 200);
  ZQPdfPage &p = s.finish();
  EXPECT_EQ(texts(p), std::vector<std::string>{"kept"});
}

TEST(TextLayoutEmit, PlainTextColumnsAndLineEnds) {
  // A fragment 10 characters wide at column 0, then a block further right at
  // column 10 + 3: one chunk per padding space, one line end after the last.
  {
    Synth s;
    s.str(L"0123456789", 50, 100);
    s.page.closeWord();
    s.str(L"x", 50 + 40 * 5, 100);
    s.finish();
    ASSERT_EQ(s.page.blockCount, 2);
    EXPECT_EQ(s.chunks, (std::vector<std::string>{"0123456789", " ", " ", " ", "x", "\r\n"}));
  }
  // Line ends by baseline distance: 3.2 sizes -> 3, 7 sizes -> 5, upward -> 1.
  struct Case {
    double second;  // baseline of the second line
    size_t lineEnds;
  } cases[] = {{132, 3}, {170, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.second);
    Synth s;
    s.str(L"top", 50, 100);
    s.page.closeWord();
    s.setFont(0, 12);  // another size: its own block
    s.str(L"next", 50, c.second);
    s.finish();
    std::string ends;
    for (auto &ch : s.chunks) {
      if (ch == "\r\n") ends += "|";
      else ends += ch;
    }
    EXPECT_EQ(ends, "top" + std::string(c.lineEnds, '|') + "next|");
  }
}

TEST(TextLayoutEmit, ReusedPageIsEmptyAfterReset) {
  Synth s;
  s.str(L"once", 100, 100);
  s.finish();
  s.page.reset();
  s.page.pageWidth = 600;
  s.page.pageHeight = 800;
  s.chunks.clear();
  ZQPdfPage &p = s.finish();
  EXPECT_TRUE(p.texts.empty());
  EXPECT_TRUE(s.chunks.empty());
  EXPECT_EQ(s.page.blockCount, 0);
}

// ---------------------------------------------------------------------------
// Text that paints nothing

TEST(TextLayoutHidden, RenderModesThatPaintNothingHideTheirWords) {
  struct Case {
    int render;
    bool hidden;
  };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.render);
    Synth s;
    s.state.render = c.render;
    s.str(L"word", 100, 100);
    ZQPdfPage &p = s.finish();
    ASSERT_EQ(p.texts.size(), 1u);
    ASSERT_EQ(p.texts[0]->words.size(), 1u);
    EXPECT_EQ(p.texts[0]->words[0].hidden, c.hidden);
    EXPECT_EQ(p.texts[0]->hidden, c.hidden);
    // Plain text keeps it either way.
    EXPECT_NE(s.plainText().find("word"), std::string::npos);
  }
}

TEST(TextLayoutHidden, VisibleAndHiddenCharactersNeverShareAWord) {
  // Adjoining characters in one font, the visibility changing at "c": two words,
  // which the line's joining of adjoining words keeps apart.
  Synth s;
  double x = s.str(L"ab", 100, 100);
  s.state.render = 3;
  x = s.str(L"cd", x, 100);
  s.state.render = 0;
  s.str(L"ef", x, 100);
  ZQPdfPage &p = s.finish();
  ASSERT_EQ(p.texts.size(), 1u);
  const ZQPdfText &t = *p.texts[0];
  ASSERT_EQ(t.words.size(), 3u);
  EXPECT_EQ(t.words[0].text, "ab");
  EXPECT_FALSE(t.words[0].hidden);
  EXPECT_EQ(t.words[1].text, "cd");
  EXPECT_TRUE(t.words[1].hidden);
  EXPECT_EQ(t.words[2].text, "ef");
  EXPECT_FALSE(t.words[2].hidden);
  // Only a line hidden throughout is.
  EXPECT_FALSE(t.hidden);
}

TEST(TextLayoutHidden, CopiesDrawnOverEachOther) {
  // A text drawn twice at one place is read once, and shows when either copy does.
  struct Case {
    const char *name;
    int firstRender, secondRender;
    size_t visible, hidden;
  };
  const Case cases[] = {{"visible twice", 0, 0, 1, 0},
                        {"hidden over visible", 0, 3, 1, 0},
                        {"visible over hidden", 3, 0, 1, 0},
                        {"hidden twice", 7, 3, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.state.render = c.firstRender;
    s.str(L"scan", 100, 100);
    s.page.closeWord();
    s.state.render = c.secondRender;
    s.str(L"scan", 100, 100);
    ZQPdfPage &p = s.finish();
    size_t visible = 0, hidden = 0;
    for (const ZQPdfText *t : p.texts)
      for (const ZQPdfSubText &w : t->words) {
        EXPECT_EQ(w.text, "scan");
        ++(w.hidden ? hidden : visible);
      }
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(hidden, c.hidden);
  }
}
