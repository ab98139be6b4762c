#include "PdfDocument.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include <poppler/Annot.h>
#include <poppler/Catalog.h>
#include <poppler/Link.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/XRef.h>

#include "GfxInterpreterFonts.h"
#include "PdfError.h"
#include "TextConvert.h"
#include "ZQPdf.h"

namespace pdfcore {

namespace {

// The same path with its file-name component in lower or upper case.
std::string withCasedName(const std::string &path, bool upper) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string out = path;
  for (size_t i = start; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(upper ? toupper(c) : tolower(c));
  }
  return out;
}

// Reports a version past the supported one; nothing here stops the opening. A missing
// header is reported by the library itself ("May not be a PDF file (continuing anyway)").
void checkHeader(FILE *f) {
  char buf[1024];
  size_t n = fread(buf, 1, sizeof buf, f);
  long found = -1;
  for (size_t i = 0; i + 5 <= n && i <= 1018; ++i) {
    if (memcmp(buf + i, "%PDF-", 5) == 0) {
      found = static_cast<long>(i);
      break;
    }
  }
  if (found < 0) return;
  auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const size_t afterMark = static_cast<size_t>(found) + 5;
  size_t p = afterMark;
  while (p < n && isSeparator(buf[p])) ++p;
  size_t start = p;
  while (p < n && !isSeparator(buf[p]) && buf[p] != '\0') ++p;
  std::string version(buf + start, p - start);
  if (version.empty()) return;
  // The version must follow the mark directly.
  if (!isdigit(static_cast<unsigned char>(buf[afterMark])) || atof(version.c_str()) > 1.5001)
    error(-1, "PDF version %s -- xpdf supports version %s (continuing anyway)", version.c_str(), "1.5");
}

// Maps a point of the page's user space to the page model's coordinates: the 72-dpi device
// space of the page's crop box (or media box) with its rotation, y growing downwards.
struct PageFrame {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int rotate = 0;

  // rotate: the display's rotation, added to the page's own.
  PageFrame(Page *page, int rotateA, bool useMediaBox) {
    const PDFRectangle *box = useMediaBox ? page->getMediaBox() : page->getCropBox();
    if (!box || box->x2 <= box->x1 || box->y2 <= box->y1) box = page->getMediaBox();
    x1 = box->x1;
    y1 = box->y1;
    x2 = box->x2;
    y2 = box->y2;
    rotate = (((page->getRotate() + rotateA) % 360) + 360) % 360;
  }

  void map(double x, double y, double &dx, double &dy) const {
    switch (rotate) {
      case 90: dx = y - y1; dy = x - x1; break;
      case 180: dx = x2 - x; dy = y - y1; break;
      case 270: dx = y2 - y; dy = x2 - x; break;
      default: dx = x - x1; dy = y2 - y; break;
    }
  }
};

bool isValidUtf8(const std::string &s) {
  std::wstring w = Utf8ToWide(s);
  return WideToUtf8(w) == s;
}

}  // namespace

std::string uriToUtf8(const std::string &stored) {
  if (stored.size() >= 2 && static_cast<unsigned char>(stored[0]) == 0xFE &&
      static_cast<unsigned char>(stored[1]) == 0xFF) {
    std::string out;
    for (size_t i = 2; i + 1 < stored.size(); i += 2) {
      unsigned int u = (static_cast<unsigned char>(stored[i]) << 8) | static_cast<unsigned char>(stored[i + 1]);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < stored.size()) {
        unsigned int lo = (static_cast<unsigned char>(stored[i + 2]) << 8) | static_cast<unsigned char>(stored[i + 3]);
        if (lo >= 0xDC00 && lo < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, u);
    }
    return out;
  }
  if (isValidUtf8(stored)) return stored;
  std::string out;
  for (unsigned char c : stored) AppendUtf8(out, c);
  return out;
}

PdfDocument::PdfDocument(const std::string &fileNameA, const std::string &ownerPassword,
                         const std::string &userPassword)
    : fileName(fileNameA) {
  initPdfLibrary();
  std::string path = fileName;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    for (bool upper : {false, true}) {
      std::string other = withCasedName(fileName, upper);
      if (other == fileName) continue;
      f = fopen(other.c_str(), "rb");
      if (f) {
        error(-1, "Couldn't open file '%s'; opening '%s' instead", fileName.c_str(), other.c_str());
        path = other;
        break;
      }
    }
  }
  if (!f) {
    error(-1, "Couldn't open file '%s'", fileName.c_str());
    errorCode = kErrorOpenFile;
    return;
  }
  checkHeader(f);
  fclose(f);

  std::optional<GooString> owner, user;
  if (!ownerPassword.empty()) owner = GooString(ownerPassword);
  if (!userPassword.empty()) user = GooString(userPassword);
  doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), owner, user);
  if (!doc->isOk()) {
    // The library has reported "Couldn't read xref table" or "Couldn't read page catalog".
    errorCode = doc->getErrorCode();
    if (errorCode != kErrorEncrypted && errorCode != kErrorOpenFile && errorCode != kErrorBadCatalog)
      errorCode = kErrorDamaged;
    doc.reset();
    return;
  }
  fontCache = std::make_unique<GfxFontCache>();
  ok = true;
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::getNumPages() const { return doc ? doc->getNumPages() : 0; }
bool PdfDocument::pageReadable(int page) const { return ok && isReadablePage(doc.get(), page); }

bool isReadablePage(PDFDoc *doc, int page) {
  if (!doc || page < 1 || page > doc->getNumPages()) return false;
  Page *p = doc->getPage(page);
  if (!p) return false;
  const Object dict = doc->getXRef()->fetch(p->getRef());
  if (!dict.isDict()) return false;
  const Object type = dict.dictLookup("Type");
  return !type.isName() || type.isName("Page");
}
XRef *PdfDocument::getXRef() const { return doc ? doc->getXRef() : nullptr; }
Catalog *PdfDocument::getCatalog() const { return doc ? doc->getCatalog() : nullptr; }

void PdfDocument::collectPageLinks(ZQPdf *model, int page, const std::set<int> &selectedPages, int rotate,
                                   bool useMediaBox) {
  if (!ok || !model || page < 1 || page > getNumPages()) return;
  Page *p = doc->getPage(page);
  if (!p) return;
  std::unique_ptr<::Links> links = p->getLinks();
  if (!links || links->getLinks().empty()) return;

  size_t index;
  if (selectedPages.empty()) {
    index = static_cast<size_t>(page - 1);
  } else {
    auto it = selectedPages.find(page);
    if (it == selectedPages.end()) return;
    index = static_cast<size_t>(std::distance(selectedPages.begin(), it));
  }
  if (index >= model->pages.size()) return;
  ZQPdfPage *target = model->pages[index];
  const PageFrame frame(p, rotate, useMediaBox);

  for (AnnotLink *annot : links->getLinks()) {
    LinkAction *action = annot ? annot->getAction() : nullptr;
    if (!action || !action->isOk()) continue;
    const LinkActionKind kind = action->getKind();
    if (kind != actionURI && kind != actionGoTo) continue;

    double rx1, ry1, rx2, ry2;
    annot->getRect(&rx1, &ry1, &rx2, &ry2);
    double ax, ay, bx, by;
    frame.map(rx1, ry1, ax, ay);
    frame.map(rx2, ry2, bx, by);
    ZQPdfLink link;
    link.kind = kind == actionURI ? ZQPdfLink::kUri : ZQPdfLink::kGoTo;
    link.x0 = std::min(ax, bx);
    link.x1 = std::max(ax, bx);
    link.yTop = std::min(ay, by);
    link.yBottom = std::max(ay, by);

    if (kind == actionURI) {
      const std::string &stored = static_cast<LinkURI *>(action)->getURI();
      link.target = stored;
      link.uri = uriToUtf8(stored);
    } else {
      auto *goTo = static_cast<LinkGoTo *>(action);
      std::unique_ptr<LinkDest> named;
      const LinkDest *dest = goTo->getDest();
      if (!dest && goTo->getNamedDest()) {
        link.target = goTo->getNamedDest()->toStr();
        named = doc->findDest(goTo->getNamedDest());
        dest = named.get();
      }
      if (dest && dest->isOk()) {
        int destPage = dest->isPageRef() ? doc->findPage(dest->getPageRef()) : dest->getPageNum();
        link.destPage = destPage;
        Page *dp = (destPage >= 1 && destPage <= getNumPages()) ? doc->getPage(destPage) : nullptr;
        if (dp) {
          double dx, dy;
          PageFrame(dp, rotate, useMediaBox).map(dest->getLeft(), dest->getTop(), dx, dy);
          link.destLeft = dx;
          link.destTop = dy;
        }
      }
    }
    target->links.push_back(link);
  }
}

}  // namespace pdfcore
