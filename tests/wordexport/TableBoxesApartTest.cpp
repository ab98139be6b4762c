// A table whose cells are boxes standing apart inside a frame (a browser's separate
// borders), written to Word from a hand-written PDF: each box a cell with its own
// borders, empty strips between the boxes and round them, the frame along the table's sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../layout/TablePageSupport.h"
#include "ExportRtf.h"
#include "PageFixture.h"
#include "RtfDocument.h"

using wordtest::cellAt;
using wordtest::Model;

namespace {

// Builds the Word document of a one-page PDF of the given content, after the text
// pass and the graphics pass as a Word conversion runs them.
void wordOf(const std::string &content, RtfDocument &doc) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  pdfcore::GlobalSettings settings((testsupport::resourceDir() + "/textencode.bundle/charset.config").c_str());
  settings.setTextEncoding("UTF-8");
  settings.exportFormat = kFormatWord;
  pdfcore::globalSettings = &settings;
  {
    pdfcore::PdfDocument pdf(dir.file("in.pdf"));
    ASSERT_TRUE(pdf.isOk());
    pdfcore::TextOutputDev textDev(dir.file("out.txt").c_str(), 1, 0, 0);
    static const unsigned char white[4] = {255, 255, 255, 0};
    pdfcore::SplashOutputDev rasterDev(splashModeRGB8, 1, false, white, true, true);
    rasterDev.beginDocument(pdf.getXRef());
    runTextPass(pdf, textDev, 1, kFormatWord, true);
    runGraphicsPass(pdf, rasterDev, &settings, &textDev.pageModel, 1, 0, kFormatWord, dir.path() + "/tmpimg/");
    buildRtfDocument(&textDev.pageModel, doc);
  }
  pdfcore::globalSettings = nullptr;
}

std::string cellText(const RtfCell &cell) {
  std::string out;
  for (const auto &p : cell.paragraphs)
    if (!p->blank)
      for (wchar_t ch : p->text)
        if (ch != L' ')
          out += static_cast<char>(ch);
  return out;
}

// The sides drawn of "LTRB", a style letter after each ("s"ingle, d"o"tted, d"a"shed,
// "d"ouble).
std::string sides(const RtfCell &cell) {
  std::string out;
  for (int side = RtfCell::kLeft; side <= RtfCell::kBottom; ++side)
    if (cell.borders[side].drawn) {
      out += "LTRB"[side];
      out += "soad"[cell.borders[side].style & 3];
    }
  return out;
}

TEST(TableBoxesApart, EachBoxIsACellWithItsBordersInsideTheFrame) {
  RtfDocument doc;
  wordOf(tablepage::boxesApartInFrame(), doc);
  // Outlines that hold no table are written as empty boxes.
  const RtfTable *written = nullptr;
  for (const auto &t : doc.tables)
    if (!t->rows.empty()) {
      ASSERT_EQ(written, nullptr) << "one table";
      written = t.get();
    }
  ASSERT_NE(written, nullptr);
  const RtfTable &table = *written;
  EXPECT_EQ(table.left, 2000);  // the frame's side, 100 points
  ASSERT_EQ(table.rows.size(), 5u);
  // Strips across the table over, between and under the rows of boxes: one cell each,
  // drawn along the frame.
  const struct {
    size_t row;
    std::string sides;
  } strips[] = {{0, "LsTsRs"}, {2, "LsRs"}, {4, "LsRsBs"}};
  for (const auto &s : strips) {
    ASSERT_EQ(table.rows[s.row]->cells.size(), 1u) << "row " << s.row;
    EXPECT_EQ(sides(*table.rows[s.row]->cells[0]), s.sides) << "row " << s.row;
    EXPECT_NEAR(table.rows[s.row]->cells[0]->cellx, 6000, 1) << "row " << s.row;
  }
  // Rows of boxes: a strip before each box and after the last, the boxes' sides on
  // their middle lines (twips from the frame).
  const struct {
    size_t row;
    std::vector<std::string> texts, sides;
    std::vector<int> cellx;
  } rows[] = {
      {1,
       {"", "A1a1", "", "B1b1", "", "C1c1", ""},
       {"Ls", "LsTsRsBs", "", "LaTaRaBa", "", "LdTdRdBd", "Rs"},
       {75, 1965, 2070, 3945, 4050, 5917, 6000}},
      {3,
       {"", "A2a2", "", "B2b2", "", "C2c2", ""},
       {"Ls", "LoToRoBo", "", "LsTsRsBs", "", "TsBs", "Rs"},
       {75, 1965, 2070, 3945, 4050, 5917, 6000}},
  };
  for (const auto &r : rows) {
    const RtfRow &row = *table.rows[r.row];
    ASSERT_EQ(row.cells.size(), r.texts.size()) << "row " << r.row;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      EXPECT_EQ(cellText(*row.cells[c]), r.texts[c]) << "row " << r.row << " cell " << c;
      EXPECT_EQ(sides(*row.cells[c]), r.sides[c]) << "row " << r.row << " cell " << c;
      EXPECT_NEAR(row.cells[c]->cellx, r.cellx[c], 15) << "row " << r.row << " cell " << c;
    }
  }
}

// A table some of whose cells have no box of their own is written cell for cell.
TEST(TableBoxesApart, CellsWithoutBoxesOfTheirOwnAreWrittenAsTheyAre) {
  Model m;
  ZQPdfPage *page = m.addPage();
  ZQPdfTable table;
  table.x = table.y = 100;
  table.width = 200;
  table.height = 40;
  table.rowCount = 1;
  table.columnCount = 2;
  for (int k = 0; k < 2; ++k)
    table.cells.push_back(cellAt(1, 100 + 100 * k, 200 + 100 * k, 100, 140));
  table.cells[0].column = 1;
  table.cells[1].column = 2;
  table.cells[0].boxX0 = 103;
  table.cells[0].boxY0 = 103;
  table.cells[0].boxX1 = 197;
  table.cells[0].boxY1 = 137;
  page->tables.push_back(table);
  RtfDocument doc;
  buildRtfDocument(m.pdf.get(), doc);
  ASSERT_EQ(doc.tables.size(), 1u);
  ASSERT_EQ(doc.tables[0]->rows.size(), 1u);
  EXPECT_EQ(doc.tables[0]->rows[0]->cells.size(), 2u);
}

}  // namespace
