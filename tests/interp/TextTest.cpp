// Text state, text showing with spacing, rise and scaling, and Type 3 glyph procedures.
#include "InterpTestSupport.h"

#include <cmath>

using namespace interptest;

namespace {

// One Type 1 Helvetica font named /F1, used by every test here unless it passes its own resources.
const std::string helv = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
// Helvetica advances (per 1000): A 667, B 667, space 278.
constexpr double wA = 0.667, wSpace = 0.278;

// When err is given it receives the interpreter's error text. res and extra supply the page
// resources and the objects numbered from 5. The device is returned on the heap and the caller
// owns it.
std::unique_ptr<RecordingDev> runText(const std::string &content, std::string *err = nullptr, const std::string &res = helv,
                     const std::vector<std::string> &extra = {}) {
  TestDoc doc(onePage(content, res, extra));
  auto dev = std::make_unique<RecordingDev>();
  std::string e = runCapturing(doc, dev.get());
  if (err) *err = e;
  return dev;
}

// Td puts the first glyph at 100 700, so with size 12 the second one starts at 100 + 12 * 0.667 =
// 108.004. 2 Tc adds 2 to that. 3 Ts lifts y to 703. 50 Tz halves the advance to 104.002.
TEST(Text, CharactersAdvanceWithSpacingRiseAndScaling) {
  struct Case {
    const char *ops;
    double x1;      // x of the second character
    double y;       // y of the characters
  } cases[] = {
      {"", 100 + 12 * wA, 700},
      {"2 Tc", 100 + 12 * wA + 2, 700},
      {"3 Ts", 100 + 12 * wA, 703},
      {"50 Tz", 100 + 0.5 * 12 * wA, 700},
      {"10 Tw", 100 + 12 * wA, 700},  // no space in "AB": word spacing unused
  };
  for (const Case &c : cases) {
    auto devp = runText(std::string("BT /F1 12 Tf 100 700 Td ") + c.ops + " (AB) Tj ET");
    RecordingDev &dev = *devp;
    // Each drawChar call holds the glyph origin in v[0] and v[1], and its advance in v[2] and
    // v[3].
    const auto chars = dev.all("drawChar");
    ASSERT_EQ(chars.size(), 2u) << c.ops;
    EXPECT_NEAR(chars[0]->v[0], 100, 1e-9) << c.ops;
    EXPECT_NEAR(chars[1]->v[0], c.x1, 1e-9) << c.ops;
    EXPECT_NEAR(chars[1]->v[1], c.y, 1e-9) << c.ops;
    EXPECT_EQ(chars[0]->text, "A");
    EXPECT_EQ(chars[1]->text, "B");
  }
}

TEST(Text, WordSpacingOnlyForOneByteSpace) {
  auto devp = runText("BT /F1 12 Tf 0 0 Td 5 Tw 1 Tc (A B) Tj ET");
  RecordingDev &dev = *devp;
  const auto chars = dev.all("drawChar");
  ASSERT_EQ(chars.size(), 3u);
  // The space advances 12 * 0.278 + 1 + 5 = 9.336, and 'A' advances only 8.004 + 1 = 9.004.
  EXPECT_NEAR(chars[1]->v[2], 12 * wSpace + 1 + 5, 1e-9);  // the space's advance
  EXPECT_NEAR(chars[0]->v[2], 12 * wA + 1, 1e-9);

  // A two-byte code holding 0x20 is no space.
  const std::string cid =
      "<< /Font << /C1 << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>] >> >> >>";
  // Under Identity-H each two-byte code is one glyph. Its advance is DW 1000 / 1000 * 10 = 10,
  // with no word spacing.
  auto cdevp = runText("BT /C1 10 Tf 5 Tw <00200020> Tj ET", nullptr, cid);
  RecordingDev &cdev = *cdevp;
  const auto cchars = cdev.all("drawChar");
  ASSERT_EQ(cchars.size(), 2u);
  EXPECT_EQ(cchars[0]->v[5], 2);  // two bytes
  EXPECT_NEAR(cchars[0]->v[2], 10, 1e-9);
}

TEST(Text, ShowSpaceArray) {
  std::string err;
  // The name element is reported but skipped, and both strings are still shown.
  auto devp = runText("BT /F1 12 Tf 50 Tz [(A) -1000 /N (B)] TJ ET", &err);
  RecordingDev &dev = *devp;
  EXPECT_NE(err.find("Element of show/space array must be number or string"), std::string::npos);
  const auto chars = dev.all("drawChar");
  ASSERT_EQ(chars.size(), 2u);
  // -1000 moves 12 units right whatever the horizontal scaling.
  EXPECT_NEAR(chars[1]->v[0], 0.5 * 12 * wA + 12, 1e-9);
  const Call *shift = dev.first("updateTextShift");
  ASSERT_NE(shift, nullptr);
  // The device gets the raw array number, not the distance it moves.
  EXPECT_EQ(shift->v[0], -1000);
}

TEST(Text, LineMovesAndShowVariants) {
  // Leading 14 makes T*, ' and " each move down 14, from 700 to 686, 672 and 658. 5 -20 TD then
  // moves from 20 658 to 25 638.
  auto devp = runText("BT /F1 10 Tf 14 TL 20 700 Td (A) Tj T* (A) Tj (A) ' 1 2 (A) \" 5 -20 TD (A) Tj ET");
  RecordingDev &dev = *devp;
  const auto chars = dev.all("drawChar");
  ASSERT_EQ(chars.size(), 5u);
  EXPECT_EQ(chars[0]->v[1], 700);
  EXPECT_EQ(chars[1]->v[1], 686);
  EXPECT_EQ(chars[2]->v[1], 672);
  EXPECT_EQ(chars[3]->v[1], 658);
  EXPECT_NEAR(chars[3]->v[2], 10 * wA + 2, 1e-9);  // '"' set character spacing 2
  EXPECT_EQ(chars[4]->v[0], 25);
  EXPECT_EQ(chars[4]->v[1], 638);
}

TEST(Text, TextMatrixAndFontUpdates) {
  // Size 1 with a text matrix of scale 2 puts the second glyph at 10 + 2 * 0.667 = 11.334. The
  // rotated matrix turns the advance into the y direction, v[3].
  auto devp = runText("BT /F1 1 Tf 2 0 0 2 10 20 Tm (A) Tj (A) Tj 0 1 -1 0 0 0 Tm (A) Tj ET");
  RecordingDev &dev = *devp;
  const auto chars = dev.all("drawChar");
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0]->v[0], 10);
  EXPECT_EQ(chars[0]->v[1], 20);
  EXPECT_NEAR(chars[1]->v[0], 10 + 2 * wA, 1e-9);
  EXPECT_NEAR(chars[2]->v[3], wA, 1e-9);  // rotated: the advance goes up
  EXPECT_EQ(dev.count("updateFont"), 2 + 1);  // updateAll, then after BT/Tf and after the second Tm
}

TEST(Text, NoFontReportsAndShowsNothing) {
  struct Case {
    const char *content, *message;
  } cases[] = {{"BT (A) Tj ET", "No font in show"},
               {"BT (A) ' ET", "No font in move/show"},
               {"BT 1 2 (A) \" ET", "No font in move/set/show"},
               {"BT [(A)] TJ ET", "No font in show/space"}};
  for (const Case &c : cases) {
    std::string err;
    // Empty resources leave no current font, and each show operator reports its own message.
    auto devp = runText(c.content, &err, "<< >>");
    RecordingDev &dev = *devp;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.content;
    EXPECT_EQ(dev.count("drawChar"), 0);
  }
}

TEST(Text, DrawStringDeviceGetsTheWholeString) {
  TestDoc doc(onePage("BT /F1 10 Tf (A A) Tj (A) Tj ET", helv));
  RecordingDev dev;
  // With drawChars off, the device receives each Tj's whole string through drawString instead of
  // per-character calls.
  dev.drawChars = false;
  doc.run(&dev);
  const auto strings = dev.all("drawString");
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0]->text, "A A");
}

// A Type 3 font whose glyph "a" fills its 1000 x 1000 box.
std::string type3Res(const std::string &extra = "") {
  // /T3 names object 5, the font that type3Objs builds.
  return "<< /Font << /T3 5 0 R >> >>";
}
// The Differences map code 97 to glyph /a, whose procedure is object 6. The font's own resources
// name itself as /T3, so a glyph procedure can show that same font.
std::vector<std::string> type3Objs(const std::string &glyph) {
  return {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
          "/LastChar 97 /Widths [1000] /Resources << /Font << /T3 5 0 R >> >> >>",
          streamObj("", glyph)};
}

TEST(Text, Type3GlyphProcedureRunsAndIsCaptured) {
  SettingsScope scope;
  // With size 10 and the font matrix at 0.001, the glyph is 1000 * 0.001 * 10 = 10 units wide, so
  // the second glyph starts at x 110.
  TestDoc doc(onePage("BT /T3 10 Tf 100 200 Td 2 Ts (aa) Tj ET", type3Res(), type3Objs("1000 0 d0 0 0 1000 1000 re f")));
  RecordingDev dev;
  dev.captureGraphics = 1;
  doc.run(&dev);
  const auto glyphs = dev.all("beginType3Char");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0]->v[0], 100);
  EXPECT_EQ(glyphs[0]->v[1], 202);  // with the rise
  EXPECT_NEAR(glyphs[1]->v[0], 110, 1e-9);
  // Glyph matrix: font matrix x size, in the page's upside-down device space.
  EXPECT_NEAR(glyphs[0]->v[5], 0.01, 1e-12);
  // The glyph matrix scale is 0.001 * 10 = 0.01, and the negative y comes from the page flip. The
  // origin's y is 792 - 202 = 590.
  EXPECT_NEAR(glyphs[0]->v[6], -0.01, 1e-12);
  EXPECT_NEAR(glyphs[0]->v[7], 100, 1e-9);
  EXPECT_NEAR(glyphs[0]->v[8], 792 - 202, 1e-9);
  EXPECT_EQ(dev.count("type3D0"), 2);
  EXPECT_EQ(dev.count("endType3Char"), 2);
  ASSERT_EQ(scope.settings.capturedPaths.size(), 2u);
  // Each glyph's fill is captured, and the second record carries order 1.
  EXPECT_EQ(scope.settings.capturedPaths[1].order, 1);
  // Each glyph run is bracketed so that saves and restores balance.
  EXPECT_EQ(dev.count("saveState"), dev.count("restoreState"));
}

TEST(Text, Type3GlyphShowingItsOwnFontIsBounded) {
  // Only the outer glyph's procedure runs. The two inner glyphs reach beginType3Char but paint
  // nothing, so there is one fill.
  TestDoc doc(onePage("BT /T3 10 Tf (a) Tj ET", type3Res(), type3Objs("1000 0 d0 BT /T3 1 Tf (aa) Tj ET 0 0 1 1 re f")));
  RecordingDev dev;
  doc.run(&dev);
  EXPECT_EQ(dev.count("fillAndRecord"), 1);
  EXPECT_EQ(dev.count("beginType3Char"), 3);  // the outer glyph and the two refused inner ones
}

TEST(Text, Type3NotInterpretedByTextDevice) {
  TestDoc doc(onePage("BT /T3 10 Tf (aa) Tj ET", type3Res(), type3Objs("1000 0 d0 0 0 1000 1000 re f")));
  RecordingDev dev;
  // With type3 off, the glyphs go to drawChar and their procedures are never run.
  dev.type3 = false;
  doc.run(&dev);
  EXPECT_EQ(dev.count("beginType3Char"), 0);
  EXPECT_EQ(dev.count("drawChar"), 2);
  EXPECT_EQ(dev.count("fillAndRecord"), 0);
}

}  // namespace
