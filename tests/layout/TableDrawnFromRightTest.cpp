// A ruled table of filled bars drawn a cell side at a time, as a browser draws
// a right-to-left table: from its right column to its left (or from its foot
// row up). Its head line and its rows of figures are each one text running
// across the column rules, the head line's words Hebrew at both ends, so it
// reads right to left. Every column is found, each word in a cell of its own,
// in the page model and in every format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "../xlsx/XlsxTestSupport.h"
#include "ExportWord.h"
#include "TableMarkup.h"
#include "TablePageSupport.h"
#include "TextConvert.h"
#include "ZQPdfText.h"

using namespace tablepage;

namespace {

const std::vector<double> kXs = {300, 344, 385, 426, 481};
const std::vector<double> kYs = {216, 234, 252, 270};
const double kThick = 0.75;

// Drawn with /F1, whose codes a-j are Hebrew letters: a head line and two rows of figures.
const std::vector<std::vector<std::string>> kRows = {
    {"ghij", "2014", "2013", "abcd"}, {"11.8", "150.0", "134.2", "bcd"}, {"2.2", "95.3", "97.4", "efg"}};

enum class Order { FromRight, FromLeft, FromFoot };

// A cell's top bar and its left side.
std::string cellBars(size_t row, size_t column) {
  return hfill(kXs[column], kXs[column + 1] + kThick, kYs[row], kThick) +
         vfill(kXs[column], kYs[row], kYs[row + 1] + kThick, kThick);
}

// The grid's bars in the given order: row by row each row's outer side first,
// then a cell's top bar and left side at a time; the bottom bars last.
std::string bars(Order order) {
  std::string s = "0 g\n";
  const size_t rows = kYs.size() - 1, columns = kXs.size() - 1;
  for (size_t k = 0; k < rows; ++k) {
    const size_t r = order == Order::FromFoot ? rows - 1 - k : k;
    s += vfill(kXs.back(), kYs[r], kYs[r + 1] + kThick, kThick);
    for (size_t m = 0; m < columns; ++m)
      s += cellBars(r, order == Order::FromRight ? columns - 1 - m : m);
  }
  for (size_t m = 0; m < columns; ++m) {
    const size_t c = order == Order::FromRight ? columns - 1 - m : m;
    s += hfill(kXs[c], kXs[c + 1] + kThick, kYs.back(), kThick);
  }
  return s;
}

// Each row one text object, its words 4 points into their cells.
std::string lines() {
  std::string s;
  for (size_t r = 0; r < kRows.size(); ++r) {
    s += "BT /F1 12 Tf\n";
    double x = 0, y = 0;
    for (size_t c = 0; c < kRows[r].size(); ++c) {
      const double nx = kXs[c] + 4, ny = kPageHeight - kYs[r] - 14;
      s += num(nx - x) + " " + num(ny - y) + " Td (" + kRows[r][c] + ") Tj\n";
      x = nx;
      y = ny;
    }
    s += "ET\n";
  }
  return s;
}

std::string tablePdf(Order order) { return testsupport::hebrewPdf(bars(order) + lines()); }

// The text without the marks of bidirectional embedding.
std::string withoutMarks(std::string s) {
  for (const char *mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
    for (size_t at; (at = s.find(mark)) != std::string::npos;)
      s.erase(at, std::string(mark).size());
  return s;
}

// The valid tables of the page as describeTables gives them, each text as the
// writers read it (a right-to-left line from its right end), without marks.
std::string readTables(const ZQPdfPage &page) {
  std::string out;
  for (const ZQPdfTable &t : page.tables) {
    if (!t.isTable)
      continue;
    out += (out.empty() ? "" : " | ") + std::to_string(t.rowCount) + "x" + std::to_string(t.columnCount) + ":";
    for (const ZQPdfTableCell &c : t.cells) {
      out += " " + std::to_string(c.row) + "," + std::to_string(c.column) + "=";
      for (size_t i = 0; i < c.texts.size(); ++i) {
        const ZQPdfText &text = *c.texts[i];
        out += (i ? "+" : "") +
               withoutMarks(WideToUtf8(isRightToLeftLine(text) ? rightToLeftText(text.wideText) : text.wideText));
      }
      out += ";";
    }
  }
  return out;
}

// The Hebrew words in reading order, the figures as drawn.
const char kWholeTable[] = "3x4: 1,1=יטחז; 1,2=2014; 1,3=2013; 1,4=דגבא; 2,1=11.8; 2,2=150.0; 2,3=134.2; "
                           "2,4=דגב; 3,1=2.2; 3,2=95.3; 3,3=97.4; 3,4=זוה;";

TEST(TableDrawnFromRight, EveryColumnRuleIsTaken) {
  const struct Case {
    const char *name;
    Order order;
  } cases[] = {
      {"cells drawn from the right", Order::FromRight},
      {"cells drawn from the left", Order::FromLeft},
      {"rows drawn from the foot up", Order::FromFoot},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("in.pdf"), tablePdf(c.order));
    std::string tables;
    passPages(dir.file("in.pdf"), 1, [&tables](int, const ZQPdfPage &page) { tables = readTables(page); });
    EXPECT_EQ(tables, kWholeTable);
  }
}

size_t count(const std::string &s, const std::string &what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
    ++n;
  return n;
}

TEST(TableDrawnFromRight, EveryFormatHasTheColumns) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  for (const tablemarkup::Format &k : tablemarkup::kFormats) {
    SCOPED_TRACE(k.outName);
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("in.pdf"), tablePdf(Order::FromRight));
    const std::string out = dir.file(k.outName);
    ExportWord driver;
    EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), out, k.format);
    ASSERT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
    const std::string text = tablemarkup::text(k, out, dir.path());
    EXPECT_EQ(count(text, k.cell), 12u);
    if (k.format == kFormatExcel) {
      EXPECT_EQ(count(text, "<dimension ref=\"A1:D3\"/>"), 1u);
      // Each figure a cell of its own.
      const std::string strings = withoutMarks(xlsxtest::part(out, "xl/sharedStrings.xml"));
      for (const auto &row : kRows)
        for (size_t c = 1; c + 1 < row.size(); ++c)
          EXPECT_EQ(count(strings, "<t>" + row[c] + "</t>"), 1u) << row[c];
    }
  }
}

} // namespace
