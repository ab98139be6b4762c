// Pixel pipeline, glyph bitmaps, image masks and images with the capture of their boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GlobalSettings.h"
#include "RasterTestSupport.h"
#include "SplashRasterizer.h"

using namespace rastertest;
using pdfcore::SplashRasterizer;

namespace {

// Image rows from a vector, counting reads.
struct Rows {
  // Stub row source: read copies the next stored row when there is one, and always advances next
  // and returns true, so next counts every read call, including reads past the end.
  std::vector<std::vector<unsigned char>> rows;
  size_t next = 0;
  static bool read(void *data, unsigned char *line) {
    auto *self = static_cast<Rows *>(data);
    if (self->next < self->rows.size()) {
      const auto &r = self->rows[self->next];
      std::memcpy(line, r.data(), r.size());
    }
    ++self->next;
    return true;
  }
};

// Fixture that installs a fresh GlobalSettings as the global for each test and starts on a 24 x 24
// RGB8 white bitmap.
class RasterImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    settings = std::make_unique<pdfcore::GlobalSettings>(nullptr);
    pdfcore::globalSettings = settings.get();
    start(24, 24, splashModeRGB8);
  }
  // The rasteriser is destroyed and the global cleared before the fixture frees settings, so no
  // pointer to the freed object is left behind.
  void TearDown() override {
    r.reset();
    pdfcore::globalSettings = nullptr;
  }
  void start(int w, int h, SplashColorMode mode, unsigned char paper = 255) {
    r.reset();
    bm = makeBitmap(w, h, mode);
    r = std::make_unique<SplashRasterizer>(bm.get());
    unsigned char c[4] = {paper, paper, paper, paper};
    r->clearToColor(c);
  }
  // Assumes 3 bytes per pixel, so it is correct only on RGB8 bitmaps.
  const unsigned char *px(int x, int y) {
    return bm->getDataPtr() + static_cast<ptrdiff_t>(y) * bm->getRowSize() + 3 * x;
  }
  std::string rgb(int x, int y) {
    const unsigned char *p = px(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  std::unique_ptr<pdfcore::GlobalSettings> settings;
  std::unique_ptr<SplashBitmap> bm;
  std::unique_ptr<SplashRasterizer> r;
};

// ---------------------------------------------------------------- clear and pixels

TEST_F(RasterImageTest, ClearToColorInEveryLayout) {
  unsigned char c[4] = {10, 20, 30, 0};
  r->clearToColor(c);
  EXPECT_EQ(rgb(0, 0), "10,20,30");
  EXPECT_EQ(rgb(23, 23), "10,20,30");
  // Bottom-up rows and 1-bit pixels.
  auto up = makeBitmap(5, 4, splashModeMono8, false);
  SplashRasterizer ru(up.get());
  unsigned char g[4] = {77, 77, 77, 77};
  ru.clearToColor(g);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(up.get(), x, y), 77);
  auto mono = makeBitmap(13, 3, splashModeMono1);
  SplashRasterizer rm(mono.get());
  unsigned char on[4] = {1, 0, 0, 0};
  rm.clearToColor(on);
  EXPECT_EQ(pixel(mono.get(), 12, 2), 1);
  // The fill's pattern value 0 clears bits in columns 2 to 4 of rows 0 to 2, while column 5 keeps
  // its bit.
  rm.fill(rect(2, 0, 4, 2).get(), false);  // black pattern clears bits
  EXPECT_EQ(pixel(mono.get(), 3, 1), 0);
  EXPECT_EQ(pixel(mono.get(), 5, 1), 1);
}

TEST_F(RasterImageTest, BlendedWritesDivideBy256) {
  // The blended expectations follow (colour x A + old x (255 - A)) >> 8; for example, alpha 0 over
  // paper 100 gives (100 x 255) >> 8 = 99.
  struct Case {
    unsigned char paper, colour;
    double alpha;
    int mask;  // -1 none
    int want;
  } cases[] = {
      {0, 255, 1, 255, 254},    // soft-mask byte 255 takes the blended path: 255 becomes 254
      {0, 255, 1, -1, 255},     // direct path stores the colour
      {255, 0, 0.5, -1, 127},   // A = 127: (0 * 127 + 255 * 128) >> 8
      {0, 255, 1, 0, 0},        // mask byte 0 keeps the old pixel
      {100, 200, 0, -1, 99},    // alpha 0 still goes through the arithmetic
  };
  for (auto c : cases) {
    start(6, 6, splashModeMono8, c.paper);
    if (c.mask >= 0) {
      auto m = makeBitmap(6, 6, splashModeMono8);
      std::memset(m->getDataPtr(), c.mask, static_cast<size_t>(m->getRowSize()) * 6);
      // release() hands the mask bitmap to the rasteriser.
      r->setSoftMaskBitmap(m.release());
    }
    r->setFillPattern(solid(c.colour));
    r->setFillAlpha(c.alpha);
    r->fill(rect(1, 1, 3, 3).get(), false);
    EXPECT_EQ(pixel(bm.get(), 2, 2), c.want) << int(c.paper) << " " << int(c.colour) << " " << c.alpha;
    // (5, 5) lies outside the filled rectangle and must keep the paper value.
    EXPECT_EQ(pixel(bm.get(), 5, 5), c.paper);
  }
}

// Blend callback that keeps the darker of source and pixel in each component.
void darken(SplashColorPtr src, SplashColorPtr dest, SplashColorPtr blend, SplashColorMode cm) {
  for (int i = 0; i < pdfcore::rasterComponents(cm); ++i) blend[i] = std::min(src[i], dest[i]);
}

TEST_F(RasterImageTest, BlendFunctionCombinesSourceAndPixel) {
  unsigned char c[4] = {100, 200, 50, 0};
  r->clearToColor(c);
  // With darken, red gives min(150, 100) = 100, and (100 x 255) >> 8 = 99.
  r->setBlendFunction(darken);
  r->setFillPattern(solid(150, 150, 150));
  r->fill(rect(0, 0, 3, 3).get(), false);
  // min per component, then the alpha arithmetic with A = 255.
  EXPECT_EQ(rgb(1, 1), "99,149,49");
  // With no blend function, the pattern colour is stored as it is.
  r->setBlendFunction(nullptr);
  r->fill(rect(0, 0, 3, 3).get(), false);
  EXPECT_EQ(rgb(1, 1), "150,150,150");
}

// A pattern whose colour depends on x; counts its calls.
class RampPattern : public SplashPattern {
public:
  // Test pattern whose red value is 10 x, so a pixel shows which column it was asked for; calls
  // counts getColor requests.
  explicit RampPattern(bool isStaticA) : staticFlag(isStaticA) {}
  SplashPattern *copy() const override { return new RampPattern(staticFlag); }
  bool getColor(int x, int y, SplashColorPtr c) override {
    ++calls;
    c[0] = static_cast<unsigned char>(10 * x), c[1] = c[2] = 0;
    return true;
  }
  bool testPosition(int, int) override { return true; }
  bool isStatic() override { return staticFlag; }
  bool isCMYK() override { return false; }
  bool staticFlag;
  int calls = 0;
};

TEST_F(RasterImageTest, SpansAskStaticPatternsOnce) {
  auto *ramp = new RampPattern(false);
  // Columns 2 to 6 give five getColor calls, and column 6 gets red 60.
  r->writeSpan(2, 6, 3, ramp, 1, false);
  EXPECT_EQ(ramp->calls, 5);
  EXPECT_EQ(px(6, 3)[0], 60);
  RampPattern fixed(true);
  r->writeSpan(2, 6, 4, &fixed, 1, true);
  EXPECT_EQ(fixed.calls, 1);
  EXPECT_EQ(px(6, 4)[0], 0) << "a static pattern's colour is taken at (0, 0)";
  delete ramp;
  // Writes outside the bitmap are dropped, even with the no-clip flag.
  RampPattern any(true);
  // The span from -100 to 1000 on row 5 is cut to the bitmap, so column 23 turns black; the other
  // calls fall outside the bitmap and write nothing.
  r->writeSpan(-100, 1000, 5, &any, 1, true);
  r->writeSpan(0, 5, -1, &any, 1, true);
  r->writeSpan(0, 5, 24, &any, 1, true);
  r->blendPixel(-1, 3, &any, 1, true);
  r->blendPixel(24, 3, &any, 0.5, true);
  unsigned char black[3] = {0, 0, 0};
  r->blendColorPixel(3, 99, black, 1, true);
  EXPECT_EQ(rgb(23, 5), "0,0,0");
}

// ---------------------------------------------------------------- glyphs

TEST_F(RasterImageTest, GlyphBitmapsLandAtTheirOffset) {
  start(12, 12, splashModeMono8);
  // 1-bit glyph, 3 x 2, origin offset (1, 2): pixel (i, j) lands on (x0 - 1 + j, y0 - 2 + i).
  unsigned char bits[2] = {0xA0, 0x40};  // row 0: 1 0 1, row 1: 0 1 0
  SplashGlyphBitmap g = {1, 2, 3, 2, false, bits, false};
  // 5.7 and 5.2 are taken as 5 and 5, so row 0 lands on y 3 across columns 4 to 6, and row 1's
  // middle bit lands on (5, 4).
  EXPECT_EQ(r->fillGlyphBitmap(5.7, 5.2, &g), pdfcore::splashOk);
  EXPECT_EQ(pixel(bm.get(), 4, 3), 0);
  EXPECT_EQ(pixel(bm.get(), 5, 3), 255);
  EXPECT_EQ(pixel(bm.get(), 6, 3), 0);
  EXPECT_EQ(pixel(bm.get(), 5, 4), 0);
  EXPECT_EQ(countInk(bm.get()), 3);
  // Coverage glyph: mix of colour and paper.
  unsigned char cov[2] = {255, 128};
  SplashGlyphBitmap a = {0, 0, 2, 1, true, cov, false};
  r->fillGlyphBitmap(8, 8, &a);
  EXPECT_EQ(pixel(bm.get(), 8, 8), 0);
  // Coverage 128 blends black over white paper, and the expected value follows the same blend
  // arithmetic.
  EXPECT_EQ(pixel(bm.get(), 9, 8), (255 * 127) >> 8);
  // Glyphs partly off the bitmap are cut.
  SplashGlyphBitmap big = {0, 0, 3, 2, false, bits, false};
  // At y 11 only row 0 is inside the bitmap; the glyph at 1e300 lies wholly outside and must be
  // dropped.
  r->fillGlyphBitmap(-1, 11, &big);
  r->fillGlyphBitmap(1e300, -1e300, &big);
  // Row 0 (1 0 1) starts at column -1: only its third bit lands, on column 1.
  EXPECT_EQ(pixel(bm.get(), 0, 11), 255);
  EXPECT_EQ(pixel(bm.get(), 1, 11), 0);
}

class OneGlyphFont : public pdfcore::SplashRasterFont {
public:
  bool getGlyph(int c, int xFrac, int yFrac, SplashGlyphBitmap *glyph) override {
    askedX = xFrac, askedY = yFrac;
    if (c != 'A') return false;
    auto *data = static_cast<unsigned char *>(std::malloc(1));
    data[0] = 0x80;
    *glyph = {0, 0, 1, 1, false, data, true};  // freed by the rasteriser
    return true;
  }
  int askedX = -1, askedY = -1;
};

TEST_F(RasterImageTest, FillCharAsksForTheSubpixelPosition) {
  start(12, 12, splashModeMono8);
  OneGlyphFont font;
  // The fractional parts 0.6 and 0.3 are passed as 2 and 1, and the glyph lands on the integer
  // position (10, 3).
  EXPECT_EQ(r->fillChar(10.6, 3.3, 'A', &font), pdfcore::splashOk);
  EXPECT_EQ(font.askedX, 2);
  EXPECT_EQ(font.askedY, 1);
  EXPECT_EQ(pixel(bm.get(), 10, 3), 0);
  // An unknown character and a null font are both reported as splashErrNoGlyph.
  EXPECT_EQ(r->fillChar(1, 1, 'B', &font), pdfcore::splashErrNoGlyph);
  EXPECT_EQ(r->fillChar(1, 1, 'A', nullptr), pdfcore::splashErrNoGlyph);
}

// ---------------------------------------------------------------- images

TEST_F(RasterImageTest, EnlargedImageRepeatsSourcePixelsAndReadsEachRowOnce) {
  Rows src;
  src.rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 10, 10, 10}};
  // The matrix maps the whole image onto the unit square, so the 2 x 2 source covers device pixels
  // 2 to 5, with 2 x 2 device pixels per source pixel.
  double mat[6] = {4, 0, 0, 4, 2, 2};
  // The final true asks for the image box to be captured.
  EXPECT_EQ(r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 2, 2, mat, true), pdfcore::splashOk);
  EXPECT_EQ(src.next, 2u);
  for (int y = 2; y <= 3; ++y) {
    EXPECT_EQ(rgb(2, y), "255,0,0");
    EXPECT_EQ(rgb(3, y), "255,0,0");
    EXPECT_EQ(rgb(4, y), "0,255,0");
    EXPECT_EQ(rgb(5, y), "0,255,0");
  }
  EXPECT_EQ(rgb(3, 4), "0,0,255");
  EXPECT_EQ(rgb(5, 5), "10,10,10");
  EXPECT_EQ(rgb(6, 5), "255,255,255");
  EXPECT_EQ(rgb(1, 1), "255,255,255");
  EXPECT_TRUE(settings->capturedImages.empty()) << "4 x 4 device pixels are too small to record";
}

TEST_F(RasterImageTest, ShrunkImageAveragesItsBoxes) {
  Rows src;
  src.rows = {{0, 0, 0, 200, 200, 200, 0, 0, 0, 0, 0, 0}, {100, 100, 100, 0, 0, 0, 0, 0, 0, 40, 40, 40}};
  // Each device pixel averages a 2 x 2 source box: (0 + 200 + 100 + 0) / 4 = 75 and (0 + 0 + 0 +
  // 40) / 4 = 10.
  double mat[6] = {2, 0, 0, 1, 0, 0};  // 4 x 2 onto 2 x 1
  r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 4, 2, mat, false);
  EXPECT_EQ(src.next, 2u);
  EXPECT_EQ(rgb(0, 0), "75,75,75");
  EXPECT_EQ(rgb(1, 0), "10,10,10");
}

TEST_F(RasterImageTest, CaptureRecordsBoxesOfMoreThanThreePixels) {
  // Each recorded box takes the current counter as its order and then increments it, so numbering
  // begins at 7.
  settings->captureCounter = 7;
  struct Case {
    double mat[6];
    bool recorded;
    int x, y, w, h;
  } cases[] = {
      {{5, 0, 0, 5, 0, 0}, true, 0, 0, 4, 4},       // 5 x 5 device pixels
      {{4, 0, 0, 4, 0, 0}, false, 0, 0, 0, 0},      // 4 x 4
      {{10, 0, 0, 10, -5, -5}, true, -5, -5, 9, 9},  // sticks out of the bitmap: full box
      {{10, 0, 0, -10, 3, 12}, true, 3, 2, 9, 9},   // flipped vertically
  };
  int expectedOrder = 7;
  for (auto &c : cases) {
    settings->capturedImages.clear();
    Rows src;
    src.rows = {{1, 2, 3}};
    EXPECT_EQ(r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 1, 1, c.mat, true), pdfcore::splashOk);
    if (!c.recorded) {
      EXPECT_TRUE(settings->capturedImages.empty());
      // A box that is not recorded leaves the counter unchanged.
      EXPECT_EQ(settings->captureCounter, expectedOrder);
      continue;
    }
    ASSERT_EQ(settings->capturedImages.size(), 1u);
    const auto &rec = settings->capturedImages[0];
    EXPECT_EQ(rec.x, c.x);
    EXPECT_EQ(rec.y, c.y);
    EXPECT_EQ(rec.width, c.w);
    EXPECT_EQ(rec.height, c.h);
    EXPECT_EQ(rec.order, expectedOrder++);
    EXPECT_EQ(settings->captureCounter, expectedOrder);
  }
  // Without the flag nothing is recorded.
  settings->capturedImages.clear();
  Rows src;
  src.rows = {{1, 2, 3}};
  double mat[6] = {10, 0, 0, 10, 0, 0};
  r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 1, 1, mat, false);
  EXPECT_TRUE(settings->capturedImages.empty());
  // Nor when no settings object exists.
  pdfcore::globalSettings = nullptr;
  r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 1, 1, mat, true);
  pdfcore::globalSettings = settings.get();
  EXPECT_TRUE(settings->capturedImages.empty());
}

TEST_F(RasterImageTest, BoxesOutsideTheClip) {
  r->clipByPath(rect(0, 0, 5, 5).get(), false);
  // The image lands on 10 to 16, wholly outside the clip from 0 to 5.
  double mat[6] = {6, 0, 0, 6, 10, 10};
  Rows img;
  img.rows = {{0, 0, 0}};
  EXPECT_EQ(r->drawImage(Rows::read, &img, pdfcore::splashSourceRGB8, 1, 1, mat, true), pdfcore::splashOk);
  EXPECT_TRUE(settings->capturedImages.empty()) << "an image outside the clip is not recorded";
  EXPECT_EQ(img.next, 0u) << "nor read";
  Rows mask;
  mask.rows = {{1}};
  // An image mask is recorded even outside the clip, but nothing is painted.
  EXPECT_EQ(r->fillImageMask(Rows::read, &mask, 1, 1, mat, true), pdfcore::splashOk);
  ASSERT_EQ(settings->capturedImages.size(), 1u) << "a mask outside the clip is still recorded";
  EXPECT_EQ(settings->capturedImages[0].x, 10);
  EXPECT_EQ(rgb(12, 12), "255,255,255");
  EXPECT_EQ(rgb(3, 3), "255,255,255");
}

TEST_F(RasterImageTest, ImageMaskCoverage) {
  start(8, 8, splashModeMono8);
  // Two mask columns onto one device pixel, one of them set: half the fill alpha.
  Rows half;
  half.rows = {{1, 0}};
  // Both mask columns fall into pixel (3, 3), one of them set, so A = 127 and (255 x 128) >> 8 =
  // 127.
  double one[6] = {1, 0, 0, 1, 3, 3};
  EXPECT_EQ(r->fillImageMask(Rows::read, &half, 2, 1, one, false), pdfcore::splashOk);
  EXPECT_EQ(pixel(bm.get(), 3, 3), 127);
  // Fully set boxes take the fill pattern as it is; clear ones leave the paper.
  Rows full;
  full.rows = {{1, 0}, {1, 1}};
  // Each mask pixel covers 2 x 2 device pixels in x 0 to 3, y 4 to 7: row 0 {1, 0} inks (0, 4) but
  // not (2, 4), and row 1 {1, 1} inks (3, 7).
  double big[6] = {4, 0, 0, 4, 0, 4};
  r->fillImageMask(Rows::read, &full, 2, 2, big, false);
  EXPECT_EQ(pixel(bm.get(), 0, 4), 0);
  EXPECT_EQ(pixel(bm.get(), 2, 4), 255);
  EXPECT_EQ(pixel(bm.get(), 3, 7), 0);
}

TEST_F(RasterImageTest, AlphaSourcesNeverTakeTheDirectPath) {
  start(4, 4, splashModeRGB8, 0);
  Rows src;
  src.rows = {{255, 255, 255, 255}};
  double mat[6] = {2, 0, 0, 2, 0, 0};
  // With paper 0, white at alpha 254 gives (255 x 254) >> 8 = 253.
  r->drawImage(Rows::read, &src, pdfcore::splashSourceARGB8, 1, 1, mat, false);
  EXPECT_EQ(rgb(1, 1), "253,253,253") << "A = trunc(255 * 255 / 256) = 254";
  Rows clear;
  clear.rows = {{0, 255, 255, 255}};
  r->drawImage(Rows::read, &clear, pdfcore::splashSourceARGB8, 1, 1, mat, false);
  EXPECT_EQ(rgb(1, 1), "253,253,253") << "zero alpha writes nothing";
  Rows bgra;
  bgra.rows = {{10, 20, 30, 255}};
  r->drawImage(Rows::read, &bgra, pdfcore::splashSourceBGRA8, 1, 1, mat, false);
  EXPECT_EQ(rgb(1, 1), "253,253,253") << "BGR sources do not fit an RGB target";
}

TEST_F(RasterImageTest, ErrorsLeaveBitmapAndCaptureAlone) {
  Rows src;
  src.rows = {{0, 0, 0}};
  struct Case {
    double mat[6];
    pdfcore::SplashSourceMode mode;
    int w, h;
    int want;
  } cases[] = {
      {{0, 0, 0, 0, 5, 5}, pdfcore::splashSourceRGB8, 1, 1, pdfcore::splashErrSingularMatrix},
      {{10, 0, 0, 1e-8, 5, 5}, pdfcore::splashSourceRGB8, 1, 1, pdfcore::splashErrSingularMatrix},
      {{10, 0, 0, 10, 5, 5}, pdfcore::splashSourceMono8, 1, 1, pdfcore::splashErrModeMismatch},
      {{10, 0, 0, 10, std::nan(""), 5}, pdfcore::splashSourceRGB8, 1, 1, pdfcore::splashErrSingularMatrix},
      {{1e9, 0, 0, 1e9, 0, 0}, pdfcore::splashSourceRGB8, 1, 1, pdfcore::splashErrSingularMatrix},
      {{10, 0, 0, 10, 5, 5}, pdfcore::splashSourceRGB8, 0, 1, pdfcore::splashErrSingularMatrix},
  };
  for (auto &c : cases) {
    EXPECT_EQ(r->drawImage(Rows::read, &src, c.mode, c.w, c.h, c.mat, true), c.want);
    // fillImageMask has no source mode, so only the RGB8 cases are repeated with it.
    if (c.mode == pdfcore::splashSourceRGB8) {
      EXPECT_EQ(r->fillImageMask(Rows::read, &src, c.w, c.h, c.mat, true), c.want);
    }
  }
  EXPECT_TRUE(settings->capturedImages.empty());
  // The counter must stay at its starting 0, as no image was recorded.
  EXPECT_EQ(settings->captureCounter, 0);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(rgb(x, y), "255,255,255");
}

TEST_F(RasterImageTest, VeryLargePlacementDrawsOnlyWhatIsVisible) {
  Rows src;
  src.rows = {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}};
  // Each source pixel spans 2e6 device pixels from -1e6, so the whole bitmap lies in source pixel
  // (0, 0).
  double mat[6] = {4e6, 0, 0, 4e6, -1e6, -1e6};  // the bitmap sees source pixel (0, 0)
  EXPECT_EQ(r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 2, 2, mat, true), pdfcore::splashOk);
  EXPECT_EQ(rgb(0, 0), "10,20,30");
  EXPECT_EQ(rgb(23, 23), "10,20,30");
  ASSERT_EQ(settings->capturedImages.size(), 1u);
  // The recorded width is the 4e6 extent minus one, kept although most of the box lies off the
  // bitmap.
  EXPECT_EQ(settings->capturedImages[0].width, 4000000 - 1);
}

TEST_F(RasterImageTest, RotatedImageFollowsTheMatrix) {
  // (u, v) -> (8 - 8v, 8u): source columns run down the device, source rows leftwards.
  Rows src;
  src.rows = {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}};
  // (u, v) maps to (a u + c v + e, b u + d v + f) = (8 - 8 v, 8 u) with these entries.
  double mat[6] = {0, 8, -8, 0, 8, 0};
  r->drawImage(Rows::read, &src, pdfcore::splashSourceRGB8, 2, 2, mat, false);
  // Sample the centre of each quadrant.
  auto sourceAt = [](double dx, double dy) {
    // sourceAt inverts that mapping and returns the red byte stored at the source pixel: 1 +
    // column + 2 x row.
    double u = dy / 8, v = (8 - dx) / 8;
    return 1 + (u >= 0.5 ? 1 : 0) + (v >= 0.5 ? 2 : 0);
  };
  for (int y : {1, 6})
    for (int x : {1, 6}) EXPECT_EQ(px(x, y)[0], sourceAt(x + 0.5, y + 0.5)) << x << "," << y;
}

}  // namespace
