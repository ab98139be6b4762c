// The raster output device of the graphics pass. It draws each page into an
// 8-bit page bitmap through the system's rasteriser and, while graphics capture
// is on, records ruled rectangles and the segments of painted paths in the
// settings object's capture lists (images are recorded by the rasteriser).
//
// Glyphs of ordinary fonts never reach the bitmap: the font engine has no
// glyph rasteriser, so no font is ever obtained. Type 3 glyphs are drawn from
// their own content, through a cache of rendered glyphs.
//
// Captured geometry is in points from the page's top-left corner (device
// coordinates times GlobalSettings::captureScale); image boxes stay in device
// pixels.
#pragma once

#include <splash/SplashTypes.h>

#include <array>
#include <functional>
#include <memory>
#include <map>
#include <set>

#include "pdfcore/OutputDev.h"

// poppler's classes, global namespace.
class SplashBitmap;
class SplashFontEngine;
class SplashFont;
class SplashPath;
class SplashPattern;
class XRef;

namespace pdfcore {

class GfxGraphicsState;
struct GfxDashPattern;
class SplashRasterizer;
struct SampledRowCache;
struct Type3GlyphCache;
struct Type3GlyphStackEntry;

// The rasteriser's blend function for a graphics-state blend mode (1 Multiply
// ... 15 Luminosity); null for "Normal" and "Compatible" and unknown modes.
SplashBlendFunc splashOutBlendFunction(int blendMode);

class SplashOutputDev : public OutputDev {
public:
  // paperColor: the colour every page bitmap is cleared to, as many bytes as
  // the colour mode has components (null: white). The conversion driver passes
  // (splashModeRGB8, 1, false, white, true, true).
  SplashOutputDev(SplashColorMode colorModeA, int bitmapRowPadA, bool reverseVideoA,
                  const unsigned char *paperColorA, bool bitmapTopDownA = true, bool allowAntialiasA = true);
  ~SplashOutputDev() override;

  // Once per document, before its first page: keeps xref (not owned), makes a
  // new font engine and frees the Type 3 glyph caches and the sampled rows kept
  // of images drawn so far.
  void beginDocument(XRef *xrefA);

  // The page raster; kept until the next page starts. Owned by the device.
  SplashBitmap *getBitmap() const { return bitmap.get(); }
  SplashRasterizer *getRasterizer() const { return rasterizer.get(); }
  // Given to the page's rasteriser (SplashRasterizer::setStopCheck), this page's and the
  // next ones'; null: nothing stops the drawing.
  void setStopCheck(std::function<bool()> check);
  // Fills and strokes of the page the stop check cut short or passed over.
  int getPathsCut() const;
  int getType3CacheCount() const { return type3CacheCount; }

  //----- questions from the interpreter
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }
  bool useTilingPatternFill() override { return false; }
  bool useShadedFills() override { return false; }

  //----- page
  void startPage(int pageNum, GfxGraphicsState *state) override;
  void endPage() override {}

  //----- state
  void saveState(GfxGraphicsState *state) override;
  void restoreState(GfxGraphicsState *state) override;
  void updateAll(GfxGraphicsState *state) override;
  void updateCTM(GfxGraphicsState *state, double m11, double m12, double m21, double m22, double m31,
                 double m32) override;
  void updateLineDash(GfxGraphicsState *state) override;
  void updateFlatness(GfxGraphicsState *state) override;
  void updateLineJoin(GfxGraphicsState *state) override;
  void updateLineCap(GfxGraphicsState *state) override;
  void updateMiterLimit(GfxGraphicsState *state) override;
  void updateLineWidth(GfxGraphicsState *state) override;
  void updateFillColor(GfxGraphicsState *state) override;
  void updateStrokeColor(GfxGraphicsState *state) override;
  void updateBlendMode(GfxGraphicsState *state) override;
  void updateFillOpacity(GfxGraphicsState *state) override;
  void updateStrokeOpacity(GfxGraphicsState *state) override;

  //----- text state
  void updateFont(GfxGraphicsState *state) override;

  //----- path painting
  void stroke(GfxGraphicsState *state) override;
  void fill(GfxGraphicsState *state) override;
  void eoFill(GfxGraphicsState *state) override;
  void strokeAndRecord(GfxGraphicsState *state, GfxPathRecord *record) override;
  void fillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) override;
  void eoFillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) override;

  //----- path clipping
  void clip(GfxGraphicsState *state) override;
  void eoClip(GfxGraphicsState *state) override;

  //----- links
  void drawLink(AnnotLink *link, Catalog *catalog) override;

  //----- text drawing
  void drawChar(GfxGraphicsState *state, double x, double y, double dx, double dy, double originX,
                double originY, CharCode code, int nBytes, const Unicode *u, int uLen) override;
  bool beginType3Char(GfxGraphicsState *state, double x, double y, double dx, double dy, CharCode code,
                      const Unicode *u, int uLen) override;
  void endType3Char(GfxGraphicsState *state) override;
  void endTextObject(GfxGraphicsState *state) override;
  void type3D0(GfxGraphicsState *state, double wx, double wy) override {}
  void type3D1(GfxGraphicsState *state, double wx, double wy, double llx, double lly, double urx,
               double ury) override;

  //----- images
  void drawImageMask(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height, bool invert,
                     bool inlineImg) override;
  void drawImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                 GfxImageColorMap *colorMap, const int *maskColors, bool inlineImg) override;
  void drawMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                       GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                       bool maskInvert) override;
  void drawSoftMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                           GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                           GfxImageColorMap *maskColorMap) override;

  //----- path conversion (the caller owns the result)
  // The state's current path in device space. Stores the device-to-point
  // factor and, with capture active, examines "re" rectangles for rules
  // (and, when the path is stroked, its straight segments along an axis).
  SplashPath *toRasterPath(GfxGraphicsState *state);
  // The same, also filling record with the path's segments, colour, line
  // width and painting kind while capture is active.
  SplashPath *toRasterPathRecording(GfxGraphicsState *state, GfxPathRecord *record);
  // A new pattern of the grey / RGB colour (16.16 fixed point) for the
  // colour mode; null for a mode without one.
  SplashPattern *makePattern(int gray, int r, int g, int b);

  // 1 once anything was stroked, filled or drawn as an image; only the
  // driver clears it.
  int pageHasGraphics = 0;

private:
  // strokeDash: the dashes the path is about to be stroked with (its straight
  // segments along an axis are captured as rules); null for a fill or clip.
  SplashPath *convertPath(GfxGraphicsState *state, GfxPathRecord *record,
                          const GfxDashPattern *strokeDash = nullptr);
  static double deviceToPointScale(const double *ctm);
  // A straight stroke left to the raster (its record declined) that is wider on the page
  // than a rule's bar is cut from the raster as a picture: its box within the clip, as far
  // as its caps and joins reach, joins the drawn images' boxes with the next order number.
  // s: the device-to-point factor the record's segments were scaled by.
  void captureWideStroke(GfxGraphicsState *state, const GfxPathRecord &record, double s);
  // Whether the current path, stroked or filled, paints nowhere inside the clip's box, and
  // if so whether it lies wholly past the page's box (a crop box's cut) or on the page.
  enum class Hidden { kNo, kOnPage, kOffPage };
  Hidden clippedAway(GfxGraphicsState *state, bool stroking) const;
  void newBitmapRasterizer(int w, int h);
  void drawCachedGlyph(Type3GlyphCache *cache, const unsigned char *data, double x, double y);
  void freeType3Caches();
  void makeSoftMask(GfxGraphicsState *state, Stream *maskStr, int maskWidth, int maskHeight,
                    GfxImageColorMap *maskColorMap, const double *mat);

  SplashColorMode colorMode;
  int bitmapRowPad;
  int bitmapTopDown;
  int allowAntialias;
  int reverseVideo;
  SplashColor paperColor;
  XRef *xref = nullptr;
  std::unique_ptr<SplashBitmap> bitmap;
  std::unique_ptr<SplashRasterizer> rasterizer;
  std::function<bool()> stopCheck;
  std::unique_ptr<SplashFontEngine> fontEngine;
  Type3GlyphCache *type3Caches[8] = {};
  int type3CacheCount = 0;
  Type3GlyphStackEntry *type3GlyphStack = nullptr;
  SplashFont *currentFont = nullptr;  // never set: no glyph rasteriser
  int needFontUpdate = 0;
  // The page's stroke bars by the line each is drawn along (its ends, lesser first): where
  // in the captured rules the bar lies.
  std::map<std::array<double, 4>, size_t> strokeRuleKeys;
  // Rows of soft masks and images as drawn, by stream and size, so one drawn again is
  // not decoded again.
  std::unique_ptr<SampledRowCache> rowCache;
};

}  // namespace pdfcore
