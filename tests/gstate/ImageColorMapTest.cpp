// Image colour maps: decode arrays, bit depths, Indexed and Separation images.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Function.h>
#include <Object.h>

#include "PdfObjectText.h"
#include "pdfcore/GfxColorSpace.h"
#include "pdfcore/GfxGraphicsState.h"

namespace {

using pdfcore::GfxColorSpace;
using pdfcore::GfxImageColorMap;
using pdfcore::GfxRGB;
using pdfcore::gfxColorComp1;

// Parses PDF text into a colour space; a parse failure is recorded as a non-fatal test failure
// naming the text, and the empty pointer is still returned to the caller.
std::unique_ptr<GfxColorSpace> space(const std::string &pdf) {
  Object obj = gstatetest::parsePdfObject(pdf);
  auto cs = GfxColorSpace::parse(obj);
  EXPECT_TRUE(cs) << pdf;
  return cs;
}

std::unique_ptr<GfxImageColorMap> makeMap(int bits, const std::string &decode, const std::string &cs) {
  // An empty string stands for no Decode entry and gives a null object, so Gray4 below decodes
  // sample 5 over the 4-bit maximum 15; any other text is parsed as it is, including the
  // non-arrays the refused cases need.
  Object dec = decode.empty() ? Object(objNull) : gstatetest::parsePdfObject(decode);
  // The parsed space moves into the map, while dec is a local destroyed when this function
  // returns.
  return std::make_unique<GfxImageColorMap>(bits, &dec, space(cs));
}

struct SampleCase {
  const char *name;
  int bits;
  const char *decode;  // "" for none
  const char *space;
  std::vector<unsigned char> samples;
  int r, g, b;  // expected RGB components
};

class ColorMapSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(ColorMapSamples, GiveTheRgb) {
  const SampleCase &c = GetParam();
  auto map = makeMap(c.bits, c.decode, c.space);
  ASSERT_TRUE(map->isOk()) << c.name;
  GfxRGB rgb;
  map->getRGB(c.samples.data(), &rgb);
  EXPECT_EQ(rgb.r, c.r) << c.name;
  EXPECT_EQ(rgb.g, c.g) << c.name;
  EXPECT_EQ(rgb.b, c.b) << c.name;
}

// Expected scaled value of 8-bit sample 128: 128 / 255 × 65536 ≈ 32896.5, truncated to 32896.
const int kHalf255 = static_cast<int>(128.0 / 255 * 65536);
// Expected scaled value of 4-bit sample 5: 5 / 15 × 65536 ≈ 21845.3, truncated to 21845.
const int kThird = static_cast<int>(5.0 / 15 * 65536);

// Each row is named by the lambda at the end. Traced rows: Indexed1Decode turns 1-bit sample 0
// through Decode [2 0] into index 2, blue; IndexedClampsHigh sends index 200 past the highest
// index 2 and reads blue; SeparationFull takes tint 1 through the type 2 function C0 + t × (C1 −
// C0) to [0 0.5 1], and SeparationNone at tint 0 keeps C0, white.
INSTANTIATE_TEST_SUITE_P(
    Images, ColorMapSamples,
    testing::Values(
        // Decode [1 0] inverts a 1-bit grey image.
        SampleCase{"Gray1Inverted0", 1, "[1 0]", "/DeviceGray", {0}, gfxColorComp1, gfxColorComp1, gfxColorComp1},
        SampleCase{"Gray1Inverted1", 1, "[1 0]", "/DeviceGray", {1}, 0, 0, 0},
        SampleCase{"Gray4", 4, "", "/DeviceGray", {5}, kThird, kThird, kThird},
        SampleCase{"Rgb8", 8, "", "/DeviceRGB", {255, 0, 128}, gfxColorComp1, 0, kHalf255},
        SampleCase{"Rgb8IntegerAndRealDecode", 8, "[0 1 0.0 1.0 1 0]", "/DeviceRGB", {255, 0, 255}, gfxColorComp1, 0, 0},
        // 16-bit samples arrive as their high byte.
        SampleCase{"Gray16High", 16, "", "/DeviceGray", {255}, gfxColorComp1, gfxColorComp1, gfxColorComp1},
        SampleCase{"Gray16Low", 16, "", "/DeviceGray", {0}, 0, 0, 0},
        // A sample byte beyond the bit depth reads the top entry, never past the table.
        SampleCase{"Gray1OutOfRangeByte", 1, "", "/DeviceGray", {200}, gfxColorComp1, gfxColorComp1, gfxColorComp1},
        // Indexed: red, green, blue entries.
        SampleCase{"Indexed8", 8, "", "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]", {1}, 0, gfxColorComp1, 0},
        SampleCase{"IndexedClampsHigh", 8, "", "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]", {200}, 0, 0,
                   gfxColorComp1},
        SampleCase{"Indexed1Decode", 1, "[2 0]", "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]", {0}, 0, 0,
                   gfxColorComp1},
        // Separation through a three-output tint transform into RGB.
        SampleCase{"SeparationFull", 8, "",
                   "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 1] /N 1 >>]",
                   {255}, 0, gfxColorComp1 / 2, gfxColorComp1},
        SampleCase{"SeparationNone", 8, "",
                   "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 1] /N 1 >>]",
                   {0}, gfxColorComp1, gfxColorComp1, gfxColorComp1}),
    [](const testing::TestParamInfo<SampleCase> &info) { return std::string(info.param.name); });

// Inputs the constructor must reject; no expected colour is given because every row is checked the
// same way.
struct RefusedCase {
  const char *name;
  int bits;
  const char *decode;
  const char *space;
};

class ColorMapRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ColorMapRefused, IsNotOk) {
  const RefusedCase &c = GetParam();
  auto map = makeMap(c.bits, c.decode, c.space);
  EXPECT_FALSE(map->isOk()) << c.name;
  // A refused map still answers safely.
  unsigned char samples[4] = {1, 2, 3, 4};
  GfxRGB rgb;
  // getRGB is still called on the refused map with four sample bytes, enough for the
  // four-component space among these rows, and red must come out 0.
  map->getRGB(samples, &rgb);
  EXPECT_EQ(rgb.r, 0);
}

// Refused rows: bit depths 0, 3, 12, 32 and negative; decode arrays of 2 entries for the three RGB
// components or 4 for the one grey component, where twice the component count is needed; a name
// among the numbers; a dictionary or an integer in place of an array.
INSTANTIATE_TEST_SUITE_P(
    Images, ColorMapRefused,
    testing::Values(RefusedCase{"Bits0", 0, "", "/DeviceGray"}, RefusedCase{"Bits3", 3, "", "/DeviceGray"},
                    RefusedCase{"Bits12", 12, "", "/DeviceRGB"}, RefusedCase{"Bits32", 32, "", "/DeviceGray"},
                    RefusedCase{"BitsNegative", -8, "", "/DeviceGray"},
                    RefusedCase{"DecodeTooShort", 8, "[0 1]", "/DeviceRGB"},
                    RefusedCase{"DecodeTooLong", 8, "[0 1 0 1]", "/DeviceGray"},
                    RefusedCase{"DecodeNotANumber", 8, "[0 /One]", "/DeviceGray"},
                    RefusedCase{"DecodeNotAnArray", 8, "<< /Decode [0 1] >>", "/DeviceGray"},
                    RefusedCase{"DecodeInteger", 8, "1", "/DeviceGray"},
                    // The tint transform gives three values, the alternate space needs four.
                    RefusedCase{"SeparationOutputsDisagree", 8, "",
                                "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                                "/C1 [1 1 1] /N 1 >>]"},
                    RefusedCase{"SeparationTooFewOutputs", 8, "",
                                "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] "
                                "/N 1 >>]"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(ColorMap, ReportsGeometryAndDecodeBounds) {
  // Decode entries pair up per component: component 0 gets low 1 and high 0, kept as given though
  // low is above high, and component 2 gets 0.25 to 0.75.
  auto map = makeMap(4, "[1 0 0 0.5 0.25 0.75]", "/DeviceRGB");
  ASSERT_TRUE(map->isOk());
  EXPECT_EQ(map->getBits(), 4);
  EXPECT_EQ(map->getNumPixelComps(), 3);
  EXPECT_EQ(map->getColorSpace()->getMode(), pdfcore::csDeviceRGB);
  EXPECT_EQ(map->getDecodeLow(0), 1);
  EXPECT_EQ(map->getDecodeHigh(0), 0);
  EXPECT_DOUBLE_EQ(map->getDecodeHigh(2), 0.75);
}

TEST(ColorMap, GrayOfAnIndexedImageGoesThroughTheBase) {
  // A DeviceGray base with highest index 1 and one table byte per entry: index 1 reads FF and
  // gives full grey, index 0 reads 00 and gives 0.
  auto map = makeMap(8, "", "[/Indexed /DeviceGray 1 <00FF>]");
  ASSERT_TRUE(map->isOk());
  unsigned char one = 1, zero = 0;
  pdfcore::GfxGray gray;
  map->getGray(&one, &gray);
  EXPECT_EQ(gray, gfxColorComp1);
  map->getGray(&zero, &gray);
  EXPECT_EQ(gray, 0);
}

}  // namespace
