/*
 * Builds small hand-made page models for the Word writer tests. makeText makes a text box whose
 * whitespace-separated words each take an equal slice of its width. Model holds the ZQPdf, starts
 * it with the "Arial" font name, and appends new pages and flow texts to it. cellAt builds a table
 * cell from a box, and wideTexts lists the texts' wide strings.
 */
#include "PageFixture.h"

#include <sstream>

namespace wordtest {

ZQPdfText *makeText(double xMin, double yMin, double xMax, double yMax, const std::wstring &words) {
  auto *t = new ZQPdfText();
  t->xMin = xMin;
  t->yMin = yMin;
  t->xMax = xMax;
  t->yMax = yMax;
  t->wideText = words;
  t->text = std::string(words.begin(), words.end()); // the fixtures use ASCII only
  t->fontName = "Arial";
  t->fontSize = 10;
  t->baseline = yMax - 2;
  std::wistringstream in(words);
  std::vector<std::wstring> parts;
  for (std::wstring w; in >> w;)
    parts.push_back(w);
  // Each word gets an equal share of the box width. For example, 72..400 with three words gives
  // 328/3 ≈ 109.33 each. With no words, step is 0 and the loop adds nothing, so there is no
  // division by zero.
  double step = parts.empty() ? 0 : (xMax - xMin) / parts.size();
  for (size_t k = 0; k < parts.size(); ++k) {
    ZQPdfSubText w;
    w.xMin = xMin + k * step;
    w.xMax = w.xMin + step;
    w.yMin = yMin;
    w.yMax = yMax;
    w.wideText = parts[k];
    w.text = std::string(parts[k].begin(), parts[k].end());
    w.fontName = "Arial";
    w.fontSize = 10;
    t->words.push_back(w);
  }
  return t;
}

Model::Model() : pdf(new ZQPdf()) { pdf->addFontName("Arial"); }

ZQPdfPage *Model::addPage(double width, double height) {
  auto *page = new ZQPdfPage();
  page->width = width;
  page->height = height;
  // The page points back to the model's ZQPdf, which keeps the page in its pages list.
  page->owner = pdf.get();
  pdf->pages.push_back(page);
  return page;
}

ZQPdfText *Model::add(ZQPdfPage *page, double xMin, double yMin, double xMax, double yMax,
                      const std::wstring &words) {
  ZQPdfText *t = makeText(xMin, yMin, xMax, yMax, words);
  page->texts.push_back(t);
  return t;
}

ZQPdfTableCell cellAt(int row, double x0, double x1, double y0, double y1) {
  ZQPdfTableCell c;
  c.row = row;
  c.x0 = x0;
  c.x1 = x1;
  c.y0 = y0;
  c.y1 = y1;
  // Only the width is derived from the box; callers set height themselves if they need it.
  c.width = x1 - x0;
  return c;
}

std::vector<std::wstring> wideTexts(const std::vector<ZQPdfText *> &texts) {
  std::vector<std::wstring> out;
  for (const ZQPdfText *t : texts)
    out.push_back(t->wideText);
  return out;
}

}  // namespace wordtest
