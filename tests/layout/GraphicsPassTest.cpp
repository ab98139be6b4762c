// The graphics pass of a page on the raster device and the layout passes after it.
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsPass.h"
#include "PdfDocument.h"
#include "PicturesTestSupport.h"
#include "SplashOutputDev.h"
#include "TestWorkClock.h"

using namespace picturetest;

namespace {

TEST(GraphicsPass, FormatsThatUseIt) {
  const struct {
    int format, excelFormat;
    bool uses;
  } cases[] = {{kFormatText, 0, false},       {kFormatWord, 0, true},  {kFormatExcel, 0, true},
               {kFormatExcel, 1, true},       {kFormatExcel, -3, true}, {kFormatPowerPoint, 0, true},
               {kFormatHtml, 1, true},        {kFormatImage, 0, false}, {17, 0, false}};
  for (const auto &c : cases) EXPECT_EQ(usesGraphicsPass(c.format, c.excelFormat), c.uses) << c.format << "/" << c.excelFormat;
}

TEST(GraphicsPass, RasterFromBitmapKeepsRowOrder) {
  for (bool topDown : {true, false}) {
    SCOPED_TRACE(topDown);
    SplashBitmap bitmap(3, 2, 1, splashModeRGB8, false, topDown);
    for (int y = 0; y < 2; ++y) {
      // Row y of the image, wherever the bitmap keeps it.
      unsigned char *row = bitmap.getDataPtr() + y * bitmap.getRowSize();
      for (int i = 0; i < 9; ++i) row[i] = static_cast<unsigned char>(10 * y + i);
    }
    const platform::RgbImage img = rasterFromBitmap(&bitmap);
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.row(0)[0], 0);
    EXPECT_EQ(img.row(1)[8], 18);
  }
  SplashBitmap grey(3, 2, 1, splashModeMono8, false, true);
  EXPECT_TRUE(rasterFromBitmap(&grey).empty());
  EXPECT_TRUE(rasterFromBitmap(nullptr).empty());
}

TEST(GraphicsPass, PathConversionIsSkippedOnlyWhenBothLimitsAreExceeded) {
  const struct {
    size_t images, paths;
    bool converted;
    bool wholePage;
  } cases[] = {{150, 200, true, true}, {150, 1500, false, true}, {100, 1500, true, true}, {50, 50, true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.images) + " images, " + std::to_string(c.paths) + " paths");
    PictureFixture f;
    for (size_t i = 0; i < c.images; ++i) f.settings.capturedImages.push_back({4, 4, 0, 0, static_cast<int>(i)});
    f.settings.capturedPaths.push_back(record(0, rect(10, 10, 50, 50), 0));
    // Paths without segments count towards the limit but make nothing.
    f.settings.capturedPaths.resize(c.paths);
    runLayoutPasses(&f.settings, &f.model, 0, raster(200, 200), kFormatWord, f.tempDir);
    EXPECT_EQ(f.page().graphicPaths.size(), c.converted ? 1u : 0u);
    const bool whole = !f.page().images.empty() && f.page().images[0]->width == 612;
    EXPECT_EQ(whole, c.wholePage);
  }
}

// Publishes a settings object for the interpreter while a test runs.
class PublishedSettings {
public:
  explicit PublishedSettings(pdfcore::GlobalSettings *s) { pdfcore::globalSettings = s; }
  ~PublishedSettings() { pdfcore::globalSettings = nullptr; }
};

// A 2 x 2 RGB image: red, green / blue, white.
std::string imageObject() {
  return testsupport::streamObject(
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
      std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12));
}

const char *kGraphicsContent =
    "q 1 0 0 rg 100 600 80 40 re f Q\n"                       // filled rectangle
    "q 0 0 1 RG 2 w 300 600 m 350 680 400 520 450 600 c S Q\n" // stroked curve
    "q 0 g 1 w 100 300 m 400 300 l S Q\n"                     // straight stroke
    "q 60 0 0 40 300 200 cm /Im1 Do Q\n";                     // image

struct PageRun {
  testsupport::TempDir dir;
  std::string tempDir = dir.path() + "/tmpimg/";
  pdfcore::GlobalSettings settings{nullptr};
  ZQPdf model;
  std::unique_ptr<pdfcore::PdfDocument> doc;
  std::unique_ptr<pdfcore::SplashOutputDev> dev;

  explicit PageRun(const std::vector<testsupport::TestPage> &pages, std::vector<std::string> extra = {}) {
    testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf(pages, extra));
    doc = std::make_unique<pdfcore::PdfDocument>(dir.file("in.pdf"));
    static const unsigned char white[4] = {255, 255, 255, 0};
    dev = std::make_unique<pdfcore::SplashOutputDev>(splashModeRGB8, 1, false, white, true, true);
    dev->beginDocument(doc->getXRef());
    for (size_t i = 0; i < pages.size(); ++i) {
      auto *page = new ZQPdfPage;
      page->width = pages[i].width;
      page->height = pages[i].height;
      model.pages.push_back(page);
    }
  }
  void run(int page, PictureWork *work = nullptr) {
    PublishedSettings published(&settings);
    runGraphicsPass(*doc, *dev, &settings, &model, page, page - 1, kFormatWord, tempDir, nullptr, work);
  }
};

const ZQPdfImage *pictureNamed(const ZQPdfPage &page, const std::string &prefix) {
  for (const ZQPdfImage *img : page.images)
    if (baseName(img->pngPath).rfind(prefix, 0) == 0) return img;
  return nullptr;
}

TEST(GraphicsPass, HandBuiltPageGivesPicturesAndPaths) {
  testsupport::TestPage pageDesc;
  pageDesc.content = kGraphicsContent;
  pageDesc.resources = "<< /XObject << /Im1 5 0 R >> >>";
  PageRun run({pageDesc}, {imageObject()});
  ASSERT_TRUE(run.doc->isOk());
  run.run(1);
  const ZQPdfPage &page = *run.model.pages[0];

  // The straight stroke is a page path; the curve, the filled shape and the image are pictures.
  ASSERT_EQ(page.graphicPaths.size(), 1u);
  const ZQPdfGraphicPath &line = page.graphicPaths[0];
  ASSERT_EQ(line.segments.size(), 1u);
  EXPECT_NEAR(line.segments[0].x0, 100, 1.5);
  EXPECT_NEAR(line.segments[0].y0, 492, 1.5);
  EXPECT_NEAR(line.segments[0].x1, 400, 1.5);

  const ZQPdfImage *curve = pictureNamed(page, "GraphicCurveImg_");
  const ZQPdfImage *fill = pictureNamed(page, "GraphicFillImg_");
  const ZQPdfImage *image = pictureNamed(page, "PageImgMasksub_");
  ASSERT_TRUE(curve);
  ASSERT_TRUE(fill);
  ASSERT_TRUE(image);
  EXPECT_NEAR(fill->x, 100, 1.5);
  EXPECT_NEAR(fill->y, 152, 1.5);
  EXPECT_NEAR(fill->width, 80, 1.5);
  EXPECT_NEAR(fill->height, 40, 1.5);
  EXPECT_NEAR(curve->x, 300, 2);
  EXPECT_NEAR(curve->width, 150, 2);
  EXPECT_NEAR(image->x, 300, 1.5);
  EXPECT_NEAR(image->y, 552, 1.5);
  EXPECT_NEAR(image->width, 60, 1.5);
  EXPECT_NEAR(image->height, 40, 1.5);

  // The image's crop shows its red top-left quarter; the filled shape is red.
  const platform::RgbImage crop = platform::readImage(image->pngPath);
  ASSERT_FALSE(crop.empty());
  const Px topLeft = pixel(crop, crop.width / 4, crop.height / 4);
  EXPECT_GT(topLeft.r, 200);
  EXPECT_LT(topLeft.g, 60);
  const platform::RgbImage filled = platform::readImage(fill->pngPath);
  ASSERT_FALSE(filled.empty());
  EXPECT_EQ(pixel(filled, filled.width / 2, filled.height / 2), (Px{255, 0, 0}));

  // One picture per id, in painting order.
  for (size_t i = 1; i < page.images.size(); ++i) EXPECT_LT(page.images[i - 1]->id, page.images[i]->id);

  // The capture state is per page.
  EXPECT_TRUE(run.settings.capturedPaths.empty());
  EXPECT_TRUE(run.settings.capturedRules.empty());
  EXPECT_TRUE(run.settings.capturedImages.empty());
  EXPECT_EQ(run.settings.captureCounter, 0);
  EXPECT_TRUE(strPageImagePath.empty());
  EXPECT_EQ(run.dev->captureGraphics, 0);
}

TEST(GraphicsPass, PagesWithoutPaintingGetNothingAndLaterPagesNumberFromZero) {
  testsupport::TestPage text;
  text.content = "BT /F1 12 Tf 100 700 Td (only text) Tj ET";
  testsupport::TestPage curves;
  curves.content = "q 0 0 1 RG 300 600 m 350 680 400 520 450 600 c S Q";
  PageRun run({text, curves, curves});
  run.run(1);
  EXPECT_EQ(run.dev->pageHasGraphics, 0);
  EXPECT_TRUE(run.model.pages[0]->images.empty());
  EXPECT_TRUE(run.model.pages[0]->graphicPaths.empty());
  EXPECT_TRUE(run.model.pages[0]->tables.empty());
  EXPECT_TRUE(listFiles(run.tempDir).empty());

  run.run(2);
  run.run(3);
  ASSERT_EQ(run.model.pages[1]->images.size(), 1u);
  ASSERT_EQ(run.model.pages[2]->images.size(), 1u);
  EXPECT_EQ(run.model.pages[1]->images[0]->id, run.model.pages[2]->images[0]->id);
  EXPECT_NE(run.model.pages[1]->images[0]->pngPath, run.model.pages[2]->images[0]->pngPath);
}

// A page of a long zigzag stroke (each of its pieces crossing the page's rows) and then a
// filled triangle.
testsupport::TestPage zigzagThenTriangle() {
  testsupport::TestPage page;
  page.content = "0 g 2 w 20 20 m\n";
  for (int i = 1; i <= 300; ++i) page.content += std::to_string(20 + 2 * i) + (i % 2 ? " 770 l\n" : " 20 l\n");
  page.content += "S 1 0 0 rg 100 100 m 300 100 l 100 250 l f";
  return page;
}

// Past the page's drawing time the raster stops: the stroke being drawn is cut short and
// the fill after it left out, both counted in the page's note; the page is still read
// to its end, so the triangle is captured and becomes a picture (cut from the raster,
// whose drawing time is also over).
TEST(GraphicsPass, TheRasterPastThePageTimeIsCutShortAndSaysSo) {
  const testsupport::TestWorkClock clock(0.001);  // a millisecond at each reading
  const double seconds = PictureWork::pageSeconds;
  PictureWork::pageSeconds = 1e-9;
  PageRun run({zigzagThenTriangle()});
  PictureWork work;
  run.run(1, &work);
  PictureWork::pageSeconds = seconds;
  EXPECT_EQ(work.rasterCut, 2);
  EXPECT_TRUE(work.outOfTime);
  EXPECT_EQ(work.note().rfind("holds paths too costly to draw in full: 2 cut short on the page raster", 0), 0u)
      << work.note();
  const ZQPdfPage &page = *run.model.pages[0];
  ASSERT_EQ(page.graphicPaths.size(), 1u) << "the zigzag";
  const ZQPdfImage *triangle = pictureNamed(page, "PageImgsub_");
  ASSERT_TRUE(triangle);
  EXPECT_NEAR(triangle->x, 100, 1.5);
  EXPECT_NEAR(triangle->width, 200, 1.5);
  // The raster stopped in the zigzag: the triangle's cut is blank.
  const platform::RgbImage cut = platform::readImage(triangle->pngPath);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(pixel(cut, cut.width / 4, cut.height * 3 / 4), (Px{255, 255, 255}));
}

// Within its time the same page is drawn whole and its note is empty.
TEST(GraphicsPass, TheRasterWithinThePageTimeIsWhole) {
  PageRun run({zigzagThenTriangle()});
  PictureWork work;
  run.run(1, &work);
  EXPECT_EQ(work.rasterCut, 0);
  EXPECT_EQ(work.note(), "");
  EXPECT_TRUE(pictureNamed(*run.model.pages[0], "GraphicFillImg_"));
}

// A cancel ends the page's display at once: of two hundred lines, those read before it
// are all the page gets.
TEST(GraphicsPass, ACancelEndsThePageAtOnce) {
  testsupport::TestPage lines;
  for (int i = 0; i < 200; ++i)
    lines.content += "0 g 1 w 50 " + std::to_string(50 + 3 * i) + " m 500 " + std::to_string(50 + 3 * i) + " l S\n";
  PageRun whole({lines});
  whole.run(1);
  ASSERT_EQ(whole.model.pages[0]->graphicPaths.size(), 200u);

  PageRun cancelled({lines});
  PictureWork work;
  int asked = 0;
  work.cancelled = [&asked]() { return ++asked > 0; };
  cancelled.run(1, &work);
  EXPECT_GT(asked, 0);
  EXPECT_LT(cancelled.model.pages[0]->graphicPaths.size(), 20u);
}

// A fill of several boxes paints each box by the fill's rule, and nothing between them:
// its subpaths are not joined into one outline.
TEST(GraphicsPass, AFillOfManyBoxesPaintsEachBox) {
  struct Case {
    const char *content;
    std::vector<std::pair<int, int>> ink, paper;  // PDF points
  };
  const std::vector<std::pair<int, int>> inFour = {{25, 135}, {105, 145}, {125, 135}, {205, 145},
                                                   {25, 85},  {105, 95},  {125, 85},  {205, 95}};
  const std::vector<std::pair<int, int>> betweenFour = {{115, 140}, {115, 90}, {65, 115}, {165, 115},
                                                        {115, 115}, {40, 110}, {190, 120}};
  const Case cases[] = {
      {"0.5 g 20 130 90 20 re 120 130 90 20 re 20 80 90 20 re 120 80 90 20 re f", inFour, betweenFour},
      {"0.5 g 20 130 90 20 re 120 130 90 20 re 20 80 90 20 re 120 80 90 20 re f*", inFour, betweenFour},
      // Drawn clockwise beside anticlockwise.
      {"0.5 g 20 130 90 20 re 210 130 -90 20 re 20 80 90 20 re 210 80 -90 20 re f", inFour, betweenFour},
      {"0.5 g 20 130 90 20 re 210 130 -90 20 re 20 80 90 20 re 210 80 -90 20 re f*", inFour, betweenFour},
      // Touching: one block.
      {"0.5 g 20 130 90 20 re 110 130 90 20 re 20 110 90 20 re 110 110 90 20 re f",
       {{25, 145}, {105, 135}, {115, 135}, {195, 145}, {25, 115}, {105, 125}, {115, 115}, {195, 125}, {65, 129}},
       {}},
      {"0.5 g 20 130 90 20 re 110 130 90 20 re 20 110 90 20 re 110 110 90 20 re f*",
       {{25, 145}, {105, 135}, {115, 135}, {195, 145}, {25, 115}, {105, 125}, {115, 115}, {195, 125}, {65, 129}},
       {}},
      // A box inside a box: filled through by the non-zero rule when both turn alike, a
      // hole when they turn apart or by the even-odd rule.
      {"0.5 g 20 80 190 70 re 60 100 40 20 re f", {{25, 85}, {200, 145}, {80, 110}}, {}},
      {"0.5 g 20 80 190 70 re 60 100 40 20 re f*", {{25, 85}, {200, 145}, {40, 110}}, {{80, 110}, {65, 105}}},
      {"0.5 g 20 80 190 70 re 100 100 -40 20 re f", {{25, 85}, {200, 145}, {40, 110}}, {{80, 110}, {65, 105}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    testsupport::TestPage pageDesc;
    pageDesc.content = c.content;
    PageRun run({pageDesc});
    run.run(1);
    const ZQPdfImage *fill = pictureNamed(*run.model.pages[0], "GraphicFillImg_");
    ASSERT_TRUE(fill);
    const platform::RgbaImage picture = platform::readImageRgba(fill->pngPath);
    ASSERT_FALSE(picture.empty());
    auto alpha = [&](int x, int y) {
      const int px = static_cast<int>(x - fill->x), py = static_cast<int>(792 - y - fill->y);
      EXPECT_TRUE(px >= 0 && py >= 0 && px < picture.width && py < picture.height) << x << "," << y;
      return px >= 0 && py >= 0 && px < picture.width && py < picture.height ? picture.row(py)[4 * px + 3] : -1;
    };
    for (const auto &p : c.ink) EXPECT_EQ(alpha(p.first, p.second), 255) << "ink at " << p.first << "," << p.second;
    for (const auto &p : c.paper) EXPECT_EQ(alpha(p.first, p.second), 0) << "paper at " << p.first << "," << p.second;
  }
}

// Rules drawn as one fill of thin boxes, with small squares where they meet, are lines.
TEST(GraphicsPass, AFillOfBarsAndTheirCornersIsLines) {
  testsupport::TestPage pageDesc;
  pageDesc.content = "0 g 100 100 0.5 0.5 re 100.5 100 199.5 0.5 re 100 100.5 0.5 99.5 re 300 100 0.5 0.5 re f";
  PageRun run({pageDesc});
  run.run(1);
  const ZQPdfPage &page = *run.model.pages[0];
  EXPECT_TRUE(page.images.empty());
  ASSERT_EQ(page.graphicPaths.size(), 4u);
  const ZQPdfGraphicPath &across = page.graphicPaths[1];
  ASSERT_EQ(across.segments.size(), 1u);
  EXPECT_NEAR(across.lineWidth, 0.5, 1e-6);
  EXPECT_NEAR(across.segments[0].x0, 100.5, 1e-6);
  EXPECT_NEAR(across.segments[0].x1, 300, 1e-6);
  EXPECT_NEAR(page.graphicPaths[2].lineWidth, 0.5, 1e-6);
}

// A straight line too wide to be a path of the page (past 4 units) and wider on the page
// than a rule's bar is cut from the raster as a picture of what it paints: one across the
// page, at any width, gives a picture of the whole page in its colour; one a few points
// wide, a picture of its own box. One that the matrix draws thinner than a bar is left to
// the raster alone, as before.
TEST(GraphicsPass, AStrokeWideOnThePageIsCutFromTheRaster) {
  const std::string huge = "1" + std::string(30, '0');
  for (const std::string &width : {std::string("100000"), std::string("100000000"), std::string("1000000000"),
                                   std::string("2000000000"), huge}) {
    for (const char *cap : {"0", "1"}) {
      SCOPED_TRACE(std::string("width ") + width + ", cap " + cap);
      testsupport::TestPage page;
      page.content = std::string(cap) + " J 0 0 1 RG " + width + " w 0 0 m 612 792 l S";
      PageRun run({page});
      run.run(1);
      const ZQPdfPage &out = *run.model.pages[0];
      ASSERT_EQ(out.images.size(), 1u);
      const ZQPdfImage &picture = *out.images[0];
      EXPECT_NEAR(picture.x, 0, 1.5);
      EXPECT_NEAR(picture.y, 0, 1.5);
      EXPECT_NEAR(picture.width, 612, 1.5);
      EXPECT_NEAR(picture.height, 792, 1.5);
      const platform::RgbImage cut = platform::readImage(picture.pngPath);
      ASSERT_FALSE(cut.empty());
      for (const auto &at : {std::make_pair(1, 1), std::make_pair(cut.width - 2, 1),
                             std::make_pair(cut.width / 2, cut.height / 2), std::make_pair(1, cut.height - 2)})
        EXPECT_EQ(pixel(cut, at.first, at.second), (Px{0, 0, 255})) << at.first << "," << at.second;
    }
  }

  testsupport::TestPage band;
  band.content = "1 0 0 RG 8 w 100 300 m 400 300 l S";
  PageRun run({band});
  run.run(1);
  ASSERT_EQ(run.model.pages[0]->images.size(), 1u);
  const ZQPdfImage &picture = *run.model.pages[0]->images[0];
  // Butt ends: the band's own box.
  EXPECT_NEAR(picture.x, 100, 1.5);
  EXPECT_NEAR(picture.width, 300, 1.5);
  EXPECT_NEAR(picture.y, 488, 1.5);
  EXPECT_NEAR(picture.height, 8, 1.5);
  const platform::RgbImage cut = platform::readImage(picture.pngPath);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(pixel(cut, cut.width / 2, cut.height / 2), (Px{255, 0, 0}));

  // Wide in user space, 2 points on the page: a path of that width.
  testsupport::TestPage thin;
  thin.content = "0.2 0 0 0.2 0 0 cm 1 0 0 RG 10 w 500 1500 m 2000 1600 l S";
  PageRun thinRun({thin});
  thinRun.run(1);
  EXPECT_TRUE(thinRun.model.pages[0]->images.empty());
  ASSERT_EQ(thinRun.model.pages[0]->graphicPaths.size(), 1u);
  EXPECT_NEAR(thinRun.model.pages[0]->graphicPaths[0].lineWidth, 2, 1e-6);
}

}  // namespace
