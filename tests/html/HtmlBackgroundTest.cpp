#include <gtest/gtest.h>

#include <cmath>

#include "CheckedFile.h"
#include "FileSystem.h"
#include "HtmlTestSupport.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "ToHtml.h"

using htmltest::addPage;
using htmltest::lineSegment;
using testsupport::TempDir;

namespace {

ZQPdfGraphicPath path(int kind, int r, int g, int b, std::vector<ZQPdfPathSegment> segments, double width = 1) {
  ZQPdfGraphicPath p;
  p.kind = kind;
  p.red = r;
  p.green = g;
  p.blue = b;
  p.lineWidth = width;
  p.segments = std::move(segments);
  return p;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &os, const Rgb &c) { return os << c.r << "," << c.g << "," << c.b; }

Rgb at(const platform::RgbImage &image, int x, int y) {
  const uint8_t *p = image.row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

const Rgb kWhite{255, 255, 255};

// Fills the page with more lines across and upright than its file takes (white ones in its
// top left corner), so that its background draws them.
void crowd(ZQPdfPage *page) {
  page->graphicPaths.push_back(
      path(0, 0, 0, 0, std::vector<ZQPdfPathSegment>(kHtmlMostAxisLines + 1, lineSegment(0, 0, 1, 0, 255, 255, 255))));
}

class HtmlBackground : public ::testing::Test {
protected:
  platform::RgbImage render(int pageNumber = 1) {
    renderPageBackground(model_, dir_.path() + "/");
    return platform::readImage(dir_.file("bg" + std::to_string(pageNumber) + ".png"));
  }
  TempDir dir_;
  ZQPdf model_;
};

// The page file draws the page's lines across and upright (a solid one at its width, printed
// as such, a dotted, dashed or double one in its style): the background leaves them out and
// draws its slanted lines; on a page of more than its file takes it draws them all, solid.
TEST_F(HtmlBackground, LinesThePageFileDrawsAreLeftOut) {
  const struct {
    const char *name;
    double x0, y0, x1, y1;
    int style;
    bool crowded;
    bool drawn;  // at its middle
  } cases[] = {
      {"solid across", 72, 72, 144, 72, kSolidLine, false, false},
      {"solid upright", 72, 72, 72, 144, kSolidLine, false, false},
      {"dashed across", 72, 72, 144, 72, kDashedLine, false, false},
      {"slanted", 72, 72, 144, 144, kSolidLine, false, true},
      {"solid across on a crowded page", 72, 72, 144, 72, kSolidLine, true, true},
      {"dotted upright on a crowded page", 72, 72, 72, 144, kDottedLine, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ZQPdf model;
    ZQPdfPage *page = addPage(model);
    if (c.crowded) crowd(page);
    page->graphicPaths.push_back(path(0, 0, 0, 0, {lineSegment(c.x0, c.y0, c.x1, c.y1)}, 2));
    page->graphicPaths.back().lineStyle = c.style;
    TempDir dir;
    renderPageBackground(model, dir.path() + "/");
    const platform::RgbImage image = platform::readImage(dir.file("bg1.png"));
    ASSERT_EQ(image.width, 816);
    const int x = static_cast<int>((c.x0 + c.x1) / 2 * 4 / 3), y = static_cast<int>((c.y0 + c.y1) / 2 * 4 / 3);
    EXPECT_EQ(at(image, x, y) == (Rgb{0, 0, 0}), c.drawn) << at(image, x, y);
  }
}

// A crowded page's stroke is drawn in its segment's colour at its width.
TEST_F(HtmlBackground, StrokedLineIsDrawnInTheSegmentColourAtItsWidth) {
  ZQPdfPage *page = addPage(model_);
  crowd(page);
  // The path's own colour is not used for strokes: the segment's is.
  page->graphicPaths.push_back(path(0, 0, 255, 0, {lineSegment(72, 72, 144, 72, 255, 0, 0)}, 2));
  const platform::RgbImage image = render();
  ASSERT_EQ(image.width, 816);
  ASSERT_EQ(image.height, 1056);
  const Rgb red{255, 0, 0};
  EXPECT_EQ(at(image, 96, 96), red);
  EXPECT_EQ(at(image, 191, 95), red);
  EXPECT_EQ(at(image, 150, 94), kWhite);
  EXPECT_EQ(at(image, 150, 97), kWhite);
  EXPECT_EQ(at(image, 94, 96), kWhite);
  EXPECT_EQ(at(image, 193, 96), kWhite);
}

// A crowded page's stroke lands on the pixel its place falls in at 4/3 scale, not on the pixel
// of its whole points (7.7 points is pixel 10.27, not 7 points scaled to pixel 9).
TEST_F(HtmlBackground, StrokesAreScaledBeforeTheyMeetThePixelGrid) {
  const struct {
    double at;
    int inkPixel;
  } cases[] = {{7.7, 10}, {72, 95}, {100.9, 134}};
  ZQPdfPage *page = addPage(model_);
  crowd(page);
  for (const auto &c : cases) {
    page->graphicPaths.push_back(path(0, 0, 0, 0, {lineSegment(c.at, 300, c.at, 400)}));  // down
    page->graphicPaths.push_back(path(0, 0, 0, 0, {lineSegment(300, c.at, 400, c.at)}));  // across
  }
  const platform::RgbImage image = render();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at);
    for (int d = -2; d <= 2; ++d) {
      const Rgb expect = d == 0 ? Rgb{0, 0, 0} : kWhite;
      EXPECT_EQ(at(image, c.inkPixel + d, 466), expect) << d;
      EXPECT_EQ(at(image, 466, c.inkPixel + d), expect) << d;
    }
  }
}

TEST_F(HtmlBackground, FilledPathCoversItsOutline) {
  ZQPdfPage *page = addPage(model_);
  page->graphicPaths.push_back(path(4, 0, 0, 255,
                                    {lineSegment(72, 72, 144, 72), lineSegment(144, 72, 144, 144),
                                     lineSegment(144, 144, 72, 144), lineSegment(72, 144, 72, 72)}));
  const platform::RgbImage image = render();
  const Rgb blue{0, 0, 255};
  EXPECT_EQ(at(image, 96, 96), blue);
  EXPECT_EQ(at(image, 191, 191), blue);
  EXPECT_EQ(at(image, 150, 150), blue);
  EXPECT_EQ(at(image, 95, 150), kWhite);
  EXPECT_EQ(at(image, 192, 150), kWhite);
  EXPECT_EQ(at(image, 150, 192), kWhite);
}

TEST_F(HtmlBackground, FillUsesNonzeroWindingAndSkipsCurves) {
  ZQPdfPage *page = addPage(model_, 300, 300);
  // Two squares drawn the same way round, one inside the other: nonzero
  // winding fills the inner one too (even-odd would leave a hole).
  ZQPdfPathSegment curve = lineSegment(0, 0, 300, 300);
  curve.kind = ZQPdfPathSegment::kCurve;
  page->graphicPaths.push_back(path(3, 0, 128, 0,
                                    {lineSegment(30, 30, 150, 30), lineSegment(150, 30, 150, 150),
                                     lineSegment(150, 150, 30, 150), lineSegment(30, 150, 30, 30), curve,
                                     lineSegment(60, 60, 120, 60), lineSegment(120, 60, 120, 120),
                                     lineSegment(120, 120, 60, 120), lineSegment(60, 120, 60, 60)}));
  // Only curves: nothing.
  page->graphicPaths.push_back(path(0, 0, 0, 0, {curve}));
  page->graphicPaths.push_back(path(5, 0, 0, 0, {curve}));
  const platform::RgbImage image = render();
  const Rgb green{0, 128, 0};
  EXPECT_EQ(at(image, 120, 120), green);  // inner square
  EXPECT_EQ(at(image, 50, 50), green);
  EXPECT_EQ(at(image, 300, 300), kWhite);  // on the curve's diagonal, outside the squares
  EXPECT_EQ(at(image, 250, 10), kWhite);
}

TEST_F(HtmlBackground, EveryColourSurvivesPagesOfManyColours) {
  // Pages of up to 256 colours, white included, and past that: each line keeps its
  // own colour, and what was drawn before the 256th colour too.
  for (int count : {3, 255, 256, 300}) {
    SCOPED_TRACE(count);
    ZQPdf model;
    ZQPdfPage *page = addPage(model, 300, 400);
    crowd(page);
    for (int i = 0; i < count; ++i) {
      const double y = i + 1;  // a line one pixel wide on pixel row ceil(y * 4 / 3) - 1
      page->graphicPaths.push_back(path(0, 0, 0, 0, {lineSegment(10, y, 200, y, i % 256, i / 256, 7)}, 1));
    }
    TempDir dir;
    renderPageBackground(model, dir.path() + "/");
    const platform::RgbImage image = platform::readImage(dir.file("bg1.png"));
    ASSERT_EQ(image.width, 400);
    for (int i = 0; i < count; ++i) {
      const int row = static_cast<int>(std::ceil((i + 1) * 4.0 / 3.0)) - 1;
      ASSERT_EQ(at(image, 100, row), (Rgb{i % 256, i / 256, 7})) << "line " << i;
    }
    EXPECT_EQ(at(image, 350, 100), kWhite);
  }
}

TEST_F(HtmlBackground, PagesAreNumberedInModelOrderAndUnusableSizesSkipped) {
  addPage(model_, 100, 100);
  addPage(model_, 0, 100);     // no pixels
  addPage(model_, 1e7, 1e7);   // far too large to draw
  addPage(model_, 30, 60);
  renderPageBackground(model_, dir_.path() + "/");
  EXPECT_EQ(platform::readImage(dir_.file("bg1.png")).width, 133);
  EXPECT_FALSE(platform::pathExists(dir_.file("bg2.png")));
  EXPECT_FALSE(platform::pathExists(dir_.file("bg3.png")));
  const platform::RgbImage last = platform::readImage(dir_.file("bg4.png"));
  EXPECT_EQ(last.width, 40);
  EXPECT_EQ(last.height, 80);
  EXPECT_EQ(at(last, 20, 40), kWhite);
}

TEST_F(HtmlBackground, HostileGeometryIsClampedNotCrashed) {
  ZQPdfPage *page = addPage(model_, 200, 200);
  const double nan = std::nan("");
  page->graphicPaths.push_back(path(0, 0, 0, 0, {lineSegment(nan, 1e300, -1e300, 50, 999, -5, 0)}, nan));
  page->graphicPaths.push_back(
      path(2, 300, -1, 0, {lineSegment(1e300, 1e300, -1e300, -1e300), lineSegment(nan, 0, 0, nan)}));
  page->graphicPaths.push_back(path(1, 0, 0, 0, {lineSegment(10, 10, 10, 10)}, 1e300));  // zero length
  const platform::RgbImage image = render();
  EXPECT_EQ(image.width, 266);
}

// A background that cannot be written under the name its page file gives it is noted as a
// failed write (the site then fails), never written under another name; an existing file
// stays as it was.
TEST_F(HtmlBackground, ABackgroundThatCannotBeWrittenIsNoted) {
  addPage(model_, 30, 30);
  const struct {
    const char *folder;
    const char *existing;
    const char *reason;
  } cases[] = {
      {"taken/", "bg1.png", "File exists"},
      {"missing/", nullptr, "No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = dir_.file(c.folder);
    if (c.existing) {
      platform::createDirectories(folder);
      testsupport::writeFile(folder + c.existing, "keep");
    }
    platform::clearWriteFailures();
    renderPageBackground(model_, folder);
    const platform::WriteFailure failure = platform::firstWriteFailure();
    EXPECT_EQ(failure.path, folder + "bg1.png");
    EXPECT_EQ(failure.reason(), c.reason);
    if (c.existing) {
      EXPECT_EQ(testsupport::readFile(folder + c.existing), "keep");
      EXPECT_FALSE(platform::pathExists(folder + "bg1(1).png"));
    }
  }
  platform::clearWriteFailures();
}

TEST(HtmlBackgroundSave, EmptyBitmapOrBadPathFails) {
  TempDir dir;
  platform::RgbImage image;
  EXPECT_FALSE(saveImagehtml(image, dir.file("a.png")));
  image.width = 2;
  image.height = 2;
  image.pixels.assign(12, 0);
  EXPECT_FALSE(saveImagehtml(image, dir.file("no/such/a.png")));
  EXPECT_TRUE(saveImagehtml(image, dir.file("a.png")));
  EXPECT_EQ(platform::readImage(dir.file("a.png")).width, 2);
}

}  // namespace
