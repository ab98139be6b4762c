// The graphics pass of a page on the raster device and the layout passes that turn
// its captures into pictures, straight-line paths, linked text runs and tables.
//
// Conversion thread only; reads and empties the capture lists of the settings object.
#pragma once
#include <string>

#include "PlatformImage.h"

class SplashBitmap;
class ZQPdf;
class ZQPdfPage;
struct PictureWork;
namespace pdfcore {
class GlobalSettings;
class PdfDocument;
class SplashOutputDev;
class TextOutputDev;
}  // namespace pdfcore

// Whether a conversion to the format runs the graphics pass: Word, PowerPoint, HTML
// and Excel, which lays out the tables it finds in either mode (one worksheet per
// table or per page). nExcelFormat does not matter.
bool usesGraphicsPass(int nFormat, int nExcelFormat);

// Copies an 8-bit RGB page bitmap into a raster; empty for any other mode or no bitmap.
platform::RgbImage rasterFromBitmap(const SplashBitmap *bitmap);
// The same into an existing raster, reusing its storage; false when it was left empty.
bool rasterFromBitmap(const SplashBitmap *bitmap, platform::RgbImage &raster);

// The layout passes of model->pages[pageIndex] after a graphics pass that painted
// something, in order: paths to curves and pictures (skipped when the page holds
// more than 100 images and more than 1000 paths), pictures cut from the raster, one
// picture per id, links onto text runs, tables. Files go into tempDir. work bounds the
// drawing of the pictures (null: default bounds from now on).
void runLayoutPasses(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                     const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                     PictureWork *work = nullptr);

// The text pass of PDF page `page` at 72 dpi, links collected when withLinks is set.
// For a format laid out from the page model, a page whose words mostly read turned
// (sideways or upside down) is displayed again, turned so that they read upright: the
// page then appended to the text device's model lies in its reading frame, with the
// turn in ZQPdfPage::readingTurn. Returns the appended page, or null.
ZQPdfPage *runTextPass(pdfcore::PdfDocument &doc, pdfcore::TextOutputDev &textDev, int page, int nFormat,
                       bool withLinks);

// Displays PDF page `page` at 100 dpi on the raster device with capture on, turned
// as model->pages[pageIndex] was by the text pass, and, when
// anything was painted, runs the layout passes on model->pages[pageIndex]. Afterwards
// the capture lists, the capture counter and strPageImagePath are empty. A raster given
// holds the page raster, its storage kept from page to page. A work given starts the
// page (PictureWork::startPage), bounds the raster's drawing and then its pictures' with
// its drawing time and cancel check (a cancel ends the page's display at once), and
// afterwards tells what the bounds changed on it.
void runGraphicsPass(pdfcore::PdfDocument &doc, pdfcore::SplashOutputDev &rasterDev,
                     pdfcore::GlobalSettings *settings, ZQPdf *model, int page, int pageIndex,
                     int nFormat, const std::string &tempDir, platform::RgbImage *raster = nullptr,
                     PictureWork *work = nullptr);
