// The conversion driver: one PDF from its parameter record to the finished output file,
// the document queries of the window, the page-image export, and the file and image
// helpers shared with the writers.
#pragma once
#include <string>

#include "ExportWordParam.h"
#include "FileCopy.h"
#include "PageRenderer.h"
#include "PlatformImage.h"

class PDFDoc;
class ZQPdf;
namespace pdfcore {
class GlobalSettings;
}

// What the driver needs of the window's controller. Calls come on the conversion thread;
// the controller carries them out on its main thread.
class ExportWordHost {
public:
  virtual ~ExportWordHost() = default;
  // Shows the percentage in the progress cell of the row being converted.
  virtual void UpDateTabView(int percentage) = 0;
  // The user default "ISCANCELTHREAD".
  virtual bool isCancelRequested() = 0;
  // The pages are done and the output is being written whole; a cancel still stops it.
  virtual void beginFinalWrite() {}
  // The output is whole on the disk and about to take its name (not asked for plain
  // text, which keeps its pages either way). False drops it as cancelled; after true it
  // is kept whatever comes.
  virtual bool keepOutput() { return !isCancelRequested(); }
};

// The conversion operations of the controller.
class ExportWord {
public:
  explicit ExportWord(ExportWordHost *host = nullptr) : host_(host) {}

  // Converts one PDF. The output is made in a work folder inside the output folder and,
  // once whole and on the disk, put in place under the record's output name or, when
  // anything is there by then, the first free name with "(n)" (for HTML and page images
  // the folder title + "_html" or "_image"); nothing that exists is ever replaced, and a
  // conversion that fails or is cancelled leaves nothing under an output name (a
  // cancelled text conversion keeps the pages converted so far). Returns 1 when the file
  // was opened, its pages ran and all of its output was written; 0 otherwise (missing,
  // damaged or locked file, page list naming no page of it, cancel, output that could
  // not be written).
  int DllExportWord(EXP_WORD_PARAM *param);
  // Why the last DllExportWord returned 0, as the end of a sentence ("the file no longer
  // exists"); empty after a success or a cancel. Never holds a password.
  const std::string &failureReason() const { return failureReason_; }
  // The pages of the last DllExportWord: those its page list selects in the document, and
  // those converted before it ended (fewer when it was cancelled). 0 when it did not open.
  int pagesSelected() const { return pagesSelected_; }
  int pagesConverted() const { return pagesConverted_; }
  // What the last DllExportWord wrote: the output file, or the folder of an HTML site or
  // of page images; empty when nothing was written.
  const std::string &outputWritten() const { return outputWritten_; }

  // Whether the file is encrypted and neither password of the record opens it.
  bool IsEncrypt(const EXP_WORD_PARAM *param);
  // The page count; -1 when locked, 0 when the file cannot be opened.
  int getNumPages(const EXP_WORD_PARAM *param);
  // Whether the page is in the record's page list; a match is recorded as selected
  // in the current settings object.
  bool isInRange(const EXP_WORD_PARAM *param, int nPage);

  // Renders every page of the page list into the folder title + "_image" (made when
  // missing), each image under a name taken only where none exists, and shows the progress
  // after each page. Returns false when the file cannot be opened, the resolution is not
  // above 0, an image could not be made or written (the export stops there), or the host
  // asked to cancel, which stops the page being drawn. A page that cannot be drawn at the
  // resolution, or not within pageImageSeconds(), ends the export with a reason naming it
  // in failureReason(). A page that cannot be read (pdfcore::isReadablePage) is skipped;
  // a list of such pages alone fails the export with "it has no page that can be read".
  // openDocument: the source already open, or null to open it here.
  bool exportImageFromPdf(const EXP_WORD_PARAM *param, PDFDoc *openDocument = nullptr);
  // The time one page image may take to draw; 0 or less: no bound.
  double pageImageSeconds() const { return pageImageSeconds_; }
  void setPageImageSeconds(double seconds) { pageImageSeconds_ = seconds; }
  // Writes one page raster as JPEG (0), TIFF (1) or PNG (other) with its resolution.
  bool saveImage3(const platform::RgbImage &image, const std::string &path, int type, int dpi);

  // The temporary folder of the conversion running now (ends in "/"); empty outside one.
  const std::string &conversionTempDir() const { return tempDir_; }

private:
  // The first failed write of the conversion as the end of a sentence; empty when none.
  std::string writeFailureReason(const std::string &outputFolder) const;

  ExportWordHost *host_;
  std::string tempDir_;
  std::string failureReason_;
  int pagesSelected_ = 0;
  int pagesConverted_ = 0;
  std::string outputWritten_;
  double pageImageSeconds_ = platform::PageRenderer::kDefaultWorkSeconds;
};

// The application's resource folder, no trailing "/".
std::string getResourcePath();
// The per-user work folder (created when missing), no trailing "/".
std::string getWorkDir();
// Work folders inside getWorkDir(): the conversion's temporary folder (prefix + six
// characters) and the parents of the PowerPoint and Excel package folders.
constexpr const char *kTempDirPrefix = "tmpimg-";
constexpr const char *kPptWorkName = "pptTemp";
constexpr const char *kExcelWorkName = "excelTemp";
// The folder inside the output folder in which a conversion makes its output (prefix +
// six characters).
constexpr const char *kOutputWorkPrefix = ".quorbel-";
// Removes the work folders of conversions that no longer run (in the work folder and in
// the temporary folder that stands in for it), and parents left empty.
void removeStaleWorkFolders();
// Writes a drawn picture as PNG with its alpha channel; 1 on success, 0 on failure.
int saveImage(const platform::RgbaImage &image, const std::string &path);
// Writes a raster as PNG; 1 on success, 0 on failure.
int saveImageRef(const platform::RgbImage &image, const std::string &path);
// Empties the capture lists of the settings object.
void clearPageCapture(pdfcore::GlobalSettings *settings);
// Leaves one picture per id on the page, ordered by ascending id, the earliest of each id.
void uniquePageImages(ZQPdf *model, int pageIndex);

// Wide-character path of a record field as UTF-8.
std::string wideFieldToUtf8(const wchar_t *field, size_t capacity);
