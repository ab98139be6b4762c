// Strokes far wider than the bitmap: when they cover it, and what they paint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RasterTestSupport.h"
#include "SplashRasterizer.h"
#include "StrokeCover.h"

using namespace rastertest;
using pdfcore::SplashRasterizer;

namespace {

// ---------------------------------------------------------------- whether a stroke covers a box

struct CoverCase {
  const char *name;
  std::vector<std::vector<double>> subpaths;  // x0, y0, x1, y1, ...
  bool closed;
  double halfWidth;
  int cap, join;
  double miterLimit;
  bool covers;
};

pdfcore::StrokeLines linesOf(const CoverCase &c) {
  pdfcore::StrokeLines lines;
  for (const auto &xy : c.subpaths) {
    lines.moveTo(xy[0], xy[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2) lines.lineTo(xy[i], xy[i + 1]);
    if (c.closed) lines.close();
  }
  return lines;
}

// The box is 0..24 square (34 across); a half width of 1000 reaches across it from any
// point of these paths.
TEST(StrokeCover, AWideStrokeCoversTheBoxOnlyWhereItsPiecesJoinsAndCapsReach) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CoverCase cases[] = {
      {"a short piece with round caps", {{12, 12, 14, 12}}, false, 1000, 1, 0, 10, true},
      {"with square caps", {{12, 12, 14, 12}}, false, 1000, 2, 0, 10, true},
      {"with butt caps: a band two wide", {{12, 12, 14, 12}}, false, 1000, 0, 0, 10, false},
      {"a butt-capped piece from one side to the other", {{-1, 12, 25, 12}}, false, 1000, 0, 0, 10, true},
      {"one ending inside the box", {{-1, 12, 20, 12}}, false, 1000, 0, 0, 10, false},
      // From the corner into the box and on round it: every point is ahead of the start,
      // and behind the end of a later piece.
      {"a butt-capped walk round the box", {{0, 0, 20, 4, 20, 20, 4, 20, 4, 6}}, false, 1000, 0, 0, 10, true},
      {"a closed square, mitred", {{10, 10, 14, 10, 14, 14, 10, 14}}, true, 1000, 0, 0, 10, true},
      {"mitres past their limit become bevels that still reach", {{10, 10, 14, 10, 14, 14, 10, 14}}, true, 1000, 0, 0, 1.2, true},
      {"bevels that do not", {{10, 10, 14, 10, 14, 14, 10, 14}}, true, 40, 0, 2, 10, false},
      {"the same square, round joins", {{10, 10, 14, 10, 14, 14, 10, 14}}, true, 40, 0, 1, 10, true},
      // Out and back: beyond the turn only a round join reaches.
      {"a turn back, bevelled", {{10, 12, 14, 12, 10, 12}}, false, 1000, 0, 2, 10, false},
      {"a turn back, mitred", {{10, 12, 14, 12, 10, 12}}, false, 1000, 0, 0, 10, false},
      {"a turn back, round", {{-1, 12, 14, 12, -1, 12}}, false, 1000, 0, 1, 10, true},
      {"a line narrower than the box", {{-1, 12, 25, 12}}, false, 30, 1, 1, 10, false},
      {"two subpaths, one of which covers", {{12, 12, 14, 12}, {-1, 12, 25, 12}}, false, 1000, 0, 0, 10, true},
      {"a point that is no number", {{12, 12, nan, 12}}, false, 1000, 1, 1, 10, false},
  };
  const std::vector<double> box = {0, 0, 24, 0, 24, 24, 0, 24};
  for (const CoverCase &c : cases) {
    pdfcore::StrokeStyle style;
    style.halfWidth = c.halfWidth;
    style.cap = c.cap;
    style.join = c.join;
    style.miterLimit = c.miterLimit;
    EXPECT_EQ(pdfcore::strokeCoversBox(linesOf(c), style, box), c.covers) << c.name;
  }
}

// ---------------------------------------------------------------- a stroke wider than the bitmap

class WideStrokeTest : public ::testing::Test {
protected:
  void SetUp() override {
    bm = makeBitmap(24, 24);
    r = std::make_unique<SplashRasterizer>(bm.get());
    unsigned char white[4] = {255, 255, 255, 255};
    r->clearToColor(white);
  }
  // A walk of many pieces round the bitmap, starting at its corner.
  std::unique_ptr<SplashPath> walk() {
    std::vector<std::pair<double, double>> pts = {{0, 0}};
    for (int i = 1; i < 200; ++i) pts.push_back({12 + 10 * std::cos(i * 0.37), 12 + 10 * std::sin(i * 0.53)});
    return polygon(pts, false);
  }
  std::unique_ptr<SplashBitmap> bm;
  std::unique_ptr<SplashRasterizer> r;
};

// The stroke paints every pixel once: half-transparent black leaves one grey, not the
// darker greys of its pieces painted over each other.
TEST_F(WideStrokeTest, AStrokeWiderThanTheBitmapPaintsItOnce) {
  r->setLineWidth(1e5);
  r->setStrokeAlpha(0.5);
  r->stroke(walk().get());
  const int grey = pixel(bm.get(), 0, 0);
  EXPECT_GT(grey, 100);
  EXPECT_LT(grey, 160);
  int others = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) others += pixel(bm.get(), x, y) != grey;
  EXPECT_EQ(others, 0);
}

// What it paints is the clip, whatever its shape: what a fill of the whole bitmap paints
// through it.
TEST_F(WideStrokeTest, AStrokeWiderThanTheBitmapPaintsTheClip) {
  auto triangle = polygon({{2, 2}, {20, 2}, {2, 20}});
  auto filled = makeBitmap(24, 24);
  SplashRasterizer filler(filled.get());
  unsigned char white[4] = {255, 255, 255, 255};
  filler.clearToColor(white);
  filler.clipByPath(triangle.get(), false);
  filler.fill(rect(-5, -5, 30, 30).get(), false);

  r->clipByPath(triangle.get(), false);
  r->setLineWidth(1e5);
  r->stroke(walk().get());
  EXPECT_GT(countInk(bm.get()), 100);
  EXPECT_EQ(pixel(bm.get(), 20, 20), 255);
  EXPECT_TRUE(picture(bm.get()) == picture(filled.get()));
}

// Where the stroke does not reach all of the bitmap, it is drawn as it is: a butt-capped
// piece two pixels long paints a band two pixels wide.
TEST_F(WideStrokeTest, AWideStrokeThatDoesNotCoverTheBitmapIsDrawnAsItIs) {
  r->setLineWidth(1e5);
  r->stroke(polygon({{12, 12.5}, {14, 12.5}}, false).get());
  for (int y : {0, 12, 23}) {
    EXPECT_EQ(pixel(bm.get(), 11, y), 255) << y;
    EXPECT_EQ(pixel(bm.get(), 12, y), 0) << y;
    EXPECT_EQ(pixel(bm.get(), 15, y), 255) << y;
  }
}

}  // namespace
