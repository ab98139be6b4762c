// Renders PDF pages to RGB rasters with poppler's own renderer (page-image export).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "PlatformImage.h"

class PDFDoc;

namespace platform {

class PageRenderer {
public:
  // Opens the file with its passwords; pageCount() is 0 when it cannot be opened.
  PageRenderer(const std::string &path, const std::string &ownerPassword, const std::string &userPassword);
  // Renders a document the caller has open and keeps open while this lives.
  explicit PageRenderer(PDFDoc *openDocument);
  ~PageRenderer();
  PageRenderer(const PageRenderer &) = delete;
  PageRenderer &operator=(const PageRenderer &) = delete;

  int pageCount() const;
  // Whether the page tree gives a page at this number (pdfcore::isReadablePage).
  bool pageReadable(int page) const;
  // The page's media box size in points, as it is shown (rotation applied).
  bool pageSize(int page, double &width, double &height) const;
  // Renders page (1-based) at dpi onto white: width = int(w * dpi / 72), likewise the height.
  // Empty when the page, the resolution or the pixel count (more than maxPixels) is refused,
  // or when the page was stopped (lastStop() says which).
  RgbImage render(int page, int dpi, long long maxPixels = kMaxPixels);

  // Why the last render() ended.
  enum class Stop {
    None,       // the page was drawn
    Refused,    // the page, the resolution or the pixel count was refused
    Cancelled,  // the cancel check answered true while the page was drawn
    WorkBound,  // the page took longer than the work bound
    PathBound,  // a path to fill or clip by would take more memory than a page may
  };
  Stop lastStop() const;
  // Asked every few drawing operations while a page is drawn (on the rendering thread);
  // true stops the page at once.
  void setCancelCheck(std::function<bool()> check);
  // The time one page of up to kBoundPixels may take, in seconds of the work clock
  // (WorkClock.h); a larger page gets that time for each kBoundPixels it has. Past it the
  // page stops. 0 or less: no bound.
  void setWorkBound(double seconds);
  // The time the last render() was given, in seconds (0: no bound).
  double lastWorkBound() const;

  static constexpr long long kMaxPixels = 200LL * 1000 * 1000;
  static constexpr double kDefaultWorkSeconds = 25;
  // Pixels drawn within one work bound: a letter page at about 370 dpi.
  static constexpr double kBoundPixels = 10e6;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
