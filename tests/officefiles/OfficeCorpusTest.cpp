// Corpus files through the PowerPoint and both Excel writers: the packages are
// valid (every XML part well formed, workbooks load with a worksheet and merges
// that never overlap, every table row spans the grid) and keep the PDF's words.
// The checks live in check_office.py (openpyxl, xmllint, LibreOffice).
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OfficeSupport.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

using officetest::quoted;

struct CorpusFile {
  const char *name;
  const char *path;
  bool render;  // the deck is rendered with LibreOffice and its words counted
};

const CorpusFile kFiles[] = {
    {"nics", "realworld/nics-background-checks-2015-11.pdf", true},
    {"tableCurves", "realworld/table-curves-example.pdf", true},
    {"loremIpsum", "realworld/issue-33-lorem-ipsum.pdf", false},
    {"multicolumn", "sample-files/026-latex-multicolumn/multicolumn.pdf", false},
    {"senate", "realworld/senate-expenditures.pdf", false},
};

struct Output {
  const char *file;
  int format;
  int excelMode;
};

const Output kOutputs[] = {
    {"deck.pptx", kFormatPowerPoint, 0},
    {"tables.xlsx", kFormatExcel, 0},
    {"pages.xlsx", kFormatExcel, 1},
};

class OfficeCorpus : public testing::TestWithParam<CorpusFile> {};

TEST_P(OfficeCorpus, PackagesAreValidAndKeepTheWords) {
  for (const char *tool : {"/usr/bin/python3", "xmllint", "pdftotext", "unzip"})
    ASSERT_TRUE(officetest::haveProgram(tool));
  ASSERT_EQ(officetest::run("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null"), 0)
      << "openpyxl is not installed for /usr/bin/python3 (python3-openpyxl)";
  if (GetParam().render) {
    ASSERT_TRUE(officetest::haveProgram("soffice"));
  }

  testsupport::TempDir dir;
  officetest::WorkFolderScope work(dir.file("work"));
  const std::string pdf = dir.file("in.pdf");
  testsupport::writeFile(pdf, testsupport::readFile(testsupport::corpusPath(GetParam().path)));
  ASSERT_EQ(officetest::run("pdftotext " + quoted(pdf) + " " + quoted(dir.file("ref.txt"))), 0);

  std::string packages;
  pdfcore::setErrQuiet(true);
  for (const Output &o : kOutputs) {
    const std::string out = dir.file(o.file);
    EXPECT_EQ(officetest::convert(pdf, out, o.format, o.excelMode), 1) << o.file;
    packages += " " + quoted(out);
  }
  pdfcore::setErrQuiet(false);

  std::string command = "/usr/bin/python3 " + quoted(testsupport::testPath("officefiles/check_office.py")) + " " +
                        quoted(dir.file("ref.txt"));
  if (GetParam().render) command += " --render " + quoted(dir.file("lo-profile"));
  std::string report;
  const int status = officetest::run(command + packages + " 2>&1", &report);
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("INFO ", 0) == 0)
      std::cout << "[ info ] " << line.substr(5) << "\n";
    else
      ADD_FAILURE() << line;
  }
  EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Files, OfficeCorpus, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<CorpusFile> &info) { return info.param.name; });

}  // namespace
