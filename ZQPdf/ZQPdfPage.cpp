#include "ZQPdfPage.h"

#include <unordered_set>

ZQPdfPage::~ZQPdfPage() {
  // A text reaches at most one of the lists; deleting through a set still
  // keeps a pointer listed twice from being deleted twice.
  std::unordered_set<ZQPdfText *> owned;
  for (const auto *list : {&texts, &frameTexts, &tableTexts})
    owned.insert(list->begin(), list->end());
  for (ZQPdfText *t : owned)
    delete t;
  std::unordered_set<ZQPdfImage *> pictures(images.begin(), images.end());
  for (ZQPdfImage *p : pictures)
    delete p;
}

void ZQPdfPage::keepTableTexts() {
  std::vector<ZQPdfText *> flow;
  flow.reserve(texts.size());
  for (ZQPdfText *t : texts) {
    if (t && t->inTable)
      tableTexts.push_back(t);
    else
      flow.push_back(t);
  }
  texts.swap(flow);
}
