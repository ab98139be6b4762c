// Graphics state of the content interpreter, the current path, and the
// colour maps that turn image samples into colours.
#pragma once

#include <memory>
#include <vector>

#include "pdfcore/GfxColorSpace.h"
#include "pdfcore/GfxDashes.h"

// poppler's classes, global namespace.
class GfxFont;
class Object;
class PDFRectangle;

namespace pdfcore {

class GfxPattern;

//------------------------------------------------------------------------
// GfxSubpath: a run of points in user space. Starts with one point; segments
// append points. Bezier segments append three points, the first two flagged
// as control points.
//------------------------------------------------------------------------
class GfxSubpath {
public:
  GfxSubpath(double x1, double y1);
  std::unique_ptr<GfxSubpath> copy() const;

  int getNumPoints() const { return static_cast<int>(x.size()); }
  double getX(int i) const { return x[i]; }
  double getY(int i) const { return y[i]; }
  // 1 when point i is a Bezier control point.
  int getCurve(int i) const { return curve[i]; }
  double getLastX() const { return x.back(); }
  double getLastY() const { return y.back(); }
  bool isClosed() const { return closed != 0; }
  // Drawn by "re" and left as it drew it: four sides, closed.
  bool isRect() const { return rect != 0; }
  void markRect() { rect = 1; }

  // Adding a segment ends a rectangle.
  void lineTo(double x1, double y1);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // Adds a line back to the first point unless the last point is the first
  // one already, then marks the subpath closed.
  void close();

private:
  std::vector<double> x, y;
  std::vector<int> curve;
  int closed = 0;
  int rect = 0;
};

//------------------------------------------------------------------------
// GfxPath: the current path. A "moveto" stays pending (justMoved) until a
// segment or close turns it into a subpath.
//------------------------------------------------------------------------
class GfxPath {
public:
  GfxPath();
  ~GfxPath();
  std::unique_ptr<GfxPath> copy() const;

  // A current point exists: a subpath or a pending moveto.
  bool isCurPt() const { return !subpaths.empty() || justMoved; }
  // At least one subpath exists.
  bool isPath() const { return !subpaths.empty(); }
  bool isJustMoved() const { return justMoved != 0; }
  double getFirstX() const { return firstX; }
  double getFirstY() const { return firstY; }

  int getNumSubpaths() const { return static_cast<int>(subpaths.size()); }
  GfxSubpath *getSubpath(int i) { return subpaths[i].get(); }
  const GfxSubpath *getSubpath(int i) const { return subpaths[i].get(); }

  // Last point of the path: the pending moveto, else the last subpath's last point.
  double getLastX() const;
  double getLastY() const;

  // Points the subpaths hold, or a little more (a close may add none).
  size_t getNumPoints() const { return points; }

  void moveTo(double x, double y);
  // lineTo, curveTo and close need a current point; without one they do nothing.
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void close();

private:
  void startPending();

  int justMoved = 0;
  double firstX = 0, firstY = 0;
  std::vector<std::unique_ptr<GfxSubpath>> subpaths;
  size_t points = 0;
};

//------------------------------------------------------------------------
// GfxImageColorMap: per-component lookup tables from image samples to colour
// components through the image's colour space and "Decode" array.
// Samples are handed over one byte per component; 16-bit images come as the
// high byte of each sample.
//------------------------------------------------------------------------
class GfxImageColorMap {
public:
  // Takes ownership of colorSpace. decode is the "Decode" entry or a null
  // object. Test isOk() afterwards.
  GfxImageColorMap(int bits, const Object *decode, std::unique_ptr<GfxColorSpace> colorSpace);
  ~GfxImageColorMap();
  GfxImageColorMap(const GfxImageColorMap &) = delete;
  GfxImageColorMap &operator=(const GfxImageColorMap &) = delete;

  bool isOk() const { return ok != 0; }
  GfxColorSpace *getColorSpace() const { return colorSpace.get(); }
  int getNumPixelComps() const { return nComps; }
  int getBits() const { return bits; }
  double getDecodeLow(int i) const { return decodeLow[i]; }
  double getDecodeHigh(int i) const { return decodeLow[i] + decodeRange[i]; }

  void getGray(const unsigned char *samples, GfxGray *gray) const;
  void getRGB(const unsigned char *samples, GfxRGB *rgb) const;
  // The colour of the samples in the image's own colour space (for Indexed
  // and Separation images: in the base or alternate space).
  void getColor(const unsigned char *samples, GfxColor *color) const;

private:
  std::unique_ptr<GfxColorSpace> colorSpace;
  int bits = 0;
  int nComps = 0;
  GfxColorSpace *colorSpace2 = nullptr;  // base or alternate space, not owned
  int nComps2 = 0;
  std::vector<GfxColorComp> lookup[gfxColorMaxComps];
  double decodeLow[gfxColorMaxComps] = {};
  double decodeRange[gfxColorMaxComps] = {};
  int ok = 0;
};

//------------------------------------------------------------------------
// GfxGraphicsState
//
// Ownership: a state owns its colour spaces, patterns and path (the dash array is shared),
// and the chain of saved states below it. The font is shared.
// save() returns a new top state that owns this one; restore() destroys this
// state and returns the saved one (or this state when nothing is saved).
//------------------------------------------------------------------------
class GfxGraphicsState {
public:
  // The page's default matrix for the resolutions, page box, rotation
  // (0, 90, 180, 270; anything else counts as 0) and device orientation.
  GfxGraphicsState(double hDPI, double vDPI, const PDFRectangle *pageBox, int rotate, bool upsideDown);
  ~GfxGraphicsState();
  GfxGraphicsState(const GfxGraphicsState &) = delete;
  GfxGraphicsState &operator=(const GfxGraphicsState &) = delete;

  // A copy of every field: deep copies of the colour spaces, patterns and path, the
  // dash array shared; no saved state.
  std::unique_ptr<GfxGraphicsState> copy() const;
  GfxGraphicsState *save();
  GfxGraphicsState *restore();
  bool hasSaves() const { return saved != nullptr; }
  GfxGraphicsState *getSaved() const { return saved; }

  // Capture fields, read and written by the interpreter and the devices.
  int capturePaint = 0;   // the operator about to run paints; cleared to decline a record
  int pathKind = -1;      // painting kind of the running operator (0 S ... 7 b*)
  int inShadingFill = 0;  // a shading or shading-pattern fill is painting

  // Accessors.
  const double *getCTM() const { return ctm; }
  double getX1() const { return px1; }
  double getY1() const { return py1; }
  double getX2() const { return px2; }
  double getY2() const { return py2; }
  double getPageWidth() const { return pageWidth; }
  double getPageHeight() const { return pageHeight; }
  int getRotate() const { return rotate; }
  const GfxColor *getFillColor() const { return &fillColor; }
  const GfxColor *getStrokeColor() const { return &strokeColor; }
  void getFillGray(GfxGray *gray) const;
  void getStrokeGray(GfxGray *gray) const;
  void getFillRGB(GfxRGB *rgb) const;
  void getStrokeRGB(GfxRGB *rgb) const;
  void getFillCMYK(GfxCMYK *cmyk) const;
  void getStrokeCMYK(GfxCMYK *cmyk) const;
  GfxColorSpace *getFillColorSpace() const { return fillColorSpace.get(); }
  GfxColorSpace *getStrokeColorSpace() const { return strokeColorSpace.get(); }
  GfxPattern *getFillPattern() const { return fillPattern.get(); }
  GfxPattern *getStrokePattern() const { return strokePattern.get(); }
  int getBlendMode() const { return blendMode; }
  double getFillOpacity() const { return fillOpacity; }
  double getStrokeOpacity() const { return strokeOpacity; }
  bool getFillOverprint() const { return fillOverprint != 0; }
  bool getStrokeOverprint() const { return strokeOverprint != 0; }
  double getLineWidth() const { return lineWidth; }
  const std::vector<double> &getLineDash() const;
  int getLineDashLength() const { return static_cast<int>(getLineDash().size()); }
  double getLineDashStart() const { return lineDashStart; }
  // The dash array as strokes keep it (GfxDashes.h): bounded, its phase reduced.
  const GfxDashPattern &getLineDashPattern() const { return lineDashPattern; }
  int getFlatness() const { return flatness; }
  int getLineJoin() const { return lineJoin; }
  int getLineCap() const { return lineCap; }
  double getMiterLimit() const { return miterLimit; }
  const std::shared_ptr<GfxFont> &getFont() const { return font; }
  double getFontSize() const { return fontSize; }
  const double *getTextMat() const { return textMat; }
  double getCharSpace() const { return charSpace; }
  double getWordSpace() const { return wordSpace; }
  double getHorizScaling() const { return horizScaling; }
  double getLeading() const { return leading; }
  double getRise() const { return rise; }
  int getRender() const { return render; }
  GfxPath *getPath() const { return path.get(); }
  double getCurX() const { return curX; }
  double getCurY() const { return curY; }
  double getLineX() const { return lineX; }
  double getLineY() const { return lineY; }
  void getClipBBox(double *xMin, double *yMin, double *xMax, double *yMax) const;
  // The clipping box mapped back to user space; (0, 0, 0, 0) when the matrix
  // has no inverse.
  void getUserClipBBox(double *xMin, double *yMin, double *xMax, double *yMax) const;

  // User space to device space.
  void transform(double x1, double y1, double *x2, double *y2) const;
  void transformDelta(double x1, double y1, double *x2, double *y2) const;
  // Text space to user space.
  void textTransform(double x1, double y1, double *x2, double *y2) const;
  void textTransformDelta(double x1, double y1, double *x2, double *y2) const;
  double transformWidth(double w) const;
  double getTransformedLineWidth() const { return transformWidth(lineWidth); }
  // Whether the matrix keeps angles (a turn, a mirror and one scale): a line then
  // paints as wide in every direction.
  bool ctmKeepsAngles() const;
  // How wide a line w wide in user space paints across the device direction (dx, dy):
  // its pen's extent at right angles to it. The widest extent for no direction.
  double transformWidthAcross(double w, double dx, double dy) const;
  // The pen's widest and narrowest extent in device space.
  double transformWidthMost(double w) const;
  double transformWidthLeast(double w) const;
  double getTransformedFontSize() const;
  void getFontTransMat(double *m11, double *m12, double *m21, double *m22) const;

  // Matrix changes clamp every element to [-1e10, 1e10].
  void setCTM(double a, double b, double c, double d, double e, double f);
  // ctm = [a b c d e f] x ctm
  void concatCTM(double a, double b, double c, double d, double e, double f);

  // Setters; the old value is destroyed.
  void setFillColorSpace(std::unique_ptr<GfxColorSpace> cs);
  void setStrokeColorSpace(std::unique_ptr<GfxColorSpace> cs);
  void setFillColor(const GfxColor *color) { fillColor = *color; }
  void setStrokeColor(const GfxColor *color) { strokeColor = *color; }
  void setFillPattern(std::unique_ptr<GfxPattern> pattern);
  void setStrokePattern(std::unique_ptr<GfxPattern> pattern);
  void setBlendMode(int mode) { blendMode = mode; }
  void setFillOpacity(double opac) { fillOpacity = opac; }
  void setStrokeOpacity(double opac) { strokeOpacity = opac; }
  void setFillOverprint(bool op) { fillOverprint = op ? 1 : 0; }
  void setStrokeOverprint(bool op) { strokeOverprint = op ? 1 : 0; }
  void setLineWidth(double width) { lineWidth = width; }
  void setLineDash(std::vector<double> dash, double start);
  void setFlatness(int f) { flatness = f; }
  void setLineJoin(int join) { lineJoin = join; }
  void setLineCap(int cap) { lineCap = cap; }
  void setMiterLimit(double limit) { miterLimit = limit; }
  void setFont(std::shared_ptr<GfxFont> fontA, double fontSizeA);
  void setTextMat(double a, double b, double c, double d, double e, double f);
  void setCharSpace(double space) { charSpace = space; }
  void setWordSpace(double space) { wordSpace = space; }
  void setHorizScaling(double scale) { horizScaling = scale; }
  void setLeading(double lead) { leading = lead; }
  void setRise(double riseA) { rise = riseA; }
  void setRender(int renderA) { render = renderA; }
  void setPath(std::unique_ptr<GfxPath> pathA);

  // Path construction; each updates the current point.
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // Closes the last subpath; the current point becomes the path's last point.
  void closePath();
  // Deletes the path and starts an empty one; the current point stays.
  void clearPath();

  // Intersects the clipping box with the device bounding box of the path.
  void clip();

  // Text position.
  void textSetPos(double tx, double ty) { lineX = tx; lineY = ty; }
  void textMoveTo(double tx, double ty);
  void textShift(double tx, double ty);
  void shift(double dx, double dy);

  // Blend mode of a "BM" entry: a name, or an array whose first known name
  // counts. False for an unknown name, a non-name array element, or any other
  // object.
  static bool parseBlendMode(const Object &obj, int *mode);

private:
  GfxGraphicsState(const GfxGraphicsState &other, bool);

  double ctm[6] = {};
  double px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  double pageWidth = 0, pageHeight = 0;
  int rotate = 0;

  std::unique_ptr<GfxColorSpace> fillColorSpace;
  std::unique_ptr<GfxColorSpace> strokeColorSpace;
  GfxColor fillColor;
  GfxColor strokeColor;
  std::unique_ptr<GfxPattern> fillPattern;
  std::unique_ptr<GfxPattern> strokePattern;
  int blendMode = 0;
  double fillOpacity = 1.0, strokeOpacity = 1.0;
  int fillOverprint = 0, strokeOverprint = 0;

  double lineWidth = 1.0;
  // Shared by the saved states that hold it: set once, never changed.
  std::shared_ptr<const std::vector<double>> lineDash;
  double lineDashStart = 0;
  GfxDashPattern lineDashPattern;
  int flatness = 1;
  int lineJoin = 0, lineCap = 0;
  double miterLimit = 10.0;

  std::shared_ptr<GfxFont> font;
  double fontSize = 0;
  double textMat[6] = {1, 0, 0, 1, 0, 0};
  double charSpace = 0, wordSpace = 0;
  double horizScaling = 1.0;
  double leading = 0, rise = 0;
  int render = 0;

  std::unique_ptr<GfxPath> path;
  double curX = 0, curY = 0;
  double lineX = 0, lineY = 0;

  double clipXMin = 0, clipYMin = 0, clipXMax = 0, clipYMax = 0;

  GfxGraphicsState *saved = nullptr;  // owned chain
};

}  // namespace pdfcore
