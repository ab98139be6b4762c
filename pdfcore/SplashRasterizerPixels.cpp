// Rasteriser: pixel pipeline, glyph bitmaps, image masks and images with capture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <goo/gmem.h>

#include "GlobalSettings.h"
#include "SplashRasterXPath.h"
#include "SplashRasterizer.h"

namespace pdfcore {

// ---------------------------------------------------------------- pixels

bool SplashRasterizer::directPath(double alpha) const {
  // True when a pixel can be stored without any blending: full alpha, no soft mask and no blend
  // function in the state. An alpha of 0.5, a mask or a blend function sends the pixel through the
  // blended store.
  return alpha == 1 && !softMask && !state->blendFunc;
}

// The mask's coverage byte for a device pixel. With no mask it is 255, so nothing is hidden.
// Outside the mask's size it is 0. A 1-bit mask gives 0 or 255 from its bit; other modes give the
// first byte of the pixel.
int SplashRasterizer::softMaskByte(int x, int y) {
  if (!softMask) return 255;
  if (x < 0 || y < 0 || x >= softMask->getWidth() || y >= softMask->getHeight()) return 0;
  const unsigned char *row =
      softMask->getDataPtr() + static_cast<ptrdiff_t>(y) * softMask->getRowSize();
  if (softMask->getMode() == splashModeMono1) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  return row[static_cast<ptrdiff_t>(x) * rasterComponents(softMask->getMode())];
}

namespace {
// Scales a mask byte m by alpha and clamps the result to 0..255, truncating toward zero. For
// example, m 255 and alpha 0.5 give 127.5, so 127. A NaN product fails the a > 0 test and gives 0.
int alphaByte(double m, double alpha) {
  double a = m * alpha;
  if (!(a > 0)) return 0;
  if (a >= 255) return 255;
  return static_cast<int>(a);
}
}  // namespace

// Copies comps bytes of color into the pixel with no blending. The caller must already have
// handled the clip.
inline void SplashRasterizer::storeOpaque(int x, int y, const unsigned char *color) {
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->getWidth() || y >= bitmap->getHeight()) return;
  const int n = comps;  // a local: the byte stores below could alias the member
  unsigned char *p = bitmap->getDataPtr() + static_cast<ptrdiff_t>(y) * bitmap->getRowSize() +
                     static_cast<ptrdiff_t>(x) * n;
  for (int i = 0; i < n; ++i) p[i] = color[i];
}

// Stores one pixel. Unblended stores into byte modes go straight to storeOpaque. 1-bit targets and
// blended stores read the old pixel, run the state's blend function (or copyBlend), and mix the
// result over the old value with weight aByte out of 255.
void SplashRasterizer::storePixel(int x, int y, const unsigned char *color, bool blended, int aByte) {
  if (!bitmap) return;
  SplashColorMode mode = bitmap->getMode();
  if (!blended && mode != splashModeMono1) {  // the common opaque store
    storeOpaque(x, y, color);
    return;
  }
  if (x < 0 || y < 0 || x >= bitmap->getWidth() || y >= bitmap->getHeight()) return;
  unsigned char *row = bitmap->getDataPtr() + static_cast<ptrdiff_t>(y) * bitmap->getRowSize();
  // Zeroed so that components beyond comps reach the blend function as 0.
  SplashColor src = {}, dest = {}, result = {};
  for (int i = 0; i < comps; ++i) src[i] = color[i];
  if (mode == splashModeMono1) {
    unsigned char *p = row + (x >> 3);
    unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
    bool set;
    if (!blended) {
      set = src[0] != 0;
    } else {
      // The old 1-bit pixel is handed to the blend as 0 or 1.
      dest[0] = (*p & bit) ? 1 : 0;
      (state->blendFunc ? state->blendFunc : copyBlend)(src, dest, result, mode);
      // The bit is set when the mix reaches 256 in its low 16 bits. For example, result 255 over a
      // clear bit at aByte 128 gives 32640, which sets it.
      int v = result[0] * aByte + dest[0] * (255 - aByte);
      set = (v & 0xFF00) != 0;
    }
    if (set)
      *p |= bit;
    else
      *p &= static_cast<unsigned char>(~bit);
    return;
  }
  unsigned char *p = row + static_cast<ptrdiff_t>(x) * comps;
  for (int i = 0; i < comps; ++i) dest[i] = p[i];
  (state->blendFunc ? state->blendFunc : copyBlend)(src, dest, result, mode);
  // Mix with weight aByte, shifted down by 8. For example, result 200 over dest 100 at aByte 128
  // gives (25600 + 12700) >> 8 = 149.
  for (int i = 0; i < comps; ++i)
    p[i] = static_cast<unsigned char>((result[i] * aByte + dest[i] * (255 - aByte)) >> 8);
}

// Draws one pattern pixel. Order: no pattern means nothing is drawn, then the clip (skipped with
// noClip), then the bitmap bounds. The pattern is asked for the colour at the device pixel, which
// is then stored directly or blended with the soft-mask byte scaled by alpha.
void SplashRasterizer::blendPixel(int x, int y, SplashPattern *pattern, double alpha, bool noClip) {
  if (!pattern) return;
  if (!noClip && !state->clip.test(x, y)) return;
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->getWidth() || y >= bitmap->getHeight()) return;
  SplashColor c = {};
  pattern->getColor(x, y, c);
  if (directPath(alpha))
    storePixel(x, y, c, false, 255);
  else
    storePixel(x, y, c, true, alphaByte(softMaskByte(x, y), alpha));
}

// Like blendPixel but with a given colour and no bounds test of its own. storePixel and
// storeOpaque pass over pixels off the bitmap.
void SplashRasterizer::blendColorPixel(int x, int y, const unsigned char *color, double alpha,
                                       bool noClip) {
  if (!color) return;
  if (!noClip && !state->clip.test(x, y)) return;
  if (directPath(alpha))
    storePixel(x, y, color, false, 255);
  else
    storePixel(x, y, color, true, alphaByte(softMaskByte(x, y), alpha));
}

// Draws one horizontal run. It narrows x0..x1 to the bitmap, and unless noClip, to the clip's
// integer bounds. Each remaining pixel is then still checked with the clip's testPaths. A static
// pattern's colour is read once at (0, 0). Without a soft mask the alpha byte is worked out once
// for the run. For example, alpha 0.5 gives 127 for every pixel.
void SplashRasterizer::writeSpan(int x0, int x1, int y, SplashPattern *pattern, double alpha,
                                 bool noClip) {
  if (!pattern || !bitmap || x1 < x0) return;
  if (y < 0 || y >= bitmap->getHeight()) return;
  const SplashRasterClip &clip = state->clip;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, bitmap->getWidth() - 1);
  if (!noClip) {
    if (y < clip.getYMinI() || y > clip.getYMaxI()) return;
    x0 = std::max(x0, clip.getXMinI());
    x1 = std::min(x1, clip.getXMaxI());
  }
  if (x1 < x0) return;
  const bool isStatic = pattern->isStatic();
  SplashColor c = {};
  if (isStatic) pattern->getColor(0, 0, c);
  const bool direct = directPath(alpha);
  // Only used when there is no soft mask; with one, each pixel's byte is read inside the loop.
  const int fixedA = softMask ? 0 : alphaByte(255, alpha);
  for (int x = x0; x <= x1; ++x) {
    if (!noClip && !clip.testPaths(x, y)) continue;
    if (!isStatic) pattern->getColor(x, y, c);
    if (direct)
      storePixel(x, y, c, false, 255);
    else
      storePixel(x, y, c, true, softMask ? alphaByte(softMaskByte(x, y), alpha) : fixedA);
  }
}

// ---------------------------------------------------------------- glyphs

SplashError SplashRasterizer::fillChar(double x, double y, int c, SplashRasterFont *font) {
  // Splits the position into a whole pixel and a quarter-pixel phase for the font. For example, x
  // = 10.6 gives fx 10 and xFrac 2 (0.6 * 4 = 2.4). The clamp keeps rounding at the edges within
  // 0..3.
  if (!font || !std::isfinite(x) || !std::isfinite(y)) return splashErrNoGlyph;
  double fx = std::floor(x), fy = std::floor(y);
  int xFrac = std::clamp(static_cast<int>((x - fx) * 4), 0, 3);
  int yFrac = std::clamp(static_cast<int>((y - fy) * 4), 0, 3);
  SplashGlyphBitmap glyph = {};
  if (!font->getGlyph(c, xFrac, yFrac, &glyph)) return splashErrNoGlyph;
  // The glyph gets the unrounded position; fillGlyphBitmap places it from rasterFloor of x and y.
  // Its result is not passed on.
  fillGlyphBitmap(x, y, &glyph);
  // Freed after drawing, as the getGlyph contract asks when freeData is set.
  if (glyph.freeData) gfree(glyph.data);
  return splashOk;
}

// Returns splashOk whether or not anything was drawn, including for empty or missing glyph data.
// Positions are kept in 64 bits so the glyph offsets cannot overflow before clipping.
SplashError SplashRasterizer::fillGlyphBitmap(double x, double y, const SplashGlyphBitmap *glyph) {
  if (!glyph || !glyph->data || glyph->w <= 0 || glyph->h <= 0 || !bitmap) return splashOk;
  if (!std::isfinite(x) || !std::isfinite(y)) return splashOk;
  const SplashRasterClip &clip = state->clip;
  // Glyph pixel (i, j) lands on (left + j, top + i).
  int64_t left = static_cast<int64_t>(rasterFloor(x)) - glyph->x;
  int64_t top = static_cast<int64_t>(rasterFloor(y)) - glyph->y;
  // For example, if rasterFloor(x) is 10, glyph->x is 2 and w is 5, then left is 8 and right is
  // 12.
  int64_t right = left + glyph->w - 1, bottom = top + glyph->h - 1;
  // Quick rejection against the clip's integer bounds before any per-pixel work.
  if (right < clip.getXMinI() || left > clip.getXMaxI() || bottom < clip.getYMinI() ||
      top > clip.getYMaxI())
    return splashOk;
  // The right and bottom edges are capped at 2^30 so that they fit the int arguments.
  SplashRasterClipResult res = clip.testRect(static_cast<int>(left), static_cast<int>(top),
                                             static_cast<int>(std::min<int64_t>(right, 1 << 30)),
                                             static_cast<int>(std::min<int64_t>(bottom, 1 << 30)));
  if (res == rasterClipAllOutside) return splashOk;
  const bool noClip = res == rasterClipAllInside;
  SplashPattern *pattern = state->fillPattern.get();
  const double fillAlpha = state->fillAlpha;
  const bool direct = directPath(fillAlpha);
  const bool mono1 = bitmap->getMode() == splashModeMono1;
  // Only the rows and columns inside the clip rectangle are visited.
  int iFrom = static_cast<int>(std::max<int64_t>(0, clip.getYMinI() - top));
  int iTo = static_cast<int>(std::min<int64_t>(glyph->h - 1, clip.getYMaxI() - top));
  int jFrom = static_cast<int>(std::max<int64_t>(0, clip.getXMinI() - left));
  int jTo = static_cast<int>(std::min<int64_t>(glyph->w - 1, clip.getXMaxI() - left));
  // Anti-aliased glyphs hold one coverage byte per pixel. Others hold packed bits, rounded up to
  // whole bytes: w 10 gives 2 bytes a row.
  const size_t rowBytes = glyph->aa ? static_cast<size_t>(glyph->w) : (static_cast<size_t>(glyph->w) + 7) / 8;
  for (int i = iFrom; i <= iTo; ++i) {
    const unsigned char *row = glyph->data + static_cast<size_t>(i) * rowBytes;
    int py = static_cast<int>(top + i);
    for (int j = jFrom; j <= jTo; ++j) {
      int px = static_cast<int>(left + j);
      int cov;
      if (glyph->aa) {
        cov = row[j];
      } else {
        cov = (row[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
      }
      if (cov == 0) continue;
      if (!noClip && !clip.test(px, py)) continue;
      SplashColor c = {};
      pattern->getColor(px, py, c);
      // A bitmap glyph pixel is either on or off, so it is drawn like any filled pixel.
      if (!glyph->aa) {
        if (direct)
          storePixel(px, py, c, false, 255);
        else
          storePixel(px, py, c, true, alphaByte(softMaskByte(px, py), fillAlpha));
        continue;
      }
      if (direct) {
        // A 1-bit target takes an anti-aliased pixel only at half coverage (0x80) or more.
        if (mono1) {
          if (cov >= 0x80) storePixel(px, py, c, false, 255);
          continue;
        }
        // Coverage mix of colour over the old pixel, without a blend function.
        if (px < 0 || py < 0 || px >= bitmap->getWidth() || py >= bitmap->getHeight()) continue;
        unsigned char *p = bitmap->getDataPtr() + static_cast<ptrdiff_t>(py) * bitmap->getRowSize() +
                           static_cast<ptrdiff_t>(px) * comps;
        for (int k = 0; k < comps; ++k)
          p[k] = static_cast<unsigned char>((c[k] * cov + p[k] * (255 - cov)) >> 8);
        continue;
      }
      // Under a soft mask the coverage is scaled by the mask byte as well.
      double a = cov * fillAlpha;
      if (softMask) a = a * softMaskByte(px, py) / 255.0;
      int A = alphaByte(1, a);
      if (A <= 0) continue;
      storePixel(px, py, c, true, A);
    }
  }
  return splashOk;
}

// ---------------------------------------------------------------- images

struct SplashRasterizer::ImageBox {
  // True when |m1| > |m0|. Source rows then run along device y: u maps to -y and v maps to x.
  bool rot = false;
  // Device pixel where the source origin's corner lands after rounding.
  int tx = 0, ty = 0;
  // Output size in device boxes, each at least 1.
  int scaledWidth = 0, scaledHeight = 0;
  // Directions of the decomposed x and y scales.
  int xSign = 1, ySign = 1;
  // xShearS is the sideways shift per output row. yShear is the shift across per column, and
  // yShear1 is that shift signed by xSign.
  double xShearS = 0, yShear = 0, yShear1 = 0;
  // Signed offset of the last output column and row from the first.
  int W1 = 0, H1 = 0;
  // Device bounding box of the four corners, used for the clip test and for capture.
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  SplashRasterClipResult clipRes = rasterClipAllOutside;
};

namespace {

// Rounded edges beyond this in magnitude make placeImage reject the image.
constexpr double kMaxImageCoord = 16777216.0;  // 2^24 device pixels
constexpr int kMaxSourceSide = 1 << 26;

// For example, 2.5 gives 3 and -2.5 gives -2.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

// Splits mat into scale and shear along the axis chosen by rot, then rounds the edges to whole
// pixels. It then bounds the sheared corners and tests that box against the clip. For example, mat
// {100, 0, 0, 50, 10, 20} gives tx 10, tx2 109, ty 20 and ty2 69. That is a 100 x 50 box covering
// x 10..109 and y 20..69. It returns false for bad sizes, non-finite values, a determinant below
// 1e-6 or coordinates that are too large.
bool SplashRasterizer::placeImage(int w, int h, const double *mat, ImageBox &box) {
  if (!mat || w <= 0 || h <= 0 || w > kMaxSourceSide || h > kMaxSourceSide) return false;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(mat[i])) return false;
  const double m0 = mat[0], m1 = mat[1], m2 = mat[2], m3 = mat[3], m4 = mat[4], m5 = mat[5];
  // Written as a negated >= so that a NaN determinant is rejected too.
  if (!(std::fabs(m0 * m3 - m1 * m2) >= 0.000001)) return false;
  box.rot = std::fabs(m1) > std::fabs(m0);
  double xScale, yScale, xShear, yShear;
  if (!box.rot) {
    xScale = m0;
    yScale = m3 - m1 * m2 / m0;
    xShear = m2 / yScale;
    yShear = m1 / m0;
  } else {
    xScale = -m1;
    yScale = m2 - m0 * m3 / m1;
    xShear = -m3 / yScale;
    yShear = -m0 / m1;
  }
  // Divisions by a small m0, m1 or yScale can overflow, so every derived value is checked.
  if (!std::isfinite(xScale) || !std::isfinite(yScale) || !std::isfinite(xShear) ||
      !std::isfinite(yShear))
    return false;
  double tx, tx2, ty, ty2;
  // Each end is widened by 0.01 pixel before rounding. With a negative scale, tx is the column
  // just before m4, and the image extends toward lower x.
  if (xScale >= 0) {
    tx = roundHalfUp(m4 - 0.01);
    tx2 = roundHalfUp(m4 + xScale + 0.01) - 1;
  } else {
    tx = roundHalfUp(m4 + 0.01) - 1;
    tx2 = roundHalfUp(m4 + xScale - 0.01);
  }
  if (yScale >= 0) {
    ty = roundHalfUp(m5 - 0.01);
    ty2 = roundHalfUp(m5 + yScale + 0.01) - 1;
  } else {
    ty = roundHalfUp(m5 + 0.01) - 1;
    ty2 = roundHalfUp(m5 + yScale - 0.01);
  }
  for (double v : {tx, tx2, ty, ty2})
    if (std::fabs(v) > kMaxImageCoord) return false;
  // Sizes count both end pixels. For example, 10..109 is 100 wide.
  const double sw = std::fabs(tx2 - tx) + 1, sh = std::fabs(ty2 - ty) + 1;
  box.tx = static_cast<int>(tx);
  box.ty = static_cast<int>(ty);
  box.scaledWidth = static_cast<int>(sw);
  box.scaledHeight = static_cast<int>(sh);
  box.xSign = xScale < 0 ? -1 : 1;
  box.ySign = yScale < 0 ? -1 : 1;
  box.xShearS = xShear * box.ySign;
  box.yShear = yShear;
  box.yShear1 = box.xSign * yShear;
  box.W1 = box.xSign * (box.scaledWidth - 1);
  box.H1 = box.ySign * (box.scaledHeight - 1);
  // Sideways shift of the last output row.
  double S = roundHalfUp(box.xShearS * (box.scaledHeight - 1));
  if (!(std::fabs(S) <= kMaxImageCoord)) return false;
  const double W1 = box.W1, H1 = box.H1;
  // Corners in the image's own frame (u along a row, v across). The v values are truncated the
  // same way sampleImage truncates per-column positions.
  double us[4] = {0, W1, S, W1 + S};
  double vs[4] = {0, W1 == 0 ? 0 : std::trunc(yShear * W1), H1 + std::trunc(yShear * S),
                  H1 + std::trunc(yShear * (W1 + S))};
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    if (!box.rot) {
      xs[i] = tx + us[i];
      ys[i] = ty + vs[i];
    } else {
      // A rotated image maps u to -y and v to x, matching the device positions in sampleImage.
      xs[i] = tx + vs[i];
      ys[i] = ty - us[i];
    }
  }
  double xMin = *std::min_element(xs, xs + 4), xMax = *std::max_element(xs, xs + 4);
  double yMin = *std::min_element(ys, ys + 4), yMax = *std::max_element(ys, ys + 4);
  for (double v : {xMin, xMax, yMin, yMax})
    if (!(std::fabs(v) <= 2 * kMaxImageCoord)) return false;
  box.xMin = static_cast<int>(xMin);
  box.xMax = static_cast<int>(xMax);
  box.yMin = static_cast<int>(yMin);
  box.yMax = static_cast<int>(yMax);
  // Each output row is drawn as all-in, all-out or tested pixel by pixel, based on this result.
  box.clipRes = state->clip.testRect(box.xMin, box.yMin, box.xMax, box.yMax);
  return true;
}

// Records the drawn bounding box when both its width and height, taken as xMax - xMin and yMax -
// yMin, exceed 3. For example, xMin 10 and xMax 109 record width 99. Each record takes the next
// captureCounter value as its order.
void SplashRasterizer::captureBox(const ImageBox &box) {
  if (!globalSettings) return;
  int width = box.xMax - box.xMin, height = box.yMax - box.yMin;
  if (height <= 3 || width <= 3) return;
  GfxImageRecord rec;
  rec.width = width;
  rec.height = height;
  rec.x = box.xMin;
  rec.y = box.yMin;
  rec.order = globalSettings->captureCounter;
  globalSettings->capturedImages.push_back(rec);
  ++globalSettings->captureCounter;
}

namespace {
// kSpread[v]: the eight bits of byte v, the high bit first, one to a byte of the word as
// it lies in memory. Adding such words counts each bit position in its own byte.
struct BitSpread {
  uint64_t word[256];
  BitSpread() : word() {
    for (int v = 0; v < 256; ++v) {
      unsigned char bytes[8];
      // Byte j holds bit 7 - j. For example, 0x81 gives bytes {1, 0, 0, 0, 0, 0, 0, 1}.
      for (int j = 0; j < 8; ++j) bytes[j] = static_cast<unsigned char>((v >> (7 - j)) & 1);
      // Copied byte by byte, so the layout follows memory order on any endianness. This lets
      // flushLanes read column i from byte i.
      std::memcpy(&word[v], bytes, sizeof bytes);
    }
  }
};
// Built once, before any image is drawn.
const BitSpread kSpread;
}  // namespace

// Box-filters the source onto the output grid. Each output row takes yStep source rows, spread
// over the output rows with a remainder: h 5 onto sh 2 gives 2 and then 3 rows. Each output column
// takes its slice of source columns. When upscaling (yp 0), a source row is read only when the
// previous output row had a yStep of 1, and is otherwise reused. Every source row is read exactly
// once, including rows that land outside the clip.
template <class ReadRow, class WriteBox, class WriteRow>
void SplashRasterizer::sampleImage(const ImageBox &box, int w, int h, int bpp, bool packedBits,
                                   ReadRow &readRow, WriteBox &writeBox, WriteRow &writeRow) {
  const SplashRasterClip &clip = state->clip;
  const int sw = box.scaledWidth, sh = box.scaledHeight;
  const int yp = h / sh, yq = h % sh;
  std::vector<unsigned char> line(packedBits ? static_cast<size_t>(w + 7) / 8 : static_cast<size_t>(w) * bpp, 0);
  // Running totals are only kept for single-channel rows that are not packed.
  std::vector<int64_t> acc, prefix(bpp == 1 && !packedBits ? static_cast<size_t>(w) + 1 : 0);
  // Packed rows: a count of set bits for each source column, one byte each, eight to a
  // word; moved into acc before a count could pass 255.
  std::vector<uint64_t> lanes(packedBits ? static_cast<size_t>(w + 7) / 8 : 0);
  // Rows added into lanes since the last flush. It never exceeds 255, so a count byte cannot wrap.
  int laneRows = 0;
  // The first source column of output column c is c * w / sw; walked column by column
  // from c0 with a remainder instead of a division per column.
  struct ColumnWalk {
    // For example, w 10 onto sw 4 from c0 0 gives starts 0, 2, 5, 7, 10, each equal to c * 10 / 4.
    // When upscaling, neighbouring starts can be equal; users then take the box width as 1.
    int64_t step, stepRem, sw, start, rem;
    ColumnWalk(int64_t c0, int64_t w, int64_t swA)
        : step(w / swA), stepRem(w % swA), sw(swA), start(c0 * w / swA), rem(c0 * w % swA) {}
    int64_t next() {  // the first column of the next output column
      start += step;
      rem += stepRem;
      if (rem >= sw) {
        rem -= sw;
        ++start;
      }
      return start;
    }
  };
  // starts[k]: the first source column of output column c0 + k, for k up to c1 - c0 + 1.
  // Rows of an upright image share their column range, so this is rarely redone.
  std::vector<int64_t> startsBuf;
  int64_t startsC0 = -1, startsC1 = -1;
  auto columnStarts = [&](int64_t c0, int64_t c1) {
    if (c0 != startsC0 || c1 != startsC1) {
      startsC0 = c0, startsC1 = c1;
      // One entry more than the columns, so the last entry is the end of the final box.
      startsBuf.resize(static_cast<size_t>(c1 - c0 + 2));
      ColumnWalk walk(c0, w, sw);
      startsBuf[0] = walk.start;
      for (size_t k = 1; k < startsBuf.size(); ++k) startsBuf[k] = walk.next();
    }
    return startsBuf.data();
  };
  // lastYStep starts at 1, so the first upscaled row reads a source row.
  int yt = 0, lastYStep = 1;
  for (int y = 0; y < sh; ++y) {
    yt += yq;
    int yStep = yp;
    if (yt >= sh) {
      yt -= sh;
      yStep = yp + 1;
    }
    const int nRead = yp > 0 ? yStep : lastYStep;
    lastYStep = yStep;
    const int64_t boxH = std::max(yStep, 1);

    // Where this output row lands and whether it is visible at all.
    const int xx0 = static_cast<int>(roundHalfUp(box.xShearS * y));
    bool visible = box.clipRes != rasterClipAllOutside;
    bool rowNoClip = box.clipRes == rasterClipAllInside;
    // For an upright row whose sheared ends fall on the same device row, a span test can mark the
    // row as hidden or wholly inside. That spares the per-pixel clip test.
    if (visible && !box.rot && !rowNoClip &&
        std::trunc((box.W1 + xx0) * box.yShear) == std::trunc(xx0 * box.yShear)) {
      int sy = box.ty + box.ySign * y + static_cast<int>(std::trunc(xx0 * box.yShear));
      SplashRasterClipResult r = clip.testSpan(box.tx + xx0 + std::min(0, box.W1),
                                               box.tx + xx0 + std::max(0, box.W1), sy);
      if (r == rasterClipAllOutside)
        visible = false;
      else
        rowNoClip = r == rasterClipAllInside;
    }
    // Position of the row across its own axis. The final device position is truncated with the
    // per-column shift added.
    const double yy0 = box.ySign * y + xx0 * box.yShear + (box.yShear1 < 0 ? 0.999 : 0);
    int64_t c0 = 0, c1 = sw - 1;
    if (visible) {
      // Columns whose position along the row's own axis lies in the clip rectangle.
      int64_t base, sign, lo, hi, off, lo2, hi2;
      if (!box.rot) {
        // Upright: device x = tx + xx0 + xSign * c. Rotated: device y = ty - xx0 - xSign * c. So
        // the clip bounds along that axis give the column range. For example, tx 10, xx0 0, xSign
        // 1 and a clip x of 50..80 give columns 40..70.
        base = static_cast<int64_t>(box.tx) + xx0, sign = box.xSign;
        lo = clip.getXMinI(), hi = clip.getXMaxI();
        off = box.ty, lo2 = clip.getYMinI(), hi2 = clip.getYMaxI();
      } else {
        base = static_cast<int64_t>(box.ty) - xx0, sign = -box.xSign;
        lo = clip.getYMinI(), hi = clip.getYMaxI();
        off = box.tx, lo2 = clip.getXMinI(), hi2 = clip.getXMaxI();
      }
      if (sign > 0) {
        c0 = std::max(c0, lo - base);
        c1 = std::min(c1, hi - base);
      } else {
        c0 = std::max(c0, base - hi);
        c1 = std::min(c1, base - lo);
      }
      // And across it, where the position moves by yShear1 per column.
      if (box.yShear1 == 0) {
        // With no per-column shift the whole row sits at one position across, so it is either all
        // in or all out.
        int64_t t = off + static_cast<int64_t>(std::trunc(yy0));
        if (t < lo2 || t > hi2) visible = false;
      } else {
        // Solves for the columns whose shifted position lies in the clip bounds widened by one
        // pixel. The answer gains one more column each side and is clamped to -1..sw.
        double ca = (lo2 - off - 1 - yy0) / box.yShear1, cb = (hi2 - off + 1 - yy0) / box.yShear1;
        double cmin = std::floor(std::min(ca, cb)) - 1, cmax = std::ceil(std::max(ca, cb)) + 1;
        cmin = std::clamp(cmin, -1.0, static_cast<double>(sw));
        cmax = std::clamp(cmax, -1.0, static_cast<double>(sw));
        c0 = std::max(c0, static_cast<int64_t>(cmin));
        c1 = std::min(c1, static_cast<int64_t>(cmax));
      }
      if (c1 < c0) visible = false;
    }
    if (!visible) {
      // Hidden rows still consume their source rows, so later rows stay aligned.
      for (int r = 0; r < nRead; ++r) readRow(line.data());
      continue;
    }
    acc.assign(static_cast<size_t>(c1 - c0 + 1) * bpp, 0);
    const int64_t *starts = columnStarts(c0, c1);
    const int64_t nCols = c1 - c0 + 1;
    auto flushLanes = [&]() {
      // Byte i of the lanes holds column i's count, because the kSpread words are laid out in
      // memory order.
      const auto *count = reinterpret_cast<const unsigned char *>(lanes.data());
      for (int64_t k = 0; k < nCols; ++k) {
        const int64_t xs = starts[k], boxW = std::max<int64_t>(starts[k + 1] - xs, 1);
        const unsigned char *c = count + xs;
        int64_t sum = c[0];
        if (boxW == 2) {
          sum += c[1];
        } else {
          for (int64_t s = 1; s < boxW; ++s) sum += c[s];
        }
        acc[static_cast<size_t>(k)] += sum;
      }
      std::fill(lanes.begin(), lanes.end(), 0);
      laneRows = 0;
    };
    auto accumulate = [&]() {
      if (packedBits) {
        const unsigned char *row = line.data();
        uint64_t *lane = lanes.data();
        const size_t n = lanes.size();
        // Adding a spread word counts each column's set bits in its own byte, eight columns per
        // add.
        for (size_t i = 0; i < n; ++i) lane[i] += kSpread.word[row[i]];
        if (++laneRows == 255) flushLanes();
        return;
      }
      if (bpp == 1) {  // one channel: box sums from the row's running totals
        prefix[0] = 0;
        // For example, a line {3, 5, 7} gives prefix {0, 3, 8, 15}, so a box over columns 1..2
        // sums to 15 - 3 = 12.
        for (int x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + line[x];
        for (int64_t k = 0; k < nCols; ++k) {
          const int64_t xs = starts[k], boxW = std::max<int64_t>(starts[k + 1] - xs, 1);
          acc[static_cast<size_t>(k)] += prefix[xs + boxW] - prefix[xs];
        }
        return;
      }
      for (int64_t k = 0; k < nCols; ++k) {
        const int64_t xs = starts[k], boxW = std::max<int64_t>(starts[k + 1] - xs, 1);
        int64_t *a = &acc[static_cast<size_t>(k) * bpp];
        const unsigned char *p = &line[static_cast<size_t>(xs) * bpp];
        if (bpp == 3) {  // the usual RGB case, unrolled
          int64_t r = 0, g = 0, b = 0;
          for (int64_t s = 0; s < boxW; ++s, p += 3) {
            r += p[0];
            g += p[1];
            b += p[2];
          }
          a[0] += r;
          a[1] += g;
          a[2] += b;
          continue;
        }
        for (int64_t s = 0; s < boxW; ++s)
          for (int i = 0; i < bpp; ++i) a[i] += *p++;
      }
    };
    for (int r = 0; r < nRead; ++r) {
      readRow(line.data());
      if (yp > 0) accumulate();
    }
    // When upscaling, the row in line may have been read for an earlier output row; it is summed
    // once here.
    if (yp == 0) accumulate();
    if (laneRows > 0) flushLanes();
    // Only upright rows with no per-column shift that lie wholly inside the clip are offered
    // whole. A false answer falls through to the box loop.
    if (!box.rot && box.yShear1 == 0 && rowNoClip &&
        writeRow(box.ty + static_cast<int>(yy0), box.tx + xx0 + box.xSign * c0, box.xSign, acc.data(), starts,
                 nCols, boxH))
      continue;
    for (int64_t k = 0; k < nCols; ++k) {
      const int64_t c = c0 + k;
      const int64_t boxW = std::max<int64_t>(starts[k + 1] - starts[k], 1);
      int64_t xx = xx0 + box.xSign * c;
      // For a rotated image, t is the device x and xx runs down from ty.
      int t = static_cast<int>(yy0 + c * box.yShear1);  // the cast truncates
      int dx, dy;
      if (!box.rot) {
        dx = static_cast<int>(box.tx + xx);
        dy = box.ty + t;
      } else {
        dx = box.tx + t;
        dy = static_cast<int>(box.ty - xx);
      }
      // Each box's pixel count is its rows times its columns, so that writers can average the
      // sums.
      writeBox(dx, dy, &acc[static_cast<size_t>(k) * bpp], boxH * boxW, rowNoClip);
    }
  }
}

// The mask's rows are normalised to 0 or 1, so a box's sum counts its covered source pixels.
// Coverage scales the fill alpha: 3 of 6 pixels gives half alpha. Every box is written singly, and
// the box is captured even when it lies outside the clip.
SplashError SplashRasterizer::fillImageMask(SplashRasterMaskSource src, void *srcData, int w, int h,
                                            const double *mat, bool captureImage) {
  ImageBox box;
  if (!placeImage(w, h, mat, box)) return splashErrSingularMatrix;
  SplashPattern *pattern = state->fillPattern.get();
  const double fillAlpha = state->fillAlpha;
  auto readRow = [&](unsigned char *line) {
    if (src) src(srcData, line);
    for (int i = 0; i < w; ++i) line[i] = line[i] ? 1 : 0;
  };
  auto writeBox = [&](int dx, int dy, const int64_t *sums, int64_t count, bool noClip) {
    int64_t p = sums[0];
    if (p <= 0) return;
    if (p >= count)
      blendPixel(dx, dy, pattern, fillAlpha, noClip);
    else
      blendPixel(dx, dy, pattern, fillAlpha * static_cast<double>(p) / static_cast<double>(count), noClip);
  };
  auto boxByBox = [](int, int64_t, int, const int64_t *, const int64_t *, int64_t, int64_t) { return false; };
  sampleImage(box, w, h, 1, false, readRow, writeBox, boxByBox);
  if (captureImage) captureBox(box);
  return splashOk;
}

SplashError SplashRasterizer::drawImage(SplashRasterImageSource src, void *srcData,
                                        SplashSourceMode sourceMode, int w, int h,
                                        const double *mat, bool captureImage,
                                        const unsigned char *twoColors) {
  // Only the pairs of target mode and source mode listed below are accepted; anything else gives
  // splashErrModeMismatch.
  if (!bitmap) return splashErrModeMismatch;
  const SplashColorMode mode = bitmap->getMode();
  bool ok = false;
  switch (mode) {
  case splashModeMono1:
    ok = sourceMode == splashSourceMono1 || sourceMode == splashSourceMono8 ||
         sourceMode == splashSourceAMono8;
    break;
  case splashModeMono8:
    ok = sourceMode == splashSourceMono8 || sourceMode == splashSourceAMono8;
    break;
  case splashModeRGB8:
    ok = sourceMode == splashSourceRGB8 || sourceMode == splashSourceARGB8;
    break;
  case splashModeBGR8:
    ok = sourceMode == splashSourceBGR8 || sourceMode == splashSourceBGRA8;
    break;
  default:
    break;
  }
  if (!ok) return splashErrModeMismatch;
  ImageBox box;
  if (!placeImage(w, h, mat, box)) return splashErrSingularMatrix;
  // Unlike fillImageMask, an image wholly outside the clip returns here without being captured.
  if (box.clipRes == rasterClipAllOutside) return splashOk;

  // bpp is bytes per source pixel. alphaAt is the alpha byte's index, or -1 for none. colorAt is
  // the first colour byte, and nColor is the number of colour bytes.
  int bpp = 1, alphaAt = -1, colorAt = 0, nColor = 1;
  switch (sourceMode) {
  case splashSourceMono1:
  case splashSourceMono8:
    break;
  case splashSourceAMono8:
    bpp = 2, alphaAt = 0, colorAt = 1;
    break;
  case splashSourceRGB8:
  case splashSourceBGR8:
    bpp = 3, nColor = 3;
    break;
  case splashSourceARGB8:
    bpp = 4, alphaAt = 0, colorAt = 1, nColor = 3;
    break;
  case splashSourceBGRA8:
    bpp = 4, alphaAt = 3, colorAt = 0, nColor = 3;
    break;
  }
  if (twoColors && alphaAt >= 0) return splashErrModeMismatch;
  // Rows of two-colour indices are summed as one channel: a box's sum of each colour
  // byte follows from how many of its pixels are the second colour.
  const int rowBpp = twoColors ? 1 : bpp;
  // Grey sources drawn onto a 1-bit target are turned into on or off by the state's screen, using
  // the mean grey.
  const bool useScreen = mode == splashModeMono1 &&
                         (sourceMode == splashSourceMono8 || sourceMode == splashSourceAMono8);
  const double fillAlpha = state->fillAlpha;
  SplashRasterScreen *screen = state->screen.get();
  auto readRow = [&](unsigned char *line) {
    if (src) src(srcData, line);
  };
  // Opaque pixels are stored without the blend, decided once for the image.
  const bool direct = alphaAt < 0 && mode != splashModeMono1 && directPath(fillAlpha);
  // A two-colour box's sum and colour byte i when set of its count pixels are the second colour.
  auto twoColorSum = [&](int64_t count, int64_t set, int i) {
    // For example, count 4 with set 1, first colour 0 and second colour 200 gives 200.
    // twoColorByte then truncates 200 / 4 to 50.
    return count * twoColors[i] + set * (twoColors[nColor + i] - twoColors[i]);
  };
  auto twoColorByte = [&](int64_t count, int64_t set, int i) {
    const int64_t sum = twoColorSum(count, set, i);
    return static_cast<unsigned char>(static_cast<int>(static_cast<double>(sum) * (1.0 / static_cast<double>(count))));
  };
  // Boxes come in a few sizes: the colours of each size, by set count, are worked out once.
  std::vector<std::pair<int64_t, std::vector<unsigned char>>> twoColorTables;
  int64_t lastCount = -1;
  const unsigned char *lastTable = nullptr;
  auto twoColorTable = [&](int64_t count) -> const unsigned char * {
    if (count == lastCount) return lastTable;
    lastCount = count;
    for (auto &t : twoColorTables)
      if (t.first == count) return lastTable = t.second.data();
    // Boxes over 4096 pixels skip the table and work out each colour as needed.
    if (count > 4096) return lastTable = nullptr;
    std::vector<unsigned char> table(static_cast<size_t>(count + 1) * nColor);
    for (int64_t set = 0; set <= count; ++set)
      for (int i = 0; i < nColor; ++i) table[static_cast<size_t>(set) * nColor + i] = twoColorByte(count, set, i);
    twoColorTables.emplace_back(count, std::move(table));
    return lastTable = twoColorTables.back().second.data();
  };
  auto putTwoColor = [&](int64_t count, int64_t set, unsigned char *out) {
    if (const unsigned char *table = twoColorTable(count)) {
      const unsigned char *color = table + static_cast<size_t>(set) * nColor;
      out[0] = color[0];
      if (nColor == 3) out[1] = color[1], out[2] = color[2];
    } else {
      for (int i = 0; i < nColor; ++i) out[i] = twoColorByte(count, set, i);
    }
  };
  // Opaque two-colour boxes take their colour from the table and are stored directly. Other boxes
  // average each channel over count. Alpha sources use the mean alpha byte divided by 256 as
  // coverage, and skip boxes that come out at 0. The colour is then stored directly or blended at
  // that coverage times the fill alpha.
  auto writeBox = [&](int dx, int dy, const int64_t *sums, int64_t count, bool noClip) {
    if (twoColors && direct && !useScreen) {
      if (!noClip && !state->clip.test(dx, dy)) return;
      SplashColor color = {};
      putTwoColor(count, sums[0], color);
      storeOpaque(dx, dy, color);
      return;
    }
    int64_t colorSums[3];
    if (twoColors) {
      for (int i = 0; i < nColor; ++i)
        colorSums[i] = twoColorSum(count, sums[0], i);
      sums = colorSums;
    }
    const double k = 1.0 / static_cast<double>(count);
    double a = 1;
    if (alphaAt >= 0) {
      a = static_cast<double>(sums[alphaAt]) * k / 256;
      if (!(a > 0)) return;
    }
    SplashColor color = {};
    if (useScreen) {
      // The pixel is set (0xFF) when the screen's test passes for the mean grey over 256; with no
      // screen it stays clear.
      color[0] = (screen && screen->test(dx, dy, static_cast<double>(sums[colorAt]) * k / 256)) ? 0xFF : 0;
    } else {
      for (int i = 0; i < nColor; ++i)
        color[i] = static_cast<unsigned char>(static_cast<int>(static_cast<double>(sums[colorAt + i]) * k));
    }
    if (direct) {
      if (noClip || state->clip.test(dx, dy)) storeOpaque(dx, dy, color);
      return;
    }
    blendColorPixel(dx, dy, color, alphaAt >= 0 ? a * fillAlpha : fillAlpha, noClip);
  };
  // Opaque two-colour rows: each box's colour straight from its table into the row.
  auto writeRow = [&](int y, int64_t x0, int xStep, const int64_t *sums, const int64_t *starts, int64_t n,
                      int64_t boxH) {
    // Returning false sends the row to writeBox box by box. The direct row write is used only when
    // the target's bytes per pixel equal the colour bytes.
    if (!twoColors || !direct || useScreen || comps != nColor) return false;
    // A row off the bitmap has nothing to write, so it counts as done.
    if (y < 0 || y >= bitmap->getHeight()) return true;
    unsigned char *row = bitmap->getDataPtr() + static_cast<ptrdiff_t>(y) * bitmap->getRowSize();
    const int64_t width = bitmap->getWidth();
    for (int64_t k = 0; k < n; ++k) {
      const int64_t x = x0 + xStep * k;
      // The clip is not tested here because sampleImage only offers rows wholly inside it.
      if (x < 0 || x >= width) continue;
      putTwoColor(boxH * std::max<int64_t>(starts[k + 1] - starts[k], 1), sums[k], row + x * nColor);
    }
    return true;
  };
  // Two-colour rows are summed as a single channel of packed bits.
  sampleImage(box, w, h, rowBpp, twoColors != nullptr, readRow, writeBox, writeRow);
  if (captureImage) captureBox(box);
  return splashOk;
}

}  // namespace pdfcore
