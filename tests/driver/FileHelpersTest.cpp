#include <cstdlib>

#include <gtest/gtest.h>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "TestSupport.h"
#include "ZQPdf.h"

using testsupport::TempDir;

namespace {

TEST(FileHelpers, CpFilesReplacesTheDestinationTree) {
  TempDir dir;
  makeDir(dir.file("src/sub"));
  testsupport::writeFile(dir.file("src/sub/a.txt"), "A");
  // Missing parents are created.
  cpFiles(dir.file("deep/er/dst"), dir.file("src"));
  EXPECT_EQ(testsupport::readFile(dir.file("deep/er/dst/sub/a.txt")), "A");
  // Old content of the destination is gone after a second copy.
  testsupport::writeFile(dir.file("deep/er/dst/old.txt"), "old");
  cpFiles(dir.file("deep/er/dst"), dir.file("src"));
  EXPECT_FALSE(platform::pathExists(dir.file("deep/er/dst/old.txt")));
  EXPECT_TRUE(platform::pathExists(dir.file("deep/er/dst/sub/a.txt")));
}

TEST(FileHelpers, CpFileAndMakeDir) {
  TempDir dir;
  testsupport::writeFile(dir.file("dst.txt"), "keep");
  cpFile(dir.file("dst.txt"), dir.file("missing.txt"));
  EXPECT_EQ(testsupport::readFile(dir.file("dst.txt")), "keep");
  testsupport::writeFile(dir.file("src.txt"), "new");
  cpFile(dir.file("dst.txt"), dir.file("src.txt"));
  EXPECT_EQ(testsupport::readFile(dir.file("dst.txt")), "new");
  // makeDir on an existing file leaves it alone.
  makeDir(dir.file("dst.txt"));
  EXPECT_EQ(testsupport::readFile(dir.file("dst.txt")), "new");
  makeDir(dir.file("a/b/c"));
  EXPECT_TRUE(platform::isDirectory(dir.file("a/b/c")));
}

// A failed copy is a failed write of the conversion: noted with its reason, never shown
// as an alert of its own (a site of hundreds of pictures would raise hundreds).
TEST(FileHelpers, FailedCopyIsNotedNotShown) {
  TempDir dir;
  std::string seen;
  platform::setAlertHandler([&](const std::string &m) { seen = m; });
  platform::clearWriteFailures();
  testsupport::writeFile(dir.file("src.txt"), "x");
  EXPECT_FALSE(cpFile(dir.file("no/such/folder/dst.txt"), dir.file("src.txt")));
  platform::setAlertHandler(nullptr);
  EXPECT_TRUE(seen.empty());
  const platform::WriteFailure failure = platform::firstWriteFailure();
  EXPECT_EQ(failure.path, dir.file("no/such/folder/dst.txt"));
  EXPECT_EQ(failure.reason(), "No such file or directory");
  platform::clearWriteFailures();
}

TEST(FileHelpers, UniquePageImagesKeepsTheFirstOfEachId) {
  ZQPdf model;
  auto *page = new ZQPdfPage;
  model.pages.push_back(page);
  const int ids[] = {7, 3, 7, 5};
  for (int i = 0; i < 4; ++i) {
    auto *image = new ZQPdfImage;
    image->id = ids[i];
    image->x = i;
    page->images.push_back(image);
  }
  uniquePageImages(&model, 0);
  ASSERT_EQ(page->images.size(), 3u);
  EXPECT_EQ(page->images[0]->id, 3);
  EXPECT_EQ(page->images[1]->id, 5);
  EXPECT_EQ(page->images[2]->id, 7);
  EXPECT_EQ(page->images[2]->x, 0);  // the first picture with id 7
  uniquePageImages(&model, 5);       // out of range: nothing happens
}

TEST(FileHelpers, Folders) {
  setenv("QUORBEL_RESOURCES", "/some/where/", 1);
  EXPECT_EQ(getResourcePath(), "/some/where");
  setenv("QUORBEL_RESOURCES", testsupport::resourceDir().c_str(), 1);
  TempDir dir;
  const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  const std::string work = getWorkDir();
  EXPECT_EQ(work.rfind(dir.path() + "/", 0), 0u);
  EXPECT_TRUE(platform::isDirectory(work));
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
