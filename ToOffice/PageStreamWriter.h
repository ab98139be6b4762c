// The writers of PowerPoint, Excel and HTML as page streams: each page of the page
// model is written as soon as the driver has read it, and its contents can then be
// released; the parts that need the whole document are written by finish from the
// little each writer keeps (counts, names, small indexes).
#pragma once
#include <cstddef>

class ZQPdf;
class ZQPdfPage;

class PageStreamWriter {
public:
  // releasePages: each page's contents are released once written (its size stays);
  // otherwise the model is left as it is.
  PageStreamWriter(ZQPdf *model, bool releasePages) : model_(model), releasePages_(releasePages) {}
  virtual ~PageStreamWriter() = default;
  PageStreamWriter(const PageStreamWriter &) = delete;
  PageStreamWriter &operator=(const PageStreamWriter &) = delete;

  // Writes the model's pages not written yet, in order.
  void writeNewPages();
  // Writes the pages left and the parts of the whole document; the writer's result.
  // A writer destroyed without finish leaves no output behind.
  bool finish();

protected:
  // One page, numbered from 1 in model order; page may be null.
  virtual void writePage(ZQPdfPage *page, int pageNumber) = 0;
  // The parts of the whole document once pageCount pages have been written.
  virtual bool finishDocument(int pageCount) = 0;

private:
  ZQPdf *model_;
  bool releasePages_;
  size_t next_ = 0;  // the first page of the model not written yet
};
