// The interpreter object, its operator table, the main loop with the look-ahead,
// resources, and the graphics-state and colour operators.
#include "pdfcore/GfxInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <zlib.h>

#include <poppler/Lexer.h>
#include <poppler/Page.h>
#include <poppler/Parser.h>
#include <poppler/Stream.h>
#include <poppler/UTF.h>
#include <goo/gmem.h>
#include <poppler/XRef.h>

#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreterFonts.h"
#include "pdfcore/GfxPattern.h"
#include "pdfcore/GfxShading.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace pdfcore {

namespace {

// An operator name of one to three bytes as a number that sorts as the name does;
// kNoOpKey for an empty or longer name.
constexpr uint32_t kNoOpKey = 0xffffffffu;
// Packs the first byte into bits 16 to 23, the second into bits 8 to 15 and the third into bits 0
// to 7. A shorter name leaves zero bytes, so it sorts before any longer name it begins: "B" is
// 0x420000, "B*" is 0x422A00 and "BDC" is 0x424443. No three-byte key reaches 0xffffffff, so
// kNoOpKey cannot equal a real name's key.
constexpr uint32_t opKey(const char *name) {
  if (!name[0]) return kNoOpKey;
  uint32_t key = static_cast<unsigned char>(name[0]) << 16;
  if (!name[1]) return key;
  key |= static_cast<unsigned char>(name[1]) << 8;
  if (!name[2]) return key;
  if (name[3]) return kNoOpKey;
  return key | static_cast<unsigned char>(name[2]);
}

}  // namespace

//------------------------------------------------------------------------
// Operator table, sorted by the byte values of the names.
//------------------------------------------------------------------------

#define N tchkNum
// Fills the first type slot for operators that take no operands; execOp never reads it, because it
// checks only as many slots as there are operands.
#define NONE {tchkNone}

// findOp binary-searches the keys of these names, so an entry out of byte order is never found. A
// non-negative count is exact. A negative count -n allows zero to n operands: "sc" takes up to
// four numbers, and "scn" takes up to five numbers or names.
const GfxOperator GfxInterpreter::opTab[] = {
    {"\"", 3, {N, N, tchkString}, &GfxInterpreter::opMoveSetShowText},
    {"'", 1, {tchkString}, &GfxInterpreter::opMoveShowText},
    {"B", 0, NONE, &GfxInterpreter::opFillStroke},
    {"B*", 0, NONE, &GfxInterpreter::opEOFillStroke},
    {"BDC", 2, {tchkName, tchkProps}, &GfxInterpreter::opBeginMarkedContent},
    {"BI", 0, NONE, &GfxInterpreter::opBeginImage},
    {"BMC", 1, {tchkName}, &GfxInterpreter::opBeginMarkedContent},
    {"BT", 0, NONE, &GfxInterpreter::opBeginText},
    {"BX", 0, NONE, &GfxInterpreter::opBeginIgnoreUndef},
    {"CS", 1, {tchkName}, &GfxInterpreter::opSetStrokeColorSpace},
    {"DP", 2, {tchkName, tchkProps}, &GfxInterpreter::opMarkPoint},
    {"Do", 1, {tchkName}, &GfxInterpreter::opXObject},
    {"EI", 0, NONE, &GfxInterpreter::opEndImage},
    {"EMC", 0, NONE, &GfxInterpreter::opEndMarkedContent},
    {"ET", 0, NONE, &GfxInterpreter::opEndText},
    {"EX", 0, NONE, &GfxInterpreter::opEndIgnoreUndef},
    {"F", 0, NONE, &GfxInterpreter::opFill},
    {"G", 1, {N}, &GfxInterpreter::opSetStrokeGray},
    {"ID", 0, NONE, &GfxInterpreter::opImageData},
    {"J", 1, {tchkInt}, &GfxInterpreter::opSetLineCap},
    {"K", 4, {N, N, N, N}, &GfxInterpreter::opSetStrokeCMYKColor},
    {"M", 1, {N}, &GfxInterpreter::opSetMiterLimit},
    {"MP", 1, {tchkName}, &GfxInterpreter::opMarkPoint},
    {"Q", 0, NONE, &GfxInterpreter::opRestore},
    {"RG", 3, {N, N, N}, &GfxInterpreter::opSetStrokeRGBColor},
    {"S", 0, NONE, &GfxInterpreter::opStroke},
    {"SC", -4, {N, N, N, N}, &GfxInterpreter::opSetStrokeColor},
    {"SCN", -5, {tchkSCN, tchkSCN, tchkSCN, tchkSCN, tchkSCN}, &GfxInterpreter::opSetStrokeColorN},
    {"T*", 0, NONE, &GfxInterpreter::opTextNextLine},
    {"TD", 2, {N, N}, &GfxInterpreter::opTextMoveSet},
    {"TJ", 1, {tchkArray}, &GfxInterpreter::opShowSpaceText},
    {"TL", 1, {N}, &GfxInterpreter::opSetTextLeading},
    {"Tc", 1, {N}, &GfxInterpreter::opSetCharSpacing},
    {"Td", 2, {N, N}, &GfxInterpreter::opTextMove},
    {"Tf", 2, {tchkName, N}, &GfxInterpreter::opSetFont},
    {"Tj", 1, {tchkString}, &GfxInterpreter::opShowText},
    {"Tm", 6, {N, N, N, N, N, N}, &GfxInterpreter::opSetTextMatrix},
    {"Tr", 1, {tchkInt}, &GfxInterpreter::opSetTextRender},
    {"Ts", 1, {N}, &GfxInterpreter::opSetTextRise},
    {"Tw", 1, {N}, &GfxInterpreter::opSetWordSpacing},
    {"Tz", 1, {N}, &GfxInterpreter::opSetHorizScaling},
    {"W", 0, NONE, &GfxInterpreter::opClip},
    {"W*", 0, NONE, &GfxInterpreter::opEOClip},
    {"b", 0, NONE, &GfxInterpreter::opCloseFillStroke},
    {"b*", 0, NONE, &GfxInterpreter::opCloseEOFillStroke},
    {"c", 6, {N, N, N, N, N, N}, &GfxInterpreter::opCurveTo},
    {"cm", 6, {N, N, N, N, N, N}, &GfxInterpreter::opConcat},
    {"cs", 1, {tchkName}, &GfxInterpreter::opSetFillColorSpace},
    {"d", 2, {tchkArray, N}, &GfxInterpreter::opSetDash},
    {"d0", 2, {N, N}, &GfxInterpreter::opSetCharWidth},
    {"d1", 6, {N, N, N, N, N, N}, &GfxInterpreter::opSetCacheDevice},
    {"f", 0, NONE, &GfxInterpreter::opFill},
    {"f*", 0, NONE, &GfxInterpreter::opEOFill},
    {"g", 1, {N}, &GfxInterpreter::opSetFillGray},
    {"gs", 1, {tchkName}, &GfxInterpreter::opSetExtGState},
    {"h", 0, NONE, &GfxInterpreter::opClosePath},
    {"i", 1, {N}, &GfxInterpreter::opSetFlat},
    {"j", 1, {tchkInt}, &GfxInterpreter::opSetLineJoin},
    {"k", 4, {N, N, N, N}, &GfxInterpreter::opSetFillCMYKColor},
    {"l", 2, {N, N}, &GfxInterpreter::opLineTo},
    {"m", 2, {N, N}, &GfxInterpreter::opMoveTo},
    {"n", 0, NONE, &GfxInterpreter::opEndPath},
    {"q", 0, NONE, &GfxInterpreter::opSave},
    {"re", 4, {N, N, N, N}, &GfxInterpreter::opRectangle},
    {"rg", 3, {N, N, N}, &GfxInterpreter::opSetFillRGBColor},
    {"ri", 1, {tchkName}, &GfxInterpreter::opSetRenderingIntent},
    {"s", 0, NONE, &GfxInterpreter::opCloseStroke},
    {"sc", -4, {N, N, N, N}, &GfxInterpreter::opSetFillColor},
    {"scn", -5, {tchkSCN, tchkSCN, tchkSCN, tchkSCN, tchkSCN}, &GfxInterpreter::opSetFillColorN},
    {"sh", 1, {tchkName}, &GfxInterpreter::opShFill},
    {"v", 4, {N, N, N, N}, &GfxInterpreter::opCurveTo1},
    {"w", 1, {N}, &GfxInterpreter::opSetLineWidth},
    {"y", 4, {N, N, N, N}, &GfxInterpreter::opCurveTo2},
};

#undef N
#undef NONE

// Taken from the array's size, so adding an entry in sorted order needs no other change.
const int GfxInterpreter::numOps = sizeof(opTab) / sizeof(opTab[0]);

//------------------------------------------------------------------------
// Resource scopes
//------------------------------------------------------------------------

GfxResourceScope::GfxResourceScope(XRef *xref, Dict *resDict, GfxResourceScope *nextA, GfxFontCache *fontCache)
    : next(nextA) {
  // A null dictionary gives a scope with no fonts and non-dictionary members, and every lookup
  // passes over it to the next scope.
  if (!resDict) return;
  // Fetched without resolving, so a referenced font dictionary can be handed on with its Ref; an
  // inline dictionary gets a null Ref, and any other value leaves the scope without fonts.
  Object fontObj = resDict->lookupNF("Font").copy();
  if (fontObj.isRef()) {
    Object resolved = fontObj.fetch(xref);
    if (resolved.isDict()) {
      Ref r = fontObj.getRef();
      fonts = std::make_unique<GfxFontDict>(xref, &r, resolved.getDict(), fontCache);
    }
  } else if (fontObj.isDict()) {
    fonts = std::make_unique<GfxFontDict>(xref, nullptr, fontObj.getDict(), fontCache);
  }
  // Resolved lookups; a missing entry gives an object that is not a dictionary, which each lookup
  // method tests with isDict before searching it.
  xObjDict = resDict->lookup("XObject");
  colorSpaceDict = resDict->lookup("ColorSpace");
  patternDict = resDict->lookup("Pattern");
  shadingDict = resDict->lookup("Shading");
  gStateDict = resDict->lookup("ExtGState");
  propertiesDict = resDict->lookup("Properties");
}

// Defaulted: the font dictionary held in the unique_ptr and the held Objects go with the scope.
GfxResourceScope::~GfxResourceScope() = default;

//------------------------------------------------------------------------
// Construction and destruction
//------------------------------------------------------------------------

GfxInterpreter::GfxInterpreter(XRef *xrefA, OutputDev *outA, int pageNum, Dict *resDict, double hDPI,
                               double vDPI, const PDFRectangle *box, const PDFRectangle *cropBox, int rotate,
                               GfxAbortCheckFunc abortCheckA, void *abortCheckDataA, GfxFontCache *fontCacheA)
    : xref(xrefA), out(outA), fontCache(fontCacheA) {
  subPage = false;
  // Pushed before the state is built; it becomes the outermost scope, which the destructor pops
  // last.
  pushResources(resDict);
  state = new GfxGraphicsState(hDPI, vDPI, box, rotate, out->upsideDown());
  fontChanged = false;
  clip = 0;
  ignoreUndef = 0;
  // The device learns of the page, its default CTM and the whole initial state before any operator
  // runs or the crop clip is applied.
  out->startPage(pageNum, state);
  out->setDefaultCTM(state->getCTM());
  out->updateAll(state);
  // Keeps a copy of the page's starting CTM, which later concatenations do not change.
  memcpy(baseMatrix, state->getCTM(), sizeof(baseMatrix));
  formDepth = 0;
  abortCheck = abortCheckA;
  abortCheckData = abortCheckDataA;
  // Applied after startPage, because clipToRect sends the clip to the device.
  if (cropBox) clipToRect(cropBox->x1, cropBox->y1, cropBox->x2, cropBox->y2);
}

// Runs content without a page of its own: 72 dpi, no rotation, not upside down. No startPage is
// sent here, and the destructor skips endPage when subPage is set.
GfxInterpreter::GfxInterpreter(XRef *xrefA, OutputDev *outA, Dict *resDict, const PDFRectangle *box,
                               const PDFRectangle *cropBox, GfxAbortCheckFunc abortCheckA,
                               void *abortCheckDataA)
    : xref(xrefA), out(outA) {
  subPage = true;
  pushResources(resDict);
  state = new GfxGraphicsState(72, 72, box, 0, false);
  fontChanged = false;
  clip = 0;
  ignoreUndef = 0;
  memcpy(baseMatrix, state->getCTM(), sizeof(baseMatrix));
  formDepth = 0;
  abortCheck = abortCheckA;
  abortCheckData = abortCheckDataA;
  if (cropBox) clipToRect(cropBox->x1, cropBox->y1, cropBox->x2, cropBox->y2);
}

GfxInterpreter::~GfxInterpreter() {
  // Closes every open marked-content span, ending any ActualText on the device, then unwinds all
  // saves so the device sees a restore for each save. Only then does the page end and the resource
  // scopes go.
  endMarkedContentDownTo(0);
  while (state->hasSaves()) restoreState();
  if (!subPage) out->endPage();
  while (res) popResources();
  delete state;
}

// The rectangle becomes the state's clip; the path is cleared.
void GfxInterpreter::clipToRect(double xMin, double yMin, double xMax, double yMax) {
  // Traces the rectangle in user space under the current CTM, as a closed path of four corners.
  state->moveTo(xMin, yMin);
  state->lineTo(xMax, yMin);
  state->lineTo(xMax, yMax);
  state->lineTo(xMin, yMax);
  state->closePath();
  state->clip();
  out->clip(state);
  // Cleared so the clip rectangle does not become part of the next path the content builds.
  state->clearPath();
}

//------------------------------------------------------------------------
// Running streams
//------------------------------------------------------------------------

namespace {

// Inflates input whole into out (or, when out is null, only counts), at most limit
// bytes. False for damaged data or more than limit bytes.
bool inflateInto(const std::string &input, char *out, size_t limit, size_t *size) {
  // With out set, inflation writes straight into out and stops once limit bytes are filled. With
  // out null, it inflates into the scratch buffer over and over, only adding up the bytes. The
  // loop ends on any return code other than Z_OK; only Z_STREAM_END counts as success, so
  // truncated or damaged data gives false.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  // 64 KiB on the stack, written only when counting.
  unsigned char scratch[65536];
  size_t done = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const size_t room = out ? limit - done : sizeof scratch;
    if (out && room == 0) break;
    z.next_out = out ? reinterpret_cast<Bytef *>(out + done) : scratch;
    // avail_out is a uInt, so each call gets at most 1 GiB of room.
    z.avail_out = static_cast<uInt>(std::min<size_t>(room, 1u << 30));
    rc = inflate(&z, Z_NO_FLUSH);
    done += std::min<size_t>(room, 1u << 30) - z.avail_out;
    if (done > limit) break;
  }
  inflateEnd(&z);
  *size = done;
  return rc == Z_STREAM_END && done <= limit;
}

// Inflates a stream whose filters are Flate ones without parameters (so no predictor)
// in one go, far faster than the stream's own decoder does byte by byte; the text is
// counted first and made at its size. False, with *text untouched, for any other
// stream, a damaged one or one of more than limit bytes: the stream's own decoder then
// reads it as before.
bool inflateWhole(Stream *str, size_t limit, std::string *text) {
  // The outer filter must be Flate and must have a stream beneath it to read the compressed bytes
  // from.
  if (!str || str->getKind() != strFlate || !str->getNextStream()) return false;
  Dict *dict = str->getDict();
  if (!dict || !dict->lookupNF("DecodeParms").isNull() || !dict->lookupNF("DP").isNull()) return false;
  Stream *in = str->getNextStream();
  std::string input;
  in->reset();
  unsigned char chunk[16384];
  // Stops reading once the gathered input exceeds limit, so an oversized stream costs at most
  // about limit plus one chunk.
  for (int n; input.size() <= limit && (n = in->doGetChars(sizeof chunk, chunk)) > 0;)
    input.append(reinterpret_cast<const char *>(chunk), n);
  in->close();
  if (input.size() > limit) return false;
  size_t size = 0;
  // The first pass only counts, so the output string is allocated once at its exact size. The
  // second pass is given that size as its limit and must produce exactly that many bytes.
  if (!inflateInto(input, nullptr, limit, &size)) return false;
  std::string out(size, '\0');
  // An empty result skips the second pass and still succeeds with empty text.
  if (size > 0 && (!inflateInto(input, &out[0], size, &size) || size != out.size())) return false;
  *text = std::move(out);
  return true;
}

// What tells one stream's text from another's: where its data starts and ends in the
// file, and its chain of filters.
std::string streamIdentity(Stream *str) {
  // Example: data at offset 1200 of length 5400 under one filter of kind k gives "1200:5400/k".
  // Two Stream objects fetched for the same data share the key. An empty key means no base stream,
  // and inflated then declines to cache.
  BaseStream *base = str->getBaseStream();
  if (!base) return std::string();
  std::string key = std::to_string(base->getStart()) + ":" + std::to_string(base->getLength());
  for (Stream *s = str; s && s != base; s = s->getNextStream()) key += "/" + std::to_string(s->getKind());
  return key;
}

}  // namespace

// Static: one cap in bytes on the inflated texts kept by any interpreter, 64 MiB unless changed.
size_t GfxInterpreter::inflateBudget = size_t{64} << 20;

// The stream's text inflated whole, shared by every reference on the page; null when
// it is to be read through its own decoder.
std::shared_ptr<const std::string> GfxInterpreter::inflated(Stream *str) {
  // A cached text is returned before any budget test, so a text already held is still reused when
  // the budget is spent.
  if (!str || str->getKind() != strFlate) return nullptr;
  const std::string key = streamIdentity(str);
  if (key.empty()) return nullptr;
  auto found = inflatedStreams.find(key);
  if (found != inflatedStreams.end()) return found->second;
  // Texts no stream is reading go first when the budget is a quarter spent.
  if (inflatedBytes > inflateBudget / 4) {
    for (auto it = inflatedStreams.begin(); it != inflatedStreams.end();) {
      if (it->second.use_count() == 1) {
        inflatedBytes -= it->second->size();
        it = inflatedStreams.erase(it);
      } else {
        ++it;
      }
    }
  }
  // At or over budget, the stream is read through its own decoder.
  if (inflatedBytes >= inflateBudget) return nullptr;
  std::string text;
  // The limit is the budget left, so the cached total never exceeds inflateBudget.
  if (!inflateWhole(str, inflateBudget - inflatedBytes, &text)) return nullptr;
  auto kept = std::make_shared<const std::string>(std::move(text));
  inflatedBytes += kept->size();
  inflatedStreams.emplace(key, kept);
  return kept;
}

// The contents (a stream or an array of streams, checked) as the lexer is to read them:
// each stream inflated whole in memory where the budget allows, the texts held in *held.
Object GfxInterpreter::inflateContents(const Object &contents, std::vector<std::shared_ptr<const std::string>> *held) {
  // A stream that can be inflated is replaced by a MemStream over the shared text, with no
  // dictionary. held keeps the text alive for as long as the lexer reads it; other streams pass
  // through unchanged.
  auto readable = [&](Object str) {
    std::shared_ptr<const std::string> text = inflated(str.getStream());
    if (!text) return str;
    held->push_back(text);
    return Object(static_cast<Stream *>(
        new MemStream(text->data(), 0, static_cast<Goffset>(text->size()), Object(objNull))));
  };
  if (contents.isStream()) return readable(contents.copy());
  // An array gets a new array of the same length, built element by element with each stream in its
  // readable form.
  Object array(new Array(xref));
  for (int i = 0; i < contents.arrayGetLength(); ++i) array.arrayAdd(readable(contents.arrayGet(i)));
  return array;
}

void GfxInterpreter::display(Object *contents, bool topLevel) {
  // Every element must be a stream, or nothing in the contents is run.
  if (contents->isArray()) {
    for (int i = 0; i < contents->arrayGetLength(); ++i) {
      Object elem = contents->arrayGet(i);
      if (!elem.isStream()) {
        error(-1, "Weird page contents");
        return;
      }
    }
  } else if (!contents->isStream()) {
    error(-1, "Weird page contents");
    return;
  }
  // The lexer reads the array's streams through a raw pointer: keep the array alive.
  // Streams inflated whole are read from memory, each still a stream of its own.
  std::vector<std::shared_ptr<const std::string>> held;
  Object keep = inflateContents(*contents, &held);
  // The floors mark the state and the span depth this stream began with. opRestore and
  // opEndMarkedContent will not go below them, so an unbalanced Q or EMC cannot undo the caller's
  // work.
  GfxGraphicsState *oldFloor = stateFloor;
  stateFloor = state;
  const size_t oldMarkedFloor = markedContentFloor;
  markedContentFloor = markedContent.size();
  // Counted here so that enterStream can refuse nesting deeper than maxNesting.
  ++displayDepth;
  {
    // The parser lives only in this block. parser is reset to null afterwards, so getPos then
    // gives -1 until a caller restores its own parser.
    Parser p(xref, &keep, false);
    parser = &p;
    go(topLevel);
    parser = nullptr;
  }
  --displayDepth;
  // A span ends with the stream that opened it.
  endMarkedContentDownTo(markedContentFloor);
  markedContentFloor = oldMarkedFloor;
  // Unwind the saves the stream left open, down to the state it began with.
  while (state != stateFloor && state->hasSaves()) restoreState();
  stateFloor = oldFloor;
}

// A stream run inside the current one: the caller keeps the outer parser.
bool GfxInterpreter::enterStream(const Object *str, const Ref *ref, std::pair<int, long long> *key) {
  // runs counted here are never taken back by leaveStream, so cellRuns and nestedRuns bound how
  // many streams run, not how deep. Each limit's error is reported once.
  if (displayDepth >= maxNesting) return false;
  if (cellDepth > 0) {
    if (cellRuns >= maxCellRuns) {
      if (!cellRunsReported) error(getPos(), "Too many tiling pattern cells on the page");
      cellRunsReported = true;
      return false;
    }
  } else if (nestedRuns >= maxNestedRuns) {
    if (!nestedRunsReported) error(getPos(), "Too many nested content streams on the page");
    nestedRunsReported = true;
    return false;
  }
  // A stream fetched twice is two objects: identify it by where its data starts.
  if (str->isStream() && str->getStream()->getBaseStream())
    *key = {-1, static_cast<long long>(str->getStream()->getBaseStream()->getStart())};
  else if (ref && ref->num >= 0)
    *key = {ref->num, ref->gen};
  else
    *key = {-2, 0};
  // Refuses a stream that is already running further up, so a form or pattern that draws itself
  // stops here instead of recursing.
  if (key->first != -2 && activeStreams.count(*key)) return false;
  if (key->first != -2) activeStreams.insert(*key);
  if (cellDepth > 0)
    ++cellRuns;
  else
    ++nestedRuns;
  return true;
}

void GfxInterpreter::leaveStream(const std::pair<int, long long> &key) {
  if (key.first != -2) activeStreams.erase(key);
}

// False when enterStream refuses, and then nothing runs. The caller's parser is put back because
// display leaves parser null.
bool GfxInterpreter::displayNested(Object *str, const Ref *ref) {
  std::pair<int, long long> key;
  if (!enterStream(str, ref, &key)) return false;
  Parser *oldParser = parser;
  display(str, false);
  parser = oldParser;
  leaveStream(key);
  return true;
}

void GfxInterpreter::classify(const Object &obj) {
  // Each object is classified as soon as go reads it, so when execOp runs an operator,
  // capturePaint was set from that same operator. Operands set it to 0; the first object of a
  // stream is read without being classified.
  if (!obj.isCmd()) {
    state->capturePaint = 0;
    return;
  }
  // opKey is constexpr, so the painting operator names can serve as case labels; all of their keys
  // are distinct.
  switch (opKey(obj.getCmd())) {
  case opKey("f"):
  case opKey("f*"):
  case opKey("F"):
  case opKey("s"):
  case opKey("S"):
  case opKey("b"):
  case opKey("b*"):
  case opKey("B"):
  case opKey("B*"):
  case opKey("sh"): state->capturePaint = 1; break;
  default: state->capturePaint = 0; break;
  }
}

void GfxInterpreter::go(bool topLevel) {
  Object args[gfxMaxArgs];
  int numArgs = 0;
  int lastAbortCheck = 0;
  // Counts the operators run since the last dump.
  updateLevel = 0;

  Object obj = parser->getObj();
  while (!obj.isEOF()) {
    if (obj.isCmd()) {
      // Operands pile up in args until an operator arrives, and each operator consumes all that
      // are pending. They are released afterwards so that objects are not held into the next
      // operator.
      execOp(&obj, args, numArgs);
      for (int i = 0; i < numArgs; ++i) args[i] = Object();
      numArgs = 0;
      // After every 20000 operators the device is asked to dump, and the count starts again.
      if (++updateLevel >= 20000) {
        out->dump();
        updateLevel = 0;
      }
      // The abort callback is asked only once more than 10 operators have run since it was last
      // asked. A true answer ends this stream at once.
      if (abortCheck && updateLevel - lastAbortCheck > 10) {
        if (abortCheck(abortCheckData)) return;
        lastAbortCheck = updateLevel;
      }
    } else if (numArgs < gfxMaxArgs) {
      args[numArgs++] = std::move(obj);
    } else {
      error(getPos(), "Too many args in content stream");
    }
    obj = parser->getObj();
    classify(obj);
  }
  if (numArgs > 0) {
    error(getPos(), "Leftover args in content stream");
    for (int i = 0; i < numArgs; ++i) args[i] = Object();
  }
  // Only the top-level stream dumps at its end, and only if operators ran since the last dump.
  if (topLevel && updateLevel > 0) out->dump();
}

void GfxInterpreter::execOp(Object *cmd, Object args[], int numArgs) {
  const char *name = cmd->getCmd();
  const GfxOperator *op = findOp(name);
  if (!op) {
    // Between BX and EX an unknown operator is skipped silently.
    if (ignoreUndef == 0) error(getPos(), "Unknown operator '%s'", name);
    return;
  }
  Object *argPtr = args;
  if (op->numArgs >= 0) {
    if (numArgs < op->numArgs) {
      error(getPos(), "Too few (%d) args to '%s' operator", numArgs, name);
      return;
    }
    // Extra operands are taken from the front: for "1 2 3 4 5 re" the operator sees 2 3 4 5.
    if (numArgs > op->numArgs) {
      argPtr += numArgs - op->numArgs;
      numArgs = op->numArgs;
    }
  } else if (numArgs > -op->numArgs) {
    error(getPos(), "Too many (%d) args to '%s' operator", numArgs, name);
    return;
  }
  // Any operand of the wrong type cancels the whole operator, and no state changes.
  for (int i = 0; i < numArgs; ++i) {
    if (!checkArg(&argPtr[i], op->tchk[i])) {
      error(getPos(), "Arg #%d to '%s' operator is wrong type (%s)", i, name, argPtr[i].getTypeName());
      return;
    }
  }
  (this->*op->handler)(argPtr, numArgs);
}

const GfxOperator *GfxInterpreter::findOp(const char *name) {
  // Every operator name has one to three bytes: their keys sort as the names do.
  static const std::vector<uint32_t> keys = [] {
    std::vector<uint32_t> k(numOps);
    for (int i = 0; i < numOps; ++i) k[i] = opKey(opTab[i].name);
    return k;
  }();
  const uint32_t key = opKey(name);
  // Empty names and names of four or more bytes match no operator, and no search is made.
  if (key == kNoOpKey) return nullptr;
  const auto it = std::lower_bound(keys.begin(), keys.end(), key);
  return it != keys.end() && *it == key ? &opTab[it - keys.begin()] : nullptr;
}

bool GfxInterpreter::checkArg(const Object *arg, int type) {
  switch (type) {
  case tchkBool: return arg->isBool();
  case tchkInt: return arg->isInt();
  case tchkNum: return arg->isNum();
  case tchkString: return arg->isString();
  case tchkName: return arg->isName();
  case tchkArray: return arg->isArray();
  // Marked-content properties come inline as a dictionary or by name from the resources.
  case tchkProps: return arg->isDict() || arg->isName();
  // A name is accepted in any slot; setColorN uses only the last operand as a pattern name.
  case tchkSCN: return arg->isNum() || arg->isName();
  // Covers tchkNone, which no operand is ever checked against.
  default: return false;
  }
}

// -1 when no stream is being parsed, for instance from the constructors or after display returns.
long long GfxInterpreter::getPos() { return parser ? static_cast<long long>(parser->getPos()) : -1; }

//------------------------------------------------------------------------
// Resources
//------------------------------------------------------------------------

void GfxInterpreter::pushResources(Dict *resDict) { res = new GfxResourceScope(xref, resDict, res, fontCache); }

// Expects a scope to be present; the innermost scope goes and the next one becomes current.
void GfxInterpreter::popResources() {
  GfxResourceScope *next = res->next;
  delete res;
  res = next;
}

std::shared_ptr<GfxFont> GfxInterpreter::lookupFont(const char *tag) {
  // Scopes are searched from the innermost outward, so a form's resources hide the page's.
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->fonts) {
      if (auto font = r->fonts->lookup(tag)) {
        // Each font gets its text maps recorded once. The entry holds the shared_ptr, so the raw
        // pointer used as key stays valid for as long as the entry exists.
        if (!fontMaps.count(font.get())) fontMaps[font.get()] = {font, r->fonts->textMaps(font.get())};
        return font;
      }
    }
  }
  error(-1, "Unknown font tag '%s'", tag);
  return nullptr;
}

bool GfxInterpreter::lookupXObject(const char *name, Object *obj) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->xObjDict.isDict()) {
      *obj = r->xObjDict.dictLookup(name);
      if (!obj->isNull()) return true;
    }
  }
  error(-1, "XObject '%s' is unknown", name);
  return false;
}

bool GfxInterpreter::lookupXObjectNF(const char *name, Object *obj) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->xObjDict.isDict()) {
      *obj = r->xObjDict.dictLookupNF(name).copy();
      if (!obj->isNull()) return true;
    }
  }
  error(-1, "XObject '%s' is unknown", name);
  return false;
}

// Gives null without an error. setColorSpaceOp then parses the name itself as a colour space.
Object GfxInterpreter::lookupColorSpace(const char *name) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->colorSpaceDict.isDict()) {
      Object obj = r->colorSpaceDict.dictLookup(name);
      if (!obj.isNull()) return obj;
    }
  }
  return Object(objNull);
}

std::unique_ptr<GfxPattern> GfxInterpreter::lookupPattern(const char *name) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->patternDict.isDict()) {
      Object obj = r->patternDict.dictLookup(name);
      // The first scope holding the name decides. A parse failure gives null rather than trying
      // outer scopes.
      if (!obj.isNull()) return GfxPattern::parse(obj);
    }
  }
  error(-1, "Unknown pattern '%s'", name);
  return nullptr;
}

// For a device that keeps only the text: false when selecting the pattern cannot change
// the text of any later fill. Only a tiling pattern used for filling shows text; a shading
// pattern selected while none is in force (parsed or not) leaves every fill without text.
bool GfxInterpreter::mayShowText(bool fill, const char *name) {
  // Stroking patterns never count, and neither changing nor keeping them touches the text.
  if (!fill) return false;
  GfxPattern *current = state->getFillPattern();
  // A tiling pattern in force may be showing text, so replacing it might change later text.
  if (current && current->getType() == 1) return true;
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->patternDict.isDict()) {
      Object obj = r->patternDict.dictLookup(name);
      if (obj.isNull()) continue;
      // A value that is neither dictionary nor stream is treated as one that may show text.
      Dict *dict = obj.isStream() ? obj.streamGetDict() : obj.isDict() ? obj.getDict() : nullptr;
      if (!dict) return true;
      Object type = dict->lookup("PatternType");
      // Only PatternType 2, a shading, is known to show no text. Example: with no tiling pattern
      // in force, selecting a type 2 pattern gives false, and setColorN then skips parsing it.
      return !(type.isInt() && type.getInt() == 2);
    }
  }
  // A name found in no scope is treated as one that may show text.
  return true;
}

std::unique_ptr<GfxShading> GfxInterpreter::lookupShading(const char *name) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->shadingDict.isDict()) {
      Object obj = r->shadingDict.dictLookup(name);
      if (!obj.isNull()) return GfxShading::parse(obj);
    }
  }
  error(-1, "Unknown shading '%s'", name);
  return nullptr;
}

bool GfxInterpreter::lookupGState(const char *name, Object *obj) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->gStateDict.isDict()) {
      // A page may set the same state hundreds of times: fetch it once.
      const auto kept = r->gStates.find(name);
      if (kept != r->gStates.end()) {
        *obj = kept->second.copy();
        return true;
      }
      *obj = r->gStateDict.dictLookup(name);
      // Only dictionaries are cached. Any other non-null value is still returned, and
      // opSetExtGState reports it as the wrong type.
      if (obj->isDict()) r->gStates.emplace(name, obj->copy());
      if (!obj->isNull()) return true;
    }
  }
  error(-1, "ExtGState '%s' is unknown", name);
  return false;
}

// Gives null without an error when no scope has the name.
Object GfxInterpreter::lookupProperties(const char *name) {
  for (GfxResourceScope *r = res; r; r = r->next) {
    if (r->propertiesDict.isDict()) {
      Object obj = r->propertiesDict.dictLookup(name);
      if (!obj.isNull()) return obj;
    }
  }
  return Object(objNull);
}

//------------------------------------------------------------------------
// Graphics state
//------------------------------------------------------------------------

void GfxInterpreter::saveState() {
  // The device gets the state being saved before the new copy takes over.
  out->saveState(state);
  state = state->save();
}

void GfxInterpreter::restoreState() {
  // The device sees the state that has been returned to.
  state = state->restore();
  out->restoreState(state);
}

void GfxInterpreter::opSave(Object args[], int numArgs) { saveState(); }

void GfxInterpreter::opRestore(Object args[], int numArgs) {
  // Never below the state the running stream began with.
  if (state == stateFloor && state->hasSaves()) return;
  restoreState();
}

void GfxInterpreter::opConcat(Object args[], int numArgs) {
  const double a = args[0].getNum(), b = args[1].getNum(), c = args[2].getNum(), d = args[3].getNum(),
               e = args[4].getNum(), f = args[5].getNum();
  // Applied to the state and then passed to the device as the six numbers, so the device can
  // either follow the change or reread the CTM.
  state->concatCTM(a, b, c, d, e, f);
  out->updateCTM(state, a, b, c, d, e, f);
  // Raised whenever the CTM changes, as it is here.
  fontChanged = true;
}

void GfxInterpreter::opSetDash(Object args[], int numArgs) {
  const int length = args[0].arrayGetLength();
  std::vector<double> dash;
  dash.reserve(length);
  bool allZero = true;
  for (int i = 0; i < length; ++i) {
    Object elem = args[0].arrayGet(i);
    // One element that is not a number rejects the whole operator, and the previous dash stays.
    if (!elem.isNum()) {
      error(getPos(), "Bad dash array");
      return;
    }
    const double v = elem.getNum();
    if (v != 0) allZero = false;
    dash.push_back(v);
  }
  // An all-zero dash array would never draw: treat it as solid.
  if (allZero) dash.clear();
  state->setLineDash(std::move(dash), args[1].getNum());
  out->updateLineDash(state);
}

// Truncates toward zero, clamped to the int range.
static int truncToInt(double v) {
  // Only NaN compares unequal to itself and gives 0. Examples: 3.9 gives 3, -3.9 gives -3, 1e12
  // gives 2147483647.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

void GfxInterpreter::opSetFlat(Object args[], int numArgs) {
  // Truncated through truncToInt, so a huge or NaN operand gives no out-of-range conversion.
  state->setFlatness(truncToInt(args[0].getNum()));
  out->updateFlatness(state);
}

void GfxInterpreter::opSetLineJoin(Object args[], int numArgs) {
  // The integer reaches the state without a range check here.
  state->setLineJoin(args[0].getInt());
  out->updateLineJoin(state);
}

void GfxInterpreter::opSetLineCap(Object args[], int numArgs) {
  // Like the line join, any integer is passed on unchecked here.
  state->setLineCap(args[0].getInt());
  out->updateLineCap(state);
}

void GfxInterpreter::opSetMiterLimit(Object args[], int numArgs) {
  state->setMiterLimit(args[0].getNum());
  out->updateMiterLimit(state);
}

void GfxInterpreter::opSetLineWidth(Object args[], int numArgs) {
  state->setLineWidth(args[0].getNum());
  out->updateLineWidth(state);
}

void GfxInterpreter::opSetExtGState(Object args[], int numArgs) {
  const char *name = args[0].getName();
  Object obj;
  if (!lookupGState(name, &obj)) return;
  if (!obj.isDict()) {
    error(-1, "ExtGState '%s' is wrong type", name);
    return;
  }
  // Only BM, ca, CA, op and OP are acted on here, and other entries of the dictionary are ignored.
  // An invalid BM leaves the blend mode unchanged.
  Object bm = obj.dictLookup("BM");
  if (!bm.isNull()) {
    int mode = 0;
    if (GfxGraphicsState::parseBlendMode(bm, &mode)) {
      state->setBlendMode(mode);
      out->updateBlendMode(state);
    } else {
      error(getPos(), "Invalid blend mode in ExtGState");
    }
  }
  Object ca = obj.dictLookup("ca");
  if (ca.isNum()) {
    state->setFillOpacity(ca.getNum());
    out->updateFillOpacity(state);
  }
  Object CA = obj.dictLookup("CA");
  if (CA.isNum()) {
    state->setStrokeOpacity(CA.getNum());
    out->updateStrokeOpacity(state);
  }
  Object op = obj.dictLookup("op");
  const bool haveFillOP = op.isBool();
  if (haveFillOP) {
    state->setFillOverprint(op.getBool());
    out->updateFillOverprint(state);
  }
  // OP sets stroke overprint, and also fill overprint when op is absent. {/OP true} sets both,
  // while {/OP true /op false} sets stroke on and fill off.
  Object OP = obj.dictLookup("OP");
  if (OP.isBool()) {
    state->setStrokeOverprint(OP.getBool());
    out->updateStrokeOverprint(state);
    if (!haveFillOP) {
      state->setFillOverprint(OP.getBool());
      out->updateFillOverprint(state);
    }
  }
}

// Has no effect; the operand is only type-checked.
void GfxInterpreter::opSetRenderingIntent(Object args[], int numArgs) {}

//------------------------------------------------------------------------
// Colours
//------------------------------------------------------------------------

// Operand value to a colour component (65536 = 1.0), kept inside the int range.
static GfxColorComp operandToComp(double v) {
  // NaN gives 0. The clamp to ±32767 keeps the value times 65536 inside int: 32767 × 65536 =
  // 2147418112. For example 0.5 gives 32768.
  if (!(v == v)) return 0;
  if (v > 32767.0) v = 32767.0;
  if (v < -32767.0) v = -32767.0;
  return dblToCol(v);
}

// Any pattern is dropped first. The device hears of the new space before the colour given in it,
// and n is the count the operator table fixed for each operator.
void GfxInterpreter::setDeviceColor(bool fill, std::unique_ptr<GfxColorSpace> cs, Object args[], int n) {
  GfxColor color;
  for (int i = 0; i < n; ++i) color.c[i] = operandToComp(args[i].getNum());
  if (fill) {
    state->setFillPattern(nullptr);
    state->setFillColorSpace(std::move(cs));
    out->updateFillColorSpace(state);
    state->setFillColor(&color);
    out->updateFillColor(state);
  } else {
    state->setStrokePattern(nullptr);
    state->setStrokeColorSpace(std::move(cs));
    out->updateStrokeColorSpace(state);
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
  }
}

void GfxInterpreter::opSetFillGray(Object args[], int numArgs) {
  setDeviceColor(true, std::make_unique<GfxDeviceGrayColorSpace>(), args, 1);
}
void GfxInterpreter::opSetStrokeGray(Object args[], int numArgs) {
  setDeviceColor(false, std::make_unique<GfxDeviceGrayColorSpace>(), args, 1);
}
void GfxInterpreter::opSetFillCMYKColor(Object args[], int numArgs) {
  setDeviceColor(true, std::make_unique<GfxDeviceCMYKColorSpace>(), args, 4);
}
void GfxInterpreter::opSetStrokeCMYKColor(Object args[], int numArgs) {
  setDeviceColor(false, std::make_unique<GfxDeviceCMYKColorSpace>(), args, 4);
}
void GfxInterpreter::opSetFillRGBColor(Object args[], int numArgs) {
  setDeviceColor(true, std::make_unique<GfxDeviceRGBColorSpace>(), args, 3);
}
void GfxInterpreter::opSetStrokeRGBColor(Object args[], int numArgs) {
  setDeviceColor(false, std::make_unique<GfxDeviceRGBColorSpace>(), args, 3);
}

void GfxInterpreter::setColorSpaceOp(bool fill, Object args[]) {
  Object obj = lookupColorSpace(args[0].getName());
  // A name absent from the resources is parsed directly, as with device colour space names.
  std::unique_ptr<GfxColorSpace> cs = obj.isNull() ? GfxColorSpace::parse(args[0]) : GfxColorSpace::parse(obj);
  if (fill) {
    state->setFillPattern(nullptr);
    if (cs) {
      state->setFillColorSpace(std::move(cs));
      out->updateFillColorSpace(state);
    } else {
      error(getPos(), "Bad color space (fill)");
    }
    GfxColor color;
    state->setFillColor(&color);
    out->updateFillColor(state);
  } else {
    state->setStrokePattern(nullptr);
    if (cs) {
      state->setStrokeColorSpace(std::move(cs));
      out->updateStrokeColorSpace(state);
    } else {
      error(getPos(), "Bad color space (stroke)");
    }
    GfxColor color;
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
  }
}

void GfxInterpreter::opSetFillColorSpace(Object args[], int numArgs) { setColorSpaceOp(true, args); }
void GfxInterpreter::opSetStrokeColorSpace(Object args[], int numArgs) { setColorSpaceOp(false, args); }

// Takes zero to four numbers, as the table allows, and sets only that many components. Their count
// is not compared with the current space.
void GfxInterpreter::opSetFillColor(Object args[], int numArgs) {
  state->setFillPattern(nullptr);
  GfxColor color;
  for (int i = 0; i < numArgs; ++i) color.c[i] = operandToComp(args[i].getNum());
  state->setFillColor(&color);
  out->updateFillColor(state);
}

void GfxInterpreter::opSetStrokeColor(Object args[], int numArgs) {
  state->setStrokePattern(nullptr);
  GfxColor color;
  for (int i = 0; i < numArgs; ++i) color.c[i] = operandToComp(args[i].getNum());
  state->setStrokeColor(&color);
  out->updateStrokeColor(state);
}

void GfxInterpreter::setColorN(bool fill, Object args[], int numArgs) {
  GfxColorSpace *cs = fill ? state->getFillColorSpace() : state->getStrokeColorSpace();
  GfxColor color;
  if (cs && cs->getMode() == csPattern) {
    // In a pattern space, numeric operands before the name set the underlying colour, but only
    // when more than one operand is given. A lone name leaves the colour as it is.
    if (numArgs > 1) {
      // For "0.2 0.4 0.6 /P1 scn" the three numbers fill components 0 to 2, and the name in slot 3
      // is skipped by the isNum test.
      for (int i = 0; i < numArgs && i < 4; ++i)
        if (args[i].isNum()) color.c[i] = operandToComp(args[i].getNum());
      if (fill) {
        state->setFillColor(&color);
        out->updateFillColor(state);
      } else {
        state->setStrokeColor(&color);
        out->updateStrokeColor(state);
      }
    }
    if (numArgs > 0 && args[numArgs - 1].isName()) {
      // A device that keeps only text skips parsing a pattern that cannot change any text, and the
      // pattern in force stays.
      if (!out->needGraphics() && !mayShowText(fill, args[numArgs - 1].getName())) return;
      std::unique_ptr<GfxPattern> pattern = lookupPattern(args[numArgs - 1].getName());
      // A pattern that fails to parse or is unknown leaves the current one in force.
      if (pattern) {
        if (fill)
          state->setFillPattern(std::move(pattern));
        else
          state->setStrokePattern(std::move(pattern));
      }
    }
    return;
  }
  // Outside a pattern space, names are ignored and at most four numbers become components.
  for (int i = 0; i < numArgs && i < 4; ++i)
    if (args[i].isNum()) color.c[i] = operandToComp(args[i].getNum());
  if (fill) {
    state->setFillPattern(nullptr);
    state->setFillColor(&color);
    out->updateFillColor(state);
  } else {
    state->setStrokePattern(nullptr);
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
  }
}

void GfxInterpreter::opSetFillColorN(Object args[], int numArgs) { setColorN(true, args, numArgs); }
void GfxInterpreter::opSetStrokeColorN(Object args[], int numArgs) { setColorN(false, args, numArgs); }

//------------------------------------------------------------------------
// Compatibility sections and marked content
//------------------------------------------------------------------------

void GfxInterpreter::opBeginIgnoreUndef(Object args[], int numArgs) { ++ignoreUndef; }

// The counter nests, so only the EX matching the outermost BX lets errors for unknown operators
// through again; extra EX operators never push it below zero.
void GfxInterpreter::opEndIgnoreUndef(Object args[], int numArgs) {
  if (ignoreUndef > 0) --ignoreUndef;
}

// A span whose properties (inline, or named in the resources) carry
// /ActualText hands that text to the device in place of its glyphs.
void GfxInterpreter::opBeginMarkedContent(Object args[], int numArgs) {
  bool actual = false;
  // BMC has one operand and always opens a plain span. Only BDC brings properties, inline or named
  // in the resources.
  if (numArgs == 2) {
    Object props = args[1].isName() ? lookupProperties(args[1].getName()) : args[1].copy();
    if (props.isDict()) {
      Object text = props.dictLookup("ActualText");
      if (text.isString()) {
        Unicode *ucs4 = nullptr;
        // Converted to UCS-4 and copied into a vector, and the buffer from the conversion is
        // freed.
        const int len = TextStringToUCS4(text.getString()->toStr(), &ucs4);
        std::vector<Unicode> values;
        for (int i = 0; i < len; ++i) values.push_back(ucs4[i]);
        gfree(ucs4);
        out->beginActualText(state, values);
        ++textShown;
        actual = true;
      }
    }
  }
  // Every span pushes one entry, true when it began ActualText, so EMC knows whether to end it on
  // the device.
  markedContent.push_back(actual);
}

void GfxInterpreter::opEndMarkedContent(Object args[], int numArgs) {
  // An EMC with no span open in this stream is ignored, so spans opened by the caller stay open.
  if (markedContent.size() <= markedContentFloor) return;  // not opened in this stream
  if (markedContent.back()) out->endActualText(state);
  markedContent.pop_back();
}

// Closes the spans from the innermost outward until only depth remain, ending ActualText on the
// device where a span began it.
void GfxInterpreter::endMarkedContentDownTo(size_t depth) {
  while (markedContent.size() > depth) {
    if (markedContent.back()) out->endActualText(state);
    markedContent.pop_back();
  }
}
// MP and DP have no effect beyond the operand checks in execOp.
void GfxInterpreter::opMarkPoint(Object args[], int numArgs) {}

}  // namespace pdfcore
