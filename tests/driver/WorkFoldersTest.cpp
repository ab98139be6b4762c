// Work folders of conversions: a conversion leaves none behind and removes those of
// conversions that no longer run, never those of one that still does.
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "OfficePackage.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Points the per-user work folder into a temporary folder for the test's lifetime.
class WorkFolderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    work = platform::workDir();
    makeDir(work);
    source = dir.file("in.pdf");
    testsupport::TestPage page;
    page.content = "BT /F1 24 Tf 72 700 Td (alpha) Tj ET 0 0 1 RG 100 100 m 200 200 300 100 400 300 c S";
    testsupport::writeFile(source, testsupport::buildPdf({page}));
  }
  void TearDown() override { setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1); }
  const std::string savedDataHome_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";

  // A folder with a file in it, last changed the given number of seconds ago.
  std::string folder(const std::string &path, int age) {
    makeDir(path);
    testsupport::writeFile(path + "/picture.png", "x");
    const struct utimbuf times = {time(nullptr) - age, time(nullptr) - age};
    utime(path.c_str(), &times);
    return path;
  }

  int convert(int format, const std::string &name) {
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(source, dir.file(name), format);
    return ew.DllExportWord(&p);
  }

  TempDir dir;
  std::string work, source;
};

TEST_F(WorkFolderFixture, ConversionsLeaveNoWorkFolders) {
  for (const auto &c : {std::make_pair(kFormatWord, "a.doc"), std::make_pair(kFormatPowerPoint, "a.pptx"),
                        std::make_pair(kFormatExcel, "a.xlsx"), std::make_pair(kFormatHtml, "a.html")}) {
    SCOPED_TRACE(c.second);
    ASSERT_EQ(convert(c.first, c.second), 1);
    std::vector<std::string> left = entries(work);
    left.erase(std::remove(left.begin(), left.end(), "log"), left.end());  // the log stays
    EXPECT_EQ(left, std::vector<std::string>{}) << "no tmpimg-, pptTemp or excelTemp";
  }
}

// Pages are written as they are read: a conversion cancelled after its page has written
// it, and leaves neither the document, nor the HTML site, nor a work folder behind.
TEST_F(WorkFolderFixture, CancelledConversionsLeaveNothing) {
  class CancellingHost : public ExportWordHost {
  public:
    void UpDateTabView(int) override {}
    bool isCancelRequested() override { return true; }
  };
  struct Case {
    int format, excelFormat;
    const char *name;
  } cases[] = {{kFormatPowerPoint, 0, "c.pptx"}, {kFormatExcel, 0, "t.xlsx"}, {kFormatExcel, 1, "p.xlsx"},
               {kFormatHtml, 0, "c.html"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CancellingHost host;
    ExportWord ew(&host);
    EXP_WORD_PARAM p = makeParam(source, dir.file(c.name), c.format);
    p.nExcelFormat = c.excelFormat;
    EXPECT_EQ(ew.DllExportWord(&p), 0);
    EXPECT_EQ(testsupport::readFile(dir.file(c.name)), "") << "the text pass's empty file, no package";
    EXPECT_FALSE(platform::pathExists(dir.file("c_html")));
    std::vector<std::string> left = entries(work);
    left.erase(std::remove(left.begin(), left.end(), "log"), left.end());
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

TEST_F(WorkFolderFixture, StaleFoldersOfDeadConversionsAreRemoved) {
  const std::string dead = folder(work + "/tmpimg-dead01", 3600);
  const std::string deadPpt = folder(work + "/pptTemp/Xyz123", 3600);
  const std::string deadExcel = folder(work + "/excelTemp/Abc456", 3600);
  const std::string running = folder(work + "/tmpimg-live01", 3600);
  const std::string runningPpt = folder(work + "/pptTemp/Live99", 3600);
  const std::string fresh = folder(work + "/tmpimg-new001", 0);  // being made, not locked yet
  const std::string other = folder(work + "/log", 3600);          // not a work folder
  std::optional<platform::FolderLock> live(running), livePpt(runningPpt);
  ASSERT_TRUE(live->locked());

  ASSERT_EQ(convert(kFormatText, "a.txt"), 1);
  EXPECT_FALSE(platform::pathExists(dead));
  EXPECT_FALSE(platform::pathExists(deadPpt));
  EXPECT_FALSE(platform::pathExists(work + "/excelTemp")) << "an emptied parent goes with its last child";
  EXPECT_TRUE(platform::pathExists(running + "/picture.png")) << "a running conversion keeps its folder";
  EXPECT_TRUE(platform::pathExists(runningPpt + "/picture.png"));
  EXPECT_TRUE(platform::pathExists(fresh + "/picture.png"));
  EXPECT_TRUE(platform::pathExists(other + "/picture.png"));

  // Once that conversion has ended, the next one takes its folders away too.
  live.reset();
  livePpt.reset();
  ASSERT_EQ(convert(kFormatText, "b.txt"), 1);
  EXPECT_FALSE(platform::pathExists(running));
  EXPECT_FALSE(platform::pathExists(work + "/pptTemp"));
}

// Conversions that run at once make and clear their PowerPoint and Excel folders side by
// side. One that empties the shared parent must not take it from under another that is
// filling its own folder: every folder made gets its whole template.
TEST_F(WorkFolderFixture, WorkFoldersMadeSideBySideAreWhole) {
  auto fileCount = [](const std::string &folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) ++n;
    return n;
  };
  const int pptFiles = fileCount(getResourcePath() + "/pptRes.bundle");
  const int excelFiles = fileCount(getResourcePath() + "/excelRes.bundle");
  ASSERT_GT(pptFiles, 10);
  ASSERT_GT(excelFiles, 3);
  std::vector<std::thread> threads;
  std::vector<int> broken(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const bool ppt = t % 2 == 1;
      for (int i = 0; i < 60; ++i) {
        OfficeWorkFolder folder(ppt ? "pptRes.bundle" : "excelRes.bundle", ppt ? kPptWorkName : kExcelWorkName);
        if (folder.path().empty() || fileCount(folder.path()) != (ppt ? pptFiles : excelFiles)) ++broken[t];
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(broken, std::vector<int>(4, 0));
  std::vector<std::string> left = entries(work);
  left.erase(std::remove(left.begin(), left.end(), "log"), left.end());
  EXPECT_EQ(left, std::vector<std::string>{}) << "the last one out removes the parents";
}

TEST(FolderLock, OneHolderAtATime) {
  TempDir dir;
  platform::FolderLock first(dir.path());
  EXPECT_TRUE(first.locked());
  EXPECT_FALSE(platform::FolderLock(dir.path()).locked());
  EXPECT_FALSE(platform::FolderLock(dir.file("missing")).locked());
}

}  // namespace
