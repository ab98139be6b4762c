// A picture of a page.
#pragma once
#include <string>

// Allocated one by one and owned by ZQPdfPage::images.
class ZQPdfImage {
public:
  ZQPdfImage() = default;
  ZQPdfImage(const ZQPdfImage &) = default;
  ZQPdfImage(ZQPdfImage &&) noexcept = default;
  ZQPdfImage &operator=(const ZQPdfImage &) = default;
  ZQPdfImage &operator=(ZQPdfImage &&) noexcept = default;
  virtual ~ZQPdfImage() = default;

  double x = 0;      // left edge, points
  double y = 0;      // top edge
  double width = 0;
  double height = 0;
  int id = 0;        // capture order number; equal ids are duplicates
  std::string pngPath;
  // A white fill drawn over no earlier picture: on the white page it shows
  // nothing, and in a writer it would only hide the pictures drawn after it.
  bool blank = false;
};
