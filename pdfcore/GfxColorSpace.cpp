// Colour spaces: parsing and conversions.
#include "GfxColorSpace.h"

#include "PdfError.h"
#include "PdfObjectRead.h"

#include <poppler/Function.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pdfcore {

namespace {

// Reads element i of an array object, giving a null object for an index outside the array, so a
// parser can test the type of an optional element without checking the length first.
Object arrayElement(const Object &arr, int i)
{
    if (i < 0 || i >= arr.arrayGetLength()) {
        return Object(objNull);
    }
    return arr.arrayGet(i);
}

// Function::parse takes a non-const object pointer, so the object is copied first; the caller owns
// the result and gets null when parsing fails.
std::unique_ptr<Function> parseFunction(const Object &obj)
{
    Object f = obj.copy();
    return std::unique_ptr<Function>(Function::parse(&f));
}

// Grey from RGB with the given weights, truncated toward zero, then clipped.
GfxGray weightedGray(const GfxRGB &rgb, double wr, double wg, double wb)
{
    // Adds 0.5 before the cast, so a non-negative weighted sum rounds to the nearest component
    // value; the weights used here add up to one, so white stays white before clip01 bounds the
    // result.
    return clip01((GfxColorComp)(wr * rgb.r + wg * rgb.g + wb * rgb.b + 0.5));
}

// Takes each ink as one minus its channel and moves the part common to all three into black. For
// example r 0.2, g 0.4, b 0.6 gives c 0.8, m 0.6, y 0.4, so k is 0.4 and the inks become c 0.4, m
// 0.2, y 0, k 0.4. Any grey input yields black alone with no coloured ink.
void cmykFromRGB(const GfxRGB &rgb, GfxCMYK *cmyk)
{
    GfxColorComp c = clip01(gfxColorComp1 - rgb.r);
    GfxColorComp m = clip01(gfxColorComp1 - rgb.g);
    GfxColorComp y = clip01(gfxColorComp1 - rgb.b);
    GfxColorComp k = std::min(c, std::min(m, y));
    cmyk->c = c - k;
    cmyk->m = m - k;
    cmyk->y = y - k;
    cmyk->k = k;
}

// Colours of the corners of the CMYK cube, indexed by c·8 + m·4 + y·2 + k.
const double cmykCorners[16][3] = {
    {1, 1, 1},                  // 0000
    {0.1373, 0.1216, 0.1255},   // 0001
    {1, 0.949, 0},              // 0010
    {0.1098, 0.102, 0},         // 0011
    {0.9255, 0, 0.549},         // 0100
    {0.1412, 0, 0},             // 0101
    {0.9294, 0.1098, 0.1412},   // 0110
    {0.1333, 0, 0},             // 0111
    {0, 0.6784, 0.9373},        // 1000
    {0, 0.0588, 0.1412},        // 1001
    {0, 0.651, 0.3137},         // 1010
    {0, 0.0745, 0},             // 1011
    {0.1804, 0.1922, 0.5725},   // 1100
    {0, 0, 0.0078},             // 1101
    {0.2118, 0.2119, 0.2235},   // 1110
    {0, 0, 0},                  // 1111
};

// Maps the three device names and their short forms to fresh spaces; null for any other name lets
// the caller go on to the other kinds.
std::unique_ptr<GfxColorSpace> makeDeviceSpace(const char *name)
{
    if (!strcmp(name, "DeviceGray") || !strcmp(name, "G")) {
        return std::make_unique<GfxDeviceGrayColorSpace>();
    }
    if (!strcmp(name, "DeviceRGB") || !strcmp(name, "RGB")) {
        return std::make_unique<GfxDeviceRGBColorSpace>();
    }
    if (!strcmp(name, "DeviceCMYK") || !strcmp(name, "CMYK")) {
        return std::make_unique<GfxDeviceCMYKColorSpace>();
    }
    return nullptr;
}

}  // namespace

//------------------------------------------------------------------------
// GfxColorSpace
//------------------------------------------------------------------------

GfxColorSpace::~GfxColorSpace() = default;

// Builds a colour space from a name or from an array whose first element names the kind. Depth
// counts nesting through alternates, bases and underlying spaces, and each nested parse passes
// depth + 1, so a space that refers back into itself stops once gfxMaxColorSpaceDepth is passed.
// Every failure reports an error and returns null.
std::unique_ptr<GfxColorSpace> GfxColorSpace::parse(const Object &csObj, int depth)
{
    if (depth > gfxMaxColorSpaceDepth) {
        error(-1, "Bad color space (nested too deeply)");
        return nullptr;
    }
    if (csObj.isName()) {
        // In the bare name form only the device spaces and Pattern are accepted, since they need
        // no parameters.
        if (auto cs = makeDeviceSpace(csObj.getName())) {
            return cs;
        }
        if (csObj.isName("Pattern")) {
            return std::make_unique<GfxPatternColorSpace>();
        }
        error(-1, "Bad color space '%s'", csObj.getName());
        return nullptr;
    }
    if (csObj.isArray()) {
        // An empty array gives a null object here, so it fails the name test below.
        Object first = arrayElement(csObj, 0);
        if (!first.isName()) {
            error(-1, "Bad color space");
            return nullptr;
        }
        const char *name = first.getName();
        // An array naming a device space, such as [/DeviceRGB], gives that space and ignores any
        // further elements.
        if (auto cs = makeDeviceSpace(name)) {
            return cs;
        }
        if (!strcmp(name, "CalGray")) {
            return GfxCalGrayColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "CalRGB")) {
            return GfxCalRGBColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "Lab")) {
            return GfxLabColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "ICCBased")) {
            return GfxICCBasedColorSpace::parse(csObj, depth);
        }
        // "I" is accepted as the short form of Indexed, as G, RGB and CMYK are for the device
        // spaces.
        if (!strcmp(name, "Indexed") || !strcmp(name, "I")) {
            return GfxIndexedColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "Separation")) {
            return GfxSeparationColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "DeviceN")) {
            return GfxDeviceNColorSpace::parse(csObj, depth);
        }
        if (!strcmp(name, "Pattern")) {
            return GfxPatternColorSpace::parse(csObj, depth);
        }
        error(-1, "Bad color space");
        return nullptr;
    }
    error(-1, "Bad color space - expected name or array");
    return nullptr;
}

// Generic line conversion: each pixel takes n bytes, each widened to a component, goes through
// getRGB and is packed as 0xRRGGBB, so r 255, g 128, b 0 gives 0xFF8000. The grey and RGB spaces
// replace it with direct byte loops.
void GfxColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    const int n = getNComps();
    GfxColor color;
    GfxRGB rgb;
    for (int i = 0; i < length; ++i) {
        for (int j = 0; j < n; ++j) {
            color.c[j] = byteToCol(in[j]);
        }
        getRGB(&color, &rgb);
        out[i] = ((unsigned int)colToByte(rgb.r) << 16) | ((unsigned int)colToByte(rgb.g) << 8) |
                 (unsigned int)colToByte(rgb.b);
        in += n;
    }
}

// Same walk as getRGBLine, but each pixel goes through getGray and yields one byte.
void GfxColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    const int n = getNComps();
    GfxColor color;
    GfxGray gray;
    for (int i = 0; i < length; ++i) {
        for (int j = 0; j < n; ++j) {
            color.c[j] = byteToCol(in[j]);
        }
        getGray(&color, &gray);
        out[i] = colToByte(gray);
        in += n;
    }
}

// Decodes every component over 0 to 1; maxImgPixel is not used here, and only the Indexed override
// reads it.
void GfxColorSpace::getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const
{
    const int n = getNComps();
    for (int i = 0; i < n; ++i) {
        decodeLow[i] = 0;
        decodeRange[i] = 1;
    }
}

//------------------------------------------------------------------------
// DeviceGray and CalGray
//------------------------------------------------------------------------

namespace {

void grayToGray(const GfxColor *color, GfxGray *gray) { *gray = clip01(color->c[0]); }

void grayToRGB(const GfxColor *color, GfxRGB *rgb)
{
    rgb->r = rgb->g = rgb->b = clip01(color->c[0]);
}

void grayToCMYK(const GfxColor *color, GfxCMYK *cmyk)
{
    cmyk->c = cmyk->m = cmyk->y = 0;
    cmyk->k = clip01(gfxColorComp1 - color->c[0]);
}

// Multiplying a byte by 0x010101 copies it into all three packed channels: 0x80 becomes 0x808080.
void grayRGBLine(const unsigned char *in, unsigned int *out, int length)
{
    for (int i = 0; i < length; ++i) {
        out[i] = (unsigned int)in[i] * 0x010101u;
    }
}

void rgbRGBLine(const unsigned char *in, unsigned int *out, int length)
{
    for (int i = 0; i < length; ++i, in += 3) {
        out[i] = ((unsigned int)in[0] << 16) | ((unsigned int)in[1] << 8) | in[2];
    }
}

// The three weights add up to 65536, so the shift by 16 divides them out: 255 in every channel
// gives (65536 × 255) >> 16 = 255, and the result never exceeds a byte.
void rgbGrayLine(const unsigned char *in, unsigned char *out, int length)
{
    for (int i = 0; i < length; ++i, in += 3) {
        out[i] = (unsigned char)((19595u * in[0] + 38469u * in[1] + 7472u * in[2]) >> 16);
    }
}

void rgbToRGB(const GfxColor *color, GfxRGB *rgb)
{
    rgb->r = clip01(color->c[0]);
    rgb->g = clip01(color->c[1]);
    rgb->b = clip01(color->c[2]);
}

}  // namespace

std::unique_ptr<GfxColorSpace> GfxDeviceGrayColorSpace::copy() const
{
    return std::make_unique<GfxDeviceGrayColorSpace>();
}
void GfxDeviceGrayColorSpace::getGray(const GfxColor *color, GfxGray *gray) const { grayToGray(color, gray); }
void GfxDeviceGrayColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { grayToRGB(color, rgb); }
void GfxDeviceGrayColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const { grayToCMYK(color, cmyk); }
void GfxDeviceGrayColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    grayRGBLine(in, out, length);
}
// Grey bytes are already the output, so this is a plain copy, skipped for a zero or negative
// length so memcpy never gets a negative count turned into a huge size.
void GfxDeviceGrayColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    if (length > 0) {
        memcpy(out, in, (size_t)length);
    }
}

// Only checks that a dictionary follows the name; no calibration entry is read, so CalGray
// converts exactly as DeviceGray does.
std::unique_ptr<GfxColorSpace> GfxCalGrayColorSpace::parse(const Object &arr, int depth)
{
    if (!arrayElement(arr, 1).isDict()) {
        error(-1, "Bad CalGray color space");
        return nullptr;
    }
    return std::make_unique<GfxCalGrayColorSpace>();
}
std::unique_ptr<GfxColorSpace> GfxCalGrayColorSpace::copy() const
{
    return std::make_unique<GfxCalGrayColorSpace>();
}
void GfxCalGrayColorSpace::getGray(const GfxColor *color, GfxGray *gray) const { grayToGray(color, gray); }
void GfxCalGrayColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { grayToRGB(color, rgb); }
void GfxCalGrayColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const { grayToCMYK(color, cmyk); }
void GfxCalGrayColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    grayRGBLine(in, out, length);
}
void GfxCalGrayColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    if (length > 0) {
        memcpy(out, in, (size_t)length);
    }
}

//------------------------------------------------------------------------
// DeviceRGB and CalRGB
//------------------------------------------------------------------------

std::unique_ptr<GfxColorSpace> GfxDeviceRGBColorSpace::copy() const
{
    return std::make_unique<GfxDeviceRGBColorSpace>();
}
// Weights 0.3, 0.59 and 0.11 add up to one, and the 0.5 rounds to nearest before clip01 bounds the
// result.
void GfxDeviceRGBColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    *gray = clip01((GfxColorComp)(0.3 * color->c[0] + 0.59 * color->c[1] + 0.11 * color->c[2] + 0.5));
}
void GfxDeviceRGBColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { rgbToRGB(color, rgb); }
// The components go into the shared RGB-to-CMYK path without clipping first; cmykFromRGB clips
// each ink itself.
void GfxDeviceRGBColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxRGB rgb;
    rgb.r = color->c[0];
    rgb.g = color->c[1];
    rgb.b = color->c[2];
    cmykFromRGB(rgb, cmyk);
}
void GfxDeviceRGBColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    rgbRGBLine(in, out, length);
}
void GfxDeviceRGBColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    rgbGrayLine(in, out, length);
}

// As for CalGray, only the dictionary's presence is checked, and the space then behaves as
// DeviceRGB for colours and lines.
std::unique_ptr<GfxColorSpace> GfxCalRGBColorSpace::parse(const Object &arr, int depth)
{
    if (!arrayElement(arr, 1).isDict()) {
        error(-1, "Bad CalRGB color space");
        return nullptr;
    }
    return std::make_unique<GfxCalRGBColorSpace>();
}
std::unique_ptr<GfxColorSpace> GfxCalRGBColorSpace::copy() const
{
    return std::make_unique<GfxCalRGBColorSpace>();
}
// Uses the weights 0.299, 0.587 and 0.114, unlike DeviceRGB's getGray with 0.3, 0.59 and 0.11, so
// the two spaces can give slightly different greys for the same components.
void GfxCalRGBColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    GfxRGB rgb;
    rgb.r = color->c[0];
    rgb.g = color->c[1];
    rgb.b = color->c[2];
    *gray = weightedGray(rgb, 0.299, 0.587, 0.114);
}
void GfxCalRGBColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { rgbToRGB(color, rgb); }
void GfxCalRGBColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxRGB rgb;
    rgb.r = color->c[0];
    rgb.g = color->c[1];
    rgb.b = color->c[2];
    cmykFromRGB(rgb, cmyk);
}
void GfxCalRGBColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    rgbRGBLine(in, out, length);
}
void GfxCalRGBColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    rgbGrayLine(in, out, length);
}

//------------------------------------------------------------------------
// DeviceCMYK
//------------------------------------------------------------------------

std::unique_ptr<GfxColorSpace> GfxDeviceCMYKColorSpace::copy() const
{
    return std::make_unique<GfxDeviceCMYKColorSpace>();
}

// Grey is one minus black minus the weighted coloured inks, rounded and clipped: no ink at all
// gives white, and full black alone already reaches zero.
void GfxDeviceCMYKColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    *gray = clip01((GfxColorComp)(gfxColorComp1 - color->c[3] - 0.3 * color->c[0] - 0.59 * color->c[1] -
                                  0.11 * color->c[2] + 0.5));
}

// Blends the sixteen colours of cmykCorners. Each corner's weight is the product, over the four
// inks, of the ink amount where the corner has that ink and one minus it where it does not, so the
// weights add up to one and an input exactly at a corner returns that corner's colour. Cyan alone
// at 1 puts all the weight on corner 8, {0, 0.6784, 0.9373}.
void GfxDeviceCMYKColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const
{
    const double ink[4] = {colToDbl(color->c[0]), colToDbl(color->c[1]), colToDbl(color->c[2]),
                           colToDbl(color->c[3])};
    double sum[3] = {0, 0, 0};
    for (int corner = 0; corner < 16; ++corner) {
        double w = 1;
        for (int i = 0; i < 4; ++i) {
            // Ink i, counted as c, m, y, k, reads bit 3 - i of the corner index, matching the c·8
            // + m·4 + y·2 + k layout of the table.
            const bool present = (corner >> (3 - i)) & 1;
            w *= present ? ink[i] : 1 - ink[i];
        }
        for (int j = 0; j < 3; ++j) {
            sum[j] += w * cmykCorners[corner][j];
        }
    }
    rgb->r = clip01(dblToCol(sum[0]));
    rgb->g = clip01(dblToCol(sum[1]));
    rgb->b = clip01(dblToCol(sum[2]));
}

void GfxDeviceCMYKColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    cmyk->c = clip01(color->c[0]);
    cmyk->m = clip01(color->c[1]);
    cmyk->y = clip01(color->c[2]);
    cmyk->k = clip01(color->c[3]);
}

//------------------------------------------------------------------------
// Lab
//------------------------------------------------------------------------

GfxLabColorSpace::GfxLabColorSpace() { setWhitePoint(1, 1, 1); }

// Stores the white point and scales each RGB row so the white point itself maps to 1. kr is one
// over the first matrix row applied to (whiteX, whiteY, whiteZ), and getRGB multiplies by that
// same row. So L 100 with a and b at 0 gives X, Y, Z equal to the white point and exactly r = g =
// b = 1.
void GfxLabColorSpace::setWhitePoint(double x, double y, double z)
{
    whiteX = x;
    whiteY = y;
    whiteZ = z;
    kr = 1 / (3.240449 * whiteX - 1.537136 * whiteY - 0.498531 * whiteZ);
    kg = 1 / (-0.969265 * whiteX + 1.876011 * whiteY + 0.041556 * whiteZ);
    kb = 1 / (0.055643 * whiteX - 0.204026 * whiteY + 1.057229 * whiteZ);
}

void GfxLabColorSpace::setRange(double aMinA, double aMaxA, double bMinA, double bMaxA)
{
    aMin = aMinA;
    aMax = aMaxA;
    bMin = bMinA;
    bMax = bMaxA;
}

// Requires a dictionary after the name. WhitePoint and Range are applied only when readNumbers
// reads the full count; otherwise the constructor's white point of 1, 1, 1 and the ranges as
// initialised stay.
std::unique_ptr<GfxColorSpace> GfxLabColorSpace::parse(const Object &arr, int depth)
{
    Object dict = arrayElement(arr, 1);
    if (!dict.isDict()) {
        error(-1, "Bad Lab color space");
        return nullptr;
    }
    auto cs = std::make_unique<GfxLabColorSpace>();
    double white[3];
    if (readNumbers(dict.dictLookup("WhitePoint"), white, 3)) {
        cs->setWhitePoint(white[0], white[1], white[2]);
    }
    double range[4];
    if (readNumbers(dict.dictLookup("Range"), range, 4)) {
        cs->setRange(range[0], range[1], range[2], range[3]);
    }
    return cs;
}

// Copies every field, including the derived kr, kg and kb, so the copy needs no setWhitePoint
// call.
std::unique_ptr<GfxColorSpace> GfxLabColorSpace::copy() const
{
    auto cs = std::make_unique<GfxLabColorSpace>();
    cs->whiteX = whiteX;
    cs->whiteY = whiteY;
    cs->whiteZ = whiteZ;
    cs->aMin = aMin;
    cs->aMax = aMax;
    cs->bMin = bMin;
    cs->bMax = bMax;
    cs->kr = kr;
    cs->kg = kg;
    cs->kb = kb;
    return cs;
}

namespace {

// Cubes t above 6/29 and is linear below it. The factor 108/841 equals 3 × (6/29)², so both
// branches meet at 216/24389 when t is 6/29.
double labF(double t)
{
    return t >= 6.0 / 29.0 ? t * t * t : (108.0 / 841.0) * (t - 4.0 / 29.0);
}

GfxColorComp labChannel(double v)
{
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return dblToCol(std::sqrt(v));
}

}  // namespace

// L, a and b are the component values as decoded, with L on 0..100 per getDefaultRanges. t1 is the
// term shared by all three axes, a shifts X and b shifts Z, and the XYZ result goes through the
// same rows as in setWhitePoint, scaled by kr, kg and kb.
void GfxLabColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const
{
    const double L = colToDbl(color->c[0]);
    const double a = colToDbl(color->c[1]);
    const double b = colToDbl(color->c[2]);
    const double t1 = (L + 16) / 116;
    const double X = whiteX * labF(t1 + a / 500);
    const double Y = whiteY * labF(t1);
    const double Z = whiteZ * labF(t1 - b / 200);
    rgb->r = labChannel(kr * (3.240449 * X - 1.537136 * Y - 0.498531 * Z));
    rgb->g = labChannel(kg * (-0.969265 * X + 1.876011 * Y + 0.041556 * Z));
    rgb->b = labChannel(kb * (0.055643 * X - 0.204026 * Y + 1.057229 * Z));
}

// Grey and CMYK both go through getRGB first, so they share its clamping and square root.
void GfxLabColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    GfxRGB rgb;
    getRGB(color, &rgb);
    *gray = weightedGray(rgb, 0.299, 0.587, 0.114);
}

void GfxLabColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxRGB rgb;
    getRGB(color, &rgb);
    cmykFromRGB(rgb, cmyk);
}

// L decodes over 0..100, and a and b over the Range read at parse time. decodeRange holds widths,
// so a Range of -100 to 100 gives a low of -100 and a width of 200.
void GfxLabColorSpace::getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const
{
    decodeLow[0] = 0;
    decodeRange[0] = 100;
    decodeLow[1] = aMin;
    decodeRange[1] = aMax - aMin;
    decodeLow[2] = bMin;
    decodeRange[2] = bMax - bMin;
}

//------------------------------------------------------------------------
// ICCBased
//------------------------------------------------------------------------

GfxICCBasedColorSpace::GfxICCBasedColorSpace(int nCompsA, std::unique_ptr<GfxColorSpace> altA)
    : nComps(nCompsA), alt(std::move(altA))
{
}

GfxICCBasedColorSpace::~GfxICCBasedColorSpace() = default;

// Reads only N and Alternate from the stream dictionary. The profile data itself is never read,
// and every conversion is handed to the alternate space.
std::unique_ptr<GfxColorSpace> GfxICCBasedColorSpace::parse(const Object &arr, int depth)
{
    Object str = arrayElement(arr, 1);
    if (!str.isStream()) {
        error(-1, "Bad ICCBased color space (stream)");
        return nullptr;
    }
    Dict *dict = str.streamGetDict();
    Object nObj = dict->lookup("N");
    if (!nObj.isInt()) {
        error(-1, "Bad ICCBased color space (N)");
        return nullptr;
    }
    int n = nObj.getInt();
    // Too many components are reported but clamped rather than rejected; a count below 1 is
    // rejected next.
    if (n > gfxColorMaxComps) {
        error(-1, "ICCBased color space with too many (%d > %d) components", n, gfxColorMaxComps);
        n = gfxColorMaxComps;
    }
    if (n < 1) {
        error(-1, "Bad ICCBased color space (N)");
        return nullptr;
    }
    std::unique_ptr<GfxColorSpace> alt;
    Object altObj = dict->lookup("Alternate");
    // An alternate that fails to parse leaves alt null, so it falls back to the default below just
    // as a missing one does.
    if (!altObj.isNull()) {
        alt = GfxColorSpace::parse(altObj, depth + 1);
    }
    if (!alt) {
        // The default alternate follows N: 1 gives grey, 3 RGB and 4 CMYK. Any other N without a
        // usable alternate is rejected.
        switch (n) {
        case 1:
            alt = std::make_unique<GfxDeviceGrayColorSpace>();
            break;
        case 3:
            alt = std::make_unique<GfxDeviceRGBColorSpace>();
            break;
        case 4:
            alt = std::make_unique<GfxDeviceCMYKColorSpace>();
            break;
        default:
            error(-1, "Bad ICCBased color space - invalid N");
            return nullptr;
        }
    } else if (alt->getNComps() != n) {
        // Pixels of N bytes go to the alternate's line conversion: the
        // counts must agree.
        error(-1, "Bad ICCBased color space (N)");
        return nullptr;
    }
    return std::make_unique<GfxICCBasedColorSpace>(n, std::move(alt));
}

std::unique_ptr<GfxColorSpace> GfxICCBasedColorSpace::copy() const
{
    // parse never builds one without an alternate, so alt is set whenever a space made by parse is
    // copied.
    return std::make_unique<GfxICCBasedColorSpace>(nComps, alt->copy());
}

void GfxICCBasedColorSpace::getGray(const GfxColor *color, GfxGray *gray) const { alt->getGray(color, gray); }
void GfxICCBasedColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { alt->getRGB(color, rgb); }
void GfxICCBasedColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const { alt->getCMYK(color, cmyk); }
// Pixel bytes are passed on unchanged, which is why parse insists that N equals the alternate's
// component count.
void GfxICCBasedColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    alt->getRGBLine(in, out, length);
}
// The decode ranges are the alternate's too, so an ICC space with a Lab alternate decodes L over
// 0..100.
void GfxICCBasedColorSpace::getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const
{
    alt->getDefaultRanges(decodeLow, decodeRange, maxImgPixel);
}

//------------------------------------------------------------------------
// Indexed
//------------------------------------------------------------------------

GfxIndexedColorSpace::GfxIndexedColorSpace(std::unique_ptr<GfxColorSpace> baseA, int indexHighA)
    : base(std::move(baseA)), indexHigh(indexHighA),
      lookup((size_t)(indexHighA + 1) * (size_t)base->getNComps(), 0)
{
}

GfxIndexedColorSpace::~GfxIndexedColorSpace() = default;

// Needs exactly [/Indexed base hival lookup]. hival may be int or int64 but must lie in 0..255, so
// the table holds at most 256 entries of the base's component count; hival 1 with an RGB base
// needs 6 bytes.
std::unique_ptr<GfxColorSpace> GfxIndexedColorSpace::parse(const Object &arr, int depth)
{
    if (arr.arrayGetLength() != 4) {
        error(-1, "Bad Indexed color space");
        return nullptr;
    }
    auto base = GfxColorSpace::parse(arr.arrayGet(1), depth + 1);
    if (!base) {
        error(-1, "Bad Indexed color space (base color space)");
        return nullptr;
    }
    Object hival = arr.arrayGet(2);
    if (!hival.isInt() && !hival.isInt64()) {
        error(-1, "Bad Indexed color space (hival)");
        return nullptr;
    }
    const long long high = hival.isInt() ? hival.getInt() : hival.getInt64();
    if (high < 0 || high > 255) {
        error(-1, "Bad Indexed color space (invalid indexHigh value)");
        return nullptr;
    }
    const int n = base->getNComps();
    auto cs = std::make_unique<GfxIndexedColorSpace>(std::move(base), (int)high);
    // Same byte count the constructor gave lookup, so the filling below stays inside the table
    // getLookup returns.
    const size_t size = (size_t)(high + 1) * (size_t)n;
    unsigned char *table = cs->getLookup();
    Object lookupObj = arr.arrayGet(3);
    if (lookupObj.isString() || lookupObj.isHexString()) {
        const GooString *s = lookupObj.isString() ? lookupObj.getString() : lookupObj.getHexString();
        // A string lookup must hold at least size bytes; only the first size are copied and any
        // extra is ignored.
        if ((size_t)s->getLength() < size) {
            error(-1, "Bad Indexed color space (lookup table string too short)");
            return nullptr;
        }
        if (size > 0) {
            memcpy(table, s->c_str(), size);
        }
    } else if (lookupObj.isStream()) {
        // A stream lookup is read byte by byte and rejected if it ends before size bytes; the
        // stream is closed either way.
        Stream *str = lookupObj.getStream();
        str->reset();
        bool ok = true;
        for (size_t i = 0; i < size; ++i) {
            const int c = str->getChar();
            if (c == EOF) {
                ok = false;
                break;
            }
            table[i] = (unsigned char)c;
        }
        str->close();
        if (!ok) {
            error(-1, "Bad Indexed color space (lookup table stream too short)");
            return nullptr;
        }
    } else {
        error(-1, "Bad Indexed color space (lookup table)");
        return nullptr;
    }
    return cs;
}

std::unique_ptr<GfxColorSpace> GfxIndexedColorSpace::copy() const
{
    // The constructor alone gives a zeroed table, so the filled lookup is copied over it.
    auto cs = std::make_unique<GfxIndexedColorSpace>(base->copy(), indexHigh);
    cs->lookup = lookup;
    return cs;
}

const GfxColor *GfxIndexedColorSpace::mapColorToBase(const GfxColor *color, GfxColor *baseColor) const
{
    // Rounds the first component to an index and clamps it to 0..indexHigh, then scales each table
    // byte through the base's default decode ranges. With a DeviceRGB base, byte 255 becomes 0 + 1
    // × 1 = 1.0, and byte 0 stays 0.
    int idx = (int)(colToDbl(color->c[0]) + 0.5);
    idx = std::max(0, std::min(idx, indexHigh));
    double low[gfxColorMaxComps], range[gfxColorMaxComps];
    // indexHigh is passed as maxImgPixel; only a base whose getDefaultRanges reads that argument
    // is affected.
    base->getDefaultRanges(low, range, indexHigh);
    const int n = base->getNComps();
    const unsigned char *entry = lookup.data() + (size_t)idx * (size_t)n;
    for (int i = 0; i < n; ++i) {
        baseColor->c[i] = dblToCol(low[i] + (entry[i] / 255.0) * range[i]);
    }
    return baseColor;
}

void GfxIndexedColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    GfxColor baseColor;
    base->getGray(mapColorToBase(color, &baseColor), gray);
}

void GfxIndexedColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const
{
    GfxColor baseColor;
    base->getRGB(mapColorToBase(color, &baseColor), rgb);
}

void GfxIndexedColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxColor baseColor;
    base->getCMYK(mapColorToBase(color, &baseColor), cmyk);
}

namespace {

// A line of base-space pixels from a line of indexes.
std::vector<unsigned char> expandIndexes(const unsigned char *in, int length, const unsigned char *lookup,
                                         int indexHigh, int n)
{
    // Sized for length pixels of n bytes each; a negative length gives an empty line.
    std::vector<unsigned char> line((size_t)std::max(length, 0) * (size_t)n);
    unsigned char *p = line.data();
    for (int i = 0; i < length; ++i) {
        // Indexes above indexHigh take the last entry, so a stray byte never reads past the table.
        const int idx = std::min((int)in[i], indexHigh);
        memcpy(p, lookup + (size_t)idx * (size_t)n, (size_t)n);
        p += n;
    }
    return line;
}

}  // namespace

// Replaces each index byte with its raw table bytes and lets the base convert the whole line. The
// table bytes go in as base-space bytes, without the decode-range scaling that mapColorToBase
// applies.
void GfxIndexedColorSpace::getRGBLine(const unsigned char *in, unsigned int *out, int length) const
{
    const int n = base->getNComps();
    std::vector<unsigned char> line = expandIndexes(in, length, lookup.data(), indexHigh, n);
    base->getRGBLine(line.data(), out, length);
}

void GfxIndexedColorSpace::getGrayLine(const unsigned char *in, unsigned char *out, int length) const
{
    const int n = base->getNComps();
    std::vector<unsigned char> line = expandIndexes(in, length, lookup.data(), indexHigh, n);
    base->getGrayLine(line.data(), out, length);
}

// A single component is decoded over 0..maxImgPixel, so a sample maps to its own index value when
// the caller passes the image's largest sample value.
void GfxIndexedColorSpace::getDefaultRanges(double *decodeLow, double *decodeRange, int maxImgPixel) const
{
    decodeLow[0] = 0;
    decodeRange[0] = maxImgPixel;
}

//------------------------------------------------------------------------
// Separation
//------------------------------------------------------------------------

namespace {

// Runs a tint transform: nIn components in, alt->getNComps() components out.
// The function was checked at parse time to fit both counts.
void tintTransform(const Function *func, const GfxColorSpace *alt, const GfxColor *color, int nIn,
                   GfxColor *altColor)
{
    // Inputs and outputs start at zero, so alternate components beyond the function's output count
    // come out as 0. Both loops also stop at the function limits.
    double in[funcMaxInputs] = {};
    double out[funcMaxOutputs] = {};
    for (int i = 0; i < nIn && i < funcMaxInputs; ++i) {
        in[i] = colToDbl(color->c[i]);
    }
    func->transform(in, out);
    const int nAlt = alt->getNComps();
    for (int i = 0; i < nAlt && i < funcMaxOutputs; ++i) {
        altColor->c[i] = dblToCol(out[i]);
    }
}

}  // namespace

GfxSeparationColorSpace::GfxSeparationColorSpace(std::string nameA, std::unique_ptr<GfxColorSpace> altA,
                                                 std::unique_ptr<Function> funcA)
    : name(std::move(nameA)), alt(std::move(altA)), func(std::move(funcA))
{
}

GfxSeparationColorSpace::~GfxSeparationColorSpace() = default;

// Needs exactly [/Separation name alternate tintTransform]. The function may take at most one
// input and give at most as many outputs as the alternate has components, which is what
// tintTransform relies on.
std::unique_ptr<GfxColorSpace> GfxSeparationColorSpace::parse(const Object &arr, int depth)
{
    if (arr.arrayGetLength() != 4) {
        error(-1, "Bad Separation color space");
        return nullptr;
    }
    Object nameObj = arr.arrayGet(1);
    if (!nameObj.isName()) {
        error(-1, "Bad Separation color space (name)");
        return nullptr;
    }
    auto alt = GfxColorSpace::parse(arr.arrayGet(2), depth + 1);
    if (!alt) {
        error(-1, "Bad Separation color space (alternate color space)");
        return nullptr;
    }
    // When the function does not parse, null is returned without a message from this method.
    auto func = parseFunction(arr.arrayGet(3));
    if (!func) {
        return nullptr;
    }
    if (func->getInputSize() > 1 || func->getOutputSize() > alt->getNComps()) {
        error(-1, "Bad Separation color space (function)");
        return nullptr;
    }
    return std::make_unique<GfxSeparationColorSpace>(nameObj.getName(), std::move(alt), std::move(func));
}

std::unique_ptr<GfxColorSpace> GfxSeparationColorSpace::copy() const
{
    // Copies the name and makes its own copies of the alternate and the function.
    return std::make_unique<GfxSeparationColorSpace>(name, alt->copy(), std::unique_ptr<Function>(func->copy()));
}

void GfxSeparationColorSpace::toAlt(const GfxColor *color, GfxColor *altColor) const
{
    // A separation has one tint component, so only c[0] feeds the function.
    tintTransform(func.get(), alt.get(), color, 1, altColor);
}

void GfxSeparationColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    // Each conversion maps the tint into the alternate space and lets the alternate finish.
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getGray(&altColor, gray);
}

void GfxSeparationColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const
{
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getRGB(&altColor, rgb);
}

void GfxSeparationColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getCMYK(&altColor, cmyk);
}

//------------------------------------------------------------------------
// DeviceN
//------------------------------------------------------------------------

GfxDeviceNColorSpace::GfxDeviceNColorSpace(std::vector<std::string> namesA, std::unique_ptr<GfxColorSpace> altA,
                                           std::unique_ptr<Function> funcA)
    : names(std::move(namesA)), alt(std::move(altA)), func(std::move(funcA))
{
}

GfxDeviceNColorSpace::~GfxDeviceNColorSpace() = default;

// Accepts four or five elements; the optional fifth is not read.
std::unique_ptr<GfxColorSpace> GfxDeviceNColorSpace::parse(const Object &arr, int depth)
{
    const int len = arr.arrayGetLength();
    if (len != 4 && len != 5) {
        error(-1, "Bad DeviceN color space");
        return nullptr;
    }
    Object namesObj = arr.arrayGet(1);
    if (!namesObj.isArray()) {
        error(-1, "Bad DeviceN color space (names)");
        return nullptr;
    }
    int n = namesObj.arrayGetLength();
    // Names beyond gfxColorMaxComps are reported and dropped rather than rejected; each name that
    // is kept must be a name object.
    if (n > gfxColorMaxComps) {
        error(-1, "DeviceN color space with too many (%d > %d) components", n, gfxColorMaxComps);
        n = gfxColorMaxComps;
    }
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        Object nm = namesObj.arrayGet(i);
        if (!nm.isName()) {
            error(-1, "Bad DeviceN color space (names)");
            return nullptr;
        }
        names.emplace_back(nm.getName());
    }
    auto alt = GfxColorSpace::parse(arr.arrayGet(2), depth + 1);
    if (!alt) {
        error(-1, "Bad DeviceN color space (alternate color space)");
        return nullptr;
    }
    auto func = parseFunction(arr.arrayGet(3));
    if (!func) {
        return nullptr;
    }
    // The function's input limit is the count of kept names, after the clamp above.
    if (func->getInputSize() > n || func->getOutputSize() > alt->getNComps()) {
        error(-1, "Bad DeviceN color space (function)");
        return nullptr;
    }
    return std::make_unique<GfxDeviceNColorSpace>(std::move(names), std::move(alt), std::move(func));
}

std::unique_ptr<GfxColorSpace> GfxDeviceNColorSpace::copy() const
{
    return std::make_unique<GfxDeviceNColorSpace>(names, alt->copy(), std::unique_ptr<Function>(func->copy()));
}

void GfxDeviceNColorSpace::toAlt(const GfxColor *color, GfxColor *altColor) const
{
    // Feeds getNComps() components to the function, and tintTransform stops at funcMaxInputs as
    // well.
    tintTransform(func.get(), alt.get(), color, getNComps(), altColor);
}

void GfxDeviceNColorSpace::getGray(const GfxColor *color, GfxGray *gray) const
{
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getGray(&altColor, gray);
}

void GfxDeviceNColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const
{
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getRGB(&altColor, rgb);
}

void GfxDeviceNColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    GfxColor altColor;
    toAlt(color, &altColor);
    alt->getCMYK(&altColor, cmyk);
}

//------------------------------------------------------------------------
// Pattern
//------------------------------------------------------------------------

GfxPatternColorSpace::GfxPatternColorSpace(std::unique_ptr<GfxColorSpace> underA) : under(std::move(underA)) {}

GfxPatternColorSpace::~GfxPatternColorSpace() = default;

std::unique_ptr<GfxColorSpace> GfxPatternColorSpace::parse(const Object &arr, int depth)
{
    const int len = arr.arrayGetLength();
    // Either [/Pattern] alone or [/Pattern under]; the bare name form reached through
    // GfxColorSpace::parse also has no underlying space.
    if (len != 1 && len != 2) {
        error(-1, "Bad Pattern color space");
        return nullptr;
    }
    std::unique_ptr<GfxColorSpace> under;
    if (len == 2) {
        under = GfxColorSpace::parse(arr.arrayGet(1), depth + 1);
        if (!under) {
            error(-1, "Bad Pattern color space (underlying color space)");
            return nullptr;
        }
    }
    return std::make_unique<GfxPatternColorSpace>(std::move(under));
}

std::unique_ptr<GfxColorSpace> GfxPatternColorSpace::copy() const
{
    // A null underlying space stays null in the copy.
    return std::make_unique<GfxPatternColorSpace>(under ? under->copy() : nullptr);
}

// Pattern colours are not converted: grey and RGB give 0, and CMYK gives black alone at full.
void GfxPatternColorSpace::getGray(const GfxColor *color, GfxGray *gray) const { *gray = 0; }

void GfxPatternColorSpace::getRGB(const GfxColor *color, GfxRGB *rgb) const { rgb->r = rgb->g = rgb->b = 0; }

void GfxPatternColorSpace::getCMYK(const GfxColor *color, GfxCMYK *cmyk) const
{
    cmyk->c = cmyk->m = cmyk->y = 0;
    cmyk->k = gfxColorComp1;
}

}  // namespace pdfcore
