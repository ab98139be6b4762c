// Table cells of presentations written from drawn PDFs, opened in LibreOffice: each cell's words
// stand where the PDF has them, as the text around the table does, and the table stays a table.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../driver/DriverTestSupport.h"
#include "ExportWord.h"
#include "FontMetrics.h"
#include "TestSupport.h"
#include "TextConvert.h"

using testsupport::BoxWord;
using testsupport::capture;
using testsupport::TempDir;

namespace {

// Widths of the printable ASCII characters in a face with Arial's widths times scale, for a
// font's /Widths array.
std::string arialWidths(double scale) {
  std::string widths;
  for (int c = 32; c <= 126; ++c) {
    double w = 0;
    FontMetrics::measure("Arial", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), w);
    widths += std::to_string(static_cast<int>(w * scale)) + " ";
  }
  return widths;
}

double arialWidth(const std::string &text, double size, double scale) {
  double w = 0;
  for (char c : text) {
    double one = 0;
    FontMetrics::measure("Arial", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), one);
    w += static_cast<int>(one * scale) * size / 1000;
  }
  return w;
}

std::string show(const char *font, double size, double x, double y, const std::string &text) {
  char head[128];
  snprintf(head, sizeof head, "BT /%s %g Tf 1 0 0 1 %.2f %.2f Tm (", font, size, x, y);
  return head + text + ") Tj ET\n";
}

std::string moveLine(double x0, double y0, double x1, double y1) {
  char s[96];
  snprintf(s, sizeof s, "%.2f %.2f m %.2f %.2f l S\n", x0, y0, x1, y1);
  return s;
}

// A table's vertical reach on the page, points from the top, for telling its words from the
// text around it.
struct Band {
  double top, bottom;
};

// The font (object 5) and its descriptor (object 6) of a one-page PDF: a TrueType face named
// name whose widths are Arial's times scale, with the given box, ascent and descent.
std::vector<std::string> arialFont(const std::string &name, double scale, const std::string &bbox, int ascent,
                                   int descent) {
  return {"<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 32 /LastChar 126 /Widths [" +
              arialWidths(scale) + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
          "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" + bbox + "] /ItalicAngle 0 /Ascent " +
              std::to_string(ascent) + " /Descent " + std::to_string(descent) + " /CapHeight 716 /StemV 80 >>"};
}

// A ruled grid of two columns, 6.5 pt text in a condensed face (Arial's widths times 0.82, which
// a reader sets in Arial), rows 9 pt high; two rows hold a label of two lines. Prose in Helvetica
// above and below.
const char kCondensed[] = "condensed";
const Band kCondensedBand = {88, 330};

std::string condensedPdf() {
  const double size = 6.5, scale = 0.82, left = 72, top = 700, row = 9;
  const char *const labels[] = {"Permit", "Permit Recheck", "Handgun", "Long Gun of each kind", "Other",
                                "Multiple", "Admin", "Pre-Pawn Handgun", "Redemption Long Gun",
                                "Returned/Disposition", "Rentals Handgun", "Private Sale Long Gun"};
  double labelWidth = 0;
  for (const char *l : labels) labelWidth = std::max(labelWidth, arialWidth(l, size, scale));
  const double middle = left + labelWidth + 4, right = middle + 40;
  std::string c = show("F2", 10, 72, 740, "Background checks by kind of transaction, November");
  c += show("F2", 10, 72, 726, "Counts of checks made for each kind of permit and sale.");
  c += "0 0 0 RG 0.5 w\n";
  double y = top;
  std::vector<double> rules{y};
  for (int r = 0; r < 24; ++r) {
    const bool two = r == 5 || r == 17;
    const double height = two ? 2 * row : row;
    const std::string label = labels[r % 12];
    if (two) {
      c += show("F1", size, left + 2, y - row + 2.2, label);
      c += show("F1", size, left + 2, y - 2 * row + 2.2, "and returns");
    } else {
      c += show("F1", size, left + 2, y - row + 2.2, label);
    }
    const std::string count = std::to_string(1000 + (r * 7919) % 90000);
    c += show("F1", size, right - 2 - arialWidth(count, size, scale), y - height + 2.2, count);
    y -= height;
    rules.push_back(y);
  }
  for (double ry : rules) c += moveLine(left, ry, right, ry);
  for (double x : {left, middle, right}) c += moveLine(x, top, x, y);
  c += show("F2", 10, 72, y - 20, "Source: counts drawn for a condensed table.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  return testsupport::buildPdf({page}, arialFont("ArialNarrow", scale, "-182 -307 1000 1086", 905, -212));
}

// Thirty rows of 9 pt text, rows 11 pt high, each line in the middle of its row as the face's
// ascent and descent (728 and 210) give it; a header of two lines set against the bottom of its
// 22 pt band; rules above and below the header and under the last row, none between columns.
const char kThirtyRows[] = "thirty-rows";
const Band kThirtyRowsBand = {70, 425};

std::string thirtyRowsPdf() {
  const double size = 9, row = 11, ascent = 0.728 * size, descent = 0.210 * size;
  const double columns[] = {72, 200, 270, 340, 410, 480};
  std::string c = show("F1", 12, 72, 750, "Table 4. Enrolment by district and year");
  c += show("F1", 9, 72, 736, "Pupils counted on the first school day of each year; rates per hundred.");
  const double top = 720;
  c += "0 0 0 RG 0.75 w\n" + moveLine(72, top, 480, top) + moveLine(72, top - 2 * row, 480, top - 2 * row);
  const char *const heads[][2] = {{"Pupils", "2019"}, {"Pupils", "2020"}, {"Change", "per cent"}, {"Rate", "per 100"}};
  c += show("F1", size, columns[0] + 2, top - 2 * row + 2.5, "District");
  for (int i = 0; i < 4; ++i) {
    const double at = columns[i + 2] - 3;
    c += show("F1", size, at - arialWidth(heads[i][0], size, 1), top - 2 * row + 2.5 + 0.9 * row, heads[i][0]);
    c += show("F1", size, at - arialWidth(heads[i][1], size, 1), top - 2 * row + 2.5, heads[i][1]);
  }
  const char *const names[] = {"Alder", "Birch Valley", "Cedar", "Dunmore", "East Fork",
                               "Fairview", "Glen Ross", "Harbour", "Iron Hill", "Juniper"};
  const double body = top - 2 * row;
  for (int r = 0; r < 30; ++r) {
    const double baseline = body - r * row - row / 2 - (ascent - descent) / 2;
    c += show("F1", size, columns[0] + 2, baseline, names[r % 10] + std::string(r < 10 ? "" : r < 20 ? " 2" : " 3"));
    char values[4][16];
    snprintf(values[0], 16, "%d", (r * 3911 + 1200) % 9000 + 1000);
    snprintf(values[1], 16, "%d", (r * 2713 + 900) % 9000 + 1000);
    snprintf(values[2], 16, "%.1f", ((r * 37) % 200 - 100) / 10.0);
    snprintf(values[3], 16, "%.1f", (r * 53) % 1000 / 10.0);
    for (int i = 0; i < 4; ++i) c += show("F1", size, columns[i + 2] - 3 - arialWidth(values[i], size, 1), baseline, values[i]);
  }
  const double bottom = body - 30 * row;
  c += moveLine(72, bottom, 480, bottom);
  c += show("F1", 9, 72, bottom - 14, "Source: district returns. Rates are rounded to one place.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 728, -210));
}

// Prose above and below a table, in Arial 10.
std::string prose(double y, const char *first, const char *second) {
  return show("F1", 10, 60, y, first) + show("F1", 10, 60, y - 14, second);
}

// A ruled grid of 30 rows of 6 pt figures, rows 7.5 pt high, under a title band that spans
// every column and a header band whose rule under the title stops short of the first and last
// columns: the title's cell reaches over the header band, which holds no cell of its own.
const char kTitled[] = "titled";
const Band kTitledBand = {88, 360};

std::string titledPdf() {
  const double left = 60, right = 552, top = 700, middle = 676, head = 660, row = 7.5;
  std::vector<double> columns{left, 140};
  for (int k = 1; k <= 6; ++k) columns.push_back(140 + 56 * k);
  columns.push_back(right);
  std::string c = prose(740, "Background checks by state and kind of permit, November.",
                        "Counts of checks for each kind of transaction, from the monthly returns.");
  const std::string title = "Firearm background checks by state";
  c += show("F1", 11, (left + right) / 2 - arialWidth(title, 11, 1) / 2, 684, title);
  c += show("F1", 6.5, 62, 663, "State / Territory");
  const char *const heads[] = {"Permit", "Handgun", "Long gun", "Other", "Multiple", "Admin", "Totals"};
  for (int k = 0; k < 7; ++k)
    c += show("F1", 6.5, (columns[k + 1] + columns[k + 2]) / 2 - arialWidth(heads[k], 6.5, 1) / 2, 663, heads[k]);
  const char *const states[] = {"Alabama", "Alaska",   "Arizona",     "Arkansas", "California",
                                "Colorado", "Connecticut", "Delaware", "District of Columbia", "Florida"};
  for (int r = 0; r < 30; ++r) {
    const double baseline = head - (r + 1) * row + 1.8;
    c += show("F1", 6, 62, baseline, states[r % 10] + (r < 10 ? std::string() : " " + std::to_string(r / 10 + 1)));
    for (int k = 0; k < 7; ++k) {
      const std::string count = std::to_string((r * 7919 + k * 104729) % 90000 + (k % 3 ? 0 : 1000));
      c += show("F1", 6, columns[k + 2] - 2 - arialWidth(count, 6, 1), baseline, count);
    }
  }
  const double bottom = head - 30 * row;
  c += "0 0 0 RG 0.5 w\n" + moveLine(left, top, right, top) + moveLine(columns[1], middle, columns[7], middle) +
       moveLine(left, head, right, head);
  for (int r = 5; r <= 30; r += 5) c += moveLine(left, head - r * row, right, head - r * row);
  c += moveLine(left, top, left, bottom) + moveLine(right, top, right, bottom);
  for (size_t k = 1; k + 1 < columns.size(); ++k) c += moveLine(columns[k], middle, columns[k], bottom);
  c += prose(bottom - 20, "Source: monthly returns of the checks made, by state.",
             "Figures for a state may include checks made for permits renewed.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 905, -212));
}

// A table of three rules and no others: one over the header, one under it, one under the last
// row. Each group heading is centred over its two columns, wider than the column the table
// gives it.
const char kThreeRules[] = "three-rules";
const Band kThreeRulesBand = {78, 326};

std::string threeRulesPdf() {
  const double left = 72, right = 540, size = 9, row = 12, top = 710, head = 684;
  const double columns[] = {260, 318, 392, 450, 500, 538};  // right ends of the figures
  std::string c = prose(740, "Table 2. Households, income and spending by region, first and last year.",
                        "Figures in thousands of households; income in dollars, shares in per cent.");
  const struct {
    const char *text;
    double from, to;
  } groups[] = {{"Households (thousands)", 205, 318},
                {"Median income ($)", 338, 450},
                {"Spending share (%)", 462, 540}};
  c += show("F1", size, left + 2, top - 22, "Region");
  for (const auto &g : groups)
    c += show("F1", size, (g.from + g.to) / 2 - arialWidth(g.text, size, 1) / 2, top - 10, g.text);
  for (int k = 0; k < 6; ++k) {
    const std::string year = k % 2 ? "2023" : "2019";
    c += show("F1", size, columns[k] - arialWidth(year, size, 1), top - 22, year);
  }
  const char *const names[] = {"Forest", "Old town",  "Capital",     "Upper valley", "Harbour",    "Border",
                               "West bank", "Marsh", "Plains",      "Midlands",     "North coast", "Moor",
                               "Lake district", "Bay", "River mouth", "East hills",  "Heath",       "Islands"};
  for (int r = 0; r < 18; ++r) {
    const double baseline = head - (r + 1) * row + 3;
    c += show("F1", size, left + 2, baseline, names[r]);
    for (int k = 0; k < 6; ++k) {
      char value[16];
      if (k < 4)
        snprintf(value, sizeof value, "%d,%03d", ((r * 7919 + k * 3571) % 9000 + 300) / 1000,
                 ((r * 7919 + k * 3571) % 9000 + 300) % 1000);
      else
        snprintf(value, sizeof value, "%.1f", ((r * 37 + k * 11) % 600) / 10.0);
      c += show("F1", size, columns[k] - arialWidth(value, size, 1), baseline, value);
    }
  }
  const double bottom = head - 18 * row;
  c += "0 0 0 RG 1 w\n" + moveLine(left, top, right, top) + moveLine(left, bottom, right, bottom);
  c += "0.5 w\n" + moveLine(left, head, right, head);
  c += prose(bottom - 20, "Note: figures may not add to totals because of rounding.",
             "Source: regional household survey of both years.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 905, -212));
}

// Twenty rows of 5.5 pt text, one to three lines each, under a ruled header band; the second
// line of some descriptions runs a little past the rule that ends its column's heading.
const char kUnevenRows[] = "uneven-rows";
const Band kUnevenRowsBand = {76, 358};

std::string unevenRowsPdf() {
  const double left = 60, right = 552, size = 5.5, pitch = 6.2, top = 712, head = 699;
  const double columns[] = {60, 110, 152, 240, 276, 312, 495, 552};
  const char *const heads[] = {"DOCUMENT NO.", "DATE POSTED", "PAYEE NAME", "START",
                               "END",          "DESCRIPTION", "AMOUNT ($)"};
  const std::vector<std::vector<const char *>> descriptions = {
      {"STAFF TRANSPORTATION", "AIRFARE FOR R LEAVITT WASHINGTON DC TO KANSAS CITY AND BACK"},
      {"OFFICE SUPPLIES"},
      {"SENATOR'S TRANSPORTATION", "AIRFARE FOR SEN HAWLEY AS FOLLOWS: 3/21 WASHINGTON DC",
       "TO SAINT LOUIS; 3/24 SAINT LOUIS TO WASHINGTON DC"},
      {"STAFF TRANSPORTATION", "TRAIN FARE FOR M BERG WASHINGTON DC TO NEW YORK NY AND BACK"},
      {"TELEPHONE SERVICE"}};
  const char *const payees[] = {"CITIBANK - TRAVEL CARD", "AMERICAN EXPRESS", "OFFICE DEPOT INC"};
  std::string c = prose(740, "Statement of disbursements for the period from April to September, by document.",
                        "Each entry lists the payee, the dates of service and what was bought.");
  for (int k = 0; k < 7; ++k) c += show("F1", size, columns[k] + 2, top - 9, heads[k]);
  double y = head;
  for (int r = 0; r < 20; ++r) {
    const std::vector<const char *> &lines = descriptions[r % 5];
    const double baseline = y - 1 - size;
    char text[32];
    snprintf(text, sizeof text, "DHAW2019%04d", r * 7 + 2);
    c += show("F1", size, columns[0] + 2, baseline, text);
    snprintf(text, sizeof text, "%02d/%02d/2019", r % 9 + 1, r % 27 + 1);
    c += show("F1", size, columns[1] + 2, baseline, text);
    c += show("F1", size, columns[2] + 2, baseline, payees[r % 3]);
    snprintf(text, sizeof text, "%02d/01/19", r % 9 + 1);
    c += show("F1", size, columns[3] + 2, baseline, text);
    snprintf(text, sizeof text, "%02d/28/19", r % 9 + 1);
    c += show("F1", size, columns[4] + 2, baseline, text);
    for (size_t k = 0; k < lines.size(); ++k) c += show("F1", size, columns[5] + 2, baseline - k * pitch, lines[k]);
    snprintf(text, sizeof text, "%d.%02d", (r * 7919) % 90000 / 100 + 10, (r * 7919) % 100);
    c += show("F1", size, columns[7] - 2 - arialWidth(text, size, 1), baseline, text);
    y -= lines.size() * pitch + 2;
  }
  c += "0 0 0 RG 0.6 w\n" + moveLine(left, top, right, top) + moveLine(left, head, right, head) +
       moveLine(left, y, right, y) + moveLine(left, head, left, y) + moveLine(right, head, right, y);
  for (double x : columns) c += moveLine(x, top, x, head);
  c += prose(y - 20, "Totals for the period are given on the summary page of the statement.",
             "Amounts are in dollars and cents as posted to the account.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 905, -212));
}

// Widths of the printable ASCII characters in the face this machine sets a family in, times
// scale, for a font's /Widths array; and the width of a text in such a font.
std::string faceWidths(const std::string &family, bool bold, double scale) {
  std::string widths;
  for (int c = 32; c <= 126; ++c) {
    double w = 0;
    FontMetrics::measure(family, bold, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), w);
    widths += std::to_string(static_cast<int>(w * scale)) + " ";
  }
  return widths;
}

double faceWidth(const std::string &family, bool bold, const std::string &text, double size, double scale) {
  double w = 0;
  for (char c : text) {
    double one = 0;
    FontMetrics::measure(family, bold, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), one);
    w += static_cast<int>(one * scale) * size / 1000;
  }
  return w;
}

// A page in a family without standard widths, set in the face this machine gives it (whichever
// that is), the PDF's widths that face's times 0.9: a title, a line of prose, numbered items
// whose text stands a tab's gap after the number, and a table whose bold heads stand in one
// filled band without a rule between them (one cell across the columns) over rows of filled
// cells, white bars round the table and between its cells.
const char kOtherFace[] = "other-face";
const char kOtherFamily[] = "Calibri";

std::string otherFacePdf() {
  const double scale = 0.9, size = 11;
  auto line = [&](const char *font, bool bold, double x, double y, const std::vector<std::string> &words) {
    std::string c;
    for (const std::string &w : words) {
      c += show(font, size, x, y, w);
      x += faceWidth(kOtherFamily, bold, w + " ", size, scale);
    }
    return c;
  };
  std::string c = show("F1", 24, 72, 740, "Quarterly summary");
  c += line("F1", false, 72, 716, {"Lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                                   "sed", "do", "eiusmod", "tempor."});
  for (int k = 0; k < 2; ++k) {
    c += show("F1", size, 90, 694 - 15 * k, std::to_string(k + 1) + ".");
    c += line("F1", false, 108, 694 - 15 * k, {"Numbered", "item", "text"});
  }
  const double left = 72, top = 650, row = 15, columns[] = {72, 222, 372, 522};
  c += "0.27 0.45 0.77 rg\n";
  for (int k = 0; k < 3; ++k) {
    char r[96];
    snprintf(r, sizeof r, "%.2f %.2f %.2f %.2f re f\n", columns[k], top - row, columns[k + 1] - columns[k], row);
    c += r;
  }
  c += "0.85 0.89 0.95 rg\n";
  for (int rr = 1; rr <= 2; ++rr)
    for (int k = 0; k < 3; ++k) {
      char r[96];
      snprintf(r, sizeof r, "%.2f %.2f %.2f %.2f re f\n", columns[k], top - (rr + 1) * row, columns[k + 1] - columns[k],
               row);
      c += r;
    }
  // White bars round the table and between its rows, between the columns under the heads.
  c += "1 g\n";
  {
    char r[160];
    const double bottom = top - 3 * row;
    snprintf(r, sizeof r, "%.2f %.2f %.2f 0.5 re f %.2f %.2f %.2f 0.5 re f\n", left - 0.5, top, columns[3] - left + 1,
             left - 0.5, bottom - 0.5, columns[3] - left + 1);
    c += r;
    snprintf(r, sizeof r, "%.2f %.2f 0.5 %.2f re f %.2f %.2f 0.5 %.2f re f\n", left - 0.5, bottom, 3 * row, columns[3],
             bottom, 3 * row);
    c += r;
  }
  for (int rr = 1; rr <= 2; ++rr) {
    char r[96];
    snprintf(r, sizeof r, "%.2f %.2f %.2f 0.5 re f\n", left, top - rr * row - 0.25, columns[3] - left);
    c += r;
    for (int k = 1; k < 3; ++k) {
      snprintf(r, sizeof r, "%.2f %.2f 0.5 %.2f re f\n", columns[k] - 0.25, top - (rr + 1) * row, row);
      c += r;
    }
  }
  const char *const heads[] = {"Heading one", "Heading two", "Heading three"};
  const char *const cells[][3] = {{"Line 1", "Weasel", "Goblin"}, {"Line 2", "Lark", "Pumpkin"}};
  for (int k = 0; k < 3; ++k) {
    c += "1 g\n" + show("F2", size, columns[k] + 5.5, top - row + 3.8, heads[k]);
    for (int rr = 0; rr < 2; ++rr)
      c += "0 g\n" + show("F1", size, columns[k] + 5.5, top - (rr + 2) * row + 3.8, cells[rr][k]);
  }
  c += "0 g\n" + line("F1", false, 72, top - 3 * row - 24,
                      {"Source:", "figures", "drawn", "for", "a", "face", "of", "other", "widths."});
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R /F2 7 0 R >> >>";
  auto font = [&](const std::string &name, bool bold) {
    return std::vector<std::string>{
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 32 /LastChar 126 /Widths [" +
            faceWidths(kOtherFamily, bold, scale) + "] /Encoding /WinAnsiEncoding /FontDescriptor " +
            (bold ? "8" : "6") + " 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [-503 -307 1240 1026] /ItalicAngle 0 "
            "/Ascent 750 /Descent -250 /CapHeight 632 /StemV " + (bold ? "140" : "80") + " >>"};
  };
  std::vector<std::string> objects = font(kOtherFamily, false);
  for (const std::string &o : font(std::string(kOtherFamily) + "-Bold", true)) objects.push_back(o);
  return testsupport::buildPdf({page}, objects);
}

// A line read upwards from (x, y), its baseline at x.
std::string showUp(const char *font, double size, double x, double y, const std::string &text) {
  char head[128];
  snprintf(head, sizeof head, "BT /%s %g Tf 0 1 -1 0 %.2f %.2f Tm (", font, size, x, y);
  return head + text + ") Tj ET\n";
}

// A ruled table of 9 pt text whose header band has two rows: a group head over two columns in
// the upper one, their own heads read upwards in the lower one; three heads read upwards in
// cells over both rows, their lines longer than the lower row is high. The first of them has
// two lines centred a little below the cell's middle and a third set from the cell's foot.
// Ten rows of figures below; prose above and below.
const char kSidewaysHeads[] = "sideways-heads";
const Band kSidewaysHeadsBand = {88, 346};

std::string sidewaysHeadsPdf() {
  const double size = 9, top = 700, middle = 672, head = 590, row = 14, ascent = 0.72 * size;
  const double columns[] = {60, 85, 175, 225, 275, 325, 365, 405, 455};
  std::string c = prose(740, "Table 7. Harvest of the districts by season, counted in the autumn survey.",
                        "Areas in hectares; output in tonnes, rounded to whole tonnes.");
  c += show("F1", size, columns[0] + 3, head + 4, "No.");
  c += show("F1", size, columns[1] + 3, head + 4, "District");
  c += show("F1", size, columns[7] + 3, head + 4, "Total");
  const std::string group = "Output (tonnes)";
  c += show("F1", size, (columns[5] + columns[7]) / 2 - arialWidth(group, size, 1) / 2, middle + 10, group);
  c += showUp("F1", size, columns[5] + 6 + ascent, head + 4, "Spring");
  c += showUp("F1", size, columns[6] + 6 + ascent, head + 4, "Autumn");
  // Heads over both rows: lines pitched 11 points apart from the cell's left side.
  const std::vector<std::vector<std::string>> heads = {
      {"Farms counted", "in the survey", "(hundreds of holdings)"},
      {"Area sown with grain", "(thousand hectares)"},
      {"Yield per hectare sown"}};
  for (size_t k = 0; k < heads.size(); ++k) {
    const double cellMiddle = (top + head) / 2 - 1.5;
    for (size_t l = 0; l < heads[k].size(); ++l) {
      const std::string &line = heads[k][l];
      const double x = columns[k + 2] + 4 + ascent + 11 * l;
      const bool fromFoot = k == 0 && l == 2;
      const double length = arialWidth(line, size, 1);
      c += showUp("F1", size, x, fromFoot ? head + 2 : cellMiddle - length / 2, line);
    }
  }
  const char *const names[] = {"Ashford", "Brookmere", "Castleton", "Dunvale", "Eastwick",
                               "Fernhill", "Greystone", "Hollins", "Ivybridge", "Kingsmoor"};
  for (int r = 0; r < 10; ++r) {
    const double baseline = head - (r + 1) * row + 4;
    c += show("F1", size, columns[0] + 3, baseline, std::to_string(r + 1));
    c += show("F1", size, columns[1] + 3, baseline, names[r]);
    for (int k = 0; k < 6; ++k) {
      char value[16];
      snprintf(value, sizeof value, "%d", (r * 7919 + k * 3571) % 9000 + 100);
      c += show("F1", size, columns[k + 3] - 3 - arialWidth(value, size, 1), baseline, value);
    }
  }
  const double bottom = head - 10 * row;
  c += "0 0 0 RG 0.5 w\n" + moveLine(columns[0], top, columns[8], top) + moveLine(columns[5], middle, columns[7], middle);
  for (int r = 0; r <= 10; ++r) c += moveLine(columns[0], head - r * row, columns[8], head - r * row);
  for (int k = 0; k < 9; ++k) c += moveLine(columns[k], k == 6 ? middle : top, columns[k], bottom);
  c += prose(bottom - 20, "Source: district returns of the autumn survey of holdings.",
             "Yields are in tonnes per hectare sown, to one place.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 905, -212));
}

// A ruled table of 9 pt text whose head cells hold two lines: a short one centred a little
// left of the cell's middle, then one set from the cell's left side that fills the cell nearly
// to its right side.
const char kMixedHeads[] = "mixed-heads";
const Band kMixedHeadsBand = {88, 320};

std::string mixedHeadsPdf() {
  const double size = 9, top = 700, head = 672, row = 14;
  const char *const heads[][2] = {{"Station", "Station and county of return"},
                                  {"Rainfall", "Rainfall in the year (mm)"},
                                  {"Sunshine", "Sunshine in the year (hours)"}};
  std::vector<double> columns{72};
  for (const auto &h : heads) columns.push_back(columns.back() + 1.5 + arialWidth(h[1], size, 1) + 2);
  std::string c = prose(740, "Table 3. Rainfall and sunshine of the stations, yearly means over ten years.",
                        "Rainfall in millimetres, sunshine in hours, both rounded.");
  for (int k = 0; k < 3; ++k) {
    const double width = arialWidth(heads[k][0], size, 1);
    c += show("F1", size, (columns[k] + columns[k + 1]) / 2 - 1.5 - width / 2, top - 11, heads[k][0]);
    c += show("F1", size, columns[k] + 1.5, top - 23, heads[k][1]);
  }
  const char *const names[] = {"Aldbury", "Bramley", "Coldharbour", "Dunsfold", "Elstead",
                               "Frensham", "Godalming", "Haslemere", "Ockley", "Shere"};
  for (int r = 0; r < 14; ++r) {
    const double baseline = head - (r + 1) * row + 4;
    c += show("F1", size, columns[0] + 3, baseline, names[r % 10] + std::string(r < 10 ? "" : " Hill"));
    for (int k = 1; k < 3; ++k) {
      const std::string value = std::to_string((r * 7919 + k * 3571) % 900 + 600);
      c += show("F1", size, columns[k + 1] - 3 - arialWidth(value, size, 1), baseline, value);
    }
  }
  const double bottom = head - 14 * row;
  c += "0 0 0 RG 0.5 w\n" + moveLine(columns[0], top, columns[3], top);
  for (int r = 0; r <= 14; ++r) c += moveLine(columns[0], head - r * row, columns[3], head - r * row);
  for (double x : columns) c += moveLine(x, top, x, bottom);
  c += prose(bottom - 20, "Source: the stations' own yearly returns, checked by the office.",
             "A station moved during the period is counted at its later place.");
  testsupport::TestPage page;
  page.content = c;
  page.resources = "<< /Font << /F1 5 0 R >> >>";
  return testsupport::buildPdf({page}, arialFont("Arial", 1, "-665 -325 2000 1006", 905, -212));
}

// A word of the source and how far it moved in LibreOffice's print.
struct Moved {
  BoxWord word;
  double dx, dy;
};

// Each source word paired with the nearest unpaired word of the same text in the other (greedy
// by distance); words without a partner are left out.
std::vector<Moved> pairWords(const std::vector<BoxWord> &source, const std::vector<BoxWord> &other) {
  struct Pair {
    double d;
    size_t i, j;
  };
  std::vector<Pair> pairs;
  for (size_t i = 0; i < source.size(); ++i)
    for (size_t j = 0; j < other.size(); ++j)
      if (source[i].text == other[j].text)
        pairs.push_back({std::hypot(source[i].x - other[j].x, source[i].y - other[j].y), i, j});
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair &a, const Pair &b) { return a.d != b.d ? a.d < b.d : (a.i != b.i ? a.i < b.i : a.j < b.j); });
  std::vector<bool> usedA(source.size()), usedB(other.size());
  std::vector<Moved> moved;
  for (const Pair &p : pairs) {
    if (usedA[p.i] || usedB[p.j]) continue;
    usedA[p.i] = usedB[p.j] = true;
    moved.push_back({source[p.i], other[p.j].x - source[p.i].x, other[p.j].y - source[p.i].y});
  }
  return moved;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class PptxCellPlacement : public testing::Test {
protected:
  struct Converted {
    bool ok = false;
    std::string pptx, slide;  // the file and its first slide's XML
    std::vector<BoxWord> source, office;  // words of the PDF's page and of LibreOffice's print
  };

  static void SetUpTestSuite() {
    if (!toolsInstalled()) return;
    dir_ = std::make_unique<TempDir>();
    std::string inputs;
    const std::pair<const char *, std::string (*)()> fixtures[] = {{kCondensed, condensedPdf},
                                                                   {kThirtyRows, thirtyRowsPdf},
                                                                   {kTitled, titledPdf},
                                                                   {kThreeRules, threeRulesPdf},
                                                                   {kUnevenRows, unevenRowsPdf},
                                                                   {kOtherFace, otherFacePdf},
                                                                   {kSidewaysHeads, sidewaysHeadsPdf},
                                                                   {kMixedHeads, mixedHeadsPdf}};
    for (const auto &[name, make] : fixtures) {
      const std::string pdf = dir_->file(std::string(name) + ".pdf");
      testsupport::writeFile(pdf, make());
      Converted r;
      r.pptx = dir_->file(std::string(name) + ".pptx");
      EXP_WORD_PARAM param = makeParam(pdf, r.pptx, kFormatPowerPoint);
      ExportWord driver;
      r.ok = driver.DllExportWord(&param) == 1;
      r.slide = capture("unzip -p '" + r.pptx + "' ppt/slides/slide1.xml 2>/dev/null");
      const auto pages = testsupport::pageBaselineWords(pdf);
      if (!pages.empty()) r.source = pages[0];
      inputs += " '" + r.pptx + "'";
      converted_[name] = std::move(r);
    }
    std::system(("soffice -env:UserInstallation=file://" + dir_->file("profile") + " --headless --convert-to pdf --outdir '" +
                 dir_->file("pdf") + "'" + inputs + " >/dev/null 2>&1")
                    .c_str());
    for (auto &entry : converted_) {
      const auto pages = testsupport::pageBaselineWords(dir_->file("pdf/" + entry.first + ".pdf"));
      if (!pages.empty()) entry.second.office = pages[0];
    }
  }

  static void TearDownTestSuite() {
    converted_.clear();
    dir_.reset();
  }

  void SetUp() override { ASSERT_TRUE(toolsInstalled()); }

  static testing::AssertionResult toolsInstalled() {
    testing::AssertionResult programs = testsupport::installed({"soffice", "pdftotext", "unzip"});
    return programs ? testsupport::officeInstalled("impress") : programs;
  }

  // Every word of the table moved as the text around it did, within 2 points; every word
  // found.
  static void expectCellsInPlace(const std::string &name, const Band &band) {
    const Converted &r = converted_[name];
    ASSERT_TRUE(r.ok) << name;
    ASSERT_FALSE(r.source.empty()) << name;
    const std::vector<Moved> moved = pairWords(r.source, r.office);
    EXPECT_EQ(moved.size(), r.source.size()) << name;
    std::vector<double> dxs, dys;
    size_t cells = 0;
    for (const Moved &m : moved) {
      if (m.word.y >= band.top && m.word.y <= band.bottom) {
        ++cells;
        continue;
      }
      dxs.push_back(m.dx);
      dys.push_back(m.dy);
    }
    ASSERT_GE(dxs.size(), 10u) << name << ": the text around the table";
    ASSERT_GE(cells, 50u) << name;
    const double sx = median(dxs), sy = median(dys);
    for (const Moved &m : moved) {
      if (m.word.y < band.top || m.word.y > band.bottom) continue;
      EXPECT_LE(std::hypot(m.dx - sx, m.dy - sy), 2.0)
          << name << ": \"" << m.word.text << "\" at (" << m.word.x << ", " << m.word.y << ") moved by (" << m.dx - sx
          << ", " << m.dy - sy << ") from the text around the table";
    }
  }

  // Every word of the page moved as the page's words did, within 2 points; every word found.
  static void expectWordsInPlace(const std::string &name) {
    const Converted &r = converted_[name];
    ASSERT_TRUE(r.ok) << name;
    ASSERT_FALSE(r.source.empty()) << name;
    const std::vector<Moved> moved = pairWords(r.source, r.office);
    EXPECT_EQ(moved.size(), r.source.size()) << name;
    ASSERT_FALSE(moved.empty()) << name;
    std::vector<double> dxs, dys;
    for (const Moved &m : moved) {
      dxs.push_back(m.dx);
      dys.push_back(m.dy);
    }
    const double sx = median(dxs), sy = median(dys);
    for (const Moved &m : moved)
      EXPECT_LE(std::hypot(m.dx - sx, m.dy - sy), 2.0)
          << name << ": \"" << m.word.text << "\" at (" << m.word.x << ", " << m.word.y << ") moved by (" << m.dx - sx
          << ", " << m.dy - sy << ") from the page's words";
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::map<std::string, Converted> converted_;
};

// The cells are cells of a table, not text boxes over a drawn grid.
TEST_F(PptxCellPlacement, TablesStayTables) {
  const std::pair<const char *, const char *> cases[] = {{kCondensed, "<a:t>Handgun</a:t>"},
                                                         {kThirtyRows, "<a:t>Juniper</a:t>"},
                                                         {kTitled, "<a:t>Alabama</a:t>"},
                                                         {kThreeRules, "<a:t>Forest</a:t>"},
                                                         {kUnevenRows, "<a:t>DHAW20190002</a:t>"},
                                                         {kOtherFace, "<a:t>Weasel</a:t>"},
                                                         {kSidewaysHeads, "<a:t>Ashford</a:t>"},
                                                         {kMixedHeads, "<a:t>Aldbury</a:t>"}};
  for (const auto &c : cases) {
    const std::string &slide = converted_[c.first].slide;
    EXPECT_NE(slide.find("<a:tbl>"), std::string::npos) << c.first;
    const size_t frame = slide.find("<p:graphicFrame>"), word = slide.find(c.second);
    EXPECT_TRUE(frame != std::string::npos && word != std::string::npos && word > frame &&
                word < slide.find("</p:graphicFrame>", frame))
        << c.first << ": " << c.second;
  }
}

// Lines set in a wider face than the PDF's are fitted to the PDF's widths: they neither run
// past their place nor wrap in their cells and push the rows below down. The two-line cells
// keep their lines.
TEST_F(PptxCellPlacement, CondensedLinesKeepTheirPlaces) { expectCellsInPlace(kCondensed, kCondensedBand); }

// Lines in rows little taller than the text stand on the PDF's baselines, header lines against
// the bottom of their band too.
TEST_F(PptxCellPlacement, RowsKeepTheirBaselines) { expectCellsInPlace(kThirtyRows, kThirtyRowsBand); }

// A title band over a header band without a cell of its own: the table stays where the PDF
// has it, every row and word with it.
TEST_F(PptxCellPlacement, TitleOverTheHeaderKeepsTheTableInPlace) { expectCellsInPlace(kTitled, kTitledBand); }

// Headings wider than the column the table gives them stand over their columns on one line:
// the header keeps its height and the rows below it theirs.
TEST_F(PptxCellPlacement, HeadingsWiderThanTheirColumnsKeepTheirLine) {
  expectCellsInPlace(kThreeRules, kThreeRulesBand);
}

// Rows of one to three lines of small text keep their heights, the lines that run past their
// column's side too.
TEST_F(PptxCellPlacement, RowsOfUnevenHeightKeepTheirLines) { expectCellsInPlace(kUnevenRows, kUnevenRowsBand); }

// Lines in a family without standard widths, set here in a face of other widths than the PDF's,
// are fitted to the PDF's widths in that face as LibreOffice spaces runs: prose, the text after a
// number a tab's gap away, and heads that share one cell across their columns keep their places.
TEST_F(PptxCellPlacement, LinesInOtherFacesKeepTheirPlaces) { expectWordsInPlace(kOtherFace); }

// Heads read upwards in cells over both rows of a header band, longer than its lower row is
// high: the band keeps its height, and the rows below it their places.
TEST_F(PptxCellPlacement, HeadsReadUpOverTwoRowsKeepTheHeader) {
  expectCellsInPlace(kSidewaysHeads, kSidewaysHeadsBand);
}

// A line that fills its cell after one centred a little off the cell's middle keeps its
// place and its line: it takes none of the line before's indent.
TEST_F(PptxCellPlacement, LinesAfterCentredOnesKeepTheirLine) {
  expectCellsInPlace(kMixedHeads, kMixedHeadsBand);
}

}  // namespace
