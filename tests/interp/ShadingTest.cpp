// The shading operator, shading patterns and the shading fills.
#include "InterpTestSupport.h"

using namespace interptest;

namespace {

// redToBlue is a type 2 function with exponent 1, so the colour moves linearly from C0 to C1 over
// [0 1]. flatRed uses the same end colour twice, so its shading never changes colour.
const std::string redToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
const std::string flatRed = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>";

// Runs one page on a RecordingDev with graphics capture on, and keeps the interpreter's error
// text. scope is declared first, so it is built before the run and outlives dev.
struct ShadingRun {
  SettingsScope scope;
  RecordingDev dev;
  std::string err;
  // With asPattern, the page's /P names a type 2 pattern (object 5) that points at the shading
  // (object 6). Otherwise /Sh names the shading directly as object 5. The extra objects are
  // numbered from 5 in order.
  ShadingRun(const std::string &content, const std::string &shading, bool asPattern = false) {
    dev.captureGraphics = 1;
    const std::string res = asPattern ? "<< /Pattern << /P 5 0 R >> >>" : "<< /Shading << /Sh 5 0 R >> >>";
    std::vector<std::string> objs;
    if (asPattern)
      objs = {"<< /PatternType 2 /Shading 6 0 R >>", shading};
    else
      objs = {shading};
    TestDoc doc(onePage(content, res, objs));
    err = runCapturing(doc, &dev);
  }
  // The records live in the scope's settings, so the returned reference is valid only while this
  // ShadingRun exists.
  std::vector<pdfcore::GfxPathRecord> &paths() { return scope.settings.capturedPaths; }
};

// Coords [0 0 100 0] give a horizontal axis from x 0 to x 100. Callers pass "" as more to drop the
// default BBox.
std::string axial(const std::string &func, const std::string &more = "/BBox [0 0 100 100]") {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] " + func + " " + more + " >>";
}

// The shading yields one captured record of kind 3. Its segments come in groups of four, each
// group a band outline with indices numbered on from 1 (1 to 4, then 5 to 8), and the device gets
// one fillAndRecord per band.
TEST(AxialShading, OneRecordWithBandOutlines) {
  ShadingRun run("/Sh sh", axial(redToBlue));
  ASSERT_EQ(run.paths().size(), 1u);
  const auto &r = run.paths()[0];
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.shadingKind, 3);
  ASSERT_GT(r.segmentGroups.size(), 2u);
  EXPECT_EQ(r.segments.size(), 4 * r.segmentGroups.size());
  EXPECT_EQ(r.segmentGroups[0], (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(r.segmentGroups[1], (std::vector<int>{5, 6, 7, 8}));
  for (const auto &s : r.segments) EXPECT_EQ(s.kind, 0);
  // Bands run from x 0 to x 100, scaled by captureScale (0.72 while unset).
  EXPECT_NEAR(r.segments.front().x0, 0, 1e-9);
  // size() - 4 + 2 is the third segment of the last band, whose x0 is the axis end: 100 * 0.72 =
  // 72.
  EXPECT_NEAR(r.segments[r.segments.size() - 4 + 2].x0, 100 * 0.72, 1e-6);
  EXPECT_EQ(run.dev.count("fillAndRecord"), int(r.segmentGroups.size()));
}

TEST(AxialShading, FlatColourStillSplitsOnce) {
  ShadingRun run("/Sh sh", axial(flatRed));
  ASSERT_EQ(run.paths().size(), 1u);
  // 8 segments is two bands of four, so even a one-colour axis is split into more than one band.
  EXPECT_EQ(run.paths()[0].segments.size(), 8u);
}

TEST(AxialShading, ZeroAxisIsReportedAndSkipped) {
  // Equal start and end points give an axis of length zero, which is reported and produces no
  // record.
  ShadingRun run("/Sh sh", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [5 5 5 5] " + redToBlue + " >>");
  EXPECT_NE(run.err.find("Axial shading with zero extent"), std::string::npos);
  EXPECT_TRUE(run.paths().empty());
}

TEST(AxialShading, AsPatternDependsOnTheCurrentPoint) {
  // Without a BBox, a pattern fill of a rectangle starting at x -10 produces no record and no band
  // fills. The same rectangle starting at x 10 produces one shading record.
  ShadingRun neg("/Pattern cs /P scn -10 0 50 50 re f", axial(redToBlue, ""), true);
  EXPECT_TRUE(neg.paths().empty());
  EXPECT_EQ(neg.dev.count("fillAndRecord"), 0);
  ShadingRun pos("/Pattern cs /P scn 10 0 50 50 re f", axial(redToBlue, ""), true);
  ASSERT_EQ(pos.paths().size(), 1u);
  EXPECT_EQ(pos.paths()[0].kind, 3);
}

TEST(Shading, PathAndFlagsAreRestored) {
  // The path built before sh must still be current after it: the stroke after sh gets the
  // two-element path.
  ShadingRun run("10 10 m 20 20 l /Sh sh S", axial(redToBlue));
  const Call *stroke = run.dev.first("strokeAndRecord");
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(run.dev.lastPath.size(), 2u);
  // v[3] is 0 on the ordinary stroke but 1 on the band fills. v[1] is 1 on the band fills.
  EXPECT_EQ(stroke->v[3], 0);  // inShadingFill
  const Call *fill = run.dev.first("fillAndRecord");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->v[3], 1);
  EXPECT_EQ(fill->v[1], 1);  // capturePaint set for "sh"
  ASSERT_EQ(run.paths().size(), 2u);
  // The stroke adds a second record of kind 0 after the shading's record.
  EXPECT_EQ(run.paths()[1].kind, 0);
}

TEST(RadialShading, OneRecordOfRings) {
  // Both circles share the centre 50 50, with radii 0 and 40. The rings are drawn with several
  // even-odd fills and captured as one record with shadingKind 1.
  ShadingRun run("/Sh sh", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] " + redToBlue +
                               " /Extend [true true] >>");
  ASSERT_EQ(run.paths().size(), 1u);
  EXPECT_EQ(run.paths()[0].kind, 3);
  EXPECT_EQ(run.paths()[0].shadingKind, 1);
  EXPECT_GT(run.dev.count("eoFillAndRecord"), 1);
  // Same centre and same radius gives zero extent, which is reported with no record.
  ShadingRun zero("/Sh sh", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 5 50 50 5] " + redToBlue + " >>");
  EXPECT_NE(zero.err.find("Radial shading with zero extent"), std::string::npos);
  EXPECT_TRUE(zero.paths().empty());
}

TEST(MeshShadings, PaintWithPlainFillsAndNoRecord) {
  // Function-based: 4^k rectangles, at most 4^6.
  ShadingRun func("/Sh sh", "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] "
                            "/Matrix [100 0 0 100 0 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>");
  // The Matrix maps the unit domain onto 100 x 100. The fill count must lie between 4 and 4^6 =
  // 4096.
  EXPECT_GT(func.dev.count("fill"), 4);
  EXPECT_LE(func.dev.count("fill"), 4096);
  EXPECT_TRUE(func.paths().empty());

  // Free-form triangles: one triangle, black to white corners, subdivided to depth 4.
  const std::string tri = std::string("\x00\x00\x00\x00", 4) + std::string("\x00\xff\x00\xff", 4) +
                          std::string("\x00\x00\xff\x80", 4);
  ShadingRun gouraud("/Sh sh", streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                         "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]",
                                         tri));
  // Subdividing each triangle into four, four times over, gives 4^4 = 256 fills.
  EXPECT_EQ(gouraud.dev.count("fill"), 256);
  EXPECT_TRUE(gouraud.paths().empty());

  // A one-colour Coons patch is filled once.
  std::string patch(1, '\0');
  const unsigned char pts[12][2] = {{0, 0}, {0, 30}, {0, 60}, {0, 90}, {30, 90}, {60, 90},
                                    {90, 90}, {90, 60}, {90, 30}, {90, 0}, {60, 0}, {30, 0}};
  for (auto &p : pts) patch += std::string{char(p[0]), char(p[1])};
  patch += std::string(4, '\x80');
  ShadingRun coons("/Sh sh", streamObj("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                       "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]",
                                       patch));
  EXPECT_EQ(coons.dev.count("fill"), 1);
  EXPECT_TRUE(coons.paths().empty());
}

// /Background makes the pattern fill paint a plain fill before the first band's fillAndRecord.
TEST(ShadingPattern, BackgroundIsFilledFirst) {
  ShadingRun run("/Pattern cs /P scn 10 10 50 50 re f",
                 axial(redToBlue, "/Background [0 1 0]"), true);
  const Call *bg = run.dev.first("fill");
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(run.paths().size(), 1u);
  // The background fill comes before the first band.
  size_t bgAt = 0, bandAt = 0;
  for (size_t i = 0; i < run.dev.calls.size(); ++i) {
    // Positions are stored plus one, so zero keeps meaning "not seen yet".
    if (run.dev.calls[i].name == "fill" && !bgAt) bgAt = i + 1;
    if (run.dev.calls[i].name == "fillAndRecord" && !bandAt) bandAt = i + 1;
  }
  EXPECT_LT(bgAt, bandAt);
}

TEST(ShadingPattern, TextOnlyDeviceRunsNoShadingButTilingText) {
  const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // /S is a shading pattern (object 5) over the shading object 7, and /T is a coloured tiling
  // pattern (object 6) whose cell shows one character. drawChar appears only when /T is the
  // current fill pattern.
  const std::string res = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                          "/Pattern << /S 5 0 R /T 6 0 R >> /Shading << /Sh 7 0 R >> >>";
  const std::vector<std::string> objs = {
      "<< /PatternType 2 /Shading 7 0 R >>",
      streamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 50 50] /XStep 50 /YStep 50 /Resources " + font,
                "BT /F1 10 Tf 5 5 Td (X) Tj ET"),
      axial(redToBlue)};
  struct Case {
    const char *content;
    bool text;  // the tiling cell's text is shown
  } cases[] = {
      {"/Sh sh", false},
      {"/Pattern cs /S scn 0 0 50 50 re f", false},
      {"/Pattern cs /T scn 0 0 50 50 re f", true},
      {"/Pattern cs /T scn /S scn 0 0 50 50 re f", false},  // the shading replaces the tiling
      {"/Pattern cs /S scn /T scn 0 0 50 50 re f", true},
      {"/Pattern cs /T scn /Nope scn 0 0 50 50 re f", true},  // an unknown name changes nothing
  };
  for (const Case &c : cases) {
    // Each case runs on a device with graphics and on a text-only one, and the text outcome must
    // be the same on both.
    for (bool graphics : {true, false}) {
      TestDoc doc(onePage(c.content, res, objs));
      RecordingDev dev;
      dev.graphics = graphics;
      runCapturing(doc, &dev);
      EXPECT_EQ(dev.count("drawChar") > 0, c.text) << c.content << ", graphics " << graphics;
      // On the text-only device, when no tiling text is expected, neither the shading nor the fill
      // may reach the device.
      if (!graphics && !c.text) {
        EXPECT_EQ(dev.count("fill") + dev.count("fillAndRecord"), 0) << c.content;
      }
    }
  }
}

}  // namespace
