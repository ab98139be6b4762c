// Patterns: tiling patterns (PatternType 1, a stream) and shading patterns
// (PatternType 2, a dictionary holding a shading).
#pragma once

#include "GfxShading.h"

#include <poppler/Object.h>

#include <memory>

namespace pdfcore {

class GfxPattern
{
public:
    virtual ~GfxPattern();
    GfxPattern(const GfxPattern &) = delete;
    GfxPattern &operator=(const GfxPattern &) = delete;

    // A pattern stream or dictionary; null (without a message) for anything
    // that is not a tiling or shading pattern. `depth` as for colour spaces.
    static std::unique_ptr<GfxPattern> parse(const Object &obj, int depth = 0);

    virtual std::unique_ptr<GfxPattern> copy() const = 0;

    int getType() const { return type; }  // 1 tiling, 2 shading

protected:
    explicit GfxPattern(int typeA) : type(typeA) {}

private:
    int type;
};

class GfxTilingPattern : public GfxPattern
{
public:
    // Every missing or bad key is reported and replaced by its default, so a
    // stream always yields a pattern; anything else gives null.
    static std::unique_ptr<GfxTilingPattern> parse(const Object &patObj);
    ~GfxTilingPattern() override;
    std::unique_ptr<GfxPattern> copy() const override;

    int getPaintType() const { return paintType; }
    int getTilingType() const { return tilingType; }
    const double *getBBox() const { return bbox; }
    double getXStep() const { return xStep; }
    double getYStep() const { return yStep; }
    // The "Resources" dictionary, or null when it was missing or not a dictionary.
    Dict *getResDict() const { return resDict.isDict() ? resDict.getDict() : nullptr; }
    const double *getMatrix() const { return matrix; }
    // The pattern stream itself.
    Object *getContentStream() { return &contentStream; }
    const Object *getContentStream() const { return &contentStream; }

private:
    GfxTilingPattern(int paintTypeA, int tilingTypeA, const double *bboxA, double xStepA,
                     double yStepA, Object resDictA, const double *matrixA, Object contentStreamA);

    int paintType;
    int tilingType;
    double bbox[4];
    double xStep, yStep;
    Object resDict;
    double matrix[6];
    Object contentStream;
};

class GfxShadingPattern : public GfxPattern
{
public:
    static std::unique_ptr<GfxShadingPattern> parse(const Object &patObj, int depth = 0);
    ~GfxShadingPattern() override;
    std::unique_ptr<GfxPattern> copy() const override;

    GfxShading *getShading() const { return shading.get(); }
    const double *getMatrix() const { return matrix; }

private:
    GfxShadingPattern(std::unique_ptr<GfxShading> shadingA, const double *matrixA);

    std::unique_ptr<GfxShading> shading;
    double matrix[6];
};

}  // namespace pdfcore
