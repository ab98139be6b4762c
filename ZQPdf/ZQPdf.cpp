/*
 * Keeps the document's sorted sets of font names and colours, whose positions serve as font and
 * colour numbers, and deletes the pages it owns.
 */
#include "ZQPdf.h"

#include <iterator>

ZQPdf::ZQPdf() { colors.insert(0); }

ZQPdf::~ZQPdf() {
  for (ZQPdfPage *page : pages)
    delete page;
}

int ZQPdf::addColor(int color) {
  colors.insert(color);
  return 0;
}

int ZQPdf::addFontName(const std::string &name) {
  fontNames.insert(name);
  return 0;
}

int ZQPdf::fontIndex(const std::string &name) const {
  auto it = fontNames.find(name);
  // Positions shift when a name that sorts earlier is added later, so font numbers hold only once
  // all names are in.
  return static_cast<int>(std::distance(fontNames.begin(), it));
}

int ZQPdf::colorIndex(int color) const {
  auto it = colors.find(color);
  return static_cast<int>(std::distance(colors.begin(), it));
}
