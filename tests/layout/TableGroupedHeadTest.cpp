// Tables whose head has heads over groups of columns, on hand-written pages
// through the text pass and the graphics pass: each group's head is one cell
// over its columns, a head beside the groups one cell as high as both head
// rows, and no column of the body is lost under a head of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

const double kSize = 8;

// Text ending 3 points left of right, and text centred at middle.
std::string endingAt(double right, double baseline, const std::string &text) {
  return textAt(right - 3 - helveticaWidth(text, kSize), baseline, text, kSize);
}
std::string centredAt(double middle, double baseline, const std::string &text) {
  return textAt(middle - helveticaWidth(text, kSize) / 2, baseline, text, kSize);
}
std::string figure(int row, int column) { return std::to_string(1000 + (row * 733 + column * 191) % 9000); }

const int kBodyRows = 12;

// A statistical table of six columns: "County", then "2005" and "2010" each
// centred over two columns ("Estimate" and "Margin of error" centred under
// each), and "Difference". A title over it, a rule
// above the head, one under the groups' heads only and one under the head;
// rules between the columns of the body and under it, none on its sides.
// With columnRules false, the body has no rules between its columns and the
// groups' heads are "Households" and "Income".
const std::vector<double> kEdges = {60, 160, 240, 320, 400, 480, 560};
std::string groupedHeadTable(bool columnRules) {
  const std::vector<double> &e = kEdges;
  const double body = 126, foot = body + 12.0 * kBodyRows;
  std::string s = centredAt(310, 90, "Table 2. Households with access by county");
  s += hfill(e.front(), e.back(), 96) + hfill(e[1], e[5], 111) + hfill(e.front(), e.back(), body);
  s += textAt(e[0] + 4, 106, "County", kSize) + endingAt(e[6], 106, "Difference");
  s += centredAt(e[2], 106, columnRules ? "2005" : "Households") + centredAt(e[4], 106, columnRules ? "2010" : "Income");
  for (int c : {1, 3}) {
    s += centredAt((e[c] + e[c + 1]) / 2, 121, "Estimate");
    s += centredAt((e[c + 1] + e[c + 2]) / 2, 121, "Margin of error");
  }
  for (int r = 0; r < kBodyRows; ++r) {
    const double baseline = body + 10 + 12.0 * r;
    s += textAt(e[0] + 4, baseline, "Place " + std::to_string(r + 1), kSize);
    for (int c = 1; c < 6; ++c)
      s += endingAt(e[c + 1], baseline, figure(r, c));
  }
  if (columnRules)
    for (size_t c = 1; c + 1 < e.size(); ++c)
      s += vfill(e[c], body, foot);
  return s + hfill(e.front(), e.back(), foot);
}

// The same table whose rule above runs over a title line between it and the
// table's head rule, with no head lines: the title stays out of the table.
std::string titledTable() {
  const std::vector<double> &e = kEdges;
  const double body = 126, foot = body + 12.0 * kBodyRows;
  std::string s = hfill(e.front(), e.back(), 100) + centredAt(310, 116, "ESTIMATED COSTS   Continued");
  s += hfill(e.front(), e.back(), body);
  for (int r = 0; r < kBodyRows; ++r) {
    const double baseline = body + 10 + 12.0 * r;
    s += textAt(e[0] + 4, baseline, "Place " + std::to_string(r + 1), kSize);
    for (int c = 1; c < 6; ++c)
      s += endingAt(e[c + 1], baseline, figure(r, c));
  }
  for (size_t c = 1; c + 1 < e.size(); ++c)
    s += vfill(e[c], body, foot);
  return s + hfill(e.front(), e.back(), foot);
}

// A sheet printed with a box round it and a rule under its head: "Name",
// "Count", "Revenue" (figures set against the column's right, 0.8 points from
// the next column) and "Note" (words set against the column's left, 1.6 points
// from the figures), "Rate". The figures and the notes have no gap between
// them as wide as a river; the head's pieces stand over each.
std::string noteBesideFiguresTable() {
  const std::vector<double> e = {60, 150, 220, 300, 380, 440};
  const double top = 96, body = 112, foot = body + 12.0 * kBodyRows;
  std::string s = hfill(e.front(), e.back(), top) + hfill(e.front(), e.back(), body) + hfill(e.front(), e.back(), foot);
  s += vfill(e.front(), top, foot) + vfill(e.back(), top, foot);
  const char *const heads[] = {"Name", "Count", "Revenue", "Note", "Rate"};
  for (int c = 0; c < 5; ++c)
    s += centredAt((e[c] + e[c + 1]) / 2, 107, heads[c]);
  const char *const notes[] = {"audited", "", "late return", "revised", "see annex", ""};
  for (int r = 0; r < kBodyRows; ++r) {
    const double baseline = body + 10 + 12.0 * r;
    s += textAt(e[0] + 2, baseline, "Place " + std::to_string(r + 1), kSize);
    s += textAt(e[2] - 2 - helveticaWidth(figure(r, 1), kSize), baseline, figure(r, 1), kSize);
    const std::string revenue = figure(r, 2) + "," + figure(r, 3).substr(1) + ".25";
    s += textAt(e[3] - 0.8 - helveticaWidth(revenue, kSize), baseline, revenue, kSize);
    if (*notes[r % 6])
      s += textAt(e[3] + 0.8, baseline, notes[r % 6], kSize);
    s += textAt(e[5] - 2 - helveticaWidth("12.5", kSize), baseline, "12.5", kSize);
  }
  return s;
}

// A sheet printed with a box round it and a rule under its head only, whose
// head of three rows the fills behind it set apart: "Quarterly figures" over
// two columns on navy; "Volume" over "Planned" and "Actual" on light blue,
// those two on a lighter blue; "Branch" on navy beside them all, "Reported"
// and "Share" on light blue set between the second and the third row. With
// plain false the head has no fills.
std::string headPartedByFills(bool plain) {
  const std::vector<double> e = {60, 150, 230, 310, 390, 470};
  const double top = 96, body = 144, foot = body + 12.0 * kBodyRows;
  auto box = [plain](const char *colour, double x0, double y0, double x1, double y1) {
    return plain ? std::string() : std::string(colour) + " rg\n" + fillBox(x0, y0, x1 - x0, y1 - y0);
  };
  std::string s = box("0.12 0.22 0.39", e[0], top, e[5], 112) + box("0.12 0.22 0.39", e[0], 112, e[1], body);
  s += box("0.71 0.78 0.91", e[1], 112, e[5], 128) + box("0.71 0.78 0.91", e[1], 128, e[2], body);
  s += box("0.85 0.88 0.95", e[2], 128, e[4], body) + box("0.71 0.78 0.91", e[4], 128, e[5], body) + "0 0 0 rg\n";
  s += hfill(e[0], e[5], top) + hfill(e[0], e[5], body, 1.5) + hfill(e[0], e[5], foot);
  s += vfill(e[0], top, foot) + vfill(e[5], top, foot);
  s += centredAt(e[2], 107, "Quarterly figures") + centredAt((e[0] + e[1]) / 2, 123, "Branch");
  s += centredAt(e[3], 123, "Volume") + centredAt((e[1] + e[2]) / 2, 131, "Reported");
  s += centredAt((e[4] + e[5]) / 2, 131, "Share");
  s += centredAt((e[2] + e[3]) / 2, 139, "Planned") + centredAt((e[3] + e[4]) / 2, 139, "Actual");
  for (int r = 0; r < kBodyRows; ++r) {
    const double baseline = body + 10 + 12.0 * r;
    s += textAt(e[0] + 2, baseline, "Place " + std::to_string(r + 1), kSize);
    for (int c = 1; c < 5; ++c)
      s += endingAt(e[c + 1], baseline, figure(r, c));
  }
  return s;
}

// The cell records of the first table's head rows: "row,column[ csN][ rsN]=text;" each
// (a cell over two rows has a record in each).
std::string headOf(const std::string &tables, int rows) {
  std::string out;
  for (size_t p = tables.find(':'); p != std::string::npos && p + 1 < tables.size();) {
    const size_t semi = tables.find(';', p + 1);
    if (semi == std::string::npos)
      break;
    const std::string cell = tables.substr(p + 2, semi - p - 1);
    if (std::stoi(cell) > rows)
      break;
    out += cell;
    p = semi;
  }
  return out;
}

TEST(TableGroupedHead, HeadsOverGroupsOfColumnsAreCellsOverThem) {
  const std::string body = std::to_string(kBodyRows + 2) + "x6";
  const struct Case {
    const char *name;
    std::string content;
    std::string shape, head;
  } cases[] = {
      {"a head ruled off over a body ruled between its columns", groupedHeadTable(true), body,
       "1,1 rs2=County;1,2 cs2=2005;1,4 cs2=2010;1,6 rs2=Difference;2,1 rs2=County;2,2=Estimate;"
       "2,3=Margin of error;2,4=Estimate;2,5=Margin of error;2,6 rs2=Difference;"},
      {"a head between rules over a body without column rules", groupedHeadTable(false), body,
       "1,1 rs2=County;1,2 cs2=Households;1,4 cs2=Income;1,6 rs2=Difference;2,1 rs2=County;2,2=Estimate;"
       "2,3=Margin of error;2,4=Estimate;2,5=Margin of error;2,6 rs2=Difference;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tables = detect(c.content);
    EXPECT_EQ(shape(tables), c.shape) << tables;
    EXPECT_EQ(headOf(tables, 2), c.head) << tables;
    EXPECT_NE(tables.find("3,1=Place 1; 3,2=" + figure(0, 1) + ";"), std::string::npos) << tables;
  }
}

// Head rows set apart by fills are rows, as head rows set apart by rules are:
// each head over the columns under it, a head set between two rows beside them
// as high as both. Without fills the head stays one row.
TEST(TableGroupedHead, HeadRowsSetApartByFillsAreRows) {
  const struct Case {
    const char *name;
    bool plain;
    std::string shape, head;
  } cases[] = {
      {"fills part three rows", false, std::to_string(kBodyRows + 3) + "x5",
       "1,1=;1,2 cs2=Quarterly figures;1,4=;1,5=;2,1 rs2=Branch;2,2 rs2=Reported;2,3 cs2=Volume;2,5 rs2=Share;"
       "3,1 rs2=Branch;3,2 rs2=Reported;3,3=Planned;3,4=Actual;3,5 rs2=Share;"},
      {"no fills", true, std::to_string(kBodyRows + 1) + "x5", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tables = detect(headPartedByFills(c.plain));
    EXPECT_EQ(shape(tables), c.shape) << tables;
    if (!c.head.empty()) {
      EXPECT_EQ(headOf(tables, 3), c.head) << tables;
    }
    EXPECT_NE(tables.find("=Place 1; "), std::string::npos) << tables;
  }
}

TEST(TableGroupedHead, ATitleBetweenRulesOverATableStaysOut) {
  const std::string tables = detect(titledTable());
  EXPECT_EQ(shape(tables), std::to_string(kBodyRows) + "x6") << tables;
  EXPECT_EQ(tables.find("ESTIMATED"), std::string::npos) << tables;
}

TEST(TableGroupedHead, FiguresAndNotesCloseTogetherKeepTheirColumns) {
  const std::string tables = detect(noteBesideFiguresTable());
  EXPECT_EQ(shape(tables), std::to_string(kBodyRows + 1) + "x5") << tables;
  EXPECT_NE(tables.find("1,3=Revenue; 1,4=Note;"), std::string::npos) << tables;
  EXPECT_NE(tables.find("2,3=" + figure(0, 2) + "," + figure(0, 3).substr(1) + ".25; 2,4=audited;"), std::string::npos)
      << tables;
  EXPECT_NE(tables.find("3,3=" + figure(1, 2) + "," + figure(1, 3).substr(1) + ".25; 3,4=;"), std::string::npos)
      << tables;
}

} // namespace
