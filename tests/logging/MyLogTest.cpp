#include "MyLog.h"

#include "logger.h"

#include "TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::size_t threadCount() {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)e;
    ++n;
  }
  return n;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class MyLogTest : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  void TearDown() override { setMyLogWorkDir(""); }
  std::string logPath() const { return dir.path() + "/log/" + myLogExecutableName() + ".log"; }
};

TEST_F(MyLogTest, WritesOneLinePerCallAndLeavesNoThread) {
  setMyLogWorkDir(dir.path());
  const std::size_t before = threadCount();
  EXPECT_EQ(saveMyLog("app load finished"), 1);
  EXPECT_EQ(saveMyLog("rate 100%d %s \xE4\xB8\xAD"), 1);
  EXPECT_EQ(threadCount(), before);

  EXPECT_EQ(myLogExecutableName(), "test_logging");
  const auto written = lines(testsupport::readFile(logPath()));
  ASSERT_EQ(written.size(), 2u);
  const std::regex format("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] \\[tid=" + std::to_string(getpid()) +
                          "\\] \\[MyLog\\.cpp::saveMyLog:\\d+\\] INFO - (.*)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(written[0], m, format)) << written[0];
  EXPECT_EQ(m[1], "app load finished");
  ASSERT_TRUE(std::regex_match(written[1], m, format)) << written[1];
  EXPECT_EQ(m[1], "rate 100%d %s \xE4\xB8\xAD");
}

TEST_F(MyLogTest, CallsFromSeveralThreadsFollowEachOther) {
  setMyLogWorkDir(dir.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 10; ++i) saveMyLog("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(lines(testsupport::readFile(logPath())).size(), 40u);
}

TEST_F(MyLogTest, UnusableLogFolderKeepsProcessAndUsesStandardError) {
  testsupport::writeFile(dir.file("plain"), "");
  setMyLogWorkDir(dir.file("plain"));  // a file, so "<it>/log" cannot be made
  testing::internal::CaptureStderr();
  EXPECT_EQ(saveMyLog("app load finished"), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mkdir"), std::string::npos);
  EXPECT_NE(err.find("INFO - app load finished\n"), std::string::npos);

  // The module was stopped properly: the next call with a good folder works.
  setMyLogWorkDir(dir.path());
  saveMyLog("recovered");
  EXPECT_EQ(lines(testsupport::readFile(logPath())).size(), 1u);
}

TEST_F(MyLogTest, FirstLineOfAFreshAccountMakesTheWholeWorkFolder) {
  // Neither the data folder nor the application's folder in it exists yet.
  const std::string work = dir.path() + "/home/.local/share/test_logging";
  setMyLogWorkDir(work);
  testing::internal::CaptureStderr();
  EXPECT_EQ(saveMyLog("skipped page 3"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const auto written = lines(testsupport::readFile(work + "/log/" + myLogExecutableName() + ".log"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("INFO - skipped page 3"), std::string::npos);
}

TEST_F(MyLogTest, ModuleInUseElsewhereIsLeftAlone) {
  setMyLogWorkDir(dir.path());
  ASSERT_EQ(log_init(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(saveMyLog("skipped"), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(log_set_level("INFO"), 0);  // still started: saveMyLog did not stop it
  log_close();
}

struct EnvGuard {
  std::string name;
  bool had;
  std::string value;
  explicit EnvGuard(const char *n) : name(n) {
    const char *v = std::getenv(n);
    had = v != nullptr;
    if (v) value = v;
  }
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), value.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(MyLogWorkDir, FollowsXdgDataLocation) {
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(myLogWorkDir(), "/data/xdg/test_logging");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(myLogWorkDir(), "/home/someone/.local/share/test_logging");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(myLogWorkDir(), "/home/someone/.local/share/test_logging");
  setMyLogWorkDir("/elsewhere");
  EXPECT_EQ(myLogWorkDir(), "/elsewhere");
  setMyLogWorkDir("");
}

}  // namespace
