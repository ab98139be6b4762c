// The abstract output device on which the content interpreter plays a page.
// Every device carries a page model and a switch for graphics capture.
#pragma once

#include <vector>

#include <CharTypes.h>

#include "ZQPdf/ZQPdf.h"
#include "pdfcore/GfxCapture.h"

// poppler's classes, global namespace.
class AnnotLink;
class Catalog;
class Dict;
class GooString;
class Object;
class Stream;

namespace pdfcore {

class GfxGraphicsState;
class GfxImageColorMap;
class GfxFunctionShading;
class GfxAxialShading;
class GfxRadialShading;

class OutputDev {
public:
  OutputDev();
  virtual ~OutputDev();
  OutputDev(const OutputDev &) = delete;
  OutputDev &operator=(const OutputDev &) = delete;

  //----- questions from the interpreter and the page display
  // Device y grows downwards.
  virtual bool upsideDown() = 0;
  // Text arrives one character at a time through drawChar.
  virtual bool useDrawChar() = 0;
  virtual bool useTilingPatternFill() { return false; }
  virtual bool useShadedFills() { return false; }
  // The interpreter runs the glyph procedures of Type 3 fonts.
  virtual bool interpretType3Chars() = 0;
  // False: image XObjects and pattern fills are skipped.
  virtual bool needNonText() { return true; }
  // False for a device that keeps only the text: the interpreter then reads no image
  // data (an inline image's is passed over undecoded), runs no shading fills and runs
  // a tiling pattern's cells only while they show text.
  virtual bool needGraphics() { return true; }

  //----- page
  // Stores the matrix and its inverse; a singular matrix gives an all-zero inverse.
  virtual void setDefaultCTM(const double *ctm);
  virtual void startPage(int pageNum, GfxGraphicsState *state) {}
  virtual void endPage() {}
  virtual void dump() {}

  //----- coordinates
  virtual void cvtDevToUser(double dx, double dy, double *ux, double *uy);
  // Rounds by adding 0.5 and truncating toward zero.
  virtual void cvtUserToDev(double ux, double uy, int *dx, int *dy);
  const double *getDefCTM() const { return defCTM; }
  const double *getDefICTM() const { return defICTM; }

  //----- links
  virtual void drawLink(AnnotLink *link, Catalog *catalog) {}

  //----- state
  virtual void saveState(GfxGraphicsState *state) {}
  virtual void restoreState(GfxGraphicsState *state) {}
  // Every update below but updateCTM, in a fixed order.
  virtual void updateAll(GfxGraphicsState *state);
  virtual void updateCTM(GfxGraphicsState *state, double m11, double m12, double m21, double m22,
                         double m31, double m32) {}
  virtual void updateLineDash(GfxGraphicsState *state) {}
  virtual void updateFlatness(GfxGraphicsState *state) {}
  virtual void updateLineJoin(GfxGraphicsState *state) {}
  virtual void updateLineCap(GfxGraphicsState *state) {}
  virtual void updateMiterLimit(GfxGraphicsState *state) {}
  virtual void updateLineWidth(GfxGraphicsState *state) {}
  virtual void updateFillColorSpace(GfxGraphicsState *state) {}
  virtual void updateStrokeColorSpace(GfxGraphicsState *state) {}
  virtual void updateFillColor(GfxGraphicsState *state) {}
  virtual void updateStrokeColor(GfxGraphicsState *state) {}
  virtual void updateBlendMode(GfxGraphicsState *state) {}
  virtual void updateFillOpacity(GfxGraphicsState *state) {}
  virtual void updateStrokeOpacity(GfxGraphicsState *state) {}
  virtual void updateFillOverprint(GfxGraphicsState *state) {}
  virtual void updateStrokeOverprint(GfxGraphicsState *state) {}

  //----- text state
  virtual void updateFont(GfxGraphicsState *state) {}
  virtual void updateTextMat(GfxGraphicsState *state) {}
  virtual void updateCharSpace(GfxGraphicsState *state) {}
  virtual void updateRender(GfxGraphicsState *state) {}
  virtual void updateRise(GfxGraphicsState *state) {}
  virtual void updateWordSpace(GfxGraphicsState *state) {}
  virtual void updateHorizScaling(GfxGraphicsState *state) {}
  virtual void updateTextPos(GfxGraphicsState *state) {}
  virtual void updateTextShift(GfxGraphicsState *state, double shift) {}

  //----- path painting
  virtual void stroke(GfxGraphicsState *state) {}
  virtual void fill(GfxGraphicsState *state) {}
  virtual void eoFill(GfxGraphicsState *state) {}
  // Paint the state's path and fill the capture record. The interpreter
  // decides afterwards whether the record is kept.
  virtual void strokeAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {}
  virtual void fillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {}
  virtual void eoFillAndRecord(GfxGraphicsState *state, GfxPathRecord *record) {}
  virtual void tilingPatternFill(GfxGraphicsState *state, Object *str, int paintType, Dict *resDict,
                                 const double *mat, const double *bbox, int x0, int y0, int x1, int y1,
                                 double xStep, double yStep) {}
  virtual void functionShadedFill(GfxGraphicsState *state, GfxFunctionShading *shading) {}
  virtual void axialShadedFill(GfxGraphicsState *state, GfxAxialShading *shading) {}
  virtual void radialShadedFill(GfxGraphicsState *state, GfxRadialShading *shading) {}

  //----- path clipping
  virtual void clip(GfxGraphicsState *state) {}
  virtual void eoClip(GfxGraphicsState *state) {}

  //----- text drawing
  virtual void beginStringOp(GfxGraphicsState *state) {}
  virtual void endStringOp(GfxGraphicsState *state) {}
  virtual void beginString(GfxGraphicsState *state, const GooString *s) {}
  virtual void endString(GfxGraphicsState *state) {}
  virtual void drawChar(GfxGraphicsState *state, double x, double y, double dx, double dy, double originX,
                        double originY, CharCode code, int nBytes, const Unicode *u, int uLen) {}
  virtual void drawString(GfxGraphicsState *state, const GooString *s) {}
  // True when the device drew the glyph itself; false makes the interpreter
  // run the glyph procedure.
  virtual bool beginType3Char(GfxGraphicsState *state, double x, double y, double dx, double dy, CharCode code,
                              const Unicode *u, int uLen) {
    return false;
  }
  virtual void endType3Char(GfxGraphicsState *state) {}
  virtual void endTextObject(GfxGraphicsState *state) {}
  // A marked-content span with replacement text (/ActualText): the text
  // stands for every glyph drawn until the matching end.
  virtual void beginActualText(GfxGraphicsState *state, const std::vector<Unicode> &text) {}
  virtual void endActualText(GfxGraphicsState *state) {}

  //----- images
  // The defaults read past the data of an inline image, so that the content
  // stream continues after it.
  virtual void drawImageMask(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height, bool invert,
                             bool inlineImg);
  virtual void drawImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                         GfxImageColorMap *colorMap, const int *maskColors, bool inlineImg);
  // Default: drawImage without the mask.
  virtual void drawMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                               GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                               bool maskInvert);
  virtual void drawSoftMaskedImage(GfxGraphicsState *state, Object *ref, Stream *str, int width, int height,
                                   GfxImageColorMap *colorMap, Stream *maskStr, int maskWidth, int maskHeight,
                                   GfxImageColorMap *maskColorMap);

  //----- Type 3 glyph metrics
  virtual void type3D0(GfxGraphicsState *state, double wx, double wy) {}
  virtual void type3D1(GfxGraphicsState *state, double wx, double wy, double llx, double lly, double urx,
                       double ury) {}

  //----- PostScript XObjects
  virtual void psXObject(Stream *psStream, Stream *level1Stream) {}

  // Bytes of image data of the given geometry, computed in 64 bits; 0 for
  // non-positive sizes.
  static long long imageDataLength(int width, int height, int comps, int bits);

protected:
  double defCTM[6] = {1, 0, 0, 1, 0, 0};
  double defICTM[6] = {1, 0, 0, 1, 0, 0};

public:
  // The device's page model: pages accumulate across the whole file.
  ZQPdf pageModel;
  // 1 while paintings are captured into the settings object's lists.
  int captureGraphics = 0;
};

}  // namespace pdfcore
