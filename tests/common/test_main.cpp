#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestWorkClock.h"

int main(int argc, char **argv) {
  // The one UTF-8 locale sure to exist; set once, as the application does.
  setlocale(LC_ALL, "C.UTF-8");
  // The resources copied beside the build, unless a test run points elsewhere.
  setenv("QUORBEL_RESOURCES", QUORBEL_RESOURCE_DIR, 0);
  // The user's folders (work folder, log, settings of started programs) lie in a folder
  // of this run, removed at its end: a test run leaves nothing in the real ones.
  std::string home = (std::filesystem::temp_directory_path() / "quorbel-home-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  // The clock of the drawing bounds stands still: no page is cut short for the machine's
  // pace. A test of a bound puts a clock of its own in place.
  const testsupport::TestWorkClock still;
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return result;
}
