#include "PageRenderer.h"

#include <cstring>
#include <optional>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/splash/SplashBitmap.h>

#include "PdfError.h"

namespace platform {

struct PageRenderer::Impl {
  std::unique_ptr<PDFDoc> owned;
  PDFDoc *doc = nullptr;  // owned, or the caller's
  // One device for the document, so that fonts are loaded once.
  std::unique_ptr<SplashOutputDev> dev;
};

PageRenderer::PageRenderer(const std::string &path, const std::string &ownerPassword, const std::string &userPassword)
    : impl_(new Impl) {
  pdfcore::initPdfLibrary();
  std::optional<GooString> owner, user;
  if (!ownerPassword.empty()) owner = GooString(ownerPassword);
  if (!userPassword.empty()) user = GooString(userPassword);
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), owner, user);
  if (doc->isOk()) {
    impl_->owned = std::move(doc);
    impl_->doc = impl_->owned.get();
  }
}

PageRenderer::PageRenderer(PDFDoc *openDocument) : impl_(new Impl) {
  pdfcore::initPdfLibrary();
  if (openDocument && openDocument->isOk()) impl_->doc = openDocument;
}

PageRenderer::~PageRenderer() = default;

int PageRenderer::pageCount() const { return impl_->doc ? impl_->doc->getNumPages() : 0; }

bool PageRenderer::pageSize(int page, double &width, double &height) const {
  if (page < 1 || page > pageCount()) return false;
  Page *p = impl_->doc->getPage(page);
  if (!p) return false;
  width = p->getMediaWidth();
  height = p->getMediaHeight();
  if (p->getRotate() % 180 != 0) std::swap(width, height);
  return width > 0 && height > 0;
}

RgbImage PageRenderer::render(int page, int dpi, long long maxPixels) {
  RgbImage out;
  double w = 0, h = 0;
  if (dpi <= 0 || !pageSize(page, w, h)) return out;
  const int pw = static_cast<int>(static_cast<float>(w) * static_cast<float>(dpi) / 72.0f);
  const int ph = static_cast<int>(static_cast<float>(h) * static_cast<float>(dpi) / 72.0f);
  if (pw <= 0 || ph <= 0 || static_cast<long long>(pw) * ph > maxPixels) {
    pdfcore::error(-1, "Page %d is too large to render at %d dpi", page, dpi);
    return out;
  }
  if (!impl_->dev) {
    SplashColor white = {0xff, 0xff, 0xff, 0xff};
    impl_->dev = std::make_unique<SplashOutputDev>(splashModeRGB8, 4, false, white);
    impl_->dev->setFontAntialias(true);
    impl_->dev->setVectorAntialias(true);
    impl_->dev->startDoc(impl_->doc);
  }
  SplashOutputDev &dev = *impl_->dev;
  impl_->doc->displayPageSlice(&dev, page, dpi, dpi, 0, true, false, false, 0, 0, pw, ph);
  SplashBitmap *bitmap = dev.getBitmap();
  if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) return out;
  out.width = pw;
  out.height = ph;
  out.pixels.assign(static_cast<size_t>(pw) * ph * 3, 0xff);
  const int cw = std::min(pw, bitmap->getWidth());
  const int ch = std::min(ph, bitmap->getHeight());
  const unsigned char *data = bitmap->getDataPtr();
  for (int y = 0; y < ch; ++y)
    std::memcpy(out.row(y), data + static_cast<size_t>(y) * bitmap->getRowSize(), static_cast<size_t>(cw) * 3);
  return out;
}

}  // namespace platform
