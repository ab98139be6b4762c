// One page of the page model.
#pragma once
#include <vector>

#include "ZQPdfColumnLayout.h"
#include "ZQPdfGraphicPath.h"
#include "ZQPdfImage.h"
#include "ZQPdfLink.h"
#include "ZQPdfTable.h"
#include "ZQPdfText.h"

class ZQPdf;

// Allocated one by one and owned by ZQPdf::pages. The page owns the texts of
// texts, frameTexts, tableTexts and hiddenTexts and the pictures of images; the destructor
// deletes each of them once. Not copyable.
class ZQPdfPage {
public:
  ZQPdfPage() = default;
  ZQPdfPage(const ZQPdfPage &) = delete;
  ZQPdfPage &operator=(const ZQPdfPage &) = delete;
  virtual ~ZQPdfPage();

  // Moves every text of texts with inTable set to tableTexts, keeping the
  // order of both lists. Table cells keep pointing at the moved texts.
  void keepTableTexts();

  // On a page that shows text, moves every wholly hidden text of texts to
  // hiddenTexts, keeping the order of both lists: the layout passes then place
  // the visible text alone. A page whose text is all hidden (a scan's text
  // layer) keeps it in texts.
  void setHiddenTextsAside();

  // Deletes the owned texts and pictures and empties every list, freeing its
  // storage; the size and the column edges stay.
  void releaseContents();

  ZQPdf *owner = nullptr;               // not owned
  std::vector<ZQPdfText *> texts;       // owned: flow texts
  std::vector<ZQPdfText *> frameTexts;  // owned: free texts, written as frames
  std::vector<ZQPdfImage *> images;     // owned
  std::vector<ZQPdfGraphicPath> graphicPaths;
  std::vector<ZQPdfTable> tables;
  std::vector<ZQPdfLink> links;
  double width = 0;  // points
  double height = 0; // points
  std::vector<ZQPdfColumnLayout> columnLayouts;
  double columnLeft[kZQPdfMaxColumns] = {};  // working column edges, points
  double columnRight[kZQPdfMaxColumns] = {};
  int columnLayoutCount = 0;
  // Degrees (0, 90, 180 or 270) by which the page was turned clockwise, beyond
  // its own rotation, so that its words read upright: the page's geometry lies
  // in that reading frame, and the page as shown is it turned back.
  int readingTurn = 0;
  // owned: texts that table detection moved out of texts into table cells
  std::vector<ZQPdfText *> tableTexts;
  // owned: wholly hidden texts set aside from texts (setHiddenTextsAside),
  // written out of sight at their places
  std::vector<ZQPdfText *> hiddenTexts;

private:
  void deleteOwned();
};
