// Captured vector paths: straight stroked paths become page paths, curved, shaded and
// grouped paths become drawn pictures, huge filled paths are cut from the page raster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "PicturesTestSupport.h"

using namespace picturetest;
using pdfcore::GfxPathRecord;

namespace {

// One row of the classification table: a captured record and how many page paths and drawn
// pictures it yields when it is the page's only captured path.
struct PathCase {
  const char *name;
  GfxPathRecord rec;
  size_t graphicPaths;
  size_t pictures;
};

// A path of n filled bars across, 2 points apart.
std::vector<pdfcore::GfxPathSegment> bars(int n) {
  // Bar i starts at y 100 + 2i and is only 0.5 thick, so no two bars touch. With 1000 and 1001
  // bars, the table pins the count at which a filled path stops being read as rules.
  std::vector<pdfcore::GfxPathSegment> segments;
  for (int i = 0; i < n; ++i) {
    const std::vector<pdfcore::GfxPathSegment> bar = rect(100, 100 + 2 * i, 200, 0.5);
    segments.insert(segments.end(), bar.begin(), bar.end());
  }
  return segments;
}

// Each case runs on a fresh fixture, so files and pictures from one case cannot leak into the
// next. Only convertPagePaths runs here, not the fill pass, so a plain filled box counts as
// nothing. The table shows the rules. Straight strokes become page paths. Paths with a curve or a
// shading band become pictures. A filled path becomes lines only when every subpath is a bar
// thinner than 3 units and there are at most 1000 of them. Mixing a bar with a box, or adding a
// stroke (kind 4), loses that.
TEST(PicturesPaths, WhichPathsBecomePathsPicturesOrNothing) {
  const PathCase cases[] = {
      {"stroked rectangle", record(0, rect(100, 100, 50, 30), 0, 10, 20, 30, 2.5), 1, 0},
      {"closed stroked rectangle", record(1, rect(100, 100, 50, 30), 0), 1, 0},
      {"filled rectangle", record(2, rect(100, 100, 50, 30), 0), 0, 0},
      {"even-odd filled stroked rectangle", record(7, rect(100, 100, 50, 30), 0), 0, 0},
      {"stroked circle", record(0, circle(200, 200, 20), 0), 0, 1},
      {"filled circle", record(2, circle(200, 200, 20), 0), 0, 1},
      {"straight path in a shading", record(3, rect(100, 100, 50, 30), 0, 0, 0, 0, 1.0, 1), 0, 1},
      {"stroked straight path in axial bands", record(0, rect(100, 100, 50, 30), 0, 0, 0, 0, 1.0, 3), 0, 1},
      {"filled path with a curve after straight edges",
       record(2, {line(10, 10, 60, 10), curve({60, 10, 80, 20, 80, 40, 60, 50})}, 0), 0, 1},
      {"no segments", record(0, {}, 0), 0, 0},
      // Rules drawn as filled boxes, thinner than a fill's picture one way.
      {"filled bar", record(2, rect(100, 100, 200, 0.75), 0), 1, 0},
      {"even-odd filled upright bar", record(3, rect(100, 100, 2.5, 80), 0), 1, 0},
      {"two bars in one filled path", record(2, concat(rect(100, 100, 200, 0.75), rect(100, 102, 200, 0.75)), 0), 2, 0},
      {"bar and box in one filled path", record(2, concat(rect(100, 100, 200, 0.75), rect(100, 110, 50, 30)), 0), 0, 0},
      {"filled dot", record(2, rect(100, 100, 2, 2), 0), 0, 0},
      {"filled box three points thin", record(2, rect(100, 100, 200, 3), 0), 0, 0},
      {"filled bar of no thickness", record(2, rect(100, 100, 200, 0), 0), 0, 0},
      {"filled and stroked bar", record(4, rect(100, 100, 200, 0.75), 0), 0, 0},
      {"a thousand bars in one filled path", record(2, bars(1000), 0), 1000, 0},
      {"a thousand and one bars in one filled path", record(2, bars(1001), 0), 0, 0},
      {"flat curve has a zero-height box", record(0, {curve({10, 50, 20, 50, 30, 50, 40, 50})}, 0), 0, 0},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    PictureFixture f;
    f.settings.capturedPaths.push_back(c.rec);
    // A 10x10 raster is enough because no case here is cut from the page raster.
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    EXPECT_EQ(f.page().graphicPaths.size(), c.graphicPaths);
    EXPECT_EQ(f.page().images.size(), c.pictures);
  }
}

// Kind 1 with id 4 and colour (10, 20, 30) checks that a straight stroke keeps its record's kind,
// colour and width unchanged as a page path.
TEST(PicturesPaths, StrokedStraightPathKeepsStyleAndSegments) {
  PictureFixture f;
  GfxPathRecord rec = record(1, rect(100, 100, 50, 30), 4, 10, 20, 30, 2.5);
  // One segment gets its own red, so the test can tell whether segments keep their own colours
  // instead of taking the record's.
  rec.segments[2].red = 200;
  f.settings.capturedPaths.push_back(rec);
  convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().graphicPaths.size(), 1u);
  const ZQPdfGraphicPath &p = f.page().graphicPaths[0];
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.red, 10);
  EXPECT_EQ(p.green, 20);
  EXPECT_EQ(p.blue, 30);
  EXPECT_DOUBLE_EQ(p.lineWidth, 2.5);
  ASSERT_EQ(p.segments.size(), 4u);
  // Segment 1 is the rectangle's second edge. It runs from (150, 100) down to (150, 130), because
  // the rect is 50 wide and 30 high from (100, 100).
  EXPECT_EQ(p.segments[1].kind, 0);
  EXPECT_DOUBLE_EQ(p.segments[1].x0, 150);
  EXPECT_DOUBLE_EQ(p.segments[1].y1, 130);
  EXPECT_EQ(p.segments[2].red, 200);
  // Only pictures write PNGs, so an empty temporary folder shows that the path went to
  // graphicPaths alone.
  EXPECT_TRUE(f.files().empty()) << "a straight stroked path writes no file";
}

// A stroke draws no line between its subpaths: a straight one becomes a path for each
// (a box and its tick marks), and a curved one's picture leaves the gap between them.
TEST(PicturesPaths, StrokedSubpathsStayApart) {
  {
    PictureFixture f;
    // Neither tick starts where the segment before it ended. So the stroke splits into three
    // subpaths: the box's four edges, then one line for each tick.
    auto segments = concat(rect(100, 100, 50, 30), {line(150, 100, 155, 100)});
    segments.push_back(line(150, 130, 155, 130));
    f.settings.capturedPaths.push_back(record(0, segments, 0));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().graphicPaths.size(), 3u);
    EXPECT_EQ(f.page().graphicPaths[0].segments.size(), 4u);
    EXPECT_EQ(f.page().graphicPaths[1].segments.size(), 1u);
    EXPECT_DOUBLE_EQ(f.page().graphicPaths[2].segments[0].y0, 130);
  }
  {
    // Two arcs side by side, 60 points apart: nothing is drawn between them.
    PictureFixture f;
    // Red arcs of width 2 spanning x 10..40 and 100..130. The picture's box is 10..130, hence 120
    // columns.
    f.settings.capturedPaths.push_back(record(
        0, {curve({10, 40, 20, 10, 30, 10, 40, 40}), curve({100, 40, 110, 10, 120, 10, 130, 40})}, 0, 255, 0, 0, 2));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_EQ(img.width, 120);
    // Picture columns 40..79 are page x 50..89, well inside the 60-unit gap between the arcs. Any
    // ink there would mean the subpaths were joined.
    for (int x = 40; x < 80; ++x)
      for (int y = 0; y < img.height; ++y) EXPECT_TRUE(isWhite(pixel(img, x, y))) << x << "," << y;
    // The bottom-left pixel lies where the first arc starts at (10, 40), so it must be inked.
    EXPECT_FALSE(isWhite(pixel(img, 0, img.height - 1)));
  }
}

// A rule drawn as a filled box becomes the line along its middle, as wide as the box is
// thin, in the fill's colour; a path of such bars (two rules 20 points apart) is drawn
// as no picture.
TEST(PicturesPaths, FilledBarsBecomeLinesAlongTheirMiddles) {
  PictureFixture f;
  f.settings.capturedPaths.push_back(
      record(2, concat(rect(100, 100, 200, 0.75), rect(300, 120, -200, 0.5)), 4, 10, 20, 30));
  // Kind 3 is the even-odd fill. This upright bar is 1.5 wide and 90 tall, so its rule runs along
  // y rather than x.
  f.settings.capturedPaths.push_back(record(3, rect(50, 40, 1.5, 90), 5, 200, 0, 0));
  const platform::RgbImage page = raster(600, 600);
  convertPagePaths(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  // The fill pass also runs. That shows bars turned into lines are not picked up again as filled
  // pictures.
  exportPageImages(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  EXPECT_TRUE(f.page().images.empty());
  const struct {
    double x0, y0, x1, y1, width;
    int red;
  } want[] = {{100, 100.375, 300, 100.375, 0.75, 10}, {100, 120.25, 300, 120.25, 0.5, 10}, {50.75, 40, 50.75, 130, 1.5, 200}};
  ASSERT_EQ(f.page().graphicPaths.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ZQPdfGraphicPath &p = f.page().graphicPaths[i];
    // Whatever the fill kind (2 or 3), the result is an open stroke of kind 0, with the bar's
    // thickness as its line width.
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.red, want[i].red);
    EXPECT_DOUBLE_EQ(p.lineWidth, want[i].width);
    ASSERT_EQ(p.segments.size(), 1u);
    const ZQPdfPathSegment &s = p.segments[0];
    EXPECT_EQ(s.kind, ZQPdfPathSegment::kLine);
    EXPECT_EQ(s.red, want[i].red);
    EXPECT_DOUBLE_EQ(s.x0, want[i].x0);
    EXPECT_DOUBLE_EQ(s.y0, want[i].y0);
    EXPECT_DOUBLE_EQ(s.x1, want[i].x1);
    EXPECT_DOUBLE_EQ(s.y1, want[i].y1);
  }
  EXPECT_EQ(f.page().graphicPaths[0].green, 20);
  EXPECT_EQ(f.page().graphicPaths[0].blue, 30);
}

// Two curved strokes, each alone, each get their own picture. The picture's id is the record's id,
// and its box spans the circle's radius on each side.
TEST(PicturesPaths, CurvePicturesAreNamedUniquelyAndBoxedByControlPoints) {
  PictureFixture f;
  f.settings.capturedPaths.push_back(record(0, circle(100, 100, 20), 3, 255, 0, 0, 2));
  f.settings.capturedPaths.push_back(record(0, circle(300, 300, 10.5), 7, 0, 0, 255, 2));
  convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 2u);
  const ZQPdfImage &a = *f.page().images[0];
  const ZQPdfImage &b = *f.page().images[1];
  EXPECT_EQ(baseName(a.pngPath), "GraphicCurveImg_.png");
  // The second picture of the same kind gets a "(1)" before the extension instead of overwriting
  // the first.
  EXPECT_EQ(baseName(b.pngPath), "GraphicCurveImg_(1).png");
  // rfind with position 0 returns 0 only when pngPath begins with the temporary folder's path.
  EXPECT_EQ(a.pngPath.rfind(f.tempDir, 0), 0u) << "pictures live in the temporary folder";
  EXPECT_EQ(a.id, 3);
  EXPECT_EQ(b.id, 7);
  EXPECT_DOUBLE_EQ(a.x, 80);
  EXPECT_DOUBLE_EQ(a.y, 80);
  EXPECT_DOUBLE_EQ(a.width, 40);
  EXPECT_DOUBLE_EQ(a.height, 40);
  EXPECT_DOUBLE_EQ(b.x, 289);  // 289.5 truncated
  // The second circle spans 2 * 10.5 = 21 units, so its width is 21.
  EXPECT_DOUBLE_EQ(b.width, 21);

  // The ring is drawn in the path's colour, its centre and corners stay white.
  const platform::RgbImage img = platform::readImage(a.pngPath);
  ASSERT_EQ(img.width, 40);
  ASSERT_EQ(img.height, 40);
  // Pixel (20, 20) is the circle's centre and (1, 1) lies outside the ring in the corner. With a
  // width-2 stroke, neither may be inked.
  EXPECT_TRUE(isWhite(pixel(img, 20, 20)));
  EXPECT_TRUE(isWhite(pixel(img, 1, 1)));
  // Column 39 at row 20 is the ring's rightmost point, and (20, 0) is its top. Both must be mostly
  // red.
  const Px onRing = pixel(img, 39, 20);
  EXPECT_GT(onRing.r, 150);
  EXPECT_LT(onRing.g, 150);
  const Px top = pixel(img, 20, 0);
  EXPECT_GT(top.r, 150);
  EXPECT_LT(top.b, 150);
}

// A dashed curve is drawn in its dashes (points on the page), the pattern starting at
// its phase; a solid one runs unbroken.
TEST(PicturesPaths, DashedCurvesAreDrawnInTheirDashes) {
  // leastShare and mostShare bound the fraction of the picture's columns that hold red ink.
  struct Case {
    const char *name;
    std::vector<double> dash;
    double phase;
    bool startsInked;
    double leastShare, mostShare;  // of the picture's columns that hold ink
  } cases[] = {
      {"solid", {}, 0, true, 0.95, 1.0},
      {"dashed", {10, 10}, 0, true, 0.35, 0.65},
      {"dashed from a gap", {10, 10}, 10, false, 0.35, 0.65},
      {"dash entries that are no length", {-1, 10}, 0, true, 0.95, 1.0},
  };
  for (const Case &c : cases) {
    PictureFixture f;
    // The curve runs from x 10 to 110, giving a 100-column picture. Column 2 is page x 12, which
    // lies in the first 10-unit dash at phase 0. At phase 10, the 10-on, 10-off pattern starts in
    // its gap, so column 2 stays bare.
    GfxPathRecord rec = record(0, {curve({10, 20, 40, 30, 80, 30, 110, 20})}, 0, 255, 0, 0, 2);
    rec.dash = c.dash;
    rec.dashPhase = c.phase;
    f.settings.capturedPaths.push_back(rec);
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u) << c.name;
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_EQ(img.width, 100) << c.name;
    std::vector<bool> inked(static_cast<size_t>(img.width), false);
    for (int x = 0; x < img.width; ++x)
      for (int y = 0; y < img.height; ++y) {
        const Px p = pixel(img, x, y);
        // A column counts as inked when any pixel in it is clearly red, so anti-aliased edges do
        // not count as ink.
        if (p.r > 150 && p.g < 150) inked[static_cast<size_t>(x)] = true;
      }
    const double share = std::count(inked.begin(), inked.end(), true) / static_cast<double>(img.width);
    EXPECT_GE(share, c.leastShare) << c.name;
    EXPECT_LE(share, c.mostShare) << c.name;
    EXPECT_EQ(inked[2], c.startsInked) << c.name;
  }
}

// A phase of any size starts the dashes where its remainder of the period does (an odd
// count's period is twice its sum); one that is no number starts them at 0.
TEST(PicturesPaths, DashPhasesStartTheDashesWhereTheirRemainderDoes) {
  // The image is empty when no picture was made. That lets the ASSERT_FALSE below stop the case
  // before any pixel is compared.
  auto drawn = [](const std::vector<double> &dash, double phase) {
    PictureFixture f;
    GfxPathRecord rec =
        record(0, {curve({10, 20, 40, 30, 80, 30, 110, 20}), line(110, 20, 110, 60)}, 0, 255, 0, 0, 2);
    rec.dash = dash;
    rec.dashPhase = phase;
    f.settings.capturedPaths.push_back(rec);
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    EXPECT_EQ(f.page().images.size(), 1u);
    return f.page().images.empty() ? platform::RgbImage() : platform::readImage(f.page().images[0]->pngPath);
  };
  // remainder is the phase reduced into one period. For {6, 5}, the period is 11. The double 1e17
  // is exactly 10^17, and 10^17 mod 11 = 10. For -3, the phase wraps up to -3 + 11 = 8. Infinite
  // and NaN phases start at 0.
  struct Case {
    std::vector<double> dash;
    double phase, remainder;
  } cases[] = {
      {{6, 5}, 1e17, 10},
      {{6, 5}, 1e25, 5},
      {{6, 5}, 8331225342642891064042747498705397.0, 8},
      {{6, 5}, 1e300, 7},
      {{6, 5}, -1e300, 4},
      {{6, 5}, std::numeric_limits<double>::infinity(), 0},
      {{6, 5}, std::numeric_limits<double>::quiet_NaN(), 0},
      {{6, 5}, -3, 8},
      // An odd count: the second pass takes its lengths as gaps, then dashes.
      {{7}, 10, 10},
      {{7}, 1e25, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phase);
    // A phase and its remainder must draw the same picture, pixel for pixel, and with the same
    // size.
    const platform::RgbImage far = drawn(c.dash, c.phase), near = drawn(c.dash, c.remainder);
    ASSERT_FALSE(far.empty());
    ASSERT_EQ(far.width, near.width);
    ASSERT_EQ(far.height, near.height);
    int differ = 0;
    for (int x = 0; x < far.width; ++x)
      for (int y = 0; y < far.height; ++y) differ += pixel(far, x, y) == pixel(near, x, y) ? 0 : 1;
    EXPECT_EQ(differ, 0);
  }
  // Started in the gap of an odd count's first pass, the path starts uninked.
  const platform::RgbImage gap = drawn({7}, 10);
  ASSERT_FALSE(gap.empty());
  for (int y = 0; y < gap.height; ++y) EXPECT_FALSE(pixel(gap, 2, y).r > 150 && pixel(gap, 2, y).g < 150) << y;
}

// Both the centre (20, 20) and a point halfway to the edge, (10, 20), must have exactly the fill's
// green. The corner outside the circle stays white.
TEST(PicturesPaths, FilledCurveIsFilledInside) {
  PictureFixture f;
  f.settings.capturedPaths.push_back(record(2, circle(100, 100, 20), 0, 0, 128, 0));
  convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 1u);
  const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(pixel(img, 20, 20), (Px{0, 128, 0}));
  EXPECT_EQ(pixel(img, 10, 20), (Px{0, 128, 0}));
  EXPECT_TRUE(isWhite(pixel(img, 1, 1)));
}

// Drawn pictures are transparent where nothing was drawn, so they never hide what
// lies below them: a lone curve, a group of touching curves, and a filled shape.
TEST(PicturesPaths, DrawnPicturesAreTransparentOutsideTheirShapes) {
  // Four paths: a lone red ring; two blue discs whose boxes, 280..320 and 321..361, are 1 apart
  // and so form a group; and a straight green triangle. Only the fill pass draws the triangle.
  // With both passes run, that makes three pictures.
  PictureFixture f;
  f.settings.capturedPaths.push_back(record(0, circle(100, 100, 20), 1, 255, 0, 0, 2));
  f.settings.capturedPaths.push_back(record(2, circle(300, 100, 20), 2, 0, 0, 255));
  f.settings.capturedPaths.push_back(record(2, circle(341, 100, 20), 3, 0, 0, 255));
  f.settings.capturedPaths.push_back(record(2, polygon({{100, 300}, {150, 300}, {150, 340}}), 4, 0, 128, 0));
  const platform::RgbImage page = raster(600, 600);
  convertPagePaths(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  exportPageImages(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 3u);
  const struct {
    const char *name;
    int insideX, insideY;
    uint8_t r, g, b;
  } cases[] = {{"GraphicCurveImg_.png", 39, 20, 255, 0, 0},
               {"GraphicCrossImg_.png", 20, 20, 0, 0, 255},
               {"GraphicFillImg_.png", 45, 20, 0, 128, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ZQPdfImage *picture = nullptr;
    for (const ZQPdfImage *img : f.page().images)
      if (baseName(img->pngPath) == c.name) picture = img;
    ASSERT_NE(picture, nullptr);
    const platform::RgbaImage img = platform::readImageRgba(picture->pngPath);
    ASSERT_FALSE(img.empty());
    // Alpha of pixel (1, height - 2), near the bottom-left corner. That point lies outside the
    // ring, the discs and the triangle, whose slanted edge runs from (100, 300) to (150, 340).
    EXPECT_EQ(img.row(img.height - 2)[4 + 3], 0) << "a corner lets the page show through";
    // row(y) + 4 * x points at the RGBA bytes of pixel (x, y), and byte 3 is its alpha.
    const uint8_t *in = img.row(c.insideY) + 4 * c.insideX;
    EXPECT_EQ(in[3], 255) << "the shape itself is opaque";
    EXPECT_EQ(in[0], c.r);
    EXPECT_EQ(in[1], c.g);
    EXPECT_EQ(in[2], c.b);
  }
  // Anti-aliased edges are partly transparent, in the shape's own colour.
  const platform::RgbaImage ring = platform::readImageRgba(f.page().images[0]->pngPath);
  bool partial = false;
  for (int x = 0; x < ring.width; ++x) {
    const uint8_t *px = ring.row(ring.height / 4) + 4 * x;
    if (px[3] > 0 && px[3] < 255) {
      partial = true;
      EXPECT_EQ(px[0], 255);
      EXPECT_EQ(px[1], 0);
    }
  }
  EXPECT_TRUE(partial);
}

// gap is the distance between the two circles' boxes along x. names lists the picture files
// expected for that gap.
struct GroupCase {
  double gap;
  std::vector<std::string> names;
};

// With a gap of 2, the boxes count as touching and make one GraphicCross picture. With a gap of 3,
// each circle is drawn alone as a curve picture.
TEST(PicturesPaths, TouchingBoxesShareOnePicture) {
  const GroupCase cases[] = {
      {2, {"GraphicCrossImg_.png"}},
      {3, {"GraphicCurveImg_.png", "GraphicCurveImg_(1).png"}},
  };
  for (const GroupCase &c : cases) {
    SCOPED_TRACE(c.gap);
    PictureFixture f;
    // Boxes 100..140 and (140 + gap)..(180 + gap) on x, same rows.
    f.settings.capturedPaths.push_back(record(0, circle(120, 120, 20), 5, 255, 0, 0, 2));
    f.settings.capturedPaths.push_back(record(0, circle(160 + c.gap, 120, 20), 6, 0, 0, 255, 2));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    std::vector<std::string> names;
    for (const ZQPdfImage *img : f.page().images) names.push_back(baseName(img->pngPath));
    EXPECT_EQ(names, c.names);
    if (c.names.size() == 1) {
      const ZQPdfImage &u = *f.page().images[0];
      EXPECT_EQ(u.id, 5) << "a group takes the id of its first member";
      EXPECT_DOUBLE_EQ(u.x, 100);
      EXPECT_DOUBLE_EQ(u.y, 100);
      // The group's box runs from 100 to 180 + 2 = 182, so 82 units wide.
      EXPECT_DOUBLE_EQ(u.width, 82);
      EXPECT_DOUBLE_EQ(u.height, 40);
      // Both members are drawn: red on the left ring, blue on the right one.
      const platform::RgbImage img = platform::readImage(u.pngPath);
      ASSERT_EQ(img.width, 82);
      // Column 0 is the left ring's leftmost point and column 81 the right ring's rightmost. Each
      // member keeps its own colour inside the shared picture.
      EXPECT_GT(pixel(img, 0, 20).r, 150);
      EXPECT_GT(pixel(img, 81, 20).b, 150);
      EXPECT_LT(pixel(img, 81, 20).r, 150);
    }
  }
}

// Circles 10 and 12 have overlapping boxes, 40..60 and 55..75, and so do 11 and 13. Pictures come
// out in the order of their first member, so names are numbered 10's, then 11's. The lone 14 gets
// a curve picture, and the straight rect 15 becomes the one page path.
TEST(PicturesPaths, InterleavedGroupsAndLonePathsKeepTheirIds) {
  PictureFixture f;
  auto &paths = f.settings.capturedPaths;
  paths.push_back(record(0, circle(50, 50, 10), 10));      // touches path 2
  paths.push_back(record(0, circle(300, 300, 10), 11));    // touches path 3
  paths.push_back(record(0, circle(65, 50, 10), 12));
  paths.push_back(record(0, circle(315, 300, 10), 13));
  paths.push_back(record(0, circle(500, 600, 10), 14));    // alone
  paths.push_back(record(0, rect(0, 0, 10, 10), 15));      // a straight stroke in between
  convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
  std::vector<std::pair<int, std::string>> got;
  for (const ZQPdfImage *img : f.page().images) got.push_back({img->id, baseName(img->pngPath)});
  const std::vector<std::pair<int, std::string>> want = {
      {10, "GraphicCrossImg_.png"}, {11, "GraphicCrossImg_(1).png"}, {14, "GraphicCurveImg_.png"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(f.page().graphicPaths.size(), 1u);
}

// Builds a PathBox for grouping tests with its corners and the index of the path it stands for.
PathBox box(int index, int x0, int y0, int x1, int y1) {
  PathBox b;
  b.pathIndex = index;
  b.x0 = x0;
  b.y0 = y0;
  b.x1 = x1;
  b.y1 = y1;
  return b;
}

// Gaps here follow the 2-unit rule from above. Box 0 (0..10) and box 2 (12..22) are 2 apart. Box 2
// and box 3 (24..34) are 2 apart. Box 0 and box 3 are 14 apart, yet all three are joined through
// box 2. groups gets one entry for each box not already absorbed into an earlier group. That entry
// is empty when the box touches nothing, so five boxes give three entries.
TEST(PicturesPaths, GroupsAreTransitiveAndLoneBoxesGetEmptyGroups) {
  PathBoxQueue q;
  q.boxes = {box(0, 0, 0, 10, 10), box(1, 50, 50, 60, 60), box(2, 12, 0, 22, 10), box(3, 24, 0, 34, 10),
             box(4, 200, 200, 210, 210)};
  EXPECT_TRUE(groupTouchingBoxes(q));
  // 0 touches 2, 2 touches 3 (0 and 3 do not touch), 1 and 4 are alone.
  const std::vector<std::set<int>> want = {{0, 2, 3}, {}, {}};
  EXPECT_EQ(q.groups, want);
  // grouped is set for every member of a non-empty group, the starting box included, and for no
  // lone box.
  for (const PathBox &b : q.boxes) EXPECT_EQ(b.grouped, b.pathIndex == 0 || b.pathIndex == 2 || b.pathIndex == 3);

  PathBoxQueue alone;
  alone.boxes = {box(0, 0, 0, 10, 10), box(1, 13, 0, 20, 10)};
  // A 3-unit gap is too far, so nothing groups. The call returns false and leaves one empty entry
  // for each box.
  EXPECT_FALSE(groupTouchingBoxes(alone));
  EXPECT_EQ(alone.groups.size(), 2u);
}

TEST(PicturesPaths, ThousandsOfTouchingBoxesFormOneGroup) {
  PathBoxQueue q;
  const int n = 5000;
  // A chain: each box touches only its neighbours, the worst depth for a recursive walk.
  for (int i = 0; i < n; ++i) q.boxes.push_back(box(i, i * 10, 0, i * 10 + 9, 5));
  std::set<int> group;
  collectTouchingBoxes(q, group, 0);
  EXPECT_EQ(group.size(), static_cast<size_t>(n));
  EXPECT_TRUE(q.boxes.back().grouped);
}

// With width 0, the lone curve counts as inked where red is below 200. In the group, a black pixel
// needs both red and blue below 200, which keeps the blue disc's pixels out of the black count.
TEST(PicturesPaths, LineWidthZeroIsOnePixelAloneAndNothingInAGroup) {
  // Alone: a hair line of width 0 is drawn one pixel wide.
  {
    PictureFixture f;
    f.settings.capturedPaths.push_back(record(0, {curve({10, 10, 20, 10, 30, 40, 40, 40})}, 0, 0, 0, 0, 0.0));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_FALSE(img.empty());
    int dark = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) dark += pixel(img, x, y).r < 200;
    EXPECT_GT(dark, 20);
  }
  // In a group: width 0 draws nothing, the other member still shows.
  {
    PictureFixture f;
    f.settings.capturedPaths.push_back(record(0, {curve({10, 10, 20, 10, 30, 40, 40, 40})}, 0, 0, 0, 0, 0.0));
    // The disc's box, 41..71, is 1 from the curve's box, 10..40, so the two form one group and one
    // picture.
    f.settings.capturedPaths.push_back(record(2, circle(56, 25, 15), 1, 0, 0, 255));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_FALSE(img.empty());
    int black = 0, blue = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const Px p = pixel(img, x, y);
        black += p.r < 200 && p.b < 200;
        blue += p.b > 200 && p.r < 100;
      }
    EXPECT_EQ(black, 0);
    EXPECT_GT(blue, 100);
  }
}

// A shading record of ten bands, band g a 10-unit-high strip of its own grey level.
GfxPathRecord bands(int order) {
  // Band g's four rectangle edges are coloured grey g*20. segmentGroups records each band's
  // segment numbers as 1-based counts: 1..4 for band 0, 5..8 for band 1, and so on.
  GfxPathRecord rec;
  rec.kind = 3;
  rec.shadingKind = 3;
  rec.order = order;
  for (int g = 0; g < 10; ++g) {
    std::vector<int> numbers;
    for (auto s : rect(0, g * 10, 100, 10)) {
      s.red = s.green = s.blue = g * 20;
      rec.segments.push_back(s);
      numbers.push_back(static_cast<int>(rec.segments.size()));
    }
    rec.segmentGroups.push_back(numbers);
  }
  return rec;
}

// The bands' box spans 0..100 on x. When alone, the middle row of band g (y = g*10 + 5) must read
// exactly g*20 at column 50.
TEST(PicturesPaths, ShadingBandsDrawnAloneAllAndInAGroupOnlyTheFirst) {
  // Alone: every band in its own colour.
  {
    PictureFixture f;
    f.settings.capturedPaths.push_back(bands(0));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_EQ(img.height, 100);
    for (int g = 0; g < 10; ++g) EXPECT_EQ(pixel(img, 50, g * 10 + 5).r, g * 20) << g;
  }
  // In a group: of ten bands the last eight are left out.
  {
    PictureFixture f;
    f.settings.capturedPaths.push_back(bands(0));
    // The red circle's box, 99..109, overlaps the bands' box, so it joins them into one group.
    f.settings.capturedPaths.push_back(record(0, circle(104, 50, 5), 1, 255, 0, 0));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    const platform::RgbImage img = platform::readImage(f.page().images[0]->pngPath);
    ASSERT_EQ(img.height, 100);
    EXPECT_EQ(pixel(img, 50, 5).r, 0);
    EXPECT_EQ(pixel(img, 50, 15).r, 20);
    for (int g = 2; g < 10; ++g) EXPECT_TRUE(isWhite(pixel(img, 50, g * 10 + 5))) << g;
  }
}

// A filled curved path of 600 segments inside the box (x0, y0)-(x0 + 100, y0 + 50).
GfxPathRecord manySegments(double x0, double y0, int order) {
  // One curve fills the box, then 599 lines, each 1/6 unit long, run back along y0 + 50 from x0 +
  // 100 toward x0, making 600 segments in all.
  std::vector<pdfcore::GfxPathSegment> segs;
  segs.push_back(curve({x0, y0, x0 + 30, y0, x0 + 60, y0 + 50, x0 + 100, y0 + 50}));
  for (int i = 0; i < 599; ++i) segs.push_back(line(x0 + 100 - i / 6.0, y0 + 50, x0 + 100 - (i + 1) / 6.0, y0 + 50));
  return record(2, segs, order);
}

TEST(PicturesPaths, HugeFilledPathsAreCutFromTheRaster) {
  PictureFixture f;
  f.settings.captureScale = 0.5;  // a point is two raster pixels
  platform::RgbImage page = raster(600, 400);
  // paint takes x, y, width and height in raster pixels. At captureScale 0.5, the first path's box
  // (50..150, 50..100) covers pixels 100..300 by 100..200.
  paint(page, 100, 100, 200, 100, 0, 0, 200);  // under the first path's box
  // The second path's box (200..300, 100..150) covers pixels 400..600 by 200..300, painted red.
  paint(page, 400, 200, 200, 100, 200, 0, 0);  // under the second one's
  f.settings.capturedPaths.push_back(manySegments(50, 50, 1));
  f.settings.capturedPaths.push_back(manySegments(200, 100, 2));
  convertPagePaths(&f.settings, &f.model, 0, page, kFormatWord, f.tempDir);
  ASSERT_EQ(f.page().images.size(), 2u);
  // Files are compared in listing order, where "(1)" sorts before ".png".
  const std::vector<std::string> want = {"PageImgsub_(1).png", "PageImgsub_.png"};
  EXPECT_EQ(f.files(), want) << "only the cuts: the page raster stays in memory";
  EXPECT_TRUE(strPageImagePath.empty());
  const ZQPdfImage &a = *f.page().images[0];
  EXPECT_DOUBLE_EQ(a.x, 50);
  EXPECT_DOUBLE_EQ(a.width, 100);
  EXPECT_DOUBLE_EQ(a.height, 50);
  const platform::RgbImage cutA = platform::readImage(a.pngPath);
  // 100 points * 2 = 200 columns and 50 * 2 = 100 rows: the cut keeps the raster's resolution, not
  // the page's units.
  ASSERT_EQ(cutA.width, 200);
  ASSERT_EQ(cutA.height, 100);
  // Opposite corners of the cut both read the painted blue, so the cut lies wholly inside the
  // painted block.
  EXPECT_EQ(pixel(cutA, 0, 0), (Px{0, 0, 200}));
  EXPECT_EQ(pixel(cutA, 199, 99), (Px{0, 0, 200}));
  const platform::RgbImage cutB = platform::readImage(f.page().images[1]->pngPath);
  ASSERT_EQ(cutB.width, 200);
  EXPECT_EQ(pixel(cutB, 10, 10), (Px{200, 0, 0}));
}

// For Excel, the same costly path yields no picture, no cut and no file, and no page raster path
// is set.
TEST(PicturesPaths, ExcelMakesNoPageRasterAndNoCut) {
  PictureFixture f;
  f.settings.capturedPaths.push_back(manySegments(50, 50, 1));
  convertPagePaths(&f.settings, &f.model, 0, raster(600, 400), kFormatExcel, f.tempDir);
  EXPECT_TRUE(f.page().images.empty());
  EXPECT_TRUE(strPageImagePath.empty());
  EXPECT_TRUE(f.files().empty());
}

// The paths hold coordinates up to 1e300, NaN and infinities. Every picture that is made must stay
// within kMaxPictureArea and inside the temporary folder. If no picture is made, the loop checks
// nothing.
TEST(PicturesPaths, HostileGeometryMakesNoPictureAndNoFileOutsideTheFolder) {
  PictureFixture f;
  const double inf = std::numeric_limits<double>::infinity();
  f.settings.capturedPaths.push_back(record(0, {curve({0, 0, 1e12, 0, 0, 1e12, 1e12, 1e12})}, 0));
  f.settings.capturedPaths.push_back(record(2, {curve({-5e9, -5e9, 0, 0, 1, 1, 5e9, 5e9})}, 1));
  f.settings.capturedPaths.push_back(record(0, {curve({std::nan(""), 0, inf, 0, 0, -inf, 3, 3})}, 2));
  f.settings.capturedPaths.push_back(record(2, {line(1e300, 1e300, -1e300, -1e300), line(0, 0, 1e300, 0)}, 3));
  convertPagePaths(&f.settings, &f.model, 0, raster(50, 50), kFormatWord, f.tempDir);
  exportPageImages(&f.settings, &f.model, 0, raster(50, 50), kFormatWord, f.tempDir);
  for (const ZQPdfImage *img : f.page().images) {
    EXPECT_LE(img->width * img->height, static_cast<double>(kMaxPictureArea));
    EXPECT_EQ(img->pngPath.rfind(f.tempDir, 0), 0u);
  }
}

TEST(PicturesPaths, NothingIsWrittenWithoutATemporaryFolder) {
  PictureFixture f;
  f.settings.capturedPaths.push_back(record(0, circle(100, 100, 20), 0));
  f.settings.capturedImages.push_back({10, 10, 0, 0, 1});
  // An empty folder string is passed to both passes. Neither the curve nor the captured image may
  // produce a picture or write any file into the fixture's directory.
  convertPagePaths(&f.settings, &f.model, 0, raster(100, 100), kFormatWord, "");
  exportPageImages(&f.settings, &f.model, 0, raster(100, 100), kFormatWord, "");
  EXPECT_TRUE(f.page().images.empty());
  EXPECT_TRUE(listFiles(f.dir.path()).empty());
}

}  // namespace
