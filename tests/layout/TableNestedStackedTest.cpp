// Tables beside tables on hand-written pages, through the text pass and the
// graphics pass: a ruled table drawn inside a cell of another, and two partly
// ruled tables one under the other with their notes and titles between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// Rules of a grid, every line drawn as a thin filled bar.
std::string gridRules(const std::vector<double> &xs, const std::vector<double> &ys) {
  std::string s;
  for (double y : ys)
    s += hfill(xs.front(), xs.back(), y, 0.5);
  for (double x : xs)
    s += vfill(x, ys.front(), ys.back(), 0.5);
  return s;
}

// An estimate of two columns whose Costs cell holds a line, a ruled table of
// three columns and a note under it.
const std::vector<double> kOuterXs = {72, 180, 520}, kOuterYs = {100, 120, 250, 270};
const std::vector<double> kInnerXs = {200, 320, 400, 480}, kInnerYs = {140, 160, 180, 200, 220};

// With a shaded head, the head row is filled green and its words' tops lie a
// little above the middle of the inner table's top rule (a face with a tall
// ascent), below the whole point under it.
std::string nestedPage(bool shadedHead) {
  std::vector<double> innerYs = kInnerYs;
  std::string s;
  if (shadedHead) {
    innerYs.front() = 140.4;
    s += "0.89 0.94 0.85 rg\n" + fillBox(kInnerXs.front(), 140.4, kInnerXs.back() - kInnerXs.front(), 19.6);
  }
  s += "0 g\n" + gridRules(kOuterXs, kOuterYs) + gridRules(kInnerXs, innerYs);
  s += word(72, 100, "Job") + word(180, 100, "Roofing") + word(72, 120, "Costs") +
       word(180, 120, "Itemised estimate:") + word(180, 228, "All prices exclude VAT.") + word(72, 250, "Terms") +
       word(180, 250, "Valid for 60 days");
  const char *const items[4][3] = {
      {"Item", "Qty", "Cost"}, {"Survey", "1", "650.00"}, {"Scaffold", "3", "1,140.00"}, {"Tiles", "420", "1,218.00"}};
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 3; ++c)
      s += word(kInnerXs[c], shadedHead && r == 0 ? 135.7 : kInnerYs[r], items[r][c]);
  return s;
}

// The outer table keeps its own rows, columns, texts and rules; the table in
// its cell keeps its own, each written once.
TEST(TableNested, ATableInACellKeepsItsRowsColumnsAndTexts) {
  for (bool shadedHead : {false, true}) {
    SCOPED_TRACE(shadedHead ? "shaded head reaching over the top rule" : "plain head");
    testsupport::TempDir dir;
    testsupport::TestPage page;
    page.content = nestedPage(shadedHead);
    testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
    passPages(dir.file("in.pdf"), 1, [](int, const ZQPdfPage &model) {
      EXPECT_EQ(describeTables(model),
                "3x2: 1,1=Job; 1,2=Roofing; 2,1=Costs; 2,2=Itemised estimate:+All prices exclude VAT.; 3,1=Terms; "
                "3,2=Valid for 60 days; | "
                "4x3: 1,1=Item; 1,2=Qty; 1,3=Cost; 2,1=Survey; 2,2=1; 2,3=650.00; 3,1=Scaffold; 3,2=3; "
                "3,3=1,140.00; 4,1=Tiles; 4,2=420; 4,3=1,218.00;");
      std::vector<const ZQPdfTable *> tables;
      for (const ZQPdfTable &t : model.tables)
        if (t.isTable)
          tables.push_back(&t);
      ASSERT_EQ(tables.size(), 2u);
      // The outer table draws its own grid's rules, none of the inner table's.
      for (const ZQPdfTableRule &r : tables[0]->rules) {
        const bool onOuter = (r.x0 == r.x1 && (std::abs(r.x0 - 72.25) < 1 || std::abs(r.x0 - 180.25) < 1 ||
                                               std::abs(r.x0 - 520.25) < 1)) ||
                             (r.y0 == r.y1 && (std::abs(r.y0 - 100.25) < 1 || std::abs(r.y0 - 120.25) < 1 ||
                                               std::abs(r.y0 - 250.25) < 1 || std::abs(r.y0 - 270.25) < 1));
        EXPECT_TRUE(onOuter) << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1;
      }
      EXPECT_EQ(tables[1]->rules.size(), kInnerXs.size() + kInnerYs.size());
    });
  }
}

// Two tables of a report, each under its title, ruled over and under its head
// and under its last row, no column rules; notes between them. The first
// table's figures set left in their columns or against their right.
struct StackedCase {
  const char *name;
  bool figuresLeft;
};

std::string stackedPage(bool figuresLeft) {
  const double left = 72, right = 532, size = 7;
  auto at = [&](double x, double base, const std::string &t, double sz = 7) { return textAt(x, base, t, sz); };
  auto flushRight = [&](double x, double base, const std::string &t) {
    return textAt(x - helveticaWidth(t, size), base, t, size);
  };
  auto centred = [&](double x, double base, const std::string &t) {
    return textAt(x - helveticaWidth(t, size) / 2, base, t, size);
  };
  const std::vector<double> firstColumns = figuresLeft ? std::vector<double>{120, 200, 280}
                                                       : std::vector<double>{300, 400, 530};
  auto entry = [&](size_t c, double base, const std::string &t) {
    return figuresLeft ? at(firstColumns[c], base, t) : flushRight(firstColumns[c], base, t);
  };
  std::string s = "0 g\n" + at(left, 70, "TABLE 1. Reported cases by region, 2019", 8) + hfill(left, right, 76, 0.5);
  s += at(left + 2, 87, "Region");
  const char *const heads[3] = {"Cases", "Rate*", "(95% CI)"};
  for (size_t c = 0; c < 3; ++c)
    s += entry(c, 87, heads[c]);
  s += hfill(left, right, 91, 0.5);
  const char *const rows[5][4] = {{"North", "1,204", "12.5", "(11.8-13.2)"},
                                  {"South", "980", "9.1", "(8.5-9.7)"},
                                  {"East", "1,577", "14.0", "(13.3-14.7)"},
                                  {"West", "611", "6.2", "(5.7-6.7)"},
                                  {"Central", "2,310", "17.8", "(17.1-18.5)"}};
  double base = 101;
  for (const auto &row : rows) {
    s += at(left + 2, base, row[0]);
    for (size_t c = 0; c < 3; ++c)
      s += entry(c, base, row[c + 1]);
    base += 10;
  }
  s += hfill(left, right, base - 6, 0.5);
  s += at(left, base + 6, "Abbreviation: CI, confidence interval.", 6) + at(left, base + 14, "*Per 100,000 population.", 6);
  // The second table: a group head over four groups of three columns.
  const double top = base + 32, groups = left + 60;
  s += at(left, top, "TABLE 2. Reported cases by race and year, 2015-2019", 8) + hfill(left, right, top + 6, 0.5);
  s += centred((groups + right) / 2, top + 16, "Race") + hfill(groups, right, top + 19, 0.5);
  const char *const names[4] = {"White", "Black", "Asian", "Other"};
  for (int g = 0; g < 4; ++g) {
    const double x = groups + g * 100;
    s += centred(x + 50, top + 27, names[g]) + flushRight(x + 26, top + 36, "no.") + flushRight(x + 54, top + 36, "Rate") +
         flushRight(x + 98, top + 36, "(95% CI)");
  }
  s += at(left + 2, top + 36, "Year") + hfill(left, right, top + 40, 0.5);
  base = top + 50;
  for (int year = 2015; year < 2020; ++year, base += 10) {
    s += at(left + 2, base, std::to_string(year));
    for (int g = 0; g < 4; ++g) {
      const double x = groups + g * 100;
      s += flushRight(x + 26, base, std::to_string(100 + 10 * g + year - 2015)) + flushRight(x + 54, base, "4.1") +
           flushRight(x + 98, base, "(3.6-4.6)");
    }
  }
  s += hfill(left, right, base - 6, 0.5);
  return s + at(left, base + 6, "Abbreviation: CI, confidence interval.", 6);
}

TEST(TableStacked, TwoTablesWithNotesBetweenThemStayTwo) {
  const StackedCase cases[] = {{"figures set left", true}, {"figures set right", false}};
  for (const StackedCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tables = detect(stackedPage(c.figuresLeft));
    EXPECT_EQ(shape(tables).substr(0, 6), "6x4 | ") << tables;
    EXPECT_NE(tables.find("1,1=Region; 1,2=Cases; 1,3=Rate*; 1,4=(95% CI);"), std::string::npos) << tables;
    EXPECT_NE(tables.find("6,4=(17.1-18.5); | "), std::string::npos) << tables;
    // Notes and titles stay the page's.
    EXPECT_EQ(tables.find("Abbreviation"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("TABLE"), std::string::npos) << tables;
    EXPECT_NE(tables.find("=Race;"), std::string::npos) << tables;
  }
}

} // namespace
