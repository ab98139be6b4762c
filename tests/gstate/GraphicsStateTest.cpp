// Graphics state: default matrices, matrix changes, clipping boxes, save and
// restore, paths and blend modes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Object.h>
#include <Page.h>

#include "PdfObjectText.h"
#include "pdfcore/GfxColorSpace.h"
#include "pdfcore/GfxGraphicsState.h"

namespace {

using pdfcore::GfxGraphicsState;
using pdfcore::GfxPath;

// A 200 by 100 page at 72 dpi, unrotated and not upside down. The CTM is then reset to identity,
// so user and device coordinates are the same.
std::unique_ptr<GfxGraphicsState> identityState(double w = 200, double h = 100) {
  PDFRectangle box(0, 0, w, h);
  auto s = std::make_unique<GfxGraphicsState>(72, 72, &box, 0, false);
  s->setCTM(1, 0, 0, 1, 0, 0);
  return s;
}

// ---------------------------------------------------------------- default matrix

struct DefaultMatrixCase {
  int rotate;
  bool upsideDown;
  // Where the page box's top-left corner (x1, y2) lands on the device.
  bool topLeftAtRight, topLeftAtBottom;
  bool swapsSides;
};

class DefaultMatrix : public testing::TestWithParam<DefaultMatrixCase> {};

// The box is 100 by 300, offset to (10, 20). 144 by 72 dpi scales by 2 across and 1 down the
// device. With rotate 90 the sides swap: the width is 2 * 300 = 600 and the height is 1 * 100 =
// 100.
TEST_P(DefaultMatrix, PageBoxCornersFillTheDeviceRectangle) {
  const DefaultMatrixCase &c = GetParam();
  // Different resolutions and an offset box catch swapped factors and origins.
  PDFRectangle box(10, 20, 110, 320);
  GfxGraphicsState s(144, 72, &box, c.rotate, c.upsideDown);
  const double kx = 2, ky = 1;
  const double w = c.swapsSides ? kx * 300 : kx * 100;
  const double h = c.swapsSides ? ky * 100 : ky * 300;
  EXPECT_DOUBLE_EQ(s.getPageWidth(), w);
  EXPECT_DOUBLE_EQ(s.getPageHeight(), h);
  EXPECT_EQ(s.getRotate(), c.rotate);

  double x, y;
  // (x1, y2) is the box's top-left corner, (10, 320).
  s.transform(box.x1, box.y2, &x, &y);
  EXPECT_NEAR(x, c.topLeftAtRight ? w : 0, 1e-9);
  EXPECT_NEAR(y, c.topLeftAtBottom ? h : 0, 1e-9);
  // The opposite corner lands on the opposite device corner.
  s.transform(box.x2, box.y1, &x, &y);
  EXPECT_NEAR(x, c.topLeftAtRight ? 0 : w, 1e-9);
  EXPECT_NEAR(y, c.topLeftAtBottom ? 0 : h, 1e-9);

  // A fresh state clips to the whole device rectangle.
  double cx0, cy0, cx1, cy1;
  s.getClipBBox(&cx0, &cy0, &cx1, &cy1);
  EXPECT_EQ(cx0, 0);
  EXPECT_EQ(cy0, 0);
  EXPECT_DOUBLE_EQ(cx1, w);
  EXPECT_DOUBLE_EQ(cy1, h);
}

// Upside down at rotation 0 puts the top-left corner at device (0, 0), so y grows downward. The
// other way up puts it at the bottom. -90 gets the rotation 0 result, not that of 270.
INSTANTIATE_TEST_SUITE_P(
    Rotations, DefaultMatrix,
    testing::Values(DefaultMatrixCase{0, true, false, false, false}, DefaultMatrixCase{90, true, true, false, true},
                    DefaultMatrixCase{180, true, true, true, false}, DefaultMatrixCase{270, true, false, true, true},
                    DefaultMatrixCase{0, false, false, true, false}, DefaultMatrixCase{90, false, true, true, true},
                    DefaultMatrixCase{180, false, true, false, false},
                    DefaultMatrixCase{270, false, false, false, true},
                    // Rotations other than the right angles count as 0.
                    DefaultMatrixCase{45, true, false, false, false},
                    DefaultMatrixCase{-90, false, false, true, false}));

// A new state paints gray black, has no pattern, font or path, leaves capturePaint and
// inShadingFill at 0 with pathKind at -1, and has nothing saved below it.
TEST(GraphicsState, FreshStateHasTheStockValues) {
  PDFRectangle box(0, 0, 612, 792);
  GfxGraphicsState s(72, 72, &box, 0, true);
  EXPECT_EQ(s.getFillColorSpace()->getMode(), pdfcore::csDeviceGray);
  EXPECT_EQ(s.getStrokeColorSpace()->getMode(), pdfcore::csDeviceGray);
  EXPECT_EQ(s.getFillColor()->c[0], 0);
  EXPECT_EQ(s.getFillPattern(), nullptr);
  EXPECT_EQ(s.getLineWidth(), 1.0);
  EXPECT_EQ(s.getMiterLimit(), 10.0);
  EXPECT_EQ(s.getFlatness(), 1);
  EXPECT_EQ(s.getHorizScaling(), 1.0);
  EXPECT_EQ(s.getFillOpacity(), 1.0);
  EXPECT_EQ(s.getBlendMode(), 0);
  EXPECT_EQ(s.getFont(), nullptr);
  EXPECT_FALSE(s.getPath()->isCurPt());
  EXPECT_EQ(s.capturePaint, 0);
  EXPECT_EQ(s.pathKind, -1);
  EXPECT_EQ(s.inShadingFill, 0);
  EXPECT_FALSE(s.hasSaves());
}

// ---------------------------------------------------------------- matrix changes

TEST(GraphicsState, ConcatAppliesTheNewMatrixInUserSpaceFirst) {
  auto s = identityState();
  // Each concatenated matrix applies before the current one. (1, 1) is moved to (6, 1) and then
  // scaled and placed to (22, 23).
  s->concatCTM(2, 0, 0, 3, 10, 20);  // scale, then place
  s->concatCTM(1, 0, 0, 1, 5, 0);    // a translation in the scaled space
  double x, y;
  s->transform(1, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 2 * (1 + 5) + 10);
  EXPECT_DOUBLE_EQ(y, 3 * 1 + 20);

  // A rotation concatenated after a translation turns around the moved origin.
  auto r = identityState();
  r->concatCTM(1, 0, 0, 1, 100, 50);
  // (10, 0) is turned to (0, 10) and then moved to (100, 60).
  r->concatCTM(0, 1, -1, 0, 0, 0);
  r->transform(10, 0, &x, &y);
  EXPECT_NEAR(x, 100, 1e-12);
  EXPECT_NEAR(y, 60, 1e-12);
}

TEST(GraphicsState, MatrixValuesAreClampedNotRejected) {
  auto s = identityState();
  s->setCTM(1e12, -1e12, 0.5, -0.5, 3e10, -3e10);
  const double *m = s->getCTM();
  // Each entry is clamped to plus or minus 1e10. Entries already in range, such as 0.5, stay as
  // they are.
  const double expected[6] = {1e10, -1e10, 0.5, -0.5, 1e10, -1e10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m[i], expected[i]) << i;
  }
  for (int i = 0; i < 3; ++i) {
    // Three 1e6 scalings would reach 1e18, but the entries stay within 1e10.
    s->concatCTM(1e6, 0, 0, 1e6, 1e6, 1e6);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_LE(std::fabs(s->getCTM()[i]), 1e10) << i;
  }
}

// ---------------------------------------------------------------- clipping

TEST(GraphicsState, ClipIntersectsTheDeviceBoxOfThePath) {
  auto s = identityState(200, 100);
  s->concatCTM(2, 0, 0, 2, 0, 0);
  // Triangle from (10, 10) to (150, 30) in user space: (20, 20)-(300, 60) on
  // the device, whose right part lies beyond the page.
  s->moveTo(10, 10);
  s->lineTo(150, 10);
  s->lineTo(80, 30);
  s->closePath();
  // The clip takes the path's device box, (20, 20)-(300, 60), intersected with the page, (0,
  // 0)-(200, 100).
  s->clip();
  double x0, y0, x1, y1;
  s->getClipBBox(&x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x0, 20);
  EXPECT_DOUBLE_EQ(y0, 20);
  EXPECT_DOUBLE_EQ(x1, 200);
  EXPECT_DOUBLE_EQ(y1, 60);

  // Clipping only shrinks.
  s->clearPath();
  s->moveTo(0, 0);
  s->lineTo(1000, 1000);
  // This path's device box, (0, 0)-(2000, 2000), covers the old clip, so the intersection leaves
  // it unchanged.
  s->clip();
  s->getClipBBox(&x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x0, 20);
  EXPECT_DOUBLE_EQ(x1, 200);
  EXPECT_DOUBLE_EQ(y1, 60);
}

TEST(GraphicsState, ClipWithAnEmptyPathIntersectsWithTheOrigin) {
  auto s = identityState(200, 100);
  s->moveTo(50, 50);  // a pending move holds no points
  // The clip intersects with the single point (0, 0), so the box collapses to zero size.
  s->clip();
  double x0, y0, x1, y1;
  s->getClipBBox(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
}

struct UserClipCase {
  const char *name;
  double m[6];
  double expected[4];  // xMin, yMin, xMax, yMax
};

class UserClipBox : public testing::TestWithParam<UserClipCase> {};

// The device clip box (0, 0)-(200, 100) is mapped back to user space. With the scaled matrix, x
// runs (0 - 10) / 2 = -5 to (200 - 10) / 2 = 95. The quarter turn maps user (x, y) to device (-y,
// x), which gives x 0..100 and y -200..0.
TEST_P(UserClipBox, MapsTheClipBackThroughTheInverse) {
  const UserClipCase &c = GetParam();
  auto s = identityState(200, 100);
  s->setCTM(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
  double box[4];
  s->getUserClipBBox(&box[0], &box[1], &box[2], &box[3]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(box[i])) << c.name;
    EXPECT_NEAR(box[i], c.expected[i], 1e-9) << c.name << " " << i;
  }
}

// Rank one has determinant 1*4 - 2*2 = 0. In the last case the determinant is 1e-320, whose
// reciprocal overflows to infinity.
INSTANTIATE_TEST_SUITE_P(
    Matrices, UserClipBox,
    testing::Values(UserClipCase{"identity", {1, 0, 0, 1, 0, 0}, {0, 0, 200, 100}},
                    UserClipCase{"scaled", {2, 0, 0, 2, 10, 20}, {-5, -10, 95, 40}},
                    UserClipCase{"flipped", {1, 0, 0, -1, 0, 100}, {0, 0, 200, 100}},
                    UserClipCase{"quarter turn", {0, 1, -1, 0, 0, 0}, {0, -200, 100, 0}},
                    // No inverse: an empty box, never NaN or infinity.
                    UserClipCase{"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
                    UserClipCase{"rank one", {1, 2, 2, 4, 0, 0}, {0, 0, 0, 0}},
                    UserClipCase{"inverse overflows", {1e-160, 0, 0, 1e-160, 1e10, 1e10}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<UserClipCase> &info) {
      // Test parameter names may hold only letters, digits and '_', so "quarter turn" becomes
      // "quarter_turn".
      std::string n = info.param.name;
      for (char &ch : n) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// ---------------------------------------------------------------- save and restore

TEST(GraphicsState, RestoreBringsBackParametersButKeepsPathAndPoint) {
  // save and restore hand back raw pointers to other objects, so this chain is managed by hand and
  // deleted at the end.
  GfxGraphicsState *s = identityState().release();
  s->setLineWidth(3);
  s->moveTo(1, 1);
  s->lineTo(2, 2);

  // save returns the new top state. Everything set after it is undone by restore.
  s = s->save();
  ASSERT_TRUE(s->hasSaves());
  s->setLineWidth(7);
  s->concatCTM(2, 0, 0, 2, 0, 0);
  s->setFillColorSpace(std::make_unique<pdfcore::GfxDeviceRGBColorSpace>());
  pdfcore::GfxColor red;
  red.c[0] = pdfcore::gfxColorComp1;
  s->setFillColor(&red);
  s->setLineDash({3, 1}, 0.5);
  s->capturePaint = 1;
  s->pathKind = 4;
  s->lineTo(5, 6);  // the path continues across "q"
  s->textSetPos(8, 9);

  s = s->restore();
  EXPECT_FALSE(s->hasSaves());
  EXPECT_EQ(s->getLineWidth(), 3);
  EXPECT_EQ(s->getCTM()[0], 1);
  EXPECT_EQ(s->getFillColorSpace()->getMode(), pdfcore::csDeviceGray);
  EXPECT_EQ(s->getFillColor()->c[0], 0);
  EXPECT_EQ(s->getLineDashLength(), 0);
  EXPECT_EQ(s->capturePaint, 0);
  EXPECT_EQ(s->pathKind, -1);
  // Path and current point come down from the discarded state.
  ASSERT_EQ(s->getPath()->getNumSubpaths(), 1);
  EXPECT_EQ(s->getPath()->getSubpath(0)->getNumPoints(), 3);
  EXPECT_EQ(s->getCurX(), 5);
  EXPECT_EQ(s->getCurY(), 6);
  EXPECT_EQ(s->getLineX(), 8);
  EXPECT_EQ(s->getLineY(), 9);

  // Restoring the bottom state is a no-op.
  EXPECT_EQ(s->restore(), s);
  delete s;
}

TEST(GraphicsState, CopiesOwnTheirPathAndColourSpaces) {
  auto s = identityState();
  s->moveTo(0, 0);
  s->lineTo(10, 0);
  s->setLineDash({2, 2}, 0);
  // The copy gets its own path, colour spaces and dash, and has no saved states below it.
  auto c = s->copy();
  EXPECT_FALSE(c->hasSaves());
  ASSERT_NE(c->getPath(), s->getPath());
  ASSERT_NE(c->getFillColorSpace(), s->getFillColorSpace());
  c->lineTo(10, 10);
  c->setLineDash({}, 0);
  EXPECT_EQ(s->getPath()->getSubpath(0)->getNumPoints(), 2);
  EXPECT_EQ(c->getPath()->getSubpath(0)->getNumPoints(), 3);
  EXPECT_EQ(s->getLineDashLength(), 2);
  // Both are destroyed here, each freeing only its own path.
}

TEST(GraphicsState, DestroyingADeepSaveChainFreesEveryLevel) {
  GfxGraphicsState *s = identityState().release();
  for (int i = 0; i < 50000; ++i) {
    s = s->save();
  }
  // Only the top pointer is deleted, so the top state has to own the whole chain.
  delete s;  // must neither leak the levels below nor overflow the stack
}

// ---------------------------------------------------------------- text helpers

TEST(GraphicsState, FontMatricesFollowTextMatrixAndCtm) {
  // The font matrix is the text matrix, times the size 10, times the CTM scale 2, so m12 = 20 and
  // m21 = -20.
  auto s = identityState();
  s->setCTM(2, 0, 0, 2, 0, 0);
  s->setFont(nullptr, 10);
  s->setTextMat(0, 1, -1, 0, 0, 0);  // text turned a quarter
  EXPECT_DOUBLE_EQ(s->getTransformedFontSize(), 20);
  double m11, m12, m21, m22;
  s->getFontTransMat(&m11, &m12, &m21, &m22);
  EXPECT_DOUBLE_EQ(m11, 0);
  EXPECT_DOUBLE_EQ(m12, 20);
  EXPECT_DOUBLE_EQ(m21, -20);
  EXPECT_DOUBLE_EQ(m22, 0);

  // The text matrix turns the move: text (5, 0) becomes user (0, 5). textShift(2, 0) then moves 2
  // further along the turned direction, to y 7. transformWidth scales 1.5 by 2.
  s->textMoveTo(5, 0);
  EXPECT_DOUBLE_EQ(s->getCurX(), 0);
  EXPECT_DOUBLE_EQ(s->getCurY(), 5);
  s->textShift(2, 0);
  EXPECT_DOUBLE_EQ(s->getCurY(), 7);
  EXPECT_DOUBLE_EQ(s->transformWidth(1.5), 3);
}

// ---------------------------------------------------------------- paths

struct PathOp {
  // a holds up to six coordinates, and unused slots stay zero.
  char op;  // m l c h
  double a[6];
};

struct ExpectedSubpath {
  std::vector<double> xy;  // x0 y0 x1 y1 ...
  // 1 marks a Bézier control point, 0 an end point.
  std::vector<int> curve;
  bool closed;
};

struct PathCase {
  const char *name;
  std::vector<PathOp> ops;
  std::vector<ExpectedSubpath> subpaths;
  bool pendingMove;
};

class PathBuilding : public testing::TestWithParam<PathCase> {};

// Drives GfxPath directly, without a graphics state.
void runOps(GfxPath &p, const std::vector<PathOp> &ops) {
  for (const PathOp &o : ops) {
    switch (o.op) {
    case 'm': p.moveTo(o.a[0], o.a[1]); break;
    case 'l': p.lineTo(o.a[0], o.a[1]); break;
    case 'c': p.curveTo(o.a[0], o.a[1], o.a[2], o.a[3], o.a[4], o.a[5]); break;
    case 'h': p.close(); break;
    }
  }
}

TEST_P(PathBuilding, GivesTheSubpaths) {
  const PathCase &c = GetParam();
  GfxPath p;
  runOps(p, c.ops);
  EXPECT_EQ(p.isJustMoved(), c.pendingMove);
  ASSERT_EQ(p.getNumSubpaths(), static_cast<int>(c.subpaths.size()));
  for (size_t i = 0; i < c.subpaths.size(); ++i) {
    const pdfcore::GfxSubpath *sp = p.getSubpath(static_cast<int>(i));
    const ExpectedSubpath &e = c.subpaths[i];
    ASSERT_EQ(sp->getNumPoints(), static_cast<int>(e.curve.size())) << i;
    for (int j = 0; j < sp->getNumPoints(); ++j) {
      EXPECT_EQ(sp->getX(j), e.xy[2 * j]) << i << "/" << j;
      EXPECT_EQ(sp->getY(j), e.xy[2 * j + 1]) << i << "/" << j;
      EXPECT_EQ(sp->getCurve(j), e.curve[j]) << i << "/" << j;
    }
    EXPECT_EQ(sp->isClosed(), e.closed) << i;
  }
}

// A move followed by close gives a closed one-point subpath, and a second move in a row replaces
// the first. Close adds a line back only when the last point is not the start. Drawing with no
// current point adds nothing, and a trailing move stays pending instead of becoming a subpath.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathBuilding,
    testing::Values(
        PathCase{"MoveThenClose", {{'m', {3, 4}}, {'h', {}}}, {{{3, 4}, {0}, true}}, false},
        PathCase{"SecondMoveWins", {{'m', {1, 1}}, {'m', {2, 2}}, {'l', {3, 3}}}, {{{2, 2, 3, 3}, {0, 0}, false}},
                 false},
        PathCase{"ClosedAtStartGetsNoExtraPoint",
                 {{'m', {0, 0}}, {'l', {10, 0}}, {'l', {5, 5}}, {'l', {0, 0}}, {'h', {}}},
                 {{{0, 0, 10, 0, 5, 5, 0, 0}, {0, 0, 0, 0}, true}},
                 false},
        PathCase{"OpenTriangleGetsALineBack",
                 {{'m', {0, 0}}, {'l', {10, 0}}, {'l', {5, 5}}, {'h', {}}},
                 {{{0, 0, 10, 0, 5, 5, 0, 0}, {0, 0, 0, 0}, true}},
                 false},
        PathCase{"CurveFlagsControlPoints",
                 {{'m', {0, 0}}, {'c', {1, 2, 3, 4, 5, 6}}, {'l', {7, 8}}},
                 {{{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 1, 0, 0}, false}},
                 false},
        PathCase{"NoCurrentPointAddsNothing", {{'l', {1, 1}}, {'c', {1, 1, 2, 2, 3, 3}}, {'h', {}}}, {}, false},
        PathCase{"TrailingMoveStaysPending",
                 {{'m', {0, 0}}, {'l', {1, 0}}, {'m', {9, 9}}},
                 {{{0, 0, 1, 0}, {0, 0}, false}},
                 true}),
    [](const testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

TEST(Path, GrowsPastItsInitialSizeAndCopiesDeeply) {
  GfxPath p;
  // Each of the 40 subpaths gets 1 + 20 * 3 = 61 points, more than the path's initial size. The
  // last point's x is s, so getLastX is 39.
  for (int s = 0; s < 40; ++s) {
    p.moveTo(s, 0);
    for (int i = 1; i <= 20; ++i) {
      p.curveTo(s, i, s, i, s, i);
    }
  }
  ASSERT_EQ(p.getNumSubpaths(), 40);
  EXPECT_EQ(p.getSubpath(39)->getNumPoints(), 61);
  EXPECT_EQ(p.getSubpath(39)->getLastY(), 20);
  EXPECT_EQ(p.getLastX(), 39);

  // Extending and closing the copy must leave the original's subpaths as they were.
  auto c = p.copy();
  c->lineTo(-1, -1);
  c->getSubpath(0)->close();
  EXPECT_EQ(p.getSubpath(39)->getNumPoints(), 61);
  EXPECT_FALSE(p.getSubpath(0)->isClosed());
  EXPECT_EQ(c->getSubpath(39)->getNumPoints(), 62);
}

TEST(Path, CurrentPointFollowsTheStateOperations) {
  auto s = identityState();
  s->moveTo(1, 2);
  EXPECT_TRUE(s->getPath()->isCurPt());
  // A move alone sets a current point but makes no path.
  EXPECT_FALSE(s->getPath()->isPath());
  s->curveTo(3, 4, 5, 6, 7, 8);
  EXPECT_EQ(s->getCurX(), 7);
  s->closePath();  // back to the subpath's start
  EXPECT_EQ(s->getCurX(), 1);
  EXPECT_EQ(s->getCurY(), 2);
  s->clearPath();
  EXPECT_FALSE(s->getPath()->isCurPt());
  EXPECT_EQ(s->getCurX(), 1);  // the current point survives clearing
}

// ---------------------------------------------------------------- blend modes

struct BlendCase {
  const char *pdf;
  bool ok;
  int mode;
};

class BlendModes : public testing::TestWithParam<BlendCase> {};

// mode starts at -7 so an output left unset would show, and it is checked only when parsing
// succeeds.
TEST_P(BlendModes, Parse) {
  const BlendCase &c = GetParam();
  Object obj = gstatetest::parsePdfObject(c.pdf);
  int mode = -7;
  EXPECT_EQ(GfxGraphicsState::parseBlendMode(obj, &mode), c.ok) << c.pdf;
  if (c.ok) {
    EXPECT_EQ(mode, c.mode) << c.pdf;
  }
}

// Names are case-sensitive. In an array, unknown names are skipped and the first known one wins.
// An empty array, or one with no known name, gives 0. "[/Hue 5]" passes while "[/Foo 5 /Multiply]"
// fails, so the scan stops at the first known name before it reaches the number. Strings, numbers
// and dictionaries fail.
INSTANTIATE_TEST_SUITE_P(
    Objects, BlendModes,
    testing::Values(BlendCase{"/Normal", true, 0}, BlendCase{"/Compatible", true, 0},
                    BlendCase{"/Multiply", true, 1}, BlendCase{"/ColorDodge", true, 6},
                    BlendCase{"/SoftLight", true, 9}, BlendCase{"/Luminosity", true, 15},
                    BlendCase{"/Foo", false, 0}, BlendCase{"/multiply", false, 0},
                    BlendCase{"[/Foo /Multiply]", true, 1}, BlendCase{"[/Screen /Multiply]", true, 2},
                    BlendCase{"[/Foo]", true, 0}, BlendCase{"[]", true, 0},
                    BlendCase{"[/Foo 5 /Multiply]", false, 0}, BlendCase{"[/Hue 5]", true, 12},
                    BlendCase{"(Multiply)", false, 0}, BlendCase{"3", false, 0},
                    BlendCase{"<< /BM /Multiply >>", false, 0}));

}  // namespace
