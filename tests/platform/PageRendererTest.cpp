// Page images through poppler's renderer: tiling patterns whose period is finer than a
// device pixel come out as their average colour, and a page stops within itself when the
// cancel check answers true or its time is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageRenderer.h"
#include "TestSupport.h"

using platform::PageRenderer;
using testsupport::TempDir;

namespace {

// One letter-size page filled by the tiling pattern object `pattern` (object 5); CS0 is
// the colour space of an uncoloured pattern in RGB.
std::string patternPdf(const std::string &fill, const std::string &pattern) {
  testsupport::TestPage page;
  page.resources = "<< /Pattern << /P0 5 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> >>";
  page.content = fill + " 0 0 612 792 re f";
  return testsupport::buildPdf({page}, {pattern});
}

std::string tiling(int paintType, const std::string &bbox, double xStep, double yStep, const std::string &cell) {
  return testsupport::streamObject("/Type /Pattern /PatternType 1 /PaintType " + std::to_string(paintType) +
                                       " /TilingType 1 /BBox [" + bbox + "] /XStep " + std::to_string(xStep) +
                                       " /YStep " + std::to_string(yStep) + " /Resources << >>",
                                   cell);
}

// One page drawing forms that fan out to fanOut^levels page fills.
std::string fanOutPdf(int levels, int fanOut) {
  testsupport::TestPage page;
  const int first = testsupport::firstExtraObject(1);
  page.resources = testsupport::formResources(first);
  page.content = "/F Do";
  return testsupport::buildPdf({page}, testsupport::fanOutForms(first, levels, fanOut));
}

// The average colour of the raster's middle half.
std::vector<double> middleAverage(const platform::RgbImage &image) {
  std::vector<double> sums(3, 0.0);
  long long count = 0;
  for (int y = image.height / 4; y < image.height * 3 / 4; ++y) {
    const unsigned char *row = image.row(y);
    for (int x = image.width / 4; x < image.width * 3 / 4; ++x, ++count)
      for (int c = 0; c < 3; ++c) sums[c] += row[x * 3 + c];
  }
  for (double &s : sums) s /= static_cast<double>(count);
  return sums;
}

// 1e30 as a PDF number.
const std::string kHuge = "1" + std::string(30, '0');

struct AverageCase {
  const char *name;
  std::string fill;     // sets the pattern as the fill colour
  std::string pattern;  // object 5
  int dpi;
  double red, green, blue;
};

// Cells of 0.05 pt (194 million on the page) are far below a pixel at any usual
// resolution: the page comes out at once, painted with what one period covers.
TEST(PageRenderer, SubPixelPatternsArePaintedAsTheirAverageColour) {
  const std::string quarter = "0 0 0.025 0.025 re f";
  const AverageCase cases[] = {
      {"uncoloured, a quarter of each cell in red", "/CS0 cs 1 0 0 /P0 scn",
       tiling(2, "0 0 0.05 0.05", 0.05, 0.05, quarter), 72, 255, 191, 191},
      {"the same at 150 dpi", "/CS0 cs 1 0 0 /P0 scn", tiling(2, "0 0 0.05 0.05", 0.05, 0.05, quarter), 150, 255, 191,
       191},
      {"coloured, half of each cell blue", "/Pattern cs /P0 scn",
       tiling(1, "0 0 0.05 0.05", 0.05, 0.05, "0 0 1 rg 0 0 0.05 0.025 re f"), 72, 128, 128, 255},
      {"the cell box wider than the step: the square lies in the next period", "/Pattern cs /P0 scn",
       tiling(1, "0 0 0.1 0.1", 0.05, 0.05, "0 g 0.05 0.05 0.025 0.025 re f"), 72, 191, 191, 191},
      {"an empty cell", "/Pattern cs /P0 scn", tiling(1, "0 0 0.05 0.05", 0.05, 0.05, ""), 72, 255, 255, 255},
      // Cells of 0.01 whose box spans 2e30: the period lies where the content is.
      {"a box of +-1e30", "/CS0 cs 1 0 0 /P0 scn",
       tiling(2, "-" + kHuge + " -" + kHuge + " " + kHuge + " " + kHuge, 0.01, 0.01, "0 0 0.005 0.005 re f"), 72, 255, 191, 191},
      {"a box of -1e30 to 5", "/CS0 cs 1 0 0 /P0 scn",
       tiling(2, "-" + kHuge + " -" + kHuge + " 5 5", 0.01, 0.01, "0 0 0.005 0.005 re f"), 150, 255, 191, 191},
  };
  TempDir dir;
  for (const AverageCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("pattern.pdf");
    testsupport::writeFile(path, patternPdf(c.fill, c.pattern));
    PageRenderer renderer(path, "", "");
    const platform::RgbImage image = renderer.render(1, c.dpi);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::None);
    EXPECT_EQ(image.width, 612 * c.dpi / 72);
    const std::vector<double> average = middleAverage(image);
    EXPECT_NEAR(average[0], c.red, 6);
    EXPECT_NEAR(average[1], c.green, 6);
    EXPECT_NEAR(average[2], c.blue, 6);
  }
}

struct StopCase {
  const char *name;
  std::string pdf;
  int dpi;
};

// Pages that would run for minutes: the page stops at the first answer of the cancel
// check, or when its time is up, and the next page is drawn as usual.
TEST(PageRenderer, APageStopsWithinItselfOnCancelAndAtItsTime) {
  const StopCase cases[] = {
      {"forms fanning out to 6 million page fills", fanOutPdf(4, 50), 72},
      // Cells of 2 pixels whose box is not their step: drawn one by one, 485,000 of them.
      {"a pattern drawn cell by cell", patternPdf("/Pattern cs /P0 scn", tiling(1, "0 0 0.8 0.8", 1, 1,
                                                                                   "0 g 0 0 0.5 0.5 re f")),
       144},
  };
  TempDir dir;
  const std::string plain = dir.file("plain.pdf");
  testsupport::TestPage bar;
  bar.content = "0 g 0 0 100 100 re f";
  testsupport::writeFile(plain, testsupport::buildPdf({bar}));
  for (const StopCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("slow.pdf");
    testsupport::writeFile(path, c.pdf);
    PageRenderer renderer(path, "", "");
    int asked = 0;
    renderer.setCancelCheck([&asked]() { return ++asked >= 3; });
    EXPECT_TRUE(renderer.render(1, c.dpi).empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::Cancelled);
    EXPECT_EQ(asked, 3);  // nothing asked once it answered

    renderer.setCancelCheck([]() { return false; });
    renderer.setWorkBound(0.2);
    EXPECT_TRUE(renderer.render(1, c.dpi).empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::WorkBound);
  }
  PageRenderer renderer(plain, "", "");
  renderer.setCancelCheck([]() { return false; });
  renderer.setWorkBound(0.2);
  const platform::RgbImage image = renderer.render(1, 72);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::None);
  EXPECT_EQ(renderer.lastWorkBound(), 0.2);
  EXPECT_LT(image.row(image.height - 2)[3], 60);
  // A page of more pixels than one bound covers gets its time for each such share.
  double w = 0, h = 0;
  ASSERT_TRUE(renderer.pageSize(1, w, h));
  renderer.render(1, 600);
  const double pixels = double(int(float(w) * 600.0f / 72.0f)) * int(float(h) * 600.0f / 72.0f);
  ASSERT_GT(pixels, PageRenderer::kBoundPixels);
  EXPECT_DOUBLE_EQ(renderer.lastWorkBound(), 0.2 * pixels / PageRenderer::kBoundPixels);
  EXPECT_TRUE(renderer.render(1, 100000).empty());
  EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::Refused);
}

}  // namespace
