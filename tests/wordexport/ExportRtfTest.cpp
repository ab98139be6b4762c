// Page model to RTF document on hand-built models.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ExportRtf.h"
#include "FontMetrics.h"
#include "PageFixture.h"
#include "RtfDocument.h"
#include "TestSupport.h"

using wordtest::Model;
using testsupport::tableRule;
using wordtest::cellAt;

namespace {

const double kCm = 28.346;

// Marks the texts as table texts, puts them in the cell of a one-cell table at (100, 100)
// drawn with the rules and builds the document; returns the cell as built.
const RtfCell &buildOneCellTable(Model &m, ZQPdfPage *page, ZQPdfTableCell cell,
                                 std::initializer_list<ZQPdfText *> texts, RtfDocument &doc,
                                 const std::vector<ZQPdfTableRule> &rules = {}) {
  for (ZQPdfText *t : texts) {
    t->inTable = true;
    page->tableTexts.push_back(t);
    cell.texts.push_back(t);
  }
  ZQPdfTable table;
  table.x = 100;
  table.y = 100;
  table.cells.push_back(cell);
  table.rules = rules;
  page->tables.push_back(table);
  buildRtfDocument(m.pdf.get(), doc);
  return *doc.tables[0]->rows[0]->cells[0];
}

// Line spacing of a blank paragraph of the given height in points.
double blank(double points) { return -points / kCm; }

// The runs of a block that carry text (blank paragraphs left out).
std::vector<const RtfParagraph *> textRuns(const RtfTextBlock *block) {
  std::vector<const RtfParagraph *> out;
  for (const auto &p : block->paragraphs)
    if (!p->blank)
      out.push_back(p.get());
  return out;
}

TEST(ExportRtf, PaperOnFirstPageSectionHeadersAfter) {
  Model m;
  m.addPage(612, 792);
  m.addPage(792, 612);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  EXPECT_FLOAT_EQ(doc.paperWidth, 21.590347f);
  EXPECT_FLOAT_EQ(doc.paperHeight, 27.94045f);
  EXPECT_EQ(doc.marginLeft, 0);
  EXPECT_EQ(doc.marginRight, 0);
  EXPECT_EQ(doc.marginTop, 0);
  EXPECT_EQ(doc.marginBottom, 0);
  ASSERT_EQ(doc.textBlocks.size(), 2u);
  EXPECT_EQ(doc.textBlocks[0]->prefix, "");
  EXPECT_EQ(doc.textBlocks[1]->prefix,
            "\\sect\\sbkpage\\sectd\\pard\\plain\\pgwsxn15842\\pghsxn12241\\margl0\\margr0\\margt0\\margb0");
  EXPECT_TRUE(doc.textBlocks[0]->paragraphs.empty());
}

TEST(ExportRtf, FontAndColourTables) {
  Model m;
  m.pdf->addFontName("Times");
  m.pdf->addFontName("");  // a word without a family must not shift the numbers
  m.pdf->addColor(0x0000FF);
  m.pdf->addColor(0x336699);
  ZQPdfPage *page = m.addPage();
  ZQPdfText *t = m.add(page, 72, 0, 300, 12, L"a b c d");
  t->words[0].fontName = "Times";
  t->words[0].color = 0x336699;
  t->words[1].color = 0x123456;  // not in the table: the extra blue entry
  t->words[2].fontName = "Missing";
  t->words[3].fontName = "";
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  EXPECT_EQ(doc.fontList, (std::vector<std::string>{"", "Arial", "Times"}));
  EXPECT_EQ(doc.colorTable,
            "\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red153\\green102\\blue51;\\red0\\green0\\blue255;");
  auto runs = textRuns(doc.textBlocks[0].get());
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0]->font, 2);
  EXPECT_EQ(runs[0]->color, 2);
  EXPECT_EQ(runs[1]->font, 1);
  EXPECT_EQ(runs[1]->color, 3);
  EXPECT_EQ(runs[2]->font, 3);
  EXPECT_EQ(runs[3]->font, 0);
}

TEST(ExportRtf, WordRuns) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfText *t = m.add(page, 72, 0, 300, 12, L"Plain Bold Joined");
  t->words[0].fontSize = 10.7;
  t->words[1].bold = true;
  t->words[1].italic = true;
  t->words[1].fontBreakAfter = true;
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  auto runs = textRuns(doc.textBlocks[0].get());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->text, L"Plain ");
  EXPECT_EQ(runs[0]->size, 21);
  EXPECT_TRUE(runs[0]->pardPlain);
  EXPECT_FLOAT_EQ(runs[0]->indent, float(72 / kCm));
  EXPECT_EQ(runs[1]->text, L"Bold");
  EXPECT_TRUE(runs[1]->bold && runs[1]->italic);
  EXPECT_EQ(runs[2]->text, L"Joined ");
  for (int k = 1; k < 3; ++k) {
    EXPECT_FALSE(runs[k]->pardPlain);
    EXPECT_EQ(runs[k]->indent, 0);
    EXPECT_EQ(runs[k]->lineSpacing, runs[0]->lineSpacing);
  }
  EXPECT_FALSE(runs[2]->parAfter);  // the page's last run ends no paragraph
}

// Blank lines are marked on the run: a word of the PDF that reads like a paragraph mark
// is written as text.
TEST(ExportRtf, WordReadingAsParagraphMarkStaysText) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 40, 300, 52, L"a \\par b");
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const RtfTextBlock *block = doc.textBlocks[0].get();
  auto runs = textRuns(block);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1]->text, L"\\par ");
  EXPECT_NE(block->toRtf().find("{\\\\par"), std::string::npos);
  // The gap above the text is still made of blank lines.
  EXPECT_TRUE(block->paragraphs[0]->blank);
}

// Baselines (points from the block's top) of the paragraphs of a block as a word
// processor stacks them: each starts its space above it below what is written before,
// every line is exactly as tall as its spacing says, and a line's baseline lies at four
// fifths of its height. One entry per paragraph with text, single-line paragraphs only.
std::vector<double> baselinesOf(const RtfTextBlock *block) {
  std::vector<double> out;
  int y = 0; // twips
  bool open = false;
  for (const auto &p : block->paragraphs) {
    if (p->hidden) // hidden text, its paragraph mark too, takes no room
      continue;
    const int height = static_cast<int>(-p->lineSpacing * 567.0);
    if (p->blank) {
      y += p->spaceBefore + height;
      open = false;
      continue;
    }
    if (!open) {
      y += p->spaceBefore;
      out.push_back((y + 0.8 * height) / 20.0);
      y += height;
      open = true;
    }
    if (p->parAfter)
      open = false;
  }
  return out;
}

// Each paragraph's baseline lands on the PDF's: the gap above it is space before the
// paragraph, or blank lines above the page's last paragraph (its pictures and tables go
// with it, and word processors move space above a paragraph to the next page with it).
// A line above the bottom of the text before (a raised or lowered line) takes only the
// room left to its baseline, so such lines do not push the page's text down.
TEST(ExportRtf, ParagraphsStartAtTheirPlaces) {
  struct Case {
    const char *name;
    std::vector<double> tops; // texts 12 points tall, one word each, baselines 10 below
  } cases[] = {
      {"one text", {45}},
      {"at the top", {0}},
      {"wide gap", {0, 37}},
      {"narrow gap", {0, 21}},
      {"no gap", {0, 12}},
      {"overlapping", {0, 7}},
      {"three", {30, 50, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    ZQPdfPage *page = m.addPage();
    std::vector<double> expected;
    for (double top : c.tops) {
      m.add(page, 72, top, 100, top + 12, L"w");
      expected.push_back(top + 10);
    }
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const RtfTextBlock *block = doc.textBlocks[0].get();
    const std::vector<double> baselines = baselinesOf(block);
    ASSERT_EQ(baselines.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(baselines[k], expected[k], 0.1) << k;
    const std::vector<const RtfParagraph *> runs = textRuns(block);
    for (size_t k = 0; k < runs.size(); ++k) {
      EXPECT_TRUE(runs[k]->pardPlain) << k;
      EXPECT_EQ(runs[k]->parAfter, k + 1 < runs.size()) << k; // the page's last run ends no paragraph
    }
  }
}

// Text the PDF keeps out of sight (set aside from the flow) goes into the flow as
// paragraphs of hidden text, marks included, which take no room: each before the visible
// paragraph under it (one over the first paragraph after that one). A hidden line 40 points
// high, before, between and after the visible ones, moves none of them, and the page ends
// in a visible paragraph, which holds what the page anchors.
TEST(ExportRtf, HiddenTextsTakeNoRoomInTheFlow) {
  struct Hidden {
    double top;
    const wchar_t *words;
  };
  const Hidden hiddenLines[] = {{5, L"over all"}, {60, L"between"}, {300, L"under all"}};
  auto build = [&](bool withHidden, RtfDocument &doc) {
    Model m;
    ZQPdfPage *page = m.addPage();
    m.add(page, 72, 30, 300, 42, L"first visible line");
    m.add(page, 72, 44, 300, 56, L"second visible line");
    m.add(page, 72, 120, 300, 132, L"third visible line");
    if (withHidden)
      for (const Hidden &h : hiddenLines) {
        ZQPdfText *t = wordtest::makeText(72, h.top, 500, h.top + 48, h.words);
        t->baseline = h.top + 40;
        t->hidden = true;
        for (ZQPdfSubText &w : t->words) {
          w.hidden = true;
          w.fontSize = 40;
        }
        page->hiddenTexts.push_back(t);
      }
    buildRtfDocument(m.pdf.get(), doc);
  };
  RtfDocument plain, hidden;
  build(false, plain);
  build(true, hidden);
  const RtfTextBlock *a = plain.textBlocks[0].get(), *b = hidden.textBlocks[0].get();
  // The visible lines where they are without the hidden ones; the empty paragraph that
  // ends the page under them.
  std::vector<double> baselines = baselinesOf(b);
  ASSERT_EQ(baselines.size(), baselinesOf(a).size() + 1);
  EXPECT_GT(baselines.back(), baselinesOf(a).back());
  baselines.pop_back();
  EXPECT_EQ(baselines, baselinesOf(a));
  // The runs in order, hidden ones in brackets, "|" for a paragraph mark.
  auto outline = [](const RtfTextBlock *block) {
    std::wstring out;
    for (const auto &run : block->paragraphs) {
      if (run->blank)
        continue;
      out += run->hidden ? L"[" + run->text + L"]" : run->text;
      if (run->parAfter)
        out += L"|";
      if (run->hidden) {
        EXPECT_NE(run->toRtf().find("\\v"), std::string::npos);
      }
    }
    return out;
  };
  const std::wstring shown = outline(a);
  EXPECT_EQ(shown, L"first visible line second visible line |third visible line ");
  EXPECT_EQ(outline(b), L"first visible line second visible line |[over ][all ]|[between ]|"
                        L"third visible line |[under ][all ]|");
  // The page's last paragraph is visible: an empty one after the hidden text.
  ASSERT_FALSE(b->paragraphs.empty());
  EXPECT_FALSE(b->paragraphs.back()->hidden);
  EXPECT_TRUE(b->paragraphs.back()->pardPlain);
  EXPECT_FALSE(b->paragraphs.back()->parAfter);
}

// A page whose text is all hidden (a scan's text layer) is written as hidden text beside
// visible text is: a paragraph of hidden text per line, its mark hidden too, with no space
// above, blank line or column break, which would take room before the visible paragraph
// that ends the page and holds its picture.
TEST(ExportRtf, APageOfHiddenTextAloneTakesNoRoom) {
  Model m;
  ZQPdfPage *page = m.addPage();
  const struct {
    double x, top;
    const wchar_t *words;
  } kLines[] = {{40, 40, L"Precinct report"}, {320, 40, L"Official results"}, {40, 200, L"Total votes"},
                {320, 200, L"Early votes"}, {40, 600, L"Under votes"}};
  for (const auto &l : kLines) {
    ZQPdfText *t = m.add(page, l.x, l.top, l.x + 150, l.top + 12, l.words);
    t->hidden = true;
    for (ZQPdfSubText &w : t->words)
      w.hidden = true;
  }
  auto *image = new ZQPdfImage();
  image->width = 612;
  image->height = 792;
  page->images.push_back(image);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  ASSERT_FALSE(doc.textBlocks.empty());
  const RtfTextBlock *block = doc.textBlocks[0].get();
  std::wstring text;
  for (const auto &run : block->paragraphs) {
    if (&run == &block->paragraphs.back())
      break;
    EXPECT_FALSE(run->blank);
    EXPECT_TRUE(run->hidden) << std::string(run->text.begin(), run->text.end());
    EXPECT_FALSE(run->columnBefore);
    EXPECT_EQ(run->prefix, "");
    EXPECT_EQ(run->spaceBefore, 0);
    text += run->text;
  }
  EXPECT_EQ(text, L"Precinct report Official results Total votes Early votes Under votes ");
  const RtfParagraph &last = *block->paragraphs.back();
  EXPECT_FALSE(last.hidden);
  EXPECT_TRUE(last.text.empty());
}

// Indents and frames stay on the page, whatever the PDF's coordinates: word processors take
// none far past it.
TEST(ExportRtf, IndentsAndFramesStayOnThePage) {
  const double kWidth = 612;
  const struct {
    const char *name;
    double x0, x1;
  } kCases[] = {{"running far past the right edge", 72, 1e6},
                {"starting past the right edge", 5000, 5100},
                {"starting far left of the page", -1e6, 100}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    Model m;
    ZQPdfPage *page = m.addPage(kWidth, 792);
    m.add(page, c.x0, 100, c.x1, 112, L"far away");
    page->frameTexts.push_back(wordtest::makeText(c.x0, 300, c.x1, 312, L"frame"));
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const std::vector<const RtfParagraph *> runs = textRuns(doc.textBlocks[0].get());
    ASSERT_FALSE(runs.empty());
    const double left = runs[0]->indent * kCm, right = kWidth - runs[0]->rightIndent * kCm;
    EXPECT_GE(left, 0);
    EXPECT_LE(left + runs[0]->firstIndent * kCm, kWidth);
    EXPECT_LE(right, kWidth + 0.1);
    EXPECT_GE(right - left, 1);
    ASSERT_EQ(doc.textFrames.size(), 1u);
    const RtfTextFrame &frame = *doc.textFrames[0];
    EXPECT_GE(frame.left, 0);
    EXPECT_GT(frame.width, 0);
    EXPECT_LE((frame.left + frame.width) * kCm, kWidth + 0.1);
  }
}

TEST(ExportRtf, SecondPageMeasuresFromItsTop) {
  Model m;
  m.add(m.addPage(), 72, 700, 300, 712, L"end");
  m.add(m.addPage(), 72, 25, 300, 37, L"top");
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const std::vector<double> baselines = baselinesOf(doc.textBlocks[1].get());
  ASSERT_EQ(baselines.size(), 1u);
  EXPECT_NEAR(baselines[0], 35, 0.1);
  // The first page's last run keeps no paragraph mark.
  EXPECT_FALSE(doc.textBlocks[0]->paragraphs.back()->parAfter);
}

TEST(ExportRtf, OneSectionPerLayoutWithItsColumns) {
  Model m;
  ZQPdfPage *page = m.addPage(612, 792);
  m.add(page, 72, 60, 540, 80, L"Heading");
  for (int r = 0; r < 2; ++r) {
    double y = 100 + r * 10;
    m.add(page, 72, y, 200, y + 12, L"a" + std::to_wstring(r));
    m.add(page, 250, y + 1, 400, y + 13, L"b" + std::to_wstring(r));
    m.add(page, 420, y + 2, 540, y + 14, L"c" + std::to_wstring(r));
  }
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const RtfTextBlock *block = doc.textBlocks[0].get();
  auto runs = textRuns(block);
  ASSERT_EQ(runs.size(), 7u);
  std::vector<std::wstring> order;
  for (const RtfParagraph *p : runs)
    order.push_back(p->text);
  EXPECT_EQ(order, (std::vector<std::wstring>{L"Heading ", L"a0 ", L"a1 ", L"b0 ", L"b1 ", L"c0 ", L"c1 "}));
  // The heading shares the page's section; the columns open one at the paragraph
  // before the first column's text (the blank line above it, where there is one).
  std::vector<std::string> prefixes;
  for (const auto &p : block->paragraphs)
    if (!p->prefix.empty())
      prefixes.push_back(p->prefix);
  EXPECT_EQ(prefixes, std::vector<std::string>{
                          "\\sect\\sectd\\sbknone \\cols3\\colsx0\\colno1\\colw5000\\colno2\\colw3400\\colno3\\colw3840"});
  for (const auto &p : block->paragraphs) {
    if (p.get() == runs[1])
      break;
    EXPECT_TRUE(p.get() != runs[0] || p->prefix.empty());
  }
  for (int k = 2; k < 7; ++k)
    EXPECT_EQ(runs[k]->prefix, "") << k;
  // Column breaks before the first text of every later column.
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(runs[k]->columnBefore, k == 3 || k == 5) << k;
  // The first column starts at the page's edge (no section margin, which LibreOffice
  // ignores after the first section); later ones indent from their own left edge.
  EXPECT_FLOAT_EQ(runs[1]->indent, float(72 / kCm));
  EXPECT_FLOAT_EQ(runs[3]->indent, 0);
}

TEST(ExportRtf, SectionMovesOnWhenTheFirstTextHasNoWords) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 100, 290, 112, L"")->text = "x";  // a text without words
  m.add(page, 320, 101, 540, 113, L"right");
  m.add(page, 72, 110, 290, 122, L"left");
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  auto runs = textRuns(doc.textBlocks[0].get());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->text, L"left ");
  // The columns open with the page's first paragraph, a blank line above "left".
  const RtfTextBlock *block = doc.textBlocks[0].get();
  EXPECT_NE(block->paragraphs[0]->prefix.find("\\cols2"), std::string::npos);
  for (size_t k = 1; k < block->paragraphs.size(); ++k)
    EXPECT_EQ(block->paragraphs[k]->prefix, "") << k;
}

TEST(ExportRtf, HyperlinkRuns) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfLink goTo;
  goTo.kind = ZQPdfLink::kGoTo;
  ZQPdfLink uri;
  uri.kind = ZQPdfLink::kUri;
  uri.uri = "https://example.org/a?b=1";
  page->links = {goTo, uri};
  ZQPdfText *t = m.add(page, 72, 0, 300, 12, L"none goto uri far");
  t->words[1].linkIndex = 0;
  t->words[2].linkIndex = 1;
  t->words[3].linkIndex = 7;
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  auto runs = textRuns(doc.textBlocks[0].get());
  ASSERT_EQ(runs.size(), 4u);
  struct Expect {
    bool hyperlink;
    std::string url;
  } expected[] = {{false, ""}, {false, ""}, {true, "https://example.org/a?b=1"}, {false, ""}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(runs[k]->hyperlink, expected[k].hyperlink) << k;
    EXPECT_EQ(runs[k]->url, expected[k].url) << k;
  }
}

TEST(ExportRtf, FreeTextWordsBecomeFrames) {
  Model m;
  m.pdf->addColor(0x0000FF);
  ZQPdfPage *page = m.addPage();
  ZQPdfText *t = m.add(page, 100, 100, 110, 300, L"up down side");
  t->color = 0x0000FF;
  for (size_t k = 0; k < t->words.size(); ++k) {
    ZQPdfSubText &w = t->words[k];
    w.xMin = 100;
    w.xMax = 150;
    w.yMin = 100 + k * 60;
    w.yMax = w.yMin + 50;
    w.color = 0;  // the frame takes the text's colour
  }
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  EXPECT_TRUE(doc.textBlocks[0]->paragraphs.empty());
  ASSERT_EQ(doc.textFrames.size(), 3u);
  const wchar_t *texts[] = {L"up", L"down", L"side"};
  for (int k = 0; k < 3; ++k) {
    const RtfTextFrame &f = *doc.textFrames[k];
    EXPECT_EQ(f.paragraph->text, texts[k]);
    EXPECT_EQ(f.paragraph->color, 1);
    EXPECT_EQ(f.paragraph->size, 20);
    EXPECT_EQ(f.textFlow, 0);
    EXPECT_DOUBLE_EQ(f.left, 100 / kCm);
    EXPECT_DOUBLE_EQ(f.top, (100 + k * 60) / kCm);
    EXPECT_DOUBLE_EQ(f.width, 50 / kCm);  // wider than an em per character: kept
    EXPECT_DOUBLE_EQ(f.height, 50 / kCm);
  }
}

// Every frame leaves its word room to run on in a wider font (an em per character), up to the
// page's edge: a word processor breaks a word that does not fit its box into letters. (Lines
// read turned are frames of whole lines: TurnedLinesTest.)
TEST(ExportRtf, FrameWordsHaveRoomToRunOn) {
  struct Case {
    const char *name;
    int rotation;
    double xMin, yMin, xMax, yMax;  // the word's box; 4 characters of 5 points: room 20
    int flow;
    double left, top, right, bottom;  // the frame's box, points
  } cases[] = {
      {"across", 0, 100, 100, 104, 108, 0, 100, 100, 120, 108},
      {"across, at the page's right edge", 0, 600, 100, 604, 108, 0, 600, 100, 612, 108},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    // A narrow text box makes the text free; the frame follows its word's box.
    ZQPdfText *t = m.add(page, c.xMin, c.yMin, c.xMin + 1, c.yMax, L"word");
    ZQPdfSubText &w = t->words[0];
    w.xMin = c.xMin;
    w.yMin = c.yMin;
    w.xMax = c.xMax;
    w.yMax = c.yMax;
    w.fontSize = 5;
    w.rotation = c.rotation;
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    ASSERT_EQ(doc.textFrames.size(), 1u) << c.name;
    const RtfTextFrame &f = *doc.textFrames[0];
    EXPECT_EQ(f.textFlow, c.flow) << c.name;
    EXPECT_NEAR(f.left, c.left / kCm, 1e-9) << c.name;
    EXPECT_NEAR(f.top, c.top / kCm, 1e-9) << c.name;
    EXPECT_NEAR(f.width, (c.right - c.left) / kCm, 1e-9) << c.name;
    EXPECT_NEAR(f.height, (c.bottom - c.top) / kCm, 1e-9) << c.name;
  }
}

// A picture reaching the paper's bottom or right edge would start another page.
TEST(ExportRtf, PicturesEndInsideThePage) {
  struct Case {
    double start, extent, expected;
  } cases[] = {
      {0, 792, 791.5},    // a page-sized background
      {692, 100, 99.5},   // reaching the edge
      {600, 300, 191.5},  // running off the page
      {100, 200, 200},    // inside: unchanged
      {792, 10, 10},      // starting beyond the page: left as it is
  };
  for (bool across : {false, true}) {
    for (const Case &c : cases) {
      Model m;
      // The page is as wide as it is high, so both edges take the same cases.
      ZQPdfPage *page = m.addPage(792, 792);
      auto *image = new ZQPdfImage();
      (across ? image->x : image->y) = c.start;
      (across ? image->width : image->height) = c.extent;
      (across ? image->height : image->width) = 100;
      page->images.push_back(image);
      RtfDocument doc;
      buildRtfDocument(m.pdf.get(), doc);
      ASSERT_EQ(doc.pictures.size(), 1u);
      const RtfPicture &p = *doc.pictures[0];
      EXPECT_NEAR(across ? p.width : p.height, c.expected / 28.346, 1e-6) << across << " " << c.start << " " << c.extent;
      EXPECT_NEAR(across ? p.height : p.width, 100 / 28.346, 1e-6);
    }
  }
}

TEST(ExportRtf, ElementsOfAPageInOrder) {
  Model m;
  ZQPdfPage *page = m.addPage();
  auto *image = new ZQPdfImage();
  image->x = 28.346;
  image->y = 56.692;
  image->width = 283.46;
  image->height = 141.73;
  image->pngPath = "/tmp/none.png";
  page->images.push_back(image);
  ZQPdfGraphicPath path;
  path.kind = 2;
  path.lineWidth = 1.5;
  path.red = 10;
  path.green = 20;
  path.blue = 30;
  ZQPdfPathSegment seg;
  seg.x0 = 1;
  seg.y0 = 2;
  seg.x1 = 3;
  seg.y1 = 4;
  seg.kind = ZQPdfPathSegment::kCurve;
  for (int k = 0; k < 8; ++k)
    seg.curvePoints[k] = k + 0.5;
  seg.red = 7;
  path.segments.push_back(seg);
  page->graphicPaths.push_back(path);
  m.add(page, 72, 0, 300, 12, L"flow");
  m.add(page, 500, 100, 504, 200, L"free");
  ZQPdfTable table;
  table.x = 50;
  table.y = 400;
  table.width = 200;
  table.height = 40;
  table.cells.emplace_back();
  page->tables.push_back(table);

  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  std::vector<int> types;
  for (const auto &e : doc.elementOrder)
    types.push_back(e.second);
  // The table lies below the flow text with nothing beside it: it goes on the flow, which
  // goes on after it in a block of its own, before the page's pictures and shapes.
  EXPECT_EQ(types, (std::vector<int>{RtfDocument::TextBlockType, RtfDocument::TableType,
                                     RtfDocument::TextBlockType, RtfDocument::PictureType,
                                     RtfDocument::ShapeType, RtfDocument::TextFrameType,
                                     RtfDocument::TextBlockType}));
  const RtfPicture &p = *doc.pictures[0];
  EXPECT_EQ(p.pngPath, "/tmp/none.png");
  EXPECT_DOUBLE_EQ(p.x, 1);
  EXPECT_DOUBLE_EQ(p.y, 2);
  EXPECT_DOUBLE_EQ(p.width, 10);
  EXPECT_DOUBLE_EQ(p.height, 5);
  const RtfShape &s = *doc.shapes[0];
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.lineWidth, 1.5);
  EXPECT_EQ(s.red * 10000 + s.green * 100 + s.blue, 102030);
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0].x1, 3);
  EXPECT_EQ(s.segments[0].y1, 4);
  EXPECT_EQ(s.segments[0].curve[7], 7.5);
  EXPECT_EQ(s.segments[0].kind, 1);
  EXPECT_EQ(s.segments[0].red, 7);
  EXPECT_EQ(s.segments[0].green, 255);
  const RtfTable &rt = *doc.tables[0];
  EXPECT_EQ(rt.left, 1000);
  EXPECT_EQ(rt.top, 8000);
  EXPECT_EQ(rt.right, 5000);
  EXPECT_EQ(rt.bottom, 8800);
}

// A table of one text per cell at the cells' top left.
struct TableCase {
  std::vector<int> rows;
  std::vector<size_t> cellsPerRow;
};

TEST(ExportRtf, TableRowsFollowCellRowNumbers) {
  TableCase cases[] = {
      {{1, 1, 2, 2}, {2, 2}},
      {{1, 1, 3}, {2, 1}},
      {{1, 2, 2, 2, 5}, {1, 3, 1}},
      {{0, 0, 1}, {2, 1}},  // a first cell of row 0 still gets a row
  };
  for (const TableCase &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table;
    table.x = 100;
    table.y = 100;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      ZQPdfTableCell cell;
      cell.row = c.rows[k];
      cell.x0 = 100 + k * 50;
      cell.x1 = cell.x0 + 50;
      cell.width = 50;
      cell.mergeFirst = k == 0;
      cell.mergeNext = k == 1;
      table.cells.push_back(cell);
    }
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const RtfTable &rt = *doc.tables[0];
    ASSERT_EQ(rt.rows.size(), c.cellsPerRow.size());
    for (size_t r = 0; r < rt.rows.size(); ++r)
      EXPECT_EQ(rt.rows[r]->cells.size(), c.cellsPerRow[r]);
    const RtfCell &first = *rt.rows[0]->cells[0];
    EXPECT_EQ(first.cellx, 1000);  // right edge 150 points, table left 100 points
    EXPECT_EQ(first.width, 1000);
    EXPECT_EQ(first.widthType, 3);
    EXPECT_TRUE(first.vmergeFirst);
    EXPECT_FALSE(first.vmerge);
  }
}

TEST(ExportRtf, TableCellLeftEdgeInTwips) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTable table;
  table.x = 100;
  ZQPdfTableCell cell;
  cell.x0 = 100;
  cell.x1 = 250;
  cell.width = 150;
  table.cells.push_back(cell);
  page->tables.push_back(table);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  EXPECT_EQ(doc.tables[0]->rows[0]->cells[0]->cellx, 3000);
}

TEST(ExportRtf, TextsOfATableCell) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTableCell cell;
  cell.x0 = 100;
  cell.y0 = 100;
  cell.x1 = 300;
  cell.y1 = 200;
  // First line 25 points below the cell top; a second text on the same line;
  // a new line 15 points lower.
  ZQPdfText *a = wordtest::makeText(110, 125, 150, 137, L"A");
  ZQPdfText *b = wordtest::makeText(160, 125, 200, 137, L"B");
  ZQPdfText *c = wordtest::makeText(104, 152, 150, 164, L"C");
  RtfDocument doc;
  const RtfCell &rc = buildOneCellTable(m, page, cell, {a, b, c}, doc, {tableRule(100, 100, 300, 100)});
  ASSERT_EQ(rc.paragraphs.size(), 5u);
  for (const auto &p : rc.paragraphs)
    EXPECT_TRUE(p->inTable);
  const RtfParagraph &blank1 = *rc.paragraphs[0];
  const RtfParagraph &runA = *rc.paragraphs[1];
  const RtfParagraph &runB = *rc.paragraphs[2];
  const RtfParagraph &blank2 = *rc.paragraphs[3];
  const RtfParagraph &runC = *rc.paragraphs[4];
  EXPECT_TRUE(blank1.blank);
  EXPECT_DOUBLE_EQ(blank1.lineSpacing, blank(10));
  // B sits on A's line at a tab stop 60 points from the cell's left edge.
  EXPECT_EQ(runA.text, L"A");
  // The gap of 25 points less the cell's top border of 0.75: one blank of 10, then the rest.
  EXPECT_DOUBLE_EQ(runA.lineSpacing, float(-(14.25 + 12) / kCm));
  EXPECT_EQ(runA.tabStops, std::vector<int>{1200});
  EXPECT_TRUE(runB.tabBefore);
  EXPECT_TRUE(runC.tabStops.empty());
  EXPECT_FALSE(runC.tabBefore);
  EXPECT_TRUE(runA.pardPlain);
  EXPECT_FLOAT_EQ(runA.indent, float(10 / kCm));
  EXPECT_FALSE(runB.pardPlain);
  EXPECT_EQ(runB.lineSpacing, runA.lineSpacing);
  EXPECT_TRUE(runB.parAfter);
  EXPECT_TRUE(blank2.blank);
  EXPECT_DOUBLE_EQ(blank2.lineSpacing, blank(15));
  EXPECT_TRUE(runC.pardPlain);
  EXPECT_FLOAT_EQ(runC.indent, float(4 / kCm));
  EXPECT_DOUBLE_EQ(runC.lineSpacing, -12 / kCm);
  EXPECT_FALSE(runC.parAfter);
  // Table texts stay out of the flow.
  EXPECT_TRUE(textRuns(doc.textBlocks[0].get()).empty());
}

// A cell of one row keeps its lines within the row's height where their glyph boxes are
// taller than the row, but never sets a line below 0.8 of its glyph box (exact line heights
// cut glyphs off); an earlier line leaves the later ones that least height.
TEST(ExportRtf, CellLinesKeepWithinTheRow) {
  struct Case {
    const char *name;
    double y1; // the cell's bottom (top at 100)
    double topRule; // width of the rule over the cell, 0 for none
    double first, second; // expected line heights in points
  };
  // Two lines with glyph boxes 99..113 and 114..128: 14 points each, a point apart.
  // A row is as tall as its top border and its lines: under a rule 0.75 points wide
  // the room of a cell ends that much above its bottom.
  const Case cases[] = {
      {"room for both", 140, 0.75, 14, 15},
      {"the row ends inside the second line", 127, 0.75, 14, 12.25},
      {"the row ends inside the first line", 112, 0.75, 11.2, 11.2},
      {"no rule over the row", 127, 0, 14, 13},
      {"no rule, the row ends inside the first line", 112, 0, 11.2, 11.2},
      // The first line gives way to leave the second its least height (0.8 of 14).
      {"a rule of 2 points", 127, 2, 13.8, 11.2},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTableCell cell;
    cell.x0 = 100;
    cell.y0 = 100;
    cell.x1 = 300;
    cell.y1 = c.y1;
    ZQPdfText *a = wordtest::makeText(100, 99, 150, 113, L"A");
    ZQPdfText *b = wordtest::makeText(100, 114, 150, 128, L"B");
    RtfDocument doc;
    std::vector<ZQPdfTableRule> rules;
    if (c.topRule > 0)
      rules.push_back(tableRule(100, 100, 300, 100, c.topRule));
    const RtfCell &rc = buildOneCellTable(m, page, cell, {a, b}, doc, rules);
    std::vector<double> heights;
    for (const auto &p : rc.paragraphs)
      if (!p->blank) heights.push_back(-p->lineSpacing * kCm);
    ASSERT_EQ(heights.size(), 2u) << c.name;
    EXPECT_NEAR(heights[0], c.first, 0.01) << c.name;
    EXPECT_NEAR(heights[1], c.second, 0.01) << c.name;
  }
}

// A row of figures read as one text line goes word by word into the cells that hold the
// words; the later part of a cell split at a grid line writes no text of its own and is left
// out where it would cover another cell of its row; a text's indent leaves it room in its cell.
TEST(ExportRtf, TableTextsStayInTheirCells) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTable table;
  table.x = 100;
  table.y = 100;
  // Row 1: a title cell over the whole width, split at the grid line below it.
  ZQPdfTableCell title = cellAt(1, 100, 400, 100, 120);
  title.mergeFirst = true;
  ZQPdfText *heading = wordtest::makeText(110, 105, 200, 117, L"Title");
  title.texts.push_back(heading);
  table.cells.push_back(title);
  ZQPdfTableCell titleRest = cellAt(2, 100, 400, 120, 150);
  titleRest.mergeNext = true;
  titleRest.texts.push_back(heading);
  // Row 2: three cells; one text line runs over all three, right-aligned figures.
  ZQPdfText *figures = wordtest::makeText(160, 130, 370, 142, L"10 20 30");
  ZQPdfTableCell left = cellAt(2, 100, 200, 120, 150);
  left.texts.push_back(figures);
  table.cells.push_back(titleRest);
  table.cells.push_back(left);
  table.cells.push_back(cellAt(2, 200, 300, 120, 150));
  table.cells.push_back(cellAt(2, 300, 400, 120, 150));
  for (ZQPdfText *t : {heading, figures}) {
    t->inTable = true;
    page->tableTexts.push_back(t);
  }
  page->tables.push_back(table);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const RtfTable &rt = *doc.tables[0];
  ASSERT_EQ(rt.rows.size(), 2u);
  // The title is one cell merged over the three columns, its text in the first part.
  ASSERT_EQ(rt.rows[0]->cells.size(), 3u);
  EXPECT_EQ(rt.rows[0]->cells[0]->paragraphs.size(), 1u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rt.rows[0]->cells[k]->mergeFirst, k == 0) << k;
    EXPECT_EQ(rt.rows[0]->cells[k]->merge, k > 0) << k;
    EXPECT_EQ(rt.rows[0]->cells[k]->cellx, rt.rows[1]->cells[k]->cellx) << k;
  }
  ASSERT_EQ(rt.rows[1]->cells.size(), 3u);  // the title's later part is left out
  int lastCellx = 0;
  const wchar_t *expected[] = {L"10 ", L"20 ", L"30 "};
  for (size_t k = 0; k < 3; ++k) {
    const RtfCell &cell = *rt.rows[1]->cells[k];
    EXPECT_GT(cell.cellx, lastCellx);
    lastCellx = cell.cellx;
    std::vector<std::wstring> texts;
    for (const auto &p : cell.paragraphs)
      if (!p->blank)
        texts.push_back(p->text);
    EXPECT_EQ(texts, std::vector<std::wstring>{expected[k]}) << k;
  }
  // "10" spans x 160 to 230 in a cell from 100 to 200: its indent of 60 points would run it
  // past the cell's right edge, so it is cut to leave a point and 5 % of its width:
  // 100 - 70 - 4.5 = 25.5 points.
  const RtfParagraph *first = nullptr;
  for (const auto &p : rt.rows[1]->cells[0]->paragraphs)
    if (!p->blank)
      first = p.get();
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(first->indent, float(25.5 / kCm));
}

// Every word of every text reaches the document exactly once, as a flow run
// or a frame, whatever the layout analysis made of the page.
TEST(ExportRtf, NoWordIsLostOrRepeated) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(0, 560), w(1, 250), y(0, 760), h(2, 30);
    Model m;
    std::vector<std::wstring> expected;
    int n = 0;
    for (int p = 0; p < 2; ++p) {
      ZQPdfPage *page = m.addPage();
      int count = 20 + static_cast<int>(rng() % 120);
      for (int k = 0; k < count; ++k) {
        double x0 = std::floor(x(rng) / 4) * 4, y0 = std::floor(y(rng) / 3) * 3;
        double x1 = x0 + std::floor(w(rng)), y1 = y0 + std::floor(h(rng));
        std::wstring a = L"w" + std::to_wstring(n++), b = L"w" + std::to_wstring(n++);
        m.add(page, x0, y0, x1, y1, a + L" " + b);
        expected.push_back(a);
        expected.push_back(b);
      }
    }
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    std::vector<std::wstring> found;
    for (const auto &block : doc.textBlocks)
      for (const RtfParagraph *r : textRuns(block.get()))
        // The trailing space, which a word before a tab does without.
        found.push_back(!r->text.empty() && r->text.back() == L' ' ? r->text.substr(0, r->text.size() - 1) : r->text);
    for (const auto &f : doc.textFrames)
      found.push_back(f->paragraph->text);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, expected);
  }
}

TEST(ExportRtf, WritesTheFileOrReportsFailure) {
  testsupport::TempDir dir;
  Model m;
  m.add(m.addPage(), 72, 72, 300, 84, L"Hello world");
  m.pdf->outputPath = dir.file("out.doc");
  EXPECT_EQ(exportRtf(m.pdf.get()), 0);
  std::string rtf = testsupport::readFile(dir.file("out.doc"));
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("{Hello}"), std::string::npos);
  EXPECT_NE(rtf.find("{world }"), std::string::npos);
  EXPECT_NE(rtf.find("\\paperw12241\\paperh15842"), std::string::npos);

  Model unwritable;
  unwritable.addPage();
  unwritable.pdf->outputPath = dir.file("missing/folder/out.doc");
  EXPECT_EQ(exportRtf(unwritable.pdf.get()), -1);
  EXPECT_EQ(exportRtf(nullptr), -1);

  Model empty;  // no pages: the header and tables only
  empty.pdf->outputPath = dir.file("empty.doc");
  EXPECT_EQ(exportRtf(empty.pdf.get()), 0);
  EXPECT_NE(testsupport::readFile(dir.file("empty.doc")).find("{\\fonttbl{\\f0 Arial}}"), std::string::npos);
}

// The written file as a word processor reads it.
TEST(ExportRtf, OfficeSuiteReadsTheWords) {
  ASSERT_TRUE(testsupport::officeInstalled("writer"));
  testsupport::TempDir dir;
  Model m;
  ZQPdfPage *page = m.addPage();
  m.add(page, 72, 60, 540, 80, L"Quarterly Heading");
  for (int r = 0; r < 3; ++r) {
    double yy = 100 + r * 10;
    m.add(page, 72, yy, 290, yy + 12, L"leftcol" + std::to_wstring(r));
    m.add(page, 320, yy + 1, 540, yy + 13, L"rightcol" + std::to_wstring(r));
  }
  m.add(page, 560, 300, 566, 400, L"sideways");
  m.add(m.addPage(), 72, 72, 300, 84, L"Secondpage");
  m.pdf->outputPath = dir.file("doc.doc");
  ASSERT_EQ(exportRtf(m.pdf.get()), 0);
  std::string cmd = "cd '" + dir.path() + "' && HOME='" + dir.path() +
                    "' timeout 600 soffice -env:UserInstallation=file://" + dir.path() +
                    "/profile --headless --convert-to txt:Text --outdir '" + dir.path() +
                    "' doc.doc >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string text = testsupport::readFile(dir.file("doc.txt"));
  // Plain-text export leaves text frames out, so only flow words are looked for.
  for (const char *word : {"Quarterly", "Heading", "leftcol0", "leftcol2", "rightcol0", "rightcol2",
                           "Secondpage"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

}  // namespace

// Words after the first of a cell's line start at tab stops where the PDF has them
// (twips from the cell's left edge), stops go to the line's first run, and the space
// before a tabbed word is dropped.
TEST(ExportRtf, CellWordsStartAtTheirTabStops) {
  struct WordBox {
    double x0, x1;
    bool spaceAfter;
  };
  struct StopCase {
    const char *name;
    std::vector<WordBox> words;
    std::vector<int> stops;        // of the line's first run
    std::vector<bool> tabBefore;   // per run
  };
  // The cell runs from 100 to 300 points.
  const StopCase cases[] = {
      {"words at their places", {{110, 130, true}, {160, 180, true}, {200, 230, true}}, {1200, 2000}, {false, true, true}},
      {"glued words keep together", {{110, 130, false}, {130, 150, true}, {200, 230, true}}, {2000}, {false, false, true}},
      // The line must end a point and 5 % of its width inside the cell: the last word's
      // stop moves left from 280 to 278 points, and the word of 20 points ends at 298.
      {"line ending at the right edge", {{110, 130, true}, {280, 300, true}}, {3560}, {false, true}},
      // The stop holds the words after it: 50 points of them end 3.5 points inside.
      {"two words ending at the right edge", {{110, 130, true}, {250, 270, false}, {270, 300, true}}, {2930},
       {false, true, false}},
      // A gap of 1.5 points after a word 40 points wide: the word set 5 % wider would pass
      // the stop, and its tab would jump to the next word's stop.
      {"gap too narrow for a wider font", {{110, 150, true}, {151.5, 170, true}, {200, 230, true}}, {2000},
       {false, false, true}},
      // A word starting where the one before starts (an overstruck word) gets no stop.
      {"stop not right of the indent", {{110, 130, true}, {110.5, 140, true}}, {}, {false, false}},
  };
  for (const StopCase &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTableCell cell = cellAt(1, 100, 300, 100, 130);
    ZQPdfText *t = wordtest::makeText(c.words.front().x0, 105, c.words.back().x1, 117, L"");
    for (const WordBox &b : c.words) {
      ZQPdfSubText w;
      w.xMin = b.x0;
      w.xMax = b.x1;
      w.yMin = 105;
      w.yMax = 117;
      w.wideText = L"w";
      w.text = "w";
      w.fontName = "Arial";
      w.fontSize = 10;
      w.fontBreakAfter = !b.spaceAfter;
      t->words.push_back(w);
      t->wideText += L"w ";
    }
    RtfDocument doc;
    const RtfCell &rc = buildOneCellTable(m, page, cell, {t}, doc);
    ASSERT_EQ(rc.paragraphs.size(), c.words.size()) << c.name;
    EXPECT_EQ(rc.paragraphs[0]->tabStops, c.stops) << c.name;
    for (size_t k = 0; k < c.words.size(); ++k) {
      EXPECT_EQ(rc.paragraphs[k]->tabBefore, c.tabBefore[k]) << c.name << " run " << k;
      // A run followed by a tabbed word ends without its space.
      const bool nextTabbed = k + 1 < c.words.size() && c.tabBefore[k + 1];
      const std::wstring expected = c.words[k].spaceAfter && !nextTabbed ? L"w " : L"w";
      EXPECT_EQ(rc.paragraphs[k]->text, expected) << c.name << " run " << k;
    }
  }
}

// Each row is at least as tall as on the page, measured to the next row's top, so
// that rows do not drift up; the last row ends at its cells' bottom.
TEST(ExportRtf, RowsKeepTheirHeightOnThePage) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTable table;
  table.x = 100;
  table.y = 100;
  const double tops[] = {100, 120, 150.5};
  const double bottoms[] = {119.5, 150.5, 175};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 2; ++k) {
      table.cells.push_back(cellAt(r + 1, 100 + 50 * k, 150 + 50 * k, tops[r], bottoms[r]));
    }
  page->tables.push_back(table);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const RtfTable &rt = *doc.tables[0];
  ASSERT_EQ(rt.rows.size(), 3u);
  EXPECT_EQ(rt.rows[0]->height, 400);
  EXPECT_EQ(rt.rows[1]->height, 610);
  EXPECT_EQ(rt.rows[2]->height, 490);
}

// A table's box reaches past the table for the paragraph after it and grows with its text; a box
// that would pass the paper's foot (a page cropped close under its table) ends half a point
// inside the paper at its full height and does not grow, or LibreOffice moves it up.
TEST(ExportRtf, TableBoxesEndInsideThePaper) {
  struct Case {
    const char *name;
    double bottom;  // the table's foot, points, on a page 400 high
    int boxBottom;  // twips
    bool grows;
  } cases[] = {
      {"clear of the foot", 300, 6300, true},
      {"sixteen points over the foot", 384, 7680 + 300, true},
      {"two points over the foot", 398, 7990, false},
      {"past the foot", 420, 7990, false},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage(300, 400);
    ZQPdfTable table;
    table.x = table.y = 100;
    table.width = 100;
    table.height = c.bottom - 100;
    table.cells = {cellAt(1, 100, 200, 100, c.bottom)};
    page->tables.push_back(table);
    // A text beside it keeps the table in its box.
    m.add(page, 220, 150, 280, 162, L"beside");
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    ASSERT_EQ(doc.tables.size(), 1u) << c.name;
    const std::string rtf = doc.tables[0]->toRtf();
    EXPECT_NE(rtf.find("\\shptop2000\\"), std::string::npos) << c.name;
    EXPECT_NE(rtf.find("\\shpbottom" + std::to_string(c.boxBottom) + "\n"), std::string::npos)
        << c.name << ": " << rtf.substr(0, 80);
    EXPECT_NE(rtf.find(std::string("fFitShapeToText}{\\sv ") + (c.grows ? "1" : "0")), std::string::npos)
        << c.name;
  }
}

// A table with nothing beside it goes on the flow between the paragraphs above and below
// it, at its place: a word processor's text reads, edits and flows round it in order; below
// columns, after a section of one column opens. One with a text beside it, or beside another
// table, floats in its box.
TEST(ExportRtf, TablesOnTheFlowWhereNothingIsBeside) {
  struct Case {
    const char *name;
    bool textBeside;
    bool tableBeside;
    bool columnsAbove;
    const char *picture;  // none, "shading" in the table, or the page's "background"
    bool inFlow;
  } cases[] = {
      {"alone across its lines", false, false, false, nullptr, true},
      {"below two columns", false, false, true, nullptr, true},
      {"a text beside it", true, false, false, nullptr, false},
      {"another table beside it", false, true, false, nullptr, false},
      {"its shading drawn as a picture", false, false, false, "shading", false},
      {"on the page's background", false, false, false, "background", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    ZQPdfPage *page = m.addPage(300, 400);
    if (c.columnsAbove) {
      // Lines of two columns, each a little lower than the one beside it.
      for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 2; ++col)
          m.add(page, col ? 160 : 20, 40 + r * 10 + col, col ? 280 : 140, 52 + r * 10 + col, L"above");
    } else {
      m.add(page, 20, 40, 200, 52, L"above");
    }
    m.add(page, 20, 200, 200, 212, L"below");
    if (c.textBeside)
      m.add(page, 220, 110, 280, 122, L"beside");
    ZQPdfTable table;
    table.x = table.y = 100;
    table.width = 100;
    table.height = 50;
    table.cells = {cellAt(1, 100, 200, 100, 150)};
    page->tables.push_back(table);
    if (c.tableBeside) {
      table.x = 220;
      table.width = 60;
      table.cells = {cellAt(1, 220, 280, 100, 150)};
      page->tables.push_back(table);
    }
    if (c.picture) {
      // The shading of the table's top half, or a picture of the whole page.
      const bool shading = std::string(c.picture) == "shading";
      auto *image = new ZQPdfImage();
      image->x = shading ? 100 : 0;
      image->y = shading ? 100 : 0;
      image->width = shading ? 100 : 300;
      image->height = shading ? 25 : 400;
      image->pngPath = "/tmp/none.png";
      page->images.push_back(image);
    }
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const std::string rtf = doc.toRtf();
    const size_t above = rtf.find("above"), row = rtf.find("\\trowd"), below = rtf.find("below");
    ASSERT_NE(row, std::string::npos);
    EXPECT_EQ(rtf.find("\\shptxt") == std::string::npos, c.inFlow) << rtf;
    if (!c.inFlow)
      continue;
    EXPECT_LT(above, row);
    EXPECT_LT(row, below);
    // The table ends before what follows: the page's shapes go in the next paragraph.
    EXPECT_EQ(rtf.find("\\pard", rtf.rfind("\\row")), rtf.rfind("\\row") + 4) << rtf;
    // Its row starts at the table's left, its cell's edge measured from the margin.
    EXPECT_NE(rtf.find("\\trleft2000"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\cellx4000"), std::string::npos) << rtf;
    // A blank line reaches from the line above down to the table's top.
    const size_t blank = rtf.find("\\slmult0 \\ql{\\f0\\fs18\\par}", rtf.rfind("above", row));
    EXPECT_LT(blank, row) << rtf;
    const size_t section = rtf.find("\\sect\\sectd\\sbknone \\pard", rtf.rfind("above", row));
    EXPECT_EQ(section < row, c.columnsAbove) << rtf;
    if (c.columnsAbove) {
      EXPECT_NE(rtf.find("\\cols2"), std::string::npos) << rtf;
    }
  }
}

// A table at (100, 100), 200 points wide: a head over both columns down to 120, and a row of
// two cells of 100 points from 120 to bottom.
ZQPdfTable headOverTwoCells(double bottom) {
  ZQPdfTable table;
  table.x = table.y = 100;
  table.width = 200;
  table.height = bottom - 100;
  ZQPdfTableCell head = cellAt(1, 100, 300, 100, 120);
  head.columnSpan = 2;
  table.cells = {head, cellAt(2, 100, 200, 120, bottom), cellAt(2, 200, 300, 120, bottom)};
  return table;
}

// A cell over several columns is one cell merged across them: a part per column ending at that
// column's edge, as the cells of the rows under it do, its text in the first part, its borders
// on the parts along its sides. Merged over rows too, every part carries both merges.
TEST(ExportRtf, ACellOverSeveralColumnsIsMergedAcrossThem) {
  for (bool down : {false, true}) {
    SCOPED_TRACE(down ? "over two rows too" : "over one row");
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table = headOverTwoCells(140);
    ZQPdfText *head = wordtest::makeText(170, 104, 230, 116, L"Head");
    head->inTable = true;
    page->tableTexts.push_back(head);
    table.cells[0].texts.push_back(head);
    if (down) {
      // The head reaches down to 140 over both columns; the row under it is a single column wide.
      table.cells[0].mergeFirst = true;
      table.cells[0].rowSpan = 2;
      ZQPdfTableCell rest = table.cells[0];
      rest.row = 2;
      rest.y0 = 120;
      rest.y1 = 140;
      rest.mergeFirst = false;
      rest.mergeNext = true;
      rest.texts.clear();
      table.cells = {table.cells[0], rest, cellAt(3, 100, 200, 140, 160), cellAt(3, 200, 300, 140, 160)};
    }
    table.rules = {tableRule(100, 100, 300, 100), tableRule(100, 100, 100, 120), tableRule(300, 100, 300, 120),
                   tableRule(100, 120, 300, 120)};
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const RtfTable &rt = *doc.tables[0];
    ASSERT_EQ(rt.rows.size(), down ? 3u : 2u);
    const RtfRow &top = *rt.rows[0];
    ASSERT_EQ(top.cells.size(), 2u);
    const RtfRow &under = *rt.rows.back();
    ASSERT_EQ(under.cells.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      const RtfCell &part = *top.cells[k];
      EXPECT_EQ(part.cellx, under.cells[k]->cellx) << k;
      EXPECT_EQ(part.width, 2000) << k;
      EXPECT_EQ(part.mergeFirst, k == 0) << k;
      EXPECT_EQ(part.merge, k == 1) << k;
      EXPECT_EQ(part.vmergeFirst, down) << k;
      EXPECT_EQ(part.propertiesRtf().rfind(k == 0 ? (down ? "\\clmgf\\clvmgf" : "\\clmgf\\clvertalt")
                                                  : (down ? "\\clmrg\\clvmgf" : "\\clmrg\\clvertalt"), 0),
                0u)
          << part.propertiesRtf();
      if (down) {
        const RtfCell &lower = *rt.rows[1]->cells[k];
        EXPECT_TRUE(lower.vmerge && lower.mergeFirst == (k == 0) && lower.merge == (k == 1)) << k;
      }
    }
    std::vector<std::wstring> first;
    for (const RtfParagraph *r : textRuns(top.cells[0].get()))
      first.push_back(r->text);
    EXPECT_EQ(first, std::vector<std::wstring>{L"Head "});
    EXPECT_TRUE(textRuns(top.cells[1].get()).empty());
    // The box round the head: the left side on the first part, the right on the last,
    // the top and the rule under it on both.
    std::vector<std::string> sides;
    for (const auto &part : top.cells) {
      std::string drawn;
      for (int side = RtfCell::kLeft; side <= RtfCell::kBottom; ++side)
        if (part->borders[side].drawn)
          drawn += "LTRB"[side];
      sides.push_back(drawn);
    }
    EXPECT_EQ(sides, (std::vector<std::string>{"LTB", "TRB"}));
    EXPECT_TRUE(doc.shapes.empty());  // every rule is a side of the merged cell
  }
}

// A word processor draws the widest border met on the line a row starts at, and it takes its
// width from every cell of the row: a cell whose own top side is open (the rule over the row
// above runs along only part of it) still leaves that room over its lines.
TEST(ExportRtf, LinesLeaveRoomForTheWidestBorderOverTheirRow) {
  for (bool ruled : {false, true}) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table = headOverTwoCells(134);
    ZQPdfText *t = wordtest::makeText(210, 120, 260, 134, L"right");
    t->inTable = true;
    page->tableTexts.push_back(t);
    table.cells[2].texts.push_back(t);
    if (ruled)
      table.rules.push_back(tableRule(100, 120, 220, 120, 2));  // under the head, past the left cell only
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const RtfCell &cell = *doc.tables[0]->rows[1]->cells[1];
    EXPECT_EQ(cell.borders[RtfCell::kTop].drawn, false);
    const std::vector<const RtfParagraph *> runs = textRuns(&cell);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(-runs[0]->lineSpacing * kCm, ruled ? 12 : 14, 0.01) << ruled;
  }
}

// A cell's side is drawn where the PDF draws a rule along it, with the rule's width and
// colour, and left open where the PDF has none; a fully ruled table keeps every side.
TEST(ExportRtf, CellSidesFollowThePdfsRules) {
  const ZQPdfTableRule grid[] = {tableRule(100, 100, 300, 100), tableRule(100, 120, 300, 120), tableRule(100, 140, 300, 140),
                                 tableRule(100, 100, 100, 140), tableRule(200, 100, 200, 140), tableRule(300, 100, 300, 140)};
  struct Case {
    const char *name;
    std::vector<ZQPdfTableRule> rules;
    std::vector<std::string> sides;  // per cell, row by row: the drawn sides of "LTRB"
  };
  const Case cases[] = {
      {"every edge ruled", {std::begin(grid), std::end(grid)}, {"LTRB", "LTRB", "LTRB", "LTRB"}},
      {"three rules across", {grid[0], grid[1], grid[2]}, {"TB", "TB", "TB", "TB"}},
      {"a rule under the first cell only", {tableRule(100, 120, 200, 120)}, {"B", "", "T", ""}},
      {"no rule", {}, {"", "", "", ""}},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table;
    table.x = table.y = 100;
    table.width = 200;
    table.height = 40;
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 2; ++k)
        table.cells.push_back(cellAt(r + 1, 100 + 100 * k, 200 + 100 * k, 100 + 20 * r, 120 + 20 * r));
    table.rules = c.rules;
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    std::vector<std::string> sides;
    for (const auto &row : doc.tables[0]->rows)
      for (const auto &cell : row->cells) {
        std::string drawn;
        for (int side = RtfCell::kLeft; side <= RtfCell::kBottom; ++side)
          if (cell->borders[side].drawn)
            drawn += "LTRB"[side];
        sides.push_back(drawn);
      }
    EXPECT_EQ(sides, c.sides) << c.name;
  }
}

// A rule of the table that no cell side draws (under a head spanning columns, inside a
// cell) is drawn as a line where the PDF has it; rules along cell sides add no line.
TEST(ExportRtf, RulesOffTheGridAreDrawnAsLines) {
  struct Case {
    const char *name;
    ZQPdfTableRule rule;
    std::vector<std::vector<double>> lines;  // x0, y0, x1, y1 of each line shape
  };
  const Case cases[] = {
      {"along the sides under the head", tableRule(100, 120, 300, 120), {}},
      {"inside the head, under its first line", tableRule(150, 110, 250, 110, 0.5, 0x808080), {{150, 110, 250, 110}}},
      {"along the head's bottom and on past the table's side", tableRule(100, 120, 302, 120), {}},
      {"down the middle of the head only", tableRule(200, 100, 200, 120), {{200, 100, 200, 120}}},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table = headOverTwoCells(140);
    table.rules = {c.rule};
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    std::vector<std::vector<double>> lines;
    for (const auto &shape : doc.shapes) {
      ASSERT_EQ(shape->segments.size(), 1u) << c.name;
      const RtfShapeSegment &seg = shape->segments[0];
      lines.push_back({seg.x0, seg.y0, seg.x1, seg.y1});
      EXPECT_EQ(shape->kind, 0) << c.name;
      EXPECT_DOUBLE_EQ(shape->lineWidth, c.rule.width) << c.name;
      EXPECT_EQ(shape->red | shape->green << 8 | shape->blue << 16, c.rule.color) << c.name;
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// A border takes the rule's width in twips (at most RTF's widest single line) and its
// colour's number in the colour table, where a colour no text has follows the text colours
// and the blue entry (the text colours keep their numbers); a black rule leaves the reader's
// colour.
TEST(ExportRtf, BordersTakeTheRulesWidthAndColour) {
  Model m;
  ZQPdfPage *page = m.addPage();
  m.pdf->addColor(0x0000FF);  // a text colour (red) before the rules' grey
  ZQPdfTableCell cell = cellAt(1, 100, 200, 100, 120);
  RtfDocument doc;
  const RtfCell &rc = buildOneCellTable(m, page, cell, {}, doc,
                                        {tableRule(100, 100, 200, 100, 2, 0x808080), tableRule(100, 120, 200, 120, 0.3),
                                         tableRule(100, 100, 100, 120, 9)});
  EXPECT_EQ(rc.borders[RtfCell::kTop].width, 40);
  EXPECT_EQ(rc.borders[RtfCell::kTop].color, 3);  // after black, the red and the blue
  EXPECT_EQ(rc.borders[RtfCell::kBottom].width, 6);
  EXPECT_EQ(rc.borders[RtfCell::kBottom].color, -1);
  EXPECT_EQ(rc.borders[RtfCell::kLeft].width, 75);
  EXPECT_FALSE(rc.borders[RtfCell::kRight].drawn);
  EXPECT_EQ(doc.colorTable, "\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
                            "\\red128\\green128\\blue128;");
  EXPECT_EQ(m.pdf->colorIndex(0x808080), 2);  // not a text colour
}

// A text reaching past its cell's side into the next cell of its row moves that side, in its
// row, into the gap between the two cells' texts, unless the PDF rules the side, there is no
// gap, or a cell is merged over rows.
TEST(ExportRtf, TextsReachingIntoTheNextCellMoveAnOpenSide) {
  struct Case {
    const char *name;
    double leftEnd, rightStart;  // where the left cell's text ends, the right cell's starts
    bool ruled, merged;
    int firstCellx;  // twips from the table's left edge, 100 points
  };
  const Case cases[] = {
      {"nothing reaches across", 150, 210, false, false, 2000},
      {"a head wider than its column", 150, 180, false, false, 1300},   // side at 165
      {"a line running on over the next cell", 230, 260, false, false, 2900},  // side at 245
      {"the PDF rules the side", 150, 180, true, false, 2000},
      {"no gap between the texts", 195, 190, false, false, 2000},
      {"a cell merged over rows", 150, 180, false, true, 2000},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table;
    table.x = table.y = 100;
    table.width = 200;
    table.height = 20;
    ZQPdfTableCell a = cellAt(1, 100, 200, 100, 120), b = cellAt(1, 200, 300, 100, 120);
    a.mergeFirst = c.merged;
    ZQPdfText *left = wordtest::makeText(105, 104, c.leftEnd, 116, L"left");
    ZQPdfText *right = wordtest::makeText(c.rightStart, 104, 295, 116, L"right");
    for (ZQPdfText *t : {left, right}) {
      t->inTable = true;
      page->tableTexts.push_back(t);
    }
    a.texts.push_back(left);
    b.texts.push_back(right);
    table.cells = {a, b};
    if (c.ruled)
      table.rules.push_back(tableRule(200, 100, 200, 120));
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const RtfRow &row = *doc.tables[0]->rows[0];
    ASSERT_EQ(row.cells.size(), 2u) << c.name;
    EXPECT_EQ(row.cells[0]->cellx, c.firstCellx) << c.name;
    EXPECT_EQ(row.cells[1]->cellx, 4000) << c.name;
    // Each text stays whole in its own cell.
    EXPECT_EQ(textRuns(row.cells[0].get()).size(), 1u) << c.name;
    EXPECT_EQ(textRuns(row.cells[1].get()).size(), 1u) << c.name;
  }
}

// In a cell, a word that no face here has is set no larger than an em for each character's
// share of its width in the PDF, so that a reader's face for it keeps it on its line; a
// word a face has keeps its size.
TEST(ExportRtf, AWordNoFaceHasKeepsWithinItsPlaceInACell) {
  struct Case {
    std::wstring word;
    double size, width;
    int halfPoints;
  };
  const std::wstring unknown = L"\xFDD0\xFDD1";  // noncharacters: no face has them
  const Case cases[] = {
      {unknown, 27, 14, 14},   // two characters 7 points each
      {unknown, 6, 14, 12},    // already small enough
      {L"Ab", 27, 14, 54},     // a face has it: fitted by scaling, not by size
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfText *t = wordtest::makeText(110, 104, 110 + c.width, 130, L"x");
    t->wideText = c.word;
    t->fontSize = c.size;
    t->words[0].wideText = c.word;
    t->words[0].fontSize = c.size;
    RtfDocument doc;
    const RtfCell &rc = buildOneCellTable(m, page, cellAt(1, 100, 300, 100, 140), {t}, doc);
    const std::vector<const RtfParagraph *> runs = textRuns(&rc);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->size, c.halfPoints) << c.size;
  }
}

// A page of nothing but a table has no flow paragraph to hold the table's box: a paragraph
// one point high follows the box and ends the paragraph that holds it, so that a word
// processor keeps it on its page. A page with flow text holds it in its last paragraph.
TEST(ExportRtf, APageOfTableAloneEndsTheParagraphHoldingIt) {
  for (bool flow : {false, true}) {
    Model m;
    ZQPdfPage *page = m.addPage();
    if (flow)
      m.add(page, 72, 40, 300, 52, L"Title");
    ZQPdfTableCell cell = cellAt(1, 100, 200, 100, 120);
    RtfDocument doc;
    buildOneCellTable(m, page, cell, {}, doc);
    std::vector<int> types;
    for (const auto &e : doc.elementOrder)
      types.push_back(e.second);
    if (flow) {
      EXPECT_EQ(types, (std::vector<int>{RtfDocument::TextBlockType, RtfDocument::TableType}));
      continue;
    }
    ASSERT_EQ(types, (std::vector<int>{RtfDocument::TextBlockType, RtfDocument::TableType,
                                       RtfDocument::TextBlockType}));
    const RtfTextBlock &closing = *doc.textBlocks.back();
    ASSERT_EQ(closing.paragraphs.size(), 1u);
    EXPECT_TRUE(closing.paragraphs[0]->blank);
    EXPECT_TRUE(closing.paragraphs[0]->pardPlain);
    EXPECT_DOUBLE_EQ(closing.paragraphs[0]->lineSpacing, blank(1));
    const std::string rtf = doc.toRtf();
    EXPECT_NE(rtf.find("\\row}}}\n\\pard\\plain\\sl-20\\slmult0 \\ql{\\f0\\fs18\\par}"), std::string::npos);
  }
}

// A header cell spanning two rows whose lower part overlaps the second row's cells
// (its part is left out): a text it shares with a cell of that row is written once,
// there, placed from where that row's written cells start; a word under no cell
// of the row becomes a frame at its place instead of growing the first row.
TEST(ExportRtf, TextsOfACellSpanningRowsAreWrittenOnce) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTable table;
  table.x = 100;
  table.y = 100;
  ZQPdfText *title = wordtest::makeText(200, 104, 260, 116, L"Title");
  ZQPdfText *stub = wordtest::makeText(105, 128, 140, 140, L"Head");
  ZQPdfText *column = wordtest::makeText(160, 128, 190, 140, L"Col");
  ZQPdfTableCell top = cellAt(1, 100, 400, 100, 120);
  top.mergeFirst = true;
  top.texts = {title, stub, column};
  ZQPdfTableCell topRest = cellAt(2, 100, 400, 120, 150);
  topRest.mergeNext = true;
  topRest.texts = top.texts;
  ZQPdfTableCell left = cellAt(2, 150, 250, 120, 150);
  left.texts = {column};
  table.cells = {top, topRest, left, cellAt(2, 250, 400, 120, 150)};
  for (ZQPdfText *t : {title, stub, column}) {
    t->inTable = true;
    page->tableTexts.push_back(t);
  }
  page->tables.push_back(table);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);

  auto words = [](const RtfCell &cell) {
    std::vector<std::wstring> out;
    for (const auto &p : cell.paragraphs)
      if (!p->blank)
        out.push_back(p->text);
    return out;
  };
  const RtfTable &rt = *doc.tables[0];
  ASSERT_EQ(rt.rows.size(), 2u);
  // The top cell is merged over the columns of the row under it: 150 and 250 points.
  ASSERT_EQ(rt.rows[0]->cells.size(), 3u);
  EXPECT_EQ(words(*rt.rows[0]->cells[0]), std::vector<std::wstring>{L"Title "});
  EXPECT_TRUE(words(*rt.rows[0]->cells[1]).empty());
  EXPECT_TRUE(words(*rt.rows[0]->cells[2]).empty());
  ASSERT_EQ(rt.rows[1]->cells.size(), 2u);
  EXPECT_EQ(words(*rt.rows[1]->cells[0]), std::vector<std::wstring>{L"Col "});
  EXPECT_TRUE(words(*rt.rows[1]->cells[1]).empty());
  // The row's first written cell starts at the table's left edge, 60 points left of "Col".
  const RtfParagraph *col = rt.rows[1]->cells[0]->paragraphs.back().get();
  EXPECT_FLOAT_EQ(col->indent, float(60 / kCm));
  ASSERT_EQ(doc.textFrames.size(), 1u);
  EXPECT_EQ(doc.textFrames[0]->paragraph->text, L"Head");
  EXPECT_FLOAT_EQ(static_cast<float>(doc.textFrames[0]->left), static_cast<float>(105 / kCm));
  EXPECT_FLOAT_EQ(static_cast<float>(doc.textFrames[0]->top), static_cast<float>(128 / kCm));
}

// Lines of a cell set closer than their boxes are tall advance by their pitch, not
// by their height: otherwise every line pushes the cell's later lines further down.
TEST(ExportRtf, TightLinesOfACellKeepTheirPitch) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTableCell cell = cellAt(1, 100, 300, 100, 200);
  // Boxes 12 points tall, 8 points apart; the last one only 0.5 points below its neighbour.
  ZQPdfText *a = wordtest::makeText(110, 105, 150, 117, L"A");
  ZQPdfText *b = wordtest::makeText(110, 113, 150, 125, L"B");
  ZQPdfText *c = wordtest::makeText(110, 113.5, 150, 125.5, L"C");
  c->baseline = b->baseline + 2;  // a line of its own
  RtfDocument doc;
  const RtfCell &rc = buildOneCellTable(m, page, cell, {a, b, c}, doc);
  ASSERT_EQ(rc.paragraphs.size(), 3u);  // no blank paragraph between the lines
  EXPECT_DOUBLE_EQ(rc.paragraphs[1]->lineSpacing, -8 / kCm);
  EXPECT_DOUBLE_EQ(rc.paragraphs[2]->lineSpacing, -1 / kCm);  // at least one point
}

// A line of prose keeps a space between its words, each word and its space set as wide
// as in the PDF whatever the written face's widths (a justified line, a narrower or wider
// face than the PDF's, one so wide that its words are narrowed below the usual scaling): the words start where the PDF has them with no tab stop. Only a gap
// that no space makes (figures in columns) takes a tab to a stop at the next word's place.
TEST(ExportRtf, ProseWordsAreSpacedAndFittedFiguresInColumnsAreTabbed) {
  struct LineCase {
    const char *name;
    std::vector<std::wstring> words;
    double scale; // the PDF's widths against the written face's
    double gap;   // points between words
    bool tabbed;
  };
  const std::vector<std::wstring> prose = {L"The", L"quick", L"brown", L"fox", L"jumps",
                                           L"over", L"the", L"lazy", L"dog", L"again."};
  const LineCase cases[] = {
      {"justified prose", prose, 1.0, 4.5, false},
      {"narrower face", prose, 0.9, 2.5, false},
      {"wider face", prose, 1.12, 3.0, false},
      {"tight line", prose, 1.0, 1.2, false},
      {"face far wider than the PDF's", prose, 0.5, 2.0, false},
      {"figures in columns", {L"12.5", L"300", L"7.25", L"1999"}, 1.0, 60, true},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfText *t = m.add(page, 72, 100, 500, 112, L"");
    t->words.clear();
    double x = 72;
    std::vector<double> starts;
    for (const std::wstring &text : c.words) {
      double natural = 0;
      ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, text, natural));
      ZQPdfSubText w;
      w.xMin = x;
      w.xMax = x + natural * c.scale;
      w.yMin = 100;
      w.yMax = 112;
      w.wideText = text;
      w.text = std::string(text.begin(), text.end());
      w.fontName = "Arial";
      w.fontSize = 10;
      t->words.push_back(w);
      starts.push_back(x);
      x = w.xMax + c.gap;
    }
    t->xMax = t->words.back().xMax;
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const std::vector<const RtfParagraph *> runs = textRuns(doc.textBlocks[0].get());
    ASSERT_EQ(runs.size(), c.words.size());
    std::vector<int> stops;
    if (c.tabbed)
      for (size_t k = 1; k < starts.size(); ++k)
        stops.push_back(static_cast<int>(starts[k] * 20));
    EXPECT_EQ(runs[0]->tabStops, stops);
    // Where each word starts as written: its characters and its space at their scaling
    // and spacing, or the next stop after a tab.
    double pos = 72;
    for (size_t k = 0; k < runs.size(); ++k) {
      const RtfParagraph &r = *runs[k];
      const bool tabBefore = c.tabbed && k > 0;
      EXPECT_EQ(r.tabBefore, tabBefore) << k;
      EXPECT_EQ(r.text, c.tabbed && k + 1 < runs.size() ? c.words[k] : c.words[k] + L" ") << k;
      EXPECT_TRUE(r.fitted) << k;
      EXPECT_FALSE(r.distributed) << k;
      if (tabBefore)
        pos = starts[k];
      EXPECT_NEAR(pos, starts[k], 0.5) << k;
      double word = 0, space = 0;
      ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, c.words[k], word));
      ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, L" ", space));
      pos += word * r.charScale / 100.0 + c.words[k].size() * r.charSpacing / 20.0;
      if (r.text.back() == L' ')
        pos += space * r.spaceScale / 100.0 + r.spaceSpacing / 20.0;
    }
  }
}

namespace {

// A word of a fixture line: its text, family and width in the PDF; glued to the next
// one when the PDF changes font inside a word.
struct PdfWord {
  std::wstring text;
  std::string family;
  double width;
  bool glued;
};

}  // namespace

// Lines of a justified paragraph set in a family with no standard metrics (a non-embedded
// Verdana, which a reader sets in the face fontconfig matches), or in Times with a "≥" from
// a symbol font glued to the figure after it: every line is fitted text of one flowing
// paragraph, with spaces between words and no tab stop or spread line, each word within
// half a point of its place, and each line ending where the PDF breaks it.
TEST(ExportRtf, LinesInFacesWithoutStandardMetricsFlowFitted) {
  struct FlowCase {
    const char *name;
    std::string family;
    double pdfScale; // the PDF's widths against the face the reader sets
    double size;
    int symbolEvery; // every n-th word is "≥$75,000", its sign from a symbol font; 0: none
  };
  const FlowCase cases[] = {
      {"Verdana not embedded", "Verdana", 0.97, 9, 0},
      {"Tahoma narrower than its face", "Tahoma", 0.86, 10, 0},
      {"Times with a sign from a symbol font", "Times New Roman", 1.0, 10, 4},
  };
  const std::vector<std::wstring> prose = {L"Households", L"earning", L"more", L"than", L"those", L"earning",
                                           L"less", L"reported", L"higher", L"rates", L"of", L"participation,",
                                           L"and", L"the", L"survey", L"weights", L"were", L"adjusted", L"to",
                                           L"the", L"population", L"totals", L"of", L"each", L"region."};
  const double left = 72, right = 300;
  for (const FlowCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto widthOf = [&](const std::wstring &text, const std::string &family) {
      double w = 0;
      EXPECT_TRUE(FontMetrics::measure(family, false, false, c.size, text, w)) << family;
      return family == "Symbol" ? 0.549 * c.size : w * c.pdfScale;
    };
    // The words, then the lines they fill, justified to the right edge but for the last.
    std::vector<std::vector<PdfWord>> items; // a word of the text: one part, or the sign and the figure
    for (int k = 0; k < 60; ++k) {
      if (c.symbolEvery && k % c.symbolEvery == 1)
        items.push_back({{L"\x2265", "Symbol", widthOf(L"\x2265", "Symbol"), true},
                         {L"$75,000", c.family, widthOf(L"$75,000", c.family), false}});
      else
        items.push_back({{prose[k % prose.size()], c.family, widthOf(prose[k % prose.size()], c.family), false}});
    }
    const double space = widthOf(L" ", c.family);
    std::vector<std::vector<std::vector<PdfWord>>> lines(1);
    double used = 0;
    for (const auto &item : items) {
      double w = 0;
      for (const PdfWord &p : item)
        w += p.width;
      if (!lines.back().empty() && used + space + w > right - left) {
        lines.emplace_back();
        used = 0;
      }
      used += (lines.back().empty() ? 0 : space) + w;
      lines.back().push_back(item);
    }
    Model m;
    ZQPdfPage *page = m.addPage();
    m.pdf->addFontName("Symbol");
    m.pdf->addFontName(c.family);
    std::vector<std::vector<double>> starts; // each written word's start, line by line
    const double pitch = c.size * 1.2;
    for (size_t i = 0; i < lines.size(); ++i) {
      double natural = 0;
      for (const auto &item : lines[i])
        for (const PdfWord &p : item)
          natural += p.width;
      const bool last = i + 1 == lines.size();
      const double gap = last ? space : (right - left - natural) / double(lines[i].size() - 1);
      const double top = 100 + pitch * double(i);
      ZQPdfText *t = m.add(page, left, top, right, top + c.size * 1.2, L"");
      t->words.clear();
      t->wideText.clear();
      t->fontName = c.family;
      t->fontSize = c.size;
      starts.emplace_back();
      double x = left;
      for (const auto &item : lines[i]) {
        for (const PdfWord &p : item) {
          ZQPdfSubText w;
          w.xMin = x;
          w.xMax = x + p.width;
          w.yMin = top;
          w.yMax = top + c.size * 1.2;
          w.wideText = p.text;
          w.fontName = p.family;
          w.fontSize = c.size;
          w.fontBreakAfter = p.glued;
          t->words.push_back(w);
          t->wideText += p.text + (p.glued ? L"" : L" ");
          starts.back().push_back(x);
          x = w.xMax;
        }
        x += gap;
      }
      t->xMax = t->words.back().xMax;
    }
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const std::vector<const RtfParagraph *> runs = textRuns(doc.textBlocks[0].get());
    size_t count = 0;
    for (const auto &s : starts)
      count += s.size();
    ASSERT_EQ(runs.size(), count);
    EXPECT_TRUE(runs[0]->pardPlain);
    const double paragraphRight = 612 - runs[0]->rightIndent * kCm;
    size_t r = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      double pos = left;
      double end = 0;
      for (size_t k = 0; k < starts[i].size(); ++k, ++r) {
        const RtfParagraph &run = *runs[r];
        SCOPED_TRACE(testing::Message() << "line " << i << " word " << k);
        EXPECT_EQ(run.pardPlain, r == 0) << "one paragraph";
        EXPECT_FALSE(run.tabBefore);
        EXPECT_TRUE(run.tabStops.empty());
        EXPECT_FALSE(run.distributed);
        EXPECT_TRUE(run.fitted);
        EXPECT_NEAR(pos, starts[i][k], 0.5);
        const std::wstring text = run.text.back() == L' ' || run.text.back() == 0xAD
                                      ? run.text.substr(0, run.text.size() - 1) : run.text;
        const std::string family = text == L"\x2265" ? "Symbol" : c.family;
        double word = 0, gap = 0;
        ASSERT_TRUE(FontMetrics::measure(family, false, false, c.size, text, word));
        ASSERT_TRUE(FontMetrics::measure(family, false, false, c.size, L" ", gap));
        pos += word * run.charScale / 100.0 + double(text.size()) * run.charSpacing / 20.0;
        end = pos;
        if (run.text.back() == L' ')
          pos += gap * run.spaceScale / 100.0 + run.spaceSpacing / 20.0;
      }
      EXPECT_LE(end, paragraphRight) << "line " << i << " fits its paragraph";
      if (i + 1 < lines.size()) {
        double next = 0;
        for (const PdfWord &p : lines[i + 1].front())
          next += p.width;
        EXPECT_GT(pos + next, paragraphRight) << "line " << i << " breaks where the PDF's does";
      }
    }
  }
}

// A line of a ragged paragraph that ends in "non-" before "cancer": where "noncancer" would
// fit the PDF's line but "non-cancer" does not, the hyphen is the compound's own and is kept
// (an optional one lets the reader set the word whole on the line, and every line after it
// moves); where neither fits, it becomes an optional hyphen. Either way the lines stay one
// paragraph and the reader breaks the word where the PDF does.
TEST(ExportRtf, AWordBrokenAtItsHyphenBreaksWhereThePdfDoes) {
  struct Case {
    const char *name;
    double room; // the PDF's line width less the width of "noncancer" on the first line, points
    bool kept;
  } cases[] = {
      {"whole word fits: a compound", 2, true},
      {"whole word does not fit: a broken word", -2, false},
  };
  const std::string family = "Times New Roman";
  const double size = 11, left = 72, pitch = 13;
  auto widthOf = [&](const std::wstring &text) {
    double w = 0;
    EXPECT_TRUE(FontMetrics::measure(family, false, false, size, text, w));
    return w;
  };
  const std::vector<std::wstring> first = {L"This", L"approach", L"is", L"similar", L"to", L"that",
                                           L"used", L"in", L"non-"};
  const std::vector<std::wstring> rest = {L"cancer", L"human", L"health", L"risk", L"assessment", L"and",
                                          L"was", L"employed", L"previously", L"to", L"estimate", L"a",
                                          L"value", L"for", L"mercury", L"in", L"the", L"water."};
  const double space = widthOf(L" ");
  double end = left - space;
  for (const std::wstring &w : first)
    end += space + widthOf(w);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double right = end - widthOf(L"-") + widthOf(L"cancer") + c.room;
    // The PDF's lines: the first, then the rest filled up to its width, the second spread
    // to end a quarter point inside it.
    std::vector<std::vector<std::wstring>> lines = {first, {}};
    std::vector<double> used = {0, -space};
    for (const std::wstring &w : rest) {
      if (used.back() + space + widthOf(w) > right - left) {
        lines.emplace_back();
        used.push_back(-space);
      }
      used.back() += space + widthOf(w);
      lines.back().push_back(w);
    }
    ASSERT_GE(lines.size(), 3u);
    Model m;
    m.pdf->addFontName(family);
    ZQPdfPage *page = m.addPage();
    for (size_t i = 0; i < lines.size(); ++i) {
      double gap = space;
      if (i == 1)
        gap += (right - 0.25 - left - used[1]) / double(lines[i].size() - 1);
      const double top = 100 + pitch * double(i);
      ZQPdfText *t = m.add(page, left, top, right, top + size * 1.2, L"");
      t->words.clear();
      t->wideText.clear();
      t->fontName = family;
      t->fontSize = size;
      double x = left;
      for (const std::wstring &text : lines[i]) {
        ZQPdfSubText w;
        w.xMin = x;
        w.xMax = x + widthOf(text);
        w.yMin = top;
        w.yMax = top + size * 1.2;
        w.wideText = text;
        w.fontName = family;
        w.fontSize = size;
        t->words.push_back(w);
        t->wideText += text + L" ";
        x = w.xMax + gap;
      }
      t->xMax = t->words.back().xMax;
    }
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    const std::vector<const RtfParagraph *> runs = textRuns(doc.textBlocks[0].get());
    ASSERT_EQ(runs.size(), first.size() + rest.size());
    for (size_t r = 0; r < runs.size(); ++r)
      EXPECT_EQ(runs[r]->pardPlain, r == 0) << "one paragraph, run " << r;
    const RtfParagraph &broken = *runs[first.size() - 1];
    EXPECT_EQ(broken.text, c.kept ? L"non-" : L"non\xAD");
    // Where the first line ends as the reader sets it: with the hyphen shown, within the
    // paragraph; with the word whole, past it.
    const double paragraphRight = 612 - runs[0]->rightIndent * kCm;
    double pos = left;
    for (size_t r = 0; r + 1 < first.size(); ++r) {
      const RtfParagraph &run = *runs[r];
      const std::wstring text = run.text.substr(0, run.text.size() - 1);
      pos += widthOf(text) * run.charScale / 100.0 + double(text.size()) * run.charSpacing / 20.0;
      pos += space * run.spaceScale / 100.0 + run.spaceSpacing / 20.0;
    }
    const std::wstring stem = c.kept ? L"non-" : L"non";
    pos += widthOf(stem) * broken.charScale / 100.0 + double(stem.size()) * broken.charSpacing / 20.0;
    const double hyphen = c.kept ? 0 : widthOf(L"-") * broken.charScale / 100.0;
    EXPECT_LE(pos + hyphen, paragraphRight) << "the first line with its hyphen fits";
    const RtfParagraph &next = *runs[first.size()];
    EXPECT_GT(pos + widthOf(L"cancer") * next.charScale / 100.0, paragraphRight) << "the word does not fit whole";
  }
}

// A word with a character no face here has (noncharacters, which no face of any machine has)
// is measured by its width in the PDF: it keeps its place and width, with spaces and no tab
// stop around it.
TEST(ExportRtf, WordsNoFaceHasTakeTheirPdfWidth) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfText *t = m.add(page, 72, 100, 300, 112, L"");
  t->words.clear();
  const std::vector<std::wstring> words = {L"before", L"\xFDD0\xFDD1", L"after", L"words"};
  double x = 72;
  std::vector<double> starts;
  for (const std::wstring &text : words) {
    ZQPdfSubText w;
    w.xMin = x;
    w.xMax = x + (text.size() == 2 ? 20 : 30);
    w.yMin = 100;
    w.yMax = 112;
    w.wideText = text;
    w.fontName = "Arial";
    w.fontSize = 10;
    t->words.push_back(w);
    starts.push_back(x);
    x = w.xMax + 3;
  }
  t->xMax = t->words.back().xMax;
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  const std::vector<const RtfParagraph *> runs = textRuns(doc.textBlocks[0].get());
  ASSERT_EQ(runs.size(), words.size());
  EXPECT_TRUE(runs[0]->tabStops.empty());
  double pos = 72;
  for (size_t k = 0; k < runs.size(); ++k) {
    const RtfParagraph &r = *runs[k];
    EXPECT_FALSE(r.tabBefore) << k;
    EXPECT_TRUE(r.fitted) << k;
    EXPECT_EQ(r.text, words[k] + L" ") << k;
    EXPECT_NEAR(pos, starts[k], 0.5) << k;
    double word = 20, space = 0;
    if (k != 1)
      ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, words[k], word));
    else
      EXPECT_EQ(r.charScale, 100) << "the PDF's own width";
    ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, L" ", space));
    pos += word * r.charScale / 100.0 + words[k].size() * r.charSpacing / 20.0;
    pos += space * r.spaceScale / 100.0 + r.spaceSpacing / 20.0;
  }
}

namespace {

// A line read up (turn 270) or down (90) over the box, its words following each other
// along the box's height from the end it starts at, its baseline 2 points inside the
// side its glyphs' feet face.
ZQPdfText *turnedText(double x0, double y0, double x1, double y1, const std::wstring &words, int turn) {
  ZQPdfText *t = wordtest::makeText(x0, y0, x1, y1, words);
  const double step = (y1 - y0) / static_cast<double>(t->words.size());
  t->baseline = turn == 270 ? x1 - 2 : x0 + 2;
  for (size_t k = 0; k < t->words.size(); ++k) {
    ZQPdfSubText &w = t->words[k];
    w.xMin = x0;
    w.xMax = x1;
    w.yMin = turn == 270 ? y1 - static_cast<double>(k + 1) * step : y0 + static_cast<double>(k) * step;
    w.yMax = w.yMin + step;
    w.rotation = turn / 90;
    w.baseline = t->baseline;
  }
  return t;
}

}  // namespace

// A head cell whose line reads up or down is a cell of that text flow: the line is set
// whole, upright in the cell's turned frame (from the side it starts at, no line taller
// than the cell is wide). Written flat, its words broke in the narrow cell and its row
// grew to the line's length. A cell that also holds an upright text stays flat.
TEST(ExportRtf, LinesReadUpOrDownMakeTurnedCells) {
  struct Case {
    const char *name;
    int turn;
    bool withUpright;
    int flow;
    double start;  // where the line starts from its side of the cell, points
  } cases[] = {
      {"read up", 270, false, 1, 200 - 195},
      {"read down", 90, false, 2, 135 - 100},
      {"read up beside an upright text", 270, true, 0, 0},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTable table;
    table.x = 100;
    table.y = 100;
    table.width = 130;
    table.height = 100;
    ZQPdfTableCell head = cellAt(1, 100, 130, 100, 200), name = cellAt(1, 130, 230, 100, 200);
    name.column = 2;
    ZQPdfText *turned = c.turn == 270 ? turnedText(108, 125, 120, 195, L"Fire safety", 270)
                                      : turnedText(108, 135, 120, 195, L"Fire safety", 90);
    std::vector<ZQPdfText *> texts{turned};
    if (c.withUpright) texts.push_back(wordtest::makeText(102, 102, 128, 114, L"All"));
    for (ZQPdfText *t : texts) {
      t->inTable = true;
      page->tableTexts.push_back(t);
      head.texts.push_back(t);
    }
    ZQPdfText *flat = wordtest::makeText(140, 180, 200, 192, L"Employee");
    flat->inTable = true;
    page->tableTexts.push_back(flat);
    name.texts.push_back(flat);
    table.cells = {head, name};
    page->tables.push_back(table);
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    ASSERT_EQ(doc.tables.size(), 1u) << c.name;
    const RtfRow &row = *doc.tables[0]->rows[0];
    ASSERT_EQ(row.cells.size(), 2u) << c.name;
    EXPECT_EQ(row.cells[0]->textFlow, c.flow) << c.name;
    EXPECT_EQ(row.cells[1]->textFlow, 0) << c.name;
    EXPECT_EQ(row.height, 2000) << c.name;
    if (c.flow == 0) continue;
    std::wstring line;
    const auto runs = textRuns(row.cells[0].get());
    for (const RtfParagraph *r : runs) {
      line += r->text;
      EXPECT_FALSE(r->parAfter) << c.name;
      EXPECT_LE(-r->lineSpacing * kCm, 30 + 1e-6) << c.name;
    }
    EXPECT_EQ(line, L"Fire safety ") << c.name;
    ASSERT_FALSE(runs.empty()) << c.name;
    EXPECT_NEAR(runs[0]->indent * kCm, c.start, 0.01) << c.name;
    EXPECT_NE(row.cells[0]->propertiesRtf().find(c.flow == 1 ? "\\cltxbtlr" : "\\cltxtbrl"), std::string::npos)
        << c.name;
  }
}

// A line the PDF sets wider than its cell leaves it (a sheet's text running on past
// its last column's side) gets a right indent below none that leaves it its room on
// one line: written inside the cell, it wrapped and its row grew, moving the rows under
// it. A line of two texts takes the room of both; a line that fits has none, nor has one
// that starts outside its cell (a cell detected narrower than its text).
TEST(ExportRtf, CellLinesWiderThanTheirCellReachPastItsSide) {
  struct Case {
    const char *name;
    std::vector<std::pair<double, double>> texts;  // from, to, on one baseline
    bool past;
  } cases[] = {
      {"past the side", {{102, 121.2}}, true},
      {"two texts past the side", {{102, 113.7}, {115, 121.2}}, true},
      {"inside", {{102, 112}}, false},
      {"starting left of the cell", {{90, 121.2}}, false},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfTableCell cell = cellAt(1, 100, 120, 100, 110);
    std::vector<ZQPdfText *> texts;
    for (const auto &span : c.texts) texts.push_back(wordtest::makeText(span.first, 100, span.second, 109, L"w"));
    RtfDocument doc;
    const RtfCell *written = nullptr;
    if (texts.size() == 1)
      written = &buildOneCellTable(m, page, cell, {texts[0]}, doc);
    else
      written = &buildOneCellTable(m, page, cell, {texts[0], texts[1]}, doc);
    const auto runs = textRuns(written);
    ASSERT_FALSE(runs.empty()) << c.name;
    const double right = runs[0]->rightIndent * kCm;
    if (!c.past) {
      EXPECT_EQ(right, 0) << c.name;
      continue;
    }
    const double width = c.texts.back().second - c.texts.front().first;
    EXPECT_LT(right, 0) << c.name;
    EXPECT_GE(120 - right + 1e-3, 100 + runs[0]->indent * kCm + width + 1 + 0.05 * width) << c.name;
    EXPECT_NE(runs[0]->toRtf().find("\\ri-"), std::string::npos) << c.name;
  }
}
