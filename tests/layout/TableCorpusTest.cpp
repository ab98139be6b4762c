// Tables of real PDFs from the corpus: one row per data row where a ruled
// box holds many rows, and every column where the rules leave a corner open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using tablepage::passPages;

// A valid table as text: the joined texts of each cell by row and column.
struct TextTable {
  int rows = 0, columns = 0;
  std::map<int, std::map<int, std::string>> cells;
  std::string at(int row, int column) const {
    auto r = cells.find(row);
    if (r == cells.end())
      return "";
    auto c = r->second.find(column);
    return c == r->second.end() ? "" : c->second;
  }
  // The row whose first cell reads text, 0 when none.
  int rowOf(const std::string &text) const {
    for (const auto &r : cells)
      if (at(r.first, 1) == text)
        return r.first;
    return 0;
  }
};

std::vector<TextTable> tablesOfFirstPage(const std::string &relative) {
  std::vector<TextTable> out;
  passPages(testsupport::corpusPath(relative), 1, [&out](int, const ZQPdfPage &page) {
    for (const ZQPdfTable &t : page.tables) {
      if (!t.isTable)
        continue;
      TextTable table;
      table.rows = t.rowCount;
      table.columns = t.columnCount;
      for (const ZQPdfTableCell &c : t.cells) {
        if (c.mergeNext)
          continue;
        std::vector<const ZQPdfText *> texts(c.texts.begin(), c.texts.end());
        std::stable_sort(texts.begin(), texts.end(),
                         [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
        std::string joined;
        for (const ZQPdfText *text : texts)
          joined += (joined.empty() ? "" : " ") + text->text;
        table.cells[c.row][c.column] = joined;
      }
      out.push_back(table);
    }
  });
  return out;
}

TEST(TableCorpus, RuledBoxOfRowsGivesOneRowPerDataRow) {
  // Expenditures: a ruled header over two boxes, each holding many rows.
  const auto tables = tablesOfFirstPage("realworld/senate-expenditures.pdf");
  ASSERT_EQ(tables.size(), 1u);
  const TextTable &t = tables[0];
  EXPECT_EQ(t.columns, 7);
  int documents = 0;
  for (const auto &r : t.cells)
    documents += t.at(r.first, 1).rfind("DHAW2019", 0) == 0 ? 1 : 0;
  EXPECT_EQ(documents, 22);
  const int first = t.rowOf("DHAW20190001");
  ASSERT_GT(first, 0);
  EXPECT_EQ(t.at(first, 2), "05/03/2019");
  EXPECT_EQ(t.at(first, 4), "03/04/2019");
  EXPECT_EQ(t.at(first, 6), "STAFF TRANSPORTATION AIRFARE FOR E JOHNSON KANSAS CITY TO WASHINGTON DC AND RETURN");
  EXPECT_EQ(t.at(first, 7), "920.68");
  EXPECT_EQ(t.at(first + 1, 1), "DHAW20190002");
  // The payroll box: one row per person, figures in the last column.
  bool found = false;
  for (const auto &r : t.cells)
    if (t.at(r.first, 3) == "SMITH, ALVARO R") {
      found = true;
      EXPECT_EQ(t.at(r.first, 6), "LEGISLATIVE CORRESPONDENT");
      EXPECT_EQ(t.at(r.first, 7), "21,000.00");
    }
  EXPECT_TRUE(found);

  // Background checks: each ruled band holds five states.
  const auto checks = tablesOfFirstPage("realworld/nics-background-checks-2015-11.pdf");
  ASSERT_EQ(checks.size(), 1u);
  const int alabama = checks[0].rowOf("Alabama");
  ASSERT_GT(alabama, 0);
  EXPECT_EQ(checks[0].at(alabama, 2), "18,870");
  EXPECT_EQ(checks[0].at(alabama + 1, 1), "Alaska");
  EXPECT_EQ(checks[0].at(alabama + 1, 2), "209");
  EXPECT_GT(checks[0].rowOf("Wyoming"), alabama);
}

TEST(TableCorpus, TurnedPageGivesTheUprightPagesTable) {
  // The same background checks on a page shown turned by 90 degrees: read
  // turned upright, it gives the upright page's table, cell for cell.
  const auto upright = tablesOfFirstPage("realworld/nics-background-checks-2015-11.pdf");
  const auto turned = tablesOfFirstPage("realworld/nics-background-checks-2015-11-rotated.pdf");
  ASSERT_EQ(upright.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(turned[0].rows, 58);
  EXPECT_EQ(turned[0].columns, 25);
  EXPECT_EQ(turned[0].rows, upright[0].rows);
  EXPECT_EQ(turned[0].columns, upright[0].columns);
  EXPECT_EQ(turned[0].cells, upright[0].cells);
  const int alabama = turned[0].rowOf("Alabama");
  ASSERT_GT(alabama, 0);
  EXPECT_EQ(turned[0].at(alabama, 2), "18,870");
  EXPECT_EQ(turned[0].at(alabama + 1, 1), "Alaska");
}

TEST(TableCorpus, CellsTheRulesLeaveOpenAreFilled) {
  // Adverse reactions: the third column's cells lack a corner; its texts
  // still get cells of their own.
  const auto tables = tablesOfFirstPage("realworld/table-curves-example.pdf");
  ASSERT_EQ(tables.size(), 1u);
  const TextTable &t = tables[0];
  EXPECT_EQ(t.columns, 4);
  const int anaemia = t.rowOf("Anaemia");
  ASSERT_GT(anaemia, 0);
  EXPECT_EQ(t.at(anaemia, 2), "Common");
  EXPECT_EQ(t.at(anaemia, 3), "Common");
  EXPECT_EQ(t.at(anaemia, 4), "Common");
  const int pruritus = t.rowOf("Pruritus");
  ASSERT_GT(pruritus, 0);
  EXPECT_EQ(t.at(pruritus, 4), "Uncommon*");
}

} // namespace
