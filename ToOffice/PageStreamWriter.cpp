/*
 * Hands the model's unwritten pages to writePage in order, numbering each from 1 and releasing its
 * contents if asked; finish writes the rest, then finishDocument.
 */
#include "PageStreamWriter.h"

#include "ZQPdf.h"

void PageStreamWriter::writeNewPages() {
  if (!model_) return;
  while (next_ < model_->pages.size()) {
    ZQPdfPage *page = model_->pages[next_++];
    writePage(page, static_cast<int>(next_));
    if (page && releasePages_) page->releaseContents();
  }
}

bool PageStreamWriter::finish() {
  writeNewPages();
  return finishDocument(static_cast<int>(next_));
}
