// An opened PDF file: opening with passwords, page display on an output device, page links.
#pragma once
#include <memory>
#include <set>
#include <string>

class PDFDoc;
class XRef;
class Catalog;
class Links;
class ZQPdf;

namespace pdfcore {

class OutputDev;
class GfxFontCache;

class PdfDocument {
public:
  // Error codes: 0 none, 1 file cannot be opened, 2 catalog unreadable, 3 damaged
  // cross-reference table, 4 encrypted and no password matched.
  enum { kErrorNone = 0, kErrorOpenFile = 1, kErrorBadCatalog = 2, kErrorDamaged = 3, kErrorEncrypted = 4 };

  // Empty passwords count as none.
  PdfDocument(const std::string &fileName, const std::string &ownerPassword = std::string(),
              const std::string &userPassword = std::string());
  ~PdfDocument();
  PdfDocument(const PdfDocument &) = delete;
  PdfDocument &operator=(const PdfDocument &) = delete;

  bool isOk() const { return ok; }
  int getErrorCode() const { return errorCode; }
  int getNumPages() const;
  const std::string &getFileName() const { return fileName; }
  XRef *getXRef() const;
  Catalog *getCatalog() const;
  PDFDoc *getPopplerDoc() const { return doc.get(); }
  // Whether page (1-based) can be read as a page (see isReadablePage).
  bool pageReadable(int page) const;

  // Interprets one page (1-based; a number out of range or a page that cannot be read is
  // refused) on the device. With doLinks the page's URI and go-to links are then copied into
  // the device's page model.
  void displayPage(OutputDev *out, int page, double hDPI, double vDPI, int rotate, bool useMediaBox,
                   bool crop, bool doLinks, bool (*abortCheck)(void *data) = nullptr,
                   void *abortCheckData = nullptr);

  // Copies the links of the page into the model page that belongs to it: index page - 1
  // without a page list, else the page's position in the selected pages. A page that is not
  // in a non-empty list, or an index past the model's pages, stores nothing. Boxes are given
  // in the coordinates of the page as displayed with this rotation and box choice.
  void collectPageLinks(ZQPdf *model, int page, const std::set<int> &selectedPages, int rotate = 0,
                        bool useMediaBox = false);

private:
  std::string fileName;
  std::unique_ptr<PDFDoc> doc;
  // Fonts shared by the pages; declared after doc so that it goes first.
  std::unique_ptr<GfxFontCache> fontCache;
  bool ok = false;
  int errorCode = kErrorNone;
};

// Whether the page tree gives a page at this number (1-based) whose object is a page: the
// library takes any dictionary without kids for one (a font listed among the kids, say),
// so a dictionary whose /Type names something else is no page.
bool isReadablePage(PDFDoc *doc, int page);

// Converts the bytes of a URI as stored in a file to UTF-8: UTF-8 stays as it is, text with a
// UTF-16 byte-order mark is decoded, any other byte stands for the Latin-1 character.
std::string uriToUtf8(const std::string &stored);

}  // namespace pdfcore
