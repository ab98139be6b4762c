// File operations of the platform layer: moves that never replace anything, and the
// owner records of work folders on file systems that take no locks.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "FileCopy.h"
#include "FileSystem.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

TEST(MoveNoReplace, TakesOnlyAFreeName) {
  TempDir dir;
  const struct {
    const char *name;
    bool folder;       // the source is a folder
    const char *taken; // what is at the destination already: "", "file", "folder"
    int result;
  } cases[] = {
      {"file to a free name", false, "", 0},
      {"file onto a file", false, "file", EEXIST},
      {"file onto a folder", false, "folder", EEXIST},
      {"folder to a free name", true, "", 0},
      {"folder onto an empty folder", true, "folder", EEXIST},
      {"folder onto a file", true, "file", EEXIST},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = dir.file("from" + std::to_string(n)), to = dir.file("to" + std::to_string(n++));
    if (c.folder) {
      makeDir(from);
      testsupport::writeFile(from + "/inside", "inner");
    } else {
      testsupport::writeFile(from, "moved");
    }
    if (std::string(c.taken) == "file") testsupport::writeFile(to, "kept");
    if (std::string(c.taken) == "folder") makeDir(to);
    EXPECT_EQ(platform::moveNoReplace(from, to), c.result);
    // Moved whole, or nothing changed on either side.
    EXPECT_EQ(platform::pathExists(from), c.result != 0);
    const std::string content = testsupport::readFile(c.folder ? (c.result == 0 ? to : from) + "/inside"
                                                               : (c.result == 0 ? to : from));
    EXPECT_EQ(content, c.folder ? "inner" : "moved");
    if (std::string(c.taken) == "file") {
      EXPECT_EQ(testsupport::readFile(to), "kept");
    }
    if (std::string(c.taken) == "folder") {
      EXPECT_FALSE(platform::pathExists(to + "/inside"));
    }
  }
  EXPECT_EQ(platform::moveNoReplace(dir.file("missing"), dir.file("elsewhere")), ENOENT);
}

// A work folder on a file system without locks records its owner; clean-up may remove it
// once that process has ended, and never while it runs or when it cannot tell.
TEST(FolderOwner, EndsWithItsProcess) {
  TempDir dir;
  const std::string mine = dir.file("mine"), ended = dir.file("ended"), none = dir.file("none");
  for (const std::string &f : {mine, ended, none}) makeDir(f);
  ASSERT_TRUE(platform::recordFolderOwner(mine));
  EXPECT_FALSE(platform::folderOwnerEnded(mine));
  const pid_t child = fork();
  if (child == 0) _exit(platform::recordFolderOwner(ended) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(platform::folderOwnerEnded(ended));
  EXPECT_FALSE(platform::folderOwnerEnded(none));
  // Records written by hand: this process's id with another start time is another
  // process; another host's processes cannot be seen from here.
  const std::string record = testsupport::readFile(mine + "/.quorbel-owner");
  const std::string host = record.substr(0, record.find('\n'));
  const std::string pid = std::to_string(static_cast<long>(getpid()));
  const struct {
    std::string record;
    bool ended;
  } cases[] = {
      {host + "\n" + pid + "\n1\n", true},
      {"another-host-" + host + "\n1\n1\n", false},
      {"garbage", false},
  };
  for (const auto &c : cases) {
    testsupport::writeFile(none + "/.quorbel-owner", c.record);
    EXPECT_EQ(platform::folderOwnerEnded(none), c.ended) << c.record;
  }
}

}  // namespace
