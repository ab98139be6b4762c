/*
 * Tests the colour-space layer: parsing colour-space objects from small PDFs built by the fixture,
 * converting colours to grey, RGB and CMYK, converting packed byte lines, and deep copying. Most
 * tests go through parseSpace, which builds a file from object bodies, parses extra object 0 and
 * keeps the error text captured during that parse. Each case can then check the resulting mode,
 * the component count and the exact reports together. Components are fixed-point ints with 0x10000
 * as 1.0, and the first test pins that scale before the others rely on it.
 */
#include "ColourFixture.h"

#include <poppler/Function.h>

#include <cmath>

using colourtest::captureErrors;
using colourtest::makeColor;
using colourtest::PdfObjects;
using colourtest::ref;
using colourtest::streamObj;
using pdfcore::GfxCMYK;
using pdfcore::GfxColor;
using pdfcore::GfxColorSpace;
using pdfcore::GfxGray;
using pdfcore::GfxRGB;

namespace {

// An exponential function of one input: C0 + t (C1 - C0).
std::string linearFunc(const std::string &c0, const std::string &c1)
{
    // Domain [0 1] with N 1 makes the function linear in its one input. The number of values in c0
    // sets its output count, which the Separation and DeviceN cases use to match or mismatch the
    // alternate space's component count.
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + c0 + "] /C1 [" + c1 + "] /N 1 >>";
}

// Keeps the parsed space together with the PdfObjects it came from, so both share one lifetime.
// errors holds the text captured while GfxColorSpace::parse ran.
struct Parsed {
    PdfObjects pdf;
    std::unique_ptr<GfxColorSpace> cs;
    std::string errors;
};

// Parses extra object 0 of a file built from the bodies.
std::unique_ptr<Parsed> parseSpace(const std::vector<std::string> &bodies)
{
    // cs starts null and stays null when parse refuses the object; the tests treat a null cs as
    // the failure result.
    auto p = std::unique_ptr<Parsed>(new Parsed{PdfObjects(bodies), nullptr, ""});
    Object obj = p->pdf.get(0);
    // Only the parse call runs inside captureErrors, so fetching object 0 adds nothing to the
    // recorded text.
    p->errors = captureErrors([&] { p->cs = GfxColorSpace::parse(obj); });
    return p;
}

}  // namespace

// dblToCol truncates toward zero, so 0.999999 falls just short of 0x10000 and -0.0000001 becomes
// 0. clip01 clamps to [0, 0x10000]. byteToCol(255) gives 0xFF00, not full scale, while colToByte
// maps 0x10000 to 255 and 0x8000 to 128.
TEST(ColorValues, FixedPointHelpers)
{
    EXPECT_EQ(pdfcore::dblToCol(1.0), 0x10000);
    EXPECT_EQ(pdfcore::dblToCol(0.999999), 0xFFFF);   // truncated, not rounded
    EXPECT_EQ(pdfcore::dblToCol(-0.5), -0x8000);      // toward zero
    EXPECT_EQ(pdfcore::dblToCol(-0.0000001), 0);
    EXPECT_DOUBLE_EQ(pdfcore::colToDbl(0x8000), 0.5);
    EXPECT_EQ(pdfcore::clip01(-1), 0);
    EXPECT_EQ(pdfcore::clip01(0x10001), 0x10000);
    EXPECT_EQ(pdfcore::clip01(0x1234), 0x1234);
    EXPECT_EQ(pdfcore::byteToCol(255), 0xFF00);
    EXPECT_EQ(pdfcore::colToByte(0x10000), 255);
    EXPECT_EQ(pdfcore::colToByte(0x8000), 128);
    EXPECT_EQ(pdfcore::colToByte(0), 0);
    // A default-built GfxColor is zero in every one of its gfxColorMaxComps slots. Later tests
    // rely on this when they set only a few components.
    GfxColor zero;
    for (int i = 0; i < pdfcore::gfxColorMaxComps; ++i) {
        EXPECT_EQ(zero.c[i], 0);
    }
}

// Parsing: resulting mode and component count, or null, with the exact reports.
struct ParseCase {
    // Object bodies in order: the first is parsed, and later ones are reached through ref(1),
    // ref(2) and so on.
    std::vector<std::string> bodies;
    int mode;  // -1: no colour space
    int nComps;
    // The exact concatenation of every report, one line each, or empty when parsing is silent.
    std::string errors;
};

// Nested failures report the inner error first and then the outer one. Array forms check each
// operand's type, and trailing operands after DeviceCMYK are ignored.
TEST(ColorSpaceParse, NamesArraysAndFamilies)
{
    const std::string rgbTable = "<000000FF0000>";  // two RGB entries
    // For Indexed, the table needs (hival + 1) times the base's component count bytes: hival 1
    // over RGB needs 6, so a 5-byte string is refused. hival 3 over grey needs 4, so a 3-byte
    // stream is refused. A real 1.0 is a bad hival, while 256, -1 and 9999999999 are invalid index
    // values.
    const std::vector<ParseCase> cases = {
        {{"/G"}, pdfcore::csDeviceGray, 1, ""},
        {{"/DeviceGray"}, pdfcore::csDeviceGray, 1, ""},
        {{"/RGB"}, pdfcore::csDeviceRGB, 3, ""},
        {{"/CMYK"}, pdfcore::csDeviceCMYK, 4, ""},
        {{"/Pattern"}, pdfcore::csPattern, 0, ""},
        {{"/CalGray"}, -1, 0, "Error: Bad color space 'CalGray'\n"},
        {{"42"}, -1, 0, "Error: Bad color space - expected name or array\n"},
        {{"[]"}, -1, 0, "Error: Bad color space\n"},
        {{"[42 /DeviceRGB]"}, -1, 0, "Error: Bad color space\n"},
        {{"[/Foo]"}, -1, 0, "Error: Bad color space\n"},
        {{"[/DeviceCMYK /ignored 1 2]"}, pdfcore::csDeviceCMYK, 4, ""},
        {{"[/CalGray << /WhitePoint [1 1 1] >>]"}, pdfcore::csCalGray, 1, ""},
        {{"[/CalGray 5]"}, -1, 0, "Error: Bad CalGray color space\n"},
        {{"[/CalRGB << >>]"}, pdfcore::csCalRGB, 3, ""},
        {{"[/CalRGB]"}, -1, 0, "Error: Bad CalRGB color space\n"},
        {{"[/Lab << >>]"}, pdfcore::csLab, 3, ""},
        {{"[/Lab /x]"}, -1, 0, "Error: Bad Lab color space\n"},
        // Indexed
        {{"[/I /DeviceRGB 1 " + rgbTable + "]"}, pdfcore::csIndexed, 1, ""},
        {{"[/Indexed /DeviceRGB 1]"}, -1, 0, "Error: Bad Indexed color space\n"},
        {{"[/Indexed /Foo 1 " + rgbTable + "]"}, -1, 0,
         "Error: Bad color space 'Foo'\nError: Bad Indexed color space (base color space)\n"},
        {{"[/Indexed /DeviceRGB 1.0 " + rgbTable + "]"}, -1, 0, "Error: Bad Indexed color space (hival)\n"},
        {{"[/Indexed /DeviceRGB 256 " + rgbTable + "]"}, -1, 0,
         "Error: Bad Indexed color space (invalid indexHigh value)\n"},
        {{"[/Indexed /DeviceRGB -1 " + rgbTable + "]"}, -1, 0,
         "Error: Bad Indexed color space (invalid indexHigh value)\n"},
        {{"[/Indexed /DeviceRGB 9999999999 " + rgbTable + "]"}, -1, 0,
         "Error: Bad Indexed color space (invalid indexHigh value)\n"},
        {{"[/Indexed /DeviceRGB 1 <000000FF00>]"}, -1, 0,
         "Error: Bad Indexed color space (lookup table string too short)\n"},
        {{"[/Indexed /DeviceRGB 1 <000000FF000099>]"}, pdfcore::csIndexed, 1, ""},  // extra bytes ignored
        {{"[/Indexed /DeviceRGB 1 7]"}, -1, 0, "Error: Bad Indexed color space (lookup table)\n"},
        {{"[/Indexed /DeviceGray 3 " + ref(1) + "]", streamObj("", "abcd")}, pdfcore::csIndexed, 1, ""},
        {{"[/Indexed /DeviceGray 3 " + ref(1) + "]", streamObj("", "abc")}, -1, 0,
         "Error: Bad Indexed color space (lookup table stream too short)\n"},
        // Separation
        {{"[/Separation /Spot /DeviceCMYK " + linearFunc("0 0 0 0", "1 0 0 0") + "]"}, pdfcore::csSeparation, 1,
         ""},
        {{"[/Separation /Spot /DeviceCMYK]"}, -1, 0, "Error: Bad Separation color space\n"},
        {{"[/Separation (Spot) /DeviceGray " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad Separation color space (name)\n"},
        {{"[/Separation /Spot /Nope " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad color space 'Nope'\nError: Bad Separation color space (alternate color space)\n"},
        // A tint transform with more outputs than the alternate space has components.
        {{"[/Separation /Spot /DeviceGray " + linearFunc("0 0 0", "1 1 1") + "]"}, -1, 0,
         "Error: Bad Separation color space (function)\n"},
        // DeviceN
        {{"[/DeviceN [/A /B] /DeviceGray " + linearFunc("0", "1") + " << >>]"}, pdfcore::csDeviceN, 2, ""},
        {{"[/DeviceN [] /DeviceGray " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad DeviceN color space (function)\n"},
        {{"[/DeviceN /A /DeviceGray " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad DeviceN color space (names)\n"},
        {{"[/DeviceN [/A 3] /DeviceGray " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad DeviceN color space (names)\n"},
        {{"[/DeviceN [/A] /DeviceGray]"}, -1, 0, "Error: Bad DeviceN color space\n"},
        {{"[/DeviceN [/A] 12 " + linearFunc("0", "1") + "]"}, -1, 0,
         "Error: Bad color space - expected name or array\n"
         "Error: Bad DeviceN color space (alternate color space)\n"},
        // Pattern
        {{"[/Pattern]"}, pdfcore::csPattern, 0, ""},
        {{"[/Pattern /DeviceRGB]"}, pdfcore::csPattern, 0, ""},
        {{"[/Pattern /Q]"}, -1, 0,
         "Error: Bad color space 'Q'\nError: Bad Pattern color space (underlying color space)\n"},
        {{"[/Pattern /DeviceRGB /DeviceRGB]"}, -1, 0, "Error: Bad Pattern color space\n"},
    };
    // Each case is traced by its first body, so a failure names the object under test.
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.bodies[0]);
        auto p = parseSpace(c.bodies);
        // ASSERT ends the whole test, not just this case, when the fixture could not build the
        // file.
        ASSERT_TRUE(p->pdf.ok());
        if (c.mode < 0) {
            EXPECT_EQ(p->cs, nullptr);
        } else {
            ASSERT_NE(p->cs, nullptr);
            EXPECT_EQ(p->cs->getMode(), c.mode);
            EXPECT_EQ(p->cs->getNComps(), c.nComps);
        }
        EXPECT_EQ(p->errors, c.errors);
    }
}

// 33 names exceed the 32-component limit. The space is still built from the first 32 with one
// report, so N31 is the last colorant kept.
TEST(ColorSpaceParse, DeviceNNamesBeyond32AreCut)
{
    std::string names;
    for (int i = 0; i < 33; ++i) {
        names += "/N" + std::to_string(i) + " ";
    }
    auto p = parseSpace({"[/DeviceN [" + names + "] /DeviceGray " + linearFunc("0", "1") + "]"});
    ASSERT_NE(p->cs, nullptr);
    EXPECT_EQ(p->cs->getNComps(), 32);
    EXPECT_EQ(p->errors, "Error: DeviceN color space with too many (33 > 32) components\n");
    // The cast relies on the parse yielding a DeviceN space, which the non-null check and the
    // input imply.
    auto *dn = static_cast<pdfcore::GfxDeviceNColorSpace *>(p->cs.get());
    EXPECT_EQ(dn->getColorantName(31), "N31");
}

// N must be an integer; 2 is refused as invalid. A bogus alternate name is reported, but the space
// falls back on N. An alternate whose component count differs from N, or an N of 0 or below, is
// refused.
TEST(ColorSpaceParse, ICCBased)
{
    std::string names32;
    for (int i = 0; i < 32; ++i) {
        names32 += "/N" + std::to_string(i) + " ";
    }
    // A DeviceN alternate with exactly 32 colorants lets the N 40 case be cut to 32 instead of
    // refused.
    const std::string dn32 = "[/DeviceN [" + names32 + "] /DeviceGray " + linearFunc("0", "1") + "]";
    const std::vector<ParseCase> cases = {
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 3", "profile")}, pdfcore::csICCBased, 3, ""},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 1 /Alternate /DeviceGray", "p")}, pdfcore::csICCBased, 1, ""},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 4 /Alternate /Bogus", "p")}, pdfcore::csICCBased, 4,
         "Error: Bad color space 'Bogus'\n"},  // falls back on N
        {{"[/ICCBased << /N 3 >>]"}, -1, 0, "Error: Bad ICCBased color space (stream)\n"},
        {{"[/ICCBased]"}, -1, 0, "Error: Bad ICCBased color space (stream)\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 3.0", "p")}, -1, 0, "Error: Bad ICCBased color space (N)\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("", "p")}, -1, 0, "Error: Bad ICCBased color space (N)\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 2", "p")}, -1, 0,
         "Error: Bad ICCBased color space - invalid N\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 40 /Alternate " + ref(2), "p"), dn32}, pdfcore::csICCBased,
         32, "Error: ICCBased color space with too many (40 > 32) components\n"},
        // A count that disagrees with the alternate, or none at all, is refused.
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 3 /Alternate /DeviceGray", "p")}, -1, 0,
         "Error: Bad ICCBased color space (N)\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N 0 /Alternate /DeviceGray", "p")}, -1, 0,
         "Error: Bad ICCBased color space (N)\n"},
        {{"[/ICCBased " + ref(1) + "]", streamObj("/N -3 /Alternate /DeviceRGB", "p")}, -1, 0,
         "Error: Bad ICCBased color space (N)\n"},
    };
    for (const ParseCase &c : cases) {
        // Traces the stream body when there is one, since those cases share the same first body.
        SCOPED_TRACE(c.bodies.size() > 1 ? c.bodies[1] : c.bodies[0]);
        auto p = parseSpace(c.bodies);
        if (c.mode < 0) {
            EXPECT_EQ(p->cs, nullptr);
        } else {
            ASSERT_NE(p->cs, nullptr);
            EXPECT_EQ(p->cs->getMode(), c.mode);
            EXPECT_EQ(p->cs->getNComps(), c.nComps);
        }
        EXPECT_EQ(p->errors, c.errors);
    }
}

// Each looping case must end with no space and a "nested too deeply" report rather than unbounded
// recursion. The last case loops through two objects.
TEST(ColorSpaceParse, SelfReferencesAreBounded)
{
    // Each object names itself as its base, underlying or alternate space.
    const std::vector<std::vector<std::string>> cases = {
        {"[/Indexed " + ref(0) + " 1 <0000>]"},
        {"[/Pattern " + ref(0) + "]"},
        {"[/Separation /S " + ref(0) + " " + linearFunc("0", "1") + "]"},
        {"[/DeviceN [/A] " + ref(0) + " " + linearFunc("0", "1") + "]"},
        {"[/Indexed " + ref(1) + " 1 <0000>]", "[/Pattern " + ref(0) + "]"},
    };
    for (const auto &bodies : cases) {
        SCOPED_TRACE(bodies[0]);
        auto p = parseSpace(bodies);
        EXPECT_EQ(p->cs, nullptr);
        EXPECT_NE(p->errors.find("nested too deeply"), std::string::npos);
    }
    // An ICC profile whose alternate is itself falls back on N.
    auto p = parseSpace({"[/ICCBased " + ref(1) + "]", streamObj("/N 3 /Alternate " + ref(0), "p")});
    // The alternate that refers back to object 0 fails, but the ICCBased space survives on its own
    // N of 3.
    ASSERT_NE(p->cs, nullptr);
    EXPECT_EQ(p->cs->getNComps(), 3);
}

// Conversions: one colour through grey, RGB and CMYK.
struct ConvCase {
    // Colour-space source text, parsed as object 0.
    std::string space;
    // Raw fixed-point components with no clipping, so out-of-range input can be tested.
    GfxColor color;
    GfxGray gray;
    GfxRGB rgb;
    GfxCMYK cmyk;
};

// Each case checks all three conversions of one colour. Grey 0x20000 clips to white, and CalRGB
// (2, -1, 0) gives pure red in RGB and CMYK. Its grey of 721, though, differs from the 19595 of an
// in-range red. DeviceCMYK to RGB goes through a table of corner colours, not simple complements.
TEST(ColorSpaceConvert, DeviceAndCalibratedSpaces)
{
    const int one = 0x10000;
    // Fills components from index 0 in order; unlisted slots keep the zero of a default GfxColor.
    auto raw = [](std::initializer_list<int> comps) {
        GfxColor c;
        int i = 0;
        for (int v : comps) {
            c.c[i++] = v;
        }
        return c;
    };
    const std::vector<ConvCase> cases = {
        {"/DeviceGray", raw({0x4000}), 0x4000, {0x4000, 0x4000, 0x4000}, {0, 0, 0, 0xC000}},
        {"/DeviceGray", raw({0x20000}), one, {one, one, one}, {0, 0, 0, 0}},  // clipped
        {"[/CalGray << >>]", raw({-5}), 0, {0, 0, 0}, {0, 0, 0, one}},
        {"/DeviceRGB", raw({one, 0, 0}), 19661, {one, 0, 0}, {0, one, one, 0}},
        {"/DeviceRGB", raw({0x8000, 0x8000, 0x4000}), 30966, {0x8000, 0x8000, 0x4000}, {0, 0, 0x4000, 0x8000}},
        {"[/CalRGB << >>]", raw({one, 0, 0}), 19595, {one, 0, 0}, {0, one, one, 0}},
        {"[/CalRGB << >>]", raw({2 * one, -one, 0}), 721, {one, 0, 0}, {0, one, one, 0}},
        {"/DeviceCMYK", raw({0, 0, 0, 0}), one, {one, one, one}, {0, 0, 0, 0}},
        {"/DeviceCMYK", raw({one, 0, 0, 0}), 45875, {0, 44459, 61426}, {one, 0, 0, 0}},
        // Black ink alone is the table's 0001 corner, not pure black.
        {"/DeviceCMYK", raw({0, 0, 0, one}), 0, {8998, 7969, 8224}, {0, 0, 0, one}},
        {"/DeviceCMYK", raw({0, one, one, 0}), 19661, {60909, 7195, 9253}, {0, one, one, 0}},
        {"/DeviceCMYK", raw({one, one, one, one}), 0, {0, 0, 0}, {one, one, one, one}},
        {"/Pattern", raw({one}), 0, {0, 0, 0}, {0, 0, 0, one}},
    };
    for (const ConvCase &c : cases) {
        // Traced by space and first component, because several cases share a space.
        SCOPED_TRACE(c.space + " " + std::to_string(c.color.c[0]));
        auto p = parseSpace({c.space});
        ASSERT_NE(p->cs, nullptr);
        // Grey starts at -1, so a getGray that wrote nothing fails the check instead of matching
        // an expected 0.
        GfxGray gray = -1;
        GfxRGB rgb;
        GfxCMYK cmyk;
        p->cs->getGray(&c.color, &gray);
        p->cs->getRGB(&c.color, &rgb);
        p->cs->getCMYK(&c.color, &cmyk);
        EXPECT_EQ(gray, c.gray);
        EXPECT_EQ(rgb.r, c.rgb.r);
        EXPECT_EQ(rgb.g, c.rgb.g);
        EXPECT_EQ(rgb.b, c.rgb.b);
        EXPECT_EQ(cmyk.c, c.cmyk.c);
        EXPECT_EQ(cmyk.m, c.cmyk.m);
        EXPECT_EQ(cmyk.y, c.cmyk.y);
        EXPECT_EQ(cmyk.k, c.cmyk.k);
    }
}

// The 16 corners are indexed by a 4-bit number whose high bit is cyan and low bit is black, as the
// loop sets them. Each corner must convert exactly to its table entry after dblToCol.
TEST(ColorSpaceConvert, CmykCornersGiveTheirTableColours)
{
    // A pure corner weighs 1: its RGB is the table entry itself.
    const double corners[16][3] = {
        {1, 1, 1},          {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},      {0.1098, 0.102, 0},
        {0.9255, 0, 0.549}, {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
        {0, 0.6784, 0.9373}, {0, 0.0588, 0.1412},     {0, 0.651, 0.3137}, {0, 0.0745, 0},
        {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},     {0.2118, 0.2119, 0.2235}, {0, 0, 0},
    };
    pdfcore::GfxDeviceCMYKColorSpace cs;
    for (int corner = 0; corner < 16; ++corner) {
        GfxColor c;
        for (int i = 0; i < 4; ++i) {
            // Bit 3 - i picks component i: corner 1 is black alone, corner 8 is cyan alone, and
            // corner 15 is all four inks.
            c.c[i] = ((corner >> (3 - i)) & 1) ? 0x10000 : 0;
        }
        GfxRGB rgb;
        cs.getRGB(&c, &rgb);
        SCOPED_TRACE(corner);
        EXPECT_EQ(rgb.r, pdfcore::dblToCol(corners[corner][0]));
        EXPECT_EQ(rgb.g, pdfcore::dblToCol(corners[corner][1]));
        EXPECT_EQ(rgb.b, pdfcore::dblToCol(corners[corner][2]));
    }
    // Halfway between white and black ink is the mean of the two corners.
    GfxColor half;
    // Only black is set. The other inks stay 0 from default construction, so the result lies
    // between corners 0 and 1.
    half.c[3] = 0x8000;
    GfxRGB rgb;
    cs.getRGB(&half, &rgb);
    EXPECT_EQ(rgb.r, pdfcore::dblToCol((1 + 0.1373) / 2));
}

// L 100 with a and b at zero must give full white in RGB and grey for each of the three white
// points.
TEST(ColorSpaceConvert, Lab)
{
    for (const char *white : {"[1 1 1]", "[0.9505 1 1.089]", "[0.9642 1 0.8249]"}) {
        SCOPED_TRACE(white);
        auto p = parseSpace({std::string("[/Lab << /WhitePoint ") + white + " >>]"});
        ASSERT_NE(p->cs, nullptr);
        const GfxColor c = makeColor({100, 0, 0});
        GfxRGB rgb;
        p->cs->getRGB(&c, &rgb);
        EXPECT_EQ(rgb.r, 0x10000);
        EXPECT_EQ(rgb.g, 0x10000);
        EXPECT_EQ(rgb.b, 0x10000);
        GfxGray gray;
        p->cs->getGray(&c, &gray);
        EXPECT_EQ(gray, 0x10000);
    }
    auto p = parseSpace({"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-50 60 -70 80] >>]"});
    auto *lab = static_cast<pdfcore::GfxLabColorSpace *>(p->cs.get());
    // Each factor is the reciprocal of one row of the XYZ-to-RGB matrix applied to the white point
    // (0.9505, 1, 1.089). That row is what makes white map to exactly 1.
    EXPECT_DOUBLE_EQ(lab->getKr(), 1 / (3.240449 * 0.9505 - 1.537136 - 0.498531 * 1.089));
    EXPECT_DOUBLE_EQ(lab->getKg(), 1 / (-0.969265 * 0.9505 + 1.876011 + 0.041556 * 1.089));
    EXPECT_DOUBLE_EQ(lab->getKb(), 1 / (0.055643 * 0.9505 - 0.204026 + 1.057229 * 1.089));
    double low[3], range[3];
    // L's range is fixed at 0 to 100. For a and b, /Range gives the low end and the width: -50..60
    // gives width 110, and -70..80 gives 150.
    lab->getDefaultRanges(low, range, 255);
    EXPECT_EQ(low[0], 0);
    EXPECT_EQ(range[0], 100);
    EXPECT_EQ(low[1], -50);
    EXPECT_EQ(range[1], 110);
    EXPECT_EQ(low[2], -70);
    EXPECT_EQ(range[2], 150);

    // A red-ish Lab colour, by the formula: L 50, a 60, b 40 with a D65 white.
    const GfxColor c = makeColor({50, 60, 40});
    GfxRGB rgb;
    lab->getRGB(&c, &rgb);
    // The inverse of the CIE f: the cube above 6/29, otherwise the linear segment.
    auto f = [](double t) { return t >= 6.0 / 29 ? t * t * t : 108.0 / 841 * (t - 4.0 / 29); };
    // t1 is (L + 16) / 116 with L 50. Then a adds a / 500 for X, and b subtracts b / 200 for Z.
    const double t1 = 66.0 / 116;
    const double X = 0.9505 * f(t1 + 60.0 / 500), Y = f(t1), Z = 1.089 * f(t1 - 40.0 / 200);
    const double r = lab->getKr() * (3.240449 * X - 1.537136 * Y - 0.498531 * Z);
    const double b = lab->getKb() * (0.055643 * X - 0.204026 * Y + 1.057229 * Z);
    // Clipped to [0, 1] and square-rooted before the fixed-point step. Red and blue are checked
    // exactly; green is only checked to be below red.
    EXPECT_EQ(rgb.r, pdfcore::dblToCol(std::sqrt(std::min(1.0, std::max(0.0, r)))));
    EXPECT_EQ(rgb.b, pdfcore::dblToCol(std::sqrt(std::min(1.0, std::max(0.0, b)))));
    EXPECT_GT(rgb.r, rgb.g);
    // Bad WhitePoint and Range arrays are ignored.
    auto q = parseSpace({"[/Lab << /WhitePoint [1 1] /Range [0 1 /x 3] >>]"});
    auto *lab2 = static_cast<pdfcore::GfxLabColorSpace *>(q->cs.get());
    EXPECT_EQ(lab2->getWhiteX(), 1);
    EXPECT_EQ(lab2->getAMin(), -100);
}

// The component is rounded to the nearest entry, with halves rounding up, and clamped to
// 0..indexHigh before the table is read.
TEST(ColorSpaceConvert, IndexedMapsToItsBase)
{
    // Entries: 0 black, 1 red, 2 green, 3 blue.
    auto p = parseSpace({"[/Indexed /DeviceRGB 3 <000000FF000000FF000000FF>]"});
    ASSERT_NE(p->cs, nullptr);
    auto *idx = static_cast<pdfcore::GfxIndexedColorSpace *>(p->cs.get());
    EXPECT_EQ(idx->getIndexHigh(), 3);
    EXPECT_EQ(idx->getBase()->getMode(), pdfcore::csDeviceRGB);
    struct {
        int comp;
        GfxRGB expect;
    } cases[] = {
        {0x28000, {0, 0, 0x10000}},     // 2.5 rounds to entry 3
        {0x17FFF, {0x10000, 0, 0}},     // just under 1.5: entry 1
        {0x18000, {0, 0x10000, 0}},     // 1.5 rounds up to entry 2
        {0x7FFFFFFF, {0, 0, 0x10000}},  // far above: entry indexHigh
        {-0x50000, {0, 0, 0}},          // below: entry 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comp);
        GfxColor color;
        color.c[0] = c.comp;
        GfxRGB rgb;
        idx->getRGB(&color, &rgb);
        EXPECT_EQ(rgb.r, c.expect.r);
        EXPECT_EQ(rgb.g, c.expect.g);
        EXPECT_EQ(rgb.b, c.expect.b);
    }
    // The line conversion clamps the index too.
    const unsigned char in[3] = {1, 3, 200};
    // Bytes 1 and 3 are in range. Byte 200 exceeds indexHigh 3 and reads entry 3, so it packs as
    // blue again.
    unsigned int out[3];
    idx->getRGBLine(in, out, 3);
    // Each output pixel is packed as 0xRRGGBB.
    EXPECT_EQ(out[0], 0xFF0000u);
    EXPECT_EQ(out[1], 0x0000FFu);
    EXPECT_EQ(out[2], 0x0000FFu);
    double low[1], range[1];
    // The default range is 0 to the maximum sample value passed, here 15, whatever the table
    // holds.
    idx->getDefaultRanges(low, range, 15);
    EXPECT_EQ(low[0], 0);
    EXPECT_EQ(range[0], 15);
}

TEST(ColorSpaceConvert, IndexedOverLabUsesTheBaseRanges)
{
    // Entry byte 255 is the top of the base's range: L 100, a and b at their maxima.
    auto p = parseSpace({"[/Indexed [/Lab << /Range [-20 20 -10 10] >>] 0 <FF00FF>]"});
    ASSERT_NE(p->cs, nullptr);
    auto *idx = static_cast<pdfcore::GfxIndexedColorSpace *>(p->cs.get());
    GfxColor color, base;
    // A default colour is index 0, the table's single entry.
    idx->mapColorToBase(&color, &base);
    // Byte 0x00 gives the base range's low end and 0xFF its high end. That makes L 100, a -20 (its
    // minimum) and b 10 (its maximum).
    EXPECT_EQ(base.c[0], pdfcore::dblToCol(100));
    EXPECT_EQ(base.c[1], pdfcore::dblToCol(-20));
    EXPECT_EQ(base.c[2], pdfcore::dblToCol(10));
}

TEST(ColorSpaceConvert, SeparationAndDeviceNGoThroughTheTintTransform)
{
    // Tint 1 is full cyan.
    auto sep = parseSpace({"[/Separation /Spot /DeviceCMYK " + linearFunc("0 0 0 0", "1 0 0 0") + "]"});
    // Tint 1 yields CMYK (1, 0, 0, 0) in the alternate. It converts to the same RGB as DeviceCMYK
    // cyan in the earlier table.
    ASSERT_NE(sep->cs, nullptr);
    GfxColor full;
    full.c[0] = 0x10000;
    GfxRGB rgb;
    sep->cs->getRGB(&full, &rgb);
    EXPECT_EQ(rgb.r, 0);
    EXPECT_EQ(rgb.g, 44459);
    EXPECT_EQ(rgb.b, 61426);
    GfxCMYK cmyk;
    sep->cs->getCMYK(&full, &cmyk);
    EXPECT_EQ(cmyk.c, 0x10000);
    auto *s = static_cast<pdfcore::GfxSeparationColorSpace *>(sep->cs.get());
    EXPECT_EQ(s->getName(), "Spot");
    EXPECT_EQ(s->getAlt()->getMode(), pdfcore::csDeviceCMYK);
    EXPECT_EQ(s->getFunc()->getOutputSize(), 4);

    // A function with fewer outputs than the alternate: the rest stay 0.
    auto dn = parseSpace({"[/DeviceN [/A /B] /DeviceRGB " + std::string(
                              "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>") + "]"});
    // The one-output function maps the first colorant straight through, and its single value fills
    // red alone in the RGB alternate.
    ASSERT_NE(dn->cs, nullptr);
    GfxColor c = makeColor({0.5, 1});
    dn->cs->getRGB(&c, &rgb);
    EXPECT_EQ(rgb.r, 0x8000);  // the first input only
    EXPECT_EQ(rgb.g, 0);
    EXPECT_EQ(rgb.b, 0);
}

TEST(ColorSpaceLines, PackedRGBAndGreyLines)
{
    pdfcore::GfxDeviceGrayColorSpace gray;
    const unsigned char g[2] = {0x80, 0xFF};
    unsigned int out[4];
    unsigned char gout[4];
    // Each grey byte is copied into all three packed channels.
    gray.getRGBLine(g, out, 2);
    EXPECT_EQ(out[0], 0x808080u);
    EXPECT_EQ(out[1], 0xFFFFFFu);
    gray.getGrayLine(g, gout, 2);
    EXPECT_EQ(gout[0], 0x80);

    pdfcore::GfxDeviceRGBColorSpace rgb;
    const unsigned char px[6] = {255, 0, 0, 10, 20, 30};
    rgb.getRGBLine(px, out, 2);
    EXPECT_EQ(out[0], 0xFF0000u);
    EXPECT_EQ(out[1], 0x0A141Eu);
    rgb.getGrayLine(px, gout, 2);
    // Grey comes from a weighted sum of the byte channels, shifted down by 16 bits.
    EXPECT_EQ(gout[0], (19595 * 255) >> 16);
    EXPECT_EQ(gout[1], (19595 * 10 + 38469 * 20 + 7472 * 30) >> 16);

    // The base line conversion (CMYK has no own): bytes become 0xFF00-scaled components.
    pdfcore::GfxDeviceCMYKColorSpace cmyk;
    const unsigned char ink[8] = {0, 0, 0, 0, 255, 0, 0, 0};
    cmyk.getRGBLine(ink, out, 2);
    // Zero ink on every channel gives packed white.
    EXPECT_EQ(out[0], 0xFFFFFFu);
    GfxColor c;
    c.c[0] = 0xFF00;
    GfxRGB r;
    cmyk.getRGB(&c, &r);
    // Byte 255 becomes component 0xFF00, not 0x10000. So the expected pixel is built from getRGB
    // on 0xFF00, converted back to bytes.
    EXPECT_EQ(out[1], (unsigned)pdfcore::colToByte(r.r) << 16 | (unsigned)pdfcore::colToByte(r.g) << 8 |
                          pdfcore::colToByte(r.b));
}

TEST(ColorSpaceLines, BaseGreyLineFeedsTheTintTransformByteScaledValues)
{
    // -254 + 255 t: t = 1 gives 1, t = 0xFF00/65536 gives about 0.004.
    auto p = parseSpace({"[/Separation /S /DeviceGray " + linearFunc("-254", "1") + "]"});
    ASSERT_NE(p->cs, nullptr);
    const unsigned char in[2] = {255, 0};
    unsigned char out[2];
    // Byte 255 feeds t = 0xFF00/65536, giving an output of about 0.0039, which becomes byte 1.
    // Byte 0 feeds t = 0, giving -254, which ends as byte 0.
    p->cs->getGrayLine(in, out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    unsigned int rgbOut[1];
    p->cs->getRGBLine(in, rgbOut, 1);
    // The same grey byte 1 fills each packed channel.
    EXPECT_EQ(rgbOut[0], 0x010101u);
}

TEST(ColorSpaceLines, ICCBasedUsesTheAlternate)
{
    auto p = parseSpace({"[/ICCBased " + ref(1) + "]", streamObj("/N 3", "p")});
    ASSERT_NE(p->cs, nullptr);
    const unsigned char px[3] = {1, 2, 3};
    unsigned int out[1];
    // With N 3 and no alternate, the line converts as RGB, passing the bytes through unchanged.
    p->cs->getRGBLine(px, out, 1);
    EXPECT_EQ(out[0], 0x010203u);
    double low[3], range[3];
    // Each ICCBased component's default range has width 1.
    p->cs->getDefaultRanges(low, range, 255);
    EXPECT_EQ(range[2], 1);
}

// A copy must convert exactly as the original did, even after the original is destroyed. A copy of
// the copy must keep its mode and component count.
TEST(ColorSpaceCopy, CopiesAreDeepAndOutliveTheOriginal)
{
    const std::vector<std::vector<std::string>> spaces = {
        {"[/Indexed /DeviceRGB 1 <102030405060>]"},
        {"[/Separation /S /DeviceCMYK " + linearFunc("0 0 0 0", "0 1 0 0.5") + "]"},
        {"[/DeviceN [/A /B] /DeviceRGB " + linearFunc("0.2 0.4 0.6", "1 1 1") + "]"},
        {"[/ICCBased " + ref(1) + "]", streamObj("/N 4", "p")},
        {"[/Pattern [/Indexed /DeviceGray 0 <80>]]"},
        {"[/Lab << /WhitePoint [0.9 1 1.1] >>]"},
    };
    const GfxColor color = makeColor({0.7, 0.3, 0.2, 0.1});
    for (const auto &bodies : spaces) {
        SCOPED_TRACE(bodies[0]);
        auto p = parseSpace(bodies);
        ASSERT_NE(p->cs, nullptr);
        GfxRGB before;
        p->cs->getRGB(&color, &before);
        std::unique_ptr<GfxColorSpace> copy = p->cs->copy();
        // Destroying the original before the copy converts means any part the copy had shared
        // would already be freed.
        p->cs.reset();
        ASSERT_NE(copy, nullptr);
        GfxRGB after;
        copy->getRGB(&color, &after);
        EXPECT_EQ(after.r, before.r);
        EXPECT_EQ(after.g, before.g);
        EXPECT_EQ(after.b, before.b);
        auto again = copy->copy();
        EXPECT_EQ(again->getMode(), copy->getMode());
        EXPECT_EQ(again->getNComps(), copy->getNComps());
    }
}

// The copy keeps its underlying CMYK space. A default-constructed Pattern space copies with 0
// components.
TEST(ColorSpaceCopy, PatternKeepsItsUnderlyingSpace)
{
    auto p = parseSpace({"[/Pattern /DeviceCMYK]"});
    auto copy = p->cs->copy();
    auto *pat = static_cast<pdfcore::GfxPatternColorSpace *>(copy.get());
    ASSERT_NE(pat->getUnder(), nullptr);
    EXPECT_EQ(pat->getUnder()->getMode(), pdfcore::csDeviceCMYK);
    EXPECT_EQ(pdfcore::GfxPatternColorSpace().copy()->getNComps(), 0);
}
