// Layout helper: a page whose text reads sideways (a page shown turned by 90
// or 270 degrees) turned into its reading frame for the passes that read
// text lines, and back.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "LayoutTableText.h"
#include "ZQPdfGraphicPath.h"
#include "ZQPdfTable.h"
#include "ZQPdfText.h"

class ZQPdfImage;
class ZQPdfPage;

namespace tabletext {

// The reading direction (1: text reads top to bottom, 2: upside down, 3:
// bottom to top) that most words of the page's texts are set in, when they
// clearly outnumber all others; 0 otherwise.
int pageReadingTurn(const ZQPdfPage &page);
// The same, for the quarter turns only (1 or 3); 0 for a page read upside down.
int readingTurn(const ZQPdfPage &page);

// While it lives, the page's texts, tables, pictures and paths, and the rules,
// lie in the page's reading frame: turned by the quarter turn so that its
// text reads left to right, top to bottom. Destroying it turns them back:
// what the passes left unchanged gets its old values exactly, texts and
// tables they made are turned back.
class PageTurn {
public:
  PageTurn(ZQPdfPage &page, int turn, const PageRules &rules);
  ~PageTurn();
  PageTurn(const PageTurn &) = delete;
  PageTurn &operator=(const PageTurn &) = delete;

  const PageRules &rules() const { return rules_; }
  // A box of the reading frame as it lies on the page.
  void boxOnPage(double &x0, double &y0, double &x1, double &y1) const;

private:
  struct Point {
    double x, y;
  };
  Point forward(double x, double y) const;
  Point backward(double x, double y) const;
  template <typename Map> void turnBox(double &x0, double &y0, double &x1, double &y1, Map map) const;
  template <typename Map> void turnText(ZQPdfText &t, Map map, int quarter) const;
  template <typename Map> void turnTable(ZQPdfTable &t, Map map) const;

  struct SavedText {
    double xMin, xMax, yMin, yMax, baseline;
    std::vector<ZQPdfSubText> words;
  };

  ZQPdfPage &page_;
  int turn_;
  double width_, height_;
  PageRules rules_;
  std::unordered_map<ZQPdfText *, SavedText> texts_;
  std::vector<ZQPdfTable> tables_, turnedTables_; // as they were, and as turned
  std::vector<std::pair<double, double>> imagePlaces_, imageSizes_;
  std::vector<ZQPdfGraphicPath> paths_;
};

} // namespace tabletext
