/*
 * Exercises GfxShading::parse and the shading types it builds. It covers the exact reports for
 * malformed dictionaries, the common Background and BBox entries, colour evaluation for axial,
 * radial and function-based shadings, the bit reader, and decoding of triangle and patch mesh
 * data. Mesh data is packed with BitWriter, wrapped in a stream object with meshKeys, and parsed
 * through parseShading, which captures standard error while the first extra object is parsed. Copy
 * tests destroy the original before using the copy.
 */
#include "ColourFixture.h"
#include "GfxShading.h"

#include <poppler/Function.h>

using colourtest::captureErrors;
using colourtest::PdfObjects;
using colourtest::ref;
using colourtest::streamObj;
using pdfcore::GfxColor;
using pdfcore::GfxShading;

namespace {

// Packs values most significant bit first, as mesh data is stored.
class BitWriter
{
public:
    // Appends the low `bits` bits of v, highest first. Each time eight bits have gathered, they
    // are appended to out_ as one byte. For example, put(5, 3) then put(1, 5) yields the bits 101
    // 00001, which is the byte 0xA1.
    BitWriter &put(unsigned int v, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((v >> i) & 1);
            if (++n_ == 8) {
                out_ += (char)acc_;
                acc_ = 0;
                n_ = 0;
            }
        }
        return *this;
    }
    // Pads the partial byte with zero bits, so the next field starts on a byte boundary. Nothing
    // is written when no bits are pending.
    BitWriter &align()
    {
        if (n_) {
            put(0, 8 - n_);
        }
        return *this;
    }
    // Aligns first so trailing bits are not lost. Later puts continue after the padding.
    std::string bytes()
    {
        align();
        return out_;
    }

private:
    std::string out_;
    // Bits not yet written out. n_ counts them and stays between 0 and 7 between calls.
    unsigned int acc_ = 0;
    int n_ = 0;
};

// Maps t to (t, t/2, t/4). At t = 1 this gives 1, 0.5 and 0.25, stored as 0x10000, 0x8000 and
// 0x4000.
const std::string linearRGB =
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0.25] /N 1 >>";
// A single-output function running from 0 to c1. std::to_string writes c1 with six decimals, so
// 0.5 becomes 0.500000.
const std::string oneOut(double c1)
{
    return "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [" + std::to_string(c1) + "] /N 1 >>";
}

// The document is declared before the shading, so it is destroyed after it.
struct Parsed {
    PdfObjects pdf;
    std::unique_ptr<GfxShading> sh;
    std::string errors;
};

std::unique_ptr<Parsed> parseShading(const std::vector<std::string> &bodies)
{
    auto p = std::unique_ptr<Parsed>(new Parsed{PdfObjects(bodies), nullptr, ""});
    Object obj = p->pdf.get(0);
    p->errors = captureErrors([&] { p->sh = GfxShading::parse(obj); });
    return p;
}

// Mesh keys with 8-bit fields and values taken as they are.
std::string meshKeys(int type, const std::string &cs, const std::string &decodeComps, const std::string &more = "")
{
    std::string keys = "/ShadingType " + std::to_string(type) + " /ColorSpace " + cs +
                       " /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 " + decodeComps + "] " + more;
    // Lattice meshes (type 5) have no flags. For the other mesh types a missing BitsPerFlag is
    // refused, as the malformed-dictionary cases show.
    if (type != 5) {
        keys += " /BitsPerFlag 8";
    }
    return keys;
}

}  // namespace

// The first body is the shading under test. Further bodies become objects that the first one can
// refer to with ref(1) and onwards.
struct ShadingCase {
    std::vector<std::string> bodies;
    int type;  // -1: no shading
    std::string errors;  // "*": some report from the function parser
};

TEST(ShadingParse, RefusesMalformedDictionaries)
{
    const std::string axial = "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] ";
    const std::string mesh4 = "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                              "/BitsPerFlag 8 /Decode [0 1 0 1 0 1] ";
    // Thirty-three functions, which the parser refuses as a Function array.
    std::string funcs33;
    for (int i = 0; i < 33; ++i) {
        funcs33 += oneOut(1) + " ";
    }
    // A function of two inputs with one output. An axial shading, which passes one input, refuses
    // it. A function-based type 1 shading, which passes two, accepts it.
    const std::string twoInputs = streamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add }");
    // The cases show these patterns. A mesh type given as a plain dictionary is refused, while the
    // same keys on an empty stream are accepted with no vertices. A radial shading needs six
    // coordinates. A missing ColorSpace yields two reports. A function whose output count or input
    // count does not fit the space or the shading is refused. A bad Background or BBox is dropped
    // with a report. Bit widths of 0 or 33, and VerticesPerRow 1, are refused.
    const std::vector<ShadingCase> cases = {
        {{"42"}, -1, ""},
        {{"<< /ColorSpace /DeviceRGB >>"}, -1, "Error: Invalid ShadingType in shading dictionary\n"},
        {{"<< /ShadingType 2.0 >>"}, -1, "Error: Invalid ShadingType in shading dictionary\n"},
        {{"<< /ShadingType 9 >>"}, -1, "Error: Unimplemented shading type 9\n"},
        {{"<< " + mesh4 + ">>"}, -1, "Error: Invalid Type 4 shading object\n"},
        {{"<< /ShadingType 5 >>"}, -1, "Error: Invalid Type 5 shading object\n"},
        {{"<< /ShadingType 6 >>"}, -1, "Error: Invalid Type 6 shading object\n"},
        {{"<< /ShadingType 7 >>"}, -1, "Error: Invalid Type 7 shading object\n"},
        {{"<< " + axial + "/Function " + linearRGB + " >>"}, 2, ""},
        {{streamObj(axial + "/Function " + linearRGB, "")}, 2, ""},  // a stream's dictionary serves too
        {{"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0 5] /Function " + linearRGB + " >>"}, -1,
         "Error: Missing or invalid Coords in shading dictionary\n"},
        {{"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 /x 0] /Function " + linearRGB + " >>"}, -1,
         "Error: Missing or invalid Coords in shading dictionary\n"},
        {{"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + linearRGB + " >>"}, -1,
         "Error: Missing or invalid Coords in shading dictionary\n"},
        {{"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 5 5 2] /Function " + linearRGB + " >>"}, 3, ""},
        {{"<< /ShadingType 2 /Coords [0 0 1 0] /Function " + linearRGB + " >>"}, -1,
         "Error: Bad color space - expected name or array\nError: Bad color space in shading dictionary\n"},
        {{"<< " + axial + " >>"}, -1, "*"},
        {{"<< " + axial + "/Function 5 >>"}, -1, "*"},
        {{"<< " + axial + "/Function [" + funcs33 + "] >>"}, -1,
         "Error: Invalid Function array in shading dictionary\n"},
        {{"<< " + axial + "/Function [" + oneOut(1) + " 5] >>"}, -1, "*"},
        // Functions that would write past the colour or read past the inputs are refused.
        {{"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + linearRGB + " >>"}, -1,
         "Error: Invalid Function array in shading dictionary\n"},
        {{"<< " + axial + "/Function [" + linearRGB + " " + linearRGB + "] >>"}, -1,
         "Error: Invalid Function array in shading dictionary\n"},
        {{"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + ref(1) + " >>", twoInputs},
         -1, "Error: Invalid Function array in shading dictionary\n"},
        {{"<< /ShadingType 1 /ColorSpace /DeviceGray /Function " + ref(1) + " >>", twoInputs}, 1, ""},
        {{streamObj("/ShadingType 4 /ColorSpace /Pattern /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                    "/Decode [0 1 0 1 0 1] /Function " + oneOut(1), "")},
         -1, "Error: Invalid Function array in shading dictionary\n"},
        // Bad optional entries only drop themselves.
        {{"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Background [1 0 0] /Function "
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 1 1 1] /N 1 >> >>"},
         2, "Error: Bad Background in shading dictionary\n"},
        {{"<< " + axial + "/BBox [0 0 1] /Function " + linearRGB + " >>"}, 2, "Error: Bad BBox in shading dictionary\n"},
        // Mesh keys
        {{streamObj(mesh4, "")}, 4, ""},
        {{streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1 0 1]",
                    "")},
         -1, "Error: Missing or invalid BitsPerCoordinate in shading dictionary\n"},
        {{streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerFlag 8 "
                    "/Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid BitsPerComponent in shading dictionary\n"},
        {{streamObj("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid BitsPerFlag in shading dictionary\n"},
        {{streamObj("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid VerticesPerRow in shading dictionary\n"},
        {{streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/BitsPerFlag 8 /Decode [0 1 0 1 0]", "")},
         -1, "Error: Missing or invalid Decode array in shading dictionary\n"},
        {{streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/BitsPerFlag 8 /Decode [0 1 0 /x 0 1]", "")},
         -1, "Error: Missing or invalid Decode array in shading dictionary\n"},
        // Bit widths the reader cannot hold, and a lattice too narrow for triangles.
        {{streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 0 /BitsPerComponent 8 "
                    "/BitsPerFlag 8 /Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid BitsPerCoordinate in shading dictionary\n"},
        {{streamObj("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 33 "
                    "/BitsPerFlag 8 /Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid BitsPerComponent in shading dictionary\n"},
        {{streamObj("/ShadingType 7 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/BitsPerFlag 0 /Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid BitsPerFlag in shading dictionary\n"},
        {{streamObj("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/VerticesPerRow 1 /Decode [0 1 0 1 0 1]", "")},
         -1, "Error: Missing or invalid VerticesPerRow in shading dictionary\n"},
    };
    for (const ShadingCase &c : cases) {
        SCOPED_TRACE(c.bodies[0]);
        auto p = parseShading(c.bodies);
        // Checks that the fixture file itself opened, so a null shading can only come from the
        // parse.
        ASSERT_TRUE(p->pdf.ok());
        if (c.type < 0) {
            EXPECT_EQ(p->sh, nullptr);
        } else {
            ASSERT_NE(p->sh, nullptr);
            EXPECT_EQ(p->sh->getType(), c.type);
        }
        // "*" accepts any non-empty report, because the function parser's own wording is not
        // pinned down.
        if (c.errors == "*") {
            EXPECT_NE(p->errors, "");
        } else {
            EXPECT_EQ(p->errors, c.errors);
        }
    }
}

TEST(ShadingParse, CommonEntries)
{
    // Background values outside [0, 1] are kept as given. 2 becomes 0x20000 and -1 becomes
    // -0x10000.
    auto p = parseShading({"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Background [2 0.5 -1] "
                           "/BBox [1 2 3.5 4] /Function " + linearRGB + " >>"});
    ASSERT_NE(p->sh, nullptr);
    EXPECT_TRUE(p->sh->getHasBackground());
    EXPECT_EQ(p->sh->getBackground()->c[0], 0x20000);  // not clipped
    EXPECT_EQ(p->sh->getBackground()->c[1], 0x8000);
    EXPECT_EQ(p->sh->getBackground()->c[2], -0x10000);
    ASSERT_TRUE(p->sh->getHasBBox());
    double x0, y0, x1, y1;
    p->sh->getBBox(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(x1, 3.5);
    EXPECT_EQ(y1, 4);
    EXPECT_EQ(p->sh->getColorSpace()->getMode(), pdfcore::csDeviceRGB);

    // Without these entries both flags are false and the background reads as zero.
    auto q = parseShading({"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + linearRGB +
                           " >>"});
    EXPECT_FALSE(q->sh->getHasBackground());
    EXPECT_FALSE(q->sh->getHasBBox());
    EXPECT_EQ(q->sh->getBackground()->c[0], 0);
}

TEST(ShadingColors, AxialDefaultsAndOneFunctionPerComponent)
{
    // Two one-output functions each fill one component, red and then green. At t = 0.5 they give
    // 0.5 (0x8000) and 0.25 (0x4000). Every higher component is zeroed even though it was set to
    // 77 beforehand. Domain defaults to [0 1] and Extend to false.
    auto p = parseShading({"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [1 2 3 4] /Function [" + oneOut(1) +
                           " " + oneOut(0.5) + "] >>"});
    ASSERT_NE(p->sh, nullptr);
    auto *ax = static_cast<pdfcore::GfxAxialShading *>(p->sh.get());
    double x0, y0, x1, y1;
    ax->getCoords(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y1, 4);
    EXPECT_EQ(ax->getDomain0(), 0);
    EXPECT_EQ(ax->getDomain1(), 1);
    EXPECT_FALSE(ax->getExtend0());
    EXPECT_FALSE(ax->getExtend1());
    EXPECT_EQ(ax->getNFuncs(), 2);
    GfxColor c;
    for (int i = 0; i < pdfcore::gfxColorMaxComps; ++i) {
        c.c[i] = 77;
    }
    ax->getColor(0.5, &c);
    EXPECT_EQ(c.c[0], 0x8000);
    EXPECT_EQ(c.c[1], 0x4000);
    for (int i = 2; i < pdfcore::gfxColorMaxComps; ++i) {
        EXPECT_EQ(c.c[i], 0);
    }
}

TEST(ShadingColors, RadialDomainExtendAndColour)
{
    // A non-boolean Extend entry reads as false. getColor passes t to the function unchanged, not
    // rescaled by the shading's Domain [2 4], so t = 1 yields C1 = (1, 0.5, 0.25).
    auto p = parseShading({"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 5 5 2] /Domain [2 4] "
                           "/Extend [true /no] /Function " + linearRGB + " >>"});
    ASSERT_NE(p->sh, nullptr);
    auto *rad = static_cast<pdfcore::GfxRadialShading *>(p->sh.get());
    double c[6];
    rad->getCoords(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    EXPECT_EQ(c[2], 1);
    EXPECT_EQ(c[5], 2);
    EXPECT_EQ(rad->getDomain0(), 2);
    EXPECT_EQ(rad->getDomain1(), 4);
    EXPECT_TRUE(rad->getExtend0());
    EXPECT_FALSE(rad->getExtend1());
    GfxColor color;
    rad->getColor(1.0, &color);
    EXPECT_EQ(color.c[0], 0x10000);
    EXPECT_EQ(color.c[1], 0x8000);
    EXPECT_EQ(color.c[2], 0x4000);
}

TEST(ShadingColors, FunctionBasedDomainMatrixAndColour)
{
    // Output: x / 2.
    const std::string func = streamObj("/FunctionType 4 /Domain [0 2 0 1] /Range [0 1]", "{ pop 2 div }");
    // The first body refers to the function object via ref(1). With x = 1 and y = 0.3, pop drops y
    // and 2 div halves x, giving 0.5, or 0x8000.
    auto p = parseShading({"<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 2 0 1] "
                           "/Matrix [2 0 0 2 10 20] /Function " + ref(1) + " >>",
                           func});
    ASSERT_NE(p->sh, nullptr);
    auto *fs = static_cast<pdfcore::GfxFunctionShading *>(p->sh.get());
    double x0, y0, x1, y1;
    fs->getDomain(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 1);
    EXPECT_EQ(fs->getMatrix()[0], 2);
    EXPECT_EQ(fs->getMatrix()[5], 20);
    GfxColor c;
    fs->getColor(1.0, 0.3, &c);
    EXPECT_EQ(c.c[0], 0x8000);

    // A three-element Matrix falls back to the identity. The missing Domain defaults to [0 1 0 1].
    auto q = parseShading({"<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [1 2 3] /Function " + ref(1) + " >>",
                           func});
    auto *dflt = static_cast<pdfcore::GfxFunctionShading *>(q->sh.get());
    dflt->getDomain(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(dflt->getMatrix()[0], 1);
    EXPECT_EQ(dflt->getMatrix()[4], 0);
}

// Bytes FF 00 5A 12 34 56 78 9A. Five bits give 11111 = 31. The next five take the last three ones
// of FF and two zeros of 00, giving 11100 = 28. flushBits drops the rest of 00. After 5A and the
// nibble 1, the 32-bit read takes 2, 34 56 78 and the high nibble 9, giving 0x23456789. Only the
// nibble A remains, so an 8-bit read fails, and after that failure a 1-bit read fails too.
TEST(ShadingBitBuf, ReadsMostSignificantBitFirst)
{
    const char data[] = {(char)0xFF, 0x00, 0x5A, (char)0x12, (char)0x34, (char)0x56, (char)0x78, (char)0x9A};
    MemStream str(data, 0, sizeof data, Object(objNull));
    pdfcore::ShadingBitBuf buf(&str);
    unsigned int v = 99;
    ASSERT_TRUE(buf.getBits(5, &v));
    EXPECT_EQ(v, 31u);
    ASSERT_TRUE(buf.getBits(5, &v));
    EXPECT_EQ(v, 28u);
    ASSERT_TRUE(buf.getBits(0, &v));
    EXPECT_EQ(v, 0u);
    buf.flushBits();
    ASSERT_TRUE(buf.getBits(8, &v));
    EXPECT_EQ(v, 0x5Au);
    ASSERT_TRUE(buf.getBits(4, &v));
    EXPECT_EQ(v, 0x1u);
    ASSERT_TRUE(buf.getBits(32, &v));  // spans five bytes
    EXPECT_EQ(v, 0x23456789u);
    EXPECT_FALSE(buf.getBits(8, &v));  // four bits left
    EXPECT_FALSE(buf.getBits(1, &v));
}

// A flag of 0 starts a triangle that needs three vertices, giving (0,1,2). Flag 1 joins the new
// vertex to the last two of the previous triangle, giving (1,2,3). Flag 2 joins it to the previous
// triangle's first and last vertices, giving (1,3,4). Then 5, 6 and 7 start a fresh triangle.
TEST(GouraudMesh, FreeFormStripsAndFans)
{
    // Flags 0 0 0 1 2 0 0 0; vertex i at (i, 2i) with grey i.
    BitWriter w;
    const int flags[8] = {0, 0, 0, 1, 2, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        w.put(flags[i], 8).put(i, 8).put(2 * i, 8).put(i, 8);
    }
    // Only the flag and x of a ninth vertex are present, so that vertex is not counted.
    w.put(0, 8).put(9, 8);  // a vertex cut short: dropped
    auto p = parseShading({streamObj(meshKeys(4, "/DeviceGray", "0 255"), w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *g = static_cast<pdfcore::GfxGouraudTriangleShading *>(p->sh.get());
    EXPECT_EQ(g->getNVertices(), 8);
    const std::vector<std::array<int, 3>> expect = {{0, 1, 2}, {1, 2, 3}, {1, 3, 4}, {5, 6, 7}};
    ASSERT_EQ(g->getNTriangles(), (int)expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(g->getTriangleIndexes((int)i), expect[i]) << i;
    }
    double x[3], y[3];
    GfxColor c[3];
    // Triangle 2 is (1,3,4). Its second vertex is vertex 3 at (3, 6), and its third vertex has
    // grey 4, which Decode 0 255 keeps as 4.0, or 4 * 0x10000.
    g->getTriangle(2, &x[0], &y[0], &c[0], &x[1], &y[1], &c[1], &x[2], &y[2], &c[2]);
    EXPECT_EQ(x[1], 3);
    EXPECT_EQ(y[1], 6);
    EXPECT_EQ(c[2].c[0], 4 * 0x10000);
}

TEST(GouraudMesh, SubByteFieldsStartEachVertexOnAByte)
{
    // 2-bit flag, 4-bit coordinates, 4-bit component: 14 bits, padded to 2 bytes.
    BitWriter w;
    for (int i = 0; i < 3; ++i) {
        // Each vertex is 2 + 4 + 4 + 4 = 14 bits, padded to 16, because the reader starts every
        // vertex on a byte boundary.
        w.put(0, 2).put(i, 4).put(15 - i, 4).put(15, 4).align();
    }
    auto p = parseShading({streamObj("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 4 "
                                     "/BitsPerComponent 4 /BitsPerFlag 2 /Decode [0 15 0 30 0 1]",
                                     w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *g = static_cast<pdfcore::GfxGouraudTriangleShading *>(p->sh.get());
    ASSERT_EQ(g->getNVertices(), 3);
    EXPECT_EQ(g->getVertex(2).x, 2);
    // The 4-bit y of vertex 2 is 13. Decode [0 30] over a maximum raw value of 15 doubles it to
    // 26. Grey 15 maps to 1.0, stored as 0x10000.
    EXPECT_EQ(g->getVertex(2).y, 26);  // (15 - 2) scaled by 30 / 15
    EXPECT_EQ(g->getVertex(2).color.c[0], 0x10000);
    EXPECT_EQ(g->getNTriangles(), 1);
}

TEST(GouraudMesh, LatticeRows)
{
    BitWriter w;
    for (int i = 0; i < 7; ++i) {
        // Vertex i sits at column i % 3 and row i / 3. Seven vertices make two full rows plus a
        // lone seventh vertex.
        w.put(i % 3, 8).put(i / 3, 8).put(0, 8);
    }
    auto p = parseShading({streamObj(meshKeys(5, "/DeviceGray", "0 1", "/VerticesPerRow 3"), w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *g = static_cast<pdfcore::GfxGouraudTriangleShading *>(p->sh.get());
    EXPECT_EQ(g->getNVertices(), 7);
    // Only complete rows are joined: two rows of three give 2 * (3 - 1) = 4 triangles. The seventh
    // vertex is stored but used by none.
    const std::vector<std::array<int, 3>> expect = {{0, 1, 3}, {1, 3, 4}, {1, 2, 4}, {2, 4, 5}};
    ASSERT_EQ(g->getNTriangles(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->getTriangleIndexes(i), expect[i]) << i;
    }
    // One row only: no triangles.
    BitWriter one;
    for (int i = 0; i < 3; ++i) {
        one.put(i, 8).put(0, 8).put(0, 8);
    }
    auto q = parseShading({streamObj(meshKeys(5, "/DeviceGray", "0 1", "/VerticesPerRow 3"), one.bytes())});
    ASSERT_NE(q->sh, nullptr);
    EXPECT_EQ(static_cast<pdfcore::GfxGouraudTriangleShading *>(q->sh.get())->getNTriangles(), 0);
}

TEST(GouraudMesh, FunctionsColourTheVertices)
{
    BitWriter w;
    const int t[3] = {0, 255, 51};
    for (int i = 0; i < 3; ++i) {
        // With a Function, each vertex carries one value t instead of a colour. Decode 0 1 over 8
        // bits maps 255 to 1 and 51 to 0.2.
        w.put(0, 8).put(i, 8).put(0, 8).put(t[i], 8);
    }
    auto p = parseShading(
        {streamObj(meshKeys(4, "/DeviceRGB", "0 1", "/Function " + linearRGB), w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *g = static_cast<pdfcore::GfxGouraudTriangleShading *>(p->sh.get());
    EXPECT_EQ(g->getNFuncs(), 1);
    // The stored vertex colour holds t itself in component 0. getTriangle applies the function to
    // it.
    EXPECT_EQ(g->getVertex(1).color.c[0], 0x10000);  // t itself
    double x[3], y[3];
    GfxColor c[3];
    c[1].c[5] = 123;
    // c[1].c[5] is preset so the test can show that getTriangle zeroes components past the
    // function's three outputs. Vertex 2, with t = 0.2, has red 0.2. Vertex 0, with t = 0, has
    // green 0.
    g->getTriangle(0, &x[0], &y[0], &c[0], &x[1], &y[1], &c[1], &x[2], &y[2], &c[2]);
    EXPECT_EQ(c[1].c[0], 0x10000);
    EXPECT_EQ(c[1].c[1], 0x8000);
    EXPECT_EQ(c[1].c[2], 0x4000);
    EXPECT_EQ(c[1].c[5], 0);
    EXPECT_EQ(c[2].c[0], pdfcore::dblToCol(0.2));
    EXPECT_EQ(c[0].c[1], 0);
}

namespace {

// Writes one patch with 8-bit fields: points as (x, y) pairs, then colours.
void putPatch(BitWriter &w, unsigned flag, const std::vector<std::pair<int, int>> &pts,
              const std::vector<int> &greys)
{
    // The flag, every coordinate and every grey are 8 bits each, so patches follow one another
    // with no padding.
    w.put(flag, 8);
    for (auto &pt : pts) {
        w.put(pt.first, 8).put(pt.second, 8);
    }
    for (int g : greys) {
        w.put(g, 8);
    }
}

// The 12 boundary points of the square [0,3]x[0,3] in reading order, point
// (row, column) at x = column + dx, y = row.
std::vector<std::pair<int, int>> squareBoundary(int dx)
{
    // Walks the boundary starting at (0,0): along row 0 to column 3, down column 3, back along row
    // 3, then up column 0 to (1,0). This is the order in which a patch's twelve boundary points
    // are read.
    const int order[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                              {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    std::vector<std::pair<int, int>> pts;
    for (auto &rc : order) {
        pts.push_back({rc[1] + dx, rc[0]});
    }
    return pts;
}

}  // namespace

TEST(PatchMesh, CoonsInnerPointsAndCornerColours)
{
    BitWriter w;
    // The four greys are given in data order and land at corners [0][0], [0][1], [1][1] and
    // [1][0], as the checks below show. The inner points are derived from the boundary and fall
    // exactly on the grid of the square.
    putPatch(w, 0, squareBoundary(0), {10, 20, 30, 40});
    auto p = parseShading({streamObj(meshKeys(6, "/DeviceGray", "0 255"), w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *m = static_cast<pdfcore::GfxPatchMeshShading *>(p->sh.get());
    ASSERT_EQ(m->getNPatches(), 1);
    const pdfcore::GfxPatch *pt = m->getPatch(0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(pt->x[r][c], c, 1e-12) << r << "," << c;
            EXPECT_NEAR(pt->y[r][c], r, 1e-12) << r << "," << c;
        }
    }
    EXPECT_EQ(pt->color[0][0].c[0], 10 * 0x10000);
    EXPECT_EQ(pt->color[0][1].c[0], 20 * 0x10000);
    EXPECT_EQ(pt->color[1][1].c[0], 30 * 0x10000);
    EXPECT_EQ(pt->color[1][0].c[0], 40 * 0x10000);
}

TEST(PatchMesh, FollowingPatchesShareAnEdge)
{
    struct Case {
        unsigned flag;
        int edge[4][2];  // positions in the previous patch
        int c00, c01;    // grey of the previous patch's corners taken over
    };
    // The previous patch's corner greys: [0][0] 10, [0][1] 20, [1][1] 30, [1][0] 40.
    const Case cases[] = {
        {1, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, 20, 30},
        {2, {{3, 3}, {3, 2}, {3, 1}, {3, 0}}, 30, 40},
        {3, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}, 40, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        BitWriter w;
        putPatch(w, 0, squareBoundary(0), {10, 20, 30, 40});
        auto rest = squareBoundary(10);
        // A following patch supplies only eight points, boundary positions 4 to 11 shifted right
        // by 10, plus two greys.
        putPatch(w, c.flag, std::vector<std::pair<int, int>>(rest.begin() + 4, rest.end()), {50, 60});
        auto p = parseShading({streamObj(meshKeys(6, "/DeviceGray", "0 255"), w.bytes())});
        ASSERT_NE(p->sh, nullptr);
        auto *m = static_cast<pdfcore::GfxPatchMeshShading *>(p->sh.get());
        ASSERT_EQ(m->getNPatches(), 2);
        const pdfcore::GfxPatch *prev = m->getPatch(0);
        const pdfcore::GfxPatch *next = m->getPatch(1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(next->x[0][i], prev->x[c.edge[i][0]][c.edge[i][1]]);
            EXPECT_EQ(next->y[0][i], prev->y[c.edge[i][0]][c.edge[i][1]]);
        }
        // The first new point is boundary position (1,3), which has x = 3 + 10. The last is (1,0),
        // which has x = 0 + 10.
        EXPECT_EQ(next->x[1][3], 13);  // first new point
        EXPECT_EQ(next->x[1][0], 10);  // last new point
        EXPECT_EQ(next->color[0][0].c[0], c.c00 * 0x10000);
        EXPECT_EQ(next->color[0][1].c[0], c.c01 * 0x10000);
        EXPECT_EQ(next->color[1][1].c[0], 50 * 0x10000);
        EXPECT_EQ(next->color[1][0].c[0], 60 * 0x10000);
    }
}

TEST(PatchMesh, TensorPatchNeedsSixteenPointsAndFourColours)
{
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < 16; ++i) {
        pts.push_back({i, 100 + i});
    }
    BitWriter full;
    putPatch(full, 0, pts, {1, 2, 3, 4});
    auto p = parseShading({streamObj(meshKeys(7, "/DeviceGray", "0 255"), full.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *m = static_cast<pdfcore::GfxPatchMeshShading *>(p->sh.get());
    ASSERT_EQ(m->getNPatches(), 1);
    // Inner points come from the data in the order (1,1), (1,2), (2,2), (2,1).
    EXPECT_EQ(m->getPatch(0)->x[1][1], 12);
    EXPECT_EQ(m->getPatch(0)->x[1][2], 13);
    EXPECT_EQ(m->getPatch(0)->x[2][2], 14);
    EXPECT_EQ(m->getPatch(0)->y[2][1], 115);

    BitWriter cut;
    // Fifteen points and no colours: the incomplete patch is dropped without a report, and the
    // shading itself is still built.
    putPatch(cut, 0, std::vector<std::pair<int, int>>(pts.begin(), pts.begin() + 15), {});
    auto q = parseShading({streamObj(meshKeys(7, "/DeviceGray", "0 255"), cut.bytes())});
    ASSERT_NE(q->sh, nullptr);
    EXPECT_EQ(static_cast<pdfcore::GfxPatchMeshShading *>(q->sh.get())->getNPatches(), 0);
    EXPECT_EQ(q->errors, "");
}

TEST(PatchMesh, PatchesWithoutAnEdgeToContinueAreDropped)
{
    BitWriter w;
    auto pts = squareBoundary(0);
    // A flag of 2 with no earlier patch is dropped and reported. A flag of 7 is also dropped, with
    // no report expected. The flag-1 patch continues from the flag-0 patch, which is the last one
    // kept.
    putPatch(w, 2, std::vector<std::pair<int, int>>(pts.begin() + 4, pts.end()), {1, 2});  // nothing before
    putPatch(w, 0, pts, {10, 20, 30, 40});
    putPatch(w, 7, std::vector<std::pair<int, int>>(pts.begin() + 4, pts.end()), {1, 2});  // no such edge
    putPatch(w, 1, std::vector<std::pair<int, int>>(pts.begin() + 4, pts.end()), {5, 6});
    auto p = parseShading({streamObj(meshKeys(6, "/DeviceGray", "0 255"), w.bytes())});
    ASSERT_NE(p->sh, nullptr);
    auto *m = static_cast<pdfcore::GfxPatchMeshShading *>(p->sh.get());
    ASSERT_EQ(m->getNPatches(), 2);
    EXPECT_EQ(m->getPatch(0)->color[0][0].c[0], 10 * 0x10000);
    EXPECT_EQ(m->getPatch(1)->color[1][1].c[0], 5 * 0x10000);
    EXPECT_EQ(p->errors, "Error: Invalid patch flag 2 in shading\n");
}

TEST(ShadingCopy, CopiesAreDeep)
{
    BitWriter w;
    for (int i = 0; i < 3; ++i) {
        w.put(0, 8).put(i, 8).put(i, 8).put(100, 8);
    }
    BitWriter pw;
    putPatch(pw, 0, squareBoundary(0), {10, 20, 30, 40});
    // The four shadings are axial, radial over an indexed space, a triangle mesh coloured by a
    // function, and a patch mesh with a BBox.
    const std::vector<std::vector<std::string>> shadings = {
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Extend [true true] /Background [1 0 0] "
         "/Function " + linearRGB + " >>"},
        {"<< /ShadingType 3 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Coords [0 0 1 0 0 2] /Function " +
         oneOut(1) + " >>"},
        {streamObj(meshKeys(4, "/DeviceRGB", "0 1", "/Function " + linearRGB), w.bytes())},
        {streamObj(meshKeys(6, "/DeviceGray", "0 255", "/BBox [0 0 3 3]"), pw.bytes())},
    };
    for (const auto &bodies : shadings) {
        SCOPED_TRACE(bodies[0].substr(0, 40));
        auto p = parseShading(bodies);
        ASSERT_NE(p->sh, nullptr);
        auto copy = p->sh->copy();
        // The type is read before the original is destroyed, because only the copy is used after
        // that.
        const int type = p->sh->getType();
        p->sh.reset();
        ASSERT_EQ(copy->getType(), type);
        GfxColor c;
        pdfcore::GfxRGB rgb;
        switch (type) {
        case 2:
            static_cast<pdfcore::GfxAxialShading *>(copy.get())->getColor(1, &c);
            // At t = 1, linearRGB gives blue 0.25, or 0x4000.
            EXPECT_EQ(c.c[2], 0x4000);
            EXPECT_TRUE(static_cast<pdfcore::GfxAxialShading *>(copy.get())->getExtend1());
            EXPECT_TRUE(copy->getHasBackground());
            break;
        case 3:
            static_cast<pdfcore::GfxRadialShading *>(copy.get())->getColor(1, &c);
            copy->getColorSpace()->getRGB(&c, &rgb);
            // The function outputs 1, which selects palette entry 1 (FFFFFF), so green is full.
            EXPECT_EQ(rgb.g, 0x10000);
            break;
        case 4: {
            auto *g = static_cast<pdfcore::GfxGouraudTriangleShading *>(copy.get());
            ASSERT_EQ(g->getNTriangles(), 1);
            double x[3], y[3];
            GfxColor cc[3];
            g->getTriangle(0, &x[0], &y[0], &cc[0], &x[1], &y[1], &cc[1], &x[2], &y[2], &cc[2]);
            EXPECT_EQ(x[2], 2);
            // The raw value 100 decodes to t = 100 / 255, and linearRGB makes green half of that.
            EXPECT_EQ(cc[0].c[1], pdfcore::dblToCol(0.5 * 100 / 255.0));
            break;
        }
        default: {
            auto *m = static_cast<pdfcore::GfxPatchMeshShading *>(copy.get());
            ASSERT_EQ(m->getNPatches(), 1);
            EXPECT_NEAR(m->getPatch(0)->x[2][2], 2, 1e-12);
            EXPECT_TRUE(copy->getHasBBox());
            break;
        }
        }
    }
}
