/*
 * Default behaviour of the abstract output device. It keeps the default page matrix and its
 * inverse for converting points between user and device space, replays every state update in one
 * call, and, for inline images, reads past the data so the content stream resumes after it. The
 * skipped byte count comes from imageDataLength, in 64 bits and capped. Derived devices override
 * whichever of these they need.
 */
#include "pdfcore/OutputDev.h"

#include <cmath>
#include <limits>

#include <Object.h>
#include <Stream.h>

#include "pdfcore/GfxGraphicsState.h"

namespace pdfcore {

namespace {

// Upper bound of the bytes skipped for one inline image; reading stops
// earlier at the end of the data anyway.
constexpr long long kMaxImageDataLength = 1LL << 40;

// Adds 0.5, then truncates toward zero: 2.6 gives 3, but -2.6 gives -2. NaN gives 0, and values
// beyond the int range clamp to its ends, so the cast never receives an out-of-range double.
int roundToDevice(double v) {
  v += 0.5;
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= 2147483647.0) {
    return std::numeric_limits<int>::max();
  }
  if (v <= -2147483648.0) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(v);  // truncates toward zero
}

// Reads and drops up to length bytes of an inline image.
void skipInlineImage(Stream *str, long long length) {
  if (!str) {
    return;
  }
  str->reset();
  unsigned char buf[4096];
  while (length > 0) {
    const int want = length < static_cast<long long>(sizeof(buf)) ? static_cast<int>(length)
                                                                  : static_cast<int>(sizeof(buf));
    // A short or non-positive count means the data ended, so the loop stops early rather than
    // spinning.
    const int got = str->doGetChars(want, buf);
    if (got <= 0) {
      break;
    }
    length -= got;
  }
  str->close();
}

}  // namespace

OutputDev::OutputDev() = default;

OutputDev::~OutputDev() = default;

void OutputDev::setDefaultCTM(const double *ctm) {
  for (int i = 0; i < 6; ++i) {
    defCTM[i] = ctm[i];
  }
  // Inverse of the affine matrix [a b c d e f]. For example, {2,0,0,2,10,20} has det 4 and inverse
  // {0.5,0,0,0.5,-5,-10}, which maps device point (10,20) back to user (0,0).
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  const double inv = det != 0 ? 1 / det : 0;
  double m[6] = {ctm[3] * inv,
                 -ctm[1] * inv,
                 -ctm[2] * inv,
                 ctm[0] * inv,
                 (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * inv,
                 (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * inv};
  // A tiny determinant can make inv or an entry infinite. Any such entry zeroes the whole inverse,
  // and cvtDevToUser then maps every point to (0,0).
  bool usable = det != 0 && std::isfinite(inv);
  for (double v : m) {
    usable = usable && std::isfinite(v);
  }
  for (int i = 0; i < 6; ++i) {
    defICTM[i] = usable ? m[i] : 0;
  }
}

void OutputDev::cvtDevToUser(double dx, double dy, double *ux, double *uy) {
  *ux = defICTM[0] * dx + defICTM[2] * dy + defICTM[4];
  *uy = defICTM[1] * dx + defICTM[3] * dy + defICTM[5];
}

void OutputDev::cvtUserToDev(double ux, double uy, int *dx, int *dy) {
  *dx = roundToDevice(defCTM[0] * ux + defCTM[2] * uy + defCTM[4]);
  *dy = roundToDevice(defCTM[1] * ux + defCTM[3] * uy + defCTM[5]);
}

void OutputDev::updateAll(GfxGraphicsState *state) {
  updateLineDash(state);
  updateFlatness(state);
  updateLineJoin(state);
  updateLineCap(state);
  updateMiterLimit(state);
  updateLineWidth(state);
  updateFillColorSpace(state);
  updateFillColor(state);
  updateStrokeColorSpace(state);
  updateStrokeColor(state);
  updateBlendMode(state);
  updateFillOpacity(state);
  updateStrokeOpacity(state);
  updateFillOverprint(state);
  updateStrokeOverprint(state);
  updateFont(state);
}

// One row rounds up to whole bytes: width 9 at 1 bit gives (9+7)/8 = 2. Width 10, 3 comps, 8 bits
// gives 30 bytes, so height 5 gives 150.
long long OutputDev::imageDataLength(int width, int height, int comps, int bits) {
  if (width <= 0 || height <= 0 || comps <= 0 || bits <= 0) {
    return 0;
  }
  // width * comps * bits fits easily in 64 bits; the product with the
  // height is bounded before it is formed.
  const long long rowBytes = (static_cast<long long>(width) * comps * bits + 7) / 8;
  // Dividing the cap by the height, instead of multiplying, keeps rowBytes * height from
  // overflowing. Any larger image returns the cap.
  if (rowBytes > kMaxImageDataLength / height) {
    return kMaxImageDataLength;
  }
  return rowBytes * height;
}

void OutputDev::drawImageMask(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                              bool invert, bool inlineImg) {
  if (inlineImg) {
    skipInlineImage(str, imageDataLength(width, height, 1, 1));
  }
}

void OutputDev::drawImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                          GfxImageColorMap *colorMap, const int *maskColors, bool inlineImg) {
  if (inlineImg && colorMap) {
    skipInlineImage(str, imageDataLength(width, height, colorMap->getNumPixelComps(), colorMap->getBits()));
  }
}

void OutputDev::drawMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                                bool maskInvert) {
  // The call passes inlineImg false, so this default reads no data from either str or maskStr.
  drawImage(state, ref, str, width, height, colorMap, nullptr, false);
}

void OutputDev::drawSoftMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                    GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                                    GfxImageColorMap *maskColorMap) {
  drawImage(state, ref, str, width, height, colorMap, nullptr, false);
}

}  // namespace pdfcore
