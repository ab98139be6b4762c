#include <gtest/gtest.h>

#include "FileSystem.h"
#include "HtmlTestSupport.h"
#include "LayoutLinks.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "ToHtml.h"

using htmltest::topFor;
using htmltest::addText;
using htmltest::uriLink;
using htmltest::word;
using testsupport::readFile;
using testsupport::tableRule;
using testsupport::TempDir;

namespace {

// Writes one page into a fresh site folder and keeps the file's text.
class HtmlPage : public ::testing::Test {
protected:
  void SetUp() override {
    site_ = dir_.path() + "/";
    platform::createDirectories(site_ + "images");
    page_.width = 612;
    page_.height = 792;
  }

  std::string write(int number = 1) {
    writeHtmlPage(page_, number, site_, names_);
    return readFile(site_ + "page" + std::to_string(number) + ".html");
  }
  std::string body(int number = 1) { return htmltest::pageBody(write(number)); }
  // The body once the link pass has put the page's links onto its texts, as a conversion does.
  std::string linkedBody() {
    ZQPdf doc;
    doc.pages.push_back(&page_);
    splitRunsAtLinks(&doc, 0);
    doc.pages.clear();
    return body();
  }

  TempDir dir_;
  std::string site_;
  ZQPdfPage page_;
  HtmlPictureNames names_;
};

// The characters of the div whose style holds `place`, its tags taken out.
std::string divText(const std::string &body, const std::string &place) {
  const size_t at = body.find(place);
  if (at == std::string::npos) return "(none)";
  const size_t from = body.find('>', at) + 1, to = body.find("</div>", from);
  std::string text;
  bool inTag = false;
  for (size_t i = from; i < to; ++i) {
    if (body[i] == '<') inTag = true;
    else if (body[i] == '>') inTag = false;
    else if (!inTag) text += body[i];
  }
  return text;
}

TEST_F(HtmlPage, EmptyPageIsHeadBodyAndClosingLines) {
  const std::string file = write(4);
  const std::string head =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n";
  EXPECT_EQ(file.rfind(head, 0), 0u);
  const std::string tail =
      "</style>\n</head><body background=\"images/bg4.png\" style=\"background-repeat:no-repeat\">\n"
      "<div style=\"left:0pt;top:0pt;width:612pt;overflow-x:clip\">\n\n</div>\n<br/><br/><br/></body>\n</html>";
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST_F(HtmlPage, TextDivsCarryPositionSizeFontAndColour) {
  addText(page_, L"Plain", 72, 100, 120, 112, "Arial", 12, 0);
  addText(page_, L"Red", 72, 200, 100, 212, "Times", 10, 255);
  addText(page_, L"Mixed", 72, 300, 100, 312, "Courier", 9, 0x030201);
  ZQPdfText *odd = addText(page_, L"Odd", 72, 400, 100, 412, "Times New Roman", 10, 0);
  odd->words[0].fontSize = 10.92;
  odd->bold = odd->italic = odd->words[0].bold = odd->words[0].italic = true;
  const std::string b = body();
  EXPECT_NE(b.find("\n<div style=\"left:72.000000pt;" + topFor(112, "Arial", 12) +
                   ";FONT-SIZE:12pt;font-family:Arial,sans-serif;"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find(">Plain</div>\n"), std::string::npos);
  EXPECT_NE(b.find("FONT-SIZE:10pt; COLOR:RGB(255,0,0);font-family:Times,serif;"), std::string::npos) << b;
  EXPECT_NE(b.find("COLOR:RGB(1,2,3);font-family:Courier,monospace;"), std::string::npos);
  EXPECT_EQ(b.find("COLOR:RGB(0,0,0)"), std::string::npos);
  // The size as the PDF has it, and weight and slant.
  EXPECT_NE(b.find("FONT-SIZE:10.92pt;font-family:Times New Roman,serif;font-weight:bold;font-style:italic;"),
            std::string::npos)
      << b;
  // Lines neither wrap nor kern.
  size_t lines = 0;
  for (size_t at = b.find("white-space:pre;font-kerning:none"); at != std::string::npos;
       at = b.find("white-space:pre;font-kerning:none", at + 1))
    ++lines;
  EXPECT_EQ(lines, 4u);
}

// Letter spacing sets a line at the width it has in the PDF; the spaces take
// the room a wider gap leaves, and a word in another style is a span of its own.
// Text the PDF keeps out of sight is written transparent at its place: a line set aside
// as hidden, and a hidden word in a visible line.
TEST_F(HtmlPage, HiddenTextIsTransparentText) {
  ZQPdfText *aside = addText(page_, L"yxwvuts", 100, 300, 400, 340, "Arial", 40, 255);
  aside->hidden = aside->words[0].hidden = true;
  page_.texts.pop_back();
  page_.hiddenTexts.push_back(aside);
  ZQPdfText *mixed = addText(page_, L"shown gone", 100, 100, 220, 112, "Arial", 12, 255);
  mixed->words[0].wideText = L"shown";
  mixed->words[0].xMax = 150;
  ZQPdfSubText second = mixed->words[0];
  second.wideText = L"gone";
  second.xMin = 160;
  second.xMax = 220;
  second.hidden = true;
  mixed->words.push_back(second);
  const std::string html = body();
  ASSERT_NE(html.find(">yxwvuts</div>"), std::string::npos);
  const size_t open = html.rfind("<div", html.find(">yxwvuts</div>"));
  const std::string div = html.substr(open, html.find('>', open) - open);
  EXPECT_NE(div.find("COLOR:transparent"), std::string::npos) << div;
  // The visible word keeps the line's red; the hidden one is a transparent span.
  const size_t shown = html.find("shown");
  ASSERT_NE(shown, std::string::npos);
  const size_t lineOpen = html.rfind("<div", shown);
  EXPECT_NE(html.substr(lineOpen, shown - lineOpen).find("COLOR:RGB(255,0,0)"), std::string::npos)
      << html.substr(lineOpen, shown - lineOpen);
  const size_t gone = html.find("gone</span>");
  ASSERT_NE(gone, std::string::npos) << html;
  EXPECT_NE(html.substr(html.rfind("<span", gone), gone - html.rfind("<span", gone)).find("color:transparent"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.substr(lineOpen, shown - lineOpen).find("transparent"), std::string::npos);
}

TEST_F(HtmlPage, LinesTakeTheirWidthFromThePdf) {
  ZQPdfText *t = addText(page_, L"Name Value", 100, 100, 300, 110, "Arial", 10);
  t->words = {htmltest::word(L"Name", 100, 100, 130, 110, "Arial"),
              htmltest::word(L"Value", 250, 100, 300, 110, "Arial")};
  for (ZQPdfSubText &w : t->words) w.fontSize = 10;
  t->words[1].bold = true;
  const std::string b = body();
  // Name's letters keep their spacing; its space reaches to Value.
  const size_t value = b.find(">Value</span>");
  ASSERT_NE(value, std::string::npos) << b;
  EXPECT_NE(b.find("font-weight:bold;letter-spacing:"), std::string::npos) << b;
  EXPECT_NE(b.find(">Name</span><span style=\"letter-spacing:"), std::string::npos) << b;
  const size_t gap = b.find("\"> </span>");
  ASSERT_NE(gap, std::string::npos) << b;
  const size_t spacing = b.rfind("letter-spacing:", gap);
  EXPECT_GT(std::stod(b.substr(spacing + 15)), 50.0) << b;
}

TEST_F(HtmlPage, TextsAreOrderedByBaselineAndSamePlaceIsWrittenOnce) {
  addText(page_, L"second", 72, 200, 100, 212);
  addText(page_, L"first", 72, 100, 100, 112);
  addText(page_, L"twin", 72, 100.5, 100, 112.7);  // same truncated baseline and xMin as "first"
  addText(page_, L"right", 200, 100, 230, 112);
  const std::string b = body();
  EXPECT_EQ(b.find("twin"), std::string::npos);
  const size_t first = b.find(">first<"), right = b.find(">right<"), second = b.find(">second<");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, right);
  EXPECT_LT(right, second);
}

TEST_F(HtmlPage, SymbolAndDingbatFonts) {
  // One word in Symbol (a bullet on its own): in Times New Roman, on its baseline.
  addText(page_, L"a", 10, 10, 20, 20, "Symbol", 11);
  // Symbol then Arial: Arial.
  ZQPdfText *mixed = addText(page_, L"b c", 10, 100, 60, 120, "Symbol", 11);
  mixed->words = {word(L"b", 10, 100, 20, 120, "Symbol"), word(L"c", 30, 105, 60, 119, "Arial")};
  // All words in Symbol: the family stays.
  ZQPdfText *allSymbol = addText(page_, L"d e", 10, 200, 60, 220, "Symbol", 11);
  allSymbol->words = {word(L"d", 10, 200, 20, 220, "Symbol"), word(L"e", 30, 200, 60, 220, "Symbol")};
  // Wingdings: one div per word at the word's place, in the text's colour.
  ZQPdfText *dings = addText(page_, L"x y z", 10, 300, 90, 320, "Wingdings", 11, 0xFF0000);
  dings->words = {word(L"x", 10, 300, 20, 316, "Wingdings"), word(L"y", 40, 302, 50, 320, "Symbol"),
                  word(L"z", 70, 300, 90, 320, "Wingdings")};
  const std::string b = body();
  EXPECT_NE(b.find("left:10.000000pt;" + topFor(20, "Times New Roman", 11) +
                   ";FONT-SIZE:11pt;font-family:Times New Roman,serif;"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find(">a</div>"), std::string::npos);
  EXPECT_NE(b.find(topFor(120, "Arial", 11) + ";FONT-SIZE:11pt;font-family:Arial,sans-serif;"), std::string::npos);
  EXPECT_EQ(divText(b, topFor(120, "Arial", 11)), "b c");
  EXPECT_NE(b.find("top:200.000000pt;FONT-SIZE:11pt;font-family:Symbol,serif;"), std::string::npos) << b;
  EXPECT_NE(b.find(">d e</div>"), std::string::npos);
  EXPECT_NE(b.find("\n<div style=\"left:10.000000pt;top:300.000000pt;FONT-SIZE:16.000000pt; COLOR:RGB(0,0,255);"
                   "font-family:Wingdings\">x</div>\n"),
            std::string::npos);
  EXPECT_NE(b.find("left:40.000000pt;top:302.000000pt;FONT-SIZE:18.000000pt; COLOR:RGB(0,0,255);font-family:\">y<"),
            std::string::npos);
  EXPECT_NE(b.find("left:70.000000pt;top:300.000000pt;"), std::string::npos);
  EXPECT_EQ(b.find("x y z"), std::string::npos);
}

// A symbol font's codes in the private-use area have no glyph in a browser without the font:
// its words show the characters they stand for, wherever the line is written; other words'
// codes stay as they are.
TEST_F(HtmlPage, SymbolCodesAreWrittenAsTheirCharacters) {
  // A bullet on its own, a Symbol line of Greek, a Wingdings bullet.
  addText(page_, L"\uF0B7", 90, 90, 95, 115, "Symbol", 10);
  ZQPdfText *greek = addText(page_, L"\uF061 \uF0A3 \uF062", 10, 200, 60, 220, "Symbol", 11);
  greek->words = {word(L"\uF061", 10, 200, 20, 220, "Symbol"), word(L"\uF0A3", 25, 200, 35, 220, "Symbol"),
                  word(L"\uF062", 40, 200, 60, 220, "Symbol")};
  addText(page_, L"\uF0A7", 10, 300, 20, 316, "Wingdings", 11);
  // A bullet before the item's words, and a private-use code of a text font, both linked.
  ZQPdfText *item = addText(page_, L"\uF0B7 Prize \uF0B7", 100, 400, 300, 412, "Symbol", 12);
  item->words = {word(L"\uF0B7", 100, 400, 105, 412, "Symbol"), word(L"Prize", 120, 400, 160, 412, "Arial"),
                 word(L"\uF0B7", 200, 400, 300, 412, "Arial")};
  page_.links.push_back(uriLink(110, 395, 170, 415, "http://prize.example/"));
  const std::string b = linkedBody();
  EXPECT_EQ(divText(b, "left:90.000000pt;"), "\u2022") << b;
  EXPECT_NE(b.find("font-family:Times New Roman,serif;"), std::string::npos) << b;
  EXPECT_EQ(divText(b, "top:200.000000pt;"), "\u03b1 \u2264 \u03b2") << b;
  EXPECT_EQ(divText(b, "left:10.000000pt;top:300.000000pt;"), "\u25aa") << b;
  EXPECT_EQ(divText(b, topFor(412, "Arial", 12)), "\u2022 Prize \uF0B7") << b;
  EXPECT_NE(b.find("<a href=\"http://prize.example/\">"), std::string::npos) << b;
}

// Every family is written with the generic family its face belongs to, which a browser
// without the family sets it in.
TEST_F(HtmlPage, FamiliesFallBackOnTheirGenericFamily) {
  const struct {
    const char *family, *written;
  } kCases[] = {
      {"Calibri", "Calibri,sans-serif"},     {"Tahoma", "Tahoma,sans-serif"},
      {"Verdana", "Verdana,sans-serif"},     {"Impact", "Impact,sans-serif"},
      {"Courier New", "Courier New,monospace"}, {"SimSun", "SimSun,serif"},
      {"Cambria", "Cambria,serif"},          {"Georgia", "Georgia,serif"},
  };
  double top = 100;
  for (const auto &c : kCases) {
    addText(page_, L"Word", 72, top, 100, top + 12, c.family, 10);
    top += 20;
  }
  // A run in another family than its line's names its generic family too.
  ZQPdfText *two = addText(page_, L"Alpha Beta", 72, 400, 200, 412, "Arial", 12);
  two->words = {word(L"Alpha", 72, 400, 110, 412, "Arial"), word(L"Beta", 150, 400, 200, 412, "Calibri")};
  const std::string b = body();
  for (const auto &c : kCases)
    EXPECT_NE(b.find(std::string("font-family:") + c.written + ";"), std::string::npos) << c.family << "\n" << b;
  EXPECT_NE(b.find("<span style=\"font-family:Calibri,sans-serif"), std::string::npos) << b;
}

TEST_F(HtmlPage, HostileTextFontAndLinkCannotChangeTheMarkup) {
  addText(page_, L"<script>alert(1)</script> & \"q\"", 10, 10, 200, 20, "Evil\"><script>x;color:red{}", 12);
  addText(page_, L"click", 10, 50, 40, 60);
  page_.links.push_back(uriLink(0, 40, 100, 70, "http://a.example/?x=1&y=\"2\"<b>'"));
  addText(page_, L"js", 10, 90, 40, 100);
  page_.links.push_back(uriLink(0, 80, 100, 110, " JavaScript:alert(1)"));
  addText(page_, L"data", 10, 130, 40, 140);
  page_.links.push_back(uriLink(0, 120, 100, 150, "da\tta:text/html,<script>"));
  const std::string b = linkedBody();
  EXPECT_EQ(b.find("<script"), std::string::npos) << b;
  EXPECT_NE(b.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"q\"</div>"), std::string::npos) << b;
  EXPECT_NE(b.find("font-family:Evilscriptxcolor:red,serif;"), std::string::npos) << b;
  EXPECT_NE(b.find("<a href=\"http://a.example/?x=1&amp;y=&quot;2&quot;&lt;b&gt;&#39;\">click</a>"),
            std::string::npos)
      << b;
  // Script links stay plain text.
  EXPECT_NE(b.find(">js</div>"), std::string::npos);
  EXPECT_NE(b.find(">data</div>"), std::string::npos);
  EXPECT_EQ(b.find("alert(1)\">"), std::string::npos);
}

TEST_F(HtmlPage, NonAsciiTextIsUtf8) {
  addText(page_, L"\u4e2d\u6587 \U0001F600", 10, 10, 50, 20, "\xe5\xae\x8b\xe4\xbd\x93");
  const std::string b = body();
  EXPECT_NE(b.find("font-family:\xe5\xae\x8b\xe4\xbd\x93,serif;"), std::string::npos) << b;
  EXPECT_NE(b.find("\">\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80</div>"), std::string::npos) << b;
}

// ---- Links onto text lines ----

struct LinkCase {
  const char *name;
  std::vector<ZQPdfLink> links;
  const char *expected;  // the text's div content
};

TEST_F(HtmlPage, UriLinksBecomeAnchorsInsideTexts) {
  // 20 characters over 100 points: 5 points a character, from x 100 to 200; a link holds
  // the characters whose middles (102.5 + 5k) lie inside it.
  const std::wstring text = L"abcdefghijklmnopqrst";
  const LinkCase cases[] = {
      {"whole line", {uriLink(90, 0, 210, 50, "http://u/")}, "<a href=\"http://u/\">abcdefghijklmnopqrst</a>"},
      {"nearly whole", {uriLink(100, 0, 198.5, 50, "http://u/")}, "<a href=\"http://u/\">abcdefghijklmnopqrst</a>"},
      {"middle", {uriLink(130, 0, 155, 50, "http://u/")}, "abcdef<a href=\"http://u/\">ghijk</a>lmnopqrst"},
      {"middle, fractions", {uriLink(131, 0, 151.6, 50, "http://u/")}, "abcdef<a href=\"http://u/\">ghij</a>klmnopqrst"},
      {"head", {uriLink(95, 0, 125, 50, "http://u/")}, "<a href=\"http://u/\">abcde</a>fghijklmnopqrst"},
      {"tail", {uriLink(175, 0, 200, 50, "http://u/")}, "abcdefghijklmno<a href=\"http://u/\">pqrst</a>"},
      {"tail from past the first middle", {uriLink(103, 0, 200, 50, "http://u/")}, "a<a href=\"http://u/\">bcdefghijklmnopqrst</a>"},
      {"left then right",
       {uriLink(100, 0, 125, 50, "http://l/"), uriLink(175, 0, 200, 50, "http://r/")},
       "<a href=\"http://l/\">abcde</a>fghijklmno<a href=\"http://r/\">pqrst</a>"},
      {"right then left",
       {uriLink(175, 0, 200, 50, "http://r/"), uriLink(100, 0, 125, 50, "http://l/")},
       "<a href=\"http://l/\">abcde</a>fghijklmno<a href=\"http://r/\">pqrst</a>"},
      {"two inside",
       {uriLink(110, 0, 120, 50, "http://a/"), uriLink(150, 0, 160, 50, "http://b/")},
       "ab<a href=\"http://a/\">cd</a>efghij<a href=\"http://b/\">kl</a>mnopqrst"},
      {"go-to and off the line", {[] {
                                    ZQPdfLink goTo = uriLink(90, 0, 210, 50, "");
                                    goTo.kind = ZQPdfLink::kGoTo;
                                    return goTo;
                                  }(),
                                  uriLink(90, 60, 210, 90, "http://below/")},
       "abcdefghijklmnopqrst"},
  };
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (ZQPdfText *t : page_.texts) delete t;
    page_.texts.clear();
    addText(page_, text, 100, 30, 200, 40);
    page_.links = c.links;
    const std::string b = linkedBody();
    EXPECT_NE(b.find(std::string("\">") + c.expected + "</div>"), std::string::npos) << b;
  }
}

TEST_F(HtmlPage, LinkSpecialCharactersAreCountedBeforeEscaping) {
  addText(page_, L"a<b&cdefghijklmnopqr", 100, 30, 200, 40);
  page_.links = {uriLink(130, 0, 155, 50, "http://u/")};
  const std::string b = linkedBody();
  EXPECT_NE(b.find("\">a&lt;b&amp;cd<a href=\"http://u/\">efghi</a>jklmnopqr</div>"), std::string::npos) << b;
}

// A link beside a line, on another line's baseline, leaves it as it is; the links after it
// still apply.
TEST_F(HtmlPage, ALinkBesideALineLeavesIt) {
  addText(page_, L"first line", 100, 10, 150, 20);
  addText(page_, L"abcdefghijklmnopqrst", 100, 30, 200, 40);
  addText(page_, L"third line", 100, 50, 150, 60);
  page_.links = {
      uriLink(90, 0, 210, 25, "http://one/"),  // whole first line
      uriLink(50, 25, 60, 45, "http://bad/"),  // left of the second line
      uriLink(175, 25, 200, 45, "http://r/"),  // tail of the second line
      uriLink(90, 45, 210, 65, "http://three/"),
  };
  const std::string b = linkedBody();
  EXPECT_NE(b.find("\"><a href=\"http://one/\">first line</a></div>"), std::string::npos) << b;
  EXPECT_NE(b.find("\">abcdefghijklmno<a href=\"http://r/\">pqrst</a></div>"), std::string::npos) << b;
  EXPECT_NE(b.find("\"><a href=\"http://three/\">third line</a></div>"), std::string::npos) << b;
  EXPECT_EQ(b.find("http://bad/"), std::string::npos) << b;
}

TEST_F(HtmlPage, TextWithoutCharactersOrWidthIsSafe) {
  addText(page_, L"", 100, 30, 100, 40);
  addText(page_, L"", 100, 60, 200, 70);
  page_.links = {uriLink(50, 25, 60, 45, "http://a/"), uriLink(130, 55, 150, 75, "http://b/")};
  const std::string b = body();
  EXPECT_NE(b.find("left:100.000000pt;" + topFor(40, "Arial", 12)), std::string::npos) << b;
  EXPECT_NE(b.find("left:100.000000pt;" + topFor(70, "Arial", 12)), std::string::npos) << b;
}

// ---- Pictures ----

std::string makePng(const std::string &path, int width, int height) {
  platform::RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height * 3, 128);
  EXPECT_TRUE(platform::writeImage(image, path, platform::ImageFormat::Png));
  return path;
}

TEST_F(HtmlPage, PicturesArePlacedInPixelsAndCopied) {
  TempDir temp;
  auto *picture = new ZQPdfImage;
  picture->x = 72;
  picture->y = 36;
  picture->width = 144;
  picture->height = 72;
  picture->pngPath = makePng(temp.file("pic 1.png"), 4, 3);
  page_.images.push_back(picture);
  auto *missing = new ZQPdfImage;
  missing->pngPath = temp.file("gone.png");
  page_.images.push_back(missing);

  const std::string b = body();
  EXPECT_EQ(b.rfind("<div style=\"left:96.00px;top:48.00px\">\n<img alt='img' src='images/pic 1.png' "
                    "width=\"192.00px\" height=\"96.00px\"/>\n</div><div style=\"left:0.00px;top:0.00px\">",
                    0),
            0u)
      << b;
  EXPECT_NE(b.find("src='images/gone.png'"), std::string::npos);
  EXPECT_EQ(platform::readImage(site_ + "images/pic 1.png").width, 4);
  EXPECT_FALSE(platform::pathExists(site_ + "images/gone.png"));
}

TEST_F(HtmlPage, PictureNamesNeverReplaceOtherFilesOfTheSite) {
  TempDir a, b;
  testsupport::writeFile(site_ + "images/bg1.png", "background");
  auto add = [&](const std::string &path) {
    auto *picture = new ZQPdfImage;
    picture->pngPath = path;
    page_.images.push_back(picture);
  };
  add(makePng(a.file("bg1.png"), 2, 2));       // a background's name
  add(makePng(a.file("img.png"), 3, 3));
  add(makePng(b.file("img.png"), 5, 5));       // same name, other source
  add(a.file("img.png"));                      // same source again
  add(a.path() + "/..");                       // no usable file name
  add(a.path() + "/");
  const std::string text = body();
  EXPECT_EQ(readFile(site_ + "images/bg1.png"), "background");
  EXPECT_EQ(platform::readImage(site_ + "images/bg1(1).png").width, 2);
  EXPECT_EQ(platform::readImage(site_ + "images/img.png").width, 3);
  EXPECT_EQ(platform::readImage(site_ + "images/img(1).png").width, 5);
  EXPECT_NE(text.find("src='images/bg1(1).png'"), std::string::npos);
  size_t uses = 0;
  for (size_t at = text.find("src='images/img.png'"); at != std::string::npos;
       at = text.find("src='images/img.png'", at + 1))
    ++uses;
  EXPECT_EQ(uses, 2u);
  EXPECT_TRUE(platform::isDirectory(site_ + "images"));
  EXPECT_TRUE(platform::pathExists(site_ + "page1.html"));
}

// A solid line across or upright is a line of the page's picture of lines, in points over the
// page, at its width (a hairline a pixel, none wider than what covers the page) and in its
// segment's colour, drawn over the pictures: a stroke prints at its width where a border is cut
// to whole pixels. A slanted line is the background's.
TEST_F(HtmlPage, SolidLinesAreStrokesOfTheirWidth) {
  TempDir temp;
  auto *shade = new ZQPdfImage;  // a shaded row from (100, 100), 200 by 20
  shade->x = 100;
  shade->y = 100;
  shade->width = 200;
  shade->height = 20;
  shade->pngPath = makePng(temp.file("shade.png"), 2, 2);
  page_.images.push_back(shade);
  struct Case {
    const char *name;
    double x0, y0, x1, y1, width;
    std::string line;  // the line, empty for none
  };
  const Case cases[] = {
      {"a grey rule half a point wide", 72, 500.25, 540, 500.25, 0.5,
       "<line x1=\"72\" y1=\"500.25\" x2=\"540\" y2=\"500.25\" stroke=\"#7f7f7f\" stroke-width=\"0.5\"/>"},
      {"up, two points wide", 306.5, 700, 306.5, 400, 2,
       "<line x1=\"306.5\" y1=\"700\" x2=\"306.5\" y2=\"400\" stroke=\"#7f7f7f\" stroke-width=\"2\"/>"},
      {"along the row's foot", 100, 120.5, 300, 120.5, 1,
       "<line x1=\"100\" y1=\"120.5\" x2=\"300\" y2=\"120.5\" stroke=\"#7f7f7f\" stroke-width=\"1\"/>"},
      {"a hairline", 120, 600, 160, 600, 0,
       "<line x1=\"120\" y1=\"600\" x2=\"160\" y2=\"600\" stroke=\"#7f7f7f\" stroke-width=\"0.75\"/>"},
      {"a line wider than the page", -1e300, 300, 1e300, 300, 1e9,
       "<line x1=\"-1000000\" y1=\"300\" x2=\"1000000\" y2=\"300\" stroke=\"#7f7f7f\" stroke-width=\"1584\"/>"},
      {"slanted", 100, 100, 300, 120, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfGraphicPath path;
    path.kind = 0;
    path.lineWidth = c.width;
    path.segments = {htmltest::lineSegment(c.x0, c.y0, c.x1, c.y1, 127, 127, 127)};
    page_.graphicPaths = {path};
    const std::string b = body();
    EXPECT_EQ(b.find("border-"), std::string::npos) << b;
    if (c.line.empty()) {
      EXPECT_EQ(b.find("<svg"), std::string::npos) << b;
      continue;
    }
    const size_t picture = b.find("src='images/shade.png'");
    const size_t svg = b.find(
        "\n<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"position:absolute;left:0pt;top:0pt;pointer-events:none\" "
        "width=\"612pt\" height=\"792pt\" viewBox=\"0 0 612 792\">\n" + c.line + "\n</svg>");
    ASSERT_NE(picture, std::string::npos) << b;
    EXPECT_NE(svg, std::string::npos) << b;
    EXPECT_GT(svg, picture) << b;
  }
}

// Lines that run on from one another in a path are one stroke, whose corners join as the
// PDF's do (separate strokes leave a notch at each corner of a thick box); a closed run
// closes, and a change of colour or a slanted line ends a run.
TEST_F(HtmlPage, LinesRunningOnFromOneAnotherAreOneStroke) {
  auto segment = [](double x0, double y0, double x1, double y1, int grey) {
    return htmltest::lineSegment(x0, y0, x1, y1, grey, grey, grey);
  };
  struct Case {
    const char *name;
    std::vector<ZQPdfPathSegment> segments;
    std::string lines;
  };
  const Case cases[] = {
      {"a box",
       {segment(100, 200, 300, 200, 0), segment(300, 200, 300, 260, 0), segment(300, 260, 100, 260, 0),
        segment(100, 260, 100, 200, 0)},
       "\n<path d=\"M100 200 L300 200 L300 260 L100 260 Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\"/>"},
      {"an open corner",
       {segment(100, 200, 300, 200, 0), segment(300, 200, 300, 260, 0)},
       "\n<path d=\"M100 200 L300 200 L300 260\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\"/>"},
      {"two colours",
       {segment(100, 200, 300, 200, 0), segment(300, 200, 300, 260, 127)},
       "\n<line x1=\"100\" y1=\"200\" x2=\"300\" y2=\"200\" stroke=\"#000000\" stroke-width=\"4\"/>"
       "\n<line x1=\"300\" y1=\"200\" x2=\"300\" y2=\"260\" stroke=\"#7f7f7f\" stroke-width=\"4\"/>"},
      {"a slanted line between",
       {segment(100, 200, 300, 200, 0), segment(300, 200, 320, 260, 0), segment(320, 260, 320, 300, 0)},
       "\n<line x1=\"100\" y1=\"200\" x2=\"300\" y2=\"200\" stroke=\"#000000\" stroke-width=\"4\"/>"
       "\n<line x1=\"320\" y1=\"260\" x2=\"320\" y2=\"300\" stroke=\"#000000\" stroke-width=\"4\"/>"},
      {"apart",
       {segment(100, 200, 300, 200, 0), segment(100, 210, 300, 210, 0)},
       "\n<line x1=\"100\" y1=\"200\" x2=\"300\" y2=\"200\" stroke=\"#000000\" stroke-width=\"4\"/>"
       "\n<line x1=\"100\" y1=\"210\" x2=\"300\" y2=\"210\" stroke=\"#000000\" stroke-width=\"4\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfGraphicPath path;
    path.kind = 0;
    path.lineWidth = 4;
    path.segments = c.segments;
    page_.graphicPaths = {path};
    const std::string b = body();
    EXPECT_NE(b.find("viewBox=\"0 0 612 792\">" + c.lines + "\n</svg>"), std::string::npos) << b;
  }
}

// A page file takes so many lines across and upright; a page of more has none of its own, not
// even over a picture: its background draws them all.
TEST_F(HtmlPage, APageOfTooManyLinesLeavesThemToItsBackground) {
  TempDir temp;
  auto *picture = new ZQPdfImage;  // under the lines
  picture->x = 0;
  picture->y = 0;
  picture->width = 100;
  picture->height = 100;
  picture->pngPath = makePng(temp.file("under.png"), 2, 2);
  page_.images.push_back(picture);
  for (size_t lines : {kHtmlMostAxisLines, kHtmlMostAxisLines + 1}) {
    SCOPED_TRACE(lines);
    ZQPdfGraphicPath solid, dotted;
    solid.kind = dotted.kind = 0;
    dotted.lineStyle = kDottedLine;
    const ZQPdfPathSegment seg = htmltest::lineSegment(10, 50, 20, 50);
    solid.segments.assign(lines - 1, seg);
    dotted.segments = {seg};
    page_.graphicPaths = {solid, dotted};
    const bool drawn = lines == kHtmlMostAxisLines;
    EXPECT_EQ(htmlDrawsAxisLines(page_), drawn);
    const std::string b = body();
    size_t count = 0;
    for (size_t at = b.find("<line "); at != std::string::npos; at = b.find("<line ", at + 1)) ++count;
    EXPECT_EQ(count, drawn ? lines : 0u);
    EXPECT_EQ(b.find("stroke-dasharray") != std::string::npos, drawn);
  }
}

// ---- Tables ----

ZQPdfTableCell cell(int row, int column, double x0, double y0, double x1, double y1) {
  ZQPdfTableCell c;
  c.row = row;
  c.column = column;
  c.x0 = x0;
  c.y0 = y0;
  c.x1 = x1;
  c.y1 = y1;
  c.width = x1 - x0;
  c.height = y1 - y0;
  return c;
}

// A 200 x 40 table at (100, 200): a head over two columns, two cells under it.
ZQPdfTable headOverTwoCells() {
  ZQPdfTable table;
  table.x = 100;
  table.y = 200;
  table.width = 200;
  table.height = 40;
  ZQPdfTableCell head = cell(1, 1, 100, 200, 300, 220);
  head.columnSpan = 2;
  table.cells = {head, cell(2, 1, 100, 220, 200, 240), cell(2, 2, 200, 220, 300, 240)};
  return table;
}

// The style of each cell of the page's first table, in the order written ("" for none).
std::vector<std::string> cellStyles(const std::string &body) {
  std::vector<std::string> styles;
  for (size_t at = body.find("<td"); at != std::string::npos; at = body.find("<td", at + 1)) {
    const std::string tag = body.substr(at, body.find('>', at) - at);
    const size_t style = tag.find("style=\"");
    styles.push_back(style == std::string::npos ? "" : tag.substr(style + 7, tag.find('"', style + 7) - style - 7));
  }
  return styles;
}

// Each column and row takes its size in the PDF, and the browser is left no
// room to spread them: fixed layout, no padding, no border but the PDF's, and
// nothing in a cell that takes room. The writer once gave the table its overall
// size and a border round every cell, and the browser spread the rows evenly,
// so rules and fills fell across the texts the page places.
TEST_F(HtmlPage, TableColumnsAndRowsTakeTheirPdfSizes) {
  ZQPdfTable table;
  table.x = 72;
  table.y = 72;
  table.width = 300;
  table.height = 75;
  ZQPdfTableCell wide = cell(1, 1, 72, 72, 272, 92);
  wide.columnSpan = 2;
  // A cell over two rows, split at the grid line between them, both parts filled.
  ZQPdfTableCell tall = cell(1, 3, 272, 72, 372, 92);
  tall.rowSpan = 2;
  tall.mergeFirst = true;
  ZQPdfTableCell lower = cell(2, 3, 272, 92, 372, 132);
  lower.rowSpan = 2;
  lower.mergeNext = true;
  for (ZQPdfTableCell *c : {&tall, &lower}) {
    c->hasFill = true;
    c->fillColor = 0x0000FF;
    c->borderColor = 0x00FF00;
  }
  // The last row has no cell in its middle column.
  table.cells = {wide, tall, cell(2, 1, 72, 92, 152, 132), cell(2, 2, 152, 92, 272, 132), lower,
                 cell(3, 1, 72, 132, 152, 147), cell(3, 3, 272, 132, 372, 147)};
  page_.tables.push_back(table);
  EXPECT_EQ(body(),
            "<table style=\"left:72pt;top:72pt;width:300pt;table-layout:fixed;border-collapse:collapse\" "
            "cellpadding=\"0\" cellspacing=\"0\">\n"
            "<col style=\"width:80pt\" /><col style=\"width:120pt\" /><col style=\"width:100pt\" />\n"
            "<tr style=\"height:20pt\"><td colspan=\"2\"></td>"
            "<td rowspan=\"2\" style=\"background-color:RGB(255,0,0)\"></td></tr>\n"
            "<tr style=\"height:40pt\"><td></td><td></td></tr>\n"
            "<tr style=\"height:15pt\"><td></td><td></td><td></td></tr>\n</table>");
}

// A cell side is drawn where the PDF draws a rule along it, at the rule's width
// and in its colour, and nowhere else; the table is set off by half its outer
// rules so that they collapse onto its grid lines.
struct RuleCase {
  const char *name;
  std::vector<ZQPdfTableRule> rules;
  std::vector<std::string> styles;  // the cells', row by row
  const char *corner;               // the table's left and top
};

TEST_F(HtmlPage, CellSidesAreDrawnWhereThePdfHasRules) {
  // Three rows of 20 pt and three columns of 100 pt from (100, 200).
  const std::string top = "border-top:1pt solid RGB(0,0,0)", bottom = "border-bottom:1pt solid RGB(0,0,0)";
  const std::string thinUnder = "border-bottom:0.5pt solid RGB(0,0,255)", thinOver = "border-top:0.5pt solid RGB(0,0,255)";
  const RuleCase cases[] = {
      {"three rules, none upright",
       {tableRule(100, 200, 400, 200, 1), tableRule(100, 220, 400, 220, 0.5, 0xFF0000), tableRule(100, 260, 400, 260, 1)},
       {top + ";" + thinUnder, top + ";" + thinUnder, top + ";" + thinUnder, thinOver, thinOver, thinOver, bottom,
        bottom, bottom},
       "left:100pt;top:199.5pt"},
      {"a rule under two columns' heading",
       {tableRule(200, 220, 400, 220, 0.5, 0xFF0000)},
       {"", thinUnder, thinUnder, "", thinOver, thinOver, "", "", ""},
       "left:100pt;top:200pt"},
      {"one upright rule, a hairline and one too thick",
       {tableRule(200, 200, 200, 260, 0), tableRule(100, 260, 400, 260, 9, 0x00FF00)},
       {"border-right:0.75pt solid RGB(0,0,0)", "border-left:0.75pt solid RGB(0,0,0)", "",
        "border-right:0.75pt solid RGB(0,0,0)", "border-left:0.75pt solid RGB(0,0,0)", "",
        "border-right:0.75pt solid RGB(0,0,0);border-bottom:4pt solid RGB(0,255,0)",
        "border-left:0.75pt solid RGB(0,0,0);border-bottom:4pt solid RGB(0,255,0)",
        "border-bottom:4pt solid RGB(0,255,0)"},
       "left:100pt;top:200pt"},
      {"no rules", {}, {"", "", "", "", "", "", "", "", ""}, "left:100pt;top:200pt"},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfTable table;
    table.x = 100;
    table.y = 200;
    table.width = 300;
    table.height = 60;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        table.cells.push_back(cell(r + 1, k + 1, 100 + 100 * k, 200 + 20 * r, 200 + 100 * k, 220 + 20 * r));
    table.rules = c.rules;
    page_.tables = {table};
    const std::string b = body();
    EXPECT_EQ(cellStyles(b), c.styles) << b;
    EXPECT_NE(b.find("<table style=\"" + std::string(c.corner) + ";width:300pt;"), std::string::npos) << b;
    EXPECT_EQ(b.find("border="), std::string::npos);
  }
}

// Cells drawn as boxes standing apart inside a frame: the frame is drawn along the
// table's sides, each box's sides as lines where the PDF has them, not on the grid
// lines between the cells (within a rule's reach of two boxes' sides).
TEST_F(HtmlPage, BoxesStandingApartKeepTheirSidesOffTheGrid) {
  ZQPdfTable table;
  table.x = 100;
  table.y = 200;
  table.width = 200;
  table.height = 40;
  table.rowCount = 1;
  table.columnCount = 2;
  const double boxes[2][4] = {{103, 203, 198.5, 237}, {201.5, 203, 297, 237}};
  for (int k = 0; k < 2; ++k) {
    ZQPdfTableCell c = cell(1, k + 1, 100 + 100 * k, 200, 200 + 100 * k, 240);
    c.boxX0 = boxes[k][0];
    c.boxY0 = boxes[k][1];
    c.boxX1 = boxes[k][2];
    c.boxY1 = boxes[k][3];
    table.cells.push_back(c);
  }
  table.rules = {tableRule(100, 200, 300, 200, 1), tableRule(100, 240, 300, 240, 1), tableRule(100, 200, 100, 240, 1),
                 tableRule(300, 200, 300, 240, 1)};
  for (const auto &b : boxes)
    for (const ZQPdfTableRule &r : {tableRule(b[0], b[1], b[2], b[1], 1), tableRule(b[0], b[3], b[2], b[3], 1),
                                    tableRule(b[0], b[1], b[0], b[3], 1), tableRule(b[2], b[1], b[2], b[3], 1)})
      table.rules.push_back(r);
  page_.tables = {table};
  const std::string b = body();
  const std::string side = "1pt solid RGB(0,0,0)";
  EXPECT_EQ(cellStyles(b), (std::vector<std::string>{"border-left:" + side + ";border-top:" + side + ";border-bottom:" + side,
                                                      "border-top:" + side + ";border-right:" + side + ";border-bottom:" + side}))
      << b;
  const size_t end = b.find("</table>");
  ASSERT_NE(end, std::string::npos) << b;
  size_t lines = 0;
  for (size_t at = b.find("<div style=\"left:", end); at != std::string::npos; at = b.find("<div style=\"left:", at + 1))
    ++lines;
  EXPECT_EQ(lines, 8u) << b;
  EXPECT_NE(b.find("<div style=\"left:198pt;top:203pt;width:0pt;height:34pt;"), std::string::npos) << b;
}

// The detected cells lie on whole points, the PDF's rules between them: each grid line
// is set on the middle of the rule along it, the texts placed from the first lines; a
// line along no rule stays, and of two rules within reach it takes the nearer. The writer
// once took the rows from the cells and set the borders up to two points above the
// rules as the cut-off fractions added up.
TEST_F(HtmlPage, GridLinesLieOnTheRulesBetweenWholePoints) {
  struct Case {
    const char *name;
    std::vector<double> across;  // the rules' heights
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"every line ruled", {199.6, 214.5, 228.9, 241.7}, {"14.9pt", "14.4pt", "12.8pt"}},
      {"a line without a rule", {199.6, 214.5, 241.7}, {"14.9pt", "13.5pt", "13.7pt"}},
      {"a double rule, the farther one first", {199.6, 212.6, 214.5, 228.9, 241.7}, {"14.9pt", "14.4pt", "12.8pt"}},
  };
  int number = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfPage page;
    page.width = 612;
    page.height = 792;
    // Two columns of 100 pt and three rows of 14 pt from (100, 200), a word in the first cell.
    ZQPdfTable table;
    table.x = 100;
    table.y = 200;
    table.width = 200;
    table.height = 42;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 2; ++k)
        table.cells.push_back(cell(r + 1, k + 1, 100 + 100 * k, 200 + 14 * r, 200 + 100 * k, 214 + 14 * r));
    for (double x : {100.4, 200.7, 299.5}) table.rules.push_back(tableRule(x, 199.6, x, 241.7, 1));
    for (double y : c.across) table.rules.push_back(tableRule(100, y, 300, y, 1));
    ZQPdfText *t = addText(page, L"word", 120, 203, 150, 211, "Arial", 8, 0);
    t->inTable = true;
    table.cells[0].texts = {t};
    page.keepTableTexts();
    page.tables = {table};
    writeHtmlPage(page, ++number, site_, names_);
    const std::string b = htmltest::pageBody(readFile(site_ + "page" + std::to_string(number) + ".html"));
    // Set off by the rules' half width before the first lines.
    EXPECT_NE(b.find("<table style=\"left:99.9pt;top:199.1pt;width:199.1pt;"), std::string::npos) << b;
    EXPECT_NE(b.find("<col style=\"width:100.3pt\" /><col style=\"width:98.8pt\" />"), std::string::npos) << b;
    std::vector<std::string> rows;
    for (size_t at = b.find("<tr style=\"height:"); at != std::string::npos; at = b.find("<tr style=\"height:", at + 1))
      rows.push_back(b.substr(at + 18, b.find('"', at + 18) - at - 18));
    EXPECT_EQ(rows, c.rows);
    EXPECT_NE(b.find("<div style=\"left:19.600000pt;" + topFor(211, "Arial", 8, 199.6)), std::string::npos) << b;
  }
}

// A rule along no cell side (under a head spanning columns, inside a cell) is drawn as a
// line of its own where the PDF has it; rules along cell sides add none.
TEST_F(HtmlPage, RulesOffTheCellSidesAreDrawnAsLines) {
  struct Case {
    const char *name;
    ZQPdfTableRule rule;
    std::string line;  // the line's div, empty for none
  };
  const Case cases[] = {
      {"along the sides under the head", tableRule(100, 220, 300, 220, 1), ""},
      {"inside the head, under its first line", tableRule(150, 210, 250, 210, 0.5, 0xFF0000),
       "<div style=\"left:150pt;top:209.75pt;width:100pt;height:0pt;border-top:0.5pt solid RGB(0,0,255)\"></div>"},
      {"down the middle of the head only", tableRule(200, 200, 200, 220, 1),
       "<div style=\"left:199.5pt;top:200pt;width:0pt;height:20pt;border-left:1pt solid RGB(0,0,0)\"></div>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfTable table = headOverTwoCells();
    table.rules = {c.rule};
    page_.tables = {table};
    const std::string b = body();
    const size_t end = b.find("</table>");
    ASSERT_NE(end, std::string::npos) << b;
    EXPECT_EQ(b.find("<div style=\"left:", end) != std::string::npos, !c.line.empty()) << b;
    if (!c.line.empty()) {
      EXPECT_NE(b.find(c.line, end), std::string::npos) << b;
    }
  }
}

// Cell sides and lines off them keep the style of the PDF's rules; a double rule is
// at least the three pixels its two lines and the space between them take.
TEST_F(HtmlPage, RulesKeepTheirStyles) {
  struct Case {
    int style;
    std::string side, line;
  };
  const Case cases[] = {
      {kDottedLine, "border-bottom:1pt dotted RGB(0,0,0)", "border-top:1pt dotted RGB(0,0,0)"},
      {kDashedLine, "border-bottom:1pt dashed RGB(0,0,0)", "border-top:1pt dashed RGB(0,0,0)"},
      {kDoubleLine, "border-bottom:2.25pt double RGB(0,0,0)", "border-top:2.25pt double RGB(0,0,0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    ZQPdfTable table = headOverTwoCells();
    table.rules = {tableRule(100, 220, 300, 220, 1), tableRule(150, 210, 250, 210, 1)};
    for (ZQPdfTableRule &r : table.rules) r.style = c.style;
    page_.tables = {table};
    const std::string b = body();
    EXPECT_EQ(cellStyles(b)[0], c.side) << b;
    const size_t end = b.find("</table>");
    ASSERT_NE(end, std::string::npos) << b;
    EXPECT_NE(b.find(c.line, end), std::string::npos) << b;
  }
}

// A dotted or dashed line of the page is a stroke of the page's picture of lines, dashed as the
// PDF dashes it (its lengths and phase, points on the page) and ended as the PDF ends it; a
// line whose dashes are not known takes Office's for its style and width, and a dash array of
// more lengths than a line writes its mean dash and gap. The pattern runs on along a path's
// pieces, past those the picture does not draw, and starts again where a piece starts apart.
TEST_F(HtmlPage, DottedAndDashedLinesAreStrokesOfThePdfsDashes) {
  auto across = [](double x0, double x1, double y) { return htmltest::lineSegment(x0, y, x1, y); };
  struct Case {
    const char *name;
    int style;
    std::vector<double> dash;
    double phase;
    int cap;
    std::vector<ZQPdfPathSegment> segments;
    std::string lines;
  };
  std::vector<double> many(40, 1);
  many[0] = 21;  // dashes of 2 on the mean, gaps of 1
  const Case cases[] = {
      {"dashed", kDashedLine, {8, 3}, 0, 0, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\"/>"},
      {"dotted with round ends, from a phase", kDottedLine, {0, 4}, 1.5, 1, {htmltest::lineSegment(100, 100, 100, 150)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"100\" y2=\"150\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-linecap=\"round\" stroke-dasharray=\"0 4\" stroke-dashoffset=\"1.5\"/>"},
      {"an odd count, square ends", kDashedLine, {5}, 0, 2, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-linecap=\"square\" stroke-dasharray=\"5\"/>"},
      {"a solid line keeps its round ends", kSolidLine, {}, 0, 1, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-linecap=\"round\"/>"},
      {"dotted, no dashes known", kDottedLine, {}, 0, 0, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"2 2\"/>"},
      {"dashed, a dash array of no length", kDashedLine, {0, 0}, 0, 0, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"6 2\"/>"},
      {"a dash array of forty lengths", kDashedLine, many, 0, 0, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"2 1\"/>"},
      {"dashes far finer than a printer shows", kDashedLine, {0.0005, 0.0005}, 0, 0, {across(100, 300, 100)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\"/>"},
      {"round a corner and on past a slanted piece", kDashedLine, {8, 3}, 1, 0,
       {across(100, 110, 100), htmltest::lineSegment(110, 100, 110, 120), htmltest::lineSegment(110, 120, 113, 124),
        across(113, 200, 124)},
       "\n<path d=\"M100 100 L110 100 L110 120\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\" stroke-dashoffset=\"1\"/>"
       "\n<line x1=\"113\" y1=\"124\" x2=\"200\" y2=\"124\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\" stroke-dashoffset=\"3\"/>"},
      {"a closed box has no ends", kDashedLine, {8, 3}, 0, 2,
       {across(100, 300, 100), htmltest::lineSegment(300, 100, 300, 150), across(300, 100, 150),
        htmltest::lineSegment(100, 150, 100, 100)},
       "\n<path d=\"M100 100 L300 100 L300 150 L100 150 Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\"/>"},
      {"a piece apart starts again", kDashedLine, {8, 3}, 1, 0, {across(100, 105, 100), across(100, 105, 110)},
       "\n<line x1=\"100\" y1=\"100\" x2=\"105\" y2=\"100\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\" stroke-dashoffset=\"1\"/>"
       "\n<line x1=\"100\" y1=\"110\" x2=\"105\" y2=\"110\" stroke=\"#000000\" stroke-width=\"2\" "
       "stroke-dasharray=\"8 3\" stroke-dashoffset=\"1\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdfGraphicPath path;
    path.kind = 0;
    path.lineWidth = 2;
    path.lineStyle = c.style;
    path.dash = c.dash;
    path.dashPhase = c.phase;
    path.lineCap = c.cap;
    path.segments = c.segments;
    page_.graphicPaths = {path};
    const std::string b = body();
    EXPECT_EQ(b.find("border-"), std::string::npos) << b;
    EXPECT_NE(b.find("viewBox=\"0 0 612 792\">" + c.lines + "\n</svg>"), std::string::npos) << b;
  }
}

// A cell the PDF fills is shaded, under its own words; a block folded together
// from parts filled in different colours, or only partly filled, is left
// clear for what the page draws there.
TEST_F(HtmlPage, FilledCellsAreShadedUnderTheirWords) {
  ZQPdfTable table;
  table.x = 100;
  table.y = 200;
  table.width = 200;
  table.height = 40;
  ZQPdfTableCell head1 = cell(1, 1, 100, 200, 200, 220), head2 = cell(1, 2, 200, 200, 300, 220);
  for (ZQPdfTableCell *c : {&head1, &head2}) {
    c->hasFill = true;
    c->fillColor = 0xD9D9D9;
  }
  head1.texts = {addText(page_, L"Name", 104, 205, 140, 215)};
  head2.texts = {addText(page_, L"Count", 204, 205, 240, 215)};
  ZQPdfTableCell body1 = cell(2, 1, 100, 220, 200, 240);
  body1.texts = {addText(page_, L"harbour", 104, 225, 150, 235)};
  // Two records over one another, filled otherwise: folded into one block.
  ZQPdfTableCell over = cell(2, 2, 200, 220, 300, 240), under = cell(2, 2, 200, 220, 300, 240);
  over.hasFill = under.hasFill = true;
  over.fillColor = 0x0000FF;
  under.fillColor = 0x00FF00;
  table.cells = {head1, head2, body1, over, under};
  page_.tables.push_back(table);
  const std::string b = body();
  EXPECT_EQ(cellStyles(b), std::vector<std::string>({"background-color:RGB(217,217,217)",
                                                     "background-color:RGB(217,217,217)", "", ""}))
      << b;
  // Each word is in its own cell, whose fill it lies on.
  const size_t td1 = b.find("<td"), td2 = b.find("<td", td1 + 1), td3 = b.find("<td", td2 + 1);
  const size_t name = b.find(">Name</div>"), count = b.find(">Count</div>");
  ASSERT_NE(td3, std::string::npos) << b;
  EXPECT_TRUE(td1 < name && name < td2 && td2 < count && count < td3) << b;
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text of a table is written once: in its cell, placed from the table's
// corner where the page has it, taking no room in the cell. The writer once
// wrote it as page divs and again in the cells in larger type.
TEST_F(HtmlPage, TableTextsAreWrittenOnceInTheirCellsAtTheirPlace) {
  ZQPdfTable table;
  table.x = 90;
  table.y = 95;
  table.width = 300;
  table.height = 110;
  ZQPdfTableCell first = cell(1, 1, 90, 95, 290, 205);
  ZQPdfText *t0 = addText(page_, L"one", 116, 120, 140, 130, "Arial", 10, 0);
  ZQPdfText *t1 = addText(page_, L"two", 151, 120, 170, 130, "Arial", 10, 0x0000FF);
  ZQPdfText *t2 = addText(page_, L"a<b", 104, 140, 120, 150);
  first.texts = {t0, t1, t0, t2};
  // A text of two cells goes to the first; one only in the lower part of a
  // split cell (which is not written) stays on the page.
  ZQPdfTableCell second = cell(1, 2, 290, 95, 390, 205);
  ZQPdfText *t3 = addText(page_, L"three", 300, 120, 330, 130);
  ZQPdfText *t4 = addText(page_, L"four", 300, 180, 330, 190);
  first.texts.push_back(t3);
  second.texts = {t3};
  ZQPdfTableCell lower = cell(2, 2, 290, 150, 390, 205);
  lower.mergeNext = true;
  lower.texts = {t4};
  table.cells = {first, second, lower};
  t0->inTable = t1->inTable = t2->inTable = t3->inTable = t4->inTable = true;
  page_.keepTableTexts();
  ASSERT_TRUE(page_.texts.empty());
  page_.tables.push_back(table);
  const std::string b = body();
  for (const char *text : {">one</div>", ">two</div>", ">a&lt;b</div>", ">three</div>", ">four</div>"})
    EXPECT_EQ(occurrences(b, text), 1u) << text << "\n" << b;
  const size_t firstCell = b.find("<td"), secondCell = b.find("<td", firstCell + 1);
  ASSERT_NE(secondCell, std::string::npos) << b;
  for (const char *text : {">one</div>", ">two</div>", ">a&lt;b</div>", ">three</div>"}) {
    EXPECT_GT(b.find(text), firstCell) << text;
    EXPECT_LT(b.find(text), secondCell) << text;
  }
  // On the page, over the table: after it.
  EXPECT_GT(b.find(">four</div>"), b.find("</table>"));
  // Placed from the table's corner: 116 - 90 across, and down from 95 to where the line's baseline
  // (130) falls on the PDF's.
  EXPECT_NE(b.find("<div style=\"left:26.000000pt;" + topFor(130, "Arial", 10, 95) +
                   ";FONT-SIZE:10pt;font-family:Arial,sans-serif;"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find("left:61.000000pt;" + topFor(130, "Arial", 10, 95) + ";FONT-SIZE:10pt; COLOR:RGB(255,0,0);"),
            std::string::npos);
  EXPECT_NE(b.find("<td></td>"), std::string::npos);  // the second cell lost its text to the first
  EXPECT_EQ(b.find("<br/><br/><span"), std::string::npos);
}

TEST_F(HtmlPage, TableTextsTakeTheLinksOverThem) {
  ZQPdfTableCell c = cell(1, 1, 0, 0, 100, 100);
  ZQPdfText *t = addText(page_, L"cell", 10, 10, 50, 20);
  c.texts = {t};
  ZQPdfTable table;
  table.cells = {c};
  page_.tables.push_back(table);
  ZQPdfLink goTo = uriLink(0, 5, 60, 25, "");
  goTo.kind = ZQPdfLink::kGoTo;
  page_.links = {goTo, uriLink(0, 5, 60, 25, "http://one/")};
  const std::string b = linkedBody();
  // The go-to link names no web address: it leaves the text as it is.
  EXPECT_NE(b.find("\"><a href=\"http://one/\">cell</a></div>\n</td>"), std::string::npos) << b;
  EXPECT_EQ(occurrences(b, ">cell<"), 1u);
}

TEST_F(HtmlPage, DegenerateCellTextsDoNotExplode) {
  ZQPdfTableCell c = cell(1, 1, 0, 0, 100, 100);
  ZQPdfText *flat = addText(page_, L"flat", 1e9, 50, 1e9 + 1, 50);  // no height, far right
  ZQPdfText *next = addText(page_, L"next", 0, 1e12, 10, 1e12 + 1e-9);
  c.texts = {flat, next};
  ZQPdfTable table;
  table.cells = {c};
  page_.tables.push_back(table);
  const std::string b = body();
  EXPECT_LT(b.size(), 100000u);
  EXPECT_EQ(occurrences(b, ">flat</div>"), 1u) << b;
  EXPECT_EQ(occurrences(b, ">next</div>"), 1u);
}

}  // namespace
