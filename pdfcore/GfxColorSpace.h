// Colour values and colour spaces of the interpretation layer.
//
// A colour component is a signed 32-bit fixed-point number with 0x10000 as 1.0.
// GfxColorSpace::parse turns a PDF colour-space object (name or array) into one
// of eleven classes, each of which converts its colours to grey, RGB and CMYK.
// Problems are reported through pdfcore::error(-1, ...); nothing throws.
//
// Never write `using namespace pdfcore;` next to poppler headers: poppler has
// classes of the same names in the global namespace.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Object;
class Function;

namespace pdfcore {

//------------------------------------------------------------------------
// Colour values
//------------------------------------------------------------------------

constexpr int gfxColorMaxComps = 32;

typedef int GfxColorComp;

constexpr GfxColorComp gfxColorComp1 = 0x10000;

// x * 65536, truncated toward zero.
inline GfxColorComp dblToCol(double x) { return (GfxColorComp)(x * gfxColorComp1); }

// c / 65536.
inline double colToDbl(GfxColorComp c) { return (double)c / (double)gfxColorComp1; }

// Clamps to 0..0x10000.
inline GfxColorComp clip01(GfxColorComp c) { return c < 0 ? 0 : c > gfxColorComp1 ? gfxColorComp1 : c; }

// Line conversions only: 255 gives 0xFF00; 0x10000 gives 255, 0x8000 gives 128.
inline GfxColorComp byteToCol(unsigned char b) { return (GfxColorComp)b << 8; }
inline unsigned char colToByte(GfxColorComp c)
{
    return (unsigned char)(((long long)c * 255 + 0x8000) >> 16);
}

// All colour values start zeroed.
struct GfxColor {
    GfxColorComp c[gfxColorMaxComps] = {};
};

typedef GfxColorComp GfxGray;

struct GfxRGB {
    GfxColorComp r = 0, g = 0, b = 0;
};

struct GfxCMYK {
    GfxColorComp c = 0, m = 0, y = 0, k = 0;
};

//------------------------------------------------------------------------
// Colour-space modes
//------------------------------------------------------------------------

enum GfxColorSpaceMode {
    csDeviceGray = 0,
    csCalGray = 1,
    csDeviceRGB = 2,
    csCalRGB = 3,
    csDeviceCMYK = 4,
    csLab = 5,
    csICCBased = 6,
    csIndexed = 7,
    csSeparation = 8,
    csDeviceN = 9,
    csPattern = 10
};

// Nesting bound for colour spaces that name other colour spaces (base,
// alternate, underlying), shadings and patterns included: a space that names
// itself through a reference is refused instead of recursing without end.
constexpr int gfxMaxColorSpaceDepth = 8;

//------------------------------------------------------------------------
// GfxColorSpace
//------------------------------------------------------------------------

class GfxColorSpace
{
public:
    GfxColorSpace() = default;
    virtual ~GfxColorSpace();
    GfxColorSpace(const GfxColorSpace &) = delete;
    GfxColorSpace &operator=(const GfxColorSpace &) = delete;

    // Parses a name or array (references inside are resolved through the
    // objects' xref). Returns null after a message. `depth` counts the
    // enclosing parses; callers start at 0.
    static std::unique_ptr<GfxColorSpace> parse(const Object &csObj, int depth = 0);

    // Deep copy.
    virtual std::unique_ptr<GfxColorSpace> copy() const = 0;

    virtual GfxColorSpaceMode getMode() const = 0;

    // Convert one colour; only the first getNComps() components are read.
    virtual void getGray(const GfxColor *color, GfxGray *gray) const = 0;
    virtual void getRGB(const GfxColor *color, GfxRGB *rgb) const = 0;
    virtual void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const = 0;

    // Whole lines of 8-bit samples, getNComps() bytes per pixel. getRGBLine
    // stores red << 16 | green << 8 | blue per pixel; getGrayLine one byte.
    virtual void getRGBLine(const unsigned char *in, unsigned int *out, int length) const;
    virtual void getGrayLine(const unsigned char *in, unsigned char *out, int length) const;

    virtual int getNComps() const = 0;

    // One entry per component; maxImgPixel is 2^bits - 1 of the image.
    virtual void getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const;
};

//------------------------------------------------------------------------
// Device and calibrated spaces
//------------------------------------------------------------------------

class GfxDeviceGrayColorSpace : public GfxColorSpace
{
public:
    GfxDeviceGrayColorSpace() = default;
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csDeviceGray; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    void getGrayLine(const unsigned char *in, unsigned char *out, int length) const override;
    int getNComps() const override { return 1; }
};

// The calibration dictionary is accepted and not applied.
class GfxCalGrayColorSpace : public GfxColorSpace
{
public:
    GfxCalGrayColorSpace() = default;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csCalGray; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    void getGrayLine(const unsigned char *in, unsigned char *out, int length) const override;
    int getNComps() const override { return 1; }
};

class GfxDeviceRGBColorSpace : public GfxColorSpace
{
public:
    GfxDeviceRGBColorSpace() = default;
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csDeviceRGB; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    void getGrayLine(const unsigned char *in, unsigned char *out, int length) const override;
    int getNComps() const override { return 3; }
};

// The calibration dictionary is accepted and not applied.
class GfxCalRGBColorSpace : public GfxColorSpace
{
public:
    GfxCalRGBColorSpace() = default;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csCalRGB; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    void getGrayLine(const unsigned char *in, unsigned char *out, int length) const override;
    int getNComps() const override { return 3; }
};

class GfxDeviceCMYKColorSpace : public GfxColorSpace
{
public:
    GfxDeviceCMYKColorSpace() = default;
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csDeviceCMYK; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    int getNComps() const override { return 4; }
};

//------------------------------------------------------------------------
// Lab
//------------------------------------------------------------------------

// Components hold L*, a*, b* themselves (not normalised).
class GfxLabColorSpace : public GfxColorSpace
{
public:
    GfxLabColorSpace();  // white 1 1 1, range -100 100 -100 100
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csLab; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    int getNComps() const override { return 3; }
    void getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const override;

    double getWhiteX() const { return whiteX; }
    double getWhiteY() const { return whiteY; }
    double getWhiteZ() const { return whiteZ; }
    double getAMin() const { return aMin; }
    double getAMax() const { return aMax; }
    double getBMin() const { return bMin; }
    double getBMax() const { return bMax; }
    double getKr() const { return kr; }
    double getKg() const { return kg; }
    double getKb() const { return kb; }

    // Sets the white point and recomputes kr, kg, kb.
    void setWhitePoint(double x, double y, double z);
    void setRange(double aMinA, double aMaxA, double bMinA, double bMaxA);

private:
    double whiteX = 1, whiteY = 1, whiteZ = 1;
    double aMin = -100, aMax = 100, bMin = -100, bMax = 100;
    double kr = 1, kg = 1, kb = 1;
};

//------------------------------------------------------------------------
// ICCBased
//------------------------------------------------------------------------

// The profile is not read: every conversion goes through the alternate space.
class GfxICCBasedColorSpace : public GfxColorSpace
{
public:
    GfxICCBasedColorSpace(int nCompsA, std::unique_ptr<GfxColorSpace> altA);
    ~GfxICCBasedColorSpace() override;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csICCBased; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    int getNComps() const override { return nComps; }
    void getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const override;

    const GfxColorSpace *getAlt() const { return alt.get(); }

private:
    int nComps;
    std::unique_ptr<GfxColorSpace> alt;
};

//------------------------------------------------------------------------
// Indexed
//------------------------------------------------------------------------

class GfxIndexedColorSpace : public GfxColorSpace
{
public:
    // The lookup table holds (indexHigh + 1) entries of base->getNComps()
    // bytes, zeroed here; fill it through getLookup().
    GfxIndexedColorSpace(std::unique_ptr<GfxColorSpace> baseA, int indexHighA);
    ~GfxIndexedColorSpace() override;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csIndexed; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    void getRGBLine(const unsigned char *in, unsigned int *out, int length) const override;
    void getGrayLine(const unsigned char *in, unsigned char *out, int length) const override;
    int getNComps() const override { return 1; }
    void getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const override;

    // The base-space colour of an index colour (index rounded and clamped).
    const GfxColor *mapColorToBase(const GfxColor *color, GfxColor *baseColor) const;

    GfxColorSpace *getBase() const { return base.get(); }
    int getIndexHigh() const { return indexHigh; }
    unsigned char *getLookup() { return lookup.data(); }
    const unsigned char *getLookup() const { return lookup.data(); }

private:
    std::unique_ptr<GfxColorSpace> base;
    int indexHigh;
    std::vector<unsigned char> lookup;
};

//------------------------------------------------------------------------
// Separation and DeviceN
//------------------------------------------------------------------------

// The tint transform takes 1 input and gives at most alt->getNComps() outputs.
class GfxSeparationColorSpace : public GfxColorSpace
{
public:
    GfxSeparationColorSpace(std::string nameA, std::unique_ptr<GfxColorSpace> altA,
                            std::unique_ptr<Function> funcA);
    ~GfxSeparationColorSpace() override;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csSeparation; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    int getNComps() const override { return 1; }

    const std::string &getName() const { return name; }
    GfxColorSpace *getAlt() const { return alt.get(); }
    const Function *getFunc() const { return func.get(); }

private:
    void toAlt(const GfxColor *color, GfxColor *altColor) const;

    std::string name;
    std::unique_ptr<GfxColorSpace> alt;
    std::unique_ptr<Function> func;
};

// The tint transform takes at most nComps inputs and gives at most
// alt->getNComps() outputs.
class GfxDeviceNColorSpace : public GfxColorSpace
{
public:
    GfxDeviceNColorSpace(std::vector<std::string> namesA, std::unique_ptr<GfxColorSpace> altA,
                         std::unique_ptr<Function> funcA);
    ~GfxDeviceNColorSpace() override;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csDeviceN; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    int getNComps() const override { return (int)names.size(); }

    const std::string &getColorantName(int i) const { return names[i]; }
    const std::vector<std::string> &getNames() const { return names; }
    GfxColorSpace *getAlt() const { return alt.get(); }
    const Function *getFunc() const { return func.get(); }

private:
    void toAlt(const GfxColor *color, GfxColor *altColor) const;

    std::vector<std::string> names;  // 0..32 colorants
    std::unique_ptr<GfxColorSpace> alt;
    std::unique_ptr<Function> func;
};

//------------------------------------------------------------------------
// Pattern
//------------------------------------------------------------------------

// No components of its own; converts to black.
class GfxPatternColorSpace : public GfxColorSpace
{
public:
    explicit GfxPatternColorSpace(std::unique_ptr<GfxColorSpace> underA = nullptr);
    ~GfxPatternColorSpace() override;
    static std::unique_ptr<GfxColorSpace> parse(const Object &arr, int depth);
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceMode getMode() const override { return csPattern; }
    void getGray(const GfxColor *color, GfxGray *gray) const override;
    void getRGB(const GfxColor *color, GfxRGB *rgb) const override;
    void getCMYK(const GfxColor *color, GfxCMYK *cmyk) const override;
    int getNComps() const override { return 0; }

    // The underlying space of uncoloured patterns, or null.
    GfxColorSpace *getUnder() const { return under.get(); }

private:
    std::unique_ptr<GfxColorSpace> under;
};

}  // namespace pdfcore
