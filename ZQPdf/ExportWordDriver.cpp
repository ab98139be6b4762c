// The conversion driver: one PDF from its parameter record to the finished output file.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "ExportPptx.h"
#include "ExportRtf.h"
#include "ExportWord.h"
#include "ExportXlsx.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "GlobalSettings.h"
#include "GraphicsPass.h"
#include "LayoutPictures.h"
#include "MyLog.h"
#include "PdfDocument.h"
#include "ProcessMemory.h"
#include "SplashOutputDev.h"
#include "ToHtml.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

namespace {

// Publishes the settings object for the conversion and withdraws it on every way out.
class PublishedSettings {
public:
  explicit PublishedSettings(const std::string &configPath)
      : settings_(std::make_unique<pdfcore::GlobalSettings>(configPath.c_str())) {
    pdfcore::globalSettings = settings_.get();
  }
  ~PublishedSettings() { pdfcore::globalSettings = nullptr; }
  pdfcore::GlobalSettings *operator->() const { return settings_.get(); }
  pdfcore::GlobalSettings *get() const { return settings_.get(); }

private:
  std::unique_ptr<pdfcore::GlobalSettings> settings_;
};

// A temporary folder of this conversion alone, removed with everything in it at the end.
class ConversionTempDir {
public:
  ConversionTempDir() {
    std::string base = getWorkDir();
    if (!platform::isDirectory(base)) base = platform::tempDir();
    const std::string folder = platform::makeUniqueFolder(base, kTempDirPrefix);
    if (folder.empty()) return;
    path_ = folder + "/";
    lock_ = std::make_unique<platform::FolderLock>(folder);
  }
  ~ConversionTempDir() {
    lock_.reset();
    if (!path_.empty()) platform::removeAll(path_);
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
  std::unique_ptr<platform::FolderLock> lock_;  // tells other conversions the folder is in use
};

}  // namespace

int ExportWord::DllExportWord(EXP_WORD_PARAM *param) {
  const std::string outputPath = wideFieldToUtf8(param->wszDstPath, 1024);
  const std::string sourcePath = wideFieldToUtf8(param->wszSrcPath, 1024);
  failureReason_.clear();
  pagesSelected_ = 0;
  pagesConverted_ = 0;
  if (outputPath.empty() || sourcePath.empty()) {
    failureReason_ = "its path or the output path is missing";
    return 0;
  }

  platform::keepLargeBlocksInHeap();
  const std::string outputFolder = GetDirFromFullPath(outputPath);
  if (!outputFolder.empty() && access(outputFolder.c_str(), F_OK) != 0) makeDir(outputFolder);
  removeStaleWorkFolders();
  ConversionTempDir tempDir;
  tempDir_ = tempDir.path();
  // Every way out forgets the folder, which tempDir removes.
  auto finish = [this](int result) {
    tempDir_.clear();
    return result;
  };

  std::string ownerPw(param->szOwnerPw, strnlen(param->szOwnerPw, 32));
  std::string userPw(param->szUserPw, strnlen(param->szUserPw, 32));
  const std::string textFileName = outputFolder + GetFileNameFromFullPath(outputPath);

  const std::string resources = getResourcePath();
  PublishedSettings settings(resources + "/textencode.bundle/charset.config");
  settings->resourcePath = resources + "/textencode.bundle/";
  settings->exportFormat = param->nFormat;
  settings->setTextEncoding("UTF-8");
  if (!settings->getTextEncoding()) {
    failureReason_ = "the text encoding tables of the application are missing";
    return finish(0);
  }

  pdfcore::PdfDocument doc(sourcePath, ownerPw, userPw);
  std::fill(ownerPw.begin(), ownerPw.end(), '\0');
  std::fill(userPw.begin(), userPw.end(), '\0');
  if (!doc.isOk()) {
    failureReason_ = doc.getErrorCode() == pdfcore::PdfDocument::kErrorEncrypted
                         ? "it is protected by a password, and no password that opens it was given"
                     : access(sourcePath.c_str(), F_OK) != 0 ? "the file no longer exists"
                     : access(sourcePath.c_str(), R_OK) != 0 ? "the file cannot be read"
                                                             : "it is not a PDF file, or it is damaged";
    return finish(0);
  }
  const int pageCount = doc.getNumPages();
  const int total = std::max(1, pageCount);
  for (int page = 1; page <= pageCount; ++page) {
    if (param->strRange.empty() || isInRange(param, page)) ++pagesSelected_;
  }

  auto textDev = std::make_unique<pdfcore::TextOutputDev>(textFileName.c_str(), 1, 0, 0);
  if (param->nFormat == kFormatHtml || param->nFormat == kFormatImage) unlink(textFileName.c_str());
  textDev->setOutputPath(outputPath);
  // The raster device of the graphics pass, for the formats that run it; it goes before the
  // text device.
  const bool graphicsPass = usesGraphicsPass(param->nFormat, param->nExcelFormat);
  static const unsigned char white[4] = {255, 255, 255, 0};
  std::unique_ptr<pdfcore::SplashOutputDev> rasterDev;
  if (graphicsPass) {
    rasterDev = std::make_unique<pdfcore::SplashOutputDev>(splashModeRGB8, 1, false, white, true, true);
    rasterDev->beginDocument(doc.getXRef());
  }
  auto cleanUp = [&]() {
    rasterDev.reset();
    textDev.reset();
    strPageImagePath.clear();
  };
  if (!textDev->isOk()) {
    std::string folder = outputFolder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    failureReason_ = "the output folder \"" + folder + "\" cannot be written";
    cleanUp();
    return finish(0);
  }

  // Every document is written page by page: only the page being read is held.
  ZQPdf *model = &textDev->pageModel;
  std::unique_ptr<RtfPageWriter> wordWriter;
  std::unique_ptr<PageStreamWriter> pageWriter;
  if (param->nFormat == kFormatWord && !tempDir_.empty())
    wordWriter = std::make_unique<RtfPageWriter>(model, tempDir_ + "document_body.rtf");
  else if (param->nFormat == kFormatExcel)
    pageWriter = param->nExcelFormat == 0 ? makeXlsxByTableWriter(model, param, true)
                                          : makeXlsxByPageWriter(model, param, true);
  else if (param->nFormat == kFormatPowerPoint)
    pageWriter = makePptxWriter(model, param, true);
  else if (param->nFormat == kFormatHtml)
    pageWriter = makeHtmlSiteWriter(model, param, true);
  platform::RgbImage pageRaster;  // one page raster for all pages
  bool converted = true;
  bool cancelled = false;
  bool imagesExported = false;
  int k = 1;
  for (int page = 1; page <= pageCount; ++page) {
    if (!isInRange(param, page) && !param->strRange.empty()) continue;
    if (param->nFormat == kFormatImage) {
      if (!imagesExported) {
        converted = exportImageFromPdf(param, doc.getPopplerDoc());
        imagesExported = true;
      }
    } else if (param->nFormat >= kFormatText && param->nFormat <= kFormatHtml) {
      doc.displayPage(textDev.get(), page, 72, 72, 0, false, true, true);
      if (graphicsPass)
        runGraphicsPass(doc, *rasterDev, settings.get(), &textDev->pageModel, page, k - 1, param->nFormat,
                        tempDir_, &pageRaster);
      if (wordWriter) wordWriter->writeNewPages();
      if (pageWriter) pageWriter->writeNewPages();
    }
    pagesConverted_ = k;
    if (host_) host_->UpDateTabView(k * 90 / total);
    if (host_ && host_->isCancelRequested()) {
      cancelled = true;
      break;
    }
    ++k;
  }

  if (!converted && !cancelled) failureReason_ = "its pages could not be saved as images";
  // The writers need no raster.
  rasterDev.reset();
  pageRaster = platform::RgbImage();
  if (!cancelled) {
    switch (param->nFormat) {
      case kFormatWord:
        if ((wordWriter ? wordWriter->finish() : exportRtf(model)) < 0) {
          failureReason_ = "the output file could not be written";
          converted = false;
        }
        break;
      case kFormatExcel:
      case kFormatPowerPoint:
      case kFormatHtml: {
        if (!pageWriter->finish()) {
          saveMyLog("ERROR - Write RTF file.");
          failureReason_ = "the output file could not be written";
          converted = false;
        }
        break;
      }
      default:
        break;
    }
  }

  wordWriter.reset();
  pageWriter.reset();  // unfinished (cancelled), it leaves nothing behind
  cleanUp();
  platform::releaseFreeMemory();
  if (param->nFormat == kFormatHtml) platform::removeAll(outputPath);
  return finish((converted && !cancelled) ? 1 : 0);
}
