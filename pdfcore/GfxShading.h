// Shadings: function-based (type 1), axial (2), radial (3), Gouraud-shaded
// triangle meshes (4 free-form, 5 lattice) and patch meshes (6 Coons,
// 7 tensor-product). Problems are reported through pdfcore::error(-1, ...).
#pragma once

#include "GfxColorSpace.h"

#include <array>
#include <memory>
#include <vector>

class Object;
class Dict;
class Stream;
class Function;

namespace pdfcore {

//------------------------------------------------------------------------
// GfxShading
//------------------------------------------------------------------------

class GfxShading
{
public:
    virtual ~GfxShading();
    GfxShading(const GfxShading &) = delete;
    GfxShading &operator=(const GfxShading &) = delete;

    // A shading dictionary (types 1-3) or stream (any type). Returns null
    // (after a message, except for an object of the wrong kind). `depth`
    // counts enclosing colour-space/pattern parses; callers start at 0.
    static std::unique_ptr<GfxShading> parse(const Object &obj, int depth = 0);

    // Deep copy.
    virtual std::unique_ptr<GfxShading> copy() const = 0;

    int getType() const { return type; }
    GfxColorSpace *getColorSpace() const { return colorSpace.get(); }
    const GfxColor *getBackground() const { return &background; }
    bool getHasBackground() const { return hasBackground; }
    void getBBox(double *xMinA, double *yMinA, double *xMaxA, double *yMaxA) const
    {
        *xMinA = xMin;
        *yMinA = yMin;
        *xMaxA = xMax;
        *yMaxA = yMax;
    }
    bool getHasBBox() const { return hasBBox; }

protected:
    explicit GfxShading(int typeA);
    // Deep copy of the common part (type, colour space, background, box).
    void copyCommon(const GfxShading &src);

    // ColorSpace, Background and BBox; false when the colour space is bad.
    bool init(Dict *dict, int depth);

    int type;
    std::unique_ptr<GfxColorSpace> colorSpace;
    GfxColor background;
    bool hasBackground = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool hasBBox = false;
};

// The function list of a shading: at most gfxColorMaxComps owned functions.
typedef std::vector<std::unique_ptr<Function>> GfxShadingFuncs;

//------------------------------------------------------------------------
// Type 1: function-based
//------------------------------------------------------------------------

class GfxFunctionShading : public GfxShading
{
public:
    GfxFunctionShading(double x0A, double y0A, double x1A, double y1A, const double *matrixA,
                       GfxShadingFuncs funcsA);
    ~GfxFunctionShading() override;
    static std::unique_ptr<GfxFunctionShading> parse(Dict *dict, int depth = 0);
    std::unique_ptr<GfxShading> copy() const override;

    void getDomain(double *x0A, double *y0A, double *x1A, double *y1A) const
    {
        *x0A = x0;
        *y0A = y0;
        *x1A = x1;
        *y1A = y1;
    }
    const double *getMatrix() const { return matrix; }
    int getNFuncs() const { return (int)funcs.size(); }
    const Function *getFunc(int i) const { return funcs[i].get(); }

    // The colour at (x, y): function i writes its outputs from component i on.
    void getColor(double x, double y, GfxColor *color) const;

private:
    double x0, y0, x1, y1;
    double matrix[6];
    GfxShadingFuncs funcs;
};

//------------------------------------------------------------------------
// Types 2 and 3: axial and radial
//------------------------------------------------------------------------

class GfxAxialShading : public GfxShading
{
public:
    GfxAxialShading(double x0A, double y0A, double x1A, double y1A, double t0A, double t1A,
                    GfxShadingFuncs funcsA, bool extend0A, bool extend1A);
    ~GfxAxialShading() override;
    static std::unique_ptr<GfxAxialShading> parse(Dict *dict, int depth = 0);
    std::unique_ptr<GfxShading> copy() const override;

    void getCoords(double *x0A, double *y0A, double *x1A, double *y1A) const
    {
        *x0A = x0;
        *y0A = y0;
        *x1A = x1;
        *y1A = y1;
    }
    double getDomain0() const { return t0; }
    double getDomain1() const { return t1; }
    bool getExtend0() const { return extend0; }
    bool getExtend1() const { return extend1; }
    int getNFuncs() const { return (int)funcs.size(); }
    const Function *getFunc(int i) const { return funcs[i].get(); }

    // The colour at parameter t.
    void getColor(double t, GfxColor *color) const;

private:
    double x0, y0, x1, y1;
    double t0, t1;
    GfxShadingFuncs funcs;
    bool extend0, extend1;
};

class GfxRadialShading : public GfxShading
{
public:
    GfxRadialShading(double x0A, double y0A, double r0A, double x1A, double y1A, double r1A,
                     double t0A, double t1A, GfxShadingFuncs funcsA, bool extend0A, bool extend1A);
    ~GfxRadialShading() override;
    static std::unique_ptr<GfxRadialShading> parse(Dict *dict, int depth = 0);
    std::unique_ptr<GfxShading> copy() const override;

    void getCoords(double *x0A, double *y0A, double *r0A, double *x1A, double *y1A, double *r1A) const
    {
        *x0A = x0;
        *y0A = y0;
        *r0A = r0;
        *x1A = x1;
        *y1A = y1;
        *r1A = r1;
    }
    double getDomain0() const { return t0; }
    double getDomain1() const { return t1; }
    bool getExtend0() const { return extend0; }
    bool getExtend1() const { return extend1; }
    int getNFuncs() const { return (int)funcs.size(); }
    const Function *getFunc(int i) const { return funcs[i].get(); }

    // The colour at parameter t.
    void getColor(double t, GfxColor *color) const;

private:
    double x0, y0, r0, x1, y1, r1;
    double t0, t1;
    GfxShadingFuncs funcs;
    bool extend0, extend1;
};

//------------------------------------------------------------------------
// Types 4 and 5: Gouraud-shaded triangle meshes
//------------------------------------------------------------------------

struct GfxGouraudVertex {
    double x = 0, y = 0;
    GfxColor color;  // with functions, component 0 holds the parameter t
};

class GfxGouraudTriangleShading : public GfxShading
{
public:
    GfxGouraudTriangleShading(int typeA, std::vector<GfxGouraudVertex> verticesA,
                              std::vector<std::array<int, 3>> trianglesA, GfxShadingFuncs funcsA);
    ~GfxGouraudTriangleShading() override;
    // Needs the stream: the vertex data is read from it.
    static std::unique_ptr<GfxGouraudTriangleShading> parse(int typeA, Dict *dict, Stream *str,
                                                            int depth = 0);
    std::unique_ptr<GfxShading> copy() const override;

    int getNVertices() const { return (int)vertices.size(); }
    const GfxGouraudVertex &getVertex(int i) const { return vertices[i]; }
    int getNTriangles() const { return (int)triangles.size(); }
    const std::array<int, 3> &getTriangleIndexes(int i) const { return triangles[i]; }
    int getNFuncs() const { return (int)funcs.size(); }
    const Function *getFunc(int i) const { return funcs[i].get(); }

    // The three vertices of triangle i: position and colour (through the
    // functions when there are any; components they do not write are 0).
    void getTriangle(int i, double *x0, double *y0, GfxColor *color0, double *x1, double *y1,
                     GfxColor *color1, double *x2, double *y2, GfxColor *color2) const;

private:
    void vertexColor(const GfxGouraudVertex &v, GfxColor *color) const;

    std::vector<GfxGouraudVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    GfxShadingFuncs funcs;
};

//------------------------------------------------------------------------
// Types 6 and 7: patch meshes
//------------------------------------------------------------------------

// Control point [row][column]; color[0][0] belongs to point [0][0],
// color[0][1] to [0][3], color[1][1] to [3][3], color[1][0] to [3][0].
struct GfxPatch {
    double x[4][4] = {};
    double y[4][4] = {};
    GfxColor color[2][2];
};

class GfxPatchMeshShading : public GfxShading
{
public:
    GfxPatchMeshShading(int typeA, std::vector<GfxPatch> patchesA, GfxShadingFuncs funcsA);
    ~GfxPatchMeshShading() override;
    // Needs the stream: the patch data is read from it.
    static std::unique_ptr<GfxPatchMeshShading> parse(int typeA, Dict *dict, Stream *str,
                                                      int depth = 0);
    std::unique_ptr<GfxShading> copy() const override;

    int getNPatches() const { return (int)patches.size(); }
    const GfxPatch *getPatch(int i) const { return &patches[i]; }
    int getNFuncs() const { return (int)funcs.size(); }
    const Function *getFunc(int i) const { return funcs[i].get(); }

private:
    std::vector<GfxPatch> patches;
    GfxShadingFuncs funcs;
};

//------------------------------------------------------------------------
// ShadingBitBuf: reads the packed mesh data, most significant bit first
//------------------------------------------------------------------------

class ShadingBitBuf
{
public:
    explicit ShadingBitBuf(Stream *strA);  // resets the stream
    ~ShadingBitBuf();                      // closes the stream
    ShadingBitBuf(const ShadingBitBuf &) = delete;
    ShadingBitBuf &operator=(const ShadingBitBuf &) = delete;

    // Reads n bits (0..32); false at the end of the data.
    bool getBits(int n, unsigned int *val);

    // Drops the buffered bits: the next value starts on a byte boundary.
    void flushBits();

private:
    Stream *str;
    int bitBuf = 0;
    int nBits = 0;
};

}  // namespace pdfcore
