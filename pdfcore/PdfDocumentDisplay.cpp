// Page display: the page's contents and annotation appearances through the system's interpreter.
#include <cstdio>

#include <poppler/Annot.h>
#include <poppler/Catalog.h>
#include <poppler/Form.h>
#include <poppler/Link.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include "GfxInterpreter.h"
#include "GlobalSettings.h"
#include "OutputDev.h"
#include "PdfDocument.h"
#include "PdfError.h"

namespace pdfcore {

namespace {

// A form field without an appearance of its own (or in a form that asks for new ones) gets
// one made from its value, so filled-in fields show their text.
void generateFieldAppearance(Annot *annot, Catalog *catalog) {
  if (annot->getType() != Annot::typeWidget || !catalog) return;
  Form *form = catalog->getForm();
  if (!form || !form->findWidgetByRef(annot->getRef())) return;
  if (annot->getAppearance().isNull() || form->getNeedAppearances())
    static_cast<AnnotWidget *>(annot)->generateFieldAppearance();
}

}  // namespace

void PdfDocument::displayPage(OutputDev *out, int page, double hDPI, double vDPI, int rotate, bool useMediaBox,
                              bool crop, bool doLinks, bool (*abortCheck)(void *data), void *abortCheckData) {
  if (!ok || !out) return;
  if (page < 1 || page > getNumPages()) {
    error(-1, "Invalid page number %d", page);
    return;
  }
  if (globalSettings && globalSettings->getPrintCommands()) printf("***** page %d *****\n", page);
  if (!isReadablePage(doc.get(), page)) return;
  Page *p = doc->getPage(page);

  const PDFRectangle *mediaBox = p->getMediaBox();
  const PDFRectangle *cropBox = p->getCropBox();
  const PDFRectangle *box = useMediaBox ? mediaBox : cropBox;
  int rot = rotate + p->getRotate();
  rot = ((rot % 360) + 360) % 360;

  std::unique_ptr<::Links> links;
  if (doLinks) links = p->getLinks();
  {
    GfxInterpreter gfx(doc->getXRef(), out, page, p->getResourceDict(), hDPI, vDPI, box, crop ? cropBox : nullptr,
                       rot, abortCheck, abortCheckData, fontCache.get());
    Object contents = p->getContents();
    if (!contents.isNull()) {
      gfx.saveState();
      gfx.display(&contents);
      gfx.restoreState();
    }
    if (links) {
      for (AnnotLink *link : links->getLinks()) out->drawLink(link, doc->getCatalog());
    }
    if (Annots *annots = p->getAnnots()) {
      for (Annot *annot : annots->getAnnots()) {
        if (!annot || (annot->getFlags() & Annot::flagHidden)) continue;
        generateFieldAppearance(annot, doc->getCatalog());
        Object appearance = annot->getAppearance();
        if (!appearance.isStream()) continue;
        double x1, y1, x2, y2;
        annot->getRect(&x1, &y1, &x2, &y2);
        gfx.doAnnot(&appearance, x1, y1, x2, y2);
      }
    }
  }
  if (doLinks) {
    static const std::set<int> noSelection;
    collectPageLinks(&out->pageModel, page, globalSettings ? globalSettings->selectedPages : noSelection, rotate,
                     useMediaBox);
  }
}

}  // namespace pdfcore
