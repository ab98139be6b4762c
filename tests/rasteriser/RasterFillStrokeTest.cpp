// State stack, clipping, fills and strokes at the pixel level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RasterTestSupport.h"
#include "SplashRasterXPath.h"
#include "SplashRasterizer.h"

using namespace rastertest;
using pdfcore::SplashRasterizer;

namespace {

// Fixture for the pixel tests: each test starts on a 24 x 24 Mono8 bitmap cleared to white, and
// start() lets a test switch to another size or mode.
class RasterTest : public ::testing::Test {
protected:
  void SetUp() override { start(24, 24); }
  // r is reset before bm is replaced, because the rasteriser draws into bm through a raw pointer
  // and must be gone before that bitmap is freed.
  void start(int w, int h, SplashColorMode mode = splashModeMono8) {
    r.reset();
    bm = makeBitmap(w, h, mode);
    r = std::make_unique<SplashRasterizer>(bm.get());
    unsigned char white[4] = {255, 255, 255, 255};
    r->clearToColor(white);
  }
  // Only an exact 0 counts as ink, so a partly covered grey pixel reads as clear.
  bool ink(int x, int y) { return pixel(bm.get(), x, y) == 0; }
  // The inked columns of row y as "a-b,c-d".
  std::string rowRuns(int y) {
    std::string s;
    int w = bm->getWidth();
    for (int x = 0; x < w; ++x) {
      if (!ink(x, y)) continue;
      int e = x;
      while (e + 1 < w && ink(e + 1, y)) ++e;
      if (!s.empty()) s += ",";
      s += std::to_string(x) + "-" + std::to_string(e);
      // Jumping x to the run's end lets the loop's ++x resume after it; for example, inked columns
      // 1, 2, 3 and 6 give "1-3,6-6".
      x = e;
    }
    return s;
  }
  std::unique_ptr<SplashBitmap> bm;
  std::unique_ptr<SplashRasterizer> r;
};

// ---------------------------------------------------------------- state

TEST_F(RasterTest, StateStackSavesAndRestoresAndRefusesPopOfBottom) {
  // With nothing pushed, a pop is refused with splashErrNoSave.
  EXPECT_EQ(r->popState(), pdfcore::splashErrNoSave);
  r->setLineWidth(3);
  r->pushState();
  r->setLineWidth(7);
  // This pattern is set only on the pushed state, so after the pop the fill pattern yields 0 at
  // (0, 0).
  r->setFillPattern(solid(100));
  EXPECT_EQ(r->getState()->lineWidth, 7);
  EXPECT_EQ(r->popState(), pdfcore::splashOk);
  EXPECT_EQ(r->getState()->lineWidth, 3);
  SplashColor c = {};
  r->getFillPattern()->getColor(0, 0, c);
  EXPECT_EQ(c[0], 0) << "the pattern set after the push went with the popped state";
  // The bottom state can never be popped, and a refused pop leaves its line width at 3.
  EXPECT_EQ(r->popState(), pdfcore::splashErrNoSave);
  EXPECT_EQ(r->getState()->lineWidth, 3);
}

TEST_F(RasterTest, FlatnessBelowOneIsStoredAsOne) {
  struct Case {
    double in, stored;
  } cases[] = {{0.25, 1}, {3, 3}, {1, 1}, {-5, 1}};
  for (auto c : cases) {
    r->setFlatness(c.in);
    EXPECT_EQ(r->getState()->flatness, c.stored) << c.in;
  }
}

TEST_F(RasterTest, DeepStateStackIsReleasedWithoutRecursion) {
  for (int i = 0; i < 100000; ++i) r->pushState();
  r.reset();  // would overflow the stack if states were freed recursively
  SUCCEED();
}

// ---------------------------------------------------------------- fill

TEST_F(RasterTest, RectangleFillCoversEveryTouchedPixel) {
  start(8, 8);
  // A rectangle from 1 to 4 inks columns and rows 1 through 4: an edge lying exactly on 4 still
  // touches pixel 4, giving a 4 x 4 block.
  EXPECT_EQ(r->fill(rect(1, 1, 4, 4).get(), false), pdfcore::splashOk);
  std::vector<std::string> want = {"........", ".####...", ".####...", ".####...",
                                   ".####...", "........", "........", "........"};
  EXPECT_EQ(picture(bm.get()), want);
  start(8, 8);
  // x from 1.5 to 3.5 touches columns 1 to 3, and y from 1.2 to 2.7 touches rows 1 and 2 only.
  r->fill(rect(1.5, 1.2, 3.5, 2.7).get(), false);
  EXPECT_EQ(rowRuns(0), "");
  EXPECT_EQ(rowRuns(1), "1-3");
  EXPECT_EQ(rowRuns(2), "1-3");
  EXPECT_EQ(rowRuns(3), "");
}

// Both squares in the same direction give the hole a winding of 2, which non-zero fills and
// even-odd does not; reversing the inner square makes it 0, so the hole stays empty under either
// rule.
TEST_F(RasterTest, NonZeroAndEvenOddWinding) {
  // Outer square and an inner square, both clockwise, then the inner one reversed.
  auto nested = [](bool reverseInner) {
    auto p = std::make_unique<SplashPath>();
    p->moveTo(2, 2), p->lineTo(20, 2), p->lineTo(20, 20), p->lineTo(2, 20), p->close();
    if (!reverseInner)
      p->moveTo(8, 8), p->lineTo(14, 8), p->lineTo(14, 14), p->lineTo(8, 14), p->close();
    else
      p->moveTo(8, 8), p->lineTo(8, 14), p->lineTo(14, 14), p->lineTo(14, 8), p->close();
    return p;
  };
  struct Case {
    bool reverse, eo, holeInked;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (auto c : cases) {
    start(24, 24);
    r->fill(nested(c.reverse).get(), c.eo);
    EXPECT_EQ(ink(11, 11), c.holeInked) << "reverse " << c.reverse << " eo " << c.eo;
    EXPECT_TRUE(ink(4, 11));
    // Column 8 holds the inner square's left edge at x 8, so the touched-pixel rule inks it even
    // when the hole is left empty.
    EXPECT_TRUE(ink(8, 11)) << "the inner edge itself is covered";
  }
}

TEST_F(RasterTest, CurvedFillIsFlattened) {
  // A circle of radius 8 around (12, 12) from four Bezier quarters.
  const double k = 0.5523 * 8;
  SplashPath p;
  p.moveTo(20, 12);
  p.curveTo(20, 12 + k, 12 + k, 20, 12, 20);
  p.curveTo(12 - k, 20, 4, 12 + k, 4, 12);
  p.curveTo(4, 12 - k, 12 - k, 4, 12, 4);
  p.curveTo(12 + k, 4, 20, 12 - k, 20, 12);
  p.close();
  r->fill(&p, false);
  EXPECT_TRUE(ink(12, 12));
  EXPECT_TRUE(ink(4, 12));
  EXPECT_TRUE(ink(19, 12));
  // The nearest corner of pixel (5, 5) is (6, 6), which lies sqrt(72), about 8.49, from the centre
  // and so outside the radius of 8.
  EXPECT_FALSE(ink(5, 5)) << "corner of the bounding box stays clear";
  EXPECT_FALSE(ink(19, 19));
  int n = countInk(bm.get());
  // pi times 8 squared is about 201, and touched rim pixels push the count higher.
  EXPECT_GT(n, 200);  // area about 201 plus the rim
  EXPECT_LT(n, 300);
}

TEST_F(RasterTest, FillErrorsAndRefusals) {
  SplashPath empty;
  // A path with no points is rejected by both fill and stroke.
  EXPECT_EQ(r->fill(&empty, false), pdfcore::splashErrEmptyPath);
  EXPECT_EQ(r->stroke(&empty), pdfcore::splashErrEmptyPath);
  SplashPath lone;
  lone.moveTo(3, 3);
  EXPECT_EQ(r->stroke(&lone), pdfcore::splashErrEmptyPath) << "no segments to stroke";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(r->fill(polygon({{1, 1}, {nan, 5}, {5, 5}}).get(), false), pdfcore::splashErrEmptyPath);
  EXPECT_EQ(r->fill(polygon({{1, 1}, {inf, 5}, {5, 5}}).get(), false), pdfcore::splashErrEmptyPath);
  EXPECT_EQ(r->stroke(polygon({{1, 1}, {5, -inf}}, false).get()), pdfcore::splashErrEmptyPath);
  EXPECT_EQ(countInk(bm.get()), 0);
}

TEST_F(RasterTest, HugeCoordinatesAreClippedToTheBitmap) {
  // Coordinates of 1e15 succeed and cover all 576 pixels.
  EXPECT_EQ(r->fill(rect(-1e15, -1e15, 1e15, 1e15).get(), false), pdfcore::splashOk);
  EXPECT_EQ(countInk(bm.get()), 24 * 24);
  start(24, 24);
  // A thin line crossing a billion rows: only the bitmap's rows are walked.
  r->setLineWidth(0);
  EXPECT_EQ(r->stroke(polygon({{5, -1e9}, {5.5, 1e9}}, false).get()), pdfcore::splashOk);
  EXPECT_TRUE(ink(5, 0));
  EXPECT_TRUE(ink(5, 23));
  // Wide strokes with absurd widths do not hang.
  r->setLineWidth(1e12);
  r->setLineCap(1);
  EXPECT_EQ(r->stroke(polygon({{1, 1}, {3, 3}}, false).get()), pdfcore::splashOk);
  EXPECT_EQ(countInk(bm.get()), 24 * 24);
  // A NaN width must still return splashOk; its pixels are not checked.
  r->setLineWidth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(r->stroke(polygon({{1, 1}, {3, 3}}, false).get()), pdfcore::splashOk);
}

// ---------------------------------------------------------------- clip

TEST_F(RasterTest, ClipByPathLimitsFillsAndIsUndoneByPop) {
  // The clip is set after the push, so popping drops it again.
  r->pushState();
  EXPECT_EQ(r->clipByPath(rect(4, 4, 9, 9).get(), false), pdfcore::splashOk);
  r->fill(rect(0, 0, 23, 23).get(), false);
  // A clip rectangle from 4 to 9 touches pixels 4 through 9 on each axis: 6 x 6 = 36.
  EXPECT_EQ(countInk(bm.get()), 6 * 6);
  EXPECT_TRUE(ink(4, 4));
  EXPECT_TRUE(ink(9, 9));
  EXPECT_FALSE(ink(10, 9));
  r->popState();
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_EQ(countInk(bm.get()), 24 * 24);
}

TEST_F(RasterTest, ClipByTriangleAndEvenOddRing) {
  // Triangle clip: right angle at the top-left.
  r->clipByPath(polygon({{0, 0}, {20, 0}, {0, 20}}).get(), false);
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_TRUE(ink(2, 2));
  EXPECT_FALSE(ink(18, 18));
  EXPECT_FALSE(ink(23, 0));

  start(24, 24);
  auto ring = std::make_unique<SplashPath>();
  ring->moveTo(2, 2), ring->lineTo(20, 2), ring->lineTo(20, 20), ring->lineTo(2, 20), ring->close();
  ring->moveTo(8, 8), ring->lineTo(14, 8), ring->lineTo(14, 14), ring->lineTo(8, 14), ring->close();
  // Even-odd clipping with the nested squares lets the band between them through but not the inner
  // square.
  r->clipByPath(ring.get(), true);
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_TRUE(ink(4, 11));
  EXPECT_FALSE(ink(11, 11)) << "even-odd clip leaves the hole";
  EXPECT_FALSE(ink(0, 0));
  // Clips intersect: a second clip narrows the first.
  r->clipByPath(rect(0, 0, 5, 23).get(), false);
  unsigned char white[4] = {255, 255, 255, 255};
  r->clearToColor(white);
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_FALSE(ink(16, 4));
  EXPECT_TRUE(ink(4, 4));
}

TEST_F(RasterTest, EmptyOrBrokenClipLeavesNothingVisible) {
  SplashPath empty;
  // An empty clip path is accepted as success and yet blocks every later fill.
  EXPECT_EQ(r->clipByPath(&empty, false), pdfcore::splashOk);
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_EQ(countInk(bm.get()), 0);
  start(24, 24);
  EXPECT_EQ(r->clipByPath(polygon({{0, 0}, {std::nan(""), 3}, {5, 5}}).get(), false),
            pdfcore::splashErrEmptyPath);
  r->fill(rect(0, 0, 23, 23).get(), false);
  EXPECT_EQ(countInk(bm.get()), 0);
}

TEST_F(RasterTest, FillWhollyOutsideTheClipWritesNothingAndSucceeds) {
  r->clipByPath(rect(0, 0, 5, 5).get(), false);
  // A fill lying entirely outside the clip succeeds without writing.
  EXPECT_EQ(r->fill(rect(10, 10, 20, 20).get(), false), pdfcore::splashOk);
  EXPECT_EQ(countInk(bm.get()), 0);
}

TEST(RasterClipTest, RectAndSpanAnswers) {
  // The clip starts as the rectangle from (0, 0) to (19, 19).
  pdfcore::SplashRasterClip clip(0, 0, 19, 19);
  EXPECT_EQ(clip.testRect(2, 2, 5, 5), pdfcore::rasterClipAllInside);
  EXPECT_EQ(clip.testRect(15, 15, 25, 25), pdfcore::rasterClipPartial);
  EXPECT_EQ(clip.testRect(21, 0, 25, 5), pdfcore::rasterClipAllOutside);
  auto tri = polygon({{0, 0}, {19, 0}, {0, 19}});
  clip.clipToPath(tri.get(), 1, false);
  // testSpan answers for columns 0 to 3 of row 1, columns 0 to 19 of row 10, and columns 18 to 19
  // of row 18, measured against the triangle x + y <= 19.
  EXPECT_EQ(clip.testSpan(0, 3, 1), pdfcore::rasterClipAllInside);
  EXPECT_EQ(clip.testSpan(0, 19, 10), pdfcore::rasterClipPartial);
  EXPECT_EQ(clip.testSpan(18, 19, 18), pdfcore::rasterClipAllOutside);
  // The rectangle test takes the path clip into account: this box is inside the bounding rectangle
  // yet wholly outside the triangle.
  EXPECT_EQ(clip.testRect(15, 15, 19, 19), pdfcore::rasterClipAllOutside);
  EXPECT_TRUE(clip.test(1, 1));
  EXPECT_FALSE(clip.test(18, 18));
  pdfcore::SplashRasterClip copy(clip);
  EXPECT_FALSE(copy.test(18, 18)) << "copies keep the clip paths";
}

// ---------------------------------------------------------------- thin strokes

TEST_F(RasterTest, ThinHorizontalSegmentCoversRoundedDownEnds) {
  // Each end is rounded down, 7.9 to column 7 and 3.2 to column 3, so the stroke inks the five
  // pixels 3 to 7, whichever end comes first.
  r->stroke(polygon({{7.9, 5.5}, {3.2, 5.5}}, false).get());
  EXPECT_EQ(rowRuns(5), "3-7");
  EXPECT_EQ(countInk(bm.get()), 5);
}

TEST_F(RasterTest, ThinShallowAndSteepSegments) {
  // Ends on adjacent rows, shallow: two spans, one per row.
  r->stroke(polygon({{2.5, 3.5}, {12.5, 4.5}}, false).get());
  EXPECT_EQ(rowRuns(3), "2-6");
  EXPECT_EQ(rowRuns(4), "7-12") << "the line reaches row 4 at x 7.5";
  EXPECT_EQ(countInk(bm.get()), 11);
  // Shallow line falling to the left covers its rows without gaps.
  start(24, 24);
  // The line drops 4 rows over 20 columns; columns 0 to 20 give 21 pixels, one per column.
  r->stroke(polygon({{20.5, 2.5}, {0.5, 6.5}}, false).get());
  for (int y = 2; y <= 6; ++y) EXPECT_FALSE(rowRuns(y).empty()) << y;
  EXPECT_TRUE(ink(20, 2));
  EXPECT_TRUE(ink(0, 6));
  EXPECT_EQ(countInk(bm.get()), 21) << "one pixel per column";
  // Steep: one pixel per row.
  start(24, 24);
  // Rows 1 to 17 give 17 pixels; one run per row together with that total means one pixel per row.
  r->stroke(polygon({{4.5, 1.5}, {8.5, 17.5}}, false).get());
  for (int y = 1; y <= 17; ++y) EXPECT_EQ(rowRuns(y).find(','), std::string::npos) << y;
  EXPECT_EQ(countInk(bm.get()), 17);
  EXPECT_TRUE(ink(4, 1));
  EXPECT_TRUE(ink(8, 17));
}

TEST_F(RasterTest, WidthOneIsThinAndAnythingWiderIsOutlined) {
  // Width 1 still takes the thin path, which inks only row 10.
  r->setLineWidth(1);
  r->stroke(polygon({{2, 10.5}, {12, 10.5}}, false).get());
  EXPECT_EQ(rowRuns(9), "");
  EXPECT_EQ(rowRuns(10), "2-12");
  EXPECT_EQ(rowRuns(11), "");
  start(24, 24);
  // A half-width of 0.50005 puts the outline edges just beyond y 10 and y 11, so the touched-pixel
  // rule reaches into row 11 as well.
  r->setLineWidth(1.0001);
  r->stroke(polygon({{2, 10.5}, {12, 10.5}}, false).get());
  EXPECT_EQ(rowRuns(10), "2-12");
  EXPECT_EQ(rowRuns(11), "2-12") << "outline reaches y 11.00005";
}

TEST_F(RasterTest, ThinStrokeRespectsClip) {
  // The clip from 0 to 9 cuts the span at column 9.
  r->clipByPath(rect(0, 0, 9, 23).get(), false);
  r->stroke(polygon({{2, 5.5}, {20, 5.5}}, false).get());
  EXPECT_EQ(rowRuns(5), "2-9");
  // This line reaches y 8 only at x 2.5 + 0.5 x 18 = 11.5, beyond the clip's last column 9, so row
  // 8 stays empty.
  r->stroke(polygon({{2.5, 7.5}, {20.5, 8.5}}, false).get());
  EXPECT_EQ(rowRuns(8), "");
}

// ---------------------------------------------------------------- wide strokes

TEST_F(RasterTest, CapsAtOpenEnds) {
  struct Case {
    int cap;
    // Width 10 along y 20.5 gives a body from y 15.5 to 25.5 starting at x 20; a round cap of
    // radius 5 about (20, 20.5) reaches x 15 only near y 20.5, while a square cap fills x 15 to 20
    // for the body's full height.
    bool corner, side;  // pixel (15,15) only a square cap reaches; (15,20) round and square
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
  for (auto c : cases) {
    start(40, 40);
    r->setLineWidth(10);
    r->setLineCap(c.cap);
    r->stroke(polygon({{20, 20.5}, {30, 20.5}}, false).get());
    EXPECT_EQ(ink(15, 15), c.corner) << "cap " << c.cap;
    EXPECT_EQ(ink(15, 20), c.side) << "cap " << c.cap;
    // (20, 16) lies inside the body and (20, 26) lies just below its edge at 25.5.
    EXPECT_TRUE(ink(20, 16)) << "cap " << c.cap;
    EXPECT_FALSE(ink(20, 26)) << "cap " << c.cap;
  }
}

TEST_F(RasterTest, JoinsAtACorner) {
  // Right then up: the outer corner is the bottom-right one at (34, 34).
  struct Case {
    int join;
    double limit;
    // Half-width 4 around the corner (30, 30): the miter ratio of a right angle is about 1.414, so
    // limit 1.5 keeps the miter and 1.4 falls back to a bevel; a round join of radius 4 reaches
    // (33, 32) at distance about 3.6, but not (33, 33) at about 4.24.
    bool tip, rounded;  // (33,33) is reached only by a miter, (33,32) by a miter or a round join
  } cases[] = {{0, 1.5, true, true}, {0, 1.4, false, false}, {1, 10, false, true}, {2, 10, false, false}};
  for (auto c : cases) {
    start(40, 40);
    r->setLineWidth(8);
    r->setLineJoin(c.join);
    r->setMiterLimit(c.limit);
    r->stroke(polygon({{10, 30}, {30, 30}, {30, 10}}, false).get());
    EXPECT_EQ(ink(33, 33), c.tip) << "join " << c.join << " limit " << c.limit;
    EXPECT_EQ(ink(33, 32), c.rounded) << "join " << c.join << " limit " << c.limit;
    EXPECT_TRUE(ink(30, 30));
  }
}

TEST_F(RasterTest, ClosedPathJoinsAtItsStartOpenPathDoesNot) {
  struct Case {
    bool closed;
    bool dashed;
    bool corner;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, true}};
  for (auto c : cases) {
    start(40, 40);
    r->setLineWidth(6);
    r->setLineCap(0);
    r->setLineJoin(0);
    if (c.dashed) {
      double dash[2] = {100, 10};  // on all the way round
      r->setLineDash(dash, 2, 0);
    }
    r->stroke(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, c.closed).get());
    EXPECT_EQ(ink(8, 8), c.corner) << "closed " << c.closed << " dashed " << c.dashed;
    EXPECT_TRUE(ink(32, 8)) << "the other corners are joined";
  }
}

// ---------------------------------------------------------------- dashes

TEST_F(RasterTest, DashPatternAndPhase) {
  // The pattern 2 on, 3 off repeats every 5; phase -3 reduces to 2, which is the start of the gap
  // with 3 left, and phase 1 leaves one unit of the first dash before its gap.
  struct Case {
    double phase;
    const char *runs;
  } cases[] = {
      {0, "0-2,5-7,10-12,15-17"},  // the gap ends exactly at the line's end
      {5, "0-2,5-7,10-12,15-17"},  // phase equal to the total
      {-3, "3-5,8-10,13-15,18-20"},       // starts in the gap with 3 to go
      {1, "0-1,4-6,9-11,14-16,19-20"},
      {-1e12, "0-2,5-7,10-12,15-17"},  // huge phases reduce without overflow
  };
  for (auto c : cases) {
    start(24, 8);
    double dash[2] = {2, 3};
    r->setLineDash(dash, 2, c.phase);
    // The dash that would run from 20 to 22 is cut at the line's end at 20.
    r->stroke(polygon({{0, 5.5}, {20, 5.5}}, false).get());
    EXPECT_EQ(rowRuns(5), c.runs) << "phase " << c.phase;
  }
}

// A line reaching far past the canvas is dashed where it shows, the pattern passing over
// the rest at once.
TEST_F(RasterTest, LinesFarPastTheCanvasAreDashedWhereTheyShow) {
  // From -1e7, a multiple of 5, the pattern is at phase 0 when it reaches x 0; from -1e7 - 1 it is
  // one unit in; starting at 1e12, the distance 1e12 - x counts the pattern, so dashes cover x 25
  // to 23, 20 to 18, and so on.
  struct Case {
    double from, to;
    const char *runs;
  } cases[] = {
      {-1e7, 20, "0-2,5-7,10-12,15-17"},
      {-1e7 - 1, 20, "0-1,4-6,9-11,14-16,19-20"},
      {0, 1e12, "0-2,5-7,10-12,15-17,20-22"},
      {1e12, 0, "3-5,8-10,13-15,18-20,23-23"},
  };
  for (auto c : cases) {
    start(24, 8);
    double dash[2] = {2, 3};
    r->setLineDash(dash, 2, 0);
    r->stroke(polygon({{c.from, 5.5}, {c.to, 5.5}}, false).get());
    EXPECT_EQ(rowRuns(5), c.runs) << c.from << " to " << c.to;
  }
}

// The first three patterns fall back to a solid line; 1e-9 periods would need about 1e10 repeats
// over 20 units.
TEST_F(RasterTest, DegenerateDashesDrawSolidOrDots) {
  struct Case {
    std::vector<double> dash;
    const char *runs;
  } cases[] = {
      {{0, 0}, "0-20"},            // no length: undashed
      {{-1, 3}, "0-20"},           // negative entry: undashed
      {{1e-9, 1e-9}, "0-20"},      // more periods than sensible: undashed
      // Zero-length runs are dots; the phase walk passes over the one at the start.
      {{0, 4}, "4-4,8-8,12-12,16-16"},
  };
  for (auto &c : cases) {
    start(24, 8);
    r->setLineDash(c.dash.data(), static_cast<int>(c.dash.size()), 0);
    EXPECT_EQ(r->stroke(polygon({{0, 5.5}, {20, 5.5}}, false).get()), pdfcore::splashOk);
    EXPECT_EQ(rowRuns(5), c.runs) << c.dash[0] << " " << c.dash[1];
  }
}

TEST(RasterXPathTest, SegmentFlagsOfOpenAndClosedSubpaths) {
  auto p = polygon({{0, 0}, {4, 0}, {4, 4}}, false);
  // Three points left open give two segments, the first flagged as an open start and the last as
  // an open end.
  pdfcore::SplashRasterXPath open(p.get(), 1, false);
  ASSERT_EQ(open.segments.size(), 2u);
  EXPECT_EQ(open.segments[0].flags, unsigned(pdfcore::rasterSegFirst | pdfcore::rasterSegOpenStart));
  EXPECT_EQ(open.segments[1].flags, unsigned(pdfcore::rasterSegLast | pdfcore::rasterSegOpenEnd));
  // Passing true adds the closing segment of an open subpath, giving three.
  pdfcore::SplashRasterXPath closedForFill(p.get(), 1, true);
  ASSERT_EQ(closedForFill.segments.size(), 3u);
  auto q = polygon({{0, 0}, {4, 0}, {4, 4}}, true);
  pdfcore::SplashRasterXPath closed(q.get(), 1, false);
  ASSERT_EQ(closed.segments.size(), 3u);
  // A closed subpath keeps the First and Last flags but carries no open-end flags.
  EXPECT_EQ(closed.segments[0].flags, unsigned(pdfcore::rasterSegFirst));
  EXPECT_EQ(closed.segments[2].flags, unsigned(pdfcore::rasterSegLast));
  // A huge curve is split at most 2^10 times.
  SplashPath c;
  c.moveTo(0, 0);
  c.curveTo(1e12, 0, 1e12, 1e12, 0, 1e12);
  pdfcore::SplashRasterXPath flat(&c, 1, false);
  EXPECT_LE(flat.segments.size(), 1024u);
  EXPECT_GT(flat.segments.size(), 100u);
}

// A path of many curves is split less deep, so that it holds no more segments than the
// bound; one curve under the same bound is still split as deep as it needs.
TEST(RasterXPathTest, ManyCurvesAreSplitWithinTheSegmentBound) {
  // maxSegments is a writable static, so it is saved here and put back at the end to keep other
  // tests unaffected.
  const size_t saved = pdfcore::SplashRasterXPath::maxSegments;
  pdfcore::SplashRasterXPath::maxSegments = 2000;
  const struct {
    int curves;
    size_t least, most;
  } cases[] = {{1, 101, 1024}, {100, 1001, 2000}, {5000, 5000, 5000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.curves);
    SplashPath p;
    p.moveTo(0, 0);
    // The end point alternates between 1e6 and 0 so that each curve spans a large, non-degenerate
    // arc.
    for (int i = 0; i < c.curves; ++i) p.curveTo(1e6, 0, 1e6, 1e6, 0, (i % 2) ? 0 : 1e6);
    pdfcore::SplashRasterXPath flat(&p, 1, false);
    EXPECT_GE(flat.segments.size(), c.least);
    EXPECT_LE(flat.segments.size(), c.most);
    EXPECT_EQ(flat.segments.back().flags, unsigned(pdfcore::rasterSegLast | pdfcore::rasterSegOpenEnd));
  }
  pdfcore::SplashRasterXPath::maxSegments = saved;
}

}  // namespace
