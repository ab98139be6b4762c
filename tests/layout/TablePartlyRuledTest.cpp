// Tables ruled only in part, on hand-written pages through the text pass and
// the graphics pass: rows read from baselines, columns from the rules above or
// from the gaps through the rows; and what must not become a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// Column edges of the test table; texts start 4 units inside.
const std::vector<double> kEdges = {72, 190, 290, 390, 500};
const double kPitch = 12;

std::string textAt(double x, double baseline, const std::string &text) {
  return "BT /F1 9 Tf " + num(x) + " " + num(kPageHeight - baseline) + " Td (" + text + ") Tj ET\n";
}

// One line of the table: a text per non-empty cell.
std::string line(double baseline, const std::vector<std::string> &cells) {
  std::string s;
  for (size_t c = 0; c < cells.size(); ++c)
    if (!cells[c].empty())
      s += textAt(kEdges[c] + 4, baseline, cells[c]);
  return s;
}

std::string hrule(double x0, double x1, double y) { return hfill(x0, x1, y, 0.5); }
std::string vrule(double x, double y0, double y1) { return vfill(x, y0, y1, 0.5); }
// An outlined box, stroked.
std::string box(double x0, double y0, double x1, double y1) {
  return "0.5 w " + num(x0) + " " + num(kPageHeight - y1) + " " + num(x1 - x0) + " " + num(y1 - y0) + " re S\n";
}

const char *const kProse[] = {
    "The figures in this section summarise the returns received from the offices during",
    "the period under review. Where an office did not report, the previous value was",
    "carried forward and the entry is marked accordingly. Totals may not add because",
    "of rounding, and the shares are computed on the unrounded values of each year.",
};
// Lines of running text from the baseline down.
std::string prose(double baseline, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i)
    s += textAt(72, baseline + i * kPitch, kProse[i % 4]);
  return s;
}

// The header at baseline 111 (a header band from 100 to 116), three rows at
// 128, 140 and 152, the first with a note carried on to a second line at 164,
// which leaves the row's first column empty.
std::string header() { return line(111, {"Office", "Cases", "Change", "Note"}); }
std::string bodyRows() {
  return line(128, {"North office", "1,204", "12.5", "opened in May"}) + line(140, {"", "", "", "after repairs"}) +
         line(152, {"South office", "980", "-3.1", "closed"}) + line(164, {"Harbour office", "1,577", "4.0", "moved"});
}
const char *const kGrid = "4x4: 1,1=Office; 1,2=Cases; 1,3=Change; 1,4=Note; 2,1=North office; 2,2=1,204; "
                          "2,3=12.5; 2,4=opened in May+after repairs; 3,1=South office; 3,2=980; 3,3=-3.1; "
                          "3,4=closed; 4,1=Harbour office; 4,2=1,577; 4,3=4.0; 4,4=moved;";

// Header row ruled into cells; the body rows in one ruled box under it.
std::string bodyInOneBox() {
  std::string s = "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116) + hrule(72, 500, 172);
  s += vrule(72, 100, 172) + vrule(500, 100, 172);
  for (size_t c = 1; c + 1 < kEdges.size(); ++c)
    s += vrule(kEdges[c], 100, 116);
  return s + header() + bodyRows();
}

// Header row ruled into cells (one line high), nothing under it ruled; a
// paragraph after a gap.
std::string ruledHeaderOnly() {
  std::string s = "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116);
  for (double x : kEdges)
    s += vrule(x, 100, 116);
  return s + header() + bodyRows() + prose(200, 3);
}

// Rules above and under the header and under the last row, no others.
std::string horizontalRulesOnly() {
  return "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116) + hrule(72, 500, 170) + header() + bodyRows() +
         prose(200, 3);
}

// A box round the header row alone.
std::string boxedHeader() { return "0 g\n" + box(72, 100, 500, 116) + header() + bodyRows() + prose(200, 3); }

// A box round the header, another round every body row.
std::string boxedHeaderAndBody() {
  return "0 g\n" + box(72, 100, 500, 116) + box(72, 116, 500, 172) + header() + bodyRows();
}

// A box round the whole table, nothing ruled inside it.
std::string boxedTable() { return "0 g\n" + box(72, 100, 500, 172) + header() + bodyRows() + prose(200, 3); }
// The same box a little wider than the table's text.
std::string looselyBoxedTable() {
  return "0 g\n" + box(66, 96, 506, 176) + header() + bodyRows() + prose(200, 3);
}

// A box round the whole table and a note under it.
std::string boxedTableWithNote() {
  return "0 g\n" + box(72, 100, 500, 186) + header() + bodyRows() +
         textAt(76, 180, "Source: returns of the offices, 2021.") + prose(210, 3);
}

// A box round the header inside a box round the whole table: sharing its
// top and sides, or set inside it.
std::string boxedHeaderInBox() {
  return "0 g\n" + box(72, 100, 500, 172) + box(72, 100, 500, 116) + header() + bodyRows() + prose(200, 3);
}
std::string insetHeaderInBox() {
  return "0 g\n" + box(66, 94, 506, 176) + box(70, 99, 502, 116) + header() + bodyRows() + prose(200, 3);
}

// Rules above and under the header only; the rows end at a gap.
std::string ruledHeaderLines() {
  return "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116) + header() + bodyRows() + prose(200, 3);
}

// Every column ruled from top to bottom, rules across only under the header
// and at the bottom: the rows share one band of cells.
std::string columnsRuledOnly() {
  std::string s = "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116) + hrule(72, 500, 172);
  for (double x : kEdges)
    s += vrule(x, 100, 172);
  return s + header() + bodyRows();
}

// A header ruled above and under, with rules between its columns only: the
// first and last columns lie outside the outer vertical rules.
std::string openSidedHeader() {
  std::string s = "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116);
  for (size_t c = 1; c + 1 < kEdges.size(); ++c)
    s += vrule(kEdges[c], 100, 116);
  return s + header() + bodyRows() + prose(200, 3);
}

// Page rules above and under paragraphs.
std::string paragraphsBetweenRules() { return "0 g\n" + hrule(72, 500, 90) + prose(111, 8) + hrule(72, 500, 210); }

// A paragraph in a box.
std::string framedParagraph() { return "0 g\n" + box(66, 100, 500, 150) + prose(111, 3) + prose(200, 2); }

// A chart's grid: gridlines with no text in between, labels outside.
std::string chartGrid() {
  std::string s = "0 g\n";
  const std::vector<double> xs = {120, 200, 280, 360, 440}, ys = {100, 130, 160, 190, 220};
  for (double y : ys)
    s += hrule(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vrule(x, ys.front(), ys.back());
  for (size_t i = 0; i < ys.size(); ++i)
    s += textAt(90, ys[i] + 3, std::to_string(100 - 25 * static_cast<int>(i)));
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    s += textAt(xs[i] + 20, 235, "Q" + std::to_string(i + 1));
  return s;
}

// One line of text between two rules, a paragraph after it.
std::string ruledLine() {
  return "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116) +
         line(111, {"Prepared by the North office", "", "12/03/2021", "Page 4"}) + prose(140, 3);
}

// The items of a list in a box: their labels line up like a column.
std::string framedList() {
  std::string s = "0 g\n" + box(66, 100, 500, 160);
  const char *const items[] = {"the returns of every office are counted", "late returns are carried forward",
                               "the shares use the unrounded values", "totals may not add up"};
  for (int i = 0; i < 4; ++i)
    s += textAt(80, 111 + i * kPitch, std::string(1, static_cast<char>('a' + i)) + "\\)") +
         textAt(100, 111 + i * kPitch, items[i]);
  return s;
}

// A listing with its line numbers, and terms with their values, in boxes.
std::string numberedListing() {
  std::string s = "0 g\n" + box(66, 100, 500, 172);
  const char *const code[] = {"name = Sodium chloride ,", "sum = NaCl ,", "mass = 58.44 ,", "melting = 801 ,",
                              "boiling = 1465"};
  for (int i = 0; i < 5; ++i)
    s += textAt(72, 111 + i * kPitch, std::to_string(i + 1)) + textAt(100, 111 + i * kPitch, code[i]);
  return s;
}
std::string termsAndValues() {
  std::string s = "0 g\n" + box(66, 100, 500, 160);
  const char *const terms[][2] = {
      {"Title:", "Annual returns"}, {"Author:", "North office"}, {"Date:", "3 May 2021"}, {"Pages:", "48"}};
  for (int i = 0; i < 4; ++i)
    s += textAt(72, 111 + i * kPitch, terms[i][0]) + textAt(160, 111 + i * kPitch, terms[i][1]);
  return s;
}

// A form's ruled row of boxes to fill in, one label, under a ruled row.
std::string formBoxes() {
  std::string s = "0 g\n";
  const std::vector<double> xs = {72, 140, 190, 240, 290, 340, 390, 440}, ys = {100, 124, 148};
  for (double y : ys)
    s += hrule(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vrule(x, ys.front(), ys.back());
  s += textAt(76, 116, "Answer");
  return s;
}

// A 3 x 3 ruled grid from (120, 100) to (360, 220) with a letter in each cell.
std::string letteredGrid() {
  std::string s = "0 g\n";
  const std::vector<double> xs = {120, 200, 280, 360}, ys = {100, 140, 180, 220};
  for (double y : ys)
    s += hrule(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vrule(x, ys.front(), ys.back());
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      s += textAt(xs[c] + 30, ys[r] + 24, std::string(1, static_cast<char>('a' + r * 3 + c)));
  return s;
}

// A ruled grid with labels in its cells and slanted lines across it: a figure.
std::string figureGrid() {
  std::string s = letteredGrid();
  s += "0.5 w " + num(120) + " " + num(kPageHeight - 100) + " m " + num(360) + " " + num(kPageHeight - 220) + " l S\n";
  s += "0.5 w " + num(120) + " " + num(kPageHeight - 220) + " m " + num(360) + " " + num(kPageHeight - 100) + " l S\n";
  return s;
}

// The same grid under a plot's curve drawn as many short lines, none of them
// slanted far on its own.
std::string plotGrid() {
  std::string s = letteredGrid();
  s += "0.5 w";
  for (double x = 120; x <= 360; x += 1.5)
    s += " " + num(x) + " " + num(kPageHeight - 160 - 50 * std::sin((x - 120) / 20)) + (x == 120 ? " m" : " l");
  return s + " S\n";
}

// A plot's frame with tick marks and its legend boxed in a corner: the legend
// is the only text inside, the rest of the frame empty.
std::string framedLegend() {
  std::string s = "0 g\n" + box(120, 100, 440, 300) + box(127, 100, 209, 148);
  for (double x = 160; x < 440; x += 40)
    s += vrule(x, 296, 300) + textAt(x - 4, 312, std::to_string(static_cast<int>(x - 120) / 4));
  for (double y = 140; y < 300; y += 40)
    s += hrule(120, 124, y) + textAt(100, y + 3, std::to_string(static_cast<int>(300 - y)));
  s += textAt(130, 120, "Sales") + hrule(176, 200, 117) + textAt(130, 136, "Costs") + hrule(176, 200, 133);
  return s;
}

// A filled and outlined swatch w wide and h high from (x, y), in colour rgb.
std::string swatch(double x, double y, double w, double h, const std::string &rgb) {
  return rgb + " rg 0 G 0.5 w " + num(x) + " " + num(kPageHeight - y - h) + " " + num(w) + " " + num(h) + " re B 0 g\n";
}

// A chart's legend, a box per row: a colour swatch and its label.
std::string swatchLegend() {
  std::string s = "0 g\n";
  const char *const labels[] = {"Good", "Moderate", "Bad"};
  const char *const colours[] = {"0 1 0", "1 1 0", "1 0 0"};
  for (int i = 0; i < 3; ++i)
    s += box(300, 100 + 20 * i, 440, 119 + 20 * i) + swatch(308, 104 + 20 * i, 16, 11, colours[i]) +
         textAt(332, 114 + 20 * i, labels[i]);
  return s;
}

// A chart's frame with gridlines, a bar standing between each two and the
// value of each written on its top.
std::string framedBars() {
  std::string s = "0 g\n" + hrule(120, 440, 100) + hrule(120, 440, 300) + vrule(120, 100, 300) + vrule(440, 100, 300);
  const int values[] = {132, 176, 147, 123};
  for (int i = 0; i < 4; ++i) {
    const double x = 120 + 80 * i, top = 300 - values[i];
    s += vrule(x + 40, 100, 300) + std::string(i % 2 ? "0 1 0" : "1 0 0") + " rg " + fillBox(x + 8, top, 24, 300 - top) +
         "0 g " + textAt(x + 12, top + 12, std::to_string(values[i]));
  }
  return s;
}

// A ruled key table: per row a colour swatch, a name and a count.
std::string swatchKeyTable() {
  std::string s = "0 g\n";
  const std::vector<double> xs = {72, 110, 220, 300}, ys = {100, 120, 140, 160};
  for (double y : ys)
    s += hrule(xs.front(), xs.back(), y);
  for (double x : xs)
    s += vrule(x, ys.front(), ys.back());
  const char *const names[] = {"Open", "Closed", "Held"};
  const char *const colours[] = {"0 1 0", "1 0 0", "1 1 0"};
  for (int i = 0; i < 3; ++i)
    s += swatch(83, ys[i] + 5, 16, 10, colours[i]) + textAt(114, ys[i] + 14, names[i]) +
         textAt(224, ys[i] + 14, std::to_string(12 * (i + 1)));
  return s;
}

// A listing of links, each line underlined from its first word to its last
// (ends from the Helvetica widths at 9 points).
std::string underlinedListing() {
  const struct {
    const char *name;
    double width;
  } links[] = {{"sub_read_body", 62.037}, {"sub_write_table", 63.027}, {"sub_free_table", 59.535},
               {"sub_parse_cell", 60.525}, {"sub_check_rule", 63.027}};
  std::string s = "0 g\n" + prose(90, 1);
  for (int i = 0; i < 5; ++i) {
    const double baseline = 111 + i * kPitch;
    s += textAt(72, baseline, "see") + textAt(130, baseline, links[i].name) +
         hfill(72, 130 + links[i].width, baseline + 1, 0.5);
  }
  return s + prose(180, 2);
}

// A ruled header one line high with a paragraph under it.
std::string ruledHeaderOverParagraph() {
  std::string s = "0 g\n" + hrule(72, 500, 100) + hrule(72, 500, 116);
  for (double x : kEdges)
    s += vrule(x, 100, 116);
  return s + header() + prose(130, 3);
}

TEST(TablePartlyRuled, FormsGiveTheirGrid) {
  const struct Case {
    const char *name;
    std::string content;
    std::string tables;
  } cases[] = {
      {"a ruled cell holding the rows", bodyInOneBox(), kGrid},
      {"a ruled header continued through the rows", ruledHeaderOnly(), kGrid},
      {"horizontal rules only", horizontalRulesOnly(), kGrid},
      {"a box round the header row", boxedHeader(), kGrid},
      {"a box round the header and one round the body", boxedHeaderAndBody(), kGrid},
      {"rules above and under the header", ruledHeaderLines(), kGrid},
      {"columns ruled, rows not", columnsRuledOnly(), kGrid},
      {"a box round the whole table", boxedTable(), kGrid},
      {"a box round the whole table, wider than its text", looselyBoxedTable(), kGrid},
      {"a box round the whole table and a note", boxedTableWithNote(), kGrid},
      {"a boxed header inside a box round the table", boxedHeaderInBox(), kGrid},
      {"a boxed header set inside a box round the table", insetHeaderInBox(), kGrid},
      {"a header ruled between its columns only", openSidedHeader(), kGrid},
      {"a key table: a swatch, a name and a count per row", swatchKeyTable(),
       "3x3: 1,1=; 1,2=Open; 1,3=12; 2,1=; 2,2=Closed; 2,3=24; 3,1=; 3,2=Held; 3,3=36;"},
      {"a form's boxes to fill in", formBoxes(),
       "2x7: 1,1=Answer; 1,2=; 1,3=; 1,4=; 1,5=; 1,6=; 1,7=; 2,1=; 2,2=; 2,3=; 2,4=; 2,5=; 2,6=; 2,7=;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), c.tables);
  }
}

TEST(TablePartlyRuled, TurnedPagesGiveTheGridsOfUprightOnes) {
  // Shown turned, the text reads down, up or upside down the page: read turned
  // upright, the page gives the upright page's rows, columns and cells.
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      {"a ruled cell holding the rows", bodyInOneBox()},
      {"a ruled header continued through the rows", ruledHeaderOnly()},
      {"horizontal rules only", horizontalRulesOnly()},
      {"a box round the header row", boxedHeader()},
  };
  for (const Case &c : cases)
    for (const char *rotate : {"/Rotate 90", "/Rotate 180", "/Rotate 270"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + rotate);
      EXPECT_EQ(detect(c.content, rotate), kGrid);
    }
}

TEST(TablePartlyRuled, NoTableFromTextThatDoesNotLineUp) {
  const struct Case {
    const char *name;
    std::string content;
  } cases[] = {
      {"paragraphs between page rules", paragraphsBetweenRules()},
      {"a framed paragraph", framedParagraph()},
      {"a chart's grid", chartGrid()},
      {"a single ruled line of text", ruledLine()},
      {"a ruled header over a paragraph", ruledHeaderOverParagraph()},
      {"a list in a box", framedList()},
      {"a numbered listing in a box", numberedListing()},
      {"terms and their values in a box", termsAndValues()},
      {"a figure on a grid", figureGrid()},
      {"a plot's curve on a grid", plotGrid()},
      {"a plot's frame round its legend", framedLegend()},
      {"a listing of underlined links", underlinedListing()},
      {"a chart's legend: a swatch and a label per row", swatchLegend()},
      {"a chart's frame round the values on its bars", framedBars()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.content), "");
  }
}

} // namespace

namespace {

// The trace's entries as "stage kept|dropped: reason", one per line.
std::string describeTrace(const TableTrace &trace) {
  std::string out;
  for (const TableTraceEntry &e : trace.entries)
    out += std::string(e.stage) + (e.kept ? " kept: " : " dropped: ") + e.reason + "\n";
  return out;
}

TEST(TablePartlyRuled, TraceNamesTheStageAndReason) {
  const struct Case {
    const char *name;
    std::string content;
    const char *entry; // a line the trace holds
  } cases[] = {
      {"a chart's grid", chartGrid(), "figures dropped: no text in any cell\n"},
      {"a chart's grid with a label inside", chartGrid() + textAt(204, 120, "peak"),
       "figures dropped: text in hardly any cell (a chart's gridlines)\n"},
      {"a figure on a grid", figureGrid(), "figures dropped: slanted lines inside it (a figure)\n"},
      {"a plot's curve on a grid", plotGrid(), "figures dropped: curves inside it (a figure)\n"},
      {"a chart's legend", swatchLegend(), "figures dropped: a chart's legend: a swatch and a label per row\n"},
      {"a chart's frame round its bars", framedBars(),
       "figures dropped: a chart's frame: every text on a bar of its own\n"},
      {"a framed paragraph", framedParagraph(), "alignment dropped: no gaps run through its lines to make columns\n"},
      {"a list in a box", framedList(), "alignment dropped: a list: bullets, line numbers or terms in its first column\n"},
      {"a ruled header over a paragraph", ruledHeaderOverParagraph(), "headers dropped: "},
      {"rules above and under the header", ruledHeaderLines(), "kept: "},
      {"a boxed header", boxedHeader(), "headers kept: header box, rows under it line up with it\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableTrace trace;
    const std::string traced = detect(c.content, "", &trace);
    // Tracing changes nothing.
    EXPECT_EQ(traced, detect(c.content));
    const std::string lines = describeTrace(trace);
    EXPECT_NE(lines.find(c.entry), std::string::npos) << lines;
    for (const TableTraceEntry &e : trace.entries) {
      EXPECT_EQ(e.page, 1);
      EXPECT_LE(e.x0, e.x1);
      EXPECT_LE(e.y0, e.y1);
    }
  }
}

} // namespace
