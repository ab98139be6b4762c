/*
 * Keeps each text and picture of a page owned exactly once. The two sorting methods move texts out
 * of texts into tableTexts or hiddenTexts, and the destructor and releaseContents delete
 * everything on all four lists.
 */
#include "ZQPdfPage.h"

#include <algorithm>
#include <unordered_set>

ZQPdfPage::~ZQPdfPage() { deleteOwned(); }

void ZQPdfPage::deleteOwned() {
  // A text reaches at most one of the lists; deleting through a set still
  // keeps a pointer listed twice from being deleted twice.
  std::unordered_set<ZQPdfText *> owned;
  for (const auto *list : {&texts, &frameTexts, &tableTexts, &hiddenTexts})
    owned.insert(list->begin(), list->end());
  for (ZQPdfText *t : owned)
    delete t;
  std::unordered_set<ZQPdfImage *> pictures(images.begin(), images.end());
  for (ZQPdfImage *p : pictures)
    delete p;
}

// Deleting comes first, while the lists still hold the pointers to delete.
void ZQPdfPage::releaseContents() {
  deleteOwned();
  // Swapping with an empty vector frees the storage, which clear would keep.
  std::vector<ZQPdfText *>().swap(texts);
  std::vector<ZQPdfText *>().swap(frameTexts);
  std::vector<ZQPdfText *>().swap(tableTexts);
  std::vector<ZQPdfText *>().swap(hiddenTexts);
  std::vector<ZQPdfImage *>().swap(images);
  std::vector<ZQPdfGraphicPath>().swap(graphicPaths);
  std::vector<ZQPdfTable>().swap(tables);
  std::vector<ZQPdfLink>().swap(links);
  std::vector<ZQPdfColumnLayout>().swap(columnLayouts);
  columnLayoutCount = 0;
}

void ZQPdfPage::keepTableTexts() {
  std::vector<ZQPdfText *> flow;
  flow.reserve(texts.size());
  // Null entries stay in the flow list.
  for (ZQPdfText *t : texts) {
    if (t && t->inTable)
      tableTexts.push_back(t);
    else
      flow.push_back(t);
  }
  texts.swap(flow);
}

void ZQPdfPage::setHiddenTextsAside() {
  const bool shows = std::any_of(texts.begin(), texts.end(), [](const ZQPdfText *t) { return t && !t->hidden; });
  if (!shows)
    return;
  std::vector<ZQPdfText *> shown;
  shown.reserve(texts.size());
  // As in keepTableTexts, null entries stay in texts.
  for (ZQPdfText *t : texts) {
    if (t && t->hidden)
      hiddenTexts.push_back(t);
    else
      shown.push_back(t);
  }
  texts.swap(shown);
}
