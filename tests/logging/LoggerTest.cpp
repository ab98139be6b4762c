/*
 * Tests a logging module through its C-style calls, with the time taken from a clock injected by
 * log_set_clock so that stamps and rotation points are fixed. The fixture's clock returns the
 * member now, which tests move between writes to cross hour, day or minute periods. Each test
 * follows the order log_init, then the setters, then writes, then log_close, and reads the files
 * back only after the close. TearDown closes the module and clears the clock, so every test can
 * call log_init afresh.
 */
#include "logger.h"

#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds a timeval from local calendar fields through mktime; tm_isdst = -1 lets mktime choose
// daylight saving itself, so the fields read back unchanged in the local stamp of a log line.
struct timeval localMoment(int year, int month, int day, int hour, int minute, int second, long usec = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  struct timeval tv;
  tv.tv_sec = mktime(&t);
  tv.tv_usec = usec;
  return tv;
}

// getline stops at the end, so text ending in a newline gives no empty last entry.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Counts this process's open descriptors on Linux; the iterator's own descriptor is counted at
// every measurement alike, so before-and-after counts compare fairly.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// The message part of a log line.
std::string messageOf(const std::string &line) {
  // Text after the first " - ", or empty without one; on a whole file it keeps the trailing
  // newline, as in "first\n".
  std::size_t pos = line.find(" - ");
  return pos == std::string::npos ? std::string() : line.substr(pos + 3);
}

// umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class LoggerTest : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  // 42123 microseconds show as the milliseconds "042" in the line stamp.
  struct timeval now = localMoment(2026, 12, 13, 14, 5, 9, 42123);

  void SetUp() override {
    // The lambda captures this, not a copy of now, so each later change of now is seen by the next
    // write.
    log_set_clock([this] { return now; });
  }
  void TearDown() override {
    log_close();
    log_set_clock(nullptr);
  }
  // Starts the module on <dir>/log/<prefix>.log, unbuffered.
  void start(const char *cycle, const char *prefix = "app") {
    ASSERT_EQ(log_init(), 0);
    ASSERT_EQ(log_set_file(dir.path().c_str(), prefix), 0);
    ASSERT_EQ(log_set_rotate_cycle(cycle), 0);
  }
  std::string logFile(const std::string &name) const { return dir.path() + "/log/" + name; }
  // Passing the message through "%s" keeps any percent signs in it from being read as a format.
  int write(const char *message, int level = kLogInfo) {
    return log_write(level, "INFO", false, "/src/Widget.cpp", "run", 7, "%s", message);
  }
};

TEST_F(LoggerTest, LineFormatAndMessageNeverUsedAsFormat) {
  start("NONE");
  // The expected line keeps only the base name of the source path, "Widget.cpp", and fills the tid
  // field with the process id.
  EXPECT_EQ(log_write(kLogInfo, "INFO", false, "/home/dev/src/Widget.cpp", "doWork", 77, "loaded %d %s", 3, "files"),
            0);
  // A message with "%d %s", given as an argument, comes out literally.
  EXPECT_EQ(log_write(kLogWarning, "WARN", false, "plain.cpp", "f", 1, "%s", "rate 100%d %s"), 0);
  log_close();
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(testsupport::readFile(logFile("app.log")),
            "[2026-12-13 14:05:09:042] [tid=" + pid + "] [Widget.cpp::doWork:77] INFO - loaded 3 files\n"
            "[2026-12-13 14:05:09:042] [tid=" + pid + "] [plain.cpp::f:1] WARN - rate 100%d %s\n");
}

TEST_F(LoggerTest, LevelNamesSetThreshold) {
  struct LevelCase {
    const char *name;
    int threshold;  // -1: refused, the threshold stays INFO
  };
  const LevelCase cases[] = {
      {"warning", kLogWarning}, {"LOG_WARNING", kLogWarning}, {"LOG_WARN", -1},      {"information", kLogInfo},
      {"ERROR", kLogErr},       {"debug", kLogDebug},         {"emerg", kLogEmerg},  {"log_info", -1},
      {"", -1},                 {"WAR", -1},                  {"LOG_CRIT", kLogCrit},
  };
  int round = 0;
  for (const LevelCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new prefix each round gives a fresh file, since the module is restarted every round.
    const std::string prefix = "level" + std::to_string(round++);
    start("NONE", prefix.c_str());
    EXPECT_EQ(log_set_level(c.name), c.threshold < 0 ? 1 : 0);
    // Writes one line at each level 0 to 7, the level's digit as its message; the joined messages
    // must be the digits from 0 up to the threshold, so a lower level number is more severe.
    for (int level = 0; level <= 7; ++level) EXPECT_EQ(write(std::to_string(level).c_str(), level), 0);
    log_close();
    const int expected = c.threshold < 0 ? kLogInfo : c.threshold;
    std::string written;
    for (const std::string &line : lines(testsupport::readFile(logFile(prefix + ".log")))) written += messageOf(line);
    std::string wanted;
    for (int level = 0; level <= expected; ++level) wanted += std::to_string(level);
    EXPECT_EQ(written, wanted);
  }
  // The last round closed the module, so it is started again before the null name is tried.
  ASSERT_EQ(log_init(), 0);
  EXPECT_EQ(log_set_level(nullptr), 1);
}

TEST_F(LoggerTest, RotateCycleNames) {
  ASSERT_EQ(log_init(), 0);
  // Only single letters (either case) and "none" (either case) are accepted; whole words, an empty
  // name and a trailing space are refused.
  const std::pair<const char *, int> cases[] = {{"d", 0},   {"D", 0},   {"h", 0},    {"M", 0},   {"none", 0},
                                                {"NONE", 0}, {"DAY", 1}, {"Hour", 1}, {"", 1},    {"m ", 1}};
  for (const auto &c : cases) EXPECT_EQ(log_set_rotate_cycle(c.first), c.second) << c.first;
  EXPECT_EQ(log_set_rotate_cycle(nullptr), 1);
}

TEST_F(LoggerTest, CallsOutsideStartedModuleAreRefused) {
  // Before log_init every call returns 1 and writes a note to standard error; a second log_init is
  // refused until log_close.
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_set_level("INFO"), 1);
  EXPECT_EQ(log_set_file(dir.path().c_str(), "app"), 1);
  EXPECT_EQ(log_set_rotate_cycle("D"), 1);
  EXPECT_EQ(log_set_buffered(true), 1);
  EXPECT_EQ(log_flush(), 1);
  EXPECT_EQ(write("x"), 1);
  log_close();  // harmless
  ASSERT_EQ(log_init(), 0);
  EXPECT_EQ(log_init(), 1);
  log_close();
  ASSERT_EQ(log_init(), 0);  // can start again
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("log module may be not init!\n"), std::string::npos);
  EXPECT_NE(err.find("logger module has already been init!!\n"), std::string::npos);
}

TEST_F(LoggerTest, FileNameArgumentsChecked) {
  ASSERT_EQ(log_init(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_set_file("", "app"), 1);
  EXPECT_EQ(log_set_file(dir.path().c_str(), nullptr), 1);
  // base + prefix + 9 must stay below 256
  const std::string base(120, 'b');
  EXPECT_EQ(log_set_file(base.c_str(), std::string(127, 'p').c_str()), 1);
  testing::internal::GetCapturedStderr();
  // Makes the path length plus 9 exactly 255, the largest total accepted.
  const std::string prefix(255 - 9 - dir.path().size(), 'p');
  EXPECT_EQ(log_set_file(dir.path().c_str(), prefix.c_str()), 0);
}

// Rotation: a line of a new period moves the file to an archive named after
// the period that ended; the new line starts a fresh file.
TEST_F(LoggerTest, RotationArchivesEndedPeriod) {
  struct RotationCase {
    const char *cycle;
    struct timeval first, second;
    const char *archive;  // "" when no rotation happens
  };
  const RotationCase cases[] = {
      {"H", localMoment(2026, 12, 13, 10, 59, 30), localMoment(2026, 12, 13, 11, 0, 1), "app.20261213-10.log"},
      {"H", localMoment(2026, 12, 13, 10, 1, 0), localMoment(2026, 12, 13, 10, 59, 59), ""},
      // Over midnight the date is the one of the hour that ended.
      {"H", localMoment(2026, 12, 31, 23, 59, 0), localMoment(2027, 1, 1, 0, 0, 0), "app.20261231-23.log"},
      {"D", localMoment(2026, 1, 31, 12, 0, 0), localMoment(2026, 2, 1, 0, 0, 1), "app.20260131.log"},
      // Same day of the year, one year on.
      {"D", localMoment(2026, 3, 1, 9, 0, 0), localMoment(2027, 3, 1, 9, 0, 0), "app.20260301.log"},
      {"M", localMoment(2026, 12, 13, 10, 5, 10), localMoment(2026, 12, 13, 10, 6, 0), "app.20261213-1005.log"},
      // The same minute value an hour later is another period.
      {"M", localMoment(2026, 12, 13, 10, 5, 10), localMoment(2026, 12, 13, 11, 5, 10), "app.20261213-1005.log"},
      {"NONE", localMoment(2026, 12, 13, 10, 5, 10), localMoment(2026, 12, 14, 11, 5, 10), ""},
  };
  // Measured once before all cases, so a descriptor leaked in any case shows in the final check.
  const std::size_t descriptors = openDescriptors();
  for (const RotationCase &c : cases) {
    // Each case has its own folder so that archives of earlier cases are not counted.
    testsupport::TempDir local;
    SCOPED_TRACE(std::string(c.cycle) + " " + c.archive);
    now = c.first;
    ASSERT_EQ(log_init(), 0);
    // Here the cycle is set before the file, the reverse of start().
    ASSERT_EQ(log_set_rotate_cycle(c.cycle), 0);
    ASSERT_EQ(log_set_file(local.path().c_str(), "app"), 0);
    write("first");
    now = c.second;
    write("second");
    log_close();
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(local.path() + "/log"))
      names.push_back(e.path().filename().string());
    const std::string current = testsupport::readFile(local.path() + "/log/app.log");
    // A non-empty archive name means the case expects a rotation.
    if (*c.archive) {
      EXPECT_EQ(names.size(), 2u);
      EXPECT_EQ(lines(testsupport::readFile(local.path() + "/log/" + c.archive)).size(), 1u);
      EXPECT_NE(testsupport::readFile(local.path() + "/log/" + c.archive).find("first"), std::string::npos);
      ASSERT_EQ(lines(current).size(), 1u);
      EXPECT_EQ(messageOf(lines(current)[0]), "second");
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"app.log"});
      EXPECT_EQ(lines(current).size(), 2u);
    }
  }
  EXPECT_EQ(openDescriptors(), descriptors);  // every replaced file was closed
}

TEST_F(LoggerTest, RotationNeverReplacesExistingArchive) {
  now = localMoment(2026, 12, 13, 10, 59, 0);
  start("H");
  // Both plain and "(1)" archive names are taken, so the ended hour goes to the first free number,
  // "(2)".
  testsupport::writeFile(logFile("app.20261213-10.log"), "old\n");
  testsupport::writeFile(logFile("app.20261213-10(1).log"), "older\n");
  write("first");
  now = localMoment(2026, 12, 13, 11, 0, 0);
  write("second");
  log_close();
  EXPECT_EQ(testsupport::readFile(logFile("app.20261213-10.log")), "old\n");
  EXPECT_EQ(testsupport::readFile(logFile("app.20261213-10(1).log")), "older\n");
  EXPECT_EQ(messageOf(testsupport::readFile(logFile("app.20261213-10(2).log"))), "first\n");
  EXPECT_EQ(messageOf(testsupport::readFile(logFile("app.log"))), "second\n");
}

// Many threads write while the clock runs through several minutes: every
// line must land, each in the file of its own minute. A descriptor closed
// while its blocks were still queued would lose lines.
TEST_F(LoggerTest, ConcurrentWritesAcrossRotations) {
  // Each read of this clock moves it 7 seconds; if each of the 600 lines reads it once, they span
  // 4200 seconds, about 70 minutes, which is why more than 10 archives are expected.
  std::atomic<long> seconds{localMoment(2026, 12, 13, 10, 0, 0).tv_sec};
  log_set_clock([&seconds] {
    struct timeval tv;
    tv.tv_sec = seconds.fetch_add(7);
    tv.tv_usec = 0;
    return tv;
  });
  const std::size_t descriptors = openDescriptors();
  start("M");
  ASSERT_EQ(log_set_buffered(true), 0);  // lines of an ending minute may still sit in the buffer
  constexpr int kThreads = 4, kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Every third line asks for a flush, mixing flushed and buffered lines around each
        // rotation.
        const bool flush = i % 3 == 0;
        log_write(kLogInfo, "INFO", flush, "w.cpp", "worker", t, "t%d-%d", t, i);
      }
    });
  for (auto &th : threads) th.join();
  log_close();

  std::map<std::string, int> perLine;
  int total = 0, archives = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir.path() + "/log")) {
    const std::string name = e.path().filename().string();
    const auto fileLines = lines(testsupport::readFile(e.path().string()));
    ASSERT_FALSE(fileLines.empty()) << name;
    // "[2026-12-13 10:05:..." -> the minute "1005" must match the archive's stamp.
    const std::string minute = fileLines[0].substr(12, 2) + fileLines[0].substr(15, 2);
    for (const std::string &line : fileLines) {
      // Characters 12-13 and 15-16 of "[2026-12-13 10:05" are the hour "10" and minute "05".
      EXPECT_EQ(line.substr(12, 2) + line.substr(15, 2), minute) << name;
      ++perLine[messageOf(line)];
      ++total;
    }
    // app.log is the file still open at close; all others are archives named by their minute.
    if (name != "app.log") {
      ++archives;
      EXPECT_EQ(name, "app.20261213-" + minute + ".log");
    }
  }
  EXPECT_EQ(total, kThreads * kLines);
  // Every message "t<thread>-<index>" is distinct, so fewer keys than total lines would mean a
  // line was written twice.
  EXPECT_EQ(perLine.size(), std::size_t(kThreads * kLines));  // no line twice
  EXPECT_GT(archives, 10);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(LoggerTest, LongMessagesCutOnCharacterBoundary) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct CutCase {
    std::string message;
    std::string stored;
  };
  // Messages are cut to at most 2047 bytes and never inside a UTF-8 character: 2046 'a' plus the
  // two-byte "\xC3\xA9" would end at byte 2048, so it is dropped, while 2044 plus the three-byte
  // euro ends at exactly 2047 and is kept.
  const CutCase cases[] = {
      {std::string(3000, 'a'), std::string(2047, 'a')},
      {std::string(2047, 'a'), std::string(2047, 'a')},
      {std::string(2046, 'a') + "\xC3\xA9" + "bbb", std::string(2046, 'a')},
      {std::string(2045, 'a') + euro + "b", std::string(2045, 'a')},
      {std::string(2044, 'a') + euro + "b", std::string(2044, 'a') + euro},
      {std::string(2045, 'a') + "\xF0\x9F\x98\x80", std::string(2045, 'a')},
  };
  start("NONE");
  for (const CutCase &c : cases) EXPECT_EQ(write(c.message.c_str()), 0);
  log_close();
  const auto written = lines(testsupport::readFile(logFile("app.log")));
  ASSERT_EQ(written.size(), std::size(cases));
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(messageOf(written[i]), cases[i].stored) << i;
}

TEST_F(LoggerTest, LineLargerThanBufferRefused) {
  start("NONE");
  // 1048476 bytes of message; the reported length 1048604 is 128 bytes more, the rest of the line
  // around the message, and exceeds the 1048576-byte buffer.
  const std::string huge(1048576 - 100, 'x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(write(huge.c_str()), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("log buff size: 1048576 < log text length: 1048604"),
            std::string::npos);
  // A refused line leaves the module usable, so the file ends with just this one line.
  EXPECT_EQ(write("small"), 0);
  log_close();
  EXPECT_EQ(lines(testsupport::readFile(logFile("app.log"))).size(), 1u);
}

// Waits for the writer thread to have written the text. The limit only ends the wait for
// a writer that never writes it: it says nothing of the writer's pace.
bool waitForText(const std::string &path, const std::string &text) {
  // Polls every millisecond; the writer thread writes on its own, so the file is read until the
  // text shows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (testsupport::readFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST_F(LoggerTest, BufferedLinesWaitForFlushOrClose) {
  start("NONE");
  ASSERT_EQ(log_set_buffered(true), 0);
  write("kept");
  ASSERT_EQ(log_flush(), 0);
  EXPECT_TRUE(waitForText(logFile("app.log"), "kept"));
  write("later");
  // The flushing write also pushes out "later", still buffered before it, so the two appear in
  // order.
  log_write(kLogInfo, "INFO", true, "f.cpp", "fn", 1, "%s", "urgent");
  EXPECT_TRUE(waitForText(logFile("app.log"), "urgent"));
  write("at close");
  // "at close" reaches the file only through log_close, as nothing flushes it before.
  log_close();
  const auto written = lines(testsupport::readFile(logFile("app.log")));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(messageOf(written[1]), "later");
  EXPECT_EQ(messageOf(written[3]), "at close");
}

// A fresh account has no data folder yet: every missing level of the base path is made.
TEST_F(LoggerTest, MissingParentsOfTheLogFolderAreMade) {
  struct FolderCase {
    const char *base;  // under the test folder
    const char *made;  // the log folder, as made
  } cases[] = {
      {"/data/Quorbel", "/data/Quorbel/log"},
      {"/home/.local/share/Quorbel/", "/home/.local/share/Quorbel/log"},
      {"//deep//a/b/c", "/deep/a/b/c/log"},
  };
  for (const FolderCase &c : cases) {
    SCOPED_TRACE(c.base);
    // The case path is appended to the test folder; doubled and trailing slashes are dropped in
    // the folder actually made.
    const std::string base = dir.path() + c.base;
    ASSERT_EQ(log_init(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(log_set_file(base.c_str(), "app"), 0);
    write("first line of the run");
    log_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string made = dir.path() + c.made;
    EXPECT_EQ(messageOf(testsupport::readFile(made + "/app.log")), "first line of the run\n");
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    // The folder is made with mode 0755 less the process umask.
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~currentUmask());
  }
  // A level that is a file stops it, and names the folder that could not be made.
  testsupport::writeFile(dir.file("file"), "");
  const std::string blocked = dir.file("file") + "/inner/more";
  ASSERT_EQ(log_init(), 0);
  testing::internal::CaptureStderr();
  // The error number itself is returned, and the message names ".../file/inner", the first level
  // that could not be made.
  EXPECT_EQ(log_set_file(blocked.c_str(), "app"), ENOTDIR);
  log_close();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mkdir \"" + dir.file("file") + "/inner\" fail, errno: " +
                                                        std::to_string(ENOTDIR)),
            std::string::npos);
}

TEST_F(LoggerTest, UnopenableFileFallsBackToStandardError) {
  // The base path is a regular file: the log folder cannot be made.
  testsupport::writeFile(dir.file("plain"), "");
  ASSERT_EQ(log_init(), 0);
  testing::internal::CaptureStderr();
  // A folder that cannot be made returns nonzero, but the module stays started and sends lines to
  // standard error.
  EXPECT_NE(log_set_file(dir.file("plain").c_str(), "app"), 0);
  now = localMoment(2026, 12, 13, 10, 0, 0);
  write("to stderr");
  // A day later would rotate a file, yet with none open both lines go to standard error.
  now = localMoment(2026, 12, 14, 10, 0, 0);  // no rotation without a file
  write("next day");
  log_close();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mkdir \"" + dir.file("plain") + "/log\" fail"), std::string::npos);
  EXPECT_NE(err.find("INFO - to stderr\n"), std::string::npos);
  EXPECT_NE(err.find("INFO - next day\n"), std::string::npos);

  // The log file itself cannot be opened: a folder of that name.
  testsupport::TempDir other;
  ASSERT_EQ(mkdir((other.path() + "/log").c_str(), 0755), 0);
  // A folder named app.log makes opening the log file fail while its folder exists.
  ASSERT_EQ(mkdir((other.path() + "/log/app.log").c_str(), 0755), 0);
  ASSERT_EQ(log_init(), 0);
  testing::internal::CaptureStderr();
  EXPECT_NE(log_set_file(other.path().c_str(), "app"), 0);
  write("still here");
  log_close();
  const std::string err2 = testing::internal::GetCapturedStderr();
  EXPECT_NE(err2.find("open log file \"" + other.path() + "/log/app.log\" to write fail"), std::string::npos);
  EXPECT_NE(err2.find("INFO - still here\n"), std::string::npos);
}

}  // namespace
