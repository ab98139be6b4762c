// Pictures of paths within the drawing bounds: a picture costing more than a full drawing may
// is drawn with fewer pieces per curve, one costing too much even then is cut from the page
// raster (left out for Excel); the page's drawing time and the cancel check stop a long stroke.
#include <gtest/gtest.h>

#include "PicturesTestSupport.h"
#include "TestWorkClock.h"

using namespace picturetest;
using pdfcore::GfxPathRecord;

namespace {

// Sets the bounds for one test and puts the usual ones back.
class Bounds {
public:
  Bounds(double cost, double edges, double seconds = PictureWork::pageSeconds)
      : cost_(PictureWork::costBound), edges_(PictureWork::edgeBound), seconds_(PictureWork::pageSeconds) {
    PictureWork::costBound = cost;
    PictureWork::edgeBound = edges;
    PictureWork::pageSeconds = seconds;
  }
  ~Bounds() {
    PictureWork::costBound = cost_;
    PictureWork::edgeBound = edges_;
    PictureWork::pageSeconds = seconds_;
  }

private:
  double cost_, edges_, seconds_;
};

const double kUsualCost = PictureWork::costBound;
const double kUsualEdges = PictureWork::edgeBound;

// n curves scribbled over the box (x0, y0)-(x0 + 200, y0 + 200), each long enough to be
// flattened into 64 pieces in full: curve i runs from the last point through
// (3i, 5i) and (11i, 13i) to (17i, 19i), each modulo 200.
GfxPathRecord scribble(int kind, int n, double x0, double y0, int order, double width = 1) {
  std::vector<pdfcore::GfxPathSegment> segs;
  double lx = x0, ly = y0;
  auto at = [](int a, int i) { return static_cast<double>(a * i % 200); };
  for (int i = 1; i <= n; ++i) {
    const double ex = x0 + at(17, i), ey = y0 + at(19, i);
    segs.push_back(curve({lx, ly, x0 + at(3, i), y0 + at(5, i), x0 + at(11, i), y0 + at(13, i), ex, ey}));
    lx = ex;
    ly = ey;
  }
  return record(kind, segs, order, 0, 0, 255, width);
}

int inked(const platform::RgbaImage &img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += img.row(y)[4 * x + 3] > 0;
  return n;
}

struct BoundCase {
  const char *name;
  double cost, edges;  // the bounds
  int format;
  std::vector<std::string> files;
  int coarser, cut, leftOut;
  const char *note;
};

// One stroke of 200 curves: 12,800 pieces in full, 3,200 at the next detail level, 200 at
// the coarsest; each piece is a quad and a disc of 12 edges.
TEST(PicturesBound, AStrokePastTheBoundsIsDrawnCoarserOrCut) {
  const BoundCase cases[] = {
      {"within the bounds", kUsualCost, kUsualEdges, kFormatWord, {"GraphicCurveImg_.png"}, 0, 0, 0, ""},
      {"too many edges in full", 1e12, 50000, kFormatWord, {"GraphicCurveImg_.png"}, 1, 0, 0,
       "holds paths too costly to draw in full: 1 drawn coarser"},
      {"too many edges at every level", 1e12, 1000, kFormatWord, {"PageImgsub_.png"}, 0, 1, 0,
       "holds paths too costly to draw in full: 1 cut from the page raster"},
      {"too many scans at every level", 1000, 1e12, kFormatWord, {"PageImgsub_.png"}, 0, 1, 0,
       "holds paths too costly to draw in full: 1 cut from the page raster"},
      {"Excel embeds no cut", 1e12, 1000, kFormatExcel, {}, 0, 0, 1,
       "holds paths too costly to draw in full: 1 left out"},
  };
  for (const BoundCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Bounds bounds(c.cost, c.edges);
    PictureFixture f;
    f.settings.capturedPaths.push_back(scribble(0, 200, 100, 100, 7));
    platform::RgbImage page = raster(600, 600);
    paint(page, 0, 0, 600, 600, 10, 20, 30);
    PictureWork work;
    convertPagePaths(&f.settings, &f.model, 0, page, c.format, f.tempDir, &work);
    EXPECT_EQ(f.files(), c.files);
    EXPECT_EQ(work.coarser, c.coarser);
    EXPECT_EQ(work.cut, c.cut);
    EXPECT_EQ(work.leftOut, c.leftOut);
    EXPECT_EQ(work.note(), c.note);
    if (c.files.empty()) continue;
    ASSERT_EQ(f.page().images.size(), 1u);
    const ZQPdfImage &pic = *f.page().images[0];
    EXPECT_EQ(pic.id, 7);
    EXPECT_DOUBLE_EQ(pic.x, 100);
    EXPECT_DOUBLE_EQ(pic.width, 199);
    if (c.cut > 0) {  // the raster under the box, at its resolution
      EXPECT_EQ(pixel(platform::readImage(pic.pngPath), 5, 5), (Px{10, 20, 30}));
    }
  }
}

// Drawn coarser, a scribble of 20 curves covers about what it covers in full.
TEST(PicturesBound, ACoarserDrawingKeepsTheShape) {
  platform::RgbaImage pictures[2];
  const double edges[2] = {kUsualEdges, 5000};  // 1,281 points in full, 321 at the next level
  for (int k = 0; k < 2; ++k) {
    const Bounds bounds(1e12, edges[k]);
    PictureFixture f;
    f.settings.capturedPaths.push_back(scribble(0, 20, 100, 100, 0));
    convertPagePaths(&f.settings, &f.model, 0, raster(10, 10), kFormatWord, f.tempDir);
    ASSERT_EQ(f.page().images.size(), 1u);
    pictures[k] = platform::readImageRgba(f.page().images[0]->pngPath);
  }
  const platform::RgbaImage &full = pictures[0], &coarse = pictures[1];
  ASSERT_EQ(full.width, coarse.width);
  ASSERT_EQ(full.height, coarse.height);
  int both = 0;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) both += full.row(y)[4 * x + 3] > 0 && coarse.row(y)[4 * x + 3] > 0;
  EXPECT_NE(full.pixels, coarse.pixels);
  EXPECT_GT(inked(full), 2000);
  EXPECT_LT(inked(full), full.width * full.height * 8 / 10);
  EXPECT_GT(both, inked(full) * 8 / 10);
  EXPECT_GT(both, inked(coarse) * 8 / 10);
}

// A filled and stroked path is captured twice: the two make one group, cut as one picture
// with the first one's id.
TEST(PicturesBound, AGroupPastTheBoundsIsCutOnce) {
  const Bounds bounds(1000, kUsualEdges);
  PictureFixture f;
  f.settings.capturedPaths.push_back(scribble(4, 150, 100, 100, 3));
  f.settings.capturedPaths.push_back(scribble(4, 150, 100, 100, 4, 0.1));
  PictureWork work;
  convertPagePaths(&f.settings, &f.model, 0, raster(600, 600), kFormatWord, f.tempDir, &work);
  EXPECT_EQ(f.files(), std::vector<std::string>{"PageImgsub_.png"});
  ASSERT_EQ(f.page().images.size(), 1u);
  EXPECT_EQ(f.page().images[0]->id, 3);
  EXPECT_EQ(work.cut, 1);
  EXPECT_EQ(work.coarser + work.leftOut, 0);
}

// A filled path of straight edges is drawn by the raster pictures' pass: past the bounds it
// is cut too.
TEST(PicturesBound, AStraightFillPastTheBoundsIsCut) {
  GfxPathRecord zigzag;
  std::vector<pdfcore::GfxPathSegment> segs;
  for (int i = 0; i < 300; ++i)
    segs.push_back(line(100 + (i % 2) * 200, 100 + i * 0.5, 100 + ((i + 1) % 2) * 200, 100 + (i + 1) * 0.5));
  const struct {
    double cost;
    const char *file;
    int cut;
  } cases[] = {{kUsualCost, "GraphicFillImg_.png", 0}, {1000, "PageImgsub_.png", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const Bounds bounds(c.cost, kUsualEdges);
    PictureFixture f;
    f.settings.capturedPaths.push_back(record(2, segs, 5, 0, 128, 0));
    PictureWork work;
    exportPageImages(&f.settings, &f.model, 0, raster(600, 600), kFormatWord, f.tempDir, &work);
    EXPECT_EQ(f.files(), std::vector<std::string>{c.file});
    EXPECT_EQ(work.cut, c.cut);
  }
}

// Once the page's drawing time has run out, the picture being drawn and the ones after it
// are cut, and the note says why. The time is that of a clock moving a millisecond at each
// reading.
TEST(PicturesBound, PicturesPastThePageTimeAreCut) {
  testsupport::TestWorkClock clock(0.001);
  const Bounds bounds(kUsualCost, kUsualEdges, 1e-9);
  PictureFixture f;
  f.settings.capturedPaths.push_back(scribble(0, 200, 100, 100, 1));
  f.settings.capturedPaths.push_back(record(0, circle(450, 450, 20), 2));
  PictureWork work;
  convertPagePaths(&f.settings, &f.model, 0, raster(600, 600), kFormatWord, f.tempDir, &work);
  const std::vector<std::string> want = {"PageImgsub_(1).png", "PageImgsub_.png"};
  EXPECT_EQ(f.files(), want);
  EXPECT_TRUE(work.outOfTime);
  EXPECT_EQ(work.cut, 2);
  EXPECT_EQ(work.note(), "holds paths too costly to draw in full: 2 cut from the page raster (its 1e-09 s of "
                         "drawing ran out)");
  // A new page starts with the time and the counts afresh.
  PictureWork::pageSeconds = 60;
  work.startPage();
  EXPECT_EQ(work.note(), "");
  PictureFixture g;
  g.settings.capturedPaths.push_back(record(0, circle(450, 450, 20), 2));
  convertPagePaths(&g.settings, &g.model, 0, raster(600, 600), kFormatWord, g.tempDir, &work);
  EXPECT_EQ(g.files(), std::vector<std::string>{"GraphicCurveImg_.png"});
}

// A cancel while a long stroke is drawn ends the page's pictures there: the stroke is given
// up, nothing is cut for it and the paths after it are not drawn.
TEST(PicturesBound, CancelStopsALongStroke) {
  const struct {
    const char *name;
    int answersBeforeCancel;
  } cases[] = {{"before the stroke", 0}, {"inside it", 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PictureFixture f;
    f.settings.capturedPaths.push_back(scribble(0, 200, 100, 100, 1));
    f.settings.capturedPaths.push_back(record(0, circle(450, 450, 20), 2));
    PictureWork work;
    int asked = 0;
    work.cancelled = [&]() { return ++asked > c.answersBeforeCancel; };
    convertPagePaths(&f.settings, &f.model, 0, raster(600, 600), kFormatWord, f.tempDir, &work);
    EXPECT_TRUE(f.files().empty());
    EXPECT_TRUE(f.page().images.empty());
    EXPECT_EQ(asked, c.answersBeforeCancel + 1) << "nothing more is drawn once cancelled";
    EXPECT_EQ(work.note(), "");
  }
}

}  // namespace
