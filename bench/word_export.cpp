// Time of the Word export of a large page model: column analysis and the
// document built and written. Usage: bench_word_export [pages] [output folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExportRtf.h"
#include "ZQPdf/ZQPdf.h"

namespace {

ZQPdfText *line(double xMin, double yMin, double xMax, double yMax, int words) {
  auto *t = new ZQPdfText();
  t->xMin = xMin;
  t->yMin = yMin;
  t->xMax = xMax;
  t->yMax = yMax;
  t->text = "line";
  t->baseline = yMax - 2;
  double step = (xMax - xMin) / words;
  for (int k = 0; k < words; ++k) {
    ZQPdfSubText w;
    w.xMin = xMin + k * step;
    w.xMax = w.xMin + step;
    w.yMin = yMin;
    w.yMax = yMax;
    w.wideText = L"word";
    w.fontName = "Arial";
    w.fontSize = 10;
    t->words.push_back(w);
  }
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  int pages = argc > 1 ? std::atoi(argv[1]) : 300;
  std::string folder = argc > 2 ? argv[2] : "/tmp";
  ZQPdf model;
  model.addFontName("Arial");
  model.outputPath = folder + "/bench_word_export.doc";
  for (int p = 0; p < pages; ++p) {
    auto *page = new ZQPdfPage();
    page->width = 612;
    page->height = 792;
    model.pages.push_back(page);
    if (p % 10 == 9) {
      // Many separate lines: one layout each.
      for (int r = 0; r < 2000; ++r)
        page->texts.push_back(line(72, r * 0.4, 500, r * 0.4 + 0.3, 3));
      continue;
    }
    // Two columns of overlapping lines, read across the page.
    for (int r = 0; r < 60; ++r) {
      double y = 60 + r * 11;
      page->texts.push_back(line(72, y, 290, y + 12, 8));
      page->texts.push_back(line(320, y + 1, 540, y + 13, 8));
    }
    page->texts.push_back(line(560, 100, 566, 400, 1)); // a free text
  }
  auto start = std::chrono::steady_clock::now();
  int result = exportRtf(&model);
  auto end = std::chrono::steady_clock::now();
  std::printf("pages %d: result %d, %.1f ms\n", pages, result,
              std::chrono::duration<double, std::milli>(end - start).count());
  return result == 0 ? 0 : 1;
}
