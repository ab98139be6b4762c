/*
 * Checks GfxPattern::parse against hand-built single-object files. Each case writes object bodies
 * into a PDF, fetches the first extra object and parses it while standard error is captured, so
 * both the result and the exact report text are compared. The tests cover inputs that silently
 * yield no pattern, how a tiling pattern reads its keys with defaults and partly bad arrays, and
 * shading patterns. Copies are checked after the original has been destroyed.
 */
#include "ColourFixture.h"
#include "GfxPattern.h"

#include <poppler/Dict.h>

using colourtest::captureErrors;
using colourtest::PdfObjects;
using colourtest::ref;
using colourtest::streamObj;
using pdfcore::GfxPattern;

namespace {

// pdf is declared first, so it is destroyed after pat. Anything the pattern still holds from the
// document therefore outlives it.
struct Parsed {
    PdfObjects pdf;
    std::unique_ptr<GfxPattern> pat;
    std::string errors;
};

std::unique_ptr<Parsed> parsePattern(const std::vector<std::string> &bodies)
{
    auto p = std::unique_ptr<Parsed>(new Parsed{PdfObjects(bodies), nullptr, ""});
    // The object is fetched before capturing begins, so errors holds only what the parse itself
    // reports.
    Object obj = p->pdf.get(0);
    p->errors = captureErrors([&] { p->pat = GfxPattern::parse(obj); });
    return p;
}

// A valid type 2 shading whose green component is t. Tests embed it inline or refer to it as a
// separate object.
const std::string axialShading =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >>";

}  // namespace

TEST(PatternParse, WhatYieldsNoPattern)
{
    // None of these reports anything: a number, a name, a tiling pattern that is a plain
    // dictionary, pattern type 3, a real PatternType, a missing PatternType, a shading pattern
    // given as a stream, a missing Shading, and a Shading that is a number.
    const std::vector<std::vector<std::string>> cases = {
        {"42"},
        {"/Pattern"},
        {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >> >>"},
        {"<< /PatternType 3 /Shading " + axialShading + " >>"},
        {"<< /PatternType 2.0 /Shading " + axialShading + " >>"},
        {"<< /Shading " + axialShading + " >>"},
        {streamObj("/PatternType 2 /Shading " + axialShading, "")},  // a shading pattern is a dictionary
        {"<< /PatternType 2 >>"},
        {"<< /PatternType 2 /Shading 7 >>"},
    };
    for (const auto &bodies : cases) {
        SCOPED_TRACE(bodies[0]);
        auto p = parsePattern(bodies);
        EXPECT_EQ(p->pat, nullptr);
        EXPECT_EQ(p->errors, "");
    }
    // A shading that fails reports its own problem only.
    auto p = parsePattern({"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB >> >>"});
    EXPECT_EQ(p->pat, nullptr);
    EXPECT_EQ(p->errors, "Error: Missing or invalid Coords in shading dictionary\n");
}

TEST(TilingPattern, AllKeysRead)
{
    // Resources is given by reference as object 1, so the parser must resolve it to reach the
    // ProcSet dictionary.
    auto p = parsePattern({streamObj("/PatternType 1 /PaintType 2 /TilingType 3 /BBox [-1 -2 10.5 20] "
                                     "/XStep 12 /YStep 24.5 /Resources " + ref(1) + " /Matrix [2 0 0 3 4 5]",
                                     "0 0 10 20 re f"),
                           "<< /ProcSet [/PDF] >>"});
    ASSERT_NE(p->pat, nullptr);
    EXPECT_EQ(p->errors, "");
    ASSERT_EQ(p->pat->getType(), 1);
    auto *t = static_cast<pdfcore::GfxTilingPattern *>(p->pat.get());
    EXPECT_EQ(t->getPaintType(), 2);
    EXPECT_EQ(t->getTilingType(), 3);
    const double bbox[4] = {-1, -2, 10.5, 20};
    const double matrix[6] = {2, 0, 0, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->getBBox()[i], bbox[i]);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t->getMatrix()[i], matrix[i]);
    }
    EXPECT_EQ(t->getXStep(), 12);
    EXPECT_EQ(t->getYStep(), 24.5);
    ASSERT_NE(t->getResDict(), nullptr);
    EXPECT_TRUE(t->getResDict()->lookup("ProcSet").isArray());

    // The content stream is the pattern stream itself, readable after the parse.
    auto copy = t->copy();
    p->pat.reset();
    auto *c = static_cast<pdfcore::GfxTilingPattern *>(copy.get());
    ASSERT_TRUE(c->getContentStream()->isStream());
    Stream *str = c->getContentStream()->getStream();
    // The stream is reset before reading so decoding starts at the first byte, and closed once EOF
    // is reached.
    str->reset();
    std::string content;
    for (int ch; (ch = str->getChar()) != EOF;) {
        content += (char)ch;
    }
    str->close();
    EXPECT_EQ(content, "0 0 10 20 re f");
    EXPECT_EQ(c->getPaintType(), 2);
    EXPECT_EQ(c->getMatrix()[5], 5);
    ASSERT_NE(c->getResDict(), nullptr);
}

TEST(TilingPattern, MissingKeysGetDefaultsAndReports)
{
    // A real PaintType and a name for XStep are each reported and replaced by the default 1. Every
    // other missing key also gets a default and a report, except Matrix, which silently becomes
    // the identity.
    auto p = parsePattern({streamObj("/PatternType 1 /PaintType 1.0 /XStep /big", "")});
    ASSERT_NE(p->pat, nullptr);
    auto *t = static_cast<pdfcore::GfxTilingPattern *>(p->pat.get());
    EXPECT_EQ(t->getPaintType(), 1);
    EXPECT_EQ(t->getTilingType(), 1);
    const double bbox[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->getBBox()[i], bbox[i]);
    }
    EXPECT_EQ(t->getXStep(), 1);
    EXPECT_EQ(t->getYStep(), 1);
    EXPECT_EQ(t->getResDict(), nullptr);
    EXPECT_EQ(t->getMatrix()[0], 1);
    EXPECT_EQ(t->getMatrix()[1], 0);
    EXPECT_EQ(p->errors,
              "Error: Invalid or missing PaintType in pattern\n"
              "Error: Invalid or missing TilingType in pattern\n"
              "Error: Invalid or missing BBox in pattern\n"
              "Error: Invalid or missing XStep in pattern\n"
              "Error: Invalid or missing YStep in pattern\n"
              "Error: Invalid or missing Resources in pattern\n");
}

// A wrong element in BBox or Matrix leaves only that slot at its default: [0 0 /Foo 10] gives 0 0
// 1 10. A BBox of the wrong length or type is replaced whole by 0 0 1 1 and reported. A Matrix of
// the wrong length or type silently becomes the identity.
TEST(TilingPattern, PartlyBadArrays)
{
    struct Case {
        std::string entries;
        double bbox[4];
        double matrix[6];
        std::string errors;
    };
    const std::string rest = " /PaintType 1 /TilingType 1 /XStep 1 /YStep 1 /Resources << >>";
    const std::vector<Case> cases = {
        {"/BBox [0 0 /Foo 10]", {0, 0, 1, 10}, {1, 0, 0, 1, 0, 0}, ""},
        {"/BBox [0 0 5] /Matrix [1 2 3 4 5]", {0, 0, 1, 1}, {1, 0, 0, 1, 0, 0},
         "Error: Invalid or missing BBox in pattern\n"},
        {"/BBox [1 2 3 4] /Matrix [3 /x 0 3 (s) 7]", {1, 2, 3, 4}, {3, 0, 0, 3, 0, 7}, ""},
        {"/BBox 5 /Matrix 9", {0, 0, 1, 1}, {1, 0, 0, 1, 0, 0}, "Error: Invalid or missing BBox in pattern\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entries);
        auto p = parsePattern({streamObj("/PatternType 1 " + c.entries + rest, "")});
        ASSERT_NE(p->pat, nullptr);
        auto *t = static_cast<pdfcore::GfxTilingPattern *>(p->pat.get());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t->getBBox()[i], c.bbox[i]) << i;
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(t->getMatrix()[i], c.matrix[i]) << i;
        }
        EXPECT_EQ(p->errors, c.errors);
    }
}

TEST(ShadingPattern, CarriesItsShadingAndMatrix)
{
    // The shading is given by reference, and the e and f entries of the matrix carry the
    // translation 50, 60.
    auto p = parsePattern({"<< /PatternType 2 /Shading " + ref(1) + " /Matrix [1 0 0 1 50 60] >>", axialShading});
    ASSERT_NE(p->pat, nullptr);
    EXPECT_EQ(p->errors, "");
    ASSERT_EQ(p->pat->getType(), 2);
    auto *s = static_cast<pdfcore::GfxShadingPattern *>(p->pat.get());
    ASSERT_NE(s->getShading(), nullptr);
    EXPECT_EQ(s->getShading()->getType(), 2);
    EXPECT_EQ(s->getMatrix()[4], 50);

    // After the original is reset, the copy's shading still evaluates. At t = 0.5 its green value,
    // which runs from C0 0 to C1 1, is 0.5, stored as 0x8000.
    auto copy = p->pat->copy();
    p->pat.reset();
    auto *c = static_cast<pdfcore::GfxShadingPattern *>(copy.get());
    EXPECT_EQ(c->getMatrix()[5], 60);
    pdfcore::GfxColor color;
    static_cast<pdfcore::GfxAxialShading *>(c->getShading())->getColor(0.5, &color);
    EXPECT_EQ(color.c[1], 0x8000);

    // A five-element Matrix is dropped silently, so translation e stays 0.
    auto q = parsePattern({"<< /PatternType 2 /Shading " + axialShading + " /Matrix [1 0 0 1 50] >>"});
    ASSERT_NE(q->pat, nullptr);
    EXPECT_EQ(static_cast<pdfcore::GfxShadingPattern *>(q->pat.get())->getMatrix()[4], 0);
    EXPECT_EQ(q->errors, "");
}

TEST(ShadingPattern, ShadingNamingItselfIsBounded)
{
    // The shading's colour space is a pattern space over an indexed space
    // whose base is that same pattern space.
    auto p = parsePattern({"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace " + ref(1) +
                               " /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] "
                               "/N 1 >> >> >>",
                           "[/Pattern [/Indexed " + ref(1) + " 0 <00>]]"});
    // The reference loop must end in a null result with a depth report instead of endless
    // recursion.
    EXPECT_EQ(p->pat, nullptr);
    EXPECT_NE(p->errors.find("nested too deeply"), std::string::npos);
}
