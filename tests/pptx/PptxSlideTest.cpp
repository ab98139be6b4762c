/*
 * Tests the builders of a slide's contents: text boxes with their runs, styles, hidden words,
 * escaping, links and symbol-font handling; freeform shapes for drawn paths and their bounding
 * box; and writePptxSlides, which writes each page's slide and relationship files into a folder
 * tree the PptxSlides fixture creates. Expected positions and sizes are EMU strings at 12700 EMU
 * per point.
 */
#include <gtest/gtest.h>

#include "ExportPptx.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "PlatformImage.h"
#include "PptxTestSupport.h"
#include "TestSupport.h"
#include "ZQPdf.h"

using pptxtest::countOf;
using pptxtest::line;
using pptxtest::makeText;
using pptxtest::contains;
using pptxtest::lacks;

namespace {

TEST(PptxTextBox, PlacesTheRunStyleAndBox) {
  // Colour 255 is expected to come out as srgbClr FF0000.
  ZQPdfText t = makeText(72, 72, 144, 86, L"Hello", 12, 255);
  t.bold = t.words[0].bold = true;
  // The arguments are the text, the shape id used in the shape's id and name, and the slide's list
  // of link addresses.
  const std::string box = pptxTextBox(t, 3, {});
  EXPECT_TRUE(contains(box, "<p:cNvPr id=\"3\" name=\"TextBox 3\"/>"));
  // As high as the line, its top 12 pt above the line's baseline (86), where LibreOffice sets the
  // baseline of a line of that size.
  EXPECT_TRUE(contains(box, "<a:off x=\"914400\" y=\"939800\"/>\n<a:ext cx=\"914400\" cy=\"177800\"/>"));
  // The box is wider than the word: its letters move apart, by no more than 0.08 em.
  EXPECT_TRUE(contains(box, "sz=\"1200\" b=\"1\" spc=\"96\" ><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>\n"
                             "<a:latin typeface=\"Arial\"/>\n</a:rPr><a:t>Hello</a:t></a:r>\n"));
  EXPECT_TRUE(contains(box, "<a:endParaRPr lang=\"en-US\" altLang=\"zh-CN\" dirty=\"0\" smtClean=\"0\" "
                             "sz=\"1200\" b=\"1\" ><a:solidFill><a:srgbClr val=\"FF0000\"/>"));
  EXPECT_EQ(countOf(box, "<a:p>"), 1u);
  // The box starts where the line starts: it neither wraps nor fits itself to its text.
  EXPECT_TRUE(contains(box, "<a:bodyPr wrap=\"none\" rtlCol=\"0\" lIns=\"0\" rIns=\"0\" tIns=\"0\" bIns=\"0\" "
                            "anchor=\"t\"><a:noAutofit/></a:bodyPr>"));
  t.bold = t.words[0].bold = false;
  t.italic = t.words[0].italic = true;
  // Italic alone gives i="1" and no b attribute.
  EXPECT_TRUE(contains(pptxTextBox(t, 1, {}), "sz=\"1200\" i=\"1\" "));
  std::string why;
  // The box is a fragment, so it is wrapped in an element declaring the a, p and r prefixes before
  // it is parsed.
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\">" + box + "</r>", &why)) << why;
}

// The text of a box's runs, the transparent ones and the others apart.
struct RunTexts {
  std::string clear, opaque;
};
// Takes each "<a:r>" up to its "</a:r>" and adds the run's text to clear when its colour has alpha
// 0, else to opaque; "<a:rPr" does not match because the search includes the closing bracket.
RunTexts runTexts(const std::string &box) {
  RunTexts out;
  for (size_t at = box.find("<a:r>"); at != std::string::npos; at = box.find("<a:r>", at + 1)) {
    const size_t end = box.find("</a:r>", at);
    const std::string run = box.substr(at, end - at);
    const size_t t = run.find("<a:t>") + 5;
    (run.find("<a:alpha val=\"0\"/>") != std::string::npos ? out.clear : out.opaque) +=
        run.substr(t, run.find("</a:t>") - t);
  }
  return out;
}

// Words the PDF keeps out of sight stay text, in runs of their own filled fully transparent.
TEST(PptxTextBox, HiddenWordsAreTransparentRunsOfTheirOwn) {
  ZQPdfText t = makeText(72, 72, 216, 86, L"shown gone", 12, 255);
  // The second word copies the first word's style, then gets its own text, start and hidden flag.
  ZQPdfSubText second = t.words[0];
  t.words[0].wideText = L"shown";
  t.words[0].xMax = 144;
  second.wideText = L"gone";
  second.xMin = 150;
  second.hidden = true;
  t.words.push_back(second);
  const std::string box = pptxTextBox(t, 1, {});
  const RunTexts mixed = runTexts(box);
  // The visible word's run carries the space before the next word.
  EXPECT_EQ(mixed.opaque, "shown ");
  EXPECT_EQ(mixed.clear, "gone");
  EXPECT_TRUE(contains(box, "<a:srgbClr val=\"FF0000\"><a:alpha val=\"0\"/></a:srgbClr>"));

  // A line hidden throughout: its runs and its paragraph's end.
  t.hidden = t.words[0].hidden = true;
  const std::string allHidden = pptxTextBox(t, 1, {});
  const RunTexts clear = runTexts(allHidden);
  EXPECT_EQ(clear.opaque, "");
  EXPECT_EQ(clear.clear, "shown gone");
  const std::string end = allHidden.substr(allHidden.find("<a:endParaRPr"));
  EXPECT_TRUE(contains(end.substr(0, end.find("</a:endParaRPr>")), "<a:alpha val=\"0\"/>"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\">" + allHidden + "</r>", &why))
      << why;
}

TEST(PptxTextBox, HostileTextAndFontNamesStayWellFormed) {
  // Markup, a closing tag, the control character 1 and a CDATA end; the expected text drops the
  // control character and escapes <, > and &, while quotes stay as they are inside element text.
  const std::wstring hostile = std::wstring(L"A<B & \"C\" </a:t>") + wchar_t(1) + L"]]>";
  ZQPdfText t = makeText(0, 0, 10, 10, hostile, 10, 0, "Evil\" x=\"<&");
  const std::string box = pptxTextBox(t, 1, {});
  EXPECT_TRUE(contains(box, "<a:t>A&lt;B &amp; \"C\" &lt;/a:t&gt;]]&gt;</a:t>"));
  // Inside the attribute the quotes are escaped as well.
  EXPECT_TRUE(contains(box, "typeface=\"Evil&quot; x=&quot;&lt;&amp;\""));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\">" + box + "</r>", &why)) << why;
  // An empty text still gets its run.
  EXPECT_TRUE(contains(pptxTextBox(makeText(0, 0, 1, 1, L""), 1, {}), "<a:t></a:t>"));
}

TEST(PptxTextBox, LinkSpansBecomeRunsWithTheirRelationship) {
  const std::vector<std::string> links = {"http://one.example/", "http://two.example/"};
  // Each pair is a text and its address; an empty address means plain text.
  const ZQPdfText t = pptxtest::linkedText(
      {{L"see ", ""}, {L"two", "http://two.example/"}, {L" and ", ""}, {L"one", "http://one.example/"},
       {L"lost", "http://not-listed.example/"}});
  const std::string box = pptxTextBox(t, 1, links);
  EXPECT_EQ(countOf(box, "<a:r>"), 5u);
  EXPECT_EQ(countOf(box, "<a:hlinkClick"), 2u);
  // The relationship id is the address's index in links: two.example is second, so link1.
  EXPECT_TRUE(contains(box, "<a:hlinkClick r:id=\"link1\"/></a:rPr><a:t>two</a:t>"));
  EXPECT_TRUE(contains(box, "<a:hlinkClick r:id=\"link0\"/></a:rPr><a:t>one</a:t>"));
  // A span whose address is not on the slide keeps its text without a dangling link.
  EXPECT_TRUE(contains(box, "\n</a:rPr><a:t>lost</a:t>"));
  // Links but no spans: no run at all.
  ZQPdfText empty = makeText(0, 0, 1, 1, L"ignored");
  empty.hasLinks = true;
  // With hasLinks set, runs come only from the spans, so the words are not written.
  EXPECT_EQ(countOf(pptxTextBox(empty, 1, links), "<a:r>"), 0u);
}

TEST(PptxTextBox, SymbolFontsTakeTheSecondWordsStyle) {
  // Each case gives the text's font, its word count, the second word's font, and the font, size
  // and colour expected after resolveSymbolFont.
  struct Case {
    std::string font;
    int words;
    std::string font2;
    std::string wantFont;
    int wantSize, wantColor;
  };
  const Case cases[] = {
      {"Symbol", 1, "", "", 12, 7},
      {"Wingdings 2", 2, "Times", "Times", 9, 0x00FF00},
      {"Webdings", 3, "Courier", "Courier", 9, 0x00FF00},
      {"symbol", 2, "Times", "symbol", 12, 7},  // exact names only
      {"Arial", 2, "Times", "Arial", 12, 7},
  };
  // With one word in a symbol font the name ends empty while size and colour stay; with two or
  // more, the second word's font, colour and size are taken, 9.9 ending as 9; lowercase "symbol"
  // and Arial stay unchanged.
  for (const Case &c : cases) {
    ZQPdfText t = makeText(0, 0, 10, 10, L"x", 12, 7, c.font);
    t.words.clear();
    for (int i = 0; i < c.words; ++i) {
      ZQPdfSubText w;
      w.fontName = i == 1 ? c.font2 : c.font;
      w.fontSize = i == 1 ? 9.9 : 12;
      w.color = i == 1 ? 0x00FF00 : 7;
      t.words.push_back(w);
    }
    resolveSymbolFont(t);
    EXPECT_EQ(t.fontName, c.wantFont) << c.font;
    EXPECT_EQ(t.fontSize, c.wantSize) << c.font;
    EXPECT_EQ(t.color, c.wantColor) << c.font;
  }
}

// LibreOffice draws a symbol font's private-use codes as boxes: a bullet on its own is written
// as the bullet it stands for, and so is one before an item's words, which keep their font.
TEST(PptxTextBox, SymbolCodesAreWrittenAsTheirCharacters) {
  // U+F0B7 in Symbol is expected as U+2022, the bullet.
  const ZQPdfText bullet = makeText(90, 90, 95, 115, L"\uF0B7", 10, 0, "Symbol");
  std::string box = pptxTextBox(bullet, 1, {});
  EXPECT_TRUE(contains(box, "<a:t>\u2022</a:t>")) << box;
  EXPECT_TRUE(lacks(box, "\uF0B7")) << box;
  ZQPdfText item = makeText(90, 100, 200, 112, L"\uF0B7 Prize \uF0B7", 12, 0, "Symbol");
  // The item becomes three words: a Symbol bullet, "Prize" in Arial, and a code copied from the
  // Arial word.
  item.words.push_back(item.words[0]);
  item.words[0].wideText = L"\uF0B7";
  item.words[1].wideText = L"Prize";
  item.words[1].fontName = "Arial";
  ZQPdfSubText code = item.words[1];
  code.wideText = L"\uF0B7";
  item.words.push_back(code);
  box = pptxTextBox(item, 2, {});
  EXPECT_TRUE(contains(box, "<a:latin typeface=\"Arial\"/>")) << box;
  EXPECT_TRUE(lacks(box, "typeface=\"Symbol\"")) << box;
  // The text font's own private-use code stays.
  EXPECT_TRUE(contains(box, "<a:t>\u2022")) << box;
  EXPECT_TRUE(contains(box, "\uF0B7</a:t>")) << box;
}

// Each path is a stroke of red 0, green 128, blue 255, written as 0080FF, at the given width.
ZQPdfGraphicPath pathOf(std::vector<ZQPdfPathSegment> segments, double width = 1.0) {
  ZQPdfGraphicPath p;
  p.kind = 0;
  p.red = 0;
  p.green = 128;
  p.blue = 255;
  p.lineWidth = width;
  p.segments = std::move(segments);
  return p;
}

TEST(PptxFreeform, OpenLineThroughTheSegmentEnds) {
  const ZQPdfGraphicPath p = pathOf({line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10)});
  const std::string sp = pptxFreeform(p);
  // Segment ends from (0, 0) to (10, 10) points: 10 × 12700 = 127000 for both the extent and the
  // path's own size.
  EXPECT_TRUE(contains(sp, "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"127000\" cy=\"127000\"/>"));
  EXPECT_TRUE(contains(sp, "<a:path w=\"127000\" h=\"127000\"><a:moveTo> <a:pt x=\"0\" y=\"0\"/></a:moveTo>"
                            "<a:lnTo>  <a:pt x=\"127000\" y=\"0\"/></a:lnTo>"
                            "<a:lnTo>  <a:pt x=\"127000\" y=\"127000\"/></a:lnTo>"
                            "<a:lnTo>  <a:pt x=\"0\" y=\"127000\"/></a:lnTo></a:path>"));
  // Width 1 is expected as 13229 and 1.5 as 19843, in the same proportion.
  EXPECT_TRUE(contains(sp, "<a:ln w=\"13229\"><a:solidFill><a:srgbClr val=\"0080FF\"><a:alpha"));
  EXPECT_TRUE(contains(pptxFreeform(pathOf({line(0, 0, 1, 1)}, 1.5)), "<a:ln w=\"19843\">"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed("<r xmlns:a=\"a\" xmlns:p=\"p\">" + sp + "</r>", &why)) << why;
}

TEST(PptxFreeform, BoxCoversEverySegmentEnd) {
  struct Case {
    std::vector<ZQPdfPathSegment> segments;
    double minX, minY, maxX, maxY;
  };
  const Case cases[] = {
      {{line(0, 0, 20, 0), line(5, 5, 3, 3)}, 0, 0, 20, 5},
      {{line(5, 5, 3, 3), line(0, 0, 20, 0)}, 0, 0, 20, 5},  // order does not matter
      {{line(100, 200, 150, 260)}, 100, 200, 150, 260},       // away from the origin
  };
  for (const Case &c : cases) {
    // The outputs start at -1 so a value left unset would show.
    double minX = -1, minY = -1, maxX = -1, maxY = -1;
    pathBoundingBox(pathOf(c.segments), minX, minY, maxX, maxY);
    EXPECT_EQ(minX, c.minX);
    EXPECT_EQ(minY, c.minY);
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_EQ(maxY, c.maxY);
  }
  // A shape away from the origin is offset there and its points are relative to it.
  const std::string sp = pptxFreeform(pathOf({line(100, 200, 150, 260)}));
  // Example: offset 100 × 12700 = 1270000 and 200 × 12700 = 2540000; extents of 50 and 60 points
  // give 635000 and 762000.
  EXPECT_TRUE(contains(sp, "<a:off x=\"1270000\" y=\"2540000\"/><a:ext cx=\"635000\" cy=\"762000\"/>"));
  EXPECT_TRUE(contains(sp, "<a:moveTo> <a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo>  <a:pt x=\"635000\" "
                            "y=\"762000\"/></a:lnTo>"));

  // Without segments the outputs stay and no shape is written; a curve first gives a zero box.
  double a = 7, b = 7, c = 7, d = 7;
  pathBoundingBox(pathOf({}), a, b, c, d);
  // The four outputs still sum to 28, so none was written.
  EXPECT_EQ(a + b + c + d, 28);
  EXPECT_EQ(pptxFreeform(pathOf({})), "");
  ZQPdfPathSegment curve = line(50, 50, 60, 60);
  curve.kind = ZQPdfPathSegment::kCurve;
  pathBoundingBox(pathOf({curve, line(50, 50, 60, 60)}), a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
}

// A picture file of the given size.
std::string writePng(const testsupport::TempDir &dir, const std::string &name) {
  platform::RgbImage img;
  img.width = 4;
  img.height = 3;
  img.pixels.assign(4 * 3 * 3, 200);
  const std::string path = dir.file(name);
  EXPECT_TRUE(platform::writeImage(img, path, platform::ImageFormat::Png));
  return path;
}

// Pictures sit at (10, 20) points; only their file and size vary.
ZQPdfImage *picture(const std::string &path, double w, double h) {
  auto *image = new ZQPdfImage;
  image->x = 10;
  image->y = 20;
  image->width = w;
  image->height = h;
  image->pngPath = path;
  return image;
}

class PptxSlides : public testing::Test {
protected:
  void SetUp() override {
    // writePptxSlides writes into these folders; one test removes _rels to see what happens
    // without it.
    makeDir(dir.file("pkg/slides/_rels"));
    makeDir(dir.file("pkg/media"));
  }
  std::string slide(int n) { return testsupport::readFile(dir.file("pkg/slides/slide" + std::to_string(n) + ".xml")); }
  std::string rels(int n) {
    return testsupport::readFile(dir.file("pkg/slides/_rels/slide" + std::to_string(n) + ".xml.rels"));
  }
  // Slides go under pkg/slides and picture copies under pkg/media.
  void write(const ZQPdf &model) { writePptxSlides(dir.file("pkg/slides"), dir.file("pkg/media/"), model); }
  testsupport::TempDir dir;
};

TEST_F(PptxSlides, PicturesAreNumberedOverThePresentation) {
  const std::string png = writePng(dir, "pic.png");
  ZQPdf model;
  // Three pages with two, zero and one picture.
  for (int count : {2, 0, 1}) {
    auto *page = new ZQPdfPage;
    model.pages.push_back(page);
    for (int i = 0; i < count; ++i) page->images.push_back(picture(png, 30, 40));
  }
  // A zero-width picture goes between page one's two pictures.
  model.pages[0]->images.insert(model.pages[0]->images.begin() + 1, picture(png, 0, 40));  // no area
  model.pages[2]->images.push_back(picture(dir.file("missing.png"), 5, 5));
  write(model);
  for (int j = 1; j <= 3; ++j) EXPECT_TRUE(platform::pathExists(dir.file("pkg/media/image" + std::to_string(j) + ".png")));
  EXPECT_FALSE(platform::pathExists(dir.file("pkg/media/image4.png")));  // its source is missing
  // The zero-area picture is skipped without using a number, so page one has imgId1 and imgId2 and
  // page three goes on at imgId3.
  EXPECT_EQ(countOf(rels(1), "imgId"), 2u);
  EXPECT_TRUE(contains(rels(1), "Id=\"imgId2\""));
  EXPECT_EQ(countOf(rels(2), "<Relationship "), 1u);  // only the layout
  EXPECT_TRUE(contains(rels(2), "Target=\"../slideLayouts/slideLayout7.xml\""));
  EXPECT_TRUE(contains(rels(3), "Id=\"imgId3\""));
  // A missing picture file still gets its relationship and shape.
  EXPECT_TRUE(contains(rels(3), "Id=\"imgId4\""));
  EXPECT_TRUE(contains(slide(3), "<a:blip r:embed=\"imgId4\"/>"));
  EXPECT_TRUE(contains(slide(1), "<p:cNvPr id=\"2\" name=\"Image 2\" descr=\"\"/>"));
  // Position and size are points times 12700: 10, 20, 30 and 40 give 127000, 254000, 381000 and
  // 508000.
  EXPECT_TRUE(contains(slide(1), "<a:off x=\"127000\" y=\"254000\"/>\n<a:ext cx=\"381000\" cy=\"508000\"/>"));
  for (int n = 1; n <= 3; ++n) {
    std::string why;
    EXPECT_TRUE(pptxtest::wellFormed(slide(n), &why)) << why;
    EXPECT_TRUE(pptxtest::wellFormed(rels(n), &why)) << why;
  }
}

TEST_F(PptxSlides, EmptyPageHasOnlyTheGroupShape) {
  ZQPdf model;
  model.pages.push_back(new ZQPdfPage);
  write(model);
  const std::string xml = slide(1);
  EXPECT_EQ(xml.find("<p:sp>"), std::string::npos);
  EXPECT_EQ(xml.find("<p:pic>"), std::string::npos);
  EXPECT_TRUE(contains(xml, "</p:grpSpPr>\n</p:spTree>\n</p:cSld>\n<p:clrMapOvr><a:masterClrMapping/>\n"
                             "</p:clrMapOvr>\n</p:sld>"));
  // Only the layout relationship is written for an empty page.
  EXPECT_EQ(countOf(rels(1), "<Relationship "), 1u);
}

TEST_F(PptxSlides, ShapesStackPicturesPathsTablesTexts) {
  const std::string png = writePng(dir, "pic.png");
  ZQPdf model;
  auto *page = new ZQPdfPage;
  model.pages.push_back(page);
  page->texts.push_back(new ZQPdfText(makeText(1, 1, 9, 9, L"first")));
  page->texts.push_back(new ZQPdfText(makeText(1, 11, 9, 19, L"second")));
  page->images.push_back(picture(png, 10, 10));
  page->graphicPaths.push_back(pathOf({line(0, 0, 5, 5)}));
  ZQPdfTable table;
  table.columnCount = 1;
  table.cells.resize(1);
  page->tables.push_back(table);
  page->tables.push_back(ZQPdfTable());  // no cells: skipped
  ZQPdfLink link;
  link.kind = ZQPdfLink::kUri;
  link.uri = "http://x.example/?a=1&b=\"2\"";
  page->links.push_back(link);
  write(model);
  const std::string xml = slide(1);
  // Shapes are written as pictures, paths, tables, then texts in their own order; the positions of
  // these markers in the XML show that order.
  const size_t pic = xml.find("<p:pic>"), path = xml.find("name=\"Freeform 3\""),
               tbl = xml.find("<p:graphicFrame>"), t1 = xml.find("name=\"TextBox 1\""),
               t2 = xml.find("name=\"TextBox 2\"");
  ASSERT_NE(t2, std::string::npos);
  EXPECT_LT(pic, path);
  EXPECT_LT(path, tbl);
  EXPECT_LT(tbl, t1);
  EXPECT_LT(t1, t2);
  EXPECT_EQ(countOf(xml, "<p:graphicFrame>"), 1u);
  // Quotes in the address are escaped as &quot; in the target attribute, like the ampersand.
  EXPECT_TRUE(contains(rels(1), "<Relationship Id=\"link0\" Target=\"http://x.example/?a=1&amp;b=&quot;2&quot;\" "
                                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                 "hyperlink\" TargetMode=\"External\"/></Relationships>"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed(xml, &why)) << why;
  EXPECT_TRUE(pptxtest::wellFormed(rels(1), &why)) << why;
}

TEST_F(PptxSlides, NothingIsWrittenWithoutTheRelationshipFolder) {
  platform::removeAll(dir.file("pkg/slides/_rels"));
  ZQPdf model;
  model.pages.push_back(new ZQPdfPage);
  write(model);
  // Without the relationship folder the slide itself is not written either.
  EXPECT_FALSE(platform::pathExists(dir.file("pkg/slides/slide1.xml")));
}

}  // namespace
