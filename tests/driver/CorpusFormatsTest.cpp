// Every PDF of the corpus and of the files that showed faults through the whole driver in
// each format that runs the graphics pass: no crash, no sanitizer report, and every file
// that opens converts.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poppler/PDFDoc.h>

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
  const size_t corpus = pdfs.size();
  collectPdfs(testsupport::corpusPath("../cases"), pdfs);
  ASSERT_GT(pdfs.size(), corpus);
  std::sort(pdfs.begin(), pdfs.end());
  ASSERT_GT(corpus, 40u);
  testsupport::TempDir dir;
  pdfcore::setErrQuiet(true);
  int converted = 0;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    // A file whose page tree lists pages but leads to none (017's) opens with no page.
    const pdfcore::PdfDocument doc(pdfs[i]);
    bool opens = false;
    for (int page = 1; page <= std::min(3, doc.getNumPages()); ++page)
      opens = opens || doc.pageReadable(page);
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(pdfs[i], dir.file("out" + std::to_string(i) + ".out"), GetParam());
    // Long documents: the first three pages are enough here.
    p.strRange = "1,2,3,";
    const int result = ew.DllExportWord(&p);
    if (opens) {
      EXPECT_EQ(result, 1) << pdfs[i];
    }
    if (doc.isOk() && !opens) {
      EXPECT_NE(ew.failureReason().find("no page of the file that can be read"), std::string::npos) << pdfs[i];
    }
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

namespace {

// Table rows of a Word file, each as its number of cells, and its number of pictures.
struct WordTables {
  std::vector<int> rowCells;
  int pictures = 0;
};

int countOf(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

WordTables readWordTables(const std::string &rtf) {
  WordTables t;
  t.pictures = countOf(rtf, "{\\pict");
  for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 6)) {
    const size_t end = rtf.find("\\row", at + 6);
    t.rowCells.push_back(countOf(rtf.substr(at, end == std::string::npos ? std::string::npos : end - at), "\\cellx"));
  }
  return t;
}

// A copy of a ruled table page turned by /Rotate 90 is read as its reader turns it: its
// pictures and its table come out as the upright page's, rows as rows.
TEST(CorpusRotation, RotatedCopyKeepsTablesAndPictures) {
  testsupport::TempDir dir;
  WordTables results[2];
  const char *const names[2] = {"nics-background-checks-2015-11.pdf", "nics-background-checks-2015-11-rotated.pdf"};
  for (int i = 0; i < 2; ++i) {
    const std::string out = dir.file("out" + std::to_string(i) + ".doc");
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(testsupport::corpusPath(std::string("realworld/") + names[i]), out, kFormatWord);
    ASSERT_EQ(ew.DllExportWord(&p), 1) << names[i];
    results[i] = readWordTables(testsupport::readFile(out));
  }
  const WordTables &upright = results[0], &rotated = results[1];
  ASSERT_FALSE(upright.rowCells.empty());
  EXPECT_GT(upright.pictures, 0);
  EXPECT_EQ(rotated.pictures, upright.pictures);
  EXPECT_EQ(rotated.rowCells, upright.rowCells);
}

}  // namespace
