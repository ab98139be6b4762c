// Ruled tables of hand-written pages, through the text pass and the graphics pass:
// how the page draws its rules (strokes, fills beside them, thick separators,
// outlined boxes, double rules, short rows) and the cell grid that comes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "GlobalSettings.h"
#include "GraphicsPass.h"
#include "PdfDocument.h"
#include "SplashOutputDev.h"
#include "TestSupport.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

namespace {

const double kPageHeight = 792;

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Content-stream pieces in page-model coordinates (points, y down from the top).
// A filled bar from (x, y) w wide and h high, drawn downwards from y.
std::string fillBox(double x, double y, double w, double h) {
  return num(x) + " " + num(kPageHeight - y) + " " + num(w) + " " + num(-h) + " re f\n";
}
std::string hfill(double x0, double x1, double y, double thickness = 0.75) { return fillBox(x0, y, x1 - x0, thickness); }
std::string vfill(double x, double y0, double y1, double thickness = 0.75) { return fillBox(x, y0, thickness, y1 - y0); }
std::string strokeLine(double x0, double y0, double x1, double y1) {
  return num(x0) + " " + num(kPageHeight - y0) + " m " + num(x1) + " " + num(kPageHeight - y1) + " l S\n";
}
// A word whose top-left corner lies a little inside the cell at (x, y).
std::string word(double x, double y, const std::string &text) {
  return "BT /F1 9 Tf " + num(x + 5) + " " + num(kPageHeight - y - 11) + " Td (" + text + ") Tj ET\n";
}
// A word in every cell of the grid, named by column letter and row number.
std::string words(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::string s;
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      s += word(xs[c], ys[r], std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1));
  return s;
}

// The page's valid tables after the text pass and the graphics pass, as
// "rows x columns: row,column[ csN][ rsN]=texts; ..." per table, tables
// separated by " | ".
std::string detect(const std::string &content) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));

  pdfcore::GlobalSettings settings((testsupport::resourceDir() + "/textencode.bundle/charset.config").c_str());
  settings.setTextEncoding("UTF-8");
  settings.exportFormat = kFormatWord;
  pdfcore::globalSettings = &settings;
  std::string out;
  {
    pdfcore::PdfDocument doc(dir.file("in.pdf"));
    EXPECT_TRUE(doc.isOk());
    pdfcore::TextOutputDev textDev(dir.file("out.txt").c_str(), 1, 0, 0);
    static const unsigned char white[4] = {255, 255, 255, 0};
    pdfcore::SplashOutputDev rasterDev(splashModeRGB8, 1, false, white, true, true);
    rasterDev.beginDocument(doc.getXRef());
    doc.displayPage(&textDev, 1, 72, 72, 0, false, true, true);
    runGraphicsPass(doc, rasterDev, &settings, &textDev.pageModel, 1, 0, kFormatWord, dir.path() + "/tmpimg/");
    const ZQPdfPage &model = *textDev.pageModel.pages.at(0);
    for (const ZQPdfTable &t : model.tables) {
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
  }
  pdfcore::globalSettings = nullptr;
  return out;
}

// Three columns, two rows, every rule a stroked line: horizontal ones one
// path each, vertical ones as subpaths of one path.
std::string strokedGrid() {
  const std::vector<double> xs = {100, 200, 300, 400}, ys = {100, 130, 160};
  std::string s = "0.5 w 0 G\n";
  for (double y : ys)
    s += strokeLine(xs.front(), y, xs.back(), y);
  for (double x : xs)
    s += num(x) + " " + num(kPageHeight - ys.front()) + " m " + num(x) + " " + num(kPageHeight - ys.back()) + " l ";
  s += "S\n";
  return s + words(xs, ys);
}

// Five shaded header cells drawn from the top rule's line, then the rules;
// the vertical rules start on that same line.
std::string shadedHeader() {
  const std::vector<double> xs = {100, 160, 220, 280, 340, 400}, ys = {100, 130, 160};
  std::string s = "0.8 g\n";
  for (size_t c = 0; c + 1 < xs.size(); ++c)
    s += fillBox(xs[c], ys[0], xs[c + 1] - xs[c], ys[1] - ys[0]);
  s += "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

// Two columns split by a 3.25-unit separator, thin rules elsewhere.
std::string thickSeparator() {
  const std::vector<double> xs = {100, 250, 400}, ys = {100, 130, 160};
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  s += vfill(100, ys.front(), ys.back()) + vfill(400, ys.front(), ys.back());
  s += vfill(250, ys.front(), ys.back(), 3.25);
  return s + words({100, 253.25, 400}, ys);
}

// A double top border, its second line 3 units below the first: the
// crossings on it merge into the corners and junctions of the first line.
std::string doubleTopBorder() {
  const std::vector<double> xs = {100, 250, 400}, ys = {100, 130, 160, 190};
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  s += hfill(xs.front(), xs.back(), 103);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

// A double rule 4 units apart under the header: the thin row between its two
// lines holds no cell.
std::string doubleRule() {
  const std::vector<double> xs = {100, 200, 300, 400};
  std::string s = "0 g\n";
  for (double y : {100.0, 130.0, 134.0, 164.0, 194.0})
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, 100, 194);
  s += words(xs, {100, 130});
  for (size_t c = 0; c + 1 < xs.size(); ++c) {
    s += word(xs[c], 134, std::string(1, static_cast<char>('A' + c)) + "2");
    s += word(xs[c], 164, std::string(1, static_cast<char>('A' + c)) + "3");
  }
  return s;
}

// Thin ruled bars at xs and ys with a word in every cell.
std::string ruledBars(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::string s = "0 g\n";
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back());
  return s + words(xs, ys);
}

TEST(TableRulesPage, DrawnRulesGiveTheirCellGrid) {
  const struct Case {
    const char *name;
    std::string content;
    std::string tables;
  } cases[] = {
      {"stroked lines", strokedGrid(), "2x3: 1,1=A1; 1,2=B1; 1,3=C1; 2,1=A2; 2,2=B2; 2,3=C2;"},
      {"shaded cells beside the rules", shadedHeader(),
       "2x5: 1,1=A1; 1,2=B1; 1,3=C1; 1,4=D1; 1,5=E1; 2,1=A2; 2,2=B2; 2,3=C2; 2,4=D2; 2,5=E2;"},
      {"3-unit column separator", thickSeparator(), "2x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2;"},
      {"double top border", doubleTopBorder(),
       "3x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2; 3,1=A3; 3,2=B3;"},
      {"double rule under the header", doubleRule(),
       "4x3: 1,1=A1; 1,2=B1; 1,3=C1; 3,1=A2; 3,2=B2; 3,3=C2; 4,1=A3; 4,2=B3; 4,3=C3;"},
      {"header and one row, 27 high", ruledBars({100, 200, 300}, {100, 113.5, 127}),
       "2x2: 1,1=A1; 1,2=B1; 2,1=A2; 2,2=B2;"},
      {"one ruled line of text, 16 high", ruledBars({100, 200, 300}, {100, 116}), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), c.tables);
  }
}

}  // namespace
