// The raster device end to end: hand-built pages displayed at 100 dpi with graphics
// capture on, checked through the capture lists and the page bitmap.
#include <poppler/goo/GooString.h>
#include <poppler/Page.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PdfBuilder.h"
#include "TestSupport.h"
#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/PdfDocument.h"
#include "pdfcore/SplashOutputDev.h"

using testsupport::TestPage;

namespace {

struct Rgb {
  int r, g, b;
};

// One settings object published for the test, optionally from the given configuration text.
class RasterFixture : public ::testing::Test {
protected:
  void SetUp() override { publish(""); }
  void TearDown() override { pdfcore::globalSettings = nullptr; }

  void publish(const std::string &configText) {
    pdfcore::globalSettings = nullptr;
    const std::string cfg = dir.file("charset.config");
    testsupport::writeFile(cfg, configText);
    settings = std::make_unique<pdfcore::GlobalSettings>(cfg.c_str());
    settings->setTextEncoding("UTF-8");
    pdfcore::globalSettings = settings.get();
  }

  // Writes the PDF and displays the given page as the graphics pass does.
  void openPdf(const std::string &pdf) {
    const std::string path = dir.file("page" + std::to_string(++files) + ".pdf");
    testsupport::writeFile(path, pdf);
    doc = std::make_unique<pdfcore::PdfDocument>(path);
    ASSERT_TRUE(doc->isOk());
    dev.beginDocument(doc->getXRef());
  }
  void display(int page = 1, int capture = 1) {
    dev.pageHasGraphics = 0;
    dev.captureGraphics = capture;
    doc->displayPage(&dev, page, 100, 100, 0, false, true, false);
    dev.captureGraphics = 0;
  }
  void runPage(const std::string &content, int capture = 1, const std::vector<std::string> &extra = {},
               const std::string &resources = "") {
    TestPage pageDesc;
    pageDesc.content = content;
    if (!resources.empty()) pageDesc.resources = resources;
    openPdf(testsupport::buildPdf({pageDesc}, extra));
    display(1, capture);
  }

  // Pixel of the device bitmap at a point of the page (user space, 612 x 792 page).
  Rgb at(double ux, double uy, double pageHeight = 792) const {
    const int x = static_cast<int>(ux / 0.72), y = static_cast<int>((pageHeight - uy) / 0.72);
    return pixel(x, y);
  }
  Rgb pixel(int x, int y) const {
    SplashBitmap *bm = dev.getBitmap();
    const unsigned char *p = bm->getDataPtr() + y * bm->getRowSize() + 3 * x;
    return {p[0], p[1], p[2]};
  }
  pdfcore::GlobalSettings &gs() { return *settings; }

  testsupport::TempDir dir;
  std::unique_ptr<pdfcore::GlobalSettings> settings;
  std::unique_ptr<pdfcore::PdfDocument> doc;
  const unsigned char paper[4] = {255, 255, 255, 0};
  pdfcore::SplashOutputDev dev{splashModeRGB8, 1, false, paper, true, true};
  int files = 0;
};

bool isWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// ---------------------------------------------------------------------------------------------
// Rules from "re" paths

TEST_F(RasterFixture, RulesFromRectanglesByPaintingAndSize) {
  struct Case {
    const char *content;
    std::vector<int> kinds;
  } cases[] = {
      {"1 0 0 rg 100 100 50 20 re f", {3}},
      {"0 0 1 RG 100 100 50 20 re S", {1}},
      {"100 100 50 20 re f 100 100 50 20 re f", {3, 3}},    // filled boxes are not de-duplicated
      {"100 100 50 20 re S 100 100 50 20 re S", {1}},       // outlined boxes are
      {"100 100 100 2 re f", {2}},
      {"100 100 100 2 re S 100 100 100 2 re S", {2}},
      {"100 100 2 100 re f", {2}},
      {"100 100 3 3 re f", {}},
      {"100 100 0 20 re f", {}},
      {"100 100 50 20 re 200 100 50 20 re 300 100 50 20 re f", {3, 3, 3}},
      // Only a subpath starting with a line is examined.
      {"100 100 m 150 150 200 100 250 100 c h 300 300 50 50 re f", {3}},
      // Each "re" subpath is examined, whatever else the path holds; the others are not.
      {"100 100 50 20 re 400 400 m 450 400 l f", {3}},
      {"100 100 300 0.5 re 100 80 300 0.5 re 300 500 m 350 500 l 325 540 l h f", {2, 2}},
      {"300 500 m 350 500 l 325 540 l h 100 100 300 0.5 re f", {2}},
      {"100 100 300 0.5 re 300 500 m 320 560 340 560 360 500 c h f", {2}},
      // A segment drawn on from the box makes it no box.
      {"100 100 300 0.5 re 500 500 l f", {}},
      // Painted as the clip only: "n" does not paint.
      {"100 100 50 20 re W n", {}},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    std::vector<int> kinds;
    for (const auto &r : gs().capturedRules) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds) << c.content;
  }
}

TEST_F(RasterFixture, StrokedSegmentsAlongAnAxisAreBars) {
  struct Case {
    const char *content;
    const char *rules;  // "x,y wxh" per rule, in points from the top of the page
  } cases[] = {
      {"1 w 100 100 m 300 100 l S", "100.0,691.5 200.0x1.0;"},
      {"1 w 100 100 m 100 300 l S", "99.5,492.0 1.0x200.0;"},
      // A hairline paints one device pixel.
      {"0 w 100 100 m 300 100 l S", "100.0,691.6 200.0x0.7;"},
      {"3.5 w 100 100 m 300 100 l S", "100.0,690.2 200.0x3.5;"},
      // Thicker than the bar limit, slanted, curved or filled: no bar.
      {"4.5 w 100 100 m 300 100 l S", ""},
      {"1 w 100 100 m 300 200 l S", ""},
      {"1 w 100 100 m 200 100 300 100 400 100 c S", ""},
      {"100 100 m 300 100 l 300 300 l f", ""},
      // Each straight segment of a polyline; the closing diagonal is none.
      {"1 w 100 100 m 300 100 l 300 300 l h S", "100.0,691.5 200.0x1.0;299.5,492.0 1.0x200.0;"},
      // The same line drawn back again is one bar.
      {"1 w 100 100 m 300 100 l S 300 100 m 100 100 l S", "100.0,691.5 200.0x1.0;"},
      // A flat rectangle is a line when stroked; a stroked box stays an outlined box.
      {"1 w 100 100 200 0 re S", "100.0,691.5 200.0x1.0;"},
      {"1 w 100 100 200 50 re S", "100.0,692.0 200.0x-50.0 k1;"},
      // The stroke of a fill-and-stroke operator.
      {"1 w 100 100 m 300 100 l B", "100.0,691.5 200.0x1.0;"},
      // Segments shorter than 4 are none.
      {"1 w 100 100 m 103 100 l S", ""},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    std::string rules;
    for (const auto &r : gs().capturedRules) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.1f,%.1f %.1fx%.1f%s;", r.x, r.y, r.width, r.height, r.kind == 2 ? "" : " k1");
      rules += buf;
    }
    EXPECT_EQ(rules, c.rules) << c.content;
  }

  gs().clearCaptureLists();
  runPage("0 0 1 RG 1 w 100 100 m 300 100 l S");
  ASSERT_EQ(gs().capturedRules.size(), 1u);
  const auto &bar = gs().capturedRules[0];
  EXPECT_EQ((std::vector<int>{bar.lineRed, bar.lineGreen, bar.lineBlue}), (std::vector<int>{0, 0, 255}));
  // Without capture nothing is recorded.
  gs().clearCaptureLists();
  runPage("1 w 100 100 m 300 100 l S", 0);
  EXPECT_TRUE(gs().capturedRules.empty());
}

// A stroke's dash array says how its rules and path are drawn; a fill has none.
TEST_F(RasterFixture, StrokedRulesKeepTheirDashArrays) {
  struct Case {
    const char *content;
    int kind;   // of the one rule captured
    int style;  // of the rule and of the stroked path
  };
  const Case cases[] = {
      {"1 w [3 1] 0 d 100 100 m 300 100 l S", 2, pdfcore::kLineDashed},
      {"0.74 w [0.5 1] 0 d 100 100 m 300 100 l S", 2, pdfcore::kLineDotted},
      // Zero-length dashes of round caps are dots.
      {"2 w 1 J [0 4] 0 d 100 100 m 100 300 l S", 2, pdfcore::kLineDotted},
      // An odd count repeats: dashes and gaps of 2.
      {"0.5 w [2] 0 d 100 100 m 300 100 l S", 2, pdfcore::kLineDashed},
      {"1 w [] 0 d 100 100 m 300 100 l S", 2, pdfcore::kLineSolid},
      // Dashes without gaps draw the whole line.
      {"1 w [3 0] 0 d 100 100 m 300 100 l S", 2, pdfcore::kLineSolid},
      {"1 w [4 2] 0 d 100 100 200 50 re S", 1, pdfcore::kLineDashed},
      {"[4 2] 0 d 100 100 200 1 re f", 2, pdfcore::kLineSolid},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    ASSERT_EQ(gs().capturedRules.size(), 1u) << c.content;
    EXPECT_EQ(gs().capturedRules[0].kind, c.kind) << c.content;
    EXPECT_EQ(gs().capturedRules[0].lineStyle, c.style) << c.content;
    ASSERT_EQ(gs().capturedPaths.size(), 1u) << c.content;
    EXPECT_EQ(gs().capturedPaths[0].lineStyle, c.style) << c.content;
  }
}

TEST_F(RasterFixture, StrokeBarsOfAPageAreLimited) {
  // 21000 different short lines in one stroked path.
  std::string content = "0.1 w\n";
  for (int i = 0; i < 21000; ++i) {
    const int x = 10 + (i % 100) * 5, y = 10 + (i / 100) * 3;
    content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 4) + ".5 " +
               std::to_string(y) + " l\n";
  }
  runPage(content + "S");
  EXPECT_EQ(gs().capturedRules.size(), 20000u);
  // The next page starts counting again.
  gs().clearCaptureLists();
  runPage("1 w 100 100 m 300 100 l S");
  EXPECT_EQ(gs().capturedRules.size(), 1u);
}

// A line stroked again where one already lies is painted over it: its rule takes the last
// colour, width and style painted, whichever way each stroke runs.
TEST_F(RasterFixture, ALineStrokedAgainTakesTheLastPaint) {
  struct Case {
    const char *content;
    const char *rules;  // "x,y wxh kind rgb" per rule
  } cases[] = {
      {"1 1 1 RG 1.5 w 62 111 m 246 111 l S 0 0 0 RG 62 111 m 246 111 l S", "62.0,680.2 184.0x1.5 2 000000;"},
      {"1 1 1 RG 1.5 w 62 111 m 62 127 l S 1 0 0 RG 62 127 m 62 111 l S", "61.2,665.0 1.5x16.0 2 ff0000;"},
      {"1 1 1 RG 2 w 62 111 m 246 111 l S 0 0 1 RG 0.5 w 62 111 m 246 111 l S", "62.0,680.6 184.0x0.7 2 0000ff;"},
      // Black first, white last: the line shows white.
      {"0 0 0 RG 1 w 62 111 m 246 111 l S 1 1 1 RG 62 111 m 246 111 l S", "62.0,680.5 184.0x1.0 2 ffffff;"},
      // Boxes and thin boxes stroked twice.
      {"1 1 1 RG 100 100 200 50 re S 0 0 0 RG 100 100 200 50 re S", "100.0,692.0 200.0x-50.0 1 000000;"},
      {"1 1 1 RG 100 100 200 1 re S 0 1 0 RG 100 100 200 1 re S", "100.0,692.0 200.0x-1.0 2 00ff00;"},
      // Lines at other places stay as they are.
      {"1 1 1 RG 1 w 62 111 m 246 111 l S 0 0 0 RG 62 131 m 246 131 l S",
       "62.0,680.5 184.0x1.0 2 ffffff;62.0,660.5 184.0x1.0 2 000000;"},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    std::string rules;
    for (const auto &r : gs().capturedRules) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.1f,%.1f %.1fx%.1f %d %02x%02x%02x;", r.x, r.y, r.width, r.height, r.kind,
                    r.lineRed, r.lineGreen, r.lineBlue);
      rules += buf;
    }
    EXPECT_EQ(rules, c.rules) << c.content;
  }
}

// A stroked rule keeps the width of its line on the page, however thin (its bar is a raster
// pixel thick at least); a line of no width paints the thinnest the raster shows (a pixel).
TEST_F(RasterFixture, ThinStrokedRulesKeepTheirWidth) {
  struct Case {
    const char *content;
    double thickness;
  } cases[] = {
      {"0.14 w 100 100 m 300 100 l S", 0.14},
      {"0.5 w 100 100 m 300 100 l S", 0.5},
      {"0.14 w 100 100 m 100 300 l S", 0.14},
      {"0.1 0 0 0.1 0 0 cm 1.4 w 1000 1000 m 3000 1000 l S", 0.14},
      {"0.1 0 0 0.1 0 0 cm 5 w 1000 1000 m 1000 3000 l S", 0.5},
      {"0 w 100 100 m 300 100 l S", 0.72},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    ASSERT_EQ(gs().capturedRules.size(), 1u) << c.content;
    const auto &r = gs().capturedRules[0];
    EXPECT_NEAR(r.lineWidth, c.thickness, 1e-6) << c.content;
    EXPECT_NEAR(std::min(std::fabs(r.width), std::fabs(r.height)), std::max(c.thickness, 0.72), 1e-6) << c.content;
  }
}

TEST_F(RasterFixture, RuleGeometryAndColoursInPoints) {
  runPage("1 0 0 rg 0 0 1 RG 100 100 50 20 re f 200 300 60 40 re S");
  ASSERT_EQ(gs().capturedRules.size(), 2u);
  const auto &filled = gs().capturedRules[0];
  EXPECT_EQ(filled.kind, 3);
  EXPECT_NEAR(filled.x, 100, 1e-6);
  EXPECT_NEAR(filled.y, 692, 1e-6);  // from the top of the page
  EXPECT_NEAR(filled.width, 50, 1e-6);
  EXPECT_NEAR(filled.height, -20, 1e-6);  // signed: the rectangle runs upwards
  EXPECT_EQ((std::vector<int>{filled.fillRed, filled.fillGreen, filled.fillBlue}), (std::vector<int>{255, 0, 0}));
  const auto &outlined = gs().capturedRules[1];
  EXPECT_EQ(outlined.kind, 1);
  EXPECT_NEAR(outlined.x, 200, 1e-6);
  EXPECT_NEAR(outlined.y, 492, 1e-6);
  EXPECT_EQ((std::vector<int>{outlined.lineRed, outlined.lineGreen, outlined.lineBlue}),
            (std::vector<int>{0, 0, 255}));
  EXPECT_NEAR(gs().captureScale, 0.72, 1e-9);
}

// A 2 x 2 RGB image: red, green / blue, white.
const std::string kImage2x2 = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);

std::string imageResources(int obj) {
  return "<< /XObject << /Im1 " + std::to_string(obj) + " 0 R >> >>";
}

// What the graphics pass captures lands where the text pass (72 dpi, the page's default matrix)
// puts the same points, whatever the page's rotation and crop-box origin.
TEST_F(RasterFixture, CaptureFollowsTheTextPassSpaceOnRotatedAndCroppedPages) {
  struct Case {
    int rotate;
    PDFRectangle box;  // the crop box (the media box is 612 x 792)
  } cases[] = {
      {0, {0, 0, 612, 792}},  {90, {0, 0, 612, 792}},    {180, {0, 0, 612, 792}},
      {270, {0, 0, 612, 792}}, {0, {40, 70, 560, 760}}, {90, {40, 70, 560, 760}},
      {270, {40, 70, 560, 760}},
  };
  const std::string img = testsupport::streamObject(
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", kImage2x2);
  // An axial shading over the box (100, 600) - (200, 650).
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 600 200 600] /BBox [100 600 200 650] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  for (const Case &c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate) + " crop x " + std::to_string(c.box.x1));
    gs().clearCaptureLists();
    gs().captureCounter = 0;
    TestPage pageDesc;
    pageDesc.content =
        "0 0 1 RG 2 w 100 150 m 300 150 l S /Sh1 sh 1 0 0 rg 200 400 50 30 re f q 80 0 0 40 300 500 cm /Im1 Do Q";
    pageDesc.resources = "<< /XObject << /Im1 5 0 R >> /Shading << /Sh1 6 0 R >> >>";
    char extra[160];
    snprintf(extra, sizeof extra, "/Rotate %d /CropBox [%g %g %g %g]", c.rotate, c.box.x1, c.box.y1, c.box.x2,
             c.box.y2);
    pageDesc.extra = extra;
    openPdf(testsupport::buildPdf({pageDesc}, {img, axial}));
    display();

    // The text pass's mapping of a user-space point.
    const pdfcore::GfxGraphicsState textSpace(72, 72, &c.box, c.rotate, true);
    auto textPoint = [&](double ux, double uy) {
      std::pair<double, double> p;
      textSpace.transform(ux, uy, &p.first, &p.second);
      return p;
    };
    EXPECT_NEAR(gs().captureScale, 0.72, 1e-9);

    // The stroked line.
    ASSERT_EQ(gs().capturedPaths.size(), 3u);
    const auto &line = gs().capturedPaths[0];
    ASSERT_EQ(line.segments.size(), 1u);
    const auto a = textPoint(100, 150), b = textPoint(300, 150);
    EXPECT_NEAR(line.segments[0].x0, a.first, 1e-6);
    EXPECT_NEAR(line.segments[0].y0, a.second, 1e-6);
    EXPECT_NEAR(line.segments[0].x1, b.first, 1e-6);
    EXPECT_NEAR(line.segments[0].y1, b.second, 1e-6);

    // The stroked line is a bar over the painted line (2 wide), the filled rectangle a
    // filled-box rule from one corner to the opposite one.
    ASSERT_EQ(gs().capturedRules.size(), 2u);
    const auto &bar = gs().capturedRules[0];
    EXPECT_EQ(bar.kind, 2);
    // Half the line's width (1 point) on each side across the line, none along it.
    const bool vertical = std::fabs(a.first - b.first) < 1e-6;
    const double hx = vertical ? 1 : 0, hy = vertical ? 0 : 1;
    EXPECT_NEAR(std::min(bar.x, bar.x + bar.width), std::min(a.first, b.first) - hx, 1e-6);
    EXPECT_NEAR(std::max(bar.x, bar.x + bar.width), std::max(a.first, b.first) + hx, 1e-6);
    EXPECT_NEAR(std::min(bar.y, bar.y + bar.height), std::min(a.second, b.second) - hy, 1e-6);
    EXPECT_NEAR(std::max(bar.y, bar.y + bar.height), std::max(a.second, b.second) + hy, 1e-6);
    const auto &rule = gs().capturedRules[1];
    EXPECT_EQ(rule.kind, 3);
    const auto r0 = textPoint(200, 400), r2 = textPoint(250, 430);
    EXPECT_NEAR(rule.x, r0.first, 1e-6);
    EXPECT_NEAR(rule.y, r0.second, 1e-6);
    EXPECT_NEAR(rule.x + rule.width, r2.first, 1e-6);
    EXPECT_NEAR(rule.y + rule.height, r2.second, 1e-6);

    // The image: its box in raster pixels, times the scale, covers the same points.
    ASSERT_EQ(gs().capturedImages.size(), 1u);
    const auto &im = gs().capturedImages[0];
    const auto i0 = textPoint(300, 500), i1 = textPoint(380, 540);
    const double s = gs().captureScale;
    EXPECT_NEAR(im.x * s, std::min(i0.first, i1.first), 1.5);
    EXPECT_NEAR(im.y * s, std::min(i0.second, i1.second), 1.5);
    EXPECT_NEAR(im.width * s, std::fabs(i1.first - i0.first), 1.5);
    EXPECT_NEAR(im.height * s, std::fabs(i1.second - i0.second), 1.5);

    // The axial shading's band outlines stay inside its box.
    const auto &shading = gs().capturedPaths[1];
    EXPECT_EQ(shading.shadingKind, 3);
    ASSERT_FALSE(shading.segments.empty());
    const auto s0 = textPoint(100, 600), s1 = textPoint(200, 650);
    for (const auto &seg : shading.segments) {
      for (double x : {seg.x0, seg.x1}) {
        EXPECT_GE(x, std::min(s0.first, s1.first) - 0.01);
        EXPECT_LE(x, std::max(s0.first, s1.first) + 0.01);
      }
      for (double y : {seg.y0, seg.y1}) {
        EXPECT_GE(y, std::min(s0.second, s1.second) - 0.01);
        EXPECT_LE(y, std::max(s0.second, s1.second) + 0.01);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Path records

TEST_F(RasterFixture, StrokedPolylineRecordedInPoints) {
  runPage("0 0 1 RG 2 w 100 100 m 200 100 l 200 200 l S");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  const pdfcore::GfxPathRecord &rec = gs().capturedPaths[0];
  EXPECT_EQ(rec.kind, 0);
  EXPECT_EQ(rec.shadingKind, 0);
  EXPECT_EQ((std::vector<int>{rec.red, rec.green, rec.blue}), (std::vector<int>{0, 0, 255}));
  EXPECT_DOUBLE_EQ(rec.lineWidth, 2);
  ASSERT_EQ(rec.segments.size(), 2u);
  const double expect[2][4] = {{100, 692, 200, 692}, {200, 692, 200, 592}};
  for (int i = 0; i < 2; ++i) {
    const auto &s = rec.segments[i];
    EXPECT_EQ(s.kind, 0);
    EXPECT_NEAR(s.x0, expect[i][0], 1e-6);
    EXPECT_NEAR(s.y0, expect[i][1], 1e-6);
    EXPECT_NEAR(s.x1, expect[i][2], 1e-6);
    EXPECT_NEAR(s.y1, expect[i][3], 1e-6);
    EXPECT_EQ(s.blue, 255);
  }
  ASSERT_EQ(rec.segmentGroups.size(), 1u);
  EXPECT_EQ(rec.segmentGroups[0], (std::vector<int>{1, 2}));
  // The stroke reached the raster.
  const Rgb mid = at(150, 100);
  EXPECT_EQ(mid.b, 255);
  EXPECT_LT(mid.r, 50);
}

TEST_F(RasterFixture, WideStraightStrokesAreLeftToTheRaster) {
  struct Case {
    const char *content;
    size_t records;
    double inkY;  // a point of the painting at x = 200
  } cases[] = {
      {"5 w 100 100 m 300 100 l S", 0, 100},                  // dropped, but drawn
      {"4 w 100 100 m 300 100 l S", 1, 100},
      {"5 w 100 100 m 100 200 300 200 300 100 c S", 1, 175},  // curved
      {"5 w 100 100 m 300 100 l 300 200 l f", 1, 120},        // filled
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    EXPECT_EQ(gs().capturedPaths.size(), c.records) << c.content;
    EXPECT_FALSE(isWhite(at(200, c.inkY))) << c.content;
    EXPECT_EQ(dev.pageHasGraphics, 1);
  }
}

// A line's width is recorded as it paints on the page: its pen's extent across it, in
// points, whatever the matrix it is stroked under. Only one wider than a rule's bar there
// is left to the raster.
TEST_F(RasterFixture, StrokesAreRecordedByTheirWidthOnThePage) {
  struct Case {
    const char *content;
    size_t records;
    double width;  // of the record, points
  } cases[] = {
      // Pages drawn at ten or five times their size, their widths set in that space.
      {"q 0.1 0 0 0.1 0 0 cm 10 w 1000 6000 m 5000 6000 l S Q", 1, 1.0},
      {"q 0.2 0 0 0.2 0 0 cm 5 w 500 3000 m 2500 3000 l S Q", 1, 1.0},
      {"q 0.3 0 0 0.3 0 0 cm 3 w 400 2000 m 1600 2000 l S Q", 1, 0.9},
      {"q 0.1 0 0 0.1 0 0 cm 20 w 1000 6000 m 2000 7000 4000 5000 5000 6000 c S Q", 1, 2.0},
      // Turned a quarter, and drawn at twice the size: wide on the page.
      {"q 0 0.1 -0.1 0 600 0 cm 10 w 1000 1000 m 5000 1000 l S Q", 1, 1.0},
      {"q 2 0 0 2 0 0 cm 3 w 50 300 m 150 300 l S Q", 0, 0},
      // One axis shrunk: the pen is thin across a line along the other.
      {"q 1 0 0 0.1 0 0 cm 20 w 100 6000 m 300 6000 l S Q", 1, 2.0},
      {"q 0.1 0 0 1 0 0 cm 20 w 4500 200 m 4500 450 l S Q", 1, 2.0},
      // A hairline on the page, however wide in user space.
      {"q 1 0 0 0.000000001 0 0 cm 100000 w 100 600000000000 m 300 600000000000 l S Q", 1, 0.0},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    ASSERT_EQ(gs().capturedPaths.size(), c.records) << c.content;
    if (c.records == 0) continue;
    EXPECT_NEAR(gs().capturedPaths[0].lineWidth, c.width, 1e-3) << c.content;
  }
  // The hairline is drawn, one pixel high.
  EXPECT_FALSE(isWhite(at(200, 600)));
  EXPECT_TRUE(isWhite(at(200, 602)));
  EXPECT_TRUE(isWhite(at(200, 598)));
}

// A wide stroke under a matrix that stretches one way more than the other paints with
// the user space's pen: bars as thick as the matrix makes them, a skewed one a
// parallelogram. The raster draws them so, and their cut is their box.
TEST_F(RasterFixture, WideStrokesUnderStretchedMatricesPaintTheirOutline) {
  struct Case {
    const char *content;
    std::vector<std::pair<double, double>> ink, paper;  // page points
    double left, top, width, height;                     // the cut, points from the top left
  } cases[] = {
      {"q 1 0 0 0.1 0 0 cm 100 w 0 0.5 0 RG 100 6000 m 300 6000 l S Q",
       {{200, 604}, {200, 596}, {101, 600}, {299, 600}},
       {{200, 607}, {200, 593}, {98, 600}, {302, 600}},
       100, 187, 200, 10},
      {"q 0.1 0 0 1 0 0 cm 100 w 0 0.5 0 RG 4500 200 m 4500 450 l S Q",
       {{454, 300}, {446, 300}},
       {{457, 300}, {443, 300}, {450, 197}, {450, 453}},
       445, 342, 10, 250},
      // Skewed: the band leans with the matrix's y axis, its ends too.
      {"q 1 0 0.5 1 0 0 cm 12 w 0 0 1 RG 100 100 m 300 100 l S Q",
       {{149, 96}, {351, 104}, {250, 100}},
       {{149, 104}, {351, 96}, {250, 108}},
       147, 686, 206, 12},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    EXPECT_TRUE(gs().capturedPaths.empty()) << c.content;
    for (const auto &p : c.ink) EXPECT_FALSE(isWhite(at(p.first, p.second))) << c.content << " at " << p.first << "," << p.second;
    for (const auto &p : c.paper) EXPECT_TRUE(isWhite(at(p.first, p.second))) << c.content << " at " << p.first << "," << p.second;
    ASSERT_EQ(gs().capturedImages.size(), 1u) << c.content;
    const auto &box = gs().capturedImages[0];
    const double s = gs().captureScale;
    EXPECT_NEAR(box.x * s, c.left, 1.5) << c.content;
    EXPECT_NEAR(box.y * s, c.top, 1.5) << c.content;
    EXPECT_NEAR(box.width * s, c.width, 2) << c.content;
    EXPECT_NEAR(box.height * s, c.height, 2) << c.content;
  }
}

// Dash lengths stretch as the line does: along it under a one-axis matrix, by the scale
// under an even one. The record keeps them in points.
TEST_F(RasterFixture, DashesAreMeasuredAlongTheLineOnThePage) {
  struct Case {
    const char *content;
    std::vector<double> dash;
    double phase;
  } cases[] = {
      {"q 1 0 0 0.1 0 0 cm 20 w [80 40] 0 d 100 6000 m 500 6000 l S Q", {80, 40}, 0},
      {"q 0.1 0 0 0.1 0 0 cm 20 w [800 400] 200 d 1000 6000 m 5000 6000 l S Q", {80, 40}, 20},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(c.content);
    ASSERT_EQ(gs().capturedPaths.size(), 1u) << c.content;
    const auto &rec = gs().capturedPaths[0];
    EXPECT_NEAR(rec.lineWidth, 2, 1e-6) << c.content;
    ASSERT_EQ(rec.dash.size(), c.dash.size()) << c.content;
    for (size_t i = 0; i < c.dash.size(); ++i) EXPECT_NEAR(rec.dash[i], c.dash[i], 1e-6) << c.content;
    EXPECT_NEAR(rec.dashPhase, c.phase, 1e-6) << c.content;
  }
  // The first: dashes 100-180 and 220-300, a gap between.
  gs().clearCaptureLists();
  runPage(cases[0].content);
  EXPECT_FALSE(isWhite(at(150, 600)));
  EXPECT_TRUE(isWhite(at(200, 600)));
  EXPECT_FALSE(isWhite(at(250, 600)));
  // A solid line records no dash.
  gs().clearCaptureLists();
  runPage("2 w 100 100 m 300 100 l S");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  EXPECT_TRUE(gs().capturedPaths[0].dash.empty());
}

// A line and a curve under a phase of any size record it within one period of their dashes
// (a 400-digit phase reads as no finite number, and starts them at 0).
TEST_F(RasterFixture, DashPhasesAreRecordedWithinAPeriod) {
  const std::string phases[] = {"100000000000000000", "10000000000000000000000000",
                                "8331225342642891064042747498705397", "1" + std::string(300, '0'),
                                "-1" + std::string(300, '0'), "1" + std::string(400, '0'), "-7"};
  for (const std::string &phase : phases) {
    gs().clearCaptureLists();
    runPage("1 w [3 2] " + phase + " d 50 400 m 300 400 l S 50 300 m 150 330 250 270 350 300 c S");
    ASSERT_EQ(gs().capturedPaths.size(), 2u) << phase;
    for (const auto &rec : gs().capturedPaths) {
      EXPECT_EQ(rec.dash, (std::vector<double>{3, 2})) << phase;
      EXPECT_GE(rec.dashPhase, 0) << phase;
      EXPECT_LT(rec.dashPhase, 5) << phase;
    }
    EXPECT_EQ(gs().capturedPaths[0].lineStyle, pdfcore::kLineDashed) << phase;
  }
  // 10^17 and -7 exactly.
  EXPECT_EQ(gs().capturedPaths[0].dashPhase, 3);
  gs().clearCaptureLists();
  runPage("1 w [3 2] 100000000000000000 d 50 400 m 300 400 l S");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  EXPECT_EQ(gs().capturedPaths[0].dashPhase, 0);
}

// Every stroke under a dash array of 100,000 lengths records its mean dash and gap, not
// the array (a copy each would take 16 GB).
TEST_F(RasterFixture, LongDashArraysAreRecordedBounded) {
  std::string content = "0.5 w [";
  for (int i = 0; i < 100000; ++i) content += i % 2 ? "3 " : "1 ";
  content += "] 0 d\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string y = std::to_string(700 - i * 0.03);
    content += "50 " + y + " m 54 " + y + " l S\n";
  }
  runPage(content);
  ASSERT_EQ(gs().capturedPaths.size(), 20000u);
  for (const auto &rec : gs().capturedPaths) ASSERT_EQ(rec.dash, (std::vector<double>{1, 3}));
}

// A pattern is recorded as the dashes it paints: dashes too short to paint leave no line and
// no rule (and no ink), zero gaps join the dashes beside them.
TEST_F(RasterFixture, DashesAreRecordedAsTheyPaint) {
  runPage("2 w [0.000000001 1000000000] 0 d 100 400 m 500 400 l S 300 200 m 300 600 l S 200 300 100 100 re S");
  EXPECT_TRUE(gs().capturedPaths.empty());
  EXPECT_TRUE(gs().capturedRules.empty());
  EXPECT_TRUE(isWhite(at(300, 400)));
  EXPECT_TRUE(isWhite(at(400, 400)));

  gs().clearCaptureLists();
  runPage("1 w [0 0 3] 0 d 100 400 m 500 400 l S");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  EXPECT_EQ(gs().capturedPaths[0].dash, (std::vector<double>{3, 3}));
  EXPECT_EQ(gs().capturedPaths[0].lineStyle, pdfcore::kLineDashed);
  ASSERT_EQ(gs().capturedRules.size(), 1u);
  EXPECT_EQ(gs().capturedRules[0].lineStyle, pdfcore::kLineDashed);

  // A dot of round ends paints.
  gs().clearCaptureLists();
  runPage("2 w 1 J [0 20] 0 d 100 400 m 500 400 l S");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  EXPECT_EQ(gs().capturedPaths[0].lineStyle, pdfcore::kLineDotted);
}

TEST_F(RasterFixture, CurvesAndSubpathsKeepTheirStartPoints) {
  runPage("1 0 0 rg 100 100 m 100 200 200 200 200 100 c h 300 100 m 400 100 l 400 150 l f");
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  const auto &rec = gs().capturedPaths[0];
  EXPECT_EQ(rec.kind, 2);
  EXPECT_EQ((std::vector<int>{rec.red, rec.green, rec.blue}), (std::vector<int>{255, 0, 0}));
  ASSERT_EQ(rec.segments.size(), 4u);  // curve, closing line, two lines
  const auto &c = rec.segments[0];
  EXPECT_EQ(c.kind, 1);
  const double pts[8] = {100, 692, 100, 592, 200, 592, 200, 692};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c.curvePoints[i], pts[i], 1e-6) << i;
  EXPECT_NEAR(rec.segments[1].x0, 200, 1e-6);  // the closing line starts where the curve ends
  EXPECT_NEAR(rec.segments[1].x1, 100, 1e-6);
  EXPECT_NEAR(rec.segments[2].x0, 300, 1e-6);  // the second subpath starts at its own point
  EXPECT_NEAR(rec.segments[2].y0, 692, 1e-6);
}

// The first segment of each subpath is marked, also where a subpath starts at the point the
// one before it ends: a fill closes each subpath on its own.
TEST_F(RasterFixture, EachSubpathsFirstSegmentIsMarked) {
  runPage("20 80 m 110 80 l 110 100 l 20 100 l 20 100 m 20 150 l 110 150 l f 30 30 60 20 re 30 30 -20 20 re f");
  ASSERT_EQ(gs().capturedPaths.size(), 2u);
  std::string starts;
  for (const auto &rec : gs().capturedPaths) {
    for (const auto &seg : rec.segments) starts += seg.startsSubpath ? '1' : '0';
    starts += ';';
  }
  EXPECT_EQ(starts, "10010;10001000;");
}

TEST_F(RasterFixture, WithoutCaptureNothingIsRecordedButThePageIsPainted) {
  runPage("1 0 0 rg 100 100 50 20 re f 2 w 100 300 m 200 300 l S", 0);
  EXPECT_TRUE(gs().capturedRules.empty());
  EXPECT_TRUE(gs().capturedPaths.empty());
  EXPECT_NEAR(gs().captureScale, 0.72, 1e-9);
  EXPECT_EQ(dev.pageHasGraphics, 1);
  const Rgb red = at(125, 110);
  EXPECT_EQ((std::vector<int>{red.r, red.g, red.b}), (std::vector<int>{255, 0, 0}));
}

TEST_F(RasterFixture, ClipsAndTextDoNotCountAsGraphics) {
  runPage("100 100 50 20 re W n BT /F1 12 Tf 100 700 Td (Hello) Tj ET");
  EXPECT_EQ(dev.pageHasGraphics, 0);
}

TEST_F(RasterFixture, ClipLimitsPainting) {
  runPage("0 0 1 rg 100 100 100 100 re W n 0 0 612 792 re f");
  EXPECT_EQ(at(150, 150).b, 255);
  EXPECT_LT(at(150, 150).r, 10);
  EXPECT_TRUE(isWhite(at(300, 300)));
}

// A path whose painting lies wholly outside the clip's box is neither a path nor a rule; one
// partly inside is kept whole. The clip is a margin of 12 points, as on a page that strokes
// corner marks outside it.
TEST_F(RasterFixture, PathsTheClipHidesWhollyAreNotCaptured) {
  const std::string margin = "12 12 588 768 re W n 0 g ";
  const std::string form = testsupport::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]",
                                                     "1 w 100 10 m 200 10 l S 10 10 m 40 10 l S");
  struct Case {
    std::string content;
    size_t paths, rules;
    double firstX;  // x of the first captured segment's start, when there is one
    std::string extra = "";
  } cases[] = {
      // Corner marks in the margin, a line reaching into the page, a ruled box on it.
      {margin + "1 w 7.7 753 m 7.7 774 l S 18 785 m 39 785 l S", 0, 0, 0},
      {margin + "1 w 7.7 700 m 60 700 l S", 1, 1, 7.7},
      {margin + "1 w 100 100 200 50 re S", 1, 1, 100},
      // Filled boxes and bars outside.
      {margin + "0 0 8 8 re f 0 300 10 1 re f 602 300 10 1 re f", 0, 0, 0},
      {margin + "0 0 612 8 re f", 0, 0, 0},
      // A stroke outside whose width reaches in is kept; a thinner one at the same place is not.
      {margin + "3.5 w 10.5 300 m 10.5 400 l S", 1, 1, 10.5},
      {margin + "1 w 10 300 m 10 400 l S", 0, 0, 0},
      // Only the clip's box counts: inside it but outside a triangle's clip, the line stays.
      {"300 300 m 400 300 l 300 400 l h W n 1 w 370 390 m 400 390 l S", 1, 1, 370},
      // Fill and stroke are judged apart: the fill lies outside, its stroke reaches in.
      {margin + "3.5 w 2 300 m 2 400 l 10.5 400 l 10.5 300 l h B", 1, 4, 2},
      // A form's box clips its paths.
      {"/Fm1 Do", 1, 1, 10, ""},
      // Past the crop box a line is no path but still a rule (a table's side the crop cuts off);
      // on the cropped page, outside its clip, it is neither.
      {"1 w 20 300 m 20 400 l S 1 w 100 300 m 100 400 l S", 1, 2, 100 - 50, "/CropBox [50 50 562 742]"},
      {"60 60 400 400 re W n 1 w 55 300 m 55 400 l S 1 w 20 300 m 20 400 l S 1 w 100 300 m 100 400 l S", 1, 2,
       100 - 50, "/CropBox [50 50 562 742]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    gs().clearCaptureLists();
    TestPage pageDesc;
    pageDesc.content = c.content;
    pageDesc.resources = "<< /XObject << /Fm1 5 0 R >> >>";
    pageDesc.extra = c.extra;
    openPdf(testsupport::buildPdf({pageDesc}, {form}));
    display();
    EXPECT_EQ(gs().capturedPaths.size(), c.paths);
    EXPECT_EQ(gs().capturedRules.size(), c.rules);
    if (!gs().capturedPaths.empty() && !gs().capturedPaths[0].segments.empty()) {
      EXPECT_NEAR(gs().capturedPaths[0].segments[0].x0, c.firstX, 1e-6);
    }
  }
}

TEST_F(RasterFixture, AxialShadingKeepsTheInterpretersSegments) {
  const std::string res =
      "<< /Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>";
  runPage("100 100 200 100 re W n /Sh1 sh", 1, {}, res);
  ASSERT_FALSE(gs().capturedPaths.empty());
  const auto &rec = gs().capturedPaths[0];
  EXPECT_EQ(rec.shadingKind, 3);
  EXPECT_EQ(rec.kind, 3);
  ASSERT_FALSE(rec.segmentGroups.empty());
  EXPECT_EQ(rec.segments.size(), 4 * rec.segmentGroups.size());
  EXPECT_EQ(dev.pageHasGraphics, 1);
  // Red on the left, blue on the right.
  EXPECT_GT(at(105, 150).r, 200);
  EXPECT_GT(at(295, 150).b, 200);
}

// ---------------------------------------------------------------------------------------------
// Page bitmaps

TEST_F(RasterFixture, BitmapSizeAndReuseAcrossPages) {
  TestPage a, b, small;
  a.content = "1 0 0 rg 0 0 10 10 re f";
  small.width = small.height = 300;
  openPdf(testsupport::buildPdf({a, b, small}));
  display(1);
  SplashBitmap *first = dev.getBitmap();
  EXPECT_EQ(first->getWidth(), 850);
  EXPECT_EQ(first->getHeight(), 1100);
  EXPECT_FALSE(isWhite(at(5, 5)));
  display(2);
  EXPECT_EQ(dev.getBitmap(), first);
  EXPECT_TRUE(isWhite(at(5, 5)));  // cleared to the paper colour
  display(3);
  EXPECT_EQ(dev.getBitmap()->getWidth(), 417);
  EXPECT_EQ(dev.getBitmap()->getHeight(), 417);
}

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(RasterFixture, ImageDrawnAndRecordedAfterAPath) {
  const std::string img =
      testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8",
                                kImage2x2);
  const std::string content = "1 0 0 RG 10 10 m 50 10 l S q 200 0 0 100 100 100 cm /Im1 Do Q";
  runPage(content, 1, {img}, imageResources(testsupport::firstExtraObject(1)));
  ASSERT_EQ(gs().capturedImages.size(), 1u);
  const auto &im = gs().capturedImages[0];
  EXPECT_NEAR(im.x, 139, 1);
  EXPECT_NEAR(im.y, 822, 1);
  EXPECT_NEAR(im.width, 277, 1);
  EXPECT_NEAR(im.height, 138, 1);
  ASSERT_EQ(gs().capturedPaths.size(), 1u);
  EXPECT_EQ(gs().capturedPaths[0].order, 0);
  EXPECT_EQ(im.order, 1);  // one sequence for paths and images
  EXPECT_EQ(gs().captureCounter, 2);
  const Rgb tl = at(150, 190), tr = at(250, 190), bl = at(150, 110), br = at(250, 110);
  EXPECT_EQ((std::vector<int>{tl.r, tl.g, tl.b}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ((std::vector<int>{tr.r, tr.g, tr.b}), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ((std::vector<int>{bl.r, bl.g, bl.b}), (std::vector<int>{0, 0, 255}));
  EXPECT_TRUE(isWhite(br));
}

// One-bit images, drawn smaller than stored (each pixel the average of the source
// pixels it covers) and larger, in the colours their decode array or palette give.
TEST_F(RasterFixture, OneBitImagesAverageTheirTwoColours) {
  struct Case {
    const char *name;
    std::string dict;  // after the size
    int width;
    unsigned char rowByte;
    double points;  // drawn width
    Rgb left, right;
    int tolerance;
  } cases[] = {
      {"grey, alternating, drawn small", "/ColorSpace /DeviceGray", 720, 0x55, 72, {127, 127, 127}, {127, 127, 127}, 20},
      {"grey, all ones", "/ColorSpace /DeviceGray", 720, 0xff, 72, {255, 255, 255}, {255, 255, 255}, 0},
      {"grey, all ones, decode inverted", "/ColorSpace /DeviceGray /Decode [1 0]", 720, 0xff, 72, {0, 0, 0}, {0, 0, 0}, 0},
      {"palette, alternating, drawn small", "/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>]", 720, 0x55, 72,
       {127, 0, 127}, {127, 0, 127}, 20},
      {"grey, two pixels drawn large", "/ColorSpace /DeviceGray", 2, 0x40, 200, {0, 0, 0}, {255, 255, 255}, 0},
      {"palette, two pixels drawn large", "/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>]", 2, 0x40, 200,
       {255, 0, 0}, {0, 0, 255}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int rowBytes = (c.width + 7) / 8;
    const std::string data(static_cast<size_t>(rowBytes) * 2, static_cast<char>(c.rowByte));
    const std::string img = testsupport::streamObject("/Type /XObject /Subtype /Image /Width " +
                                                          std::to_string(c.width) + " /Height 2 " + c.dict +
                                                          " /BitsPerComponent 1",
                                                      data);
    runPage("q " + std::to_string(c.points) + " 0 0 50 100 100 cm /Im1 Do Q", 1, {img},
            imageResources(testsupport::firstExtraObject(1)));
    const Rgb left = at(100 + c.points * 0.2, 125), right = at(100 + c.points * 0.8, 125);
    EXPECT_NEAR(left.r, c.left.r, c.tolerance);
    EXPECT_NEAR(left.g, c.left.g, c.tolerance);
    EXPECT_NEAR(left.b, c.left.b, c.tolerance);
    EXPECT_NEAR(right.r, c.right.r, c.tolerance);
    EXPECT_NEAR(right.g, c.right.g, c.tolerance);
    EXPECT_NEAR(right.b, c.right.b, c.tolerance);
  }
}

// A one-bit image is averaged from its packed bits; the same picture stored a byte a
// pixel (0 or 255) goes the general way. Both must give the same page, pixel for pixel,
// however the image is scaled, flipped, turned, clipped or cut short.
TEST_F(RasterFixture, OneBitImagesMatchTheSamePictureInBytes) {
  const int width = 203, height = 700;  // a row ends inside a byte
  std::vector<int> bits(static_cast<size_t>(width) * height);
  unsigned state = 12345;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    const int x = i % width, y = i / width;
    // mostly set with noise, and runs of plain rows and columns as scans have
    bits[i] = y % 10 < 3 ? 1 : x % 50 < 5 ? 0 : static_cast<int>(((state >> 16) & 7) != 0);
  }
  const int rowBytes = (width + 7) / 8;
  std::string packed(static_cast<size_t>(rowBytes) * height, '\0'), grey, rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int b = bits[static_cast<size_t>(y) * width + x];
      if (b) packed[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      grey += static_cast<char>(b ? 255 : 0);
      rgb += b ? std::string("\x10\x80\xF0") : std::string("\xC8\x20\x00", 3);
    }
  const std::string pal = "[/Indexed /DeviceRGB 1 <C8200010 80F0>]";
  struct Case {
    const char *name;
    std::string draw;
    int keepRows;  // rows of data kept; the rest is missing
  } cases[] = {
      {"drawn small", "q 50 0 0 15 100 100 cm /Im1 Do Q", height},
      {"squeezed flat (hundreds of rows a pixel)", "q 50 0 0 0.3 100 100 cm /Im1 Do Q", height},
      {"drawn at an odd size", "q 71.3 0 0 29.9 100.4 100.2 cm /Im1 Do Q", height},
      {"drawn large", "q 400 0 0 150 100 100 cm /Im1 Do Q", height},
      {"flipped both ways", "q -50 0 0 -15 300 300 cm /Im1 Do Q", height},
      {"turned", "q 0 50 -15 0 300 100 cm /Im1 Do Q", height},
      {"sheared", "q 50 0 10 15 100 100 cm /Im1 Do Q", height},
      {"clipped", "q 110 105 20 5 re W n 50 0 0 15 100 100 cm /Im1 Do Q", height},
      {"half off the page", "q 50 0 0 15 -25 -5 cm /Im1 Do Q", height},
      {"data cut short", "q 50 0 0 15 100 100 cm /Im1 Do Q", 400},
  };
  auto pageOf = [&](const std::string &dict, const std::string &data, const std::string &draw) {
    const std::string img = testsupport::streamObject(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
            " " + dict,
        data);
    runPage(draw, 1, {img}, imageResources(testsupport::firstExtraObject(1)));
    SplashBitmap *bm = dev.getBitmap();
    return std::string(reinterpret_cast<const char *>(bm->getDataPtr()),
                       static_cast<size_t>(bm->getRowSize()) * bm->getHeight());
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bitData = packed.substr(0, static_cast<size_t>(rowBytes) * c.keepRows);
    const std::string greyPage = pageOf("/ColorSpace /DeviceGray /BitsPerComponent 8",
                                        grey.substr(0, static_cast<size_t>(width) * c.keepRows), c.draw);
    const std::string bitPage = pageOf("/ColorSpace /DeviceGray /BitsPerComponent 1", bitData, c.draw);
    EXPECT_NE(greyPage.find_first_not_of('\xff'), std::string::npos);  // something was drawn
    EXPECT_TRUE(bitPage == greyPage);
    // A two-colour palette against the same colours given directly; missing rows read
    // as index 1 in the one and as white in the other, so the short case is left out.
    if (c.keepRows < height) continue;
    const std::string rgbPage = pageOf("/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb, c.draw);
    const std::string palPage = pageOf("/ColorSpace " + pal + " /BitsPerComponent 1", bitData, c.draw);
    EXPECT_TRUE(palPage == rgbPage);
  }
}

// Fax images in the plain Group 4 form go through our own decoder; inline images go through
// the library's alone. Drawn either way they must give the same page, also when the data
// goes bad part way and the library's decoder takes over from that row.
TEST_F(RasterFixture, FaxImagesDrawAsTheLibraryDecodesThem) {
  auto bytes = [](const std::string &bits) {
    std::string out;
    int n = 0;
    for (char c : bits) {
      if (c == ' ') continue;
      if (n % 8 == 0) out += '\0';
      if (c == '1') out.back() = static_cast<char>(out.back() | (0x80 >> (n % 8)));
      ++n;
    }
    return out;
  };
  const std::string endOfBlock = "000000000001 000000000001";
  // Rows "....#####.......", ".....###.....###", ".......####..###".
  const std::string rows = "001 1011 0011 1  011 010 0000010 1  000011 0000011 1 1";
  struct Case {
    const char *name;
    std::string data;
  } cases[] = {
      {"whole", bytes(rows + endOfBlock)},
      {"two rows, then the end of block", bytes("001 1011 0011 1  011 010 0000010 1" + endOfBlock)},
      {"bad second row", bytes("001 1011 0011 1  0000001 1111 0000 1111" + endOfBlock)},
      {"cut short", bytes("001 1011 0011 1  011 010")},
  };
  const std::string parms = "/DecodeParms << /K -1 /Columns 16 >>";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string img = testsupport::streamObject(
        "/Type /XObject /Subtype /Image /Width 16 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 "
        "/Filter /CCITTFaxDecode " + parms,
        c.data);
    runPage("q 160 0 0 30 100 100 cm /Im1 Do Q", 1, {img}, imageResources(testsupport::firstExtraObject(1)));
    SplashBitmap *bm = dev.getBitmap();
    const std::string ours(reinterpret_cast<const char *>(bm->getDataPtr()),
                           static_cast<size_t>(bm->getRowSize()) * bm->getHeight());
    runPage("q 160 0 0 30 100 100 cm BI /W 16 /H 3 /CS /G /BPC 1 /F /CCF /DP << /K -1 /Columns 16 >> ID " +
            c.data + " EI Q");
    bm = dev.getBitmap();
    const std::string library(reinterpret_cast<const char *>(bm->getDataPtr()),
                              static_cast<size_t>(bm->getRowSize()) * bm->getHeight());
    EXPECT_TRUE(ours == library);
  }
  // And the whole image is the picture it codes: black at (4..8, top row), white at (0, top).
  const std::string img = testsupport::streamObject(
      "/Type /XObject /Subtype /Image /Width 16 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 "
      "/Filter /CCITTFaxDecode " + parms,
      bytes(rows + endOfBlock));
  runPage("q 160 0 0 30 100 100 cm /Im1 Do Q", 1, {img}, imageResources(testsupport::firstExtraObject(1)));
  EXPECT_EQ(at(165, 125).r, 0);   // pixel 6 of the top row
  EXPECT_EQ(at(105, 125).r, 255);  // pixel 0
  EXPECT_EQ(at(255, 105).r, 0);   // pixel 15 of the bottom row
}

TEST_F(RasterFixture, ImagesAndMasksNeedCaptureSoftMasksDoNot) {
  const int first = testsupport::firstExtraObject(1);
  const std::string plain = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8";
  struct Case {
    const char *name;
    std::vector<std::string> objects;
    int capture;
    bool drawn;
  } cases[] = {
      {"image", {testsupport::streamObject(plain, kImage2x2)}, 0, false},
      {"image", {testsupport::streamObject(plain, kImage2x2)}, 1, true},
      {"mask",
       {testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ImageMask true",
                                  std::string("\x00\x00", 2))},
       0, false},
      {"mask",
       {testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ImageMask true",
                                  std::string("\x00\x00", 2))},
       1, true},
      {"soft mask",
       {testsupport::streamObject(plain + " /SMask " + std::to_string(first + 1) + " 0 R", kImage2x2),
        testsupport::streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8",
                                  "\xff")},
       0, true},
      {"stencil mask",
       {testsupport::streamObject(plain + " /Mask " + std::to_string(first + 1) + " 0 R", kImage2x2),
        testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ImageMask true",
                                  std::string("\x00\x00", 2))},
       1, false},
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    gs().captureCounter = 0;
    runPage("q 0 0 1 rg 200 0 0 100 100 100 cm /Im1 Do Q", c.capture, c.objects, imageResources(first));
    const std::string label = std::string(c.name) + " capture " + std::to_string(c.capture);
    EXPECT_EQ(gs().capturedImages.size(), c.drawn ? 1u : 0u) << label;
    EXPECT_EQ(!isWhite(at(150, 190)), c.drawn) << label;
    EXPECT_EQ(dev.pageHasGraphics, c.drawn || std::string(c.name) == "stencil mask" ? 1 : 0) << label;
  }
}

// Run-length coding (RunLengthDecode) of count copies of one byte.
std::string repeatedBytes(unsigned char value, size_t count) {
  std::string out;
  for (; count > 0;) {
    const size_t n = std::min<size_t>(count, 128);
    if (n == 1) {
      out += '\0';
    } else {
      out += static_cast<char>(257 - n);
    }
    out += static_cast<char>(value);
    count -= n;
  }
  return out;
}

// A soft mask of tens of thousands of pixels each way on a 2 x 2 image, drawn small inside a
// scaled form: the mask is sampled at the size it is drawn at, and still masks right.
TEST_F(RasterFixture, HugeSoftMaskDrawnSmallMasksTheImage) {
  const int maskW = 34862, maskH = 4332, rowBytes = (maskW + 7) / 8;
  std::string row = repeatedBytes(0xff, rowBytes / 2) + repeatedBytes(0x00, rowBytes - rowBytes / 2);
  std::string mask;
  mask.reserve(row.size() * maskH + 1);
  for (int y = 0; y < maskH; ++y) mask += row;
  mask += '\x80';
  const int first = testsupport::firstExtraObject(1);
  std::string redImage;
  for (int i = 0; i < 4; ++i) redImage += std::string("\xff\x00\x00", 3);
  const std::vector<std::string> objects = {
      testsupport::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 34862 4332] /Resources << /XObject "
                                "<< /Im0 " + std::to_string(first + 1) + " 0 R >> >>",
                                "q 34862 0 0 4332 0 0 cm /Im0 Do Q"),
      testsupport::streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8 /SMask " + std::to_string(first + 2) + " 0 R",
                                redImage),
      testsupport::streamObject("/Type /XObject /Subtype /Image /Width 34862 /Height 4332 /ColorSpace "
                                "/DeviceGray /BitsPerComponent 1 /Filter /RunLengthDecode",
                                mask)};
  // The form maps its 34862 x 4332 units onto 348.62 x 43.32 points at (50, 400).
  runPage("q 0.01 0 0 0.01 50 400 cm /Fm0 Do Q", 1, objects,
          "<< /XObject << /Fm0 " + std::to_string(first) + " 0 R >> >>");
  const Rgb shown = at(100, 420), hidden = at(350, 420);
  EXPECT_GE(shown.r, 250);
  EXPECT_LE(shown.g, 5) << "the opaque half of the mask shows the image";
  EXPECT_GE(std::min({hidden.r, hidden.g, hidden.b}), 250) << "the transparent half hides it";
  EXPECT_TRUE(isWhite(at(40, 420)));
  ASSERT_EQ(gs().capturedImages.size(), 1u);
}

// Images and soft masks drawn again come from rows kept of an earlier drawing: every
// drawing matches one of the same image at the same size drawn alone, whatever was drawn
// before it (other images of that size, the same image at other sizes).
TEST_F(RasterFixture, ImagesDrawnAgainMatchTheSameImageDrawnAlone) {
  const int first = testsupport::firstExtraObject(1);
  // Im1 and Im2: 3 x 2 DeviceRGB; Im3: 3 x 2 grey; Im4: Im1's pixels under a 900 x 450 soft
  // mask of stripes, sampled at the size it is drawn at.
  std::string mask;
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 900; ++x) mask += static_cast<char>((x * 37 + y * 11) % 256 < 128 ? 0 : 255);
  const std::string rgb = "/Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8";
  const std::string pixels1("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80\x20\x40\x60\xff\xff\x00", 18);
  const std::string pixels2("\x00\x00\xff\x00\xff\x00\xff\x00\x00\x10\x10\x10\xc0\x40\x60\x00\xff\xff", 18);
  const std::vector<std::string> objects = {
      testsupport::streamObject(rgb, pixels1),
      testsupport::streamObject(rgb, pixels2),
      testsupport::streamObject("/Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8",
                                std::string("\x00\x40\x80\xc0\xff\x20", 6)),
      testsupport::streamObject(rgb + " /SMask " + std::to_string(first + 4) + " 0 R", pixels1),
      testsupport::streamObject("/Type /XObject /Subtype /Image /Width 900 /Height 450 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8",
                                mask),
  };
  std::string resources = "<< /XObject <<";
  for (int i : {1, 2, 3, 4}) resources += " /Im" + std::to_string(i) + " " + std::to_string(first + i - 1) + " 0 R";
  resources += " >> >>";
  // Boxes on whole device pixels (72 pt = 100 px), 72 x 36 pt (small) or 144 x 72 pt (large).
  auto draw = [](int image, int x, int y, bool large) {
    return "q " + std::string(large ? "144 0 0 72 " : "72 0 0 36 ") + std::to_string(x) + " " + std::to_string(y) +
           " cm /Im" + std::to_string(image) + " Do Q ";
  };
  auto region = [&](int x, int y, bool large) {
    std::vector<int> out;
    const int px = x * 100 / 72, py = (792 - y) * 100 / 72, w = large ? 200 : 100, h = large ? 100 : 50;
    for (int j = py - h; j < py; ++j)
      for (int i = px; i < px + w; ++i) {
        const Rgb c = pixel(i, j);
        out.insert(out.end(), {c.r, c.g, c.b});
      }
    return out;
  };
  for (int image : {1, 2, 3, 4}) {
    std::map<bool, std::vector<int>> alone;
    for (bool large : {false, true}) {
      runPage(draw(image, 72, 72, large), 1, objects, resources);
      alone[large] = region(72, 72, large);
    }
    // Three drawings of each size, the others' images and sizes in between.
    std::string content;
    const int xs[] = {72, 288}, ys[] = {144, 360, 576};
    for (int round = 0; round < 3; ++round) {
      for (int other : {1, 2, 3, 4}) content += draw(other, 72, 720, round % 2 == 0);
      content += draw(image, xs[0], ys[round], false) + draw(image, xs[1], ys[round], true);
    }
    runPage(content, 1, objects, resources);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(region(xs[0], ys[round], false), alone[false]) << "image " << image << " round " << round;
      EXPECT_EQ(region(xs[1], ys[round], true), alone[true]) << "image " << image << " round " << round;
    }
  }
}

TEST_F(RasterFixture, ColourKeyedPixelsAreTransparent) {
  // Two pixels: black (inside the key ranges) and red (red outside its range).
  const std::string img = testsupport::streamObject(
      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Mask [0 10 0 10 0 10]",
      std::string("\x00\x00\x00\xff\x00\x00", 6));
  runPage("q 200 0 0 100 100 100 cm /Im1 Do Q", 1, {img}, imageResources(testsupport::firstExtraObject(1)));
  EXPECT_TRUE(isWhite(at(150, 150)));
  const Rgb red = at(250, 150);
  EXPECT_GE(red.r, 250);
  EXPECT_LE(red.g, 5);
  EXPECT_EQ(gs().capturedImages.size(), 1u);
}

TEST_F(RasterFixture, InlineImageDataIsPassedOverWithAndWithoutCapture) {
  const std::string content = "q 100 0 0 100 100 100 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " + kImage2x2 +
                              "\nEI Q 0 1 0 rg 300 300 50 20 re f";
  for (int capture : {0, 1}) {
    gs().clearCaptureLists();
    runPage(content, capture);
    EXPECT_EQ(at(325, 310).g, 255) << capture;  // the painting after the image ran
    EXPECT_EQ(gs().capturedImages.size(), static_cast<size_t>(capture));
    EXPECT_EQ(gs().capturedRules.size(), static_cast<size_t>(capture));
  }
}

// ---------------------------------------------------------------------------------------------
// Text and Type 3 glyphs

TEST_F(RasterFixture, OrdinaryFontsDrawNothingAndReportWhy) {
  struct Case {
    std::string config;
    std::string message;
  } cases[] = {
      {"", "Couldn't find a font for 'Helvetica'"},
      {"displayFontT1 Helvetica " + dir.file("charset.config"), "Couldn't create a font for 'Helvetica'"},
  };
  for (const Case &c : cases) {
    publish(c.config);
    testing::internal::CaptureStderr();
    runPage("BT /F1 48 Tf 100 600 Td (Hello) Tj ET");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(dev.pageHasGraphics, 0);
    bool anyInk = false;
    SplashBitmap *bm = dev.getBitmap();
    for (int y = 0; y < bm->getHeight() && !anyInk; ++y)
      for (int x = 0; x < bm->getWidth() && !anyInk; ++x) anyInk = !isWhite(pixel(x, y));
    EXPECT_FALSE(anyInk);
  }
}

// Type 3 font objects: the font dictionary followed by the glyph procedure of "A".
std::vector<std::string> type3Font(int fontObj, const std::string &glyph) {
  return {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
          "/CharProcs << /a " +
              std::to_string(fontObj + 1) +
              " 0 R >> /Encoding << /Type /Encoding /Differences [65 /a] >> /FirstChar 65 /LastChar 65 "
              "/Widths [10] >>",
          testsupport::streamObject("", glyph)};
}

TEST_F(RasterFixture, Type3GlyphsWithBoxesAreCached) {
  const int f = testsupport::firstExtraObject(1);
  const std::string square = "0 0 m 10 0 l 10 10 l 0 10 l h f";
  struct Case {
    std::string glyph;
    size_t records;  // one per interpretation of the glyph
  } cases[] = {
      {"10 0 0 0 10 10 d1 " + square, 1},
      {"10 0 d0 " + square, 2},
      {"10 0 -50 -50 60 60 d1 " + square, 2},  // box outside the font's: drawn directly
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    testing::internal::CaptureStderr();
    runPage("BT /T3 20 Tf 100 600 Td (AA) Tj ET", 1, type3Font(f, c.glyph),
            "<< /Font << /T3 " + std::to_string(f) + " 0 R >> >>");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gs().capturedPaths.size(), c.records) << c.glyph;
    EXPECT_EQ(err.find("Bad bounding box in Type 3 glyph") != std::string::npos, c.records == 2 &&
                                                                                   c.glyph.find("d1") !=
                                                                                       std::string::npos)
        << err;
    // Both glyphs reach the raster, the second one from the cache when there is one.
    for (double x : {110.0, 130.0}) {
      const Rgb ink = at(x, 610);
      EXPECT_LT(ink.r + ink.g + ink.b, 30) << c.glyph << " at " << x;
    }
    EXPECT_TRUE(isWhite(at(145, 610)));
  }
}

TEST_F(RasterFixture, NineType3FontsEvictTheLeastRecentlyUsedCache) {
  const int first = testsupport::firstExtraObject(1);
  std::vector<std::string> objects;
  std::string fonts = "<< /Font << ";
  for (int i = 0; i < 9; ++i) {
    const int obj = first + 2 * i;
    for (auto &o : type3Font(obj, "10 0 0 0 10 10 d1 0 0 m 10 0 l 10 10 l h f")) objects.push_back(o);
    fonts += "/T" + std::to_string(i) + " " + std::to_string(obj) + " 0 R ";
  }
  fonts += ">> >>";
  std::string show = "BT ";
  for (int i = 0; i < 9; ++i) show += "/T" + std::to_string(i) + " 20 Tf (A) Tj ";
  struct Case {
    const char *again;
    size_t records;
  } cases[] = {
      {"/T8 20 Tf (A) Tj ET", 9},   // most recent: drawn from its cache
      {"/T0 20 Tf (A) Tj ET", 10},  // evicted by the ninth font: interpreted again
  };
  for (const Case &c : cases) {
    gs().clearCaptureLists();
    runPage(show + c.again, 1, objects, fonts);
    EXPECT_EQ(gs().capturedPaths.size(), c.records) << c.again;
    EXPECT_EQ(dev.getType3CacheCount(), 8);
  }
}

// ---------------------------------------------------------------------------------------------
// Blend functions

TEST(RasterBlend, BlendModesCombineSourceAndDestination) {
  struct Case {
    int mode;
    int s, d, r;
  } cases[] = {
      {1, 255, 255, 254},  // Multiply divides by 256
      {2, 100, 100, 161},  // Screen
      {3, 100, 100, 39},   // Overlay, dark destination
      {4, 100, 200, 100},  // Darken
      {5, 100, 200, 200},  // Lighten
      {6, 200, 100, 255},  // ColorDodge saturates
      {7, 100, 100, 0},    // ColorBurn
      {8, 200, 100, 188},  // HardLight, light source
      {9, 100, 10, 0},     // SoftLight clamps at 0
      {10, 50, 200, 150},  // Difference
      {11, 50, 200, 150},  // Exclusion is Difference
  };
  for (const Case &c : cases) {
    SplashBlendFunc f = pdfcore::splashOutBlendFunction(c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    SplashColor s = {}, d = {}, r = {};
    for (int i = 0; i < 3; ++i) {
      s[i] = static_cast<unsigned char>(c.s);
      d[i] = static_cast<unsigned char>(c.d);
    }
    f(s, d, r, splashModeRGB8);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i], c.r) << "mode " << c.mode;
  }
  EXPECT_EQ(pdfcore::splashOutBlendFunction(0), nullptr);
  EXPECT_EQ(pdfcore::splashOutBlendFunction(16), nullptr);
}

TEST(RasterBlend, HsvModesMixHueSaturationAndValue) {
  SplashColor red = {255, 0, 0}, grey = {128, 128, 128}, r = {};
  // Hue and saturation of red, value of grey: a darker red.
  pdfcore::splashOutBlendFunction(14)(red, grey, r, splashModeRGB8);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{128, 0, 0}));
  // Luminosity of grey over red keeps red's hue at grey's value.
  pdfcore::splashOutBlendFunction(15)(grey, red, r, splashModeRGB8);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{128, 0, 0}));
  // Saturation of grey (none) leaves the destination's value.
  pdfcore::splashOutBlendFunction(13)(grey, red, r, splashModeRGB8);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{255, 255, 255}));
  // BGR order: the same colour read the other way round.
  SplashColor blueBgr = {255, 0, 0}, out = {};
  pdfcore::splashOutBlendFunction(14)(blueBgr, grey, out, splashModeBGR8);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{128, 0, 0}));
}

TEST_F(RasterFixture, MultiplyOverWhitePaperDarkensByOne) {
  const std::string res = "<< /ExtGState << /G1 << /BM /Multiply >> >> >>";
  runPage("/G1 gs 1 1 1 rg 100 100 50 50 re f", 1, {}, res);
  const Rgb c = at(125, 125);
  EXPECT_LT(c.r, 255);
  EXPECT_GE(c.r, 250);
}

// ---------------------------------------------------------------------------------------------
// Real files

TEST_F(RasterFixture, CorpusPagesRenderAndCapture) {
  const char *files[] = {
      "realworld/nics-background-checks-2015-11.pdf",
      "realworld/table-curves-example.pdf",
      "sample-files/003-pdflatex-image/pdflatex-image.pdf",
      "sample-files/007-imagemagick-images/imagemagick-images.pdf",
      "sample-files/023-cmyk-image/cmyk-image.pdf",
      "sample-files/008-reportlab-inline-image/inline-image.pdf",
  };
  size_t totalRules = 0, totalImages = 0, totalPaths = 0;
  for (const char *name : files) {
    const std::string path = testsupport::corpusPath(name);
    if (!std::ifstream(path)) {
      ADD_FAILURE() << "missing corpus file " << path;
      continue;
    }
    pdfcore::PdfDocument corpusDoc(path);
    ASSERT_TRUE(corpusDoc.isOk()) << name;
    dev.beginDocument(corpusDoc.getXRef());
    const int pages = corpusDoc.getNumPages();
    for (int p = 1; p <= pages; ++p) {
      gs().clearCaptureLists();
      gs().captureCounter = 0;
      dev.pageHasGraphics = 0;
      dev.captureGraphics = 1;
      testing::internal::CaptureStderr();
      corpusDoc.displayPage(&dev, p, 100, 100, 0, false, true, false);
      testing::internal::GetCapturedStderr();
      dev.captureGraphics = 0;
      EXPECT_GT(dev.getBitmap()->getWidth(), 1) << name << " page " << p;
      totalRules += gs().capturedRules.size();
      totalImages += gs().capturedImages.size();
      totalPaths += gs().capturedPaths.size();
    }
  }
  EXPECT_GT(totalRules, 0u);
  EXPECT_GT(totalImages, 0u);
  EXPECT_GT(totalPaths, 0u);
}

// Every page of every corpus file (the damaged and protected ones included) renders under
// the sanitizers; files that do not open are passed over.
TEST_F(RasterFixture, EveryCorpusPageRenders) {
  std::vector<std::string> files;
  for (const char *sub : {"realworld", "sample-files"}) {
    const std::string root = testsupport::corpusPath(sub);
    std::vector<std::string> dirs = {root};
    for (size_t i = 0; i < dirs.size(); ++i) {
      DIR *d = opendir(dirs[i].c_str());
      if (!d) continue;
      while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = dirs[i] + "/" + name;
        if (e->d_type == DT_DIR) dirs.push_back(full);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) files.push_back(full);
      }
      closedir(d);
    }
  }
  ASSERT_GT(files.size(), 10u);
  int rendered = 0;
  for (const std::string &path : files) {
    testing::internal::CaptureStderr();
    {
      pdfcore::PdfDocument corpusDoc(path);
      if (corpusDoc.isOk()) {
        dev.beginDocument(corpusDoc.getXRef());
        for (int p = 1; p <= corpusDoc.getNumPages(); ++p) {
          gs().clearCaptureLists();
          gs().captureCounter = 0;
          dev.captureGraphics = 1;
          corpusDoc.displayPage(&dev, p, 100, 100, 0, false, true, false);
          dev.captureGraphics = 0;
          ++rendered;
        }
      }
    }
    testing::internal::GetCapturedStderr();
  }
  EXPECT_GT(rendered, 20);
}

}  // namespace
