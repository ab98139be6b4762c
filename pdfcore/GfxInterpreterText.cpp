// Text objects, text state, text showing and Type 3 glyph procedures.
#include <cmath>

#include <poppler/GfxFont.h>
#include <poppler/Parser.h>
#include <poppler/goo/GooString.h>

#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/GfxInterpreterFonts.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace pdfcore {

// Every text-position change in this file goes through this wrapper, so the state's line start and
// current point move together.
void GfxInterpreter::textMoveTo(double tx, double ty) { state->textMoveTo(tx, ty); }

// Resets the text matrix to the identity and both the line start and the current point to the
// origin. The device gets the new matrix and position at once, but the font only at the next show
// operator.
void GfxInterpreter::opBeginText(Object args[], int numArgs) {
  state->setTextMat(1, 0, 0, 1, 0, 0);
  textMoveTo(0, 0);
  out->updateTextMat(state);
  out->updateTextPos(state);
  // Deferred. updateFontIfChanged pushes the font to the device only when a show operator runs.
  fontChanged = true;
}

void GfxInterpreter::opEndText(Object args[], int numArgs) { out->endTextObject(state); }

void GfxInterpreter::opSetCharSpacing(Object args[], int numArgs) {
  state->setCharSpace(args[0].getNum());
  out->updateCharSpace(state);
}

// If the name does not resolve, the state keeps its previous font and size. args[1] becomes the
// font size.
void GfxInterpreter::opSetFont(Object args[], int numArgs) {
  std::shared_ptr<GfxFont> font = lookupFont(args[0].getName());
  if (!font) return;
  state->setFont(std::move(font), args[1].getNum());
  fontChanged = true;
}

// The device is not told here. The leading is only read by T*, ' and " through getLeading.
void GfxInterpreter::opSetTextLeading(Object args[], int numArgs) { state->setLeading(args[0].getNum()); }

void GfxInterpreter::opSetTextRender(Object args[], int numArgs) {
  state->setRender(args[0].getInt());
  out->updateRender(state);
}

void GfxInterpreter::opSetTextRise(Object args[], int numArgs) {
  state->setRise(args[0].getNum());
  out->updateRise(state);
}

// Besides telling the device, the font is flagged for resending at the next show.
void GfxInterpreter::opSetWordSpacing(Object args[], int numArgs) {
  state->setWordSpace(args[0].getNum());
  out->updateWordSpace(state);
  fontChanged = true;
}

void GfxInterpreter::opSetHorizScaling(Object args[], int numArgs) {
  // The operand is a percentage, so 100 is stored as a scale of 1.0 and 50 as 0.5.
  state->setHorizScaling(0.01 * args[0].getNum());
  out->updateHorizScaling(state);
  fontChanged = true;
}

// The offset is taken from the start of the current line, not from the current point left after a
// show.
void GfxInterpreter::opTextMove(Object args[], int numArgs) {
  textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + args[1].getNum());
  out->updateTextPos(state);
}

// Leading becomes the negated y offset. For example, "0 -14" sets leading 14, so a later T* also
// moves down by 14.
void GfxInterpreter::opTextMoveSet(Object args[], int numArgs) {
  const double ty = args[1].getNum();
  state->setLeading(-ty);
  textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + ty);
  out->updateTextPos(state);
}

void GfxInterpreter::opSetTextMatrix(Object args[], int numArgs) {
  state->setTextMat(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(), args[4].getNum(),
                    args[5].getNum());
  textMoveTo(0, 0);
  out->updateTextMat(state);
  out->updateTextPos(state);
  fontChanged = true;
}

// Moves to the next line: same line x, and y lowered by the leading.
void GfxInterpreter::opTextNextLine(Object args[], int numArgs) {
  textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateTextPos(state);
}

// Called before every show operator, so the device sees one font update per batch of font, size,
// spacing or matrix changes.
void GfxInterpreter::updateFontIfChanged() {
  if (fontChanged) {
    out->updateFont(state);
    fontChanged = false;
  }
}

void GfxInterpreter::opShowText(Object args[], int numArgs) {
  // With no font nothing is drawn and the text position stays unchanged.
  if (!state->getFont()) {
    error(getPos(), "No font in show");
    return;
  }
  updateFontIfChanged();
  out->beginStringOp(state);
  doShowText(args[0].getString());
  out->endStringOp(state);
}

void GfxInterpreter::opMoveShowText(Object args[], int numArgs) {
  if (!state->getFont()) {
    error(getPos(), "No font in move/show");
    return;
  }
  // The font is pushed before the line move, and the new position reaches the device before
  // beginStringOp.
  updateFontIfChanged();
  textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateTextPos(state);
  out->beginStringOp(state);
  doShowText(args[0].getString());
  out->endStringOp(state);
}

void GfxInterpreter::opMoveSetShowText(Object args[], int numArgs) {
  if (!state->getFont()) {
    error(getPos(), "No font in move/set/show");
    return;
  }
  updateFontIfChanged();
  // Word spacing comes from args[0] and character spacing from args[1]. Both are set before the
  // line move, and the string is args[2].
  state->setWordSpace(args[0].getNum());
  state->setCharSpace(args[1].getNum());
  textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateWordSpace(state);
  out->updateCharSpace(state);
  out->updateTextPos(state);
  out->beginStringOp(state);
  doShowText(args[2].getString());
  out->endStringOp(state);
}

void GfxInterpreter::opShowSpaceText(Object args[], int numArgs) {
  if (!state->getFont()) {
    error(getPos(), "No font in show/space");
    return;
  }
  updateFontIfChanged();
  out->beginStringOp(state);
  // The writing mode is read once, from the font current when the operator starts.
  const int wMode = state->getFont()->getWMode();
  Object &arr = args[0];
  for (int i = 0; i < arr.arrayGetLength(); ++i) {
    Object elem = arr.arrayGet(i);
    if (elem.isNum()) {
      // Numbers are in thousandths of text space and are subtracted. For example, -250 at font
      // size 12 gives d = 250 × 0.001 × 12 = 3, a shift of +3 along x, or along y in vertical
      // mode. The absolute font size keeps the direction independent of a negative size.
      const double d = -elem.getNum() * 0.001 * std::fabs(state->getFontSize());
      if (wMode)
        state->textShift(0, d);
      else
        state->textShift(d, 0);
      // The device receives the raw array number, not the scaled shift.
      out->updateTextShift(state, elem.getNum());
    } else if (elem.isString()) {
      doShowText(elem.getString());
    } else {
      error(getPos(), "Element of show/space array must be number or string");
    }
    // A glyph procedure may have replaced the font; stop when none is left.
    if (!state->getFont()) break;
  }
  out->endStringOp(state);
}

namespace {

// One character of a string, with its text copied out of the font's storage.
struct NextChar {
  // n is clamped to 1..len for any non-empty input, so loops over a string always advance and stop
  // exactly at its end.
  int n = 0;  // bytes used, 0 at the end
  CharCode code = 0;
  // Holds up to CharToUnicodeMap::maxValues values filled by gfxCharText; uLen counts how many are
  // valid.
  unsigned int u[CharToUnicodeMap::maxValues];
  int uLen = 0;
  // dx/dy are the glyph advance and ox/oy the origin offset as the font reports them, before
  // callers scale them by the font size.
  double dx = 0, dy = 0, ox = 0, oy = 0;
};

NextChar nextChar(const GfxFont *font, const FontTextMaps *maps, const char *p, int len) {
  NextChar c;
  if (len <= 0) return c;
  const Unicode *u = nullptr;
  int uLen = 0;
  int n = font->getNextChar(p, len, &c.code, &u, &uLen, &c.dx, &c.dy, &c.ox, &c.oy);
  // A reported length below 1 or beyond the remaining bytes is clamped, so a bad font cannot stall
  // or overrun the caller's loop.
  if (n < 1) n = 1;
  if (n > len) n = len;
  c.n = n;
  // When the font gives no Unicode text (u null), a length of 0 is passed, leaving gfxCharText to
  // use only the maps.
  c.uLen = gfxCharText(maps, c.code, u, u ? uLen : 0, c.u, CharToUnicodeMap::maxValues);
  // Non-finite advances become 0, so the current point stays finite.
  if (!std::isfinite(c.dx)) c.dx = 0;
  if (!std::isfinite(c.dy)) c.dy = 0;
  return c;
}

}  // namespace

// There are three paths. Type 3 glyph procedures run when the device asks to interpret them.
// Otherwise each character goes to drawChar, or the whole string goes to drawString with its
// summed advance. Every path moves the current point by the string's total advance.
void GfxInterpreter::doShowText(const GooString *s) {
  std::shared_ptr<GfxFont> fontHold = state->getFont();  // the state may change below
  GfxFont *font = fontHold.get();
  const int wMode = font->getWMode();
  const FontTextMaps *maps = nullptr;
  auto fm = fontMaps.find(font);
  // The extra text maps are keyed by the font pointer; maps stays null when the font has none.
  if (fm != fontMaps.end()) maps = fm->second.second.get();

  if (out->useDrawChar()) out->beginString(state, s);

  const char *p = s->c_str();
  int len = s->getLength();
  if (font->getType() == fontType3 && out->interpretType3Chars()) {
    doType3Text(s);
  } else if (out->useDrawChar()) {
    double riseX, riseY;
    // The rise is converted once per string. It offsets each glyph's drawing position but is never
    // added to the advance.
    state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
    while (len > 0) {
      NextChar c = nextChar(font, maps, p, len);
      double dx = c.dx, dy = c.dy;
      // In vertical mode, character and word spacing add to dy and horizontal scaling is not
      // applied. In horizontal mode the spacing is added before scaling. For example, width 0.5 at
      // size 10 with Tc 1 and Tw 2 on a one-byte space gives (5 + 1 + 2) × Th.
      if (wMode) {
        dx *= state->getFontSize();
        dy = dy * state->getFontSize() + state->getCharSpace();
        // Word spacing applies only to a single-byte code equal to the space character.
        if (c.n == 1 && *p == ' ') dy += state->getWordSpace();
      } else {
        dx = dx * state->getFontSize() + state->getCharSpace();
        if (c.n == 1 && *p == ' ') dx += state->getWordSpace();
        dx *= state->getHorizScaling();
        dy *= state->getFontSize();
      }
      double tdx, tdy, tox, toy;
      state->textTransformDelta(dx, dy, &tdx, &tdy);
      state->textTransformDelta(c.ox * state->getFontSize(), c.oy * state->getFontSize(), &tox, &toy);
      out->drawChar(state, state->getCurX() + riseX, state->getCurY() + riseY, tdx, tdy, tox, toy, c.code, c.n,
                    c.u, c.uLen);
      // The advance is applied after drawChar, so the device sees the glyph's starting point.
      state->shift(tdx, tdy);
      p += c.n;
      len -= c.n;
    }
  } else {
    // Example: three characters, one of them a one-byte space, give dx = (sum of widths) × size +
    // 3 × Tc + 1 × Tw, then × Th.
    double dx = 0, dy = 0;
    int nChars = 0, nSpaces = 0;
    while (len > 0) {
      NextChar c = nextChar(font, maps, p, len);
      dx += c.dx;
      dy += c.dy;
      if (c.n == 1 && *p == ' ') ++nSpaces;
      ++nChars;
      p += c.n;
      len -= c.n;
    }
    if (wMode) {
      dx *= state->getFontSize();
      dy = dy * state->getFontSize() + nChars * state->getCharSpace() + nSpaces * state->getWordSpace();
    } else {
      dx = dx * state->getFontSize() + nChars * state->getCharSpace() + nSpaces * state->getWordSpace();
      dx *= state->getHorizScaling();
      dy *= state->getFontSize();
    }
    double tdx, tdy;
    state->textTransformDelta(dx, dy, &tdx, &tdy);
    // drawString is called before the shift, so the device receives the string's start position.
    out->drawString(state, s);
    state->shift(tdx, tdy);
  }

  if (out->useDrawChar()) out->endString(state);
  // Progress weight is 10 per byte of the string, whatever path drew it.
  updateLevel += 10 * s->getLength();
  ++textShown;
}

void GfxInterpreter::doType3Text(const GooString *s) {
  std::shared_ptr<GfxFont> fontHold = state->getFont();
  // Reached only from doShowText after the font type was checked as fontType3.
  Gfx8BitFont *font = static_cast<Gfx8BitFont *>(fontHold.get());
  const FontTextMaps *maps = nullptr;
  auto fm = fontMaps.find(font);
  if (fm != fontMaps.end()) maps = fm->second.second.get();

  const double *ctm = state->getCTM();
  const double *tm = state->getTextMat();
  const double *fmat = font->getFontMatrix();
  double m[4], g[4];
  // m is the linear part of text matrix × CTM. g is font matrix × m, scaled by the font size, with
  // its a and c entries also scaled horizontally. Each glyph's CTM is g, translated to the glyph
  // origin in device space.
  m[0] = tm[0] * ctm[0] + tm[1] * ctm[2];
  m[1] = tm[0] * ctm[1] + tm[1] * ctm[3];
  m[2] = tm[2] * ctm[0] + tm[3] * ctm[2];
  m[3] = tm[2] * ctm[1] + tm[3] * ctm[3];
  g[0] = fmat[0] * m[0] + fmat[1] * m[2];
  g[1] = fmat[0] * m[1] + fmat[1] * m[3];
  g[2] = fmat[2] * m[0] + fmat[3] * m[2];
  g[3] = fmat[2] * m[1] + fmat[3] * m[3];
  for (double &v : g) v *= state->getFontSize();
  g[0] *= state->getHorizScaling();
  g[2] *= state->getHorizScaling();
  double riseX, riseY;
  state->textTransformDelta(0, state->getRise(), &riseX, &riseY);

  // The position is tracked locally because saveState/restoreState and the glyph procedure can
  // alter the state's current point. After each glyph the state is set from curX/curY, and its
  // line start is put back to lineX/lineY.
  double curX = state->getCurX(), curY = state->getCurY();
  const double lineX = state->getLineX(), lineY = state->getLineY();
  // Running a glyph procedure can replace the parser, so the original one is put back after the
  // loop.
  Parser *oldParser = parser;
  const char *p = s->c_str();
  int len = s->getLength();
  while (len > 0) {
    NextChar c = nextChar(font, maps, p, len);
    double dx = c.dx * state->getFontSize() + state->getCharSpace();
    if (c.n == 1 && *p == ' ') dx += state->getWordSpace();
    dx *= state->getHorizScaling();
    const double dy = c.dy * state->getFontSize();
    double tdx, tdy;
    state->textTransformDelta(dx, dy, &tdx, &tdy);
    double x, y;
    state->transform(curX + riseX, curY + riseY, &x, &y);
    // Saving before the glyph CTM is set lets restoreState undo both that CTM and anything the
    // procedure changed.
    saveState();
    state->setCTM(g[0], g[1], g[2], g[3], x, y);
    // A true result means the device dealt with the glyph itself, so no procedure runs.
    if (!out->beginType3Char(state, curX + riseX, curY + riseY, tdx, tdy, c.code, c.u, c.uLen)) {
      Object charProc, charProcRef;
      // Codes of 256 or more have no CharProc lookup, so charProc stays null and the error below
      // is reported.
      if (c.code < 256) {
        charProcRef = font->getCharProcNF(static_cast<int>(c.code));
        charProc = font->getCharProc(static_cast<int>(c.code));
      }
      Dict *resDict = font->getResources();
      // Resources are pushed only if the font has them; the pop below mirrors this test.
      if (resDict) pushResources(resDict);
      if (charProc.isStream()) {
        Ref ref = charProcRef.isRef() ? charProcRef.getRef() : Ref::INVALID();
        displayNested(&charProc, charProcRef.isRef() ? &ref : nullptr);
      } else {
        error(getPos(), "Missing or bad Type3 CharProc entry");
      }
      out->endType3Char(state);
      if (resDict) popResources();
    }
    restoreState();
    curX += tdx;
    curY += tdy;
    state->moveTo(curX, curY);
    state->textSetPos(lineX, lineY);
    p += c.n;
    len -= c.n;
  }
  parser = oldParser;
}

void GfxInterpreter::opSetCharWidth(Object args[], int numArgs) {
  // The d0 operands, as the glyph width, go straight to the device.
  out->type3D0(state, args[0].getNum(), args[1].getNum());
}

void GfxInterpreter::opSetCacheDevice(Object args[], int numArgs) {
  // The d1 operands, as the glyph width followed by a bounding box, go straight to the device.
  out->type3D1(state, args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(), args[4].getNum(),
               args[5].getNum());
}

}  // namespace pdfcore
