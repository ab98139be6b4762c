// The output-device base: default matrices, coordinate conversion, the update
// order, inline-image skipping, and recording painted paths into the capture
// lists.
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Object.h>
#include <Page.h>
#include <Stream.h>

#include "pdfcore/GfxColorSpace.h"
#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"

namespace {

using pdfcore::GfxGraphicsState;
using pdfcore::GfxPathRecord;
using pdfcore::OutputDev;

// Only the pure operations.
class BareDevice : public OutputDev {
public:
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return false; }
  bool interpretType3Chars() override { return false; }
};

// ---------------------------------------------------------------- construction

TEST(OutputDevBase, StartsWithAnEmptyModelAndCaptureOff) {
  // A new device has capture off and no pages, and its default beginType3Char takes null arguments
  // and refuses the glyph.
  BareDevice dev;
  EXPECT_EQ(dev.captureGraphics, 0);
  EXPECT_TRUE(dev.pageModel.pages.empty());
  EXPECT_FALSE(dev.useTilingPatternFill());
  EXPECT_FALSE(dev.useShadedFills());
  EXPECT_TRUE(dev.needNonText());
  EXPECT_FALSE(dev.beginType3Char(nullptr, 0, 0, 0, 0, 0, nullptr, 0));
}

// ---------------------------------------------------------------- matrices

TEST(OutputDevBase, DefaultMatrixInverseGivesTheCaptureScale) {
  BareDevice dev;
  // A 100-dpi page, upside down, 612 x 792 points.
  const double ctm[6] = {100.0 / 72, 0, 0, -100.0 / 72, 0, 792 * 100.0 / 72};
  // Scale 100/72 device pixels per point with y flipped and moved down by 792 × 100/72 = 1100
  // pixels, so the inverse scale is 72/100 = 0.72.
  dev.setDefaultCTM(ctm);
  EXPECT_NEAR(dev.getDefICTM()[0], 0.72, 1e-12);
  double ux, uy;
  // Device (0, 0) is the top-left corner, which lies at user y 792 on the flipped page.
  dev.cvtDevToUser(0, 0, &ux, &uy);
  EXPECT_NEAR(ux, 0, 1e-9);
  EXPECT_NEAR(uy, 792, 1e-9);
  int dx, dy;
  // User (306, 396) gives x = 306 × 100/72 = 425 and y = 1100 − 396 × 100/72 = 550, both exact
  // before rounding.
  dev.cvtUserToDev(306, 396, &dx, &dy);
  EXPECT_EQ(dx, 425);
  EXPECT_EQ(dy, 550);
  // Converting back only has the integer device point to work from, hence the half-unit tolerance.
  dev.cvtDevToUser(dx, dy, &ux, &uy);
  EXPECT_NEAR(ux, 306, 0.5);
  EXPECT_NEAR(uy, 396, 0.5);
}

TEST(OutputDevBase, SingularDefaultMatrixGivesAZeroInverse) {
  // Neither matrix can be inverted: the first is all zero and the second has determinant 1 × 4 − 2
  // × 2 = 0; the device keeps the matrix as given and stores an all-zero inverse, so device (10,
  // 10) comes back as user (0, 0).
  for (const auto &m : std::vector<std::vector<double>>{{0, 0, 0, 0, 0, 0}, {1, 2, 2, 4, 5, 6}}) {
    BareDevice dev;
    dev.setDefaultCTM(m.data());
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(dev.getDefICTM()[i], 0) << i;
      EXPECT_EQ(dev.getDefCTM()[i], m[i]) << i;
    }
    double ux, uy;
    dev.cvtDevToUser(10, 10, &ux, &uy);
    EXPECT_EQ(ux, 0);
    EXPECT_EQ(uy, 0);
  }
}

struct RoundCase {
  double x;
  int expected;
};

class UserToDevRounding : public testing::TestWithParam<RoundCase> {};

TEST_P(UserToDevRounding, AddsHalfThenTruncatesTowardZero) {
  BareDevice dev;
  const double ctm[6] = {1, 0, 0, 1, 0, 0};
  dev.setDefaultCTM(ctm);
  int dx, dy;
  dev.cvtUserToDev(GetParam().x, GetParam().x, &dx, &dy);
  EXPECT_EQ(dx, GetParam().expected);
  EXPECT_EQ(dy, GetParam().expected);
}

// Traced with the identity matrix: −0.7 + 0.5 = −0.2 truncates toward zero to 0, not −1; −1.6 +
// 0.5 = −1.1 gives −1; 2.5 + 0.5 = 3 gives 3; values outside the int range saturate to INT_MAX or
// INT_MIN and NaN gives 0.
INSTANTIATE_TEST_SUITE_P(Points, UserToDevRounding,
                         testing::Values(RoundCase{-0.7, 0}, RoundCase{-1.6, -1}, RoundCase{1.6, 2},
                                         RoundCase{2.5, 3}, RoundCase{0.49, 0}, RoundCase{1e12, INT_MAX},
                                         RoundCase{-1e12, INT_MIN}, RoundCase{NAN, 0}));

// ---------------------------------------------------------------- updateAll

class UpdateLog : public BareDevice {
public:
  // Names of the update methods in the order updateAll calls them.
  std::vector<std::string> calls;
  void updateCTM(GfxGraphicsState *, double, double, double, double, double, double) override {
    calls.push_back("CTM");
  }
  void updateLineDash(GfxGraphicsState *) override { calls.push_back("LineDash"); }
  void updateFlatness(GfxGraphicsState *) override { calls.push_back("Flatness"); }
  void updateLineJoin(GfxGraphicsState *) override { calls.push_back("LineJoin"); }
  void updateLineCap(GfxGraphicsState *) override { calls.push_back("LineCap"); }
  void updateMiterLimit(GfxGraphicsState *) override { calls.push_back("MiterLimit"); }
  void updateLineWidth(GfxGraphicsState *) override { calls.push_back("LineWidth"); }
  void updateFillColorSpace(GfxGraphicsState *) override { calls.push_back("FillColorSpace"); }
  void updateStrokeColorSpace(GfxGraphicsState *) override { calls.push_back("StrokeColorSpace"); }
  void updateFillColor(GfxGraphicsState *) override { calls.push_back("FillColor"); }
  void updateStrokeColor(GfxGraphicsState *) override { calls.push_back("StrokeColor"); }
  void updateBlendMode(GfxGraphicsState *) override { calls.push_back("BlendMode"); }
  void updateFillOpacity(GfxGraphicsState *) override { calls.push_back("FillOpacity"); }
  void updateStrokeOpacity(GfxGraphicsState *) override { calls.push_back("StrokeOpacity"); }
  void updateFillOverprint(GfxGraphicsState *) override { calls.push_back("FillOverprint"); }
  void updateStrokeOverprint(GfxGraphicsState *) override { calls.push_back("StrokeOverprint"); }
  void updateFont(GfxGraphicsState *) override { calls.push_back("Font"); }
};

TEST(OutputDevBase, UpdateAllCallsEveryUpdateButTheMatrixInOrder) {
  UpdateLog dev;
  // updateAll gets a null state, which these overrides never read; the expected order leaves out
  // CTM and puts each colour space just before its colour, fill before stroke, with Font last.
  dev.updateAll(nullptr);
  const std::vector<std::string> expected = {
      "LineDash",  "Flatness",    "LineJoin",       "LineCap",          "MiterLimit",  "LineWidth",
      "FillColorSpace", "FillColor", "StrokeColorSpace", "StrokeColor", "BlendMode",  "FillOpacity",
      "StrokeOpacity", "FillOverprint", "StrokeOverprint", "Font"};
  EXPECT_EQ(dev.calls, expected);
}

// ---------------------------------------------------------------- images

TEST(OutputDevBase, ImageDataLengthIsComputedIn64BitsAndBounded) {
  struct Case {
    int w, h, comps, bits;
    long long expected;
  };
  // Each row is padded to whole bytes before multiplying by the height: 9 one-bit pixels take 2
  // bytes, times 2 rows is 4; 3 pixels of 3 four-bit components are 36 bits, 5 bytes, times 2 is
  // 10. A zero or negative width, height or component count gives 0, and the two huge rows are
  // capped at 2^40.
  const Case cases[] = {
      {10, 3, 3, 8, 90},  {9, 2, 1, 1, 4},   {10, 3, 1, 16, 60}, {3, 2, 3, 4, 10},
      {0, 5, 3, 8, 0},    {-4, 5, 3, 8, 0},  {5, -1, 1, 8, 0},   {5, 5, 0, 8, 0},
      // 2^31 x 2^31 pixels would overflow even 64 bits once multiplied out.
      {INT_MAX, 70000, 4, 8, 1LL << 40},    {INT_MAX, INT_MAX, 32, 16, 1LL << 40},
  };
  for (const Case &c : cases) {
    const long long got = OutputDev::imageDataLength(c.w, c.h, c.comps, c.bits);
    EXPECT_EQ(got, c.expected) << c.w << "x" << c.h << "x" << c.comps << "x" << c.bits;
  }
}

// An inline image as the interpreter hands it over: an embedded stream on
// the content stream, which must be left just after the image data.
struct InlineFixture {
  // Declared first so it is destroyed after content and image, which are built over data.data().
  std::string data;
  std::unique_ptr<MemStream> content;
  std::unique_ptr<EmbedStream> image;

  explicit InlineFixture(size_t imageBytes) {
    // imageBytes of filler stand for the image data, followed by the end-of-image marker and the
    // next operator, which must survive unread.
    data.assign(imageBytes, '\x5a');
    data += "EI Q";
    content = std::make_unique<MemStream>(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull));
    content->reset();
    // image reads from content, so whatever the device consumes through image is gone from
    // content.
    image = std::make_unique<EmbedStream>(content.get(), Object(objNull), false, 0);
  }
  // Drains content to show exactly what the device left unread.
  std::string rest() {
    std::string r;
    for (int c; (c = content->getChar()) != EOF;) r += static_cast<char>(c);
    return r;
  }
};

TEST(OutputDevBase, DefaultImageOperationsReadPastInlineData) {
  BareDevice dev;
  {
    // A 10-pixel one-bit mask row takes 2 bytes and 3 rows take 6, exactly the filler, so the skip
    // stops at the marker.
    InlineFixture f(2 * 3);  // 10 pixels wide: 2 bytes per row
    dev.drawImageMask(nullptr, nullptr, f.image.get(), 10, 3, false, true);
    EXPECT_EQ(f.rest(), "EI Q");
  }
  {
    // 5 pixels × 3 components × 16 bits = 240 bits, 30 bytes for the single row.
    InlineFixture f(5 * 2 * 3);  // 5 RGB pixels of 16 bits a component
    Object decode(objNull);
    pdfcore::GfxImageColorMap map(16, &decode, std::make_unique<pdfcore::GfxDeviceRGBColorSpace>());
    ASSERT_TRUE(map.isOk());
    dev.drawImage(nullptr, nullptr, f.image.get(), 5, 1, &map, nullptr, true);
    EXPECT_EQ(f.rest(), "EI Q");
  }
  {
    // Not inline: nothing is read.
    InlineFixture f(4);
    dev.drawImageMask(nullptr, nullptr, f.image.get(), 8, 4, false, false);
    EXPECT_EQ(f.rest(), std::string(4, '\x5a') + "EI Q");
  }
  {
    // A huge declared size stops at the end of the data.
    InlineFixture f(3);
    // INT_MAX × INT_MAX is far more than the stream holds, so reading runs to its end and takes
    // the marker and operator too.
    dev.drawImageMask(nullptr, nullptr, f.image.get(), INT_MAX, INT_MAX, false, true);
    EXPECT_EQ(f.rest(), "");
  }
}

class ImageLog : public BareDevice {
public:
  // maskColors and inlineImg start at values the forwarded call does not pass, so the test can see
  // them overwritten.
  int calls = 0;
  Stream *str = nullptr;
  pdfcore::GfxImageColorMap *map = nullptr;
  const int *maskColors = reinterpret_cast<const int *>(1);
  bool inlineImg = true;
  void drawImage(GfxGraphicsState *, Object *, Stream *s, int, int, pdfcore::GfxImageColorMap *m, const int *mc,
                 bool in) override {
    ++calls;
    str = s;
    map = m;
    maskColors = mc;
    inlineImg = in;
  }
};

TEST(OutputDevBase, MaskedImagesReachDrawImageWithoutTheirMasks) {
  ImageLog dev;
  InlineFixture image(4), mask(4);
  Object decode(objNull);
  pdfcore::GfxImageColorMap map(8, &decode, std::make_unique<pdfcore::GfxDeviceGrayColorSpace>());
  // The default drawMaskedImage forwards the image stream and colour map to drawImage once, with
  // null mask colours and not inline; the mask stream and its size go nowhere.
  dev.drawMaskedImage(nullptr, nullptr, image.image.get(), 2, 2, &map, mask.image.get(), 2, 2, false);
  EXPECT_EQ(dev.calls, 1);
  EXPECT_EQ(dev.str, image.image.get());
  EXPECT_EQ(dev.map, &map);
  EXPECT_EQ(dev.maskColors, nullptr);
  EXPECT_FALSE(dev.inlineImg);
  // The soft-masked default forwards the same way and drops the mask and its map.
  dev.drawSoftMaskedImage(nullptr, nullptr, image.image.get(), 2, 2, &map, mask.image.get(), 2, 2, &map);
  EXPECT_EQ(dev.calls, 2);
  EXPECT_FALSE(dev.inlineImg);
}

// ---------------------------------------------------------------- recording

// Fills the records from the state: kind, fill colour, width, and one
// straight segment per path line, in user space.
class RecordingDevice : public BareDevice {
public:
  bool declineStrokes = false;
  std::vector<std::string> calls;

  // Fills the record with the stroke colour first; clearing capturePaint afterwards lets
  // paintAndCapture drop this record, and because the flag lives on the state it stays off until
  // paintOp sets it again.
  void strokeAndRecord(GfxGraphicsState *state, GfxPathRecord *rec) override {
    calls.push_back("stroke");
    fillRecord(state, rec, state->getStrokeColorSpace(), state->getStrokeColor());
    if (declineStrokes) {
      state->capturePaint = 0;
    }
  }
  void fillAndRecord(GfxGraphicsState *state, GfxPathRecord *rec) override {
    calls.push_back("fill");
    fillRecord(state, rec, state->getFillColorSpace(), state->getFillColor());
  }
  void eoFillAndRecord(GfxGraphicsState *state, GfxPathRecord *rec) override {
    calls.push_back("eofill");
    fillRecord(state, rec, state->getFillColorSpace(), state->getFillColor());
  }

private:
  static void fillRecord(GfxGraphicsState *state, GfxPathRecord *rec, pdfcore::GfxColorSpace *cs,
                         const pdfcore::GfxColor *color) {
    // Kind and shading flag are copied from the state, so the fill and the stroke of one operator
    // share a kind.
    rec->kind = state->pathKind;
    rec->shadingKind = state->inShadingFill;
    rec->lineWidth = state->getLineWidth();
    pdfcore::GfxRGB rgb;
    cs->getRGB(color, &rgb);
    // colToByte brings each component to 0..255, so a full red component reads 255.
    rec->red = pdfcore::colToByte(rgb.r);
    rec->green = pdfcore::colToByte(rgb.g);
    rec->blue = pdfcore::colToByte(rgb.b);
    std::vector<int> group;
    const pdfcore::GfxPath *path = state->getPath();
    // Each subpath of n points gives n − 1 straight segments; a closed rectangle has 5 points, its
    // last back at the start, so 4 segments.
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const pdfcore::GfxSubpath *sp = path->getSubpath(i);
      for (int j = 1; j < sp->getNumPoints(); ++j) {
        pdfcore::GfxPathSegment seg;
        seg.kind = 0;
        seg.x0 = sp->getX(j - 1);
        seg.y0 = sp->getY(j - 1);
        seg.x1 = sp->getX(j);
        seg.y1 = sp->getY(j);
        rec->segments.push_back(seg);
        // Group entries are the segment count after each push, 1-based positions into segments: 1,
        // 2, 3, 4 for a rectangle.
        group.push_back(static_cast<int>(rec->segments.size()));
      }
    }
    rec->segmentGroups.push_back(group);
  }
};

// What the interpreter does with each painting call: a fresh record for the
// device, kept only while capture is on and the device did not decline it.
enum class Paint { Stroke, Fill, EoFill };

void paintAndCapture(OutputDev &dev, GfxGraphicsState *state, Paint how) {
  // A fresh record per call, so the fill and stroke of one operator never share segments.
  GfxPathRecord rec;
  switch (how) {
  case Paint::Stroke: dev.strokeAndRecord(state, &rec); break;
  case Paint::Fill: dev.fillAndRecord(state, &rec); break;
  case Paint::EoFill: dev.eoFillAndRecord(state, &rec); break;
  }
  // Requires pdfcore::globalSettings to be set, as Recording::SetUp does.
  pdfcore::GlobalSettings *gs = pdfcore::globalSettings;
  // The flag is read after the device call so a device that clears it drops its own record; the
  // order is taken before the counter moves, so kept records number 0, 1, 2 with no gap for
  // dropped ones.
  if (state->capturePaint && dev.captureGraphics) {
    rec.order = gs->captureCounter;
    gs->capturedPaths.push_back(rec);
    ++gs->captureCounter;
  }
}

class Recording : public testing::Test {
protected:
  void SetUp() override {
    // A fresh settings object per test, so the list and counter start empty; TearDown clears the
    // global because settings dies with the fixture.
    settings = std::make_unique<pdfcore::GlobalSettings>(nullptr);
    pdfcore::globalSettings = settings.get();
    PDFRectangle box(0, 0, 612, 792);
    state = std::make_unique<GfxGraphicsState>(100, 100, &box, 0, true);
    dev.captureGraphics = 1;
  }
  void TearDown() override { pdfcore::globalSettings = nullptr; }

  void rect(double x, double y, double w, double h) {
    state->moveTo(x, y);
    state->lineTo(x + w, y);
    state->lineTo(x + w, y + h);
    state->lineTo(x, y + h);
    state->closePath();
  }
  // One painting operator: the look-ahead flag, the kind, the calls.
  void paintOp(int kind, std::vector<Paint> calls) {
    // Set again before each operator so a decline in one operator does not carry into the next.
    state->capturePaint = 1;
    state->pathKind = kind;
    for (Paint p : calls) {
      paintAndCapture(dev, state.get(), p);
    }
    // Cleared so the next rect starts a new path instead of adding a subpath.
    state->clearPath();
  }

  std::unique_ptr<pdfcore::GlobalSettings> settings;
  std::unique_ptr<GfxGraphicsState> state;
  RecordingDevice dev;
};

TEST_F(Recording, FillAndStrokeGiveTwoRecordsWithConsecutiveOrders) {
  pdfcore::GfxColor red;
  red.c[0] = pdfcore::gfxColorComp1;
  state->setFillColorSpace(std::make_unique<pdfcore::GfxDeviceRGBColorSpace>());
  state->setFillColor(&red);
  state->setLineWidth(2.5);

  rect(10, 10, 100, 50);
  // Fill then stroke of one operator give orders 0 and 1, and the next operator gets 2.
  paintOp(4, {Paint::Fill, Paint::Stroke});  // "B"
  rect(0, 0, 5, 5);
  paintOp(3, {Paint::EoFill});  // "f*"

  const auto &paths = pdfcore::globalSettings->capturedPaths;
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"fill", "stroke", "eofill"}));
  const int orders[] = {0, 1, 2};
  const int kinds[] = {4, 4, 3};
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i].order, orders[i]) << i;
    EXPECT_EQ(paths[i].kind, kinds[i]) << i;
    EXPECT_EQ(paths[i].segments.size(), 4u) << i;
    ASSERT_EQ(paths[i].segmentGroups.size(), 1u) << i;
    EXPECT_EQ(paths[i].segmentGroups[0], (std::vector<int>{1, 2, 3, 4})) << i;
  }
  // The fill's record carries the fill colour, the stroke's the stroke colour.
  EXPECT_EQ(paths[0].red, 255);
  EXPECT_EQ(paths[0].green, 0);
  // The stroke record reads the stroke colour, which the test never sets, so red is 0.
  EXPECT_EQ(paths[1].red, 0);
  EXPECT_EQ(paths[1].lineWidth, 2.5);
  // Segment 1 starts at the rectangle's second corner (10 + 100, 10) and segment 3 closes back to
  // y 10.
  EXPECT_EQ(paths[1].segments[1].x0, 110);
  EXPECT_EQ(paths[1].segments[3].y1, 10);
  EXPECT_EQ(pdfcore::globalSettings->captureCounter, 3);
}

TEST_F(Recording, NothingIsKeptWithoutCaptureOrWhenDeclined) {
  // The text pass: the device is still called, nothing is kept.
  dev.captureGraphics = 0;
  rect(0, 0, 10, 10);
  // paintOp sets capturePaint, so only captureGraphics being 0 keeps the record out.
  paintOp(0, {Paint::Stroke});
  EXPECT_EQ(dev.calls.size(), 1u);
  EXPECT_TRUE(pdfcore::globalSettings->capturedPaths.empty());
  EXPECT_EQ(pdfcore::globalSettings->captureCounter, 0);

  // The device declines the stroke of a fill-and-stroke: only the fill stays
  // and the counter moves once.
  dev.captureGraphics = 1;
  dev.declineStrokes = true;
  rect(0, 0, 10, 10);
  // The fill is kept with order 0; the stroke's record is built but dropped, and the counter stays
  // at 1.
  paintOp(5, {Paint::Fill, Paint::Stroke});
  ASSERT_EQ(pdfcore::globalSettings->capturedPaths.size(), 1u);
  EXPECT_EQ(pdfcore::globalSettings->capturedPaths[0].order, 0);
  EXPECT_EQ(pdfcore::globalSettings->captureCounter, 1);

  // Look-ahead cleared: the operator does not paint a capture.
  dev.declineStrokes = false;
  rect(0, 0, 10, 10);
  // paintAndCapture is called directly so paintOp cannot set the flag back to 1.
  state->capturePaint = 0;
  paintAndCapture(dev, state.get(), Paint::Fill);
  EXPECT_EQ(pdfcore::globalSettings->capturedPaths.size(), 1u);
}

}  // namespace
