// The rasteriser of the raster output device: a stack of drawing states over one
// SplashBitmap (poppler's bitmap class), clipping, path fill and stroke, glyph
// bitmaps, image masks and images, with the capture of drawn image boxes into
// GlobalSettings::capturedImages.
//
// Paths arrive in device pixels (y grows downwards) as poppler SplashPath objects.
// Fills and strokes cover whole pixels (no anti-aliasing). Every pixel write is
// clipped to the bitmap.
//
// Results are SplashError codes (poppler's typedef int); the codes below live in this
// namespace with the same values as poppler's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <splash/SplashBitmap.h>
#include <splash/SplashGlyphBitmap.h>
#include <splash/SplashPath.h>
#include <splash/SplashPattern.h>
#include <splash/SplashTypes.h>

#include "SplashRasterState.h"

namespace pdfcore {

class SplashRasterXPath;

#ifndef SPLASHERRORCODES_H
enum : int {
  splashOk = 0,
  splashErrEmptyPath = 2,
  splashErrNoSave = 4,
  splashErrNoGlyph = 6,
  splashErrModeMismatch = 7,
  splashErrSingularMatrix = 8,
};
#endif

// Pixel formats of image source rows (drawImage's sourceMode). Target bitmaps use
// poppler's SplashColorMode.
enum SplashSourceMode {
  splashSourceMono1 = 0,   // one byte per pixel, 0 or non-zero
  splashSourceMono8 = 1,   // grey
  splashSourceAMono8 = 2,  // alpha, grey
  splashSourceRGB8 = 3,    // r, g, b
  splashSourceBGR8 = 4,    // b, g, r
  splashSourceARGB8 = 5,   // alpha, r, g, b
  splashSourceBGRA8 = 6,   // b, g, r, alpha
};

// Fills one source row: w bytes of 0 or 1 for masks, w pixels of the source mode for
// images. The result is not used.
typedef bool (*SplashRasterMaskSource)(void *data, unsigned char *line);
typedef bool (*SplashRasterImageSource)(void *data, unsigned char *line);

// A source of glyph bitmaps for fillChar (the raster device never obtains one).
class SplashRasterFont {
public:
  virtual ~SplashRasterFont() = default;
  // Fills glyph for character code c at the sub-pixel position (xFrac, yFrac), each
  // 0..3 quarters of a pixel; false when there is no glyph. When glyph->freeData is
  // set, data was allocated with gmalloc and fillChar frees it.
  virtual bool getGlyph(int c, int xFrac, int yFrac, SplashGlyphBitmap *glyph) = 0;
};

// Bytes per pixel of a target mode (1-bit targets: 1, the byte holding the bit).
int rasterComponents(SplashColorMode mode);

// The blend used when the state has none: copies the source's components.
void copyBlend(SplashColorPtr src, SplashColorPtr dest, SplashColorPtr blend, SplashColorMode cm);

class SplashRasterizer {
public:
  // Draws into bitmap, which is not owned and must outlive the rasteriser.
  explicit SplashRasterizer(SplashBitmap *bitmap);
  ~SplashRasterizer();
  SplashRasterizer(const SplashRasterizer &) = delete;
  SplashRasterizer &operator=(const SplashRasterizer &) = delete;

  // ---- state ----
  void pushState();
  // splashErrNoSave when only the bottom state is left.
  SplashError popState();
  // The state takes the pattern over (null is ignored).
  void setStrokePattern(SplashPattern *pattern);
  void setFillPattern(SplashPattern *pattern);
  void setBlendFunction(SplashBlendFunc func);  // null: plain copy
  void setStrokeAlpha(double alpha);
  void setFillAlpha(double alpha);
  void setLineWidth(double width);
  // The stroke pen's matrix (SplashRasterState::pen); null or not invertible: device pixels.
  void setStrokePen(const double *matrix);
  void setLineCap(int cap);
  void setLineJoin(int join);
  void setMiterLimit(double limit);
  void setFlatness(double flatness);  // below 1 is stored as 1
  void setLineDash(const double *dash, int count, double phase);
  // Owned by the state.
  SplashPattern *getStrokePattern();
  SplashPattern *getFillPattern();
  SplashRasterScreen *getScreen();
  const SplashRasterState *getState() const { return state.get(); }
  SplashBitmap *getBitmap() { return bitmap; }

  // Intersects the clip with the path's area.
  SplashError clipByPath(SplashPath *path, bool eo);

  // Asked every few rows or pieces while a path is filled or stroked; once it answers
  // true, the path being drawn is left as far as it got and later fills and strokes
  // are passed over. Null: nothing stops them.
  void setStopCheck(std::function<bool()> check);
  // Whether the check stopped the drawing.
  bool isStopped() const { return stopped; }
  // Fills and strokes cut short or passed over since the check stopped the drawing.
  int getPathsCut() const { return pathsCut; }
  // Takes the mask over (null removes it): one byte per pixel (splashModeMono8) of
  // the target's size; pixels outside the mask count as 0.
  void setSoftMaskBitmap(SplashBitmap *mask);

  // ---- painting ----
  // Every pixel becomes color (up to four bytes in the mode's component order).
  void clearToColor(const unsigned char *color);
  SplashError stroke(SplashPath *path);
  SplashError fill(SplashPath *path, bool eo);
  // Draws the font's glyph for code c with its origin at device (x, y).
  SplashError fillChar(double x, double y, int c, SplashRasterFont *font);
  SplashError fillGlyphBitmap(double x, double y, const SplashGlyphBitmap *glyph);
  // mat maps the unit square onto device pixels: (u, v) -> (m0 u + m2 v + m4,
  // m1 u + m3 v + m5). With captureImage set, a drawn box of more than 3 x 3 pixels is
  // recorded in globalSettings->capturedImages (globalSettings must then be set).
  SplashError fillImageMask(SplashRasterMaskSource src, void *srcData, int w, int h,
                            const double *mat, bool captureImage);
  // twoColors: the source rows hold packed bits, eight pixels a byte with the first in
  // the high bit, each standing for the first (0) or second (1) colour of this table
  // (two entries in the colour bytes of sourceMode, which then has no alpha); null when
  // the rows hold the pixels' colours.
  SplashError drawImage(SplashRasterImageSource src, void *srcData, SplashSourceMode sourceMode,
                        int w, int h, const double *mat, bool captureImage,
                        const unsigned char *twoColors = nullptr);

  // ---- pixel pipeline ----
  // Pixels x0..x1 of row y (nothing when x1 < x0). noClip: the caller found the
  // run wholly inside the clip.
  void writeSpan(int x0, int x1, int y, SplashPattern *pattern, double alpha, bool noClip);
  void blendPixel(int x, int y, SplashPattern *pattern, double alpha, bool noClip);
  void blendColorPixel(int x, int y, const unsigned char *color, double alpha, bool noClip);

private:
  struct ImageBox;
  // Sorts the path's segments in place and fills it.
  SplashError scanFill(SplashRasterXPath &xpath, bool eo, SplashPattern *pattern, double alpha);
  SplashError fillPathEO(SplashPath *path, SplashPattern *pattern, double alpha);
  void dashFlatPath(const SplashRasterXPath &in, SplashRasterXPath &out);
  void strokeThin(const SplashRasterXPath &xpath);
  void strokeOutlined(const SplashRasterXPath &xpath);
  // strokeOutlined with a pen that is not device pixels: offsets in its units, mapped.
  void strokeOutlinedByPen(const SplashRasterXPath &xpath);
  // Fills the clip in place of the stroke when the stroke covers all of it.
  bool strokeOverClip(const SplashRasterXPath &xpath);
  // True once the stop check said so; asks it after about kWorkPerCheck units of work
  // (a row scanned, a piece outlined, 64 pixels written).
  bool stopNow(long work);
  bool placeImage(int w, int h, const double *mat, ImageBox &box);
  void captureBox(const ImageBox &box);
  // Writes one output box of an image: device pixel, per-channel byte sums over the
  // box's source pixels, the number of those pixels, and the no-clip flag.
  // readRow(unsigned char *line); writeBox(int x, int y, const int64_t *sums, int64_t count,
  // bool noClip). An upright output row wholly inside the clip is first offered whole to
  // writeRow(int y, int64_t x0, int xStep, const int64_t *sums, const int64_t *starts,
  // int64_t n, int64_t boxH), which returns false to have it written box by box; box k
  // lies at x0 + k * xStep and spans source columns starts[k] to starts[k + 1] - 1 (at
  // least one). Defined and used in SplashRasterizerPixels.cpp only.
  template <class ReadRow, class WriteBox, class WriteRow>
  void sampleImage(const ImageBox &box, int w, int h, int bpp, bool packedBits, ReadRow &readRow,
                   WriteBox &writeBox, WriteRow &writeRow);
  // Store with the pipeline's rules: direct when blended is false, else through the
  // blend function with alpha byte A.
  void storePixel(int x, int y, const unsigned char *color, bool blended, int aByte);
  // Stores the colour unblended into a byte-per-channel bitmap (not 1-bit); pixels off
  // the bitmap are passed over.
  void storeOpaque(int x, int y, const unsigned char *color);
  int softMaskByte(int x, int y);
  bool directPath(double alpha) const;

  SplashBitmap *bitmap;
  std::unique_ptr<SplashRasterState> state;
  std::unique_ptr<SplashBitmap> softMask;
  int comps;  // bytes per pixel of the target (1 for 1-bit)
  std::function<bool()> stopCheck;
  long workSinceCheck = 0;
  bool stopped = false;
  int pathsCut = 0;
};

}  // namespace pdfcore
