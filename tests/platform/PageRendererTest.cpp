// Page images through poppler's renderer: tiling patterns whose period is finer than a
// device pixel come out as their average colour, and a page stops within itself when the
// cancel check answers true or its time is up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PageRenderer.h"
#include "TestSupport.h"
#include "TestWorkClock.h"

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
// check, or when its time is up, and the next page is drawn as usual. The time is that of
// a clock moving 20 ms at each reading: 0.2 s is up at the tenth.
TEST(PageRenderer, APageStopsWithinItselfOnCancelAndAtItsTime) {
  const StopCase cases[] = {
      {"forms fanning out to 6 million page fills", fanOutPdf(4, 50), 72},
      // Cells of 2 pixels whose box is not their step: drawn one by one, 485,000 of them.
      {"a pattern drawn cell by cell", patternPdf("/Pattern cs /P0 scn", tiling(1, "0 0 0.8 0.8", 1, 1,
                                                                                   "0 g 0 0 0.5 0.5 re f")),
       144},
  };
  testsupport::TestWorkClock clock(0.02);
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
    const long readings = clock.readings();
    EXPECT_TRUE(renderer.render(1, c.dpi).empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::WorkBound);
    EXPECT_NEAR(clock.readings() - readings, 11, 1);  // its deadline, ten readings and no more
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

// Outside tests the time is the steady clock's: a page of hours of work stops at 0.2 s.
TEST(PageRenderer, TheWorkBoundRunsOnTheSteadyClock) {
  const testsupport::WorkClockScope steady(nullptr);
  TempDir dir;
  const std::string path = dir.file("slow.pdf");
  testsupport::writeFile(path, fanOutPdf(4, 50));
  PageRenderer renderer(path, "", "");
  renderer.setWorkBound(0.2);
  EXPECT_TRUE(renderer.render(1, 72).empty());
  EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::WorkBound);
}

// n segments joining points spread over the page, 0.1 pt wide, in one path; `paint` ends it.
std::string longPath(int n, const std::string &paint) {
  std::string content = "0.1 w 0 0 1 RG 0 0 1 rg 36 36 m\n";
  unsigned seed = 7;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = 36 + static_cast<int>(seed >> 8) % 540;
    seed = seed * 1103515245u + 12345u;
    content += std::to_string(x) + " " + std::to_string(36 + static_cast<int>(seed >> 8) % 720) + " l\n";
  }
  return content + paint;
}

// One operator may ask for more than a page may take: a fill or clip of a path that would
// take more memory than a page may stops the page, with its time far from up (the clock
// stands still).
TEST(PageRenderer, OneLongPathStaysWithinThePageBounds) {
  const struct {
    const char *name;
    std::string content;
  } cases[] = {
      {"a fill of 30,000 edges across the page", longPath(30000, "f")},
      {"a clip by them", longPath(30000, "W n 0 0 612 792 re f")},
      {"a line of 9 million dashes", "[0.0001] 0 d 0 g 6 6 m 606 706 l S"},
  };
  testsupport::TestWorkClock still;
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestPage page;
    page.content = c.content;
    const std::string path = dir.file("long.pdf");
    testsupport::writeFile(path, testsupport::buildPdf({page}));
    PageRenderer renderer(path, "", "");
    renderer.setWorkBound(0.5);
    EXPECT_TRUE(renderer.render(1, 72).empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::PathBound);
  }
}

// Strokes are drawn with the dash pattern the page model keeps: a phase at the exact
// remainder of its period, and an array of 100,000 lengths as its mean dash and gap.
TEST(PageRenderer, DashesAreDrawnAsThePageModelKeepsThem) {
  TempDir dir;
  auto render = [&dir](const std::string &dash) {
    testsupport::TestPage page;
    page.content = "4 w 0 G " + dash + " d 50 400 m 550 400 l 300 100 m 300 700 l S";
    const std::string path = dir.file("dashes.pdf");
    testsupport::writeFile(path, testsupport::buildPdf({page}));
    PageRenderer renderer(path, "", "");
    return renderer.render(1, 72).pixels;
  };
  std::string alternating = "[";
  for (int i = 0; i < 100000; ++i) alternating += i % 2 ? "20 " : "10 ";
  alternating += "]";
  const struct {
    std::string dash, same;
  } cases[] = {
      {"[10 20] 1000000000000000000", "[10 20] 10"},  // 10^18, a 64-bit integer
      {"[10 20] -1000000000000000000", "[10 20] 20"},
      {alternating + " 0", "[10 20] 0"},
  };
  for (const auto &c : cases) {
    const std::vector<uint8_t> drawn = render(c.dash), same = render(c.same);
    ASSERT_FALSE(drawn.empty()) << c.same;
    EXPECT_TRUE(drawn == same) << c.same;
  }
  EXPECT_FALSE(render("[10 20] 0") == render("[10 20] 10"));
}

// A long stroke is drawn in pieces that each look at the page's time. The clock stands
// still for the readings of the page with the path left unpainted, and the next reading
// finds the time up: only a piece of the stroke can make it.
TEST(PageRenderer, ALongStrokeLooksAtThePageTimeBetweenItsPieces) {
  testsupport::TestWorkClock clock;
  TempDir dir;
  auto render = [&dir](const std::string &paint) {
    testsupport::TestPage page;
    page.content = longPath(100000, paint);
    const std::string path = dir.file(paint + ".pdf");
    testsupport::writeFile(path, testsupport::buildPdf({page}));
    PageRenderer renderer(path, "", "");
    renderer.setWorkBound(0.5);
    renderer.render(1, 72);
    return renderer.lastStop();
  };
  ASSERT_EQ(render("n"), PageRenderer::Stop::None);
  clock.leapAfter(clock.readings());
  EXPECT_EQ(render("S"), PageRenderer::Stop::WorkBound);
}

// A stroke long enough to be drawn in pieces comes out whole: 290 upright lines joined
// alternately at the top and the bottom, every one of them inked.
TEST(PageRenderer, AStrokeDrawnInPiecesIsWhole) {
  testsupport::TestPage page;
  page.content = "1 w 0 g 20 20 m\n";
  for (int i = 0; i < 290; ++i) {
    const int x = 20 + 2 * i, y = i % 2 ? 20 : 770;
    page.content += std::to_string(x) + " " + std::to_string(y) + " l " + std::to_string(x + 2) + " " +
                    std::to_string(y) + " l\n";
  }
  page.content += "S";
  TempDir dir;
  const std::string path = dir.file("zigzag.pdf");
  testsupport::writeFile(path, testsupport::buildPdf({page}));
  PageRenderer renderer(path, "", "");
  renderer.setWorkBound(0);  // the outcome is looked at here, not the time
  const int dpi = 150;  // its cost there is more than one piece's
  const platform::RgbImage image = renderer.render(1, dpi);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::None);
  const double scale = dpi / 72.0;
  int missing = 0;
  for (int y : {30, 200, 400, 600, 760}) {
    const unsigned char *row = image.row(static_cast<int>((792 - y) * scale));
    for (int i = 0; i < 290; ++i) {
      const int x = static_cast<int>(std::lround((20 + 2 * i) * scale));
      int darkest = 255;
      for (int dx = -2; dx <= 2; ++dx) darkest = std::min<int>(darkest, row[(x + dx) * 3]);
      if (darkest > 100) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

// n curves spread over a 200 pt square, curve i ending at (17i mod 180, 19i mod 190), from
// its corner on.
std::string wideCurves(int n) {
  std::string content = "0 0 m\n";
  for (int i = 1; i <= n; ++i)
    content += std::to_string(3 * i % 180) + " " + std::to_string(5 * i % 190) + " " + std::to_string(11 * i % 180) +
               " " + std::to_string(13 * i % 190) + " " + std::to_string(17 * i % 180) + " " +
               std::to_string(19 * i % 190) + " c\n";
  return content;
}

platform::RgbImage renderSquare(const std::string &content, int dpi = 72) {
  testsupport::TestPage page;
  page.width = page.height = 200;
  page.content = content;
  TempDir dir;
  const std::string path = dir.file("square.pdf");
  testsupport::writeFile(path, testsupport::buildPdf({page}));
  PageRenderer renderer(path, "", "");
  renderer.setWorkBound(0);  // the outcome is looked at here, not the time
  platform::RgbImage image = renderer.render(1, dpi);
  EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::None);
  return image;
}

// A line wider than the page over curves all across it paints what a fill of the page
// paints, through whatever clip there is; where it does not reach the whole page it is
// drawn as it is.
TEST(PageRenderer, AStrokeWiderThanThePagePaintsItsClip) {
  const struct {
    const char *name;
    std::string clip;
  } cases[] = {{"the page", ""}, {"a triangle", "20 20 m 180 30 l 40 170 l W n\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const platform::RgbImage stroked = renderSquare(c.clip + "0 0 1 RG 100000 w\n" + wideCurves(60) + "S");
    const platform::RgbImage filled = renderSquare(c.clip + "0 0 1 rg 0 0 200 200 re f");
    ASSERT_FALSE(stroked.empty());
    EXPECT_TRUE(stroked.pixels == filled.pixels);
  }
  const platform::RgbImage band = renderSquare("0 0 1 RG 100000 w 100 100 m 110 100 l S");
  ASSERT_FALSE(band.empty());
  EXPECT_EQ(band.row(10)[105 * 3], 0);
  EXPECT_EQ(band.row(10)[90 * 3], 255);
  EXPECT_EQ(band.row(190)[120 * 3], 255);
}

// A line across the page paints all of it in its colour however wide it is: past about
// 2e9 pt the outline poppler would make of it runs off what its scanner holds in an int.
TEST(PageRenderer, ALineWiderThanThePagePaintsItAtAnyWidth) {
  const platform::RgbImage filled = renderSquare("0 0 1 rg 0 0 200 200 re f");
  for (const char *cap : {"0", "1", "2"}) {
    for (const std::string &width : {std::string("100000"), std::string("1000000000"), std::string("2000000000"),
                                     std::string("400000000000"), kHuge}) {
      SCOPED_TRACE(std::string("cap ") + cap + ", width " + width);
      const platform::RgbImage stroked =
          renderSquare(std::string(cap) + " J 0 0 1 RG " + width + " w 0 0 m 200 200 l S");
      ASSERT_FALSE(stroked.empty());
      EXPECT_TRUE(stroked.pixels == filled.pixels);
    }
  }
}

// A dashed line wider than the page cannot be painted as the page: it is drawn in pieces
// the cancel check is asked between. The check answers true from its first question past
// those a narrow line of the same page asks.
TEST(PageRenderer, CancelTakesHoldInsideAWideDashedStroke) {
  TempDir dir;
  auto askedFor = [&dir](const std::string &width, int cancelPast, PageRenderer::Stop *stop) {
    testsupport::TestPage page;
    page.width = page.height = 200;
    page.content = "0 0 1 RG " + width + " w [3 3] 0 d\n" + wideCurves(50) + "S";
    const std::string path = dir.file("dashed" + width + ".pdf");
    testsupport::writeFile(path, testsupport::buildPdf({page}));
    PageRenderer renderer(path, "", "");
    renderer.setWorkBound(0);
    int asked = 0;
    renderer.setCancelCheck([&asked, cancelPast]() { return ++asked > cancelPast; });
    renderer.render(1, 72);
    *stop = renderer.lastStop();
    return asked;
  };
  PageRenderer::Stop stop;
  const int narrow = askedFor("1", 1000000, &stop);
  EXPECT_EQ(stop, PageRenderer::Stop::None);
  askedFor("100000", narrow, &stop);
  EXPECT_EQ(stop, PageRenderer::Stop::Cancelled);
}

// Under a skewed, stretched, mirrored or nearly singular matrix a round pen is drawn as an
// ellipse far longer one way than the square root of the matrix's determinant says: a
// line 100,000 pt wide there is drawn in pieces the cancel check is asked between, however
// narrow the matrix squeezes it the other way. An upright line 1 pt wide over the same
// curves is drawn at once, with the check asked between operators alone.
TEST(PageRenderer, AWideStrokeUnderASkewedMatrixIsDrawnInPieces) {
  const struct {
    const char *name;
    const char *matrix;
  } cases[] = {
      {"skewed", "1 1 1 1.000000001 0 0"},
      {"stretched one way", "1000 0 0 0.000000000001 -90000 100"},
      {"mirrored", "-1 1 -1 1.000000001 200 0"},
      {"nearly singular", "1 2 0.5 1.000000001 0 0"},
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto asked = [&](const std::string &matrix, const std::string &width, int cancelPast, PageRenderer::Stop *stop) {
      testsupport::TestPage page;
      page.width = page.height = 200;
      page.content = "q " + matrix + " cm 0 0 1 RG " + width + " w\n" + wideCurves(60) + "S Q";
      const std::string path = dir.file("skewed" + width + ".pdf");
      testsupport::writeFile(path, testsupport::buildPdf({page}));
      PageRenderer renderer(path, "", "");
      renderer.setWorkBound(0);
      int count = 0;
      renderer.setCancelCheck([&count, cancelPast]() { return ++count > cancelPast; });
      renderer.render(1, 72);
      *stop = renderer.lastStop();
      return count;
    };
    PageRenderer::Stop stop;
    const int narrow = asked("1 0 0 1 0 0", "1", 1000000, &stop);
    EXPECT_EQ(stop, PageRenderer::Stop::None);
    const int wide = asked(c.matrix, "100000", 1000000, &stop);
    EXPECT_EQ(stop, PageRenderer::Stop::None);
    EXPECT_GT(wide, narrow + 1);
    asked(c.matrix, "100000", narrow, &stop);
    EXPECT_EQ(stop, PageRenderer::Stop::Cancelled);
  }
}

// A page whose size in pixels is past what an int holds is refused, not cast.
TEST(PageRenderer, APageTooWideForAnIntIsRefused) {
  testsupport::TestPage page;
  page.width = 1234.5;
  page.content = "0 g 0 0 100 100 re f";
  std::string pdf = testsupport::buildPdf({page});
  const size_t at = pdf.find("1234.5");
  ASSERT_NE(at, std::string::npos);
  pdf.replace(at, 6, "2147483647");  // the offsets after it move: poppler rebuilds them
  TempDir dir;
  const std::string path = dir.file("wide.pdf");
  testsupport::writeFile(path, pdf);
  PageRenderer renderer(path, "", "");
  for (int dpi : {72, 600}) {
    EXPECT_TRUE(renderer.render(1, dpi, 1LL << 62).empty());
    EXPECT_EQ(renderer.lastStop(), PageRenderer::Stop::Refused);
  }
}

}  // namespace
