#include "GraphicsPass.h"

#include <splash/SplashBitmap.h>

#include <cstdlib>
#include <cstring>

#include "ExportWord.h"
#include "GlobalSettings.h"
#include "LayoutDashes.h"
#include "LayoutLinks.h"
#include "LayoutPictures.h"
#include "LayoutTables.h"
#include "PdfDocument.h"
#include "SplashOutputDev.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

namespace {

// Words set turned must outnumber all others this many times, and be at least
// this many, for the page to read turned.
constexpr size_t kTurnedMajority = 3;
constexpr size_t kMinTurnedWords = 20;

// The direction (1: words read top to bottom, 2: upside down, 3: bottom to top)
// that most words of the page are set in, when they clearly outnumber all
// others; 0 otherwise.
int readingDirection(const ZQPdfPage &page) {
  size_t counts[4] = {0, 0, 0, 0};
  for (const ZQPdfText *t : page.texts) {
    if (!t) continue;
    if (t->words.empty()) ++counts[0];
    for (const ZQPdfSubText &w : t->words) ++counts[w.rotation & 3];
  }
  int direction = 1;
  for (int r = 2; r <= 3; ++r)
    if (counts[r] > counts[direction]) direction = r;
  const size_t turned = counts[direction];
  const size_t others = counts[0] + counts[1] + counts[2] + counts[3] - turned;
  return turned >= kMinTurnedWords && turned >= kTurnedMajority * others ? direction : 0;
}

}  // namespace

bool usesGraphicsPass(int nFormat, int /*nExcelFormat*/) {
  switch (nFormat) {
    case kFormatWord:
    case kFormatPowerPoint:
    case kFormatHtml:
    case kFormatExcel:
      return true;
    default:
      return false;
  }
}

bool rasterFromBitmap(const SplashBitmap *bitmap, platform::RgbImage &image) {
  image.width = image.height = 0;
  image.pixels.clear();  // keeps its storage for the next page
  if (!bitmap || bitmap->getMode() != splashModeRGB8 || !bitmap->getDataPtr()) return false;
  const int w = bitmap->getWidth(), h = bitmap->getHeight();
  const long rowSize = bitmap->getRowSize();
  if (w <= 0 || h <= 0 || std::labs(rowSize) < 3L * w) return false;
  image.width = w;
  image.height = h;
  const unsigned char *data = bitmap->getDataPtr();
  if (rowSize == 3L * w) {  // unpadded rows: one copy, no clearing first
    image.pixels.assign(data, data + static_cast<size_t>(w) * h * 3);
    return true;
  }
  image.pixels.resize(static_cast<size_t>(w) * h * 3);
  // A negative row size means the rows run bottom-up from the data pointer.
  for (int y = 0; y < h; ++y) std::memcpy(image.row(y), data + y * rowSize, static_cast<size_t>(w) * 3);
  return true;
}

platform::RgbImage rasterFromBitmap(const SplashBitmap *bitmap) {
  platform::RgbImage image;
  rasterFromBitmap(bitmap, image);
  return image;
}

void runLayoutPasses(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                     const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                     PictureWork *work) {
  if (!settings || !model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size()) return;
  PictureWork ownWork;  // both passes share one page's drawing time
  if (!work) work = &ownWork;
  joinDashedPieces(settings);
  addFillBarRules(settings);
  if (settings->capturedImages.size() <= 100 || settings->capturedPaths.size() <= 1000)
    convertPagePaths(settings, model, pageIndex, raster, nFormat, tempDir, work);
  exportPageImages(settings, model, pageIndex, raster, nFormat, tempDir, work);
  uniquePageImages(model, pageIndex);
  splitRunsAtLinks(model, pageIndex);
  detectTables(model, pageIndex, settings->capturedRules);
  dropBlankFills(model, pageIndex);
}

ZQPdfPage *runTextPass(pdfcore::PdfDocument &doc, pdfcore::TextOutputDev &textDev, int page, int nFormat,
                       bool withLinks) {
  ZQPdf &model = textDev.pageModel;
  const size_t before = model.pages.size();
  doc.displayPage(&textDev, page, 72, 72, 0, false, true, withLinks);
  if (model.pages.size() != before + 1 || !model.pages.back()) return nullptr;
  if (nFormat == kFormatText || nFormat == kFormatImage) return model.pages.back();
  // Text out of sight neither turns the page nor takes part in its layout.
  model.pages.back()->setHiddenTextsAside();
  // A word read top to bottom (1) reads upright once the page turns a quarter
  // counter-clockwise, that is three quarters clockwise.
  const int direction = readingDirection(*model.pages.back());
  if (direction == 0) return model.pages.back();
  ZQPdfPage *shown = model.pages.back();
  model.pages.pop_back();
  delete shown;
  const int turn = (4 - direction) * 90;
  doc.displayPage(&textDev, page, 72, 72, turn, false, true, withLinks);
  if (model.pages.size() != before + 1 || !model.pages.back()) return nullptr;
  model.pages.back()->setHiddenTextsAside();
  model.pages.back()->readingTurn = turn;
  return model.pages.back();
}

namespace {

// Ends the page's interpretation on a cancel; past its time the page goes on, unpainted.
bool pageCancelled(void *data) {
  const PictureWork *work = static_cast<const PictureWork *>(data);
  return work->cancelled && work->cancelled();
}

}  // namespace

void runGraphicsPass(pdfcore::PdfDocument &doc, pdfcore::SplashOutputDev &rasterDev,
                     pdfcore::GlobalSettings *settings, ZQPdf *model, int page, int pageIndex,
                     int nFormat, const std::string &tempDir, platform::RgbImage *raster, PictureWork *work) {
  if (!settings) return;
  PictureWork ownWork;
  if (!work) work = &ownWork;
  work->startPage();  // the raster's drawing time
  DrawWatch watch(*work);
  rasterDev.setStopCheck([&watch]() { return watch.stopped(); });
  rasterDev.pageHasGraphics = 0;
  rasterDev.captureGraphics = 1;
  const bool known = model && pageIndex >= 0 && static_cast<size_t>(pageIndex) < model->pages.size() &&
                     model->pages[pageIndex];
  const int turn = known ? model->pages[pageIndex]->readingTurn : 0;
  doc.displayPage(&rasterDev, page, 100, 100, turn, false, true, false, pageCancelled, work);
  rasterDev.captureGraphics = 0;
  rasterDev.setStopCheck(nullptr);
  // A cancelled page is not reported.
  work->rasterCut = watch.stop == DrawWatch::Stop::Cancelled ? 0 : rasterDev.getPathsCut();
  work->startClock();  // the pictures' drawing time starts after the raster
  if (rasterDev.pageHasGraphics != 0) {
    platform::RgbImage own;
    platform::RgbImage &image = raster ? *raster : own;
    rasterFromBitmap(rasterDev.getBitmap(), image);
    runLayoutPasses(settings, model, pageIndex, image, nFormat, tempDir, work);
  } else {
    // A page of text alone still has its links.
    splitRunsAtLinks(model, pageIndex);
  }
  clearPageCapture(settings);
  settings->captureCounter = 0;
  strPageImagePath.clear();
}
