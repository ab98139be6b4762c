// File operations of the platform layer: moves that never replace anything.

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
    if (std::string(c.taken) == "file") EXPECT_EQ(testsupport::readFile(to), "kept");
    if (std::string(c.taken) == "folder") EXPECT_FALSE(platform::pathExists(to + "/inside"));
  }
  EXPECT_EQ(platform::moveNoReplace(dir.file("missing"), dir.file("elsewhere")), ENOENT);
}

}  // namespace
