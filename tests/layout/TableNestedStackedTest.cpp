// Tables beside tables on hand-written pages, through the text pass and the
// graphics pass: a ruled table drawn inside a cell of another.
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

std::string nestedPage() {
  std::string s = "0 g\n" + gridRules(kOuterXs, kOuterYs) + gridRules(kInnerXs, kInnerYs);
  s += word(72, 100, "Job") + word(180, 100, "Roofing") + word(72, 120, "Costs") +
       word(180, 120, "Itemised estimate:") + word(180, 228, "All prices exclude VAT.") + word(72, 250, "Terms") +
       word(180, 250, "Valid for 60 days");
  const char *const items[4][3] = {
      {"Item", "Qty", "Cost"}, {"Survey", "1", "650.00"}, {"Scaffold", "3", "1,140.00"}, {"Tiles", "420", "1,218.00"}};
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 3; ++c)
      s += word(kInnerXs[c], kInnerYs[r], items[r][c]);
  return s;
}

// The outer table keeps its own rows, columns, texts and rules; the table in
// its cell keeps its own, each written once.
TEST(TableNested, ATableInACellKeepsItsRowsColumnsAndTexts) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = nestedPage();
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

} // namespace
