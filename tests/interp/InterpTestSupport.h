// A device that logs what the interpreter asks of it, and helpers that run a
// hand-written PDF page through the interpreter.
#pragma once

#include <poppler/Annot.h>
#include <poppler/GfxFont.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace interptest {

// One logged device call. v holds only the numbers the logging override picks, in its own order,
// so its meaning depends on name: drawChar logs x, y, dx, dy, code, nBytes, and clip logs the clip
// box.
struct Call {
  std::string name;
  std::vector<double> v;  // numbers that matter for the call
  std::string text;       // text of drawChar, string of drawString, ...
};

// Logs calls; fills capture records the way a raster device would (kind from the
// state's pathKind, shading kind from inShadingFill).
class RecordingDev : public pdfcore::OutputDev {
public:
  // Each flag here is returned unchanged by its query override, so a test sets it before running
  // the page to steer how the interpreter treats Type 3 glyphs, text and non-text content.
  bool type3 = true;        // interpretType3Chars
  bool drawChars = true;    // useDrawChar
  bool nonText = true;      // needNonText
  bool graphics = true;     // needGraphics
  // strokeAndRecord logs first and only then zeroes capturePaint, so the logged entry still shows
  // the interpreter's value. The Painting tests expect no capture record to remain for a declined
  // stroke.
  bool declineStrokes = false;  // clear capturePaint in strokeAndRecord
  // Only updates of line width, dash, fill and stroke colour, fill colour space, fill opacity and
  // overprint obey this flag. CTM, blend mode, font and text shift updates are always logged.
  bool logUpdates = false;  // also log colour and state updates
  // Every call in arrival order. count, first and all scan it, and tests index from its back to
  // skip updates logged before the content ran.
  std::vector<Call> calls;
  // Points of the path handed to the last recording call: x, y, curve flag.
  std::vector<std::vector<double>> lastPath;
  // One entry per recording call, in order, whereas lastPath keeps only the latest path. A path
  // cut at its bound followed by a two-point path yields {maxPathPoints, 2}.
  std::vector<size_t> pathSizes;  // points of each path handed to a recording call
  std::string lastRects;          // per subpath of the last path: 'r' drawn by "re", else '-'

  // An upside-down device puts y = 0 at the page top, so on a 792 pt page the rectangle 0 0 10 10
  // clips to 0 782 10 792.
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return drawChars; }
  bool interpretType3Chars() override { return type3; }
  bool needNonText() override { return nonText; }
  bool needGraphics() override { return graphics; }

  void add(const std::string &n, std::vector<double> v = {}, std::string t = std::string()) {
    calls.push_back({n, std::move(v), std::move(t)});
  }
  // Each match adds the bool comparison as 1, so a name never logged counts 0.
  int count(const std::string &n) const {
    int c = 0;
    for (const Call &call : calls) c += call.name == n;
    return c;
  }
  // Pointers from first and all point into calls. They dangle if a later add makes the vector
  // reallocate, so read them only after the run has finished.
  const Call *first(const std::string &n) const {
    for (const Call &call : calls)
      if (call.name == n) return &call;
    return nullptr;
  }
  // Gives an empty vector when no call matches; the same pointer rule as first applies.
  std::vector<const Call *> all(const std::string &n) const {
    std::vector<const Call *> r;
    for (const Call &call : calls)
      if (call.name == n) r.push_back(&call);
    return r;
  }

  void startPage(int pageNum, pdfcore::GfxGraphicsState *) override { add("startPage", {double(pageNum)}); }
  void endPage() override { add("endPage"); }
  void saveState(pdfcore::GfxGraphicsState *) override { add("saveState"); }
  void restoreState(pdfcore::GfxGraphicsState *) override { add("restoreState"); }
  // All six CTM entries are logged exactly as given, in a, b, c, d, e, f order.
  void updateCTM(pdfcore::GfxGraphicsState *, double a, double b, double c, double d, double e, double f) override {
    add("updateCTM", {a, b, c, d, e, f});
  }
  void updateLineWidth(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) add("updateLineWidth", {s->getLineWidth()});
  }
  void updateLineDash(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) add("updateLineDash", {double(s->getLineDashLength()), s->getLineDashStart()});
  }
  // Always logs four components, whatever the space's component count. Tests read 65536 as 1.0, so
  // 0.5 logs as 32768.
  void updateFillColor(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) {
      std::vector<double> v;
      for (int i = 0; i < 4; ++i) v.push_back(s->getFillColor()->c[i]);
      add("updateFillColor", v);
    }
  }
  void updateFillColorSpace(pdfcore::GfxGraphicsState *s) override {
    // getMode is logged as a number, and OperatorTest compares it with csDeviceGray, csDeviceRGB
    // and csDeviceCMYK.
    if (logUpdates) add("updateFillColorSpace", {double(s->getFillColorSpace()->getMode())});
  }
  void updateStrokeColor(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) {
      std::vector<double> v;
      for (int i = 0; i < 4; ++i) v.push_back(s->getStrokeColor()->c[i]);
      add("updateStrokeColor", v);
    }
  }
  // Logged regardless of logUpdates. The ExtGState test reads 1 for Multiply and 2 for Screen.
  void updateBlendMode(pdfcore::GfxGraphicsState *s) override { add("updateBlendMode", {double(s->getBlendMode())}); }
  void updateFillOpacity(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) add("updateFillOpacity", {s->getFillOpacity()});
  }
  void updateFillOverprint(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) add("updateFillOverprint", {double(s->getFillOverprint())});
  }
  void updateStrokeOverprint(pdfcore::GfxGraphicsState *s) override {
    if (logUpdates) add("updateStrokeOverprint", {double(s->getStrokeOverprint())});
  }
  void updateFont(pdfcore::GfxGraphicsState *) override { add("updateFont"); }
  void updateTextShift(pdfcore::GfxGraphicsState *, double shift) override { add("updateTextShift", {shift}); }

  void stroke(pdfcore::GfxGraphicsState *) override { add("stroke"); }
  // Only the first fill component is logged with the call.
  void fill(pdfcore::GfxGraphicsState *s) override { add("fill", {double(s->getFillColor()->c[0])}); }
  void eoFill(pdfcore::GfxGraphicsState *) override { add("eoFill"); }
  // Shared by the three recording overrides. It fills the capture record r in place and rebuilds
  // lastPath and lastRects from the state's current path. It then logs pathKind, capturePaint, the
  // number of re subpaths and inShadingFill as v[0] to v[3].
  void record(pdfcore::GfxGraphicsState *s, pdfcore::GfxPathRecord *r, const char *name) {
    r->kind = s->pathKind;
    // A shadingKind of 3 that is already set is kept; any other value becomes 1 inside a shading
    // fill and 0 otherwise.
    if (r->shadingKind != 3) r->shadingKind = s->inShadingFill ? 1 : 0;
    r->lineWidth = s->getLineWidth();
    lastPath.clear();
    lastRects.clear();
    const pdfcore::GfxPath *p = s->getPath();
    // Adds one character per subpath, so "0 0 10 10 re 20 20 m 30 30 l f" gives "r-". The points
    // of all subpaths are concatenated with their curve flags.
    for (int i = 0; i < p->getNumSubpaths(); ++i) {
      const pdfcore::GfxSubpath *sp = p->getSubpath(i);
      lastRects += sp->isRect() ? 'r' : '-';
      for (int j = 0; j < sp->getNumPoints(); ++j) lastPath.push_back({sp->getX(j), sp->getY(j), double(sp->getCurve(j))});
    }
    // Counts points across every subpath. Three points built by m and l give 3, or 4 once a
    // closing operator has returned to the start.
    pathSizes.push_back(lastPath.size());
    add(name, {double(s->pathKind), double(s->capturePaint), double(std::count(lastRects.begin(), lastRects.end(), 'r')),
               double(s->inShadingFill)});
  }
  void strokeAndRecord(pdfcore::GfxGraphicsState *s, pdfcore::GfxPathRecord *r) override {
    record(s, r, "strokeAndRecord");
    if (declineStrokes) s->capturePaint = 0;
  }
  void fillAndRecord(pdfcore::GfxGraphicsState *s, pdfcore::GfxPathRecord *r) override {
    record(s, r, "fillAndRecord");
  }
  void eoFillAndRecord(pdfcore::GfxGraphicsState *s, pdfcore::GfxPathRecord *r) override {
    record(s, r, "eoFillAndRecord");
  }
  // Logs the clip bounding box after the interpreter has narrowed it. On the test pages the first
  // clip is the crop box, 0 0 612 792.
  void clip(pdfcore::GfxGraphicsState *s) override {
    double a, b, c, d;
    s->getClipBBox(&a, &b, &c, &d);
    add("clip", {a, b, c, d});
  }
  void eoClip(pdfcore::GfxGraphicsState *) override { add("eoClip"); }

  void beginStringOp(pdfcore::GfxGraphicsState *) override { add("beginStringOp"); }
  void endStringOp(pdfcore::GfxGraphicsState *) override { add("endStringOp"); }
  void drawChar(pdfcore::GfxGraphicsState *, double x, double y, double dx, double dy, double ox, double oy,
                CharCode code, int nBytes, const Unicode *u, int uLen) override {
    std::string t;
    // Appends each Unicode value of the character, with code points of 128 and up as '?', so tests
    // compare plain ASCII strings such as "Hello".
    for (int i = 0; i < uLen; ++i) t += u[i] < 128 ? char(u[i]) : '?';
    add("drawChar", {x, y, dx, dy, double(code), double(nBytes)}, t);
  }
  void drawString(pdfcore::GfxGraphicsState *, const GooString *s) override { add("drawString", {}, s->toStr()); }
  bool beginType3Char(pdfcore::GfxGraphicsState *s, double x, double y, double dx, double dy, CharCode code,
                      const Unicode *, int) override {
    // Logs only the CTM's scale entries m[0] and m[3] and its translation m[4] and m[5]; b and c
    // are left out.
    const double *m = s->getCTM();
    add("beginType3Char", {x, y, dx, dy, double(code), m[0], m[3], m[4], m[5]});
    return false;
  }
  void endType3Char(pdfcore::GfxGraphicsState *) override { add("endType3Char"); }
  void type3D0(pdfcore::GfxGraphicsState *, double wx, double wy) override { add("type3D0", {wx, wy}); }

  void drawImageMask(pdfcore::GfxGraphicsState *s, Object *ref, Stream *str, int w, int h, bool invert,
                     bool inlineImg) override {
    add("drawImageMask", {double(w), double(h), double(invert), double(inlineImg)});
    // Logs the call, then hands the stream to the base OutputDev handler, so that default handling
    // still takes place.
    OutputDev::drawImageMask(s, ref, str, w, h, invert, inlineImg);
  }
  void drawImage(pdfcore::GfxGraphicsState *s, Object *ref, Stream *str, int w, int h,
                 pdfcore::GfxImageColorMap *map, const int *maskColors, bool inlineImg) override {
    // v[5] is 1 only when ref is non-null and is an indirect reference. v[3] tells whether mask
    // colours came with the image.
    add("drawImage", {double(w), double(h), double(map->getNumPixelComps()), double(maskColors != nullptr),
                      double(inlineImg), double(ref && ref->isRef())});
    OutputDev::drawImage(s, ref, str, w, h, map, maskColors, inlineImg);
  }
  void drawMaskedImage(pdfcore::GfxGraphicsState *, Object *, Stream *, int w, int h, pdfcore::GfxImageColorMap *,
                       Stream *, int mw, int mh, bool invert) override {
    // Unlike drawImage and drawImageMask, the two masked-image overrides only log and never call
    // the base class.
    add("drawMaskedImage", {double(w), double(h), double(mw), double(mh), double(invert)});
  }
  void drawSoftMaskedImage(pdfcore::GfxGraphicsState *, Object *, Stream *, int w, int h,
                           pdfcore::GfxImageColorMap *, Stream *, int mw, int mh,
                           pdfcore::GfxImageColorMap *) override {
    add("drawSoftMaskedImage", {double(w), double(h), double(mw), double(mh)});
  }
};

// A settings object published for the duration of a test, with capture counters.
struct SettingsScope {
  // Built with a null argument. Its capturedPaths and captureCounter collect what the interpreter
  // records while the scope is published.
  pdfcore::GlobalSettings settings{nullptr};
  SettingsScope() { pdfcore::globalSettings = &settings; }
  // Resets the global to null rather than to any earlier pointer, so a scope that ends inside
  // another leaves the outer one unpublished.
  ~SettingsScope() { pdfcore::globalSettings = nullptr; }
};

// A PDF opened from bytes (written to a temporary file).
class TestDoc {
public:
  // Writes the bytes to t.pdf inside this object's own temporary directory, then opens that file.
  // Both constructors call initPdfLibrary before a PDFDoc is made.
  explicit TestDoc(const std::string &bytes) {
    pdfcore::initPdfLibrary();
    path_ = dir_.file("t.pdf");
    testsupport::writeFile(path_, bytes);
    doc_ = std::make_unique<PDFDoc>(std::make_unique<GooString>(path_));
  }
  // The unnamed bool only selects this overload. The path is opened in place and nothing is
  // written, though dir_ is still created.
  explicit TestDoc(const std::string &path, bool) {
    pdfcore::initPdfLibrary();
    doc_ = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
  }
  PDFDoc *doc() { return doc_.get(); }
  // Both constructors set doc_, so ok never dereferences null.
  bool ok() const { return doc_->isOk(); }

  // Runs page n on the device as the document object does: contents bracketed by
  // saveState/restoreState, then the annotation appearances.
  void run(pdfcore::OutputDev *dev, int n = 1, double dpi = 72, bool annots = true) {
    // A missing page returns before the interpreter is built, so nothing at all reaches the
    // device.
    Page *page = doc_->getPage(n);
    if (!page) return;
    Object contents = page->getContents();
    const PDFRectangle *crop = page->getCropBox();
    // The same dpi serves both axes. The corpus tests pass 100; the default is 72.
    pdfcore::GfxInterpreter gfx(doc_->getXRef(), dev, n, page->getResourceDict(), dpi, dpi, page->getMediaBox(),
                                crop, page->getRotate());
    // The explicit save and restore around display form the page bracket. OperatorTest checks that
    // the device's saveState and restoreState counts still match despite stray or missing Q
    // operators.
    gfx.saveState();
    gfx.display(&contents);
    gfx.restoreState();
    if (!annots) return;
    Annots *list = page->getAnnots();
    if (!list) return;
    // Annotations run on the same interpreter after the contents' restore. Appearances that are
    // not streams are skipped, and each one is placed at the x1, y1, x2, y2 corners of its Rect.
    for (Annot *a : list->getAnnots()) {
      Object ap = a->getAppearance();
      if (!ap.isStream()) continue;
      const PDFRectangle &r = a->getRect();
      gfx.doAnnot(&ap, r.x1, r.y1, r.x2, r.y2);
    }
  }

private:
  // Declared first, so it is built before path_ is used. It is destroyed last, after doc_ has
  // released the file inside it.
  testsupport::TempDir dir_;
  std::string path_;
  std::unique_ptr<PDFDoc> doc_;
};

// A one-page PDF with the content and resources given, plus extra objects.
inline std::string onePage(const std::string &content, const std::string &resources = "<< >>",
                           const std::vector<std::string> &extra = {}, const std::string &pageExtra = "") {
  // Builds a single-page document from one TestPage. The shown tests refer to the first object in
  // extra as 5 0 R.
  testsupport::TestPage pageDesc;
  pageDesc.content = content;
  pageDesc.resources = resources;
  pageDesc.extra = pageExtra;
  return testsupport::buildPdf({pageDesc}, extra);
}

// A stream object body.
inline std::string streamObj(const std::string &dictEntries, const std::string &data) {
  // /Length is the exact data size and does not count the newline before endstream, so "x" gives
  // /Length 1 and Flate output keeps its true length.
  return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Runs a page and returns what was reported on standard error.
inline std::string runCapturing(TestDoc &doc, pdfcore::OutputDev *dev, int n = 1) {
  // Turns quiet mode off first, so messages reach stderr even if an earlier test left it on, and
  // it stays off afterwards. stderr is captured only around the page run.
  pdfcore::setErrQuiet(false);
  testing::internal::CaptureStderr();
  doc.run(dev, n);
  return testing::internal::GetCapturedStderr();
}

}  // namespace interptest
