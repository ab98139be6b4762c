// Path construction, painting with capture records, and clipping.
#include <poppler/Parser.h>

#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace pdfcore {

// Caps the current path at maxPathPoints. Once it is reached, path operators return early and the
// error is reported only once, until the count falls below the cap again and clears pathCut.
bool GfxInterpreter::pathFull() {
  if (state->getPath()->getNumPoints() < maxPathPoints) return pathCut = false;
  if (!pathCut) error(getPos(), "Path of more than %zu points: the rest of it is dropped", maxPathPoints);
  pathCut = true;
  return true;
}

void GfxInterpreter::opMoveTo(Object args[], int numArgs) {
  if (pathFull()) return;
  state->moveTo(args[0].getNum(), args[1].getNum());
}

void GfxInterpreter::opLineTo(Object args[], int numArgs) {
  if (pathFull()) return;
  // Drawing operators need a current point; without one, the operator is reported and skipped, and
  // the path is left unchanged.
  if (!state->getPath()->isCurPt()) {
    error(getPos(), "No current point in lineto");
    return;
  }
  state->lineTo(args[0].getNum(), args[1].getNum());
}

void GfxInterpreter::opCurveTo(Object args[], int numArgs) {
  if (pathFull()) return;
  if (!state->getPath()->isCurPt()) {
    error(getPos(), "No current point in curveto");
    return;
  }
  state->curveTo(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(), args[4].getNum(),
                 args[5].getNum());
}

void GfxInterpreter::opCurveTo1(Object args[], int numArgs) {
  if (pathFull()) return;
  if (!state->getPath()->isCurPt()) {
    error(getPos(), "No current point in curveto1");
    return;
  }
  // This form takes the current point as the first control point, so only the second control point
  // and the end point come from the operands.
  state->curveTo(state->getCurX(), state->getCurY(), args[0].getNum(), args[1].getNum(), args[2].getNum(),
                 args[3].getNum());
}

void GfxInterpreter::opCurveTo2(Object args[], int numArgs) {
  if (pathFull()) return;
  if (!state->getPath()->isCurPt()) {
    error(getPos(), "No current point in curveto2");
    return;
  }
  const double x3 = args[2].getNum(), y3 = args[3].getNum();
  // The last two operands serve as both the second control point and the end point.
  state->curveTo(args[0].getNum(), args[1].getNum(), x3, y3, x3, y3);
}

void GfxInterpreter::opRectangle(Object args[], int numArgs) {
  // pathFull is checked once on entry, so all five steps below run together and a rectangle is
  // never cut part way.
  if (pathFull()) return;
  const double x = args[0].getNum(), y = args[1].getNum(), w = args[2].getNum(), h = args[3].getNum();
  state->moveTo(x, y);
  state->lineTo(x + w, y);
  state->lineTo(x + w, y + h);
  state->lineTo(x, y + h);
  state->closePath();
  GfxPath *path = state->getPath();
  // Marks the subpath just closed as a rectangle for the device.
  if (path->isPath()) path->getSubpath(path->getNumSubpaths() - 1)->markRect();
}

void GfxInterpreter::opClosePath(Object args[], int numArgs) {
  if (!state->getPath()->isCurPt()) {
    error(getPos(), "No current point in closepath");
    return;
  }
  state->closePath();
}

void GfxInterpreter::opEndPath(Object args[], int numArgs) { doEndPath(); }

// kind numbers the eight painting operators 0 to 7 for state->pathKind; fillRule is 0 for no fill,
// 1 for non-zero winding and 2 for even-odd.
void GfxInterpreter::opStroke(Object args[], int numArgs) { paintPath(0, false, 0, true); }
void GfxInterpreter::opCloseStroke(Object args[], int numArgs) { paintPath(1, true, 0, true); }
void GfxInterpreter::opFill(Object args[], int numArgs) { paintPath(2, false, 1, false); }
void GfxInterpreter::opEOFill(Object args[], int numArgs) { paintPath(3, false, 2, false); }
void GfxInterpreter::opFillStroke(Object args[], int numArgs) { paintPath(4, false, 1, true); }
void GfxInterpreter::opCloseFillStroke(Object args[], int numArgs) { paintPath(5, true, 1, true); }
void GfxInterpreter::opEOFillStroke(Object args[], int numArgs) { paintPath(6, false, 2, true); }
void GfxInterpreter::opCloseEOFillStroke(Object args[], int numArgs) { paintPath(7, true, 2, true); }

// The clip operators only mark a pending clip (1 non-zero, 2 even-odd); doEndPath applies it after
// the next painting or end-path operator.
void GfxInterpreter::opClip(Object args[], int numArgs) { clip = 1; }
void GfxInterpreter::opEOClip(Object args[], int numArgs) { clip = 2; }

void GfxInterpreter::paintPath(int kind, bool closeFirst, int fillRule, bool strokeIt) {
  GfxPath *path = state->getPath();
  // With no segments, a lone current point still goes through doEndPath, so a pending clip applies
  // and the path clears; with no current point either, the method returns and the clip mark stays.
  if (!path->isPath()) {
    if (path->isCurPt()) doEndPath();
    return;
  }
  if (closeFirst) state->closePath();
  state->pathKind = kind;
  if (fillRule != 0) {
    GfxColorSpace *cs = state->getFillColorSpace();
    // Only the fill checks for a pattern colour space; the stroke below always goes straight to
    // the device.
    if (cs && cs->getMode() == csPattern) {
      doPatternFill(fillRule == 2);
    } else {
      GfxPathRecord record;
      if (fillRule == 2)
        out->eoFillAndRecord(state, &record);
      else
        out->fillAndRecord(state, &record);
      captureRecord(record);
    }
  }
  if (strokeIt) {
    GfxPathRecord record;
    out->strokeAndRecord(state, &record);
    captureRecord(record);
  }
  // Ends the path after painting, so a clip marked before the paint takes effect from the path
  // that was just painted.
  doEndPath();
}

// Keeps the record when the running operator paints for capture (the device may have
// declined it by clearing capturePaint, or found it clipped away) and the device captures.
void GfxInterpreter::captureRecord(GfxPathRecord &record) {
  if (!globalSettings || !state->capturePaint || !out->captureGraphics || record.clippedAway) return;
  // Records beyond maxCapturedPaths are dropped. Order numbers come from a counter that advances
  // only when a record is kept, so they run without gaps.
  if (globalSettings->capturedPaths.size() >= maxCapturedPaths) return;
  record.order = globalSettings->captureCounter;
  globalSettings->capturedPaths.push_back(std::move(record));
  ++globalSettings->captureCounter;
}

void GfxInterpreter::doEndPath() {
  if (state->getPath()->isCurPt() && clip != 0) {
    // The state's clip is updated before the device is told, so the device reads the new clip from
    // state.
    state->clip();
    if (clip == 1)
      out->clip(state);
    else
      out->eoClip(state);
  }
  // Reset at every path end, so a clip mark does not carry over to the next path.
  clip = 0;
  state->clearPath();
}

}  // namespace pdfcore
