#include <gtest/gtest.h>

#include <memory>

#include "ExportPptx.h"
#include "PptxTestSupport.h"
#include "ZQPdf.h"

using pptxtest::contains;
using pptxtest::countOf;
using pptxtest::lacks;

namespace {

ZQPdfTableCell cell(int row, int column, double width = 100, double height = 20, int columnSpan = 1,
                    int rowSpan = 1) {
  ZQPdfTableCell c;
  c.row = row;
  c.column = column;
  c.width = width;
  c.height = height;
  c.columnSpan = columnSpan;
  c.rowSpan = rowSpan;
  return c;
}

ZQPdfTable table(std::vector<ZQPdfTableCell> cells, int columns) {
  ZQPdfTable t;
  t.x = 50;
  t.y = 60;
  t.width = 200;
  t.height = 40;
  t.columnCount = columns;
  t.cells = std::move(cells);
  return t;
}

bool tableWellFormed(const std::string &frame, std::string *why) {
  return pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\">" + frame + "</r>", why);
}

TEST(PptxTable, TwoByTwoGrid) {
  const std::string frame = pptxTable(table({cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2)}, 2), {});
  EXPECT_TRUE(contains(frame, "<p:xfrm><a:off x=\"635000\" y=\"762000\"/><a:ext cx=\"2540000\" cy=\"508000\"/>"));
  EXPECT_TRUE(contains(frame, "<a:tblGrid>\n<a:gridCol w=\"1270000\"/>\n<a:gridCol w=\"1270000\"/>\n</a:tblGrid>\n"));
  EXPECT_TRUE(contains(frame, "<a:tableStyleId>{616DA210-FB5B-4158-B5E0-FEB733F419BA}</a:tableStyleId>"));
  EXPECT_EQ(countOf(frame, "<a:tr h=\"254000\">"), 2u);
  EXPECT_EQ(countOf(frame, "<a:tc>"), 4u);
  EXPECT_EQ(countOf(frame, "<a:lnL w=\"0\""), 4u);
  EXPECT_EQ(countOf(frame, "<a:srgbClr val=\"ffffff\"/></a:solidFill></a:tcPr></a:tc>"), 4u);
  // The second row opens right after the last cell of the first.
  EXPECT_TRUE(contains(frame, "</a:tc></a:tr>\n<a:tr h=\"254000\"><a:tc>") ||
              contains(frame, "</a:tc>\n</a:tr>\n<a:tr h=\"254000\"><a:tc>"));
  EXPECT_EQ(frame.substr(frame.size() - 60), "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

TEST(PptxTable, SpansAndMerges) {
  // Row 1: one cell over three columns. Rows 2-3: a 2 x 2 block, then an ordinary cell.
  ZQPdfTableCell wide = cell(1, 1, 300, 20, 3, 1);
  ZQPdfTableCell top = cell(2, 1, 200, 20, 2, 2);
  top.mergeFirst = true;
  ZQPdfTableCell lower = cell(3, 1, 200, 20, 2, 2);
  lower.mergeNext = true;
  ZQPdfTableCell tall = cell(2, 3, 100, 20, 1, 2);
  tall.mergeFirst = true;
  ZQPdfTableCell tallBelow = cell(3, 3, 100, 20, 1, 2);
  tallBelow.mergeNext = true;
  const ZQPdfTable t = table({wide, top, tall, lower, tallBelow}, 3);
  const std::string frame = pptxTable(t, {});

  EXPECT_TRUE(contains(pptxTableCell(wide, {}), "<a:tc gridSpan=\"3\"><a:txBody>"));
  EXPECT_EQ(countOf(pptxTableCell(wide, {}), "<a:tc hMerge=\"1\"><a:txBody>"), 2u);

  const std::string topXml = pptxTableCell(top, {});
  EXPECT_EQ(topXml.rfind("<a:tc rowSpan=\"2\" gridSpan=\"2\"><a:txBody>", 0), 0u);
  EXPECT_EQ(countOf(topXml, "<a:tc hMerge=\"1\"  rowSpan=\"2\"><a:txBody>"), 1u);
  EXPECT_EQ(countOf(topXml, "<a:tcPr anchor=\"ctr\">"), 1u);  // placeholders carry no borders

  const std::string lowerXml = pptxTableCell(lower, {});
  EXPECT_EQ(lowerXml.rfind("<a:tc gridSpan=\"2\" vMerge=\"1\"><a:txBody>", 0), 0u);
  EXPECT_EQ(countOf(lowerXml, "<a:tc hMerge=\"1\" vMerge=\"1\">"), 1u);
  EXPECT_EQ(countOf(lowerXml, "<a:tcPr/>"), 2u);

  EXPECT_EQ(pptxTableCell(tall, {}).rfind("<a:tc rowSpan=\"2\"><a:txBody>", 0), 0u);
  EXPECT_EQ(pptxTableCell(tallBelow, {}).rfind("<a:tc vMerge=\"1\"><a:txBody>", 0), 0u);
  // A tall cell without either merge flag writes nothing.
  EXPECT_EQ(pptxTableCell(cell(1, 1, 10, 10, 1, 2), {}), "");

  // Every row has three a:tc; only column 3 has a cell of span 1, so the grid has one column.
  EXPECT_EQ(countOf(frame, "<a:tc>") + countOf(frame, "<a:tc "), 9u);
  EXPECT_EQ(countOf(frame, "<a:gridCol "), 1u);
  EXPECT_EQ(countOf(frame, "<a:tr "), 3u);
  std::string why;
  EXPECT_TRUE(tableWellFormed(frame, &why)) << why;
}

TEST(PptxTable, FillColour) {
  ZQPdfTableCell filled = cell(1, 1);
  filled.hasFill = true;
  filled.fillColor = 200;  // red 200
  EXPECT_TRUE(contains(pptxTableCell(filled, {}), "<a:srgbClr val=\"C80000\"/></a:solidFill></a:tcPr></a:tc>"));
  filled.hasFill = false;
  EXPECT_TRUE(contains(pptxTableCell(filled, {}), "<a:srgbClr val=\"ffffff\"/>"));
}

class PptxCellText : public testing::Test {
protected:
  ZQPdfText *add(const std::wstring &text, double xMin, double baseline) {
    owned.push_back(std::make_unique<ZQPdfText>(pptxtest::makeText(xMin, baseline - 10, xMin + 20, baseline, text)));
    owned.back()->baseline = baseline;
    ptrs.push_back(owned.back().get());
    return owned.back().get();
  }
  std::vector<std::unique_ptr<ZQPdfText>> owned;
  std::vector<ZQPdfText *> ptrs;
};

TEST_F(PptxCellText, EmptyAndSingleText) {
  EXPECT_EQ(pptxCellText({}, {}), "<a:p><a:endParaRPr lang=\"en-US\" dirty=\"0\" altLang=\"zh-CN\"/></a:p>");
  add(L"x<y", 0, 100);
  const std::string p = pptxCellText(ptrs, {});
  EXPECT_EQ(p.rfind("<a:p><a:r><a:rPr lang=\"en-US\" altLang=\"zh-CN\" dirty=\"0\" smtClean=\"0\" sz=\"1200\" >", 0),
            0u);
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/>\n</a:rPr><a:t>x&lt;y</a:t></a:r>\n<a:endParaRPr "));
  EXPECT_EQ(p.substr(p.size() - 22), "</a:endParaRPr></a:p>\n");
}

TEST_F(PptxCellText, ParagraphsFollowBaselines) {
  struct Case {
    double secondBaseline;
    size_t paragraphs;
  };
  for (const Case &c : {Case{102.9, 1u}, Case{103.5, 2u}}) {
    owned.clear();
    ptrs.clear();
    add(L"b", 50, c.secondBaseline);  // listed first, but lower or further right
    add(L"a", 10, 100.4);
    const std::string p = pptxCellText(ptrs, {});
    EXPECT_EQ(countOf(p, "<a:p>"), c.paragraphs) << c.secondBaseline;
    EXPECT_LT(p.find("<a:t>a</a:t>"), p.find("<a:t>b</a:t>"));
    EXPECT_EQ(countOf(p, "<a:endParaRPr"), c.paragraphs);
  }
}

TEST_F(PptxCellText, SamePlaceIsWrittenOnce) {
  add(L"first", 10, 100.2);
  add(L"second", 10, 100.9);  // same truncated baseline and left edge
  add(L"third", 30, 100.5);
  const std::string p = pptxCellText(ptrs, {});
  EXPECT_TRUE(contains(p, "<a:t>first</a:t>"));
  EXPECT_TRUE(lacks(p, "second"));
  EXPECT_TRUE(contains(p, "<a:t>third</a:t>"));
}

TEST_F(PptxCellText, LinkedTextsAndSymbolFonts) {
  ZQPdfText *linked = add(L"go", 10, 100);
  linked->hasLinks = true;
  linked->linkSpans = {{0, L"to ", ""}, {1, L"site", "http://b.example/"}};
  ZQPdfText *symbol = add(L"\u2022", 40, 100);
  symbol->fontName = "Wingdings";
  const std::string p = pptxCellText(ptrs, {"http://a.example/", "http://b.example/"});
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/><a:hlinkClick r:id=\"link1\"/></a:rPr><a:t>site</a:t>"));
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"Arial\"/></a:rPr><a:t>to </a:t></a:r>\n"));
  // The symbol text has one word: its font name goes, and the closing style is its own.
  EXPECT_TRUE(contains(p, "<a:latin typeface=\"\"/></a:endParaRPr></a:p>\n"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:r=\"r\">" + p + "</r>", &why)) << why;
}

}  // namespace
