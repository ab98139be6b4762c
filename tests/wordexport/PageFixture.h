// Hand-built page models for the Word writer tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ZQPdf/ZQPdf.h"

namespace wordtest {

// A text over the box whose words (split at spaces) share its width evenly.
// Font "Arial" 10 pt, colour 0, baseline 2 points above yMax.
ZQPdfText *makeText(double xMin, double yMin, double xMax, double yMax, const std::wstring &words);

// A table cell of the given row and box (points), as wide as its box.
ZQPdfTableCell cellAt(int row, double x0, double x1, double y0, double y1);

// A model with one font name and colour 0, and helpers to add pages.
struct Model {
  std::unique_ptr<ZQPdf> pdf;
  Model();
  ZQPdfPage *addPage(double width = 612, double height = 792);
  // Adds the text to the page's flow texts and returns it.
  ZQPdfText *add(ZQPdfPage *page, double xMin, double yMin, double xMax, double yMax,
                 const std::wstring &words);
};

// Wide text of each text of the list, in order.
std::vector<std::wstring> wideTexts(const std::vector<ZQPdfText *> &texts);

}  // namespace wordtest
