// The operator table, argument checks, main loop messages, state and colour operators.
#include "InterpTestSupport.h"

#include <poppler/Array.h>

using namespace interptest;

namespace {

// One row of the message table; content is the page's whole content stream.
struct MessageCase {
  const char *content;
  const char *expected;  // substring of the report; empty: no report at all
};

class OperatorMessages : public testing::TestWithParam<MessageCase> {};

// Runs the content as a one-page document. An empty expected demands that nothing at all reaches
// stderr; otherwise the expected text must appear somewhere in it.
TEST_P(OperatorMessages, ReportOrSilence) {
  const MessageCase &c = GetParam();
  TestDoc doc(onePage(c.content));
  RecordingDev dev;
  const std::string err = runCapturing(doc, &dev);
  if (std::string(c.expected).empty())
    EXPECT_EQ(err, "") << c.content;
  else
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.content << " gave: " << err;
}

// The rows show the rules. Operators with fixed operand counts take their last operands. BX/EX
// sections silence unknown operators even when nested, while an EX with no open section silences
// nothing. A ninth pending operand reports an overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, OperatorMessages,
    testing::Values(MessageCase{"1 0.5 0.25 0 RG", ""},  // four operands: the last three are used
                    MessageCase{"5 l", "Too few (1) args to 'l' operator"},
                    MessageCase{"1 2 3 4 5 sc", "Too many (5) args to 'sc' operator"},
                    MessageCase{"(x) w", "Arg #0 to 'w' operator is wrong type (string)"},
                    MessageCase{"1.5 J", "Arg #0 to 'J' operator is wrong type (real)"},
                    MessageCase{"foo", "Unknown operator 'foo'"},
                    MessageCase{"/Tag BMCX", "Unknown operator 'BMCX'"},  // no operator name is longer
                    MessageCase{"BX foo 1 2 bar EX", ""},
                    MessageCase{"EX foo", "Unknown operator 'foo'"},
                    MessageCase{"BX BX EX foo EX", ""},
                    MessageCase{"1 2", "Leftover args in content stream"},
                    MessageCase{"1 2 3 4 5 6 7 8 9 w", "Too many args in content stream"},
                    MessageCase{"/Foo gs", "ExtGState 'Foo' is unknown"},
                    MessageCase{"/Foo cs", "Bad color space (fill)"},
                    MessageCase{"/Foo CS", "Bad color space (stroke)"},
                    MessageCase{"/Foo sh", "Unknown shading 'Foo'"},
                    MessageCase{"/Pattern cs /Foo scn", "Unknown pattern 'Foo'"},
                    MessageCase{"/X Do", "XObject 'X' is unknown"},
                    MessageCase{"BT /F9 12 Tf ET", "Unknown font tag 'F9'"},
                    MessageCase{"ID", "Internal: got 'ID' operator"},
                    MessageCase{"EI", "Internal: got 'EI' operator"},
                    MessageCase{"/Tag <</MCID 0>> BDC /Tag BMC EMC EMC /Tag MP /Tag /P DP /Perceptual ri", ""},
                    MessageCase{"[3 /x] 0 d", "Bad dash array"}));

TEST(Operators, FixedCountUsesTheLastOperands) {
  // RG with four operands, and w after nine operands (the ninth is dropped: 8 is the last kept).
  TestDoc doc(onePage("1 0.5 0.25 0 RG 1 2 3 4 5 6 7 8 9 w"));
  RecordingDev dev;
  dev.logUpdates = true;
  // Quiet mode hides the overflow report, so only the device log is checked.
  pdfcore::setErrQuiet(true);
  doc.run(&dev);
  pdfcore::setErrQuiet(false);
  const auto strokes = dev.all("updateStrokeColor");
  ASSERT_FALSE(strokes.empty());
  // RG used 0.5 0.25 0, the last three of its four operands. Scaled by 65536 they log as 32768,
  // 16384 and 0, and the fourth slot reads 0.
  EXPECT_EQ(strokes.back()->v, (std::vector<double>{32768, 16384, 0, 0}));
  const auto widths = dev.all("updateLineWidth");
  ASSERT_FALSE(widths.empty());
  EXPECT_EQ(widths.back()->v[0], 8);
}

TEST(Operators, WeirdContentsRunNothing) {
  TestDoc doc(onePage("0 0 10 10 re f"));
  RecordingDev dev;
  Page *page = doc.doc()->getPage(1);
  // Builds its own interpreter instead of using TestDoc::run, so there is no page bracket and no
  // crop box.
  pdfcore::GfxInterpreter gfx(doc.doc()->getXRef(), &dev, 1, page->getResourceDict(), 72, 72,
                              page->getMediaBox(), nullptr, 0);
  Object arr(new Array(doc.doc()->getXRef()));
  arr.arrayAdd(page->getContents());
  // The array's second element is a number, not a stream.
  arr.arrayAdd(Object(5));
  testing::internal::CaptureStderr();
  gfx.display(&arr);
  Object num(3);
  gfx.display(&num);
  // There is one report per rejected display. The mixed array is refused as a whole, so even its
  // valid stream paints nothing, and a bare number is refused too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Weird page contents\nError: Weird page contents\n");
  EXPECT_EQ(dev.count("fillAndRecord"), 0);

  // An array of streams runs them one after the other, as one stream.
  Object good(new Array(doc.doc()->getXRef()));
  // The same contents appear twice; display runs each element in turn, giving one fill per copy.
  good.arrayAdd(page->getContents());
  good.arrayAdd(page->getContents());
  gfx.display(&good);
  EXPECT_EQ(dev.count("fillAndRecord"), 2);
}

TEST(Operators, PageStartAndEndOnTheDevice) {
  TestDoc doc(onePage("q Q"));
  RecordingDev dev;
  doc.run(&dev);
  ASSERT_FALSE(dev.calls.empty());
  // startPage comes before every other call and endPage after all of them, including the restore
  // that closes the page bracket.
  EXPECT_EQ(dev.calls.front().name, "startPage");
  EXPECT_EQ(dev.calls.back().name, "endPage");
  // The crop box clip comes first: the whole page in device space.
  const Call *clip = dev.first("clip");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->v, (std::vector<double>{0, 0, 612, 792}));
}

TEST(Operators, RestoreNeverPopsBelowTheStreamsStart) {
  // Stray "Q"s in the page must not undo the page bracket, and a missing "Q" is unwound.
  TestDoc doc(onePage("Q Q Q 3 w q q 0 0 10 10 re S"));
  RecordingDev dev;
  doc.run(&dev);
  // The counts include the bracket TestDoc::run adds around the contents, so three stray Q and two
  // unclosed q still leave them equal.
  EXPECT_EQ(dev.count("saveState"), dev.count("restoreState"));
  const Call *s = dev.first("strokeAndRecord");
  // The stroke after the stray Q operators is still painted, so they do not stop the stream.
  ASSERT_NE(s, nullptr);
}

TEST(Operators, DashArrays) {
  TestDoc doc(onePage("[0 0] 0 d [3 2] 1 d [] 0 d"));
  RecordingDev dev;
  dev.logUpdates = true;
  doc.run(&dev);
  const auto dashes = dev.all("updateLineDash");
  // Expects at least three dash updates; indexing from the end skips any logged before the
  // content's first d.
  ASSERT_GE(dashes.size(), 3u);
  const size_t n = dashes.size();
  EXPECT_EQ(dashes[n - 3]->v, (std::vector<double>{0, 0}));  // all-zero: solid
  // [3 2] 1 d logs the array length 2 and the phase 1.
  EXPECT_EQ(dashes[n - 2]->v, (std::vector<double>{2, 1}));
  EXPECT_EQ(dashes[n - 1]->v, (std::vector<double>{0, 0}));
}

TEST(Operators, ColourOperatorsSetSpaceAndComponents) {
  TestDoc doc(onePage("/CS0 cs 0.25 0.5 sc /DeviceCMYK cs 0 0 0 1 sc 0.5 g 1 0 0 rg 0 0 0 1 k",
                      "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>",
                      {streamObj("/N 2", "x")}));
  RecordingDev dev;
  dev.logUpdates = true;
  // Quiet mode hides the report from the failing ICC space.
  pdfcore::setErrQuiet(true);
  doc.run(&dev);
  pdfcore::setErrQuiet(false);
  std::vector<std::vector<double>> spaces, colours;
  for (const Call &c : dev.calls) {
    if (c.name == "updateFillColorSpace") spaces.push_back(c.v);
    if (c.name == "updateFillColor") colours.push_back(c.v);
  }
  // updateAll first; N 2 has no device alternate, so "CS0" fails and the space stays gray.
  ASSERT_GE(spaces.size(), 4u);
  // The failed cs logged no space, so counting back from the end, the four spaces belong to
  // /DeviceCMYK cs, g, rg and k.
  EXPECT_EQ(spaces[spaces.size() - 4][0], pdfcore::csDeviceCMYK);
  EXPECT_EQ(spaces[spaces.size() - 3][0], pdfcore::csDeviceGray);
  EXPECT_EQ(spaces[spaces.size() - 2][0], pdfcore::csDeviceRGB);
  EXPECT_EQ(spaces[spaces.size() - 1][0], pdfcore::csDeviceCMYK);
  // Counting back, n-6 is 0.25 0.5 sc, logged as 16384 and 32768 since 0.25 × 65536 = 16384. n-5
  // is an unchecked update before the CMYK sc at n-4, then come g, rg and k.
  ASSERT_GE(colours.size(), 7u);
  const size_t n = colours.size();
  EXPECT_EQ(colours[n - 6], (std::vector<double>{16384, 32768, 0, 0}));  // sc after the failed cs
  EXPECT_EQ(colours[n - 4], (std::vector<double>{0, 0, 0, 65536}));
  EXPECT_EQ(colours[n - 3], (std::vector<double>{32768, 0, 0, 0}));
  EXPECT_EQ(colours[n - 2], (std::vector<double>{65536, 0, 0, 0}));
}

TEST(Operators, ExtGState) {
  const std::string res =
      "<< /ExtGState << /A << /BM /Multiply /ca 0.5 /OP true >> /B << /BM /Foo >> /C 7 "
      "/D << /BM [/Foo /Screen] /op false /OP true >> >> >>";
  // A sets Multiply, fill opacity and OP. B names an unknown blend mode, C is the number 7 rather
  // than a dictionary, and D gives an array of blend modes.
  TestDoc doc(onePage("/A gs /B gs /C gs /D gs", res));
  RecordingDev dev;
  dev.logUpdates = true;
  const std::string err = runCapturing(doc, &dev);
  EXPECT_NE(err.find("Invalid blend mode in ExtGState"), std::string::npos);
  EXPECT_NE(err.find("ExtGState 'C' is wrong type"), std::string::npos);
  const auto modes = dev.all("updateBlendMode");
  ASSERT_GE(modes.size(), 2u);
  // B and C logged no blend mode, so the last two are A's Multiply and D's Screen, the array's
  // known entry after the unknown /Foo.
  EXPECT_EQ(modes[modes.size() - 2]->v[0], 1);  // Multiply
  EXPECT_EQ(modes.back()->v[0], 2);             // Screen from the array
  // "OP" without "op" sets both overprints; with "op" false only the stroke one.
  const auto fillOP = dev.all("updateFillOverprint");
  ASSERT_GE(fillOP.size(), 3u);
  EXPECT_EQ(fillOP[fillOP.size() - 2]->v[0], 1);
  EXPECT_EQ(fillOP.back()->v[0], 0);
  // A's ca 0.5 is the last fill opacity logged, since no later ExtGState sets one.
  EXPECT_EQ(dev.all("updateFillOpacity").back()->v[0], 0.5);
}

TEST(Operators, AbortCallbackStopsTheLoop) {
  std::string content;
  for (int i = 0; i < 200; ++i) content += "0 0 1 1 re f\n";
  TestDoc doc(onePage(content));
  RecordingDev dev;
  Page *page = doc.doc()->getPage(1);
  int asked = 0;
  // Counts its own calls and asks to stop on the third. asked ending at exactly 3 shows the loop
  // makes no further checks once told to abort.
  auto abortCheck = [](void *data) { return ++*static_cast<int *>(data) >= 3; };
  {
    // crop is null and rotation 0. The last two arguments are the abort callback and the pointer
    // it receives.
    pdfcore::GfxInterpreter gfx(doc.doc()->getXRef(), &dev, 1, page->getResourceDict(), 72, 72,
                                page->getMediaBox(), nullptr, 0, abortCheck, &asked);
    Object contents = page->getContents();
    gfx.display(&contents);
  }
  EXPECT_EQ(asked, 3);
  // Some fills ran before the third check and the rest were skipped, so the count lies strictly
  // between 0 and 200.
  EXPECT_LT(dev.count("fillAndRecord"), 200);
  EXPECT_GT(dev.count("fillAndRecord"), 0);
}

}  // namespace
