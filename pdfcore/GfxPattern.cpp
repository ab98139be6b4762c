// Tiling and shading patterns.
#include "GfxPattern.h"

#include "PdfError.h"

#include <poppler/Object.h>
#include <poppler/Dict.h>

#include <algorithm>

namespace pdfcore {

namespace {

// An array of exactly n entries replaces each value whose entry is a number.
// Returns false (values untouched) for anything but such an array.
bool readNumberEntries(const Object &obj, double *vals, int n)
{
    // The length must match n exactly, so a five-entry Matrix is refused whole. Inside a matching
    // array, a non-number entry keeps the caller's default: [2 0 /x 2 0 0] over the identity gives
    // 2 0 0 2 0 0.
    if (!obj.isArray() || obj.arrayGetLength() != n) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        Object e = obj.arrayGet(i);
        if (e.isNum()) {
            vals[i] = e.getNum();
        }
    }
    return true;
}

// Tiling patterns are streams and shading patterns are dictionaries, so both forms are accepted
// here so that PatternType can be read; each subclass parser then insists on its own form.
Dict *patternDict(const Object &obj)
{
    if (obj.isStream()) {
        return obj.streamGetDict();
    }
    if (obj.isDict()) {
        return obj.getDict();
    }
    return nullptr;
}

}  // namespace

//------------------------------------------------------------------------
// GfxPattern
//------------------------------------------------------------------------

GfxPattern::~GfxPattern() = default;

std::unique_ptr<GfxPattern> GfxPattern::parse(const Object &obj, int depth)
{
    Dict *dict = patternDict(obj);
    if (!dict) {
        return nullptr;
    }
    Object typeObj = dict->lookup("PatternType");
    if (!typeObj.isInt()) {
        return nullptr;
    }
    // A PatternType of 1 given as a plain dictionary, or 2 given as a stream, passes this dispatch
    // but is refused with null by the subclass parser.
    if (typeObj.getInt() == 1) {
        return GfxTilingPattern::parse(obj);
    }
    if (typeObj.getInt() == 2) {
        // depth is passed through unchanged; the shading parser adds one when it reads the Shading
        // entry.
        return GfxShadingPattern::parse(obj, depth);
    }
    return nullptr;
}

//------------------------------------------------------------------------
// GfxTilingPattern
//------------------------------------------------------------------------

GfxTilingPattern::GfxTilingPattern(int paintTypeA, int tilingTypeA, const double *bboxA, double xStepA,
                                   double yStepA, Object resDictA, const double *matrixA, Object contentStreamA)
    : GfxPattern(1), paintType(paintTypeA), tilingType(tilingTypeA), xStep(xStepA), yStep(yStepA),
      resDict(std::move(resDictA)), contentStream(std::move(contentStreamA))
{
    std::copy(bboxA, bboxA + 4, bbox);
    std::copy(matrixA, matrixA + 6, matrix);
}

GfxTilingPattern::~GfxTilingPattern() = default;

std::unique_ptr<GfxTilingPattern> GfxTilingPattern::parse(const Object &patObj)
{
    if (!patObj.isStream()) {
        return nullptr;
    }
    Dict *dict = patObj.streamGetDict();

    // PaintType and TilingType are stored as read, with no range check, so callers see whatever
    // integer the dictionary held.
    int paintType = 1;
    Object obj = dict->lookup("PaintType");
    if (obj.isInt()) {
        paintType = obj.getInt();
    } else {
        error(-1, "Invalid or missing PaintType in pattern");
    }

    int tilingType = 1;
    obj = dict->lookup("TilingType");
    if (obj.isInt()) {
        tilingType = obj.getInt();
    } else {
        error(-1, "Invalid or missing TilingType in pattern");
    }

    double bbox[4] = {0, 0, 1, 1};
    // A BBox that is not a four-entry array keeps 0 0 1 1; one with four entries but some
    // non-numbers mixes the read values with those defaults.
    if (!readNumberEntries(dict->lookup("BBox"), bbox, 4)) {
        error(-1, "Invalid or missing BBox in pattern");
    }

    double xStep = 1;
    obj = dict->lookup("XStep");
    if (obj.isNum()) {
        xStep = obj.getNum();
    } else {
        error(-1, "Invalid or missing XStep in pattern");
    }

    double yStep = 1;
    obj = dict->lookup("YStep");
    if (obj.isNum()) {
        yStep = obj.getNum();
    } else {
        error(-1, "Invalid or missing YStep in pattern");
    }

    Object resDict = dict->lookup("Resources");
    if (!resDict.isDict()) {
        error(-1, "Invalid or missing Resources in pattern");
        // Anything but a dictionary is replaced by null, so getResDict's isDict test yields null
        // rather than handing out, say, an array.
        resDict = Object(objNull);
    }

    double matrix[6] = {1, 0, 0, 1, 0, 0};
    // Matrix is optional: its absence or a wrong shape is not reported and leaves the identity.
    readNumberEntries(dict->lookup("Matrix"), matrix, 6);

    // The pattern keeps a copy of the stream object itself as its content, alongside the parsed
    // values.
    return std::unique_ptr<GfxTilingPattern>(new GfxTilingPattern(paintType, tilingType, bbox, xStep, yStep,
                                                                  std::move(resDict), matrix, patObj.copy()));
}

std::unique_ptr<GfxPattern> GfxTilingPattern::copy() const
{
    // The copy goes through the private constructor with the same fields, so it has its own bbox
    // and matrix arrays and its own Object copies of the resources and stream.
    return std::unique_ptr<GfxPattern>(new GfxTilingPattern(paintType, tilingType, bbox, xStep, yStep,
                                                            resDict.copy(), matrix, contentStream.copy()));
}

//------------------------------------------------------------------------
// GfxShadingPattern
//------------------------------------------------------------------------

GfxShadingPattern::GfxShadingPattern(std::unique_ptr<GfxShading> shadingA, const double *matrixA)
    : GfxPattern(2), shading(std::move(shadingA))
{
    std::copy(matrixA, matrixA + 6, matrix);
}

GfxShadingPattern::~GfxShadingPattern() = default;

std::unique_ptr<GfxShadingPattern> GfxShadingPattern::parse(const Object &patObj, int depth)
{
    // Shading patterns must be dictionaries; a stream with PatternType 2 yields null here.
    if (!patObj.isDict()) {
        return nullptr;
    }
    Dict *dict = patObj.getDict();
    // A Shading that fails to parse fails the whole pattern, unlike the tiling pattern's per-key
    // defaults. depth+1 counts this nesting level against the shading's depth limit.
    auto shading = GfxShading::parse(dict->lookup("Shading"), depth + 1);
    if (!shading) {
        return nullptr;
    }
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    readNumberEntries(dict->lookup("Matrix"), matrix, 6);
    return std::unique_ptr<GfxShadingPattern>(new GfxShadingPattern(std::move(shading), matrix));
}

std::unique_ptr<GfxPattern> GfxShadingPattern::copy() const
{
    // The shading is duplicated through its own copy(), so the new pattern owns a separate
    // shading.
    return std::unique_ptr<GfxPattern>(new GfxShadingPattern(shading->copy(), matrix));
}

}  // namespace pdfcore
