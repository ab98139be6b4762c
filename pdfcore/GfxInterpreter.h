// The content-stream interpreter: runs a page's contents, and nested inside it form
// XObjects, tiling-pattern cells, Type 3 glyph procedures and annotation appearances,
// on an output device.
//
// Use (one interpreter per displayed page, one thread):
//   GfxInterpreter gfx(xref, out, pageNum, resDict, 100, 100, &mediaBox, &cropBox, rotate);
//   gfx.saveState();
//   gfx.display(&contents);          // a stream or an array of streams
//   gfx.restoreState();
//   gfx.doAnnot(&appearance, rect);  // for each annotation with an appearance stream
// The destructor unwinds the saved states and ends the page on the device.
//
// Before each operator runs, the main loop sets GfxGraphicsState::capturePaint (the
// operator paints); "re" marks the subpath it draws (GfxSubpath::isRect). Painting
// operators append capture records to globalSettings->capturedPaths while the
// device's captureGraphics is set. Nothing is thrown; problems go through error().
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <poppler/Object.h>

#include "pdfcore/GfxColorSpace.h"

class XRef;
class Dict;
class Parser;
class PDFRectangle;
class GfxFont;
class Stream;

namespace pdfcore {

class OutputDev;
class GfxGraphicsState;
class GfxPath;
class GfxPattern;
class GfxTilingPattern;
class GfxShadingPattern;
class GfxShading;
class GfxFunctionShading;
class GfxAxialShading;
class GfxRadialShading;
class GfxGouraudTriangleShading;
class GfxPatchMeshShading;
struct GfxPatch;
struct GfxPathRecord;
class GfxFontDict;
class GfxFontCache;
struct FontTextMaps;
class GfxInterpreter;

typedef bool (*GfxAbortCheckFunc)(void *data);

// One level of the resource stack (page, form, pattern cell, Type 3 font resources,
// annotation appearance).
struct GfxResourceScope {
  GfxResourceScope(XRef *xref, Dict *resDict, GfxResourceScope *nextA, GfxFontCache *fontCache = nullptr);
  ~GfxResourceScope();
  GfxResourceScope(const GfxResourceScope &) = delete;
  GfxResourceScope &operator=(const GfxResourceScope &) = delete;

  std::unique_ptr<GfxFontDict> fonts;  // "Font", or none
  Object xObjDict;
  Object colorSpaceDict;
  Object patternDict;
  Object shadingDict;
  Object gStateDict;
  std::map<std::string, Object> gStates;  // its dictionaries already fetched, by name
  Object propertiesDict;
  GfxResourceScope *next;  // enclosing scope, owned by the interpreter's stack
};

// Operand type codes of the operator table.
enum GfxArgType {
  tchkBool = 0,
  tchkInt = 1,
  tchkNum = 2,
  tchkString = 3,
  tchkName = 4,
  tchkArray = 5,
  tchkProps = 6,
  tchkSCN = 7,
  tchkNone = 8
};

constexpr int gfxMaxArgs = 8;

// One row of the operator table.
struct GfxOperator {
  char name[4];
  int numArgs;  // n >= 0: exactly n operands (the last n are used); -n: at most n
  int tchk[gfxMaxArgs];
  void (GfxInterpreter::*handler)(Object args[], int numArgs);
};

class GfxInterpreter {
public:
  // Nested displays (forms, pattern cells, glyph procedures, appearances) deeper than
  // this are refused; it sits above the form limit so that 21 nested forms still run.
  static constexpr int maxNesting = 28;
  static constexpr int maxFormDepth = 20;
  // Tiling fills needing more cells than this are not run cell by cell: a little above
  // a letter page of 2 pt cells (121,176), where real files need a few thousand. A device
  // that draws graphics paints them in their average colour; the text is not looked for.
  static constexpr long long maxTilingCells = 125000;
  // Side in pixels of the small page one period is drawn on for its average colour.
  static constexpr int tilePeriodPixels = 128;
  // Bytes of content streams a page holds inflated at once; a stream past what is left
  // is read through its own decoder. Tests lower it.
  static size_t inflateBudget;
  // Painted paths captured on one page; past this they are still painted, not captured.
  // Real pages capture a few thousand.
  static constexpr size_t maxCapturedPaths = 20000;
  // Points one path may hold: what it takes to draw and record it grows with them.
  static constexpr size_t maxPathPoints = 500000;
  // Nested runs (forms, glyphs, appearances) on one page; past this they are refused,
  // so streams that fan out within the depth limit cannot run for hours.
  static constexpr int maxNestedRuns = 100000;
  // Tiling cells, and everything run inside them, have a page budget of their own, so
  // a finely stepped background does not starve the rest of the page.
  static constexpr long long maxCellRuns = maxTilingCells;

  // Page interpreter. cropBox may be null (no crop clip); resDict may be null. fontCacheA:
  // the document's fonts shared between pages, or null to make the fonts of this page.
  GfxInterpreter(XRef *xrefA, OutputDev *outA, int pageNum, Dict *resDict, double hDPI, double vDPI,
                 const PDFRectangle *box, const PDFRectangle *cropBox, int rotate,
                 GfxAbortCheckFunc abortCheckA = nullptr, void *abortCheckDataA = nullptr,
                 GfxFontCache *fontCacheA = nullptr);
  // Sub-page interpreter: 72 dpi, no rotation, no page start on the device.
  GfxInterpreter(XRef *xrefA, OutputDev *outA, Dict *resDict, const PDFRectangle *box,
                 const PDFRectangle *cropBox, GfxAbortCheckFunc abortCheckA = nullptr,
                 void *abortCheckDataA = nullptr);
  ~GfxInterpreter();
  GfxInterpreter(const GfxInterpreter &) = delete;
  GfxInterpreter &operator=(const GfxInterpreter &) = delete;

  // Runs contents: a stream or an array of streams ("Weird page contents" otherwise).
  void display(Object *contents, bool topLevel = true);

  // Draws an annotation appearance stream into the rectangle (default user space).
  void doAnnot(Object *str, double xMin, double yMin, double xMax, double yMax);

  void saveState();
  void restoreState();

  GfxGraphicsState *getState() { return state; }
  OutputDev *getOutputDev() { return out; }

private:
  friend struct GfxOperatorTable;

  //----- main loop
  void go(bool topLevel);
  void execOp(Object *cmd, Object args[], int numArgs);
  static const GfxOperator *findOp(const char *name);
  static bool checkArg(const Object *arg, int type);
  long long getPos();
  void classify(const Object &obj);
  // Runs a nested stream; refuses it past the nesting limit or when it is already
  // being drawn. ref identifies the stream (may be null).
  bool displayNested(Object *str, const Ref *ref);
  bool enterStream(const Object *str, const Ref *ref, std::pair<int, long long> *key);
  void leaveStream(const std::pair<int, long long> &key);

  //----- resources
  void pushResources(Dict *resDict);
  void popResources();
  std::shared_ptr<GfxFont> lookupFont(const char *tag);
  bool lookupXObject(const char *name, Object *obj);
  bool lookupXObjectNF(const char *name, Object *obj);
  Object lookupColorSpace(const char *name);
  std::unique_ptr<GfxPattern> lookupPattern(const char *name);
  std::unique_ptr<GfxShading> lookupShading(const char *name);
  bool mayShowText(bool fill, const char *name);
  Object inflateContents(const Object &contents, std::vector<std::shared_ptr<const std::string>> *held);
  std::shared_ptr<const std::string> inflated(Stream *str);
  bool lookupGState(const char *name, Object *obj);
  Object lookupProperties(const char *name);

  //----- graphics state operators
  void opSave(Object args[], int numArgs);
  void opRestore(Object args[], int numArgs);
  void opConcat(Object args[], int numArgs);
  void opSetDash(Object args[], int numArgs);
  void opSetFlat(Object args[], int numArgs);
  void opSetLineJoin(Object args[], int numArgs);
  void opSetLineCap(Object args[], int numArgs);
  void opSetMiterLimit(Object args[], int numArgs);
  void opSetLineWidth(Object args[], int numArgs);
  void opSetExtGState(Object args[], int numArgs);
  void opSetRenderingIntent(Object args[], int numArgs);

  //----- colour operators
  void opSetFillGray(Object args[], int numArgs);
  void opSetStrokeGray(Object args[], int numArgs);
  void opSetFillCMYKColor(Object args[], int numArgs);
  void opSetStrokeCMYKColor(Object args[], int numArgs);
  void opSetFillRGBColor(Object args[], int numArgs);
  void opSetStrokeRGBColor(Object args[], int numArgs);
  void opSetFillColorSpace(Object args[], int numArgs);
  void opSetStrokeColorSpace(Object args[], int numArgs);
  void opSetFillColor(Object args[], int numArgs);
  void opSetStrokeColor(Object args[], int numArgs);
  void opSetFillColorN(Object args[], int numArgs);
  void opSetStrokeColorN(Object args[], int numArgs);
  void setDeviceColor(bool fill, std::unique_ptr<GfxColorSpace> cs, Object args[], int n);
  void setColorSpaceOp(bool fill, Object args[]);
  void setColorN(bool fill, Object args[], int numArgs);

  //----- path construction and painting
  // True, reported once a path, when the current path holds maxPathPoints: what would
  // add to it is dropped.
  bool pathFull();
  void opMoveTo(Object args[], int numArgs);
  void opLineTo(Object args[], int numArgs);
  void opCurveTo(Object args[], int numArgs);
  void opCurveTo1(Object args[], int numArgs);
  void opCurveTo2(Object args[], int numArgs);
  void opRectangle(Object args[], int numArgs);
  void opClosePath(Object args[], int numArgs);
  void opEndPath(Object args[], int numArgs);
  void opStroke(Object args[], int numArgs);
  void opCloseStroke(Object args[], int numArgs);
  void opFill(Object args[], int numArgs);
  void opEOFill(Object args[], int numArgs);
  void opFillStroke(Object args[], int numArgs);
  void opCloseFillStroke(Object args[], int numArgs);
  void opEOFillStroke(Object args[], int numArgs);
  void opCloseEOFillStroke(Object args[], int numArgs);
  void opClip(Object args[], int numArgs);
  void opEOClip(Object args[], int numArgs);
  // fillRule: 0 none, 1 non-zero winding, 2 even-odd.
  void paintPath(int kind, bool closeFirst, int fillRule, bool strokeIt);
  void captureRecord(GfxPathRecord &record);
  void doEndPath();

  //----- shadings and patterns
  void opShFill(Object args[], int numArgs);
  void doPatternFill(bool eoFill);
  void doTilingPatternFill(GfxTilingPattern *tPat, bool eoFill);
  // Paints the pattern's path in the colour one period of the pattern shows on white
  // paper: for fills needing more cells than the page may run.
  void fillTilingAverage(GfxTilingPattern *tPat, const GfxPath &path, bool eoFill);
  // Draws one period of the pattern (every cell reaching into it) on a small page of the
  // paper grey and gives its average colour, each component 0..1; false when nothing
  // was drawn.
  bool drawTilingPeriod(GfxTilingPattern *tPat, unsigned char paperGrey, double average[3]);
  void doShadingPatternFill(GfxShadingPattern *sPat, bool eoFill);
  void doShading(GfxShading *shading);
  void doFunctionShFill(GfxFunctionShading *shading);
  void doFunctionShFill1(GfxFunctionShading *shading, double x0, double y0, double x1, double y1,
                         GfxColor *colors, int depth);
  void doAxialShFill(GfxAxialShading *shading);
  void doRadialShFill(GfxRadialShading *shading);
  void doGouraudTriangleShFill(GfxGouraudTriangleShading *shading);
  void gouraudFillTriangle(double x0, double y0, GfxColor *color0, double x1, double y1, GfxColor *color1,
                           double x2, double y2, GfxColor *color2, int nComps, int depth);
  void doPatchMeshShFill(GfxPatchMeshShading *shading);
  void fillPatch(const GfxPatch *patch, int nComps, int depth);
  void clipToRect(double xMin, double yMin, double xMax, double yMax);

  //----- text
  void opBeginText(Object args[], int numArgs);
  void opEndText(Object args[], int numArgs);
  void opSetCharSpacing(Object args[], int numArgs);
  void opSetFont(Object args[], int numArgs);
  void opSetTextLeading(Object args[], int numArgs);
  void opSetTextRender(Object args[], int numArgs);
  void opSetTextRise(Object args[], int numArgs);
  void opSetWordSpacing(Object args[], int numArgs);
  void opSetHorizScaling(Object args[], int numArgs);
  void opTextMove(Object args[], int numArgs);
  void opTextMoveSet(Object args[], int numArgs);
  void opSetTextMatrix(Object args[], int numArgs);
  void opTextNextLine(Object args[], int numArgs);
  void opShowText(Object args[], int numArgs);
  void opMoveShowText(Object args[], int numArgs);
  void opMoveSetShowText(Object args[], int numArgs);
  void opShowSpaceText(Object args[], int numArgs);
  void doShowText(const GooString *s);
  void doType3Text(const GooString *s);
  void textMoveTo(double tx, double ty);
  void updateFontIfChanged();

  //----- Type 3 glyph metrics
  void opSetCharWidth(Object args[], int numArgs);
  void opSetCacheDevice(Object args[], int numArgs);

  //----- XObjects, images, forms
  void opXObject(Object args[], int numArgs);
  void doImage(Object *ref, Stream *str, bool inlineImg);
  void doForm(Object *str, const Ref *ref);
  void doForm1(Object *str, Dict *resDict, const double *matrix, const double *bbox, const Ref *ref);
  void opBeginImage(Object args[], int numArgs);
  std::unique_ptr<Stream> buildImageStream(Object *dictHolder);
  void skipInlineImageData(Stream *str);
  void opImageData(Object args[], int numArgs);
  void opEndImage(Object args[], int numArgs);

  //----- compatibility and marked content
  void opBeginIgnoreUndef(Object args[], int numArgs);
  void opEndIgnoreUndef(Object args[], int numArgs);
  void opBeginMarkedContent(Object args[], int numArgs);
  void opEndMarkedContent(Object args[], int numArgs);
  void opMarkPoint(Object args[], int numArgs);

  static const GfxOperator opTab[];
  static const int numOps;

  XRef *xref;
  OutputDev *out;
  GfxFontCache *fontCache = nullptr;  // not owned
  bool subPage = false;
  GfxResourceScope *res = nullptr;  // innermost scope; the stack is owned
  int updateLevel = 0;
  GfxGraphicsState *state = nullptr;  // current state; owns the saved chain
  bool fontChanged = false;
  int clip = 0;  // pending clip: 0 none, 1 non-zero winding, 2 even-odd
  bool pathCut = false;  // the current path was found full and reported
  int ignoreUndef = 0;
  // Open marked-content spans, innermost last: true for one with replacement text.
  std::vector<bool> markedContent;
  // Spans below this index belong to the streams that run the current one: its EMC
  // cannot close them, and its own spans end with it.
  size_t markedContentFloor = 0;
  // Closes the spans from the given depth on.
  void endMarkedContentDownTo(size_t depth);
  double baseMatrix[6] = {1, 0, 0, 1, 0, 0};
  int formDepth = 0;
  Parser *parser = nullptr;
  GfxAbortCheckFunc abortCheck = nullptr;
  void *abortCheckData = nullptr;

  // "Q" never pops below this state: the state in force when the running stream began.
  GfxGraphicsState *stateFloor = nullptr;
  // Nesting of display() calls, and the streams being drawn (by object number, or by
  // stream address for streams without one).
  int displayDepth = 0;
  int nestedRuns = 0;  // nested runs started on this page outside tiling cells
  bool nestedRunsReported = false;
  int cellDepth = 0;        // tiling cells being run
  long long cellRuns = 0;   // runs started inside tiling cells on this page
  long long textShown = 0;  // strings shown and replacement texts begun so far
  bool cellRunsReported = false;
  int tileDepth = 0;  // periods of patterns being drawn to find their average colour
  // Average colours of the page's patterns drawn so far, by pattern stream, paint type and
  // the colour an uncoloured pattern was given; an empty entry paints nothing.
  std::map<std::vector<long long>, std::vector<double>> tileAverages;
  std::set<std::pair<int, long long>> activeStreams;
  // Content streams inflated whole on this page, by their data and filters: a stream
  // named several times is inflated once. inflatedBytes is what they hold.
  std::map<std::string, std::shared_ptr<const std::string>> inflatedStreams;
  size_t inflatedBytes = 0;
  // Fonts selected so far with their text maps (the font is kept alive with its entry).
  std::map<const GfxFont *, std::pair<std::shared_ptr<GfxFont>, std::shared_ptr<const FontTextMaps>>> fontMaps;
};

}  // namespace pdfcore
