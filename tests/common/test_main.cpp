#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  // The one UTF-8 locale sure to exist; set once, as the application does.
  setlocale(LC_ALL, "C.UTF-8");
  // The resources copied beside the build, unless a test run points elsewhere.
  setenv("QUORBEL_RESOURCES", QUORBEL_RESOURCE_DIR, 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
