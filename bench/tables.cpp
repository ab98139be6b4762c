// Prints the tables that table detection finds in a PDF, one line per table,
// for comparing detection before and after a change. A page whose words read
// turned is read as the conversion reads it, turned upright: its boxes are
// those of the upright page.
// Usage: bench_tables <source.pdf> [--cells | --geometry] [--texts PAGE [--words]] [--trace PAGE|all]
//   default:      "page P: ROWSxCOLUMNS at X,Y WxH" per table
//   --geometry:   also each cell record of each table, with its fill
//   --cells:      one JSON object per table, its blocks as the Office writers lay them out, each
//                 with the fill they give it (null for none)
//   --texts PAGE: also the page's texts after detection, flow texts first, then those in tables;
//                 with --words each text's words too
//   --trace PAGE: also every candidate block of the page ("all": of every page) that detection
//                 weighed, with the stage and the reason that kept or dropped it
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "GlobalSettings.h"
#include "GraphicsPass.h"
#include "LayoutTables.h"
#include "OfficeTableGrid.h"
#include "PdfDocument.h"
#include "SplashOutputDev.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

namespace {

std::string jsonString(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string blockText(const OfficeTableBlock &block) {
  std::vector<const ZQPdfText *> texts(block.texts.begin(), block.texts.end());
  std::stable_sort(texts.begin(), texts.end(),
                   [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
  std::string s;
  for (const ZQPdfText *t : texts) s += (s.empty() ? "" : " ") + t->text;
  return s;
}

// A packed colour (r | g<<8 | b<<16) as rrggbb.
std::string hexColor(int color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
  return buf;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <source.pdf> [--cells | --geometry] [--texts PAGE [--words]] [--trace PAGE|all]\n", argv[0]);
    return 2;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  bool cells = false, words = false, geometry = false;
  int textsPage = 0, tracePage = 0; // tracePage -1: every page
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--cells")) cells = true;
    else if (!std::strcmp(argv[i], "--words")) words = true;
    else if (!std::strcmp(argv[i], "--geometry")) geometry = true;
    else if (!std::strcmp(argv[i], "--texts") && i + 1 < argc) textsPage = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--trace") && i + 1 < argc) tracePage = !std::strcmp(argv[++i], "all") ? -1 : std::atoi(argv[i]);
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::string resources = QUORBEL_BUILD_RESOURCES;
  pdfcore::GlobalSettings settings((resources + "/textencode.bundle/charset.config").c_str());
  settings.resourcePath = resources + "/textencode.bundle/";
  settings.setTextEncoding("UTF-8");
  settings.exportFormat = kFormatWord;
  pdfcore::globalSettings = &settings;
  char tmpl[] = "/tmp/bench_tables.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string tmp = tmpl;
  int rc = 0;
  {
    pdfcore::PdfDocument doc(argv[1]);
    if (!doc.isOk()) {
      std::fprintf(stderr, "%s: cannot open\n", argv[1]);
      rc = 1;
    } else {
      pdfcore::TextOutputDev textDev((tmp + "/out.txt").c_str(), 1, 0, 0);
      static const unsigned char white[4] = {255, 255, 255, 0};
      pdfcore::SplashOutputDev rasterDev(splashModeRGB8, 1, false, white, true, true);
      rasterDev.beginDocument(doc.getXRef());
      TableTrace trace;
      for (int p = 1; p <= doc.getNumPages(); ++p) {
        runTextPass(doc, textDev, p, kFormatWord, true);
        const bool tracing = p == tracePage || tracePage < 0;
        trace.entries.clear();
        textDev.pageModel.tableTrace = tracing ? &trace : nullptr;
        runGraphicsPass(doc, rasterDev, &settings, &textDev.pageModel, p, p - 1, kFormatWord, tmp + "/img/");
        if (static_cast<size_t>(p) > textDev.pageModel.pages.size()) continue;
        const ZQPdfPage *page = textDev.pageModel.pages[p - 1];
        if (!page) continue;
        for (const ZQPdfTable &t : page->tables) {
          if (!t.isTable) continue;
          if (!cells) {
            std::printf("page %d: %dx%d at %.0f,%.0f %.0fx%.0f\n", p, t.rowCount, t.columnCount, t.x, t.y, t.width,
                        t.height);
            if (geometry)
              for (const ZQPdfTableCell &c : t.cells)
                std::printf("  cell r%d c%d rs%d cs%d%s%s %.1f,%.1f-%.1f,%.1f texts %zu%s\n", c.row, c.column, c.rowSpan,
                            c.columnSpan, c.mergeFirst ? " first" : "", c.mergeNext ? " next" : "", c.x0, c.y0, c.x1,
                            c.y1, c.texts.size(), c.hasFill ? (" fill " + hexColor(c.fillColor)).c_str() : "");
            continue;
          }
          const OfficeTableGrid grid = makeOfficeTableGrid(t);
          std::printf("{\"page\": %d, \"rows\": %d, \"columns\": %d, \"box\": [%.1f, %.1f, %.1f, %.1f], \"blocks\": [",
                      p, grid.rows, grid.columns, t.x, t.y, t.width, t.height);
          for (size_t b = 0; b < grid.blocks.size(); ++b) {
            const OfficeTableBlock &k = grid.blocks[b];
            std::printf("%s[%d, %d, %d, %d, %s, %s]", b ? ", " : "", k.row, k.column, k.rowSpan, k.columnSpan,
                        jsonString(blockText(k)).c_str(),
                        k.cell && k.cell->hasFill && k.sameFill ? ("\"" + hexColor(k.cell->fillColor) + "\"").c_str() : "null");
          }
          std::printf("]}\n");
        }
        if (tracing) {
          textDev.pageModel.tableTrace = nullptr;
          for (const TableTraceEntry &e : trace.entries)
            std::printf("  trace page %d %.1f,%.1f-%.1f,%.1f %s: %s, %s\n", e.page, e.x0, e.y0, e.x1, e.y1, e.stage,
                        e.kept ? "kept" : "dropped", e.reason);
        }
        if (p == textsPage)
          for (const auto *list : {&page->texts, &page->tableTexts})
            for (const ZQPdfText *t : *list) {
              std::printf("  %s %.1f,%.1f-%.1f,%.1f base %.1f size %d: %s\n", list == &page->texts ? "text" : "cell",
                          t->xMin, t->yMin, t->xMax, t->yMax, t->baseline, t->fontSize, t->text.c_str());
              if (words)
                for (const ZQPdfSubText &w : t->words)
                  std::printf("    [%s] %.1f-%.1f\n", w.text.c_str(), w.xMin, w.xMax);
            }
      }
    }
  }
  pdfcore::globalSettings = nullptr;
  std::string cmd = "rm -rf '" + tmp + "'";
  if (std::system(cmd.c_str()) != 0) rc = rc ? rc : 1;
  return rc;
}
