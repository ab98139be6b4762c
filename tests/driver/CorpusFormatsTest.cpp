// Every PDF of the corpus through the whole driver in each format that runs the graphics
// pass: no crash, no sanitizer report, and every file that opens converts.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "PdfDocument.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

void collectPdfs(const std::string &dir, std::vector<std::string> &out) {
  DIR *d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.') continue;
    const std::string path = dir + "/" + name;
    if (platform::isDirectory(path))
      collectPdfs(path, out);
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
      out.push_back(path);
  }
  closedir(d);
}

class CorpusFormats : public testing::TestWithParam<int> {};

TEST_P(CorpusFormats, EveryFileThatOpensConverts) {
  if (GetParam() == kFormatExcel || GetParam() == kFormatPowerPoint) {
    ASSERT_TRUE(testsupport::installed({"zip"}));
  }
  std::vector<std::string> pdfs;
  collectPdfs(testsupport::corpusPath(""), pdfs);
  std::sort(pdfs.begin(), pdfs.end());
  ASSERT_GT(pdfs.size(), 40u);
  testsupport::TempDir dir;
  pdfcore::setErrQuiet(true);
  int converted = 0;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    const bool opens = pdfcore::PdfDocument(pdfs[i]).isOk();
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(pdfs[i], dir.file("out" + std::to_string(i) + ".out"), GetParam());
    // Long documents: the first three pages are enough here.
    p.strRange = "1,2,3,";
    const int result = ew.DllExportWord(&p);
    if (opens) EXPECT_EQ(result, 1) << pdfs[i];
    converted += result;
  }
  pdfcore::setErrQuiet(false);
  EXPECT_GT(converted, 40);
}

std::string formatName(const testing::TestParamInfo<int> &info) {
  static const char *const names[] = {"Text", "Word", "Excel", "PowerPoint", "Html", "Images"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Formats, CorpusFormats,
                         testing::Values(kFormatWord, kFormatExcel, kFormatPowerPoint, kFormatHtml), formatName);

}  // namespace
