// Pictures cut from the page raster: drawn images, busy pages, filled straight shapes.
#include <gtest/gtest.h>

#include "ExportWord.h"
#include "PicturesTestSupport.h"

using namespace picturetest;

namespace {

// Builds a captured-image record whose box is given in page-raster pixels; the order value comes
// back as the picture's id, as the tests below check.
pdfcore::GfxImageRecord image(int x, int y, int w, int h, int order) {
  pdfcore::GfxImageRecord r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  r.order = order;
  return r;
}

// The box starts at raster pixel (100,200) and is 50x40. At the fixture's scale of 0.72 it is
// placed at 100*0.72 = 72, 200*0.72 = 144 and sized 36 by 28.8 points, while the cut keeps its
// full 50x40 pixels.
TEST(PicturesRaster, DrawnImageIsCutAtItsBoxAndPlacedInPoints) {
  PictureFixture f;
  platform::RgbImage page = raster(400, 400);
  paint(page, 100, 200, 50, 40, 10, 200, 30);
  // Pixel (149,239) is the last one inside the box, so finding it at (49,39) in the cut shows that
  // neither the last row nor the last column is dropped.
  paint(page, 149, 239, 1, 1, 250, 0, 0);  // the bottom-right pixel of the box
  f.settings.capturedImages.push_back(image(100, 200, 50, 40, 9));
  exportPageImages(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 1u);
  const ZQPdfImage &pic = *f.page().images[0];
  EXPECT_DOUBLE_EQ(pic.x, 72);
  EXPECT_DOUBLE_EQ(pic.y, 144);
  EXPECT_DOUBLE_EQ(pic.width, 36);
  EXPECT_DOUBLE_EQ(pic.height, 28.8);
  EXPECT_EQ(pic.id, 9);
  EXPECT_EQ(baseName(pic.pngPath), "PageImgMasksub_.png");
  // Only the cut is written to the temporary folder, and the global page-image path is left empty.
  EXPECT_EQ(f.files(), std::vector<std::string>{"PageImgMasksub_.png"}) << "the page raster stays in memory";
  EXPECT_TRUE(strPageImagePath.empty());
  const platform::RgbImage cut = platform::readImage(pic.pngPath);
  ASSERT_EQ(cut.width, 50);
  ASSERT_EQ(cut.height, 40);
  EXPECT_EQ(pixel(cut, 0, 0), (Px{10, 200, 30}));
  EXPECT_EQ(pixel(cut, 49, 39), (Px{250, 0, 0}));
}

TEST(PicturesRaster, ScaleOutsideItsRangeFallsBackTo072) {
  const struct {
    double scale;
    double x;
  } cases[] = {{0.0, 72}, {0.05, 72}, {1.5, 72}, {0.1, 10}, {1.0, 100}, {0.5, 50}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scale);
    PictureFixture f;
    f.settings.captureScale = c.scale;
    f.settings.capturedImages.push_back(image(100, 100, 10, 10, 0));
    exportPageImages(&f.settings, &f.model, 0, raster(300, 300), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    EXPECT_DOUBLE_EQ(f.page().images[0]->x, c.x);
  }
}

// On a 100x100 raster, the box at (500,500) lies wholly outside and yields no picture and no file.
// The box at (95,95) keeps only its 5x5 pixels on the raster.
TEST(PicturesRaster, ImagesAreCutFromTheRasterAndOutsideBoxesGiveNothing) {
  PictureFixture f;
  f.settings.capturedImages.push_back(image(0, 0, 10, 10, 1));
  f.settings.capturedImages.push_back(image(20, 20, 10, 10, 2));
  f.settings.capturedImages.push_back(image(500, 500, 10, 10, 3));  // off the raster
  f.settings.capturedImages.push_back(image(95, 95, 10, 10, 4));    // half on it: clipped
  exportPageImages(&f.settings, &f.model, 0, raster(100, 100), kFormatWord, f.tempDir);
  std::vector<int> ids;
  for (const ZQPdfImage *p : f.page().images) ids.push_back(p->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 4}));
  // Three cuts share one base name, and repeats get a numbered suffix. The list is sorted, and '('
  // sorts before '.'.
  const std::vector<std::string> want = {"PageImgMasksub_(1).png", "PageImgMasksub_(2).png", "PageImgMasksub_.png"};
  EXPECT_EQ(f.files(), want);
  // The half on the raster is placed where it lies, not stretched over the whole box.
  EXPECT_EQ(platform::readImage(f.page().images[2]->pngPath).width, 5);
  // The 5 kept pixels give 5 * 0.72 = 3.6 points, placed at the box's own x of 95 * 0.72 = 68.4.
  EXPECT_DOUBLE_EQ(f.page().images[2]->width, 5 * 0.72);
  EXPECT_DOUBLE_EQ(f.page().images[2]->x, 95 * 0.72);
}

// These coordinates are in page points of the fixture's 612x792 page, and each picture is clipped
// to that page. For example, the bottom fill spans y 780 to 810 and keeps 780 to 792, a height of
// 12. The circle's box runs from -20 to 20 and keeps 0 to 20.
TEST(PicturesRaster, PicturesKeepOnlyTheirPartOnThePage) {
  const struct {
    const char *name;
    pdfcore::GfxPathRecord rec;
    double x, y, width, height;
  } cases[] = {
      {"fill across the bottom", record(2, rect(100, 780, 50, 30), 1), 100, 780, 50, 12},
      {"fill across the top-left corner", record(2, rect(-10, -20, 50, 60), 1), 0, 0, 40, 40},
      {"curve across the left edge", record(2, circle(0, 100, 20), 1), 0, 80, 20, 40},
      {"background a little taller than the page", record(2, rect(0, -0.4, 612, 792.6), 1), 0, 0, 612, 792},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PictureFixture f;
    f.settings.capturedPaths.push_back(c.rec);
    // Both passes run on the same record, yet exactly one picture may result.
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    exportPageImages(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const ZQPdfImage &p = *f.page().images[0];
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
    EXPECT_DOUBLE_EQ(p.width, c.width);
    EXPECT_DOUBLE_EQ(p.height, c.height);
    const platform::RgbImage img = platform::readImage(p.pngPath);
    // The written image has one pixel per point of the clipped box.
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    // The fill colour is black by default. A dark pixel at the right edge, half-way down, shows
    // the clipped shape was drawn where it lies and not shifted into the image.
    const Px edge = pixel(img, img.width - 1, img.height / 2);
    EXPECT_LT(edge.r + edge.g + edge.b, 60) << "drawn in place, not shifted";
  }
}

// Up to 100 images or 1000 paths, each image gets its own picture, even when boxes repeat. One
// more image or path turns the page into a single picture covering the whole page. That picture
// takes the first image's id and saves the whole 200-pixel-wide raster.
TEST(PicturesRaster, BusyPagesBecomeOneWholePagePicture) {
  const struct {
    const char *name;
    size_t images, paths;
    size_t pictures;
    bool whole;
  } cases[] = {
      {"101 images", 101, 0, 1, true},
      {"100 images", 100, 0, 100, false},
      {"1001 paths and 5 images", 5, 1001, 1, true},
      {"1000 paths and 5 images", 5, 1000, 5, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PictureFixture f;
    for (size_t i = 0; i < c.images; ++i)
      f.settings.capturedImages.push_back(image(static_cast<int>(i % 10) * 10, 0, 5, 5, static_cast<int>(i) + 3));
    // Each of these paths is a small rectangle with kind 0. These add to the path count but yield
    // no picture of their own, which is why 1000 of them leave just the 5 images.
    for (size_t i = 0; i < c.paths; ++i) f.settings.capturedPaths.push_back(record(0, rect(1, 1, 2, 2), 0));
    exportPageImages(&f.settings, &f.model, 0, raster(200, 100), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), c.pictures);
    if (!c.whole) continue;
    const ZQPdfImage &p = *f.page().images[0];
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, 612);
    EXPECT_EQ(p.height, 792);
    EXPECT_EQ(p.id, 3) << "the id of the first image";
    EXPECT_EQ(baseName(p.pngPath), "_PageImg_0.png");
    EXPECT_EQ(platform::readImage(p.pngPath).width, 200);
  }
}

// The path conversion first cuts the 600-segment fill from the raster. The page still holds 1001
// paths, so the image pass must add its whole-page picture instead of dropping the 20 images.
TEST(PicturesRaster, BusyPageAfterARasterCutStillGetsItsWholePagePicture) {
  PictureFixture f;
  f.settings.captureScale = 0.5;
  for (int i = 0; i < 20; ++i) f.settings.capturedImages.push_back(image(0, 0, 5, 5, 100 + i));
  // A filled path of 600 segments (cut from the raster) among 1001 paths.
  std::vector<pdfcore::GfxPathSegment> segs{curve({10, 10, 20, 10, 40, 60, 70, 60})};
  // The 599 straight segments step left by 0.1 along y = 60, from x = 70 to x = 10.1.
  for (int i = 0; i < 599; ++i) segs.push_back(line(70 - i / 10.0, 60, 70 - (i + 1) / 10.0, 60));
  f.settings.capturedPaths.push_back(record(2, segs, 1));
  for (int i = 0; i < 1000; ++i) f.settings.capturedPaths.push_back(record(0, rect(1, 1, 2, 2), 0));
  const platform::RgbImage page = raster(200, 200);
  convertPagePaths(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  exportPageImages(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 2u);
  EXPECT_EQ(baseName(f.page().images[0]->pngPath), "PageImgsub_.png");
  EXPECT_EQ(baseName(f.page().images[1]->pngPath), "_PageImg_0.png") << "the images are not lost";
}

// For the Excel format, single images give no pictures, and nothing is written to disk.
TEST(PicturesRaster, ExcelMakesNoRasterFilesAndNoCrops) {
  PictureFixture f;
  f.settings.capturedImages.push_back(image(0, 0, 10, 10, 1));
  f.settings.capturedImages.push_back(image(10, 10, 10, 10, 2));
  exportPageImages(&f.settings, &f.model, 0, raster(100, 100), kFormatExcel, f.tempDir);
  EXPECT_TRUE(f.page().images.empty());
  EXPECT_TRUE(strPageImagePath.empty());
  EXPECT_TRUE(f.files().empty());

  // A busy page still gets its whole-page picture, without a file.
  PictureFixture busy;
  // There are 101 images, one over the limit, so the page counts as busy.
  for (int i = 0; i < 101; ++i) busy.settings.capturedImages.push_back(image(0, 0, 5, 5, i + 1));
  exportPageImages(&busy.settings, &busy.model, 0, raster(100, 100), kFormatExcel, busy.tempDir);
  ASSERT_EQ(busy.page().images.size(), 1u);
  // The whole-page picture exists only as a placed box with no file, and it takes the first
  // image's id of 1.
  EXPECT_TRUE(busy.page().images[0]->pngPath.empty());
  EXPECT_EQ(busy.page().images[0]->id, 1);
  EXPECT_TRUE(busy.files().empty());
}

// A filled shape made only of straight segments is drawn as a picture when it is at least 3 wide
// and at most 1300 wide. The cases show 2 and 1301 are rejected, as are curved outlines and the
// record kinds 0 and 1. Each drawn shape is saved as GraphicFillImg_.png.
TEST(PicturesRaster, FilledStraightShapesWithinSizeLimitsAreDrawn) {
  const struct {
    const char *name;
    pdfcore::GfxPathRecord rec;
    bool picture;
  } cases[] = {
      {"triangle", record(2, polygon({{100, 100}, {150, 100}, {125, 140}}), 4, 200, 0, 0), true},
      {"3 wide", record(2, polygon({{100, 100}, {103, 100}, {103, 140}}), 4), true},
      {"2 wide", record(2, polygon({{100, 100}, {102, 100}, {102, 140}}), 4), false},
      {"1300 wide", record(3, rect(0, 0, 1300, 10), 4), true},
      {"1301 wide", record(3, rect(0, 0, 1301, 10), 4), false},
      {"curved", record(2, {line(0, 0, 50, 0), curve({50, 0, 60, 20, 40, 40, 0, 40})}, 4), false},
      {"stroked", record(0, rect(0, 0, 50, 50), 4), false},
      {"closed and stroked", record(1, rect(0, 0, 50, 50), 4), false},
      {"filled and stroked", record(4, rect(0, 0, 50, 50), 4), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PictureFixture f;
    f.settings.capturedPaths.push_back(c.rec);
    exportPageImages(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), c.picture ? 1u : 0u);
    if (c.picture) {
      EXPECT_EQ(baseName(f.page().images[0]->pngPath), "GraphicFillImg_.png");
    }
  }
}

TEST(PicturesRaster, FilledTriangleIsDrawnInItsBox) {
  PictureFixture f;
  // The edges of the box are cut down to whole units: 100.7 becomes 100 and 140.9 becomes 140.
  // This gives a box of 50 by 40 at (100,100).
  f.settings.capturedPaths.push_back(record(2, polygon({{100.7, 100}, {150, 100}, {150, 140.9}}), 4, 200, 0, 0));
  exportPageImages(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 1u);
  const ZQPdfImage &p = *f.page().images[0];
  EXPECT_DOUBLE_EQ(p.x, 100);
  EXPECT_DOUBLE_EQ(p.y, 100);
  EXPECT_DOUBLE_EQ(p.width, 50);
  EXPECT_DOUBLE_EQ(p.height, 40);
  EXPECT_EQ(p.id, 4);
  const platform::RgbImage img = platform::readImage(p.pngPath);
  ASSERT_EQ(img.width, 50);
  ASSERT_EQ(img.height, 40);
  // The right angle is at the top-right: y grows downwards as on the page.
  EXPECT_EQ(pixel(img, 45, 3), (Px{200, 0, 0}));
  EXPECT_TRUE(isWhite(pixel(img, 3, 36)));
}

TEST(PicturesRaster, StraightShadingFillKeepsThePicturePathConversionMadeFirst) {
  PictureFixture f;
  // This straight rectangle carries shading kind 1, so the path conversion and the image pass each
  // make a picture of it.
  f.settings.capturedPaths.push_back(record(3, rect(10, 10, 40, 40), 6, 0, 0, 255, 1.0, 1));
  const platform::RgbImage page = raster(100, 100);
  convertPagePaths(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  exportPageImages(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 2u);
  // Removing duplicates keeps the picture from the path conversion, with id 6 and the name
  // GraphicCurveImg_.png.
  uniquePageImages(&f.model, 0);
  ASSERT_EQ(f.page().images.size(), 1u);
  EXPECT_EQ(f.page().images[0]->id, 6);
  EXPECT_EQ(baseName(f.page().images[0]->pngPath), "GraphicCurveImg_.png");
}

}  // namespace
