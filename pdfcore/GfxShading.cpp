// Shadings: parsing, colours of the smooth types, triangle and patch meshes.
#include "GfxShading.h"

#include "PdfError.h"
#include "PdfObjectRead.h"

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/Function.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <cmath>

namespace pdfcore {

namespace {

// Each function is duplicated through its own copy(), so the copied shading owns a separate list.
GfxShadingFuncs copyFuncs(const GfxShadingFuncs &funcs)
{
    GfxShadingFuncs out;
    out.reserve(funcs.size());
    for (const auto &f : funcs) {
        out.emplace_back(f->copy());
    }
    return out;
}

std::unique_ptr<Function> parseOneFunction(const Object &obj)
{
    // Function::parse takes a non-const pointer, so it is handed a local copy of the entry; the
    // returned raw pointer is owned by the unique_ptr from here on.
    Object f = obj.copy();
    return std::unique_ptr<Function>(Function::parse(&f));
}

// The "Function" entry: one function or an array of at most 32. A missing
// entry gives an empty list when `optional`; a function that does not parse
// fails the whole list (the function parser has reported).
bool parseFuncs(Dict *dict, bool optional, GfxShadingFuncs *funcs)
{
    Object obj = dict->lookup("Function");
    // Mesh shadings pass optional, since their colours may come straight from the stream; the
    // other types hand a missing entry to the function parser.
    if (optional && obj.isNull()) {
        return true;
    }
    if (obj.isArray()) {
        const int n = obj.arrayGetLength();
        // An over-long array is refused before any element is parsed.
        if (n > gfxColorMaxComps) {
            error(-1, "Invalid Function array in shading dictionary");
            return false;
        }
        for (int i = 0; i < n; ++i) {
            auto f = parseOneFunction(obj.arrayGet(i));
            if (!f) {
                // funcs may already hold the earlier functions here; every caller then returns
                // null, which discards the list.
                return false;
            }
            funcs->push_back(std::move(f));
        }
        return true;
    }
    auto f = parseOneFunction(obj);
    if (!f) {
        return false;
    }
    funcs->push_back(std::move(f));
    return true;
}

// Function i writes its outputs from colour component i on: a single
// function may give up to nComps outputs, each of several functions one.
// Inputs beyond what the shading hands over are refused as well.
bool checkFuncs(const GfxShadingFuncs &funcs, int nInputs, int nComps)
{
    // Example: an RGB shading may use one function with three outputs, or three functions of one
    // output each; two functions with two outputs each are refused.
    const int maxOut = funcs.size() == 1 ? nComps : 1;
    for (const auto &f : funcs) {
        if (f->getInputSize() > nInputs || f->getOutputSize() > maxOut) {
            error(-1, "Invalid Function array in shading dictionary");
            return false;
        }
    }
    return true;
}

// Evaluates the function list on the inputs into all 32 components.
void evalFuncs(const GfxShadingFuncs &funcs, const double *in, GfxColor *color)
{
    // The buffer is zero-filled, so components that no function writes come out as zero. The extra
    // funcMaxOutputs slots give a function starting at index i room to write its outputs.
    double out[gfxColorMaxComps + funcMaxOutputs] = {};
    for (size_t i = 0; i < funcs.size(); ++i) {
        funcs[i]->transform(in, out + i);
    }
    // All 32 components are converted even when the colour space uses fewer.
    for (int j = 0; j < gfxColorMaxComps; ++j) {
        color->c[j] = dblToCol(out[j]);
    }
}

void readExtend(Dict *dict, bool *extend0, bool *extend1)
{
    Object obj = dict->lookup("Extend");
    // Anything but a two-entry array leaves both flags as the caller set them; inside such an
    // array any non-boolean counts as false.
    if (obj.isArray() && obj.arrayGetLength() == 2) {
        Object e0 = obj.arrayGet(0);
        Object e1 = obj.arrayGet(1);
        *extend0 = e0.isBool() && e0.getBool();
        *extend1 = e1.isBool() && e1.getBool();
    }
}

}  // namespace

//------------------------------------------------------------------------
// GfxShading
//------------------------------------------------------------------------

GfxShading::GfxShading(int typeA) : type(typeA) {}

void GfxShading::copyCommon(const GfxShading &src)
{
    type = src.type;
    // The colour space is duplicated rather than shared, and a null one stays null.
    colorSpace = src.colorSpace ? src.colorSpace->copy() : nullptr;
    background = src.background;
    hasBackground = src.hasBackground;
    xMin = src.xMin;
    yMin = src.yMin;
    xMax = src.xMax;
    yMax = src.yMax;
    hasBBox = src.hasBBox;
}

GfxShading::~GfxShading() = default;

std::unique_ptr<GfxShading> GfxShading::parse(const Object &obj, int depth)
{
    // depth grows by one at each nested parse (pattern to shading, shading to colour space), so a
    // shading nested past gfxMaxColorSpaceDepth is refused.
    if (depth > gfxMaxColorSpaceDepth) {
        error(-1, "Bad shading (nested too deeply)");
        return nullptr;
    }
    Dict *dict = nullptr;
    Stream *str = nullptr;
    if (obj.isStream()) {
        str = obj.getStream();
        dict = obj.streamGetDict();
    } else if (obj.isDict()) {
        dict = obj.getDict();
    } else {
        return nullptr;
    }
    Object typeObj = dict->lookup("ShadingType");
    if (!typeObj.isInt()) {
        error(-1, "Invalid ShadingType in shading dictionary");
        return nullptr;
    }
    const int typeA = typeObj.getInt();
    switch (typeA) {
    case 1:
        return GfxFunctionShading::parse(dict, depth);
    case 2:
        return GfxAxialShading::parse(dict, depth);
    case 3:
        return GfxRadialShading::parse(dict, depth);
    case 4:
    case 5:
        // Mesh types read their vertex or patch data from the stream's bytes, so a plain
        // dictionary for types 4 to 7 is refused.
        if (!str) {
            error(-1, "Invalid Type %d shading object", typeA);
            return nullptr;
        }
        return GfxGouraudTriangleShading::parse(typeA, dict, str, depth);
    case 6:
    case 7:
        if (!str) {
            error(-1, "Invalid Type %d shading object", typeA);
            return nullptr;
        }
        return GfxPatchMeshShading::parse(typeA, dict, str, depth);
    default:
        error(-1, "Unimplemented shading type %d", typeA);
        return nullptr;
    }
}

bool GfxShading::init(Dict *dict, int depth)
{
    Object csObj = dict->lookup("ColorSpace");
    // Only a bad colour space fails init; Background and BBox problems are reported and leave
    // those fields unset.
    colorSpace = GfxColorSpace::parse(csObj, depth + 1);
    if (!colorSpace) {
        error(-1, "Bad color space in shading dictionary");
        return false;
    }

    background = GfxColor();
    hasBackground = false;
    Object bg = dict->lookup("Background");
    if (bg.isArray()) {
        const int n = colorSpace->getNComps();
        // The array must hold exactly one number per colour-space component: with DeviceRGB, [1 0]
        // or [1 0 /x] is reported and no background is kept.
        bool ok = bg.arrayGetLength() == n;
        GfxColor c;
        for (int i = 0; ok && i < n; ++i) {
            Object e = bg.arrayGet(i);
            if (e.isNum()) {
                c.c[i] = dblToCol(e.getNum());
            } else {
                ok = false;
            }
        }
        if (ok) {
            background = c;
            hasBackground = true;
        } else {
            error(-1, "Bad Background in shading dictionary");
        }
    }

    xMin = yMin = xMax = yMax = 0;
    hasBBox = false;
    Object bbox = dict->lookup("BBox");
    if (bbox.isArray()) {
        double box[4];
        // The BBox is stored as xMin yMin xMax yMax in the order given; reversed corners are not
        // reordered.
        if (readNumbers(bbox, box, 4)) {
            xMin = box[0];
            yMin = box[1];
            xMax = box[2];
            yMax = box[3];
            hasBBox = true;
        } else {
            error(-1, "Bad BBox in shading dictionary");
        }
    }
    return true;
}

//------------------------------------------------------------------------
// GfxFunctionShading
//------------------------------------------------------------------------

GfxFunctionShading::GfxFunctionShading(double x0A, double y0A, double x1A, double y1A, const double *matrixA,
                                       GfxShadingFuncs funcsA)
    : GfxShading(1), x0(x0A), y0(y0A), x1(x1A), y1(y1A), funcs(std::move(funcsA))
{
    std::copy(matrixA, matrixA + 6, matrix);
}

GfxFunctionShading::~GfxFunctionShading() = default;

std::unique_ptr<GfxFunctionShading> GfxFunctionShading::parse(Dict *dict, int depth)
{
    // Domain order is xmin xmax ymin ymax, so the constructor receives x0=domain[0], y0=domain[2],
    // x1=domain[1], y1=domain[3]; Domain [0 2 5 9] gives x0 0, y0 5, x1 2, y1 9.
    double domain[4] = {0, 1, 0, 1};  // xmin xmax ymin ymax
    readNumbers(dict->lookup("Domain"), domain, 4);
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    readNumbers(dict->lookup("Matrix"), matrix, 6);
    GfxShadingFuncs funcs;
    if (!parseFuncs(dict, false, &funcs)) {
        return nullptr;
    }
    auto shading = std::make_unique<GfxFunctionShading>(domain[0], domain[2], domain[1], domain[3], matrix,
                                                        std::move(funcs));
    // init must run before checkFuncs, which needs the colour space's component count. A function
    // shading gives its functions two inputs, x and y.
    if (!shading->init(dict, depth) || !checkFuncs(shading->funcs, 2, shading->colorSpace->getNComps())) {
        return nullptr;
    }
    return shading;
}

std::unique_ptr<GfxShading> GfxFunctionShading::copy() const
{
    auto s = std::make_unique<GfxFunctionShading>(x0, y0, x1, y1, matrix, copyFuncs(funcs));
    s->copyCommon(*this);
    return s;
}

void GfxFunctionShading::getColor(double x, double y, GfxColor *color) const
{
    // Inputs past x and y are zero.
    double in[funcMaxInputs] = {x, y};
    evalFuncs(funcs, in, color);
}

//------------------------------------------------------------------------
// GfxAxialShading
//------------------------------------------------------------------------

GfxAxialShading::GfxAxialShading(double x0A, double y0A, double x1A, double y1A, double t0A, double t1A,
                                 GfxShadingFuncs funcsA, bool extend0A, bool extend1A)
    : GfxShading(2), x0(x0A), y0(y0A), x1(x1A), y1(y1A), t0(t0A), t1(t1A), funcs(std::move(funcsA)),
      extend0(extend0A), extend1(extend1A)
{
}

GfxAxialShading::~GfxAxialShading() = default;

std::unique_ptr<GfxAxialShading> GfxAxialShading::parse(Dict *dict, int depth)
{
    double coords[4];
    // Coords (x0 y0 x1 y1 of the axis) is required, unlike Domain and Extend, which fall back to
    // [0 1] and false.
    if (!readNumbers(dict->lookup("Coords"), coords, 4)) {
        error(-1, "Missing or invalid Coords in shading dictionary");
        return nullptr;
    }
    double domain[2] = {0, 1};
    readNumbers(dict->lookup("Domain"), domain, 2);
    GfxShadingFuncs funcs;
    if (!parseFuncs(dict, false, &funcs)) {
        return nullptr;
    }
    bool extend0 = false, extend1 = false;
    readExtend(dict, &extend0, &extend1);
    auto shading = std::make_unique<GfxAxialShading>(coords[0], coords[1], coords[2], coords[3], domain[0],
                                                     domain[1], std::move(funcs), extend0, extend1);
    // Axial functions take one input, the parameter t.
    if (!shading->init(dict, depth) || !checkFuncs(shading->funcs, 1, shading->colorSpace->getNComps())) {
        return nullptr;
    }
    return shading;
}

std::unique_ptr<GfxShading> GfxAxialShading::copy() const
{
    auto s = std::make_unique<GfxAxialShading>(x0, y0, x1, y1, t0, t1, copyFuncs(funcs), extend0, extend1);
    s->copyCommon(*this);
    return s;
}

void GfxAxialShading::getColor(double t, GfxColor *color) const
{
    double in[funcMaxInputs] = {t};
    evalFuncs(funcs, in, color);
}

//------------------------------------------------------------------------
// GfxRadialShading
//------------------------------------------------------------------------

GfxRadialShading::GfxRadialShading(double x0A, double y0A, double r0A, double x1A, double y1A, double r1A,
                                   double t0A, double t1A, GfxShadingFuncs funcsA, bool extend0A, bool extend1A)
    : GfxShading(3), x0(x0A), y0(y0A), r0(r0A), x1(x1A), y1(y1A), r1(r1A), t0(t0A), t1(t1A),
      funcs(std::move(funcsA)), extend0(extend0A), extend1(extend1A)
{
}

GfxRadialShading::~GfxRadialShading() = default;

std::unique_ptr<GfxRadialShading> GfxRadialShading::parse(Dict *dict, int depth)
{
    double coords[6];
    // Coords here is x0 y0 r0 x1 y1 r1, the two circles' centres and radii, stored in that order.
    if (!readNumbers(dict->lookup("Coords"), coords, 6)) {
        error(-1, "Missing or invalid Coords in shading dictionary");
        return nullptr;
    }
    double domain[2] = {0, 1};
    readNumbers(dict->lookup("Domain"), domain, 2);
    GfxShadingFuncs funcs;
    if (!parseFuncs(dict, false, &funcs)) {
        return nullptr;
    }
    bool extend0 = false, extend1 = false;
    readExtend(dict, &extend0, &extend1);
    auto shading = std::make_unique<GfxRadialShading>(coords[0], coords[1], coords[2], coords[3], coords[4],
                                                      coords[5], domain[0], domain[1], std::move(funcs), extend0,
                                                      extend1);
    if (!shading->init(dict, depth) || !checkFuncs(shading->funcs, 1, shading->colorSpace->getNComps())) {
        return nullptr;
    }
    return shading;
}

std::unique_ptr<GfxShading> GfxRadialShading::copy() const
{
    auto s = std::make_unique<GfxRadialShading>(x0, y0, r0, x1, y1, r1, t0, t1, copyFuncs(funcs), extend0,
                                                extend1);
    s->copyCommon(*this);
    return s;
}

void GfxRadialShading::getColor(double t, GfxColor *color) const
{
    double in[funcMaxInputs] = {t};
    evalFuncs(funcs, in, color);
}

//------------------------------------------------------------------------
// Mesh data
//------------------------------------------------------------------------

namespace {

// The keys shared by the mesh types, and the scaling of read values.
struct MeshFormat {
    int coordBits = 0;
    int compBits = 0;
    int flagBits = 0;        // types 4, 6, 7
    int verticesPerRow = 0;  // type 5
    // A raw value v decodes to xMin + xMul*v, and likewise for y and for each colour component
    // with cMin and cMul.
    double xMin = 0, xMul = 0, yMin = 0, yMul = 0;
    int nComps = 0;  // component pairs in "Decode"
    // These hold the minimum and multiplier for each Decode pair after the four coordinate
    // entries.
    double cMin[gfxColorMaxComps] = {};
    double cMul[gfxColorMaxComps] = {};
};

bool readBitWidth(Dict *dict, const char *key, const char *message, int *bits)
{
    Object obj = dict->lookup(key);
    // Widths outside 1 to 32 are refused, which keeps every read within getBits's unsigned int
    // result.
    if (!obj.isInt() || obj.getInt() < 1 || obj.getInt() > 32) {
        error(-1, "%s", message);
        return false;
    }
    *bits = obj.getInt();
    return true;
}

bool readMeshFormat(int type, Dict *dict, MeshFormat *fmt)
{
    if (!readBitWidth(dict, "BitsPerCoordinate", "Missing or invalid BitsPerCoordinate in shading dictionary",
                      &fmt->coordBits) ||
        !readBitWidth(dict, "BitsPerComponent", "Missing or invalid BitsPerComponent in shading dictionary",
                      &fmt->compBits)) {
        return false;
    }
    if (type == 5) {
        Object obj = dict->lookup("VerticesPerRow");
        // At least two vertices per row are needed to form any cell of the lattice.
        if (!obj.isInt() || obj.getInt() < 2) {
            error(-1, "Missing or invalid VerticesPerRow in shading dictionary");
            return false;
        }
        fmt->verticesPerRow = obj.getInt();
    } else if (!readBitWidth(dict, "BitsPerFlag", "Missing or invalid BitsPerFlag in shading dictionary",
                             &fmt->flagBits)) {
        return false;
    }

    Object decode = dict->lookup("Decode");
    // Collection stops at the first non-number, so any non-numeric entry shows up as vals.size()
    // differing from len.
    const int len = decode.isArray() ? decode.arrayGetLength() : 0;
    std::vector<double> vals;
    for (int i = 0; i < len; ++i) {
        Object e = decode.arrayGet(i);
        if (!e.isNum()) {
            break;
        }
        vals.push_back(e.getNum());
    }
    // Six numbers are the x and y ranges plus at least one component range.
    if (len < 6 || (int)vals.size() != len) {
        error(-1, "Missing or invalid Decode array in shading dictionary");
        return false;
    }
    // coordMax is the largest raw value, 2^bits - 1, computed in double. With 8 coordinate bits
    // and Decode x range [0 510], coordMax is 255 and xMul is 2, so raw 100 maps to 200.
    const double coordMax = std::ldexp(1.0, fmt->coordBits) - 1;
    const double compMax = std::ldexp(1.0, fmt->compBits) - 1;
    fmt->xMin = vals[0];
    fmt->xMul = (vals[1] - vals[0]) / coordMax;
    fmt->yMin = vals[2];
    fmt->yMul = (vals[3] - vals[2]) / coordMax;
    // An odd trailing entry is dropped by the integer division, so a Decode of length 10 or 11
    // gives 3 components.
    fmt->nComps = std::min((len - 4) / 2, gfxColorMaxComps);
    for (int i = 0; i < fmt->nComps; ++i) {
        fmt->cMin[i] = vals[4 + 2 * i];
        fmt->cMul[i] = (vals[5 + 2 * i] - vals[4 + 2 * i]) / compMax;
    }
    return true;
}

bool readPoint(ShadingBitBuf &buf, const MeshFormat &fmt, double *x, double *y)
{
    unsigned int vx, vy;
    // x and y are read back to back at coordBits each; a short stream fails the whole point.
    if (!buf.getBits(fmt.coordBits, &vx) || !buf.getBits(fmt.coordBits, &vy)) {
        return false;
    }
    *x = fmt.xMin + fmt.xMul * vx;
    *y = fmt.yMin + fmt.yMul * vy;
    return true;
}

bool readColor(ShadingBitBuf &buf, const MeshFormat &fmt, GfxColor *color)
{
    // Only the first nComps components are written; later entries of color keep their prior
    // values.
    for (int i = 0; i < fmt.nComps; ++i) {
        unsigned int v;
        if (!buf.getBits(fmt.compBits, &v)) {
            return false;
        }
        color->c[i] = dblToCol(fmt.cMin[i] + fmt.cMul[i] * v);
    }
    return true;
}

}  // namespace

//------------------------------------------------------------------------
// ShadingBitBuf
//------------------------------------------------------------------------

ShadingBitBuf::ShadingBitBuf(Stream *strA) : str(strA) { str->reset(); }

// The constructor resets the stream and this destructor closes it, so one buffer's lifetime
// brackets one pass over the data.
ShadingBitBuf::~ShadingBitBuf() { str->close(); }

bool ShadingBitBuf::getBits(int n, unsigned int *val)
{
    // A zero or negative width reads no bits and yields 0.
    if (n <= 0) {
        *val = 0;
        return true;
    }
    // Bits come most significant first: bitBuf holds the last byte read and nBits how many of its
    // low bits are still unread, so the top n of those are taken.
    if (nBits >= n) {
        *val = (unsigned int)((bitBuf >> (nBits - n)) & ((1 << n) - 1));
        nBits -= n;
        return true;
    }
    // Otherwise the leftover bits start x, whole bytes are appended, and a final partial byte
    // becomes the new bitBuf. Example: with nBits 0, getBits(12) on bytes AB CD gives 0xABC and
    // leaves nBits 4, so a following getBits(4) returns 0xD.
    unsigned long long x = nBits > 0 ? (unsigned long long)(bitBuf & ((1 << nBits) - 1)) : 0;
    int need = n - nBits;
    nBits = 0;
    while (need >= 8) {
        const int c = str->getChar();
        if (c == EOF) {
            nBits = 0;
            // Running out of data drops the buffered bits and the partial value; the mesh parsers'
            // loops treat this as the end of the data.
            return false;
        }
        x = (x << 8) | (unsigned int)c;
        need -= 8;
    }
    if (need > 0) {
        const int c = str->getChar();
        if (c == EOF) {
            nBits = 0;
            return false;
        }
        bitBuf = c;
        x = (x << need) | ((unsigned int)c >> (8 - need));
        nBits = 8 - need;
    }
    *val = (unsigned int)x;
    return true;
}

void ShadingBitBuf::flushBits()
{
    // Discarding the rest of the current byte makes the next read start on a byte boundary; the
    // mesh parsers call this after each vertex or patch.
    bitBuf = 0;
    nBits = 0;
}

//------------------------------------------------------------------------
// GfxGouraudTriangleShading
//------------------------------------------------------------------------

GfxGouraudTriangleShading::GfxGouraudTriangleShading(int typeA, std::vector<GfxGouraudVertex> verticesA,
                                                     std::vector<std::array<int, 3>> trianglesA,
                                                     GfxShadingFuncs funcsA)
    : GfxShading(typeA), vertices(std::move(verticesA)), triangles(std::move(trianglesA)), funcs(std::move(funcsA))
{
}

GfxGouraudTriangleShading::~GfxGouraudTriangleShading() = default;

std::unique_ptr<GfxGouraudTriangleShading> GfxGouraudTriangleShading::parse(int typeA, Dict *dict, Stream *str,
                                                                            int depth)
{
    MeshFormat fmt;
    if (!readMeshFormat(typeA, dict, &fmt)) {
        return nullptr;
    }
    GfxShadingFuncs funcs;
    if (!parseFuncs(dict, true, &funcs)) {
        return nullptr;
    }

    std::vector<GfxGouraudVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    {
        // The inner scope ends the bit buffer, closing the stream, once reading stops and before
        // init runs.
        ShadingBitBuf buf(str);
        int state = 0;
        while (true) {
            GfxGouraudVertex v;
            unsigned int flag = 0;
            // Only type 4 carries a flag per vertex. The loop ends at the first vertex the stream
            // cannot complete, keeping the vertices already stored.
            if ((typeA == 4 && !buf.getBits(fmt.flagBits, &flag)) || !readPoint(buf, fmt, &v.x, &v.y) ||
                !readColor(buf, fmt, &v.color)) {
                break;
            }
            buf.flushBits();
            if (vertices.empty()) {
                vertices.reserve(16);
            }
            vertices.push_back(v);
            if (typeA != 4) {
                continue;
            }
            const int iv = (int)vertices.size() - 1;
            // state counts the vertices of a fresh triangle: the flags of its first three vertices
            // are not consulted, and the third closes it. After that, flag 0 starts a new triangle
            // with this vertex, 1 reuses the previous triangle's second and third vertices, and
            // any other value its first and third. Example: vertices 0,1,2 give {0,1,2}; vertex 3
            // with flag 1 gives {1,2,3}; vertex 4 with flag 2 then gives {1,3,4}.
            if (state < 2) {
                ++state;
            } else if (state == 2) {
                triangles.push_back({iv - 2, iv - 1, iv});
                state = 3;
            } else if (flag == 0) {
                state = 1;
            } else {
                const std::array<int, 3> prev = triangles.back();
                if (flag == 1) {
                    triangles.push_back({prev[1], prev[2], iv});
                } else {
                    triangles.push_back({prev[0], prev[2], iv});
                }
            }
        }
    }
    if (typeA == 5) {
        const long long w = fmt.verticesPerRow;
        // Only complete rows count: VerticesPerRow 3 and 7 vertices give 2 rows, vertex 6 goes
        // unused, and the two cells yield {0,1,3}, {1,3,4}, {1,2,4} and {2,4,5}.
        const long long rows = (long long)vertices.size() / w;
        for (long long i = 0; i + 1 < rows; ++i) {
            for (long long j = 0; j + 1 < w; ++j) {
                const int a = (int)(w * i + j);
                const int b = (int)(w * (i + 1) + j);
                // Each lattice cell, with a and a+1 above b and b+1, becomes two triangles sharing
                // the edge from a+1 to b.
                triangles.push_back({a, a + 1, b});
                triangles.push_back({a + 1, b, b + 1});
            }
        }
    }

    auto shading = std::make_unique<GfxGouraudTriangleShading>(typeA, std::move(vertices), std::move(triangles),
                                                               std::move(funcs));
    // Mesh functions take one input, the parametric value stored in each vertex's first colour
    // component.
    if (!shading->init(dict, depth) || !checkFuncs(shading->funcs, 1, shading->colorSpace->getNComps())) {
        return nullptr;
    }
    return shading;
}

std::unique_ptr<GfxShading> GfxGouraudTriangleShading::copy() const
{
    auto s = std::make_unique<GfxGouraudTriangleShading>(type, vertices, triangles, copyFuncs(funcs));
    s->copyCommon(*this);
    return s;
}

void GfxGouraudTriangleShading::vertexColor(const GfxGouraudVertex &v, GfxColor *color) const
{
    // Without functions, the colour read from the stream is used as is.
    if (funcs.empty()) {
        *color = v.color;
        return;
    }
    // The stored t is turned back from the colour encoding with colToDbl before it is evaluated.
    double in[funcMaxInputs] = {colToDbl(v.color.c[0])};
    evalFuncs(funcs, in, color);
}

void GfxGouraudTriangleShading::getTriangle(int i, double *x0, double *y0, GfxColor *color0, double *x1,
                                            double *y1, GfxColor *color1, double *x2, double *y2,
                                            GfxColor *color2) const
{
    // The three entries of t index into vertices, as parse built them for either mesh type.
    const std::array<int, 3> &t = triangles[i];
    const GfxGouraudVertex &v0 = vertices[t[0]];
    const GfxGouraudVertex &v1 = vertices[t[1]];
    const GfxGouraudVertex &v2 = vertices[t[2]];
    *x0 = v0.x;
    *y0 = v0.y;
    vertexColor(v0, color0);
    *x1 = v1.x;
    *y1 = v1.y;
    vertexColor(v1, color1);
    *x2 = v2.x;
    *y2 = v2.y;
    vertexColor(v2, color2);
}

//------------------------------------------------------------------------
// GfxPatchMeshShading
//------------------------------------------------------------------------

GfxPatchMeshShading::GfxPatchMeshShading(int typeA, std::vector<GfxPatch> patchesA, GfxShadingFuncs funcsA)
    : GfxShading(typeA), patches(std::move(patchesA)), funcs(std::move(funcsA))
{
}

GfxPatchMeshShading::~GfxPatchMeshShading() = default;

namespace {

// Positions (row, column) of the points in reading order: the first four
// only for flag 0, the last four only for type 7.
const int patchOrder[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                               {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};

// Where flags 1 to 3 take the shared edge from the previous patch.
const int sharedEdge[3][4][2] = {
    {{0, 3}, {1, 3}, {2, 3}, {3, 3}},
    {{3, 3}, {3, 2}, {3, 1}, {3, 0}},
    {{3, 0}, {2, 0}, {1, 0}, {0, 0}},
};

// Type 6 patches carry only their twelve boundary points. This derives the four interior control
// points as weighted sums of the corner and edge points; it runs once for x and once for y because
// the weights are the same for both.
void coonsInnerPoints(double p[4][4])
{
    p[1][1] = (-4 * p[0][0] + 6 * (p[0][1] + p[1][0]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[3][1] + p[1][3]) -
               p[3][3]) / 9;
    p[1][2] = (-4 * p[0][3] + 6 * (p[0][2] + p[1][3]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[1][0] + p[3][2]) -
               p[3][0]) / 9;
    p[2][1] = (-4 * p[3][0] + 6 * (p[3][1] + p[2][0]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[0][1] + p[2][3]) -
               p[0][3]) / 9;
    p[2][2] = (-4 * p[3][3] + 6 * (p[3][2] + p[2][3]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[0][2] + p[2][0]) -
               p[0][0]) / 9;
}

}  // namespace

std::unique_ptr<GfxPatchMeshShading> GfxPatchMeshShading::parse(int typeA, Dict *dict, Stream *str, int depth)
{
    MeshFormat fmt;
    if (!readMeshFormat(typeA, dict, &fmt)) {
        return nullptr;
    }
    GfxShadingFuncs funcs;
    if (!parseFuncs(dict, true, &funcs)) {
        return nullptr;
    }

    std::vector<GfxPatch> patches;
    {
        ShadingBitBuf buf(str);
        bool reported = false;
        unsigned int flag;
        // A flag precedes every patch; the loop ends when no further flag can be read or a patch's
        // data runs short.
        bool more = buf.getBits(fmt.flagBits, &flag);
        while (more) {
            // A patch after the first may take its whole first row from the previous one. Flag 0
            // gives 12 boundary points and 4 colours, other flags give 8 points and 2 colours, and
            // type 7 adds 4 interior points.
            const int nPts = (flag == 0 ? 12 : 8) + (typeA == 7 ? 4 : 0);
            const int nColors = flag == 0 ? 4 : 2;
            double px[16], py[16];
            GfxColor colors[4];
            bool ok = true;
            for (int i = 0; ok && i < nPts; ++i) {
                ok = readPoint(buf, fmt, &px[i], &py[i]);
            }
            for (int i = 0; ok && i < nColors; ++i) {
                ok = readColor(buf, fmt, &colors[i]);
            }
            if (!ok) {
                break;
            }
            // A bad patch's data has already been read, so the stream stays aligned for the next
            // flag; only the first such flag is reported.
            if (flag > 3 || (flag != 0 && patches.empty())) {
                // Nothing to continue from, or no such edge: the patch is dropped.
                if (!reported) {
                    error(-1, "Invalid patch flag %u in shading", flag);
                    reported = true;
                }
            } else {
                if (patches.empty()) {
                    patches.reserve(16);
                }
                GfxPatch p;
                // Points read for flags 1 to 3 fill patchOrder from its fifth position, {1,3},
                // onward, since row 0 comes from the shared edge.
                const int first = flag == 0 ? 0 : 4;
                for (int i = 0; i < nPts; ++i) {
                    const int *rc = patchOrder[first + i];
                    p.x[rc[0]][rc[1]] = px[i];
                    p.y[rc[0]][rc[1]] = py[i];
                }
                if (flag == 0) {
                    // Colours are read in the same corner order as points (0,0), (0,3), (3,3) and
                    // (3,0), and are stored as color[0][0], [0][1], [1][1] and [1][0].
                    p.color[0][0] = colors[0];
                    p.color[0][1] = colors[1];
                    p.color[1][1] = colors[2];
                    p.color[1][0] = colors[3];
                } else {
                    const GfxPatch &prev = patches.back();
                    for (int i = 0; i < 4; ++i) {
                        // sharedEdge[flag-1] names the previous patch's points along the chosen
                        // edge, walked in the direction that becomes the new row 0: flag 1 takes
                        // column 3 top to bottom, flag 2 row 3 right to left, and flag 3 column 0
                        // bottom to top.
                        const int *rc = sharedEdge[flag - 1][i];
                        p.x[0][i] = prev.x[rc[0]][rc[1]];
                        p.y[0][i] = prev.y[rc[0]][rc[1]];
                    }
                    switch (flag) {
                    // The inherited colours are those at the two ends of the same edge, in the
                    // same direction, so flag 1 takes the corners at (0,3) and (3,3).
                    case 1:
                        p.color[0][0] = prev.color[0][1];
                        p.color[0][1] = prev.color[1][1];
                        break;
                    case 2:
                        p.color[0][0] = prev.color[1][1];
                        p.color[0][1] = prev.color[1][0];
                        break;
                    default:
                        p.color[0][0] = prev.color[1][0];
                        p.color[0][1] = prev.color[0][0];
                        break;
                    }
                    p.color[1][1] = colors[0];
                    p.color[1][0] = colors[1];
                }
                patches.push_back(p);
            }
            // Each patch's data is padded to a whole byte, so the next flag starts on a byte
            // boundary.
            buf.flushBits();
            more = buf.getBits(fmt.flagBits, &flag);
        }
    }
    // Interior points are filled only after all patches are read. Continuation copies just row 0,
    // which holds boundary points, so doing this afterwards changes no shared edge.
    if (typeA == 6) {
        for (GfxPatch &p : patches) {
            coonsInnerPoints(p.x);
            coonsInnerPoints(p.y);
        }
    }

    auto shading = std::make_unique<GfxPatchMeshShading>(typeA, std::move(patches), std::move(funcs));
    if (!shading->init(dict, depth) || !checkFuncs(shading->funcs, 1, shading->colorSpace->getNComps())) {
        return nullptr;
    }
    return shading;
}

std::unique_ptr<GfxShading> GfxPatchMeshShading::copy() const
{
    auto s = std::make_unique<GfxPatchMeshShading>(type, patches, copyFuncs(funcs));
    s->copyCommon(*this);
    return s;
}

}  // namespace pdfcore
