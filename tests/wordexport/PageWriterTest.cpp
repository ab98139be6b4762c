// The Word document written page by page while the model still grows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ExportRtf.h"
#include "PageFixture.h"
#include "TestSupport.h"

using wordtest::Model;

namespace {

// Page k of a model that meets its fonts and colours as a conversion does: page 1 uses
// a font and a colour that later pages push to higher numbers, page 2 brings a
// hyperlink, a table with coloured rules, a free text and text that looks like RTF
// font and colour words, page 3 is long enough to fill several pieces of the body file.
void addPage(Model &m, int k) {
  ZQPdf *pdf = m.pdf.get();
  ZQPdfPage *page = m.addPage();
  auto use = [&](ZQPdfText *t, const std::string &font, int color) {
    pdf->addFontName(font);
    pdf->addColor(color);
    t->fontName = font;
    t->color = color;
    for (ZQPdfSubText &w : t->words) {
      w.fontName = font;
      w.color = color;
    }
  };
  if (k == 1) {
    use(m.add(page, 72, 60, 400, 72, L"Zapf words in green"), "Zapf", 0x00FF00);
    use(m.add(page, 72, 80, 400, 92, L"then black Arial"), "Arial", 0);
  } else if (k == 2) {
    ZQPdfLink uri;
    uri.kind = ZQPdfLink::kUri;
    uri.uri = "https://example.org/";
    page->links = {uri};
    ZQPdfText *linked = m.add(page, 72, 60, 400, 72, L"see the site now");
    use(linked, "Courier", 0x000010);
    linked->words[2].linkIndex = 0;
    use(m.add(page, 72, 80, 400, 92, L"\\f1000000000 \\cf1000000001 {\\f0}"), "Zapf", 0x00FF00);
    use(m.add(page, 560, 300, 566, 400, L"free"), "Bodoni", 0x0000FF);
    ZQPdfText *inCell = wordtest::makeText(110, 410, 180, 422, L"cell text");
    use(inCell, "Courier", 0x000010);
    inCell->inTable = true;
    page->tableTexts.push_back(inCell);
    ZQPdfTable table;
    table.x = 100;
    table.y = 400;
    table.width = 200;
    table.height = 40;
    ZQPdfTableCell cell = wordtest::cellAt(1, 100, 300, 400, 440);
    cell.height = 40;
    cell.texts.push_back(inCell);
    table.cells.push_back(cell);
    // Rules in colours no text has (their numbers follow the text colours') and in a text colour.
    table.rules = {testsupport::tableRule(100, 400, 300, 400, 1, 0x808080),
                   testsupport::tableRule(100, 440, 300, 440, 1, 0x00FF00),
                   testsupport::tableRule(100, 400, 100, 440, 1, 0x123456)};
    page->tables.push_back(table);
  } else {
    for (int line = 0; line < 3000; ++line) {
      const double y = 40 + (line % 60) * 12;
      use(m.add(page, 72, y, 500, y + 10, L"many words of the long page " + std::to_wstring(line)),
          line % 2 ? "Courier" : "Zapf", line % 3 ? 0x000010 : 0x00FF00);
    }
  }
}

// The reference: the whole model first, then exportRtf.
std::string wholeModelDocument(const testsupport::TempDir &dir) {
  Model m;
  for (int k = 1; k <= 3; ++k)
    addPage(m, k);
  m.pdf->outputPath = dir.file("whole.doc");
  EXPECT_EQ(exportRtf(m.pdf.get()), 0);
  return testsupport::readFile(dir.file("whole.doc"));
}

TEST(RtfPageWriter, WritesWhatTheWholeModelGivesAndReleasesEachPage) {
  testsupport::TempDir dir;
  const std::string expected = wholeModelDocument(dir);
  ASSERT_GT(expected.size(), 200000u);
  struct Case {
    const char *name;
    std::string bodyPath;
    bool pagesReleased;
  } cases[] = {
      {"body file", dir.file("body.rtf"), true},
      {"no body file: the model is written at the end", dir.file("missing/body.rtf"), false},
  };
  for (const Case &c : cases) {
    Model m;
    m.pdf->outputPath = dir.file("pages.doc");
    {
      RtfPageWriter writer(m.pdf.get(), c.bodyPath);
      for (int k = 1; k <= 3; ++k) {
        addPage(m, k);
        EXPECT_EQ(writer.writeNewPages(), c.pagesReleased) << c.name;
        const ZQPdfPage *page = m.pdf->pages.back();
        EXPECT_EQ(page->texts.empty() && page->tables.empty() && page->tableTexts.empty(), c.pagesReleased)
            << c.name << " page " << k;
        EXPECT_EQ(page->width, 612) << c.name;
      }
      ASSERT_EQ(writer.finish(), 0) << c.name;
    }
    EXPECT_TRUE(testsupport::readFile(dir.file("pages.doc")) == expected) << c.name;
    EXPECT_NE(access(dir.file("body.rtf").c_str(), F_OK), 0) << c.name;  // removed with the writer
  }
}

TEST(RtfPageWriter, ReportsAnOutputThatCannotBeWritten) {
  testsupport::TempDir dir;
  Model m;
  m.pdf->outputPath = dir.file("missing/out.doc");
  RtfPageWriter writer(m.pdf.get(), dir.file("body.rtf"));
  addPage(m, 1);
  EXPECT_TRUE(writer.writeNewPages());
  EXPECT_EQ(writer.finish(), -1);
  EXPECT_EQ(RtfPageWriter(nullptr, dir.file("other.rtf")).finish(), -1);
}

}  // namespace
