// The conversion driver: one PDF from its parameter record to the finished output file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <poppler/PDFDoc.h>

#include "CheckedFile.h"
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
#include "TextConvert.h"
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

// A folder made afresh in parent for this conversion alone and locked, removed with
// everything in it at the end. A folder that cannot be locked where others could lock it
// is removed again and not used: another conversion's clean-up could take it for the
// leftover of a killed one.
class LockedFolder {
public:
  LockedFolder(const std::string &parent, const char *prefix) {
    const std::string folder = platform::makeUniqueFolder(parent, prefix, &error_);
    if (folder.empty()) return;
    lock_ = std::make_unique<platform::FolderLock>(folder);
    if (!lock_->locked() && !lock_->lockless()) {
      lock_.reset();
      platform::removeAll(folder);
      unlocked_ = folder;
      return;
    }
    path_ = folder;
  }
  ~LockedFolder() {
    lock_.reset();
    if (!path_.empty()) platform::removeAll(path_);
  }
  LockedFolder(const LockedFolder &) = delete;
  LockedFolder &operator=(const LockedFolder &) = delete;
  // No trailing "/"; empty when none could be made (why in error()) or locked (unlocked()).
  const std::string &path() const { return path_; }
  int error() const { return error_; }
  const std::string &unlocked() const { return unlocked_; }

private:
  std::string path_;
  std::string unlocked_;  // the folder made but not locked
  int error_ = 0;
  std::unique_ptr<platform::FolderLock> lock_;  // tells other conversions the folder is in use
};

// The conversion's temporary folder, in the work folder or else the system's.
// The per-user work folder goes again when this left it empty.
class ConversionTempDir {
public:
  ConversionTempDir() : base_(workBase()) {
    folder_.emplace(base_, kTempDirPrefix);
    if (!folder_->path().empty()) path_ = folder_->path() + "/";
  }
  ~ConversionTempDir() {
    folder_.reset();
    if (base_ != platform::tempDir()) platform::removeIfEmpty(base_);
  }
  ConversionTempDir(const ConversionTempDir &) = delete;
  ConversionTempDir &operator=(const ConversionTempDir &) = delete;
  const std::string &path() const { return path_; }
  // Why there is no folder, as the end of a sentence.
  std::string failure() const {
    if (!folder_->unlocked().empty()) return "its work folder \"" + folder_->unlocked() + "\" could not be locked";
    return "the work folder \"" + base_ + "\" cannot be written (" + std::strerror(folder_->error()) + ")";
  }

private:
  static std::string workBase() {
    const std::string work = getWorkDir();
    return platform::isDirectory(work) ? work : platform::tempDir();
  }
  std::string base_;
  std::optional<LockedFolder> folder_;
  std::string path_;
};

// A hidden folder of this conversion inside the output folder: the output is made there
// and moved into place under a free name only when it is whole, so that a conversion that
// fails or is killed never leaves a part of a file under an output name. Whatever is left
// in it is removed with it; the leftovers of killed conversions go at the next start.
class OutputWorkFolder {
public:
  explicit OutputWorkFolder(const std::string &outputFolder)
      : folder_(clearedOfLeftovers(outputFolder), kOutputWorkPrefix) {}
  // No trailing "/"; empty when none could be made (why in error()).
  const std::string &path() const { return folder_.path(); }
  int error() const { return folder_.unlocked().empty() ? folder_.error() : ENOLCK; }

private:
  static const std::string &clearedOfLeftovers(const std::string &outputFolder) {
    platform::removeStaleFolders(outputFolder, kOutputWorkPrefix, 60, false);
    return outputFolder;
  }
  LockedFolder folder_;
};

// The folders a conversion makes for its output, from the deepest one that was there
// before; those left empty at the end (the conversion failed) are removed again.
class MadeFolders {
public:
  explicit MadeFolders(const std::string &folder) {
    for (std::string f = folder; !f.empty() && f != "/" && !platform::pathExists(f); f = parentOf(f))
      made_.push_back(f);
    if (!folder.empty()) makeDir(folder);
  }
  ~MadeFolders() {
    for (const std::string &f : made_) platform::removeIfEmpty(f);
  }
  MadeFolders(const MadeFolders &) = delete;
  MadeFolders &operator=(const MadeFolders &) = delete;

private:
  static std::string parentOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
  }
  std::vector<std::string> made_;  // deepest first
};

bool setWideField(wchar_t (&field)[1024], const std::string &utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (wide.size() > 1023) return false;
  std::fill(std::begin(field), std::end(field), L'\0');
  std::copy(wide.begin(), wide.end(), field);
  return true;
}

// The driver's copy of the caller's record, its passwords wiped when it goes.
struct WorkRecord {
  EXP_WORD_PARAM param;
  explicit WorkRecord(const EXP_WORD_PARAM &from) : param(from) {}
  ~WorkRecord() {
    std::fill(std::begin(param.szOwnerPw), std::end(param.szOwnerPw), '\0');
    std::fill(std::begin(param.szUserPw), std::end(param.szUserPw), '\0');
  }
};

std::string withoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Ascending page numbers as "page 3" or "pages 2-4, 7".
std::string pageListText(const std::vector<int> &pages) {
  std::string text;
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(pages[i]);
    if (j > i) text += "-" + std::to_string(pages[j]);
    i = j + 1;
  }
  return (pages.size() == 1 ? "page " : "pages ") + text;
}

bool startsWith(const std::string &text, const std::string &prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string ExportWord::writeFailureReason(const std::string &outputFolder) const {
  const platform::WriteFailure failure = platform::firstWriteFailure();
  if (!failure.failed()) return std::string();
  const std::string work = platform::workDir();
  if (startsWith(failure.path, tempDir_) || startsWith(failure.path, work + "/")) {
    const std::string folder = startsWith(failure.path, work + "/") ? work : withoutTrailingSlash(tempDir_);
    return "the work folder \"" + folder + "\" could not be written (" + failure.reason() + ")";
  }
  return "its output could not be written to \"" + outputFolder + "\" (" + failure.reason() + ")";
}

int ExportWord::DllExportWord(EXP_WORD_PARAM *param) {
  const std::string outputPath = wideFieldToUtf8(param->wszDstPath, 1024);
  const std::string sourcePath = wideFieldToUtf8(param->wszSrcPath, 1024);
  failureReason_.clear();
  outputWritten_.clear();
  pagesSelected_ = 0;
  pagesConverted_ = 0;
  if (outputPath.empty() || sourcePath.empty()) {
    failureReason_ = "its path or the output path is missing";
    return 0;
  }
  const int format = param->nFormat;
  const std::string outputName = GetFileNameFromFullPath(outputPath);
  if (outputName.empty() || outputName == "." || outputName == "..") {
    failureReason_ = "its output path \"" + outputPath + "\" names no file";
    return 0;
  }
  // A file output never takes the place of a folder; the site and image folders have names of their own.
  if (format >= kFormatText && format <= kFormatPowerPoint && platform::isDirectory(outputPath)) {
    failureReason_ = "its output path \"" + outputPath + "\" is a folder";
    return 0;
  }

  platform::clearWriteFailures();
  platform::keepLargeBlocksInHeap();
  // The source is opened before any folder is made: a file that cannot be converted
  // leaves nothing behind.
  const bool sourceFound = platform::pathExists(sourcePath);
  std::string ownerPw(param->szOwnerPw, strnlen(param->szOwnerPw, 32));
  std::string userPw(param->szUserPw, strnlen(param->szUserPw, 32));

  const std::string resources = getResourcePath();
  PublishedSettings settings(resources + "/textencode.bundle/charset.config");
  settings->resourcePath = resources + "/textencode.bundle/";
  settings->exportFormat = format;
  settings->setTextEncoding("UTF-8");
  if (!settings->getTextEncoding()) {
    failureReason_ = "the text encoding tables of the application are missing";
    return 0;
  }

  pdfcore::PdfDocument doc(sourcePath, ownerPw, userPw);
  std::fill(ownerPw.begin(), ownerPw.end(), '\0');
  std::fill(userPw.begin(), userPw.end(), '\0');
  if (!doc.isOk()) {
    failureReason_ = doc.getErrorCode() == pdfcore::PdfDocument::kErrorEncrypted
                         ? "it is protected by a password, and no password that opens it was given"
                     : !platform::pathExists(sourcePath) ? (sourceFound ? "the file no longer exists" : "the file does not exist")
                     : platform::isDirectory(sourcePath)       ? "it is a folder, not a PDF file"
                     : access(sourcePath.c_str(), R_OK) != 0   ? "the file cannot be read"
                                                               : "it is not a PDF file, or it is damaged";
    return 0;
  }
  const int pageCount = doc.getNumPages();
  if (pageCount <= 0) {
    failureReason_ = "it has no page that can be read";
    return 0;
  }
  const int total = std::max(1, pageCount);
  // Pages the tree lists but that cannot be read as pages are skipped in every format; a
  // file with none that can be read makes no document.
  std::vector<int> readable, unreadable;
  for (int page = 1; page <= pageCount; ++page) {
    if (!param->strRange.empty() && !isInRange(param, page)) continue;
    ++pagesSelected_;
    (doc.pageReadable(page) ? readable : unreadable).push_back(page);
  }
  if (pagesSelected_ == 0 && !param->strRange.empty()) {
    failureReason_ = "its page list names no page of the file, which has " + std::to_string(pageCount) +
                     (pageCount == 1 ? " page" : " pages");
    return 0;
  }
  if (readable.empty()) {
    failureReason_ = pagesSelected_ == pageCount ? "it has no page that can be read"
                                                 : "its page list names no page of the file that can be read";
    return 0;
  }
  if (!unreadable.empty()) {
    saveMyLog("\"" + sourcePath + "\": " + pageListText(unreadable) + " cannot be read and " +
              (unreadable.size() == 1 ? "is" : "are") + " skipped");
    // Links go to the model page of their page: its place among the pages converted.
    settings->selectedPages = std::set<int>(readable.begin(), readable.end());
  }

  const std::string outputFolder = GetDirFromFullPath(outputPath);
  // The folders made here for the output go again when the conversion fails.
  MadeFolders madeFolders(outputFolder.empty() ? std::string() : withoutTrailingSlash(outputFolder));
  const std::string folder = outputFolder.empty() ? std::string(".") : withoutTrailingSlash(outputFolder);
  removeStaleWorkFolders();
  // Plain text writes nothing beside its output.
  std::optional<ConversionTempDir> tempDir;
  if (format != kFormatText) tempDir.emplace();
  tempDir_ = tempDir ? tempDir->path() : std::string();
  // Every way out forgets the folder, which tempDir removes.
  auto finish = [this](int result) {
    tempDir_.clear();
    return result;
  };
  // Pictures, page parts and packages are made in the work folder.
  if (tempDir_.empty() && (format == kFormatWord || usesGraphicsPass(format, param->nExcelFormat))) {
    failureReason_ = tempDir->failure();
    return finish(0);
  }

  OutputWorkFolder outputWork(folder);
  if (outputWork.path().empty()) {
    failureReason_ = "the output folder \"" + folder + "\" cannot be written (" + std::strerror(outputWork.error()) + ")";
    return finish(0);
  }
  const std::string workOutput = outputWork.path() + "/" + outputName;
  WorkRecord work(*param);
  if (!setWideField(work.param.wszDstPath, workOutput)) {
    failureReason_ = "its output path is too long";
    return finish(0);
  }

  // Only plain text goes through the text device's file; the other formats fill its model.
  auto textDev =
      std::make_unique<pdfcore::TextOutputDev>(format == kFormatText ? workOutput.c_str() : nullptr, 1, 0, 0);
  textDev->setOutputPath(workOutput);
  // The raster device of the graphics pass, for the formats that run it; it goes before the
  // text device.
  const bool graphicsPass = usesGraphicsPass(format, param->nExcelFormat);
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
    failureReason_ = "its output could not be written to \"" + folder + "\" (" +
                     std::strerror(textDev->writeError()) + ")";
    cleanUp();
    return finish(0);
  }

  // Every document is written page by page: only the page being read is held.
  ZQPdf *model = &textDev->pageModel;
  std::unique_ptr<RtfPageWriter> wordWriter;
  std::unique_ptr<PageStreamWriter> pageWriter;
  if (format == kFormatWord)
    wordWriter = std::make_unique<RtfPageWriter>(model, tempDir_ + "document_body.rtf");
  else if (format == kFormatExcel)
    pageWriter = param->nExcelFormat == 0 ? makeXlsxByTableWriter(model, &work.param, true)
                                          : makeXlsxByPageWriter(model, &work.param, true);
  else if (format == kFormatPowerPoint)
    pageWriter = makePptxWriter(model, &work.param, true);
  else if (format == kFormatHtml)
    pageWriter = makeHtmlSiteWriter(model, &work.param, true);
  platform::RgbImage pageRaster;  // one page raster for all pages
  PictureWork pictureWork;  // bounds the drawing of each page's pictures
  pictureWork.cancelled = [this]() { return host_ && host_->isCancelRequested(); };
  const platform::WriteCheck writes;
  bool converted = true;
  bool cancelled = false;
  if (format == kFormatImage) {
    // The export shows progress and tests for cancel itself, page by page.
    converted = exportImageFromPdf(&work.param, doc.getPopplerDoc());
    // A page that could not be drawn has failed, whatever came after it.
    cancelled = !converted && failureReason_.empty() && host_ && host_->isCancelRequested();
    if (!converted && !cancelled && !writes.failed() && failureReason_.empty())
      failureReason_ = "its pages could not be saved as images";
  } else if (format >= kFormatText && format <= kFormatHtml) {
    int k = 1;
    for (const int page : readable) {
      // Plain text needs no links.
      runTextPass(doc, *textDev, page, format, format != kFormatText);
      if (textDev->pageTextDropped())
        saveMyLog("\"" + sourcePath + "\": page " + std::to_string(page) + " shows more than " +
                  std::to_string(pdfcore::TextOutputDev::pageCharBudget) +
                  " characters: the rest of its text is dropped");
      if (graphicsPass) {
        runGraphicsPass(doc, *rasterDev, settings.get(), &textDev->pageModel, page, k - 1, format, tempDir_,
                        &pageRaster, &pictureWork);
        const std::string bounded = pictureWork.note();
        if (!bounded.empty()) saveMyLog("\"" + sourcePath + "\": page " + std::to_string(page) + " " + bounded);
      }
      if (wordWriter) wordWriter->writeNewPages();
      if (pageWriter) pageWriter->writeNewPages();
      pagesConverted_ = k;
      if (host_) host_->UpDateTabView(k * 90 / total);
      // Output that could not be written ends the conversion at once.
      if (writes.failed() || textDev->writeError() != 0) {
        converted = false;
        break;
      }
      if (host_ && host_->isCancelRequested()) {
        cancelled = true;
        break;
      }
      ++k;
    }
  }

  // The writers need no raster.
  rasterDev.reset();
  pageRaster = platform::RgbImage();
  if (converted && !cancelled) {
    if (host_) host_->beginFinalWrite();
    const auto stopWriting = [this]() { return host_ && host_->isCancelRequested(); };
    switch (format) {
      case kFormatWord:
        if ((wordWriter ? wordWriter->finish(stopWriting) : exportRtf(model)) < 0) converted = false;
        break;
      case kFormatExcel:
      case kFormatPowerPoint:
      case kFormatHtml:
        if (!pageWriter->finish()) {
          saveMyLog("ERROR - Write RTF file.");
          converted = false;
        }
        break;
      default:
        break;
    }
  }
  // A cancel during the final write drops the output as a cancel at a page does.
  if (!cancelled && format != kFormatText && host_ && host_->isCancelRequested()) cancelled = true;
  wordWriter.reset();
  pageWriter.reset();  // unfinished (cancelled, failed), it leaves nothing behind
  // A cancelled text conversion keeps the pages converted so far.
  if (format == kFormatText && (converted || cancelled) && !textDev->closeFile()) converted = false;
  const int textError = textDev->writeError();
  cleanUp();
  platform::releaseFreeMemory();

  const bool keep = converted && (!cancelled || format == kFormatText);
  if (keep) {
    // The whole output reaches the disk before it takes its name.
    const std::string title = GetTitleFromFullPath(outputName);
    const bool isFolder = format == kFormatHtml || format == kFormatImage;
    const std::string suffix = format == kFormatHtml ? "_html" : "_image";
    const std::string made = isFolder ? outputWork.path() + "/" + title + suffix : workOutput;
    const std::string wanted = isFolder ? outputFolder + title + suffix : outputPath;
    if (!platform::pathExists(made)) {
      platform::noteWriteFailure(made, ENOENT);
      converted = false;
    } else if (!platform::syncToDisk(made)) {
      converted = false;
    } else if (format != kFormatText && host_ && !host_->keepOutput()) {
      cancelled = true;  // the host cancelled before the output took its name
    } else {
      outputWritten_ = isFolder ? MoveToFreePathName(made, wanted) : MoveToFreeFileName(made, wanted);
      if (outputWritten_.empty()) {
        failureReason_ = errno == ENAMETOOLONG ? "no free name for its output was found in \"" + folder + "\""
                                               : "its output could not be put in \"" + folder + "\" (" +
                                                     std::strerror(errno) + ")";
        converted = false;
      } else {
        platform::syncFolderEntries(folder);
      }
    }
  }
  if (format == kFormatHtml) strHtmlPath = outputWritten_.empty() ? std::string() : outputWritten_ + "/";
  if (!converted && failureReason_.empty()) {
    failureReason_ = textError != 0 ? "its output could not be written to \"" + folder + "\" (" +
                                          std::strerror(textError) + ")"
                                    : writeFailureReason(folder);
    if (failureReason_.empty()) failureReason_ = "the output file could not be written";
  }
  if (cancelled) failureReason_.clear();
  return finish((converted && !cancelled) ? 1 : 0);
}
