// Hand-written pages for the table-detection tests: content-stream pieces in
// page-model coordinates, and the tables that the text pass and the graphics
// pass find on such a page.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "GlobalSettings.h"
#include "GraphicsPass.h"
#include "LayoutTables.h"
#include "PdfDocument.h"
#include "SplashOutputDev.h"
#include "TestSupport.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

namespace tablepage {

const double kPageHeight = 792;

inline std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Content-stream pieces in page-model coordinates (points, y down from the top).
// A filled bar from (x, y) w wide and h high, drawn downwards from y.
inline std::string fillBox(double x, double y, double w, double h) {
  return num(x) + " " + num(kPageHeight - y) + " " + num(w) + " " + num(-h) + " re f\n";
}
inline std::string hfill(double x0, double x1, double y, double thickness = 0.75) { return fillBox(x0, y, x1 - x0, thickness); }
inline std::string vfill(double x, double y0, double y1, double thickness = 0.75) { return fillBox(x, y0, thickness, y1 - y0); }
inline std::string strokeLine(double x0, double y0, double x1, double y1) {
  return num(x0) + " " + num(kPageHeight - y0) + " m " + num(x1) + " " + num(kPageHeight - y1) + " l S\n";
}
// A word whose top-left corner lies a little inside the cell at (x, y).
inline std::string word(double x, double y, const std::string &text) {
  return "BT /F1 9 Tf " + num(x + 5) + " " + num(kPageHeight - y - 11) + " Td (" + text + ") Tj ET\n";
}
// Helvetica's advance width of text at size, points (the characters these pages write).
inline double helveticaWidth(const std::string &s, double size) {
  static const int lower[26] = {556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500};
  static const int upper[26] = {667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
                                722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611};
  double w = 0;
  for (char ch : s)
    w += (ch >= '0' && ch <= '9') ? 556
         : (ch >= 'a' && ch <= 'z') ? lower[ch - 'a']
         : (ch >= 'A' && ch <= 'Z') ? upper[ch - 'A']
         : (ch == '-' || ch == '(' || ch == ')') ? 333
         : ch == '=' ? 584
                     : 278;
  return w * size / 1000;
}
// A line of Helvetica text of a size from x, its baseline at baseline.
inline std::string textAt(double x, double baseline, const std::string &text, double size) {
  return "BT /F1 " + num(size) + " Tf " + num(x) + " " + num(kPageHeight - baseline) + " Td (" + text + ") Tj ET\n";
}
// A word in every cell of the grid, named by column letter and row number.
inline std::string words(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::string s;
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      s += word(xs[c], ys[r], std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1));
  return s;
}

// Runs the text pass and the graphics pass over the pages of a PDF file as a
// Word conversion does (a page whose words read turned is read turned upright)
// and calls use(pageNumber, page) after each; table detection records its
// candidates in trace when one is given.
template <typename Use> void passPages(const std::string &path, int pages, Use use, TableTrace *trace = nullptr) {
  testsupport::TempDir dir;
  pdfcore::GlobalSettings settings((testsupport::resourceDir() + "/textencode.bundle/charset.config").c_str());
  settings.setTextEncoding("UTF-8");
  settings.exportFormat = kFormatWord;
  pdfcore::globalSettings = &settings;
  {
    pdfcore::PdfDocument doc(path);
    EXPECT_TRUE(doc.isOk());
    pdfcore::TextOutputDev textDev(dir.file("out.txt").c_str(), 1, 0, 0);
    static const unsigned char white[4] = {255, 255, 255, 0};
    pdfcore::SplashOutputDev rasterDev(splashModeRGB8, 1, false, white, true, true);
    rasterDev.beginDocument(doc.getXRef());
    textDev.pageModel.tableTrace = trace;
    for (int p = 1; p <= pages && doc.isOk(); ++p) {
      runTextPass(doc, textDev, p, kFormatWord, true);
      runGraphicsPass(doc, rasterDev, &settings, &textDev.pageModel, p, p - 1, kFormatWord, dir.path() + "/tmpimg/");
      use(p, *textDev.pageModel.pages.at(static_cast<size_t>(p) - 1));
    }
  }
  pdfcore::globalSettings = nullptr;
}

// The valid tables of a page as "rows x columns: row,column[ csN][ rsN]=texts;
// ..." per table, tables separated by " | ".
inline std::string describeTables(const ZQPdfPage &page) {
  std::string out;
  for (const ZQPdfTable &t : page.tables) {
    if (!t.isTable)
      continue;
    if (!out.empty())
      out += " | ";
    out += std::to_string(t.rowCount) + "x" + std::to_string(t.columnCount) + ":";
    for (const ZQPdfTableCell &c : t.cells) {
      out += " " + std::to_string(c.row) + "," + std::to_string(c.column);
      if (c.columnSpan != 1)
        out += " cs" + std::to_string(c.columnSpan);
      if (c.rowSpan != 1)
        out += " rs" + std::to_string(c.rowSpan);
      out += "=";
      for (size_t i = 0; i < c.texts.size(); ++i)
        out += (i ? "+" : "") + c.texts[i]->text;
      out += ";";
    }
  }
  return out;
}

// The valid tables of a one-page PDF with the given content (and more page
// dictionary entries, e.g. "/Rotate 90"), after the text pass and the graphics
// pass, as describeTables gives them; with a trace, detection's candidates go
// there.
inline std::string detect(const std::string &content, const std::string &pageEntries = "",
                          TableTrace *trace = nullptr) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  page.extra = pageEntries;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  std::string out;
  passPages(
      dir.file("in.pdf"), 1, [&out](int, const ZQPdfPage &model) { out = describeTables(model); }, trace);
  return out;
}

// Calls use with the page of a one-page PDF of the given content, after the text
// pass and the graphics pass.
template <typename Use> void passPagesOf(const std::string &content, Use use) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  passPages(dir.file("in.pdf"), 1, [&use](int, const ZQPdfPage &model) { use(model); });
}

// Rows x columns of each table in a describeTables text ("7x4 | 2x3").
inline std::string shape(const std::string &tables) {
  std::string out;
  size_t at = 0;
  while (at < tables.size()) {
    const size_t colon = tables.find(':', at);
    out += (out.empty() ? "" : " | ") + tables.substr(at, colon - at);
    const size_t next = tables.find(" | ", colon);
    at = next == std::string::npos ? tables.size() : next + 3;
  }
  return out;
}

// A frame stroked round cell boxes standing apart, as a browser draws a table
// whose borders are separate: 3 units between the boxes and from the frame's
// line, two rows of three boxes, each drawn its own way and holding two lines
// ("A1" over "a1"). Row 1: filled bars 1.5 thick, a dashed stroke, a double
// border of two thin strokes. Row 2: a dotted stroke, grooved sides (two bars
// of two greys side by side), bars 2.25 thick over and under it with slanted
// fills for its sides (no rules). The frame: 100 to 400 across, 100 to 190 down.
inline std::string boxesApartInFrame() {
  auto stroke = [](double x0, double y0, double x1, double y1) {
    return num(x0) + " " + num(kPageHeight - y1) + " " + num(x1 - x0) + " " + num(y1 - y0) + " re S\n";
  };
  auto bars = [](double x0, double y0, double x1, double y1, double t) {
    return fillBox(x0, y0, x1 - x0, t) + fillBox(x0, y1 - t, x1 - x0, t) + fillBox(x0, y0, t, y1 - y0) +
           fillBox(x1 - t, y0, t, y1 - y0);
  };
  auto slant = [](double x, double y0, double y1, double t, bool left) {
    const double in = left ? x + t : x - t;
    return num(x) + " " + num(kPageHeight - y0) + " m " + num(x) + " " + num(kPageHeight - y1) + " l " + num(in) +
           " " + num(kPageHeight - y1 + t) + " l " + num(in) + " " + num(kPageHeight - y0 - t) + " l f\n";
  };
  const double xs[3][2] = {{103, 199}, {202, 298}, {301, 397}}, ys[2][2] = {{103, 145}, {148, 187}};
  std::string s = "0.75 w 0 G\n" + stroke(100, 100, 400, 190);
  s += "0 g\n" + bars(xs[0][0], ys[0][0], xs[0][1], ys[0][1], 1.5);
  s += "q 1.5 w [4 2] 0 d 0.8 0 0 RG\n" + stroke(xs[1][0] + 0.75, ys[0][0] + 0.75, xs[1][1] - 0.75, ys[0][1] - 0.75) + "Q\n";
  s += "q 0.75 w 0 0.4 0 RG\n" + stroke(xs[2][0] + 0.375, ys[0][0] + 0.375, xs[2][1] - 0.375, ys[0][1] - 0.375) +
       stroke(xs[2][0] + 2.625, ys[0][0] + 2.625, xs[2][1] - 2.625, ys[0][1] - 2.625) + "Q\n";
  s += "q 1.5 w [1.5 1.5] 0 d 0 0 0.8 RG\n" + stroke(xs[0][0] + 0.75, ys[1][0] + 0.75, xs[0][1] - 0.75, ys[1][1] - 0.75) + "Q\n";
  s += "0.2 g\n" + bars(xs[1][0], ys[1][0], xs[1][1], ys[1][1], 1.5) + "0.85 g\n" +
       bars(xs[1][0] + 1.5, ys[1][0] + 1.5, xs[1][1] - 1.5, ys[1][1] - 1.5, 1.5);
  s += "0.3 g\n" + fillBox(xs[2][0], ys[1][0], xs[2][1] - xs[2][0], 2.25) +
       fillBox(xs[2][0], ys[1][1] - 2.25, xs[2][1] - xs[2][0], 2.25) + slant(xs[2][0], ys[1][0], ys[1][1], 2.25, true) +
       slant(xs[2][1], ys[1][0], ys[1][1], 2.25, false);
  s += "0 g\n";
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string name = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      s += word(xs[c][0] + 3, ys[r][0] + 3, name) + word(xs[c][0] + 3, ys[r][0] + 16, std::string(1, static_cast<char>('a' + c)) + std::to_string(r + 1));
    }
  return s;
}

} // namespace tablepage
