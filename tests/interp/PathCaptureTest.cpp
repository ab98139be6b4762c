// Path construction, painting kinds, the look-ahead flags and the capture records.
#include "InterpTestSupport.h"

using namespace interptest;

namespace {

// Runs content on a capturing device and returns the device.
struct CaptureRun {
  SettingsScope scope;
  RecordingDev dev;
  std::string err;
  CaptureRun(const std::string &content, bool capture = true, const std::string &res = "<< >>",
             const std::vector<std::string> &extra = {}) {
    dev.captureGraphics = capture ? 1 : 0;
    TestDoc doc(onePage(content, res, extra));
    err = runCapturing(doc, &dev);
  }
  std::vector<pdfcore::GfxPathRecord> &paths() { return scope.settings.capturedPaths; }
};

struct PaintCase {
  const char *op;
  const char *deviceCalls;  // recording calls in order, f = fill, e = eo fill, s = stroke
  int kind;
};

class PaintKinds : public testing::TestWithParam<PaintCase> {};

TEST_P(PaintKinds, KindCallsAndRecords) {
  const PaintCase &c = GetParam();
  CaptureRun run(std::string("10 10 m 50 10 l 50 50 l ") + c.op);
  std::string calls;
  for (const Call &call : run.dev.calls) {
    if (call.name == "fillAndRecord") calls += 'f';
    if (call.name == "eoFillAndRecord") calls += 'e';
    if (call.name == "strokeAndRecord") calls += 's';
  }
  EXPECT_EQ(calls, c.deviceCalls);
  ASSERT_EQ(run.paths().size(), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(run.paths()[i].kind, c.kind);
    EXPECT_EQ(run.paths()[i].order, int(i));
  }
  EXPECT_EQ(run.scope.settings.captureCounter, int(calls.size()));
  // Closing operators close the subpath: the last point returns to the first.
  const bool closes = c.kind == 1 || c.kind == 5 || c.kind == 7;
  ASSERT_FALSE(run.dev.lastPath.empty());
  EXPECT_EQ(run.dev.lastPath.size(), closes ? 4u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, PaintKinds,
                         testing::Values(PaintCase{"S", "s", 0}, PaintCase{"s", "s", 1}, PaintCase{"f", "f", 2},
                                         PaintCase{"F", "f", 2}, PaintCase{"f*", "e", 3}, PaintCase{"B", "fs", 4},
                                         PaintCase{"b", "fs", 5}, PaintCase{"B*", "es", 6},
                                         PaintCase{"b*", "es", 7}));

TEST(LookAhead, FlagsSeenByThePaintingCall) {
  struct Case {
    const char *content;
    double capturePaint;
    const char *rects;  // per subpath: 'r' drawn by "re"
  } cases[] = {
      {"0 0 10 10 re f", 1, "r"},
      {"0 0 10 10 re 1 w 0 g f", 1, "r"},
      // Each "re" marks its own subpath, whatever else the path holds or ends with.
      {"0 0 10 10 re 20 20 m 30 30 l f", 1, "r-"},
      {"10 10 m 20 20 l 0 0 5 5 re S", 1, "-r"},
      {"0 0 10 10 re 20 20 m 30 20 40 30 50 20 c 0 40 10 2 re h f", 1, "r-r"},
      // A segment added to the rectangle's own subpath ends it.
      {"0 0 10 10 re 20 20 l f", 1, "-"},
      {"0 0 10 10 re 20 20 30 30 40 40 c S", 1, "-"},
  };
  for (const Case &c : cases) {
    CaptureRun run(c.content);
    const Call *call = run.dev.first(std::string(c.content).back() == 'S' ? "strokeAndRecord" : "fillAndRecord");
    ASSERT_NE(call, nullptr) << c.content;
    EXPECT_EQ(call->v[1], c.capturePaint) << c.content;
    EXPECT_EQ(run.dev.lastRects, c.rects) << c.content;
  }
}

TEST(LookAhead, ClipAndEndPathPaintNothing) {
  CaptureRun run("0 0 10 10 re W n");
  EXPECT_TRUE(run.paths().empty());
  // The rectangle became the clip (device space of the upside-down page).
  const auto clips = run.dev.all("clip");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[1]->v, (std::vector<double>{0, 782, 10, 792}));
}

TEST(LookAhead, ClipFollowsTheFill) {
  CaptureRun run("0 0 10 10 re W f");
  std::string order;
  for (const Call &c : run.dev.calls)
    if (c.name == "fillAndRecord" || c.name == "clip") order += c.name == "clip" ? 'c' : 'f';
  EXPECT_EQ(order, "cfc");  // page crop clip, fill, then the pending clip
}

TEST(PathConstruction, CurrentPointRules) {
  CaptureRun run("5 5 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 10 10 re f");
  for (const char *msg : {"No current point in lineto\n", "No current point in curveto\n",
                          "No current point in curveto1\n", "No current point in curveto2\n",
                          "No current point in closepath\n"})
    EXPECT_NE(run.err.find(msg), std::string::npos) << msg;
  EXPECT_EQ(run.paths().size(), 1u);  // "re" needs no current point
}

TEST(PathConstruction, CurveShorthands) {
  CaptureRun v("0 0 m 10 10 20 0 v S");
  ASSERT_EQ(v.dev.lastPath.size(), 4u);
  EXPECT_EQ(v.dev.lastPath[1], (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(v.dev.lastPath[2], (std::vector<double>{10, 10, 1}));
  EXPECT_EQ(v.dev.lastPath[3], (std::vector<double>{20, 0, 0}));
  CaptureRun y("0 0 m 10 10 20 0 y S");
  ASSERT_EQ(y.dev.lastPath.size(), 4u);
  EXPECT_EQ(y.dev.lastPath[1], (std::vector<double>{10, 10, 1}));
  EXPECT_EQ(y.dev.lastPath[2], (std::vector<double>{20, 0, 1}));
}

// A path stops growing at its bound, with one message; the path after it starts afresh.
TEST(PathConstruction, AVeryLongPathIsCutAtItsBound) {
  const size_t most = pdfcore::GfxInterpreter::maxPathPoints;
  std::string content = "0 0 m\n";
  content.reserve(most * 12);
  for (size_t i = 0; i < most + 100; ++i) content += (i % 2 ? "0 " : "9 ") + std::to_string(i % 700) + " l\n";
  content += "5 5 m 1 2 3 4 5 6 c 7 8 l 0 0 1 1 re S 0 0 m 1 1 l S";
  CaptureRun run(content);
  EXPECT_EQ(run.dev.pathSizes, (std::vector<size_t>{most, 2}));
  size_t told = 0;
  for (size_t at = run.err.find("the rest of it is dropped"); at != std::string::npos;
       at = run.err.find("the rest of it is dropped", at + 1))
    ++told;
  EXPECT_EQ(told, 1u);
}

TEST(Painting, PendingMoveOrNoPath) {
  // "m S": nothing painted and the path is gone, so the "l" after has no current point.
  CaptureRun run("10 10 m S 20 20 l S");
  EXPECT_EQ(run.dev.count("strokeAndRecord"), 0);
  EXPECT_NE(run.err.find("No current point in lineto"), std::string::npos);
  // "S" with no path at all keeps a pending clip pending.
  CaptureRun clip("W S 0 0 10 10 re n");
  EXPECT_EQ(clip.dev.count("clip"), 2);
}

TEST(Painting, FillStrokeRecordsAreConsecutive) {
  CaptureRun run("0 0 100 50 re f 0 0 10 10 re B");
  ASSERT_EQ(run.paths().size(), 3u);
  EXPECT_EQ(run.paths()[1].kind, 4);
  EXPECT_EQ(run.paths()[2].kind, 4);
  EXPECT_EQ(run.paths()[1].order, 1);
  EXPECT_EQ(run.paths()[2].order, 2);
}

TEST(Painting, TextPassCapturesNothing) {
  CaptureRun run("0 0 10 10 re B 0 0 m 5 5 l S", false);
  EXPECT_EQ(run.dev.count("fillAndRecord"), 1);
  EXPECT_EQ(run.dev.count("strokeAndRecord"), 2);
  EXPECT_TRUE(run.paths().empty());
  EXPECT_EQ(run.scope.settings.captureCounter, 0);
}

TEST(Painting, DeclinedStrokeIsDropped) {
  SettingsScope scope;
  RecordingDev dev;
  dev.captureGraphics = 1;
  dev.declineStrokes = true;
  TestDoc doc(onePage("0 0 m 50 0 l S 0 0 10 10 re f"));
  doc.run(&dev);
  ASSERT_EQ(scope.settings.capturedPaths.size(), 1u);
  EXPECT_EQ(scope.settings.capturedPaths[0].kind, 2);
  EXPECT_EQ(scope.settings.capturedPaths[0].order, 0);
}

// A tiling pattern whose 10 x 10 cell fills a 5 x 5 square.
const std::string tilingRes = "<< /Pattern << /P1 5 0 R >> >>";
std::vector<std::string> tilingObjs(const std::string &cell = "0 0 5 5 re f", const std::string &steps = "/XStep 10 /YStep 10") {
  return {streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] " + steps + " /Resources << >>",
                    cell)};
}

TEST(PatternFill, TilingCellsAreCapturedNotTheFill) {
  CaptureRun run("/Pattern cs /P1 scn 0 0 30 20 re f", true, tilingRes, tilingObjs());
  ASSERT_EQ(run.paths().size(), 6u);  // 3 x 2 cells, one record each
  for (const auto &p : run.paths()) EXPECT_EQ(p.kind, 2);
}

TEST(PatternFill, FillStrokeWithPatternKeepsOnlyTheStrokeRecord) {
  CaptureRun run("/Pattern cs /P1 scn 0 0 30 20 re B", true, tilingRes, tilingObjs());
  ASSERT_EQ(run.paths().size(), 7u);
  EXPECT_EQ(run.paths().back().kind, 4);
  EXPECT_EQ(run.paths().back().order, 6);
  // The stroke still sees the rectangle.
  EXPECT_EQ(run.dev.lastPath.size(), 5u);
}

TEST(PatternFill, TextDeviceSkipsPatternFills) {
  SettingsScope scope;
  RecordingDev dev;
  dev.nonText = false;
  TestDoc doc(onePage("/Pattern cs /P1 scn 0 0 30 20 re f", tilingRes, tilingObjs()));
  doc.run(&dev);
  EXPECT_EQ(dev.count("fillAndRecord"), 0);
}

// A device that keeps only the text runs a pattern's cells while they show text: all of
// them when they do, one when they do not.
TEST(PatternFill, TextOnlyDeviceRunsCellsWhileTheyShowText) {
  struct Case {
    const char *cell;
    int fills, chars;
  } cases[] = {
      {"0 0 5 5 re f", 1, 0},
      {"0 0 5 5 re f BT /F1 4 Tf 1 1 Td (x) Tj ET", 6, 6},
  };
  for (const Case &c : cases) {
    SettingsScope scope;
    RecordingDev dev;
    dev.graphics = false;
    const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    TestDoc doc(onePage("/Pattern cs /P1 scn 0 0 30 20 re f BT /F1 12 Tf 0 50 Td (after) Tj ET",
                        "<< /Pattern << /P1 5 0 R >> " + font + " >>",
                        {streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                   "/Resources << " + font + " >>",
                                   c.cell)}));
    doc.run(&dev);
    EXPECT_EQ(dev.count("fillAndRecord"), c.fills) << c.cell;
    EXPECT_EQ(dev.count("drawChar"), c.chars + 5) << c.cell;  // and "after"
  }
  // The ActualText cell counts as text: every cell runs.
  SettingsScope scope;
  RecordingDev dev;
  dev.graphics = false;
  TestDoc doc(onePage("/Pattern cs /P1 scn 0 0 30 20 re f", tilingRes,
                      tilingObjs("/Span << /ActualText (y) >> BDC 0 0 5 5 re f EMC")));
  doc.run(&dev);
  EXPECT_EQ(dev.count("fillAndRecord"), 6);
}

// Past the page's budget paths are still painted, not captured.
TEST(PathCapture, CapturedPathsOfAPageAreBounded) {
  std::string content;
  const size_t n = pdfcore::GfxInterpreter::maxCapturedPaths + 10;
  for (size_t i = 0; i < n; ++i) content += "0 0 1 1 re f\n";
  CaptureRun run(content);
  EXPECT_EQ(run.dev.count("fillAndRecord"), static_cast<int>(n));
  EXPECT_EQ(run.paths().size(), pdfcore::GfxInterpreter::maxCapturedPaths);
  EXPECT_EQ(run.paths().back().order, static_cast<int>(pdfcore::GfxInterpreter::maxCapturedPaths) - 1);
}

TEST(PatternFill, BadStepsAndSelfFillingCellsAreBounded) {
  CaptureRun zero("/Pattern cs /P1 scn 0 0 30 20 re f", true, tilingRes, tilingObjs("0 0 5 5 re f", "/XStep 0 /YStep 10"));
  EXPECT_NE(zero.err.find("Bad tiling pattern step"), std::string::npos);
  EXPECT_TRUE(zero.paths().empty());

  // The cell fills with its own pattern: the nested fill is refused, the cells still run.
  CaptureRun self("/Pattern cs /P1 scn 0 0 30 20 re f", true, "<< /Pattern << /P1 5 0 R >> >>",
                  {streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                             "/Resources << /Pattern << /P1 5 0 R >> >>",
                             "/Pattern cs /P1 scn 0 0 5 5 re f 0 0 2 2 re S")});
  EXPECT_EQ(self.dev.count("strokeAndRecord"), 6);
}

// A fill needing more cells than a page may run (42 million of 0.01 pt) is painted once,
// in the colour one period shows on white, and captured as that one fill; a cell that
// paints nothing paints nothing. A device keeping only the text runs none of them.
TEST(PatternFill, FillsPastTheCellBoundArePaintedInTheirAverageColour) {
  struct Case {
    const char *cell;
    const char *bbox;
    int fills;
    double red, green, blue;
  } cases[] = {
      {"0 0 5 5 re f", "0 0 10 10", 1, 0, 0, 0},  // boxes far wider than the step cover it all
      {"1 0 0 rg 0 0 0.005 0.01 re f", "0 0 0.01 0.01", 1, 1, 0.5, 0.5},
      {"0 0 1 rg 0 0 0.005 0.005 re f", "0 0 0.01 0.01", 1, 0.75, 0.75, 1},
      {"", "0 0 0.01 0.01", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cell);
    const std::vector<std::string> pattern = {
        streamObj(std::string("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [") + c.bbox +
                      "] /XStep 0.01 /YStep 0.01 /Resources << >>",
                  c.cell)};
    SettingsScope scope;
    RecordingDev dev;
    dev.captureGraphics = 1;
    dev.logUpdates = true;
    TestDoc doc(onePage("/Pattern cs /P1 scn 0 0 600 700 re f", tilingRes, pattern));
    const std::string err = runCapturing(doc, &dev);
    EXPECT_EQ(err.find("Too many tiling pattern cells"), std::string::npos);
    ASSERT_EQ(dev.count("fillAndRecord"), c.fills);
    ASSERT_EQ(scope.settings.capturedPaths.size(), static_cast<size_t>(c.fills));
    if (c.fills == 0) continue;
    EXPECT_EQ(scope.settings.capturedPaths[0].kind, 2);
    // The pattern's own path, the page-sized rectangle.
    ASSERT_GE(dev.lastPath.size(), 4u);
    EXPECT_EQ(dev.lastPath[2][0], 600);
    EXPECT_EQ(dev.lastPath[2][1], 700);
    const std::vector<const Call *> colours = dev.all("updateFillColor");
    ASSERT_FALSE(colours.empty());
    const std::vector<double> &last = colours.back()->v;
    EXPECT_NEAR(last[0] / 65536, c.red, 0.02);
    EXPECT_NEAR(last[1] / 65536, c.green, 0.02);
    EXPECT_NEAR(last[2] / 65536, c.blue, 0.02);
  }

  SettingsScope scope;
  RecordingDev textOnly;
  textOnly.graphics = false;
  TestDoc doc(onePage("/Pattern cs /P1 scn 0 0 600 700 re f", tilingRes,
                      tilingObjs("0 0 5 5 re f", "/XStep 0.01 /YStep 0.01")));
  const std::string err = runCapturing(doc, &textOnly);
  EXPECT_NE(err.find("Too many tiling pattern cells"), std::string::npos);
  EXPECT_EQ(textOnly.count("fillAndRecord"), 0);
}

// A letter page under a 1 pt cell every 2 pt (121,176 cells), then a form: the cells have a
// budget of their own, so the form still runs.
TEST(PatternFill, FineBackgroundDoesNotStarveLaterForms) {
  CaptureRun run("/Pattern cs /P1 scn 0 0 612 792 re f /Fm Do", false,
                 "<< /Pattern << /P1 5 0 R >> /XObject << /Fm 6 0 R >> >>",
                 {streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2 "
                            "/Resources << >>",
                            "0 0 1 1 re f"),
                  streamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "100 100 m 200 100 l S")});
  EXPECT_EQ(run.dev.count("fillAndRecord"), 306 * 396);
  EXPECT_EQ(run.dev.count("strokeAndRecord"), 1);
  EXPECT_EQ(run.err, "");
}

// Patterns whose cells fill with the next pattern, 100 cells each, seven deep: stopped by the
// page's cell budget, reported once; forms outside the cells still run.
TEST(PatternFill, NestedPatternsFanningOutAreStopped) {
  std::string pageRes = "<< /Pattern << /P1 5 0 R >> /XObject << /Fm 12 0 R >> >>";
  std::vector<std::string> objs;
  for (int i = 0; i < 7; ++i) {
    const std::string next = std::to_string(6 + i);
    const std::string cell = i < 6 ? "/Pattern cs /P scn 0 0 10 10 re f" : "0 0 1 1 re f";
    objs.push_back(streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 1 /YStep 1 "
                             "/Matrix [0.1 0 0 0.1 0 0] /Resources << /Pattern << /P " + next + " 0 R >> >>",
                             cell));
  }
  objs.push_back(streamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "100 100 m 200 100 l S"));
  CaptureRun run("/Pattern cs /P1 scn 0 0 10 10 re f /Fm Do", false, pageRes, objs);
  EXPECT_LE(run.dev.count("fillAndRecord"), pdfcore::GfxInterpreter::maxCellRuns);
  const std::string message = "Too many tiling pattern cells on the page";
  EXPECT_NE(run.err.find(message), std::string::npos);
  EXPECT_EQ(run.err.find(message), run.err.rfind(message));
  EXPECT_EQ(run.dev.count("strokeAndRecord"), 1);
}

}  // namespace
