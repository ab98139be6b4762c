// XObjects, images and inline images, form XObjects and annotation appearances.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <poppler/Object.h>
#include <poppler/Parser.h>
#include <poppler/Stream.h>

#include "pdfcore/GfxGraphicsState.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace pdfcore {

namespace {

// Largest accepted image side and pixel count.
constexpr int maxImageSide = 1 << 20;
// The side limit is 2^20 pixels and the area limit 2^28. For example, 20000 × 20000 = 4×10^8 is
// rejected for its pixel count even though each side is under 2^20.
constexpr long long maxImagePixels = 1LL << 28;

bool goodImageSize(int w, int h) {
  // The product is taken in long long so two sides near 2^20 cannot overflow int.
  return w >= 1 && h >= 1 && w <= maxImageSide && h <= maxImageSide &&
         static_cast<long long>(w) * h <= maxImagePixels;
}

bool goodBits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// A key by its full name, else by its abbreviation.
Object lookup2(Dict *dict, const char *full, const char *abbr) {
  // The full key wins when both are present. The abbreviations are the short forms found in inline
  // image dictionaries.
  Object obj = dict->lookup(full);
  if (obj.isNull() && abbr) obj = dict->lookup(abbr);
  return obj;
}

// Six numbers of a "Matrix" array; the identity otherwise.
void readMatrix(Dict *dict, double *m) {
  static const double identity[6] = {1, 0, 0, 1, 0, 0};
  // m stays the identity unless the first six elements are all numbers. Extra elements are
  // ignored.
  memcpy(m, identity, sizeof(identity));
  Object obj = dict->lookup("Matrix");
  if (!obj.isArray() || obj.arrayGetLength() < 6) return;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    Object e = obj.arrayGet(i);
    if (!e.isNum()) return;
    v[i] = e.getNum();
  }
  memcpy(m, v, sizeof(v));
}

// Four numbers of a "BBox" array; false for anything else.
bool readBBox(Dict *dict, double *b) {
  // On a false return, b may already hold some values from the array.
  Object obj = dict->lookup("BBox");
  if (!obj.isArray() || obj.arrayGetLength() < 4) return false;
  for (int i = 0; i < 4; ++i) {
    Object e = obj.arrayGet(i);
    if (!e.isNum()) return false;
    b[i] = e.getNum();
  }
  return true;
}

}  // namespace

//------------------------------------------------------------------------
// "Do"
//------------------------------------------------------------------------

void GfxInterpreter::opXObject(Object args[], int numArgs) {
  const char *name = args[0].getName();
  Object obj;
  // A failed lookup returns silently here.
  if (!lookupXObject(name, &obj)) return;
  if (!obj.isStream()) {
    error(getPos(), "XObject '%s' is wrong type", name);
    return;
  }
  Dict *dict = obj.streamGetDict();
  Object subtype = dict->lookup("Subtype");
  if (subtype.isName("Image")) {
    // Images are drawn only when the device needs both non-text content and graphics. Forms are
    // run regardless.
    if (out->needNonText() && out->needGraphics()) {
      Object refObj;
      // The unresolved entry lets the device see the indirect reference, if there is one.
      lookupXObjectNF(name, &refObj);
      doImage(&refObj, obj.getStream(), false);
    }
  } else if (subtype.isName("Form")) {
    Object refObj;
    lookupXObjectNF(name, &refObj);
    Ref ref = refObj.isRef() ? refObj.getRef() : Ref::INVALID();
    // A directly embedded entry yields a null reference.
    doForm(&obj, refObj.isRef() ? &ref : nullptr);
  } else if (subtype.isName("PS")) {
    Object level1 = dict->lookup("Level1");
    // The Level1 stream is passed only when present and a stream.
    out->psXObject(obj.getStream(), level1.isStream() ? level1.getStream() : nullptr);
  } else if (subtype.isName()) {
    error(getPos(), "Unknown XObject subtype '%s'", subtype.getName());
  } else {
    error(getPos(), "XObject subtype is missing or wrong type");
  }
}

//------------------------------------------------------------------------
// Images
//------------------------------------------------------------------------

void GfxInterpreter::doImage(Object *ref, Stream *str, bool inlineImg) {
  int bits = 0;
  StreamColorSpaceMode csMode = streamCSNone;
  // bits and csMode come from the stream's filters when they fix them. Otherwise they stay 0 and
  // streamCSNone.
  str->getImageParams(&bits, &csMode);
  Dict *dict = str->getDict();
  if (!dict) {
    error(getPos(), "Bad image parameters");
    return;
  }

  Object obj = lookup2(dict, "Width", "W");
  Object obj2 = lookup2(dict, "Height", "H");
  if (!obj.isInt() || !obj2.isInt() || !goodImageSize(obj.getInt(), obj2.getInt())) {
    error(getPos(), "Bad image parameters");
    return;
  }
  const int width = obj.getInt(), height = obj2.getInt();

  bool mask = false;
  // ImageMask must be a boolean or absent; any other type rejects the image.
  obj = lookup2(dict, "ImageMask", "IM");
  if (obj.isBool()) {
    mask = obj.getBool();
  } else if (!obj.isNull()) {
    error(getPos(), "Bad image parameters");
    return;
  }

  if (bits == 0) {
    obj = lookup2(dict, "BitsPerComponent", "BPC");
    if (obj.isInt()) {
      bits = obj.getInt();
    } else if (obj.isNull() && mask) {
      bits = 1;
    } else {
      error(getPos(), "Bad image parameters");
      return;
    }
  }
  if (!goodBits(bits)) {
    error(getPos(), "Bad image parameters");
    return;
  }

  if (mask) {
    if (bits != 1) {
      error(getPos(), "Bad image parameters");
      return;
    }
    bool invert = false;
    obj = lookup2(dict, "Decode", "D");
    if (obj.isArray()) {
      Object first = obj.arrayGet(0);
      // Inversion is chosen only when Decode starts with the integer 1, as in [1 0].
      invert = first.isInt() && first.getInt() == 1;
    } else if (!obj.isNull()) {
      error(getPos(), "Bad image parameters");
      return;
    }
    out->drawImageMask(state, ref, str, width, height, invert, inlineImg);
  } else {
    // Colour space: a resource name is replaced by its entry.
    obj = lookup2(dict, "ColorSpace", "CS");
    // A name that is not a colour-space resource is kept as is and parsed directly, such as a
    // device space name.
    if (obj.isName()) {
      Object res = lookupColorSpace(obj.getName());
      if (!res.isNull()) obj = std::move(res);
    }
    std::unique_ptr<GfxColorSpace> colorSpace;
    if (obj.isNull()) {
      // With no ColorSpace, the space reported by the stream's filter is used. streamCSNone leaves
      // colorSpace null, which is rejected below.
      if (csMode == streamCSDeviceGray)
        colorSpace = std::make_unique<GfxDeviceGrayColorSpace>();
      else if (csMode == streamCSDeviceRGB)
        colorSpace = std::make_unique<GfxDeviceRGBColorSpace>();
      else if (csMode == streamCSDeviceCMYK)
        colorSpace = std::make_unique<GfxDeviceCMYKColorSpace>();
    } else {
      colorSpace = GfxColorSpace::parse(obj);
    }
    if (!colorSpace) {
      error(getPos(), "Bad image parameters");
      return;
    }
    // An absent Decode is passed as a null object.
    Object decode = lookup2(dict, "Decode", "D");
    auto colorMap = std::make_unique<GfxImageColorMap>(bits, &decode, std::move(colorSpace));
    if (!colorMap->isOk()) {
      error(getPos(), "Bad image parameters");
      return;
    }

    Object maskObj = dict->lookup("Mask");
    Object smaskObj = dict->lookup("SMask");
    // SMask is checked first, so it takes precedence over Mask. Inline images may not have one.
    if (smaskObj.isStream()) {
      if (inlineImg) {
        error(getPos(), "Bad image parameters");
        return;
      }
      Stream *maskStr = smaskObj.getStream();
      Dict *maskDict = smaskObj.streamGetDict();
      Object mw = lookup2(maskDict, "Width", "W");
      Object mh = lookup2(maskDict, "Height", "H");
      Object mb = lookup2(maskDict, "BitsPerComponent", "BPC");
      if (!mw.isInt() || !mh.isInt() || !mb.isInt() || !goodImageSize(mw.getInt(), mh.getInt()) ||
          !goodBits(mb.getInt())) {
        error(getPos(), "Bad image parameters");
        return;
      }
      Object mcs = lookup2(maskDict, "ColorSpace", "CS");
      if (mcs.isName()) {
        Object res = lookupColorSpace(mcs.getName());
        if (!res.isNull()) mcs = std::move(res);
      }
      std::unique_ptr<GfxColorSpace> maskCS = GfxColorSpace::parse(mcs);
      // The soft mask must parse as DeviceGray.
      if (!maskCS || maskCS->getMode() != csDeviceGray) {
        error(getPos(), "Bad image parameters");
        return;
      }
      Object mdecode = lookup2(maskDict, "Decode", "D");
      auto maskColorMap = std::make_unique<GfxImageColorMap>(mb.getInt(), &mdecode, std::move(maskCS));
      if (!maskColorMap->isOk()) {
        error(getPos(), "Bad image parameters");
        return;
      }
      out->drawSoftMaskedImage(state, ref, str, width, height, colorMap.get(), maskStr, mw.getInt(), mh.getInt(),
                               maskColorMap.get());
    } else if (maskObj.isArray()) {
      // Colour-key masking: a range (two integers) for every component.
      const int nComps = colorMap->getNumPixelComps();
      int maskColors[2 * gfxColorMaxComps] = {};
      // At least two integers per component are required. RGB needs six, for example [0 10 0 10 0
      // 10]. Up to 2 × gfxColorMaxComps entries are copied, and the rest of maskColors stays 0.
      const int n = std::min(maskObj.arrayGetLength(), 2 * gfxColorMaxComps);
      if (n < 2 * nComps) {
        error(getPos(), "Bad image parameters");
        return;
      }
      for (int i = 0; i < n; ++i) {
        Object e = maskObj.arrayGet(i);
        if (!e.isInt()) {
          error(getPos(), "Bad image parameters");
          return;
        }
        maskColors[i] = e.getInt();
      }
      out->drawImage(state, ref, str, width, height, colorMap.get(), maskColors, inlineImg);
    } else if (maskObj.isStream()) {
      // A stencil mask stream may have its own size. It must be marked ImageMask true, and inline
      // images cannot use one.
      if (inlineImg) {
        error(getPos(), "Bad image parameters");
        return;
      }
      Dict *maskDict = maskObj.streamGetDict();
      Object mw = lookup2(maskDict, "Width", "W");
      Object mh = lookup2(maskDict, "Height", "H");
      Object mim = lookup2(maskDict, "ImageMask", "IM");
      if (!mw.isInt() || !mh.isInt() || !goodImageSize(mw.getInt(), mh.getInt()) || !mim.isBool() ||
          !mim.getBool()) {
        error(getPos(), "Bad image parameters");
        return;
      }
      bool maskInvert = false;
      Object md = lookup2(maskDict, "Decode", "D");
      if (md.isArray()) {
        Object first = md.arrayGet(0);
        maskInvert = first.isInt() && first.getInt() == 1;
      } else if (!md.isNull()) {
        error(getPos(), "Bad image parameters");
        return;
      }
      out->drawMaskedImage(state, ref, str, width, height, colorMap.get(), maskObj.getStream(), mw.getInt(),
                           mh.getInt(), maskInvert);
    } else {
      out->drawImage(state, ref, str, width, height, colorMap.get(), nullptr, inlineImg);
    }
  }
  // Progress weight is the pixel count capped at 1000. For example, 10 × 10 adds 100 and 100 × 100
  // adds 1000.
  updateLevel += static_cast<int>(std::min(static_cast<long long>(width) * height, 1000LL));
}

//------------------------------------------------------------------------
// Inline images
//------------------------------------------------------------------------

void GfxInterpreter::opBeginImage(Object args[], int numArgs) {
  Object dictHolder;
  // Parsing ends after the ID keyword, leaving the base stream at the first data byte.
  std::unique_ptr<Stream> str = buildImageStream(&dictHolder);
  if (!str) return;
  // When graphics are not needed, the data is passed over without being decoded.
  if (!out->needGraphics()) {
    skipInlineImageData(str.get());
    return;
  }
  doImage(nullptr, str.get(), true);
  // Skip what the device left of the data, up to and including "EI".
  if (Stream *base = parser->getStream()) {
    // The scan ends just after the first 'E' immediately followed by 'I', or at the end of the
    // stream.
    int c1 = base->getChar();
    int c2 = c1 == EOF ? EOF : base->getChar();
    while (c2 != EOF && !(c1 == 'E' && c2 == 'I')) {
      c1 = c2;
      c2 = base->getChar();
    }
  }
}

std::unique_ptr<Stream> GfxInterpreter::buildImageStream(Object *dictHolder) {
  Object dict(new Dict(xref));
  Object obj = parser->getObj();
  // Key/value pairs are read until the ID command. A non-name key is reported and skipped.
  while (!obj.isCmd("ID") && !obj.isEOF()) {
    if (!obj.isName()) {
      error(getPos(), "Inline image dictionary key must be a name object");
      obj = parser->getObj();
      continue;
    }
    // The key is copied out because the next getObj overwrites obj.
    std::string key = obj.getName();
    obj = parser->getObj();
    // A key with no usable value ends the dictionary early.
    if (obj.isEOF() || obj.isError()) break;
    dict.dictAdd(key.c_str(), std::move(obj));
    obj = parser->getObj();
  }
  if (obj.isEOF()) {
    error(getPos(), "End of file in inline image");
    return nullptr;
  }
  Stream *base = parser->getStream();
  if (!base) return nullptr;
  // EmbedStream reads the image bytes from the content stream. addFilters then wraps it in any
  // decoders named in the dictionary.
  Stream *str = new EmbedStream(base, std::move(dict), false, 0);
  str = str->addFilters(str->getDict());
  return std::unique_ptr<Stream>(str);
}

// Passes over an inline image's data without decoding it, up to and including "EI":
// unfiltered data by its length from the dictionary, anything else up to the first
// "EI" with white space before it and white space, a delimiter or the end after it.
void GfxInterpreter::skipInlineImageData(Stream *str) {
  Stream *base = parser->getStream();
  Dict *dict = str->getDict();
  if (!base || !dict) return;
  long long length = -1;
  Object filter = lookup2(dict, "Filter", "F");
  // An absent Filter or an empty filter array counts as unfiltered, and only then is the data
  // length computed.
  if (filter.isNull() || (filter.isArray() && filter.arrayGetLength() == 0)) {
    Object w = lookup2(dict, "Width", "W"), h = lookup2(dict, "Height", "H");
    Object isMask = lookup2(dict, "ImageMask", "IM");
    int comps = 0, bits = 0;
    if (isMask.isBool() && isMask.getBool()) {
      // An image mask is one component of one bit.
      comps = bits = 1;
    } else {
      Object bpc = lookup2(dict, "BitsPerComponent", "BPC");
      Object cs = lookup2(dict, "ColorSpace", "CS");
      if (cs.isName()) {
        Object res = lookupColorSpace(cs.getName());
        if (!res.isNull()) cs = std::move(res);
      }
      std::unique_ptr<GfxColorSpace> colorSpace = cs.isNull() ? nullptr : GfxColorSpace::parse(cs);
      if (bpc.isInt() && goodBits(bpc.getInt()) && colorSpace) {
        bits = bpc.getInt();
        comps = colorSpace->getNComps();
      }
    }
    // length stays -1 unless the size is valid and the component count and bit depth were both
    // found.
    if (w.isInt() && h.isInt() && goodImageSize(w.getInt(), h.getInt()) && comps > 0)
      length = OutputDev::imageDataLength(w.getInt(), h.getInt(), comps, bits);
  }
  auto isSpace = [](int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; };
  if (length >= 0) {
    // After skipping the counted bytes, the scan finds the next "EI" just as opBeginImage does.
    for (; length > 0 && base->getChar() != EOF; --length) {
    }
    int c1 = base->getChar();
    int c2 = c1 == EOF ? EOF : base->getChar();
    while (c2 != EOF && !(c1 == 'E' && c2 == 'I')) {
      c1 = c2;
      c2 = base->getChar();
    }
    return;
  }
  // c0 starts as a space, so "EI" at the very first bytes still counts as preceded by white space.
  int c0 = ' ', c1 = base->getChar();
  for (;;) {
    const int c2 = c1 == EOF ? EOF : base->getChar();
    if (c2 == EOF) return;
    if (isSpace(c0) && c1 == 'E' && c2 == 'I') {
      // lookChar does not consume the byte after "EI".
      const int next = base->lookChar();
      if (next == EOF || isSpace(next) || strchr("()<>[]{}/%", next)) return;
    }
    c0 = c1;
    c1 = c2;
  }
}

// ID is consumed by buildImageStream, so reaching this handler means the parser passed it through.
void GfxInterpreter::opImageData(Object args[], int numArgs) { error(getPos(), "Internal: got 'ID' operator"); }

// EI is consumed by the data skipping, so reaching this handler means the parser passed it
// through.
void GfxInterpreter::opEndImage(Object args[], int numArgs) { error(getPos(), "Internal: got 'EI' operator"); }

//------------------------------------------------------------------------
// Forms and annotation appearances
//------------------------------------------------------------------------

void GfxInterpreter::doForm(Object *str, const Ref *ref) {
  // Forms nested beyond maxFormDepth are skipped without any error.
  if (formDepth > maxFormDepth) return;
  Dict *dict = str->streamGetDict();
  Object formType = dict->lookup("FormType");
  // A FormType other than 1 is reported, but the form is still drawn.
  if (!formType.isNull() && !(formType.isInt() && formType.getInt() == 1)) error(getPos(), "Unknown form type");
  double bbox[4];
  if (!readBBox(dict, bbox)) {
    error(getPos(), "Bad form bounding box");
    return;
  }
  double m[6];
  readMatrix(dict, m);
  Object resObj = dict->lookup("Resources");
  Dict *resDict = resObj.isDict() ? resObj.getDict() : nullptr;
  // The depth counter brackets only the doForm1 call, so every exit after it is balanced.
  ++formDepth;
  doForm1(str, resDict, m, bbox, ref);
  --formDepth;
}

void GfxInterpreter::doForm1(Object *str, Dict *resDict, const double *matrix, const double *bbox, const Ref *ref) {
  std::pair<int, long long> key;
  // If enterStream refuses the stream, nothing is pushed or saved. key is returned to leaveStream
  // at the end.
  if (!enterStream(str, ref, &key)) return;
  pushResources(resDict);
  saveState();
  state->clearPath();
  Parser *oldParser = parser;

  // The form matrix is concatenated onto the CTM before the clip, so the bounding box is read in
  // form space.
  state->concatCTM(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
  out->updateCTM(state, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);

  double oldBaseMatrix[6];
  memcpy(oldBaseMatrix, baseMatrix, sizeof(baseMatrix));
  // baseMatrix becomes the form's CTM while its content runs. The previous value is put back
  // afterwards.
  memcpy(baseMatrix, state->getCTM(), sizeof(baseMatrix));

  clipToRect(bbox[0], bbox[1], bbox[2], bbox[3]);

  display(str, false);

  memcpy(baseMatrix, oldBaseMatrix, sizeof(baseMatrix));
  // Teardown runs in the reverse order of setup: base matrix, parser, graphics state, resources,
  // stream.
  parser = oldParser;
  restoreState();
  popResources();
  leaveStream(key);
}

void GfxInterpreter::doAnnot(Object *str, double xMin, double yMin, double xMax, double yMax) {
  if (!str || !str->isStream()) return;
  Dict *dict = str->streamGetDict();
  double bbox[4];
  if (!readBBox(dict, bbox)) {
    error(getPos(), "Bad form bounding box");
    return;
  }
  double m[6];
  readMatrix(dict, m);

  // Form box: the bounding box through the form matrix.
  double formX0 = bbox[0] * m[0] + bbox[1] * m[2] + m[4];
  double formY0 = bbox[0] * m[1] + bbox[1] * m[3] + m[5];
  double formX1 = bbox[2] * m[0] + bbox[3] * m[2] + m[4];
  double formY1 = bbox[2] * m[1] + bbox[3] * m[3] + m[5];

  // Annotation box: default user space to device space, then to current user space.
  const double *ctm = state->getCTM();
  // ictm is the inverse of the CTM. A zero or non-finite determinant rejects the appearance.
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  if (det == 0 || !std::isfinite(det)) {
    error(getPos(), "Singular matrix in annotation appearance");
    return;
  }
  const double idet = 1 / det;
  const double ictm[6] = {ctm[3] * idet,
                          -ctm[1] * idet,
                          -ctm[2] * idet,
                          ctm[0] * idet,
                          (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * idet,
                          (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * idet};
  // The annotation corners are in default user space: baseMatrix takes them to device space and
  // ictm back to current user space.
  auto toUser = [&](double x, double y, double *ux, double *uy) {
    const double dx = baseMatrix[0] * x + baseMatrix[2] * y + baseMatrix[4];
    const double dy = baseMatrix[1] * x + baseMatrix[3] * y + baseMatrix[5];
    *ux = ictm[0] * dx + ictm[2] * dy + ictm[4];
    *uy = ictm[1] * dx + ictm[3] * dy + ictm[5];
  };
  double annotX0, annotY0, annotX1, annotY1;
  toUser(xMin, yMin, &annotX0, &annotY0);
  toUser(xMax, yMax, &annotX1, &annotY1);
  if (formX0 > formX1) std::swap(formX0, formX1);
  if (formY0 > formY1) std::swap(formY0, formY1);
  if (annotX0 > annotX1) std::swap(annotX0, annotX1);
  if (annotY0 > annotY1) std::swap(annotY0, annotY1);

  // The form box is scaled to fill the annotation box. For example, form x 0..100 and annotation x
  // 50..250 give sx = 2 and m[4] = (m[4] − 0) × 2 + 50. A zero-width form box keeps a scale of 1.
  const double sx = formX1 == formX0 ? 1 : (annotX1 - annotX0) / (formX1 - formX0);
  const double sy = formY1 == formY0 ? 1 : (annotY1 - annotY0) / (formY1 - formY0);
  m[0] *= sx;
  m[2] *= sx;
  m[4] = (m[4] - formX0) * sx + annotX0;
  m[1] *= sy;
  m[3] *= sy;
  m[5] = (m[5] - formY0) * sy + annotY0;

  Object resObj = dict->lookup("Resources");
  Dict *resDict = resObj.isDict() ? resObj.getDict() : nullptr;
  // No reference is passed, and formDepth is not changed on this path.
  doForm1(str, resDict, m, bbox, nullptr);
}

}  // namespace pdfcore
