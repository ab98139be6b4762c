#include <gtest/gtest.h>

#include "ExportXlsx.h"
#include "FileSystem.h"
#include "XlsxTestSupport.h"

using namespace xlsxtest;

namespace {

// LibreOffice reads the workbooks back: every worksheet as CSV.
class XlsxInOffice : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::installed({"zip"}));
    ASSERT_TRUE(testsupport::officeInstalled("calc"));
  }

  // The CSV text of each worksheet of the workbook, in sheet order.
  std::vector<std::string> sheetsAsCsv(const std::string &workbook, int sheetCount) {
    const std::string outDir = env_.file("csv");
    const std::string command = "soffice -env:UserInstallation=file://" + env_.file("profile") +
                                " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                "false,false,false,-1' --outdir '" + outDir + "' '" + workbook + "' >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str()));
    std::vector<std::string> sheets;
    const std::string stem = outDir + "/" + workbook.substr(workbook.rfind('/') + 1, workbook.rfind('.') -
                                                                                      workbook.rfind('/') - 1);
    for (int n = 1; n <= sheetCount; ++n) sheets.push_back(testsupport::readFile(stem + "-Sheet" + std::to_string(n) + ".csv"));
    return sheets;
  }

  std::string output(const std::string &name) {
    const std::string out = env_.file(name);
    platform::removeAll(out);  // the writer never replaces a file
    return out;
  }

  WriterEnvironment env_;
};

TEST_F(XlsxInOffice, TableWorkbookKeepsCellTexts) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc);
  addTable(page, {{1, 1, 0, 0, 100, 20, {{"Item", 0, 0, 9, 9, "Arial", 12, 0xFF}}},
                  {1, 2, 100, 0, 200, 20, {{"Price", 0, 0, 9, 9, "Times", 10, 0}}},
                  {2, 1, 0, 20, 200, 40, {{"A&B <both>", 0, 0, 9, 9, "Q&A \"Sans\"", 10, 0}}, 2},
                  {3, 1, 0, 40, 100, 60, {{"tall", 0, 0, 9, 9}}, 1, 2, true},
                  {3, 2, 100, 40, 200, 60, {{"\xE5\xAE\x8B x", 0, 0, 9, 9}}},
                  {4, 1, 0, 60, 100, 80, {}, 1, 2, false, true},
                  {4, 2, 100, 60, 200, 80, {{"last", 0, 0, 9, 9}}}});
  addTable(*addPage(doc), {{1, 1, 0, 0, 100, 20, {{"second", 0, 0, 9, 9}}}});
  const std::string out = output("tables.xlsx");
  EXP_WORD_PARAM param;
  setOutput(param, out);
  ASSERT_TRUE(exportXlsxByTable(&doc, &param));
  const std::vector<std::string> csv = sheetsAsCsv(out, 2);
  EXPECT_EQ("Item,Price\nA&B <both>,\ntall,\xE5\xAE\x8B x\n,last\n", csv[0]);
  EXPECT_EQ("second\n", csv[1]);
}

TEST_F(XlsxInOffice, PageWorkbookKeepsCellTexts) {
  ZQPdf doc;
  ZQPdfPage &page = *addPage(doc, 400);
  addText(page, TextSpec{"Name", 10, 100, 60, 110, "Arial", 12, 0xFF});
  addText(page, TextSpec{"Value", 200, 100, 260, 110});
  addText(page, TextSpec{"spans both columns", 10, 130, 300, 140});
  addText(page, TextSpec{"x < y & z", 200, 160, 260, 170});
  addPage(doc, 400);
  addText(*addPage(doc, 400), TextSpec{"third", 10, 100, 60, 110});
  const std::string out = output("pages.xlsx");
  EXP_WORD_PARAM param;
  setOutput(param, out);
  ASSERT_TRUE(exportXlsxByPage(&doc, &param));
  const std::vector<std::string> csv = sheetsAsCsv(out, 3);
  EXPECT_EQ("Name,Value\nspans both columns,\n,x < y & z\n", csv[0]);
  EXPECT_EQ(std::string::npos, csv[1].find_first_not_of("\r\n,")) << csv[1];
  EXPECT_EQ("third\n", csv[2]);
}

}  // namespace
