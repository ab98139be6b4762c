// Pages shown turned (by the page's rotation or by the content matrix) convert
// as the same pages upright.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

const char *const kWords[] = {"harbour", "ledger", "quarry", "meadow", "lantern", "copper", "orchard", "thistle",
                              "granite", "willow", "saddle", "beacon", "furrow", "pebble", "timber", "cobalt"};

// Two columns of twenty lines of seven words each.
std::string twoColumnContent() {
  std::string s;
  for (int column = 0; column < 2; ++column)
    for (int line = 0; line < 20; ++line) {
      std::string text;
      for (int w = 0; w < 7; ++w) {
        if (w) text += ' ';
        text += kWords[(line * 7 + w * 3 + column * 5) % 16];
      }
      char head[64];
      std::snprintf(head, sizeof head, "BT /F1 10 Tf 1 0 0 1 %d %d Tm (", column == 0 ? 60 : 320, 720 - 14 * line);
      s += head + text + ") Tj ET\n";
    }
  return s;
}

// A table of six rows and four columns ruled by stroked boxes, a word or two in each cell.
std::string ruledTableContent() {
  std::string s = "0.8 w\n";
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 4; ++col) {
      const int x = 80 + 110 * col, y = 640 - 24 * row;
      char cell[160];
      std::snprintf(cell, sizeof cell, "%d %d 110 24 re S\nBT /F1 10 Tf 1 0 0 1 %d %d Tm (%s %d) Tj ET\n", x, y, x + 6,
                    y + 8, kWords[(row * 4 + col) % 16], row * 10 + col);
      s += cell;
    }
  return s;
}

struct Turn {
  const char *name;
  int rotate;    // the page's /Rotate
  bool drawn;    // drawn turned a quarter by the content matrix, in a landscape box
  const char *shown;  // the CSS rotation that shows the HTML layer as the page is shown
};

const Turn kTurns[] = {
    {"rotate90", 90, false, "rotate(90deg)"}, {"rotate180", 180, false, "rotate(180deg)"},
    {"rotate270", 270, false, "rotate(-90deg)"}, {"matrix", 0, true, "rotate(90deg)"},
};

std::string pdfOf(const std::string &content, const Turn *turn) {
  testsupport::TestPage page;
  page.content = content;
  if (turn && turn->rotate) page.extra = "/Rotate " + std::to_string(turn->rotate);
  if (turn && turn->drawn) {
    // The upright page turned so that its text runs down a landscape box.
    page.width = 792;
    page.height = 612;
    page.content = "q 0 -1 1 0 0 612 cm\n" + content + "Q\n";
  }
  return testsupport::buildPdf({page});
}

std::string convert(const std::string &src, const std::string &dst, int format, int excelFormat = 0) {
  ExportWord ew(nullptr);
  EXP_WORD_PARAM p = makeParam(src, dst, format);
  p.nExcelFormat = excelFormat;
  return ew.DllExportWord(&p) == 1 ? dst : std::string();
}

std::string part(const std::string &package, const std::string &name) {
  return testsupport::capture("unzip -p '" + package + "' '" + name + "'");
}

// What a reader of each format sees of the page: the parts that hold its layout.
std::string layoutOf(const std::string &out, int format) {
  switch (format) {
    case kFormatWord:
      return testsupport::readFile(out);
    case kFormatExcel:
      return part(out, "xl/worksheets/sheet*.xml") + part(out, "xl/sharedStrings.xml");
    case kFormatPowerPoint:
      return part(out, "ppt/slides/slide1.xml") + part(out, "ppt/presentation.xml");
    default:
      return std::string();
  }
}

// The HTML page's body inside the turned layer, and the layer's transform.
std::string htmlBody(const std::string &page, std::string *transform) {
  const size_t body = page.find("<body");
  if (transform) {
    const size_t t = page.find("transform:");
    *transform = t == std::string::npos ? "" : page.substr(t, page.find_first_of(";\"", t) - t);
  }
  if (body == std::string::npos) return page;
  std::string s = page.substr(page.find('>', body) + 1);
  // The layers' openings and closings: the turned page's two, the upright page's one.
  const bool turned = transform && !transform->empty();
  for (int i = 0; i < (turned ? 2 : 1); ++i) s = s.substr(s.find('>') + 1);
  const std::string closings = turned ? "\n</div>\n</div>\n" : "\n</div>\n";
  const size_t end = s.rfind(closings);
  if (end != std::string::npos) s.erase(end, closings.size());
  return s;
}

struct Fixture {
  const char *name;
  std::string content;
};

TEST(TurnedPage, ConvertsAsTheUprightPageInEveryFormat) {
  ASSERT_TRUE(testsupport::installed({"zip", "unzip"}));
  const Fixture fixtures[] = {{"columns", twoColumnContent()}, {"table", ruledTableContent()}};
  const struct {
    int format, excelFormat;
    const char *ext;
  } formats[] = {{kFormatWord, 0, "doc"}, {kFormatExcel, 0, "xlsx"}, {kFormatExcel, 1, "xlsx"},
                 {kFormatPowerPoint, 0, "pptx"}};
  TempDir dir;
  for (const Fixture &f : fixtures) {
    const std::string upright = dir.file(std::string(f.name) + ".pdf");
    testsupport::writeFile(upright, pdfOf(f.content, nullptr));
    for (const auto &fmt : formats) {
      const std::string tag = std::string(f.name) + "-" + std::to_string(fmt.format) + std::to_string(fmt.excelFormat);
      const std::string want = convert(upright, dir.file(tag + "." + fmt.ext), fmt.format, fmt.excelFormat);
      ASSERT_FALSE(want.empty()) << tag;
      const std::string expected = layoutOf(want, fmt.format);
      ASSERT_FALSE(expected.empty()) << tag;
      // Every format but a table workbook of the page of prose holds its words.
      if (!(fmt.format == kFormatExcel && fmt.excelFormat == 0 && f.name == std::string("columns"))) {
        ASSERT_NE(expected.find(kWords[0]), std::string::npos) << tag;
      }
      for (const Turn &turn : kTurns) {
        const std::string src = dir.file(tag + "-" + turn.name + ".pdf");
        testsupport::writeFile(src, pdfOf(f.content, &turn));
        const std::string got = convert(src, dir.file(tag + "-" + turn.name + "." + fmt.ext), fmt.format,
                                        fmt.excelFormat);
        ASSERT_FALSE(got.empty()) << tag << " " << turn.name;
        EXPECT_EQ(layoutOf(got, fmt.format), expected) << tag << " " << turn.name;
      }
    }
    // HTML shows the page as it is shown: the upright page's layer, turned back.
    ASSERT_FALSE(convert(upright, dir.file(std::string(f.name) + ".html"), kFormatHtml).empty());
    std::string none;
    const std::string uprightPage = testsupport::readFile(dir.file(std::string(f.name) + "_html/page1.html"));
    const std::string expected = htmlBody(uprightPage, &none);
    EXPECT_EQ(none, "");
    for (const Turn &turn : kTurns) {
      const std::string stem = std::string(f.name) + "-html-" + turn.name;
      testsupport::writeFile(dir.file(stem + ".pdf"), pdfOf(f.content, &turn));
      ASSERT_FALSE(convert(dir.file(stem + ".pdf"), dir.file(stem + ".html"), kFormatHtml).empty()) << stem;
      std::string transform;
      const std::string page = testsupport::readFile(dir.file(stem + "_html/page1.html"));
      EXPECT_EQ(htmlBody(page, &transform), expected) << stem;
      EXPECT_NE(transform.find(turn.shown), std::string::npos) << stem << ": " << transform;
    }
  }
}

// Plain text is written as the text layer reads the page shown, turned or not.
TEST(TurnedPage, PlainTextKeepsItsWords) {
  TempDir dir;
  const std::string content = twoColumnContent();
  testsupport::writeFile(dir.file("up.pdf"), pdfOf(content, nullptr));
  ASSERT_FALSE(convert(dir.file("up.pdf"), dir.file("up.txt"), kFormatText).empty());
  const std::string upright = testsupport::readFile(dir.file("up.txt"));
  for (const Turn &turn : kTurns) {
    const std::string stem = std::string("t-") + turn.name;
    testsupport::writeFile(dir.file(stem + ".pdf"), pdfOf(content, &turn));
    ASSERT_FALSE(convert(dir.file(stem + ".pdf"), dir.file(stem + ".txt"), kFormatText).empty()) << stem;
    EXPECT_EQ(testsupport::readFile(dir.file(stem + ".txt")), upright) << stem;
  }
}

// A page of upright text with a few sideways words stays as it is shown.
TEST(TurnedPage, FewSidewaysWordsLeaveThePageUpright) {
  ASSERT_TRUE(testsupport::installed({"zip", "unzip"}));
  TempDir dir;
  testsupport::TestPage page;
  page.content = twoColumnContent() +
                 "BT /F1 9 Tf 0 1 -1 0 40 200 Tm (Draft copy for review only not for release and more words "
                 "still) Tj ET\n";
  testsupport::writeFile(dir.file("m.pdf"), testsupport::buildPdf({page}));
  ASSERT_FALSE(convert(dir.file("m.pdf"), dir.file("m.html"), kFormatHtml).empty());
  // No layer turns the whole page; the sideways line alone is turned.
  const std::string html = testsupport::readFile(dir.file("m_html/page1.html"));
  EXPECT_EQ(html.find("transform-origin:0 0"), std::string::npos);
  EXPECT_EQ(html.find("overflow:hidden"), std::string::npos);
  ASSERT_FALSE(convert(dir.file("m.pdf"), dir.file("m.pptx"), kFormatPowerPoint).empty());
  // The slide stays a portrait page.
  EXPECT_NE(part(dir.file("m.pptx"), "ppt/presentation.xml").find("cx=\"7772400\" cy=\"10058400\""),
            std::string::npos);
}

}  // namespace
