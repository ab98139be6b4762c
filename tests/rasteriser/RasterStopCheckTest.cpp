// The stop check that bounds a fill or a stroke.
#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "SplashRasterizer.h"

using namespace rastertest;
using pdfcore::SplashRasterizer;

namespace {

class StopCheckTest : public ::testing::Test {
protected:
  void start(int w, int h) {
    r.reset();
    bm = makeBitmap(w, h);
    r = std::make_unique<SplashRasterizer>(bm.get());
    unsigned char white[4] = {255, 255, 255, 255};
    r->clearToColor(white);
  }
  // A check that answers true from its nth question on, counting them.
  void stopAt(int nth) {
    r->setStopCheck([this, nth]() { return ++asked >= nth; });
  }
  // Upright lines side by side across the bitmap, joined at the top and the bottom.
  std::unique_ptr<SplashPath> zigzag(int w, int h) {
    std::vector<std::pair<double, double>> pts;
    for (int x = 0; x < w; x += 2) {
      pts.push_back({x + 0.5, 0.5});
      pts.push_back({x + 0.5, h - 0.5});
      pts.push_back({x + 1.5, h - 0.5});
      pts.push_back({x + 1.5, 0.5});
    }
    return polygon(pts, false);
  }
  std::unique_ptr<SplashBitmap> bm;
  std::unique_ptr<SplashRasterizer> r;
  int asked = 0;
};

// A stroke is cut short where the check answers, and the fills and strokes after it are
// passed over; each is counted once.
TEST_F(StopCheckTest, AStrokeIsCutShortAndLaterPathsPassedOver) {
  const struct {
    const char *name;
    double width;  // 1: thin, drawn a row at a time; 3: outlined piece by piece
  } cases[] = {{"thin", 1}, {"outlined", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(400, 400);
    r->setLineWidth(c.width);
    r->stroke(zigzag(400, 400).get());
    const int whole = countInk(bm.get());
    EXPECT_FALSE(r->isStopped());
    EXPECT_EQ(r->getPathsCut(), 0);

    start(400, 400);
    asked = 0;
    stopAt(3);
    r->setLineWidth(c.width);
    r->stroke(zigzag(400, 400).get());
    EXPECT_TRUE(r->isStopped());
    EXPECT_EQ(asked, 3) << "not asked again once it said stop";
    EXPECT_EQ(r->getPathsCut(), 1);
    const int drawn = countInk(bm.get());
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, whole / 2);
    EXPECT_EQ(r->fill(rect(0, 0, 10, 10).get(), false), pdfcore::splashOk);
    r->stroke(polygon({{0, 0}, {20, 20}}, false).get());
    EXPECT_EQ(countInk(bm.get()), drawn);
    EXPECT_EQ(r->getPathsCut(), 3);
  }
}

// One fill of a large bitmap looks at the check between its rows.
TEST_F(StopCheckTest, AFillStopsBetweenItsRows) {
  start(2000, 2000);
  stopAt(1);
  r->fill(rect(0, 0, 2000, 2000).get(), false);
  EXPECT_TRUE(r->isStopped());
  EXPECT_EQ(r->getPathsCut(), 1);
  EXPECT_EQ(pixel(bm.get(), 1000, 0), 0);
  EXPECT_EQ(pixel(bm.get(), 1000, 1999), 255);
}

// A check that never says stop leaves the drawing as it is without one.
TEST_F(StopCheckTest, ACheckThatNeverStopsChangesNothing) {
  start(400, 400);
  r->setLineWidth(3);
  r->stroke(zigzag(400, 400).get());
  const std::vector<std::string> without = picture(bm.get());
  start(400, 400);
  r->setStopCheck([this]() {
    ++asked;
    return false;
  });
  r->setLineWidth(3);
  r->stroke(zigzag(400, 400).get());
  EXPECT_GT(asked, 0);
  EXPECT_FALSE(r->isStopped());
  EXPECT_TRUE(picture(bm.get()) == without);
}

}  // namespace
