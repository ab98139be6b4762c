// The page model of one converted PDF: the document and, through the
// includes below, pages, texts, words, pictures, links, paths and tables.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "ZQPdfColumnLayout.h"
#include "ZQPdfGraphicPath.h"
#include "ZQPdfImage.h"
#include "ZQPdfLink.h"
#include "ZQPdfPage.h"
#include "ZQPdfTable.h"
#include "ZQPdfText.h"

struct TableTrace;

// Owns its pages (deleted with it). Not copyable.
class ZQPdf {
public:
  ZQPdf();
  ZQPdf(const ZQPdf &) = delete;
  ZQPdf &operator=(const ZQPdf &) = delete;
  virtual ~ZQPdf();

  // Inserts the colour into colors; returns 0.
  int addColor(int color);
  // Inserts the name into fontNames; returns 0.
  int addFontName(const std::string &name);
  // Position of the name in fontNames, or the number of names when absent.
  int fontIndex(const std::string &name) const;
  // Position of the colour in colors, or the number of colours when absent.
  int colorIndex(int color) const;

  std::string textFilePath; // plain-text output file
  std::string outputPath;   // the writers' output document
  std::set<std::string> fontNames; // byte-wise order gives the font numbers
  std::set<int> colors;            // ascending; always holds 0 (black)
  std::vector<ZQPdfPage *> pages;  // owned, in processing order
  TableTrace *tableTrace = nullptr; // when set, table detection records its candidates there
};
