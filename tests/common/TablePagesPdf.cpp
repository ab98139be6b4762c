#include <cstdio>
#include <string>
#include <vector>

#include "FontMetrics.h"
#include "TestSupport.h"

namespace testsupport {

namespace {

std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// A rule drawn as a filled bar, width w, from (x0, y) to (x1, y) or (x, y0) to (x, y1), PDF points.
std::string across(double x0, double x1, double y, double w) {
  return num(x0) + " " + num(y - w / 2) + " " + num(x1 - x0) + " " + num(w) + " re f\n";
}
std::string upright(double x, double y0, double y1, double w) {
  return num(x - w / 2) + " " + num(y0) + " " + num(w) + " " + num(y1 - y0) + " re f\n";
}

std::string text(double x, double baseline, double size, const std::string &s) {
  return "BT /F1 " + num(size) + " Tf " + num(x) + " " + num(baseline) + " Td (" + s + ") Tj ET\n";
}

const char *const kNames[] = {"Harbour", "Station", "Valley", "Market", "Bridge", "Garden", "Forest", "Meadow"};

// Content of a table of rows whose lines stand pitch apart under a top at y (PDF points):
// lines[r] lines in row r, columns with left edges xs (and the table's right edge last), its
// text size, every edge ruled when grid (else three rules: top, under the first row, bottom),
// every other row shaded when shaded. Returns the content; y ends at the table's bottom.
std::string table(double &y, const std::vector<int> &lines, const std::vector<double> &xs, double size,
                  double pitch, double pad, bool grid, bool shaded, int page) {
  std::string rules, fills, words;
  const double top = y;
  std::vector<double> edges{top};
  for (size_t r = 0; r < lines.size(); ++r) {
    const double height = lines[r] * pitch + 2 * pad;
    const double bottom = y - height;
    if (shaded && r % 2 == 1)
      fills += num(xs.front()) + " " + num(bottom) + " " + num(xs.back() - xs.front()) + " " + num(height) + " re f\n";
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      for (int l = 0; l < lines[r]; ++l) {
        const std::string word = r == 0 ? std::string("Head") + char('A' + c)
                                        : std::string(kNames[(r + c + l + page) % 8]) + std::to_string(page * 100 + r) +
                                              char('a' + c) + (l ? std::to_string(l) : "");
        words += text(xs[c] + 3, y - pad - (l + 0.78) * pitch, size, word);
      }
    y = bottom;
    edges.push_back(y);
  }
  const double w = 0.75;
  for (size_t k = 0; k < edges.size(); ++k)
    if (grid || k == 0 || k == 1 || k + 1 == edges.size())
      rules += across(xs.front(), xs.back(), edges[k], k == 0 || k + 1 == edges.size() ? (grid ? w : 1.0) : w);
  if (grid)
    for (double x : xs) rules += upright(x, edges.back(), top, w);
  return "0.85 g\n" + fills + "0 g\n" + rules + words;
}

// A box filled in the current colour, drawn down from its top (as browsers draw boxes).
std::string fillDown(double x0, double top, double x1, double bottom) {
  return num(x0) + " " + num(top) + " " + num(x1 - x0) + " " + num(bottom - top) + " re f\n";
}

// A head of four cells each filled grey from its top over four body rows: every column's body
// filled green, the second row salmon and the third white over it; the first column's cell
// over the first two body rows is one.
std::string shadedByValue() {
  const std::vector<double> xs{72, 180, 290, 400, 510};
  const std::vector<double> ys{692, 674, 656, 638, 620, 602};
  std::string s = "0.85 g\n";
  for (size_t c = 0; c + 1 < xs.size(); ++c) s += fillDown(xs[c], ys[0], xs[c + 1], ys[1]);
  s += "0.8 1 0.8 rg\n";
  for (size_t c = 0; c + 1 < xs.size(); ++c) s += fillDown(xs[c], ys[1], xs[c + 1], ys.back());
  s += "1 0.8 0.6 rg\n" + fillDown(xs.front(), ys[2], xs.back(), ys[3]);
  s += "1 g\n" + fillDown(xs.front(), ys[3], xs.back(), ys[4]) + "0 g\n";
  for (size_t r = 0; r < ys.size(); ++r) s += across(r == 2 ? xs[1] : xs.front(), xs.back(), ys[r], 0.75);
  for (double x : xs) s += upright(x, ys.back(), ys.front(), 0.75);
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      if (!(r == 2 && c == 0))
        s += text(xs[c] + 3, ys[r] - 12.5, 9, r == 0 ? std::string("Head") + char('A' + c)
                                                      : std::string(kNames[(r + c) % 8]) + std::to_string(r));
  return s;
}

// Helvetica's width of s at size, as Arial (the same widths) gives it.
double helveticaWidth(const std::string &s, double size) {
  double w = 0;
  FontMetrics::measure("Arial", false, false, size, std::wstring(s.begin(), s.end()), w);
  return w;
}

// A statistical table under a title: "County", then "2005" and "2010" each centred over two
// columns ("Estimate" and "Margin of error" centred under each), and "Difference". Rules over
// the head, under the years only, under the head and at the foot; rules between the body's
// columns, none on its sides.
std::string groupedHeads() {
  const double size = 8, rows = 12;
  const std::vector<double> e = {60, 160, 240, 320, 400, 480, 560};
  auto centred = [&](double middle, double baseline, const std::string &s) {
    return text(middle - helveticaWidth(s, size) / 2, baseline, size, s);
  };
  auto ending = [&](double right, double baseline, const std::string &s) {
    return text(right - 3 - helveticaWidth(s, size), baseline, size, s);
  };
  const double top = 696, years = 681, body = 666, foot = body - 12 * rows, w = 0.75;
  std::string s = centred(310, 702, "Table 2. Households with access by county");
  s += across(e.front(), e.back(), top, w) + across(e[1], e[5], years, w) + across(e.front(), e.back(), body, w) +
       across(e.front(), e.back(), foot, w);
  for (size_t c = 1; c + 1 < e.size(); ++c) s += upright(e[c], foot, body, w);
  s += text(e[0] + 4, 686, size, "County") + ending(e[6], 686, "Difference");
  s += centred(e[2], 686, "2005") + centred(e[4], 686, "2010");
  for (int c : {1, 3}) {
    s += centred((e[c] + e[c + 1]) / 2, 671, "Estimate");
    s += centred((e[c + 1] + e[c + 2]) / 2, 671, "Margin of error");
  }
  for (int r = 0; r < rows; ++r) {
    const double baseline = body - 10 - 12 * r;
    s += text(e[0] + 4, baseline, size, std::string(kNames[r % 8]) + (r < 8 ? "" : " North"));
    for (int c = 1; c < 6; ++c) s += ending(e[c + 1], baseline, std::to_string(1000 + (r * 733 + c * 191) % 9000));
  }
  return s;
}

}  // namespace

std::string tablePagesPdf(TableForm form) {
  std::vector<TestPage> pages;
  const std::vector<double> xs{60, 190, 320, 440, 552};
  for (int p = 0; p < (form == TableForm::PageHigh ? 2 : 1); ++p) {
    TestPage page;
    double y = 760;
    switch (form) {
      case TableForm::PageHigh:
        // Rows of 13.2 points from the top to the foot of the page, nothing else on it.
        page.content = table(y, std::vector<int>(54, 1), xs, 9, 11.2, 1, true, true, p);
        break;
      case TableForm::UnequalRows: {
        page.content = text(60, 770, 12, "Inspections of the quarter");
        std::vector<int> lines;
        for (int r = 0; r < 16; ++r) lines.push_back(r == 0 ? 1 : 1 + (r * 7) % 3);
        page.content += table(y, lines, xs, 9, 11, 3, true, false, p);
        break;
      }
      case TableForm::ThreeRules:
        page.content = text(60, 770, 12, "Table 4. Counts by area");
        page.content += table(y, std::vector<int>(12, 1), xs, 10, 12, 2, false, false, p);
        page.content += text(60, y - 20, 10, "Note: figures are rounded to the nearest unit.");
        break;
      case TableForm::ShadedByValue:
        page.content = shadedByValue();
        break;
      case TableForm::GroupedHeads:
        page.content = groupedHeads();
        break;
      case TableForm::CroppedNearFoot:
        page.extra = "/CropBox [30 40 582 752]";
        page.content = text(60, 730, 12, "Inspections of the quarter");
        y = 42 + 5 * 13;
        page.content += table(y, std::vector<int>(5, 1), xs, 9, 11, 1, true, false, p);
        break;
      case TableForm::SmallText:
        // Rows 9 points high of 7-point text.
        page.content = text(60, 770, 12, "Checks by state");
        page.content += table(y, std::vector<int>(40, 1), xs, 7, 8, 0.5, true, true, p);
        break;
    }
    pages.push_back(page);
  }
  return buildPdf(pages);
}

}  // namespace testsupport
