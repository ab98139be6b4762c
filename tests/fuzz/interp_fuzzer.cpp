// libFuzzer target: the input is a page's content stream, run through the interpreter
// on a logging-free device over a small document that offers a font, a Type 3 font, a
// form, an image, a tiling pattern, a shading pattern and shadings as resources.
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PdfBuilder.h"
#include "pdfcore/GfxInterpreter.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/OutputDev.h"
#include "pdfcore/PdfError.h"

namespace {

// Overrides only these three queries. type3 decides whether Type 3 glyphs are run as content
// streams, and the fuzz loop changes it on each pass.
class NullDev : public pdfcore::OutputDev {
public:
  bool type3 = true;
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return type3; }
};

using testsupport::streamObject;

// Object 4 is the fuzz input used as page content. Resources 5 name the other objects, and several
// of those point back into 5: the form draws itself with /Fm Do, and the Type 3 glyph and the
// tiling pattern use the same resources. So content can recurse back into these objects.
std::string buildDoc(const std::string &content) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 5 0 R >>",
      streamObject("", content),
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /T3 6 0 R >> "
      "/XObject << /Fm 8 0 R /Im 9 0 R >> /Pattern << /P1 10 0 R /P2 << /PatternType 2 /Shading 11 0 R >> >> "
      "/Shading << /Sh 11 0 R /Sr << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 60 60 40] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >> "
      "/ExtGState << /G << /BM /Multiply /ca 0.5 >> >> /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <ff000000ff00>] >> >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
      "/LastChar 97 /Widths [1000] /Resources 5 0 R >>",
      streamObject("", "1000 0 d0 0 0 1000 1000 re f BT /T3 1 Tf (a) Tj ET /Fm Do"),
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 5 0 R", "0 0 5 5 re f /Fm Do /P1 sh"),
      streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                "\x01\x02\x03\x04"),
      streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources 5 0 R",
                "0 0 5 5 re f /Pattern cs /P1 scn 0 0 3 3 re f"),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
  };
  // The references 2 0 R to 11 0 R rely on each entry being numbered by its position, starting
  // from 1.
  return testsupport::pdfFromObjects(objs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A function-local static, so the library is set up and its error output silenced once per
  // process, not once per input.
  static bool init = [] {
    pdfcore::initPdfLibrary();
    pdfcore::setErrQuiet(true);
    return true;
  }();
  (void)init;
  // Inputs over 64 KiB are skipped. Returning 0 just ends this run.
  if (size > 64 * 1024) return 0;
  const std::string bytes = buildDoc(std::string(reinterpret_cast<const char *>(data), size));
  // The memory stream reads from the buffer: keep it alive with the document.
  std::vector<char> buf(bytes.begin(), bytes.end());
  Object dictObj;
  auto *str = new MemStream(buf.data(), 0, buf.size(), std::move(dictObj));
  // buf is declared before doc, so it is destroyed after doc and the stream never reads freed
  // memory.
  PDFDoc doc(str);
  if (!doc.isOk()) return 0;
  Page *page = doc.getPage(1);
  if (!page) return 0;
  // The global points at this local only while the passes run and is cleared before returning. The
  // early returns above happen before it is set.
  pdfcore::GlobalSettings settings(nullptr);
  pdfcore::globalSettings = &settings;
  // Pass 0 leaves Type 3 glyphs uninterpreted and renders at 72 dpi. Pass 1 interprets them, sets
  // captureGraphics to 1 and renders at 100 dpi (72 + 28).
  for (int pass = 0; pass < 2; ++pass) {
    NullDev dev;
    dev.captureGraphics = pass;
    dev.type3 = pass == 1;
    // The contents object is fetched again for each pass and handed to display.
    Object contents = page->getContents();
    pdfcore::GfxInterpreter gfx(doc.getXRef(), &dev, 1, page->getResourceDict(), 72 + 28 * pass, 72 + 28 * pass,
                                page->getMediaBox(), page->getCropBox(), page->getRotate());
    gfx.saveState();
    gfx.display(&contents);
    gfx.restoreState();
  }
  pdfcore::globalSettings = nullptr;
  return 0;
}
