// The document queries, the page-image export and the file and image helpers.
#include "ExportWord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "CheckedFile.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "GlobalSettings.h"
#include "PageRenderer.h"
#include "PdfDocument.h"
#include "TextConvert.h"
#include "ZQPdf.h"

// At most capacity characters are read, stopping at the first zero. A field filled to its end
// without a terminator is therefore cut at capacity rather than read past it.
std::string wideFieldToUtf8(const wchar_t *field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != L'\0') ++n;
  return WideToUtf8(std::wstring(field, n));
}

// Password fields are read the same way, to at most 32 bytes.
static std::string passwordField(const char *field) {
  size_t n = 0;
  while (n < 32 && field[n] != '\0') ++n;
  return std::string(field, n);
}

// ---- document queries ----

bool ExportWord::IsEncrypt(const EXP_WORD_PARAM *param) {
  // Only the encrypted error counts, so a missing or damaged file gives false here.
  pdfcore::PdfDocument doc(wideFieldToUtf8(param->wszSrcPath, 1024), passwordField(param->szOwnerPw),
                           passwordField(param->szUserPw));
  return doc.getErrorCode() == pdfcore::PdfDocument::kErrorEncrypted;
}

int ExportWord::getNumPages(const EXP_WORD_PARAM *param) {
  pdfcore::PdfDocument doc(wideFieldToUtf8(param->wszSrcPath, 1024), passwordField(param->szOwnerPw),
                           passwordField(param->szUserPw));
  // The locked case is tested before isOk, which would also be false for it, so that it reports -1
  // rather than 0.
  if (doc.getErrorCode() == pdfcore::PdfDocument::kErrorEncrypted) return -1;
  if (!doc.isOk()) return 0;
  return doc.getNumPages();
}

bool ExportWord::isInRange(const EXP_WORD_PARAM *param, int nPage) {
  const std::string &range = param->strRange;
  size_t start = 0;
  // The condition uses <=, so the piece after the last comma, even when empty, is also parsed.
  while (start <= range.size()) {
    size_t comma = range.find(',', start);
    if (comma == std::string::npos) comma = range.size();
    // Read like a string object's integer value: white space, sign, digits; no digits is 0.
    const std::string part = range.substr(start, comma - start);
    // strtol stops at the first character that is not part of a number. For example, a piece "2-4"
    // reads as 2, and " 7" reads as 7.
    const long value = strtol(part.c_str(), nullptr, 10);
    if (value == nPage) {
      // Only a match is recorded, and only when a settings object exists.
      if (pdfcore::globalSettings) pdfcore::globalSettings->selectedPages.insert(nPage);
      return true;
    }
    start = comma + 1;
  }
  return false;
}

// ---- page images ----

static std::string secondsText(double seconds) {
  char text[32];
  // %g drops trailing zeros, giving for example "1 second" or "2.5 seconds".
  snprintf(text, sizeof text, "%g second%s", seconds, seconds == 1 ? "" : "s");
  return text;
}

bool ExportWord::saveImage3(const platform::RgbImage &image, const std::string &path, int type, int dpi) {
  // Any type other than the JPEG and TIFF constants falls to PNG. The quality passed is 80.
  platform::ImageFormat format = type == kImageJpeg   ? platform::ImageFormat::Jpeg
                                 : type == kImageTiff ? platform::ImageFormat::Tiff
                                                      : platform::ImageFormat::Png;
  return platform::writeImage(image, path, format, dpi, 80);
}

bool ExportWord::exportImageFromPdf(const EXP_WORD_PARAM *param, PDFDoc *openDocument) {
  failureReason_.clear();
  if (param->nDpi <= 0) return false;
  const std::string dst = wideFieldToUtf8(param->wszDstPath, 1024);
  const std::string folder = GetDirFromFullPath(dst);
  const std::string title = GetTitleFromFullPath(dst);
  const std::string ext = GetExtFromFullPath(dst);
  const std::string imageFolder = folder + title + "_image/";
  makeDir(imageFolder);
  // The result of makeDir is not used; whether the folder now exists decides.
  if (!platform::isDirectory(imageFolder)) {
    platform::noteWriteFailure(imageFolder, errno != 0 ? errno : EIO);
    return false;
  }

  // The renderer either draws from the document the caller already opened or opens the source with
  // the record's path and passwords. Holding it in a unique_ptr frees it on every return.
  const std::unique_ptr<platform::PageRenderer> rendererHeld =
      openDocument ? std::make_unique<platform::PageRenderer>(openDocument)
                   : std::make_unique<platform::PageRenderer>(wideFieldToUtf8(param->wszSrcPath, 1024),
                                                              passwordField(param->szOwnerPw),
                                                              passwordField(param->szUserPw));
  platform::PageRenderer &renderer = *rendererHeld;
  const int count = renderer.pageCount();
  // A source that cannot be opened gives no pages, and the export fails before any image is
  // written.
  if (count <= 0) return false;
  // A page stops when the user cancels or when it has taken its time.
  renderer.setCancelCheck([this]() { return host_ && host_->isCancelRequested(); });
  renderer.setWorkBound(pageImageSeconds_);
  const platform::ImageFormat format = param->nImageType == kImageJpeg   ? platform::ImageFormat::Jpeg
                                       : param->nImageType == kImageTiff ? platform::ImageFormat::Tiff
                                                                         : platform::ImageFormat::Png;
  unsigned long long nextNumber = 0;  // names below it are taken: each page searches on from there
  int k = 1;
  int skipped = 0;
  for (int page = 1; page <= count; ++page) {
    // An empty page list selects every page.
    if (!param->strRange.empty() && !isInRange(param, page)) continue;
    // A page that cannot be read is skipped, as in the other formats.
    if (!renderer.pageReadable(page)) {
      ++skipped;
      continue;
    }
    const platform::RgbImage image = renderer.render(page, param->nDpi);
    if (image.empty()) {
      using Stop = platform::PageRenderer::Stop;
      // Only these three stops have a message. Any other stop, such as a cancel, returns false
      // with failureReason_ left empty.
      if (renderer.lastStop() == Stop::WorkBound)
        failureReason_ = "page " + std::to_string(page) + " could not be drawn within " +
                         secondsText(renderer.lastWorkBound()) + " at " + std::to_string(param->nDpi) + " dpi";
      else if (renderer.lastStop() == Stop::PathBound)
        failureReason_ = "page " + std::to_string(page) + " holds a path too large to draw at " +
                         std::to_string(param->nDpi) + " dpi";
      else if (renderer.lastStop() == Stop::Refused)
        failureReason_ = "page " + std::to_string(page) + " cannot be drawn at " + std::to_string(param->nDpi) + " dpi";
      return false;
    }
    std::string bytes;
    // The image is encoded before a name is claimed, so a failed encoding never leaves an empty
    // file under a taken name.
    if (!platform::encodeImage(image, format, param->nDpi, 80, false, bytes)) return false;
    // The name is taken only where nothing is, so that two exports never share one.
    platform::NewFileResult written = platform::NewFileResult::NameTaken;
    // The loop retries while writeNewFile finds the name already used between the search and the
    // write.
    while (written == platform::NewFileResult::NameTaken) {
      const std::string name = RenameFileNameIfExist(imageFolder + title + ext, nextNumber);
      // An empty name means no free name could be formed, which is reported as a name that is too
      // long.
      if (name.empty()) {
        platform::noteWriteFailure(imageFolder + title + ext, ENAMETOOLONG);
        return false;
      }
      written = platform::writeNewFile(bytes, name);
    }
    if (written != platform::NewFileResult::Written) return false;
    // k counts the images written, not page numbers. With the page list "2,5", the image of page 5
    // makes pagesConverted_ 2.
    pagesConverted_ = k;
    // The progress is a share of 90, taken against every page of the document. For example, the
    // 3rd of 10 pages shows 27, and with a page list the shown value stays below 90.
    if (host_) host_->UpDateTabView(k * 90 / count);
    // A cancel is seen only between pages here. The images already written stay in the folder.
    if (host_ && host_->isCancelRequested()) return false;
    ++k;
  }
  // k == 1 means no image was written. The export fails only when unreadable pages caused that, so
  // a page list that selects nothing returns true.
  if (k == 1 && skipped > 0) {
    failureReason_ = "it has no page that can be read";
    return false;
  }
  return true;
}

// ---- file and image helpers ----

std::string getResourcePath() { return platform::resourceDir(); }

std::string getWorkDir() {
  const std::string dir = platform::workDir();
  makeDir(dir);
  return dir;
}

void removeStaleWorkFolders() {
  const std::string work = platform::workDir();
  // Four sweeps are made: the work folder and the system temporary folder for folders with the
  // temporary prefix, and the PowerPoint and Excel package parents for folders of any name.
  platform::removeStaleFolders(work, kTempDirPrefix);
  platform::removeStaleFolders(platform::tempDir(), kTempDirPrefix, 60, false);
  platform::removeStaleFolders(work + "/" + kPptWorkName, "");
  platform::removeStaleFolders(work + "/" + kExcelWorkName, "");
}

// Pictures of the graphics pass are written for speed rather than the smallest file.
int saveImage(const platform::RgbaImage &image, const std::string &path) {
  return platform::writePng(image, path, true) ? 1 : 0;
}

int saveImageRef(const platform::RgbImage &image, const std::string &path) {
  // The resolution is given as 0 and the quality as 80.
  return platform::writeImage(image, path, platform::ImageFormat::Png, 0, 80, true) ? 1 : 0;
}

void clearPageCapture(pdfcore::GlobalSettings *settings) {
  if (settings) settings->clearCaptureLists();
}

void uniquePageImages(ZQPdf *model, int pageIndex) {
  // A null model or an index outside the page list leaves everything as it was.
  if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size()) return;
  ZQPdfPage *page = model->pages[static_cast<size_t>(pageIndex)];
  if (page->images.empty()) return;
  // The earliest picture of each id, by ascending id.
  std::map<int, ZQPdfImage *> first;
  // emplace does nothing for an id already present, so the first picture in page order wins. The
  // map then yields the ids in ascending order.
  for (ZQPdfImage *image : page->images) first.emplace(image->id, image);
  std::vector<ZQPdfImage *> kept;
  kept.reserve(first.size());
  // Copies are made before the originals are deleted, since the map's entries point at them. For
  // example, ids [5, 2, 5] keep copies of the first 5 and of 2, in the order [2, 5], and all three
  // originals are deleted.
  for (const auto &entry : first) kept.push_back(new ZQPdfImage(*entry.second));
  for (ZQPdfImage *image : page->images) delete image;
  page->images = std::move(kept);
}
