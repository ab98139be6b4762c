// Text runs, text blocks, escaping and number formatting of the Word writer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "RtfTestUtil.h"
#include "RtfText.h"

namespace {

// The INT_MIN case expects all ten digits after the minus sign, so the most negative int must come
// out whole; nothing is put between the prefix and the number.
TEST(RtfNumbers, AppendIntWritesPlainDecimal) {
  EXPECT_EQ(appendInt("\\fs", -3), "\\fs-3");
  EXPECT_EQ(appendInt("", 0), "0");
  EXPECT_EQ(appendInt("x", 1000), "x1000");
  EXPECT_EQ(appendInt("x", INT_MIN), "x-2147483648");
}

// Truncation goes toward zero, so -56.7 gives -56 and -0.5 gives 0. Values past int range saturate
// at INT_MAX or INT_MIN, and NaN gives 0. addClamped saturates the same way instead of wrapping.
TEST(RtfNumbers, TruncationIsTowardZeroAndNeverOverflows) {
  EXPECT_EQ(truncateToInt(-56.7), -56);
  EXPECT_EQ(truncateToInt(566.99), 566);
  EXPECT_EQ(truncateToInt(-0.5), 0);
  EXPECT_EQ(truncateToInt(1e30), INT_MAX);
  EXPECT_EQ(truncateToInt(-1e30), INT_MIN);
  EXPECT_EQ(truncateToInt(std::nan("")), 0);
  EXPECT_EQ(addClamped(INT_MAX, 300), INT_MAX);
  EXPECT_EQ(addClamped(INT_MIN, -1), INT_MIN);
}

struct EscapeCase {
  const char *name;
  std::wstring text;
  std::string rtf;
};

TEST(RtfEscape, TextFollowsTheCharacterRule) {
  const EscapeCase cases[] = {
      // A text that reads like a paragraph mark is text like any other: blank lines are
      // marked on the run, never in its text.
      {"paragraph mark is text", L"\\par ", "{\\\\par }"},
      {"single space", L" ", " "},
      {"empty", L"", "{}"},
      {"plain ascii", L"Hello, world.", "{Hello, world.}"},
      {"braces and backslash", L"a{b}c\\", "{a\\{b\\}c\\\\}"},
      {"cjk", L"\x4E2D", "{\\u20013 ?}"},
      {"above 32767 stays positive", L"\x8D77", "{\\u36215 ?}"},
      {"latin-1", L"\xE9", "{\\u233 ?}"},
      {"delete is ascii", L"\x7F", "{\x7F}"},
      {"tab and line feed kept", L"a\tb\nc", "{a\tb\nc}"},
      {"other controls left out", L"a\x01" L"b\x08" L"c\x0B" L"d\x1F" L"e\x1B" L"f", "{abcdef}"},
      {"above U+FFFF as surrogate pair", L"\x1F600", "{\\u55357 ?\\u56832 ?}"},
      {"last plane", L"\x10FFFF", "{\\u56319 ?\\u57343 ?}"},
      {"not a code point", std::wstring(1, static_cast<wchar_t>(0x110000)), "{\\u65533 ?}"},
      {"lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), "{\\u65533 ?}"},
      {"stops at NUL", std::wstring(L"ab\0cd", 5), "{ab}"},
      {"par mark inside longer text", L"\\par x", "{\\\\par x}"},
      {"optional hyphen as its control word", L"taki\xADmata", "{taki\\-mata}"},
  };
  for (const auto &c : cases) EXPECT_EQ(escapeRtfText(c.text), c.rtf) << c.name;
}

// decodeText turns the RTF back into UTF-8. This checks that each surrogate pair, for U+1F600 and
// U+20000, recombines into one character between the neighbouring letters.
TEST(RtfEscape, SurrogatePairDecodesBackToTheCharacter) {
  std::string rtf = escapeRtfText(L"x\x1F600y\x20000");
  EXPECT_EQ(rtftest::decodeText(rtf), "x\xF0\x9F\x98\x80y\xF0\xA0\x80\x80");
}

TEST(RtfEscape, Utf8FromThePdfIsEscapedLikeText) {
  EXPECT_EQ(escapeRtfUtf8("Arial"), "Arial");
  EXPECT_EQ(escapeRtfUtf8("A}{\\rtf"), "A\\}\\{\\\\rtf");
  EXPECT_EQ(escapeRtfUtf8("\xE5\xAE\x8B\xE4\xBD\x93"), "\\u23435 ?\\u20307 ?");
  EXPECT_EQ(escapeRtfUtf8("\xF0\x9F\x98\x80"), "\\u55357 ?\\u56832 ?");
  EXPECT_EQ(escapeRtfUtf8("bad\xFF"), "bad\\u65533 ?");
}

struct FieldCase {
  const char *name;
  std::wstring text;
  std::string url;
  int color;
  std::string rtf;
};

TEST(RtfHyperlink, FieldText) {
  // The field's instruction is HYPERLINK with the quoted URL, and its result group carries \cfN.
  // Index 0 is still written, and empty text still yields a field. Text of one lone space yields a
  // bare space with no field at all.
  const FieldCase cases[] = {
      {"colour 0 is written", L"Go", "http://a.example/", 0,
       "{\\field {\\*\\fldinst {HYPERLINK \"http://a.example/\" }}{\\fldrslt {\\cf0 Go}}}"},
      {"colour index", L"a{b}", "u", 3,
       "{\\field {\\*\\fldinst {HYPERLINK \"u\" }}{\\fldrslt {\\cf3 a\\{b\\}}}}"},
      {"paragraph mark is linked text", L"\\par ", "u", 1,
       "{\\field {\\*\\fldinst {HYPERLINK \"u\" }}{\\fldrslt {\\cf1 \\\\par }}}"},
      {"space gives no field", L" ", "u", 1, " "},
      {"empty text", L"", "u", 0,
       "{\\field {\\*\\fldinst {HYPERLINK \"u\" }}{\\fldrslt {\\cf0 }}}"},
      {"text cut at NUL", std::wstring(L"ab\0c", 4), "u", 0,
       "{\\field {\\*\\fldinst {HYPERLINK \"u\" }}{\\fldrslt {\\cf0 ab}}}"},
  };
  for (const auto &c : cases) EXPECT_EQ(rtfHyperlinkField(c.text, c.url, c.color), c.rtf) << c.name;
}

// A target taken from a PDF must stay inside the field instruction, whatever it holds.
TEST(RtfHyperlink, HostileTargetStaysInsideTheInstruction) {
  const std::string urls[] = {
      "http://x/}}}{\\rtf1 evil}",
      "http://x/\\par\\sect",
      "http://x/\" \\o \"tip",
      "http://x/a;b;c",
      "http://x/\xE4\xB8\xAD?q=\xF0\x9F\x98\x80",
      "http://x/{",
  };
  for (const auto &url : urls) {
    std::string field = rtfHyperlinkField(L"Link", url, 2);
    // The outer group must hold exactly two child groups, so no brace in a URL can open or close a
    // group of its own. Quotes must come back as %22, so the quoted argument cannot be ended
    // early.
    ASSERT_TRUE(rtftest::isOneBalancedGroup(field)) << url;
    auto parts = rtftest::childGroups(field, 0);
    ASSERT_EQ(parts.size(), 2u) << url;  // instruction and result, nothing else
    std::string expected = url;
    // The search resumes at the replaced spot. It ends because "%22" holds no quote.
    for (size_t p = expected.find('"'); p != std::string::npos; p = expected.find('"', p))
      expected.replace(p, 1, "%22");
    EXPECT_EQ(rtftest::decodeText(parts[0]), "HYPERLINK \"" + expected + "\" ") << url;
    EXPECT_EQ(rtftest::decodeText(parts[1]), "Link") << url;
  }
}

struct RunCase {
  const char *name;
  RtfParagraph run;
  std::string rtf;
};

// Each case sets only the fields it is about on a default-built run, so a row shows just its
// differences from the defaults.
RtfParagraph makeRun(std::function<void(RtfParagraph &)> fill) {
  RtfParagraph p;
  fill(p);
  return p;
}

TEST(RtfParagraphText, RunsGiveTheirExactText) {
  // The expected order is prefix, \column, \pard, \plain and \intbl. Then come \li, \fi, \tx, \sb,
  // \sl with \slmult0, and \ql or \qj. One group follows, holding font, size, styles, colour,
  // raise, fitting, \tab, the text group and \par. Lengths are multiplied by 567 and truncated:
  // indent 1 gives \li567, -0.5 gives -283 and 0.04 gives 22. An indent of 0.03 (17 twips) is left
  // out, and so is a negative one. The defaults are \f0 and \fs18.
  const RunCase cases[] = {
      {"new run", RtfParagraph(), "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"full example", makeRun([](RtfParagraph &p) {
         p.font = 1; p.size = 24; p.color = 2; p.bold = true; p.pardPlain = true;
         p.indent = 1; p.lineSpacing = -0.5; p.text = L"Hi {x}";
       }),
       "\\pard\\plain\\li567\\sl-283\\slmult0 \\ql{\\f1\\fs24\\b\\cf2{Hi \\{x\\}}}\n"},
      {"indent of 17 twips is dropped", makeRun([](RtfParagraph &p) { p.indent = 0.03f; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"indent of 22 twips", makeRun([](RtfParagraph &p) { p.indent = 0.04f; }),
       "\\plain\\li22\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"negative indent", makeRun([](RtfParagraph &p) { p.indent = -1; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"blank paragraph", makeRun([](RtfParagraph &p) { p.color = 2; p.blank = true; p.text = L"ignored"; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\cf2\\par}\n"},
      {"blank hyperlink run is a mark only", makeRun([](RtfParagraph &p) { p.blank = true; p.hyperlink = true; p.url = "u"; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\par}\n"},
      {"text reading like a mark", makeRun([](RtfParagraph &p) { p.text = L"\\par "; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{\\\\par }}\n"},
      {"exact spacing of 10 points", makeRun([](RtfParagraph &p) { p.lineSpacing = -10 / 28.346; }),
       "\\plain\\sl-200\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"flags in order", makeRun([](RtfParagraph &p) {
         p.prefix = "\\sect\\sectd\\sbknone "; p.columnBefore = true; p.inTable = true;
         p.italic = true; p.bold = true; p.parAfter = true; p.text = L"a";
       }),
       "\\sect\\sectd\\sbknone \\column\\plain\\intbl\\sl0\\slmult0 \\ql{\\f0\\fs18\\b\\i{a}\\par}\n"},
      // LibreOffice loses a mark after the group in a table of a text box.
      {"mark inside the group", makeRun([](RtfParagraph &p) { p.parAfter = true; p.hyperlink = true; p.url = "u"; p.text = L"x"; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{\\field {\\*\\fldinst {HYPERLINK \"u\" }}{\\fldrslt {\\cf0 x}}}\\par}\n"},
      {"tab stops after the indents, tab before the text", makeRun([](RtfParagraph &p) {
         p.pardPlain = true; p.indent = 1; p.tabStops = {1200, 2400}; p.tabBefore = true; p.bold = true; p.text = L"b";
       }),
       "\\pard\\plain\\li567\\tx1200\\tx2400\\sl0\\slmult0 \\ql{\\f0\\fs18\\b\\tab{b}}\n"},
      {"blank paragraph takes no tab", makeRun([](RtfParagraph &p) { p.blank = true; p.tabBefore = true; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\par}\n"},
      {"cell run ends its paragraph inside its group", makeRun([](RtfParagraph &p) {
         p.inTable = true; p.parAfter = true; p.hyperlink = true; p.url = "u"; p.text = L"a";
       }),
       "\\plain\\intbl\\sl0\\slmult0 \\ql{\\f0\\fs18{\\field {\\*\\fldinst {HYPERLINK \"u\" }}"
       "{\\fldrslt {\\cf0 a}}}\\par}\n"},
      {"hyperlink with colour 0", makeRun([](RtfParagraph &p) {
         p.hyperlink = true; p.url = "http://q/"; p.text = L"Go";
       }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{\\field {\\*\\fldinst {HYPERLINK \"http://q/\" }}"
       "{\\fldrslt {\\cf0 Go}}}}\n"},
      {"hyperlink takes the colour inside the field", makeRun([](RtfParagraph &p) {
         p.hyperlink = true; p.url = "u"; p.color = 4; p.text = L"x";
       }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{\\field {\\*\\fldinst {HYPERLINK \"u\" }}"
       "{\\fldrslt {\\cf4 x}}}}\n"},
      // A fitted word without kerning; its space takes its own scaling and spacing in a
      // group of its own, or the word's when they agree.
      {"fitted word and its space", makeRun([](RtfParagraph &p) {
         // A fitted run writes \kerning0. The word's \charscalex95 is written, while a scale of
         // 100, as in the next row, is left out. The space differs from the word, so it gets its
         // own group with \charscalex60 and \expndtw0; the zero is still written there.
         p.fitted = true; p.charScale = 95; p.charSpacing = 3; p.spaceScale = 60; p.spaceSpacing = 0; p.text = L"ab ";
       }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\kerning0\\charscalex95\\expndtw3{ab}\\charscalex60\\expndtw0{ }}\n"},
      {"fitted word whose space is set alike", makeRun([](RtfParagraph &p) {
         p.fitted = true; p.charScale = 100; p.charSpacing = 2; p.spaceScale = 100; p.spaceSpacing = 2; p.text = L"ab ";
       }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\kerning0\\expndtw2{ab }}\n"},
      {"justified, first line indent, space above, raised", makeRun([](RtfParagraph &p) {
         p.pardPlain = true; p.indent = 1; p.firstIndent = -0.5f; p.spaceBefore = 40; p.justified = true; p.raise = 3;
         p.text = L"x";
       }),
       "\\pard\\plain\\li567\\fi-283\\sb40\\sl0\\slmult0 \\qj{\\f0\\fs18\\up3{x}}\n"},
      {"first line left of a dropped indent starts at the edge", makeRun([](RtfParagraph &p) {
         // 0.02 times 567 is 11.34, so both the 11-twip indent and the -11 first-line offset are
         // left out. The first line therefore starts at the edge, not left of it.
         p.indent = 0.02f; p.firstIndent = -0.02f; p.text = L"x";
       }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{x}}\n"},
      {"lowered", makeRun([](RtfParagraph &p) { p.raise = -2; p.text = L"x"; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18\\dn2{x}}\n"},
      // Past what word processors take, a value is rejected (LibreOffice then shows
      // hidden text): sizes, spacings and raises stay within it.
      {"font of 20,000 points, hidden", makeRun([](RtfParagraph &p) { p.size = 40000; p.hidden = true; p.text = L"G"; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs3276\\v{G}}\n"},
      {"font at the largest size", makeRun([](RtfParagraph &p) { p.size = 3276; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs3276{}}\n"},
      {"negative size is the default", makeRun([](RtfParagraph &p) { p.size = -100; }),
       "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n"},
      {"huge line, space above, spacing and raise", makeRun([](RtfParagraph &p) {
         p.lineSpacing = -1e6; p.spaceBefore = 2000000000; p.fitted = true; p.charSpacing = -3359000;
         p.spaceSpacing = 3359000; p.raise = -2000000; p.text = L"G ";
       }),
       "\\plain\\sb31680\\sl-31680\\slmult0 \\ql{\\f0\\fs18\\dn3276\\kerning0\\expndtw-31680{G}\\expndtw31680{ }}\n"},
  };
  // Limits: a size above 3276 becomes 3276, and a negative size becomes 18. Space above, line
  // spacing and character spacing stop at ±31680, and a raise stops at 3276. A blank run writes
  // only \par, keeping its colour but taking no text, field or tab. A hyperlink takes its colour
  // inside the field result, and \par stays inside the run's group after the field. -10/28.346
  // times 567 is about -200.03, so \sl-200.
  for (const auto &c : cases) EXPECT_EQ(c.run.toRtf(), c.rtf) << c.name;
}

// The arguments are text, font, size, bold, italic, colour, in-table and hyperlink, and the call
// returns the new paragraph count. Size 0 falls back to \fs18. lastParagraph is null while the
// block is empty; fields outside the list, such as url, are set through its pointer.
TEST(RtfTextBlockText, AddParagraphKeepsItsValuesAndNothingElse) {
  RtfTextBlock block;
  EXPECT_EQ(block.lastParagraph(), nullptr);
  EXPECT_EQ(block.toRtf(), "");
  EXPECT_EQ(block.addParagraph(L"one ", 2, 20, true, false, 3, true, false), 1);
  EXPECT_EQ(block.addParagraph(L"two", 1, 0, false, true, 0, false, true), 2);
  RtfParagraph *last = block.lastParagraph();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, L"two");
  EXPECT_TRUE(last->italic && last->hyperlink);
  EXPECT_FALSE(last->pardPlain || last->parAfter || last->columnBefore);
  EXPECT_EQ(last->lineSpacing, 0);
  last->url = "http://t/";
  EXPECT_EQ(block.toRtf(),
            "\\plain\\intbl\\sl0\\slmult0 \\ql{\\f2\\fs20\\b\\cf3{one }}\n"
            "\\plain\\sl0\\slmult0 \\ql{\\f1\\fs18\\i{\\field {\\*\\fldinst {HYPERLINK "
            "\"http://t/\" }}{\\fldrslt {\\cf0 two}}}}\n");
}

TEST(RtfTextBlockText, SectionHeader) {
  RtfTextBlock block;
  // Page sizes use the same 567 per unit. 21 gives 11907, and 29.7 gives 16839.9, truncated to
  // 16839. Zero margins are still written as 0.
  block.setSectionHeader(21, 29.7f, 0, 0, 0, 0);
  EXPECT_EQ(block.toRtf(),
            "\\sect\\sbkpage\\sectd\\pard\\plain\\pgwsxn11907\\pghsxn16839\\margl0\\margr0"
            "\\margt0\\margb0");
  // Arguments come as width, height, top, bottom, left, right.
  block.setSectionHeader(10, 20, 1, 2, 3, 4);
  EXPECT_EQ(block.prefix,
            "\\sect\\sbkpage\\sectd\\pard\\plain\\pgwsxn5670\\pghsxn11340\\margl1701\\margr2268"
            "\\margt567\\margb1134");
  block.addParagraph(L"x", 0, 0, false, false, 0, false, false);
  EXPECT_EQ(block.toRtf(), block.prefix + "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{x}}\n");
}

}  // namespace
