// Colour spaces, shadings and patterns of real files: every object of a file
// is visited and what it holds is parsed and used.
#include "ColourFixture.h"
#include "GfxPattern.h"

#include <poppler/Dict.h>
#include <goo/GooString.h>

#include <map>

using colourtest::captureErrors;

namespace {

struct Counts {
    std::map<int, int> shadings;   // by type
    std::map<int, int> patterns;   // by type
    std::map<int, int> spaces;     // by mode
    int triangles = 0;
    int patches = 0;
    int failed = 0;
};

// Pulls one colour out of the shading in a way that depends on its type, converts it to RGB
// through the shading's colour space, and checks that red lies in [0, 0x10000]. Axial and radial
// shadings are sampled at t = 0.5. Free-form and lattice meshes fetch every triangle. Coons and
// tensor meshes take the colour at [1][1] of the last patch. Other types convert c without setting
// it first.
void useShading(const pdfcore::GfxShading &sh, Counts *counts)
{
    pdfcore::GfxColor c;
    pdfcore::GfxRGB rgb;
    switch (sh.getType()) {
    case 2:
        static_cast<const pdfcore::GfxAxialShading &>(sh).getColor(0.5, &c);
        break;
    case 3:
        static_cast<const pdfcore::GfxRadialShading &>(sh).getColor(0.5, &c);
        break;
    case 4:
    case 5: {
        auto &g = static_cast<const pdfcore::GfxGouraudTriangleShading &>(sh);
        counts->triangles += g.getNTriangles();
        // Every triangle is fetched, so each stored index is read, but only the first vertex
        // colour of the last triangle is kept in c.
        for (int i = 0; i < g.getNTriangles(); ++i) {
            double x[3], y[3];
            pdfcore::GfxColor cc[3];
            g.getTriangle(i, &x[0], &y[0], &cc[0], &x[1], &y[1], &cc[1], &x[2], &y[2], &cc[2]);
            c = cc[0];
        }
        break;
    }
    case 6:
    case 7: {
        auto &m = static_cast<const pdfcore::GfxPatchMeshShading &>(sh);
        counts->patches += m.getNPatches();
        if (m.getNPatches() > 0) {
            c = m.getPatch(m.getNPatches() - 1)->color[1][1];
        }
        break;
    }
    default:
        break;
    }
    sh.getColorSpace()->getRGB(&c, &rgb);
    EXPECT_GE(rgb.r, 0);
    EXPECT_LE(rgb.r, 0x10000);
    ++counts->shadings[sh.getType()];
}

// Arrays and dictionaries are walked with the NF accessors, so references are not followed.
// Indirect objects are reached only through visitFile's loop over the xref, so each is visited
// once and reference cycles cannot recurse.
void visit(const Object &obj, Counts *counts)
{
    if (obj.isArray()) {
        for (int i = 0; i < obj.arrayGetLength(); ++i) {
            visit(obj.arrayGetNF(i), counts);
        }
        return;
    }
    // For a stream, such as a tiling pattern or mesh shading, its dictionary is inspected.
    // Anything that is neither a stream nor a dictionary ends the walk here.
    Dict *dict = obj.isStream() ? obj.streamGetDict() : obj.isDict() ? obj.getDict() : nullptr;
    if (!dict) {
        return;
    }
    // Direct objects nested in this one (resource dictionaries hold patterns
    // and shadings inline).
    for (int i = 0; i < dict->getLength(); ++i) {
        visit(dict->getValNF(i), counts);
    }
    // PatternType is checked first, so an object carrying both keys is only parsed as a pattern.
    if (dict->lookup("PatternType").isInt()) {
        auto pat = pdfcore::GfxPattern::parse(obj);
        if (!pat) {
            // A failed parse returns before the ColorSpace entry of the same dictionary is looked
            // at.
            ++counts->failed;
            return;
        }
        ++counts->patterns[pat->getType()];
        // The copy is what gets used, so copying is exercised for every pattern found. Only a
        // shading pattern's shading is inspected further.
        auto copy = pat->copy();
        if (copy->getType() == 2) {
            useShading(*static_cast<pdfcore::GfxShadingPattern *>(copy.get())->getShading(), counts);
        }
    } else if (dict->lookup("ShadingType").isInt()) {
        auto sh = pdfcore::GfxShading::parse(obj);
        if (!sh) {
            ++counts->failed;
            return;
        }
        useShading(*sh, counts);
    }
    // Colour spaces of images, and those named in resource dictionaries.
    Object cs = dict->lookup("ColorSpace");
    std::vector<Object> spaces;
    // A dictionary under ColorSpace in a plain dictionary is a resource map from names to spaces,
    // so each of its values is parsed. A dictionary value under a stream matches neither branch
    // and is skipped.
    if (cs.isDict() && !obj.isStream()) {
        for (int i = 0; i < cs.dictGetLength(); ++i) {
            spaces.push_back(cs.dictGetVal(i));
        }
    } else if (cs.isName() || cs.isArray()) {
        spaces.push_back(std::move(cs));
    }
    for (const Object &s : spaces) {
        auto space = pdfcore::GfxColorSpace::parse(s);
        if (!space) {
            ++counts->failed;
            continue;
        }
        ++counts->spaces[space->getMode()];
        // One pixel of all-zero components, sized for the largest component count, is converted
        // through a copy of the space.
        const unsigned char px[pdfcore::gfxColorMaxComps] = {};
        unsigned int out[1];
        space->copy()->getRGBLine(px, out, 1);
    }
}

// Opens the file by path and visits every in-use xref entry from object 1 onwards. A file that
// fails to open is recorded as a test failure and yields empty counts.
Counts visitFile(const std::string &path)
{
    pdfcore::initPdfLibrary();
    PDFDoc doc(std::make_unique<GooString>(path));
    EXPECT_TRUE(doc.isOk()) << path;
    Counts counts;
    if (!doc.isOk()) {
        return counts;
    }
    XRef *xref = doc.getXRef();
    for (int num = 1; num < xref->getNumObjects(); ++num) {
        XRefEntry *e = xref->getEntry(num, false);
        if (!e || e->type == xrefEntryFree) {
            continue;
        }
        // A compressed entry's gen field does not hold a generation number, so generation 0 is
        // used to fetch it.
        Object obj = xref->fetch(num, e->type == xrefEntryCompressed ? 0 : e->gen);
        visit(obj, &counts);
    }
    return counts;
}

}  // namespace

// Besides finding no report and no parse failure, the file must hold at least one axial, radial,
// free-form and tensor shading, both pattern types, and non-empty meshes.
TEST(Corpus, ShadingsAndPatternsOfALatexFile)
{
    Counts counts;
    const std::string errors = captureErrors([&] {
        counts = visitFile(testsupport::corpusPath("sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf"));
    });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(counts.failed, 0);
    EXPECT_GT(counts.shadings[2], 0);
    EXPECT_GT(counts.shadings[3], 0);
    EXPECT_GT(counts.shadings[4], 0);
    EXPECT_GT(counts.shadings[7], 0);
    EXPECT_GT(counts.patterns[1], 0);
    EXPECT_GT(counts.patterns[2], 0);
    EXPECT_GT(counts.triangles, 0);
    EXPECT_GT(counts.patches, 0);
}

// Each file must parse every colour space it names without a report and must name at least one.
TEST(Corpus, ICCBasedSpacesOfRealFiles)
{
    for (const char *file : {"realworld/annotations.pdf", "sample-files/007-imagemagick-images/imagemagick-images.pdf",
                             "sample-files/023-cmyk-image/cmyk-image.pdf"}) {
        SCOPED_TRACE(file);
        Counts counts;
        const std::string errors = captureErrors([&] { counts = visitFile(testsupport::corpusPath(file)); });
        EXPECT_EQ(counts.failed, 0);
        EXPECT_EQ(errors, "");
        EXPECT_FALSE(counts.spaces.empty());
    }
}
