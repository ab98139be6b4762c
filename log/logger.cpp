#include "logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "FileSystem.h"

namespace {

constexpr int kBufferSize = 1048576;   // the line buffer
constexpr int kMessageLimit = 2047;    // bytes of one message that are kept
constexpr int kLineReserve = 128;      // room for the prefix and the line feed
constexpr int kNameLimit = 256;        // the log file's full name stays below this

enum CycleType { kCycleNone = 0, kCycleMinute = 1, kCycleHour = 2, kCycleDay = 3 };

// One entry of the writer thread's queue: a block of lines, or a new output
// descriptor that replaces the current one once every earlier block is written.
struct QueueItem {
  bool switchFd = false;
  int fd = 2;
  std::string bytes;
};

struct LogControl {
  // Guarded by `control`.
  int type = kCycleDay;
  bool fileSet = false;     // the output is a log file, not standard error
  std::string basePath;
  std::string prefix;
  std::string buffer;       // lines not yet handed to the writer
  struct tm period {};      // local time of the last line (or of the start)
  std::mutex control;

  std::atomic<bool> buffered{false};
  std::thread writer;

  // Guarded by `queueMutex`.
  std::deque<QueueItem> queue;
  bool stop = false;
  std::mutex queueMutex;
  std::condition_variable queueCond;
};

std::atomic<bool> gInitialised{false};
std::unique_ptr<LogControl> gCtl;
std::atomic<int> gThreshold{kLogInfo};

std::mutex gClockMutex;
LogClock gClock;

const char *errorInfo(int err, char *buf, std::size_t size) {
  if (err == 0) return "Unkown error";
  return strerror_r(err, buf, size);
}

void printError(const char *what, const char *path, int err) {
  char info[256];
  if (path)
    std::fprintf(stderr, "%s \"%s\" fail, errno: %d, error info: %s", what, path, err,
                 errorInfo(err, info, sizeof info));
  else
    std::fprintf(stderr, "%s fail, errno: %d, error info: %s", what, err, errorInfo(err, info, sizeof info));
}

void printOpenError(const std::string &path, int err) {
  char info[256];
  std::fprintf(stderr, "open log file \"%s\" to write fail, errno: %d, error info: %s", path.c_str(), err,
               errorInfo(err, info, sizeof info));
}

struct timeval currentTime() {
  {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (gClock) return gClock();
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv;
}

struct tm localTime(time_t seconds) {
  struct tm local {};
  localtime_r(&seconds, &local);
  return local;
}

bool notStarted() {
  if (gInitialised.load()) return false;
  std::fputs("log module may be not init!\n", stderr);
  return true;
}

bool equalsNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'a' && ca <= 'z') ca = char(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = char(cb - 'a' + 'A');
    if (ca != cb) return false;
  }
  return *a == *b;
}

bool startsWithNoCase(const char *s, const char *prefix) {
  std::size_t n = std::strlen(prefix);
  if (std::strlen(s) < n) return false;
  std::string head(s, n);
  return equalsNoCase(head.c_str(), prefix);
}

// Whether two moments lie in different periods of the cycle. The whole date
// takes part, so a gap of exactly one hour, day or year still counts.
bool periodChanged(int type, const struct tm &a, const struct tm &b) {
  if (type == kCycleNone) return false;
  if (a.tm_year != b.tm_year || a.tm_yday != b.tm_yday) return true;
  if (type == kCycleDay) return false;
  if (a.tm_hour != b.tm_hour) return true;
  if (type == kCycleHour) return false;
  return a.tm_min != b.tm_min;
}

std::string periodStamp(int type, const struct tm &t) {
  char stamp[64];
  if (type == kCycleMinute)
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
  else if (type == kCycleHour)
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour);
  else
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return stamp;
}

bool isFolder(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a folder and every missing folder above it (0755). Returns 0, or the
// errno of the first level that could not be made, whose path goes to *failed.
int makeFolders(const std::string &path, std::string *failed) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string level = path.substr(0, end);
    const bool last = end == std::string::npos;
    // An existing level may refuse mkdir for other reasons (a read-only parent); a
    // file in the way is named by the level below it, which cannot be made.
    if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), 0755) != 0) {
      const int err = errno;
      if (!isFolder(level) && (last || err != EEXIST)) {
        *failed = level;
        return err == EEXIST || err == 0 ? ENOTDIR : err;
      }
    }
    if (last) break;
  }
  return 0;
}

int openLogFile(const std::string &path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

std::string logFilePath(const LogControl &ctl) { return ctl.basePath + "/log/" + ctl.prefix + ".log"; }

// Caller holds ctl.control.
void pushBuffer(LogControl &ctl) {
  std::lock_guard<std::mutex> lock(ctl.queueMutex);
  if (!ctl.buffer.empty()) {
    QueueItem item;
    item.bytes = ctl.buffer;
    ctl.queue.push_back(std::move(item));
    ctl.buffer.clear();
  }
  ctl.queueCond.notify_one();
}

// Caller holds ctl.control.
void pushSwitch(LogControl &ctl, int fd) {
  std::lock_guard<std::mutex> lock(ctl.queueMutex);
  QueueItem item;
  item.switchFd = true;
  item.fd = fd;
  ctl.queue.push_back(std::move(item));
  ctl.queueCond.notify_one();
}

// Archives the log file under the stamp of the period that ended and starts a
// fresh one. The lines of that period are queued first; the writer thread
// finishes them on the old descriptor (which follows the renamed file) before
// it switches to the new one. Caller holds ctl.control.
void rotate(LogControl &ctl, const struct tm &ended) {
  pushBuffer(ctl);
  const std::string current = logFilePath(ctl);
  const std::string stem = ctl.basePath + "/log/" + ctl.prefix + "." + periodStamp(ctl.type, ended);
  int err = 0;
  for (unsigned n = 0;; ++n) {
    std::string target = n == 0 ? stem + ".log" : stem + "(" + std::to_string(n) + ").log";
    err = platform::moveNoReplace(current, target);
    if (err != EEXIST) break;
  }
  if (err != 0) {
    printError("rename log file", current.c_str(), err);
    return;
  }
  int fd = openLogFile(current);
  if (fd < 0) {
    printOpenError(current, errno);
    return;
  }
  pushSwitch(ctl, fd);
}

void writeBlock(int fd, const std::string &bytes) {
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  char info[256];
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      std::fprintf(stderr, "file: %s, line: %d, call write fail, errno: %d, error info: %s\n", __FILE__, __LINE__,
                   err, errorInfo(err, info, sizeof info));
      return;
    }
    p += n;
    left -= std::size_t(n);
  }
  if (fd != 2 && ::fsync(fd) != 0) {
    int err = errno;
    std::fprintf(stderr, "file: %s, line: %d, call fsync fail, errno: %d, error info: %s\n", __FILE__, __LINE__, err,
                 errorInfo(err, info, sizeof info));
  }
}

// The writer thread owns the output descriptor: it alone writes to it and
// closes it, so no descriptor is closed while a block for it is queued.
void writerThread(LogControl *ctl) {
  int fd = 2;
  for (;;) {
    QueueItem item;
    {
      std::unique_lock<std::mutex> lock(ctl->queueMutex);
      ctl->queueCond.wait(lock, [ctl] { return !ctl->queue.empty() || ctl->stop; });
      if (ctl->queue.empty()) break;
      item = std::move(ctl->queue.front());
      ctl->queue.pop_front();
    }
    if (item.switchFd) {
      if (fd >= 0 && fd != 2 && fd != item.fd) ::close(fd);
      fd = item.fd;
    } else if (fd >= 0) {
      writeBlock(fd, item.bytes);
    }
  }
  if (fd >= 0 && fd != 2) ::close(fd);
}

// Keeps at most `limit` bytes of s without splitting a UTF-8 sequence; s must
// hold at least limit + 3 readable bytes when len > limit.
std::size_t cutOnCharBoundary(const char *s, std::size_t len, std::size_t limit) {
  if (len <= limit) return len;
  std::size_t n = limit;
  for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++back) --n;
  if ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) return limit;  // not UTF-8: cut at the limit
  return n;
}

const char *baseName(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int log_init() {
  if (gInitialised.load()) {
    std::fputs("logger module has already been init!!\n", stderr);
    return 1;
  }
  std::unique_ptr<LogControl> ctl;
  try {
    ctl.reset(new LogControl);
  } catch (const std::bad_alloc &) {
    char info[256];
    std::fprintf(stderr, "malloc %lu bytes fail, errno: %d, error info: %s", (unsigned long)sizeof(LogControl), ENOMEM,
                 errorInfo(ENOMEM, info, sizeof info));
    return ENOMEM;
  }
  try {
    ctl->buffer.reserve(kBufferSize);
  } catch (const std::bad_alloc &) {
    char info[256];
    std::fprintf(stderr, "malloc %d bytes fail, errno: %d, error info: %s", kBufferSize, ENOMEM,
                 errorInfo(ENOMEM, info, sizeof info));
    return ENOMEM;
  }
  gThreshold.store(kLogInfo);
  ctl->period = localTime(currentTime().tv_sec);
  try {
    ctl->writer = std::thread(writerThread, ctl.get());
  } catch (const std::system_error &e) {
    char info[256];
    int err = e.code().value();
    std::fprintf(stderr, "call pthread_create fail, errno: %d, error info: %s", err, errorInfo(err, info, sizeof info));
    return err ? err : EAGAIN;
  }
  gCtl = std::move(ctl);
  gInitialised.store(true);
  return 0;
}

int log_set_level(const char *name) {
  if (notStarted()) return 1;
  if (!name) {
    std::fputs("log level can not be empty\n", stderr);
    return 1;
  }
  struct Level {
    int number;
    const char *shortName;
    const char *fullName;
  };
  static const Level levels[] = {
      {kLogDebug, "DEBUG", "LOG_DEBUG"},   {kLogInfo, "INFO", "LOG_INFO"},   {kLogNotice, "NOTICE", "LOG_NOTICE"},
      {kLogWarning, "WARN", "LOG_WARNING"}, {kLogErr, "ERR", "LOG_ERR"},      {kLogCrit, "CRIT", "LOG_CRIT"},
      {kLogAlert, "ALERT", "LOG_ALERT"},   {kLogEmerg, "EMERG", "LOG_EMERG"},
  };
  for (const Level &level : levels) {
    if (startsWithNoCase(name, level.shortName) || std::strcmp(name, level.fullName) == 0) {
      gThreshold.store(level.number);
      return 0;
    }
  }
  std::fprintf(stderr, "invalid log level \"%s\"\n", name);
  return 1;
}

int log_set_file(const char *base_path, const char *filename_prefix) {
  if (notStarted()) return 1;
  if (!base_path || !filename_prefix || !*base_path || !*filename_prefix) {
    std::fputs("base_path or filename_prefix can not be empty\n", stderr);
    return 1;
  }
  if (std::strlen(base_path) + std::strlen(filename_prefix) + 9 >= std::size_t(kNameLimit)) {
    std::fprintf(stderr, "full file name of log file can not be longer than %d\n", kNameLimit);
    return 1;
  }
  const std::string base = base_path;
  const std::string prefix = filename_prefix;
  const std::string dir = base + "/log";
  std::string failed;
  if (int err = makeFolders(dir, &failed)) {
    printError("mkdir", failed.c_str(), err);
    return err;
  }
  const std::string path = dir + "/" + prefix + ".log";
  int fd = openLogFile(path);
  int err = fd < 0 ? errno : 0;

  LogControl &ctl = *gCtl;
  std::lock_guard<std::mutex> lock(ctl.control);
  pushBuffer(ctl);  // lines written so far belong to the previous output
  if (fd < 0) {
    printOpenError(path, err);
    ctl.fileSet = false;
    pushSwitch(ctl, 2);
    return err ? err : EACCES;
  }
  ctl.basePath = base;
  ctl.prefix = prefix;
  ctl.fileSet = true;
  pushSwitch(ctl, fd);
  return 0;
}

int log_set_rotate_cycle(const char *name) {
  if (notStarted()) return 1;
  if (!name) {
    std::fputs("log rotate cycle can not be empty\n", stderr);
    return 1;
  }
  int type;
  if (equalsNoCase(name, "D"))
    type = kCycleDay;
  else if (equalsNoCase(name, "H"))
    type = kCycleHour;
  else if (equalsNoCase(name, "M"))
    type = kCycleMinute;
  else if (equalsNoCase(name, "NONE"))
    type = kCycleNone;
  else {
    std::fprintf(stderr, "invalid log rotate cycle \"%s\"\n", name);
    return 1;
  }
  LogControl &ctl = *gCtl;
  std::lock_guard<std::mutex> lock(ctl.control);
  ctl.type = type;
  ctl.period = localTime(currentTime().tv_sec);
  return 0;
}

int log_set_buffered(bool flag) {
  if (notStarted()) return 1;
  gCtl->buffered.store(flag);
  return 0;
}

int log_flush() {
  if (notStarted()) return 1;
  LogControl &ctl = *gCtl;
  std::lock_guard<std::mutex> lock(ctl.control);
  pushBuffer(ctl);
  return 0;
}

int log_write(int level, const char *levelName, bool flushNow, const char *file, const char *function, int line,
              const char *format, ...) {
  if (notStarted()) return 1;
  if (level > gThreshold.load()) return 0;

  // Room beyond the limit shows whether the cut falls inside a character.
  char message[kMessageLimit + 1 + 4];
  message[0] = '\0';
  int fullLength = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    fullLength = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  if (fullLength < 0) {
    fullLength = 0;
    message[0] = '\0';
  }
  std::size_t stored = std::min<std::size_t>(std::strlen(message), std::size_t(fullLength));
  stored = cutOnCharBoundary(message, stored, kMessageLimit);
  if (long(fullLength) + kLineReserve > kBufferSize) {
    std::fprintf(stderr, "file: %s, line: %d, log buff size: %d < log text length: %d ", __FILE__, __LINE__,
                 kBufferSize, fullLength + kLineReserve);
    return 1;
  }

  LogControl &ctl = *gCtl;
  std::lock_guard<std::mutex> lock(ctl.control);
  const struct timeval now = currentTime();
  const struct tm local = localTime(now.tv_sec);

  // A new period: archive the lines of the old one before this line is added.
  if (periodChanged(ctl.type, ctl.period, local) && ctl.fileSet) rotate(ctl, ctl.period);
  ctl.period = local;

  char head[512];
  const char *fileBase = baseName(file ? file : "");
  const char *fn = function ? function : "";
  const char *lv = levelName ? levelName : "";
  int headLength = std::snprintf(head, sizeof head, "[%04d-%02d-%02d %02d:%02d:%02d:%03ld] [tid=%d] [%s::%s:%d] %s - ",
                                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                 local.tm_sec, long(now.tv_usec / 1000), int(::getpid()), fileBase, fn, line, lv);
  std::string text;
  if (headLength >= int(sizeof head)) {
    text.resize(std::size_t(headLength) + 1);
    std::snprintf(&text[0], text.size(), "[%04d-%02d-%02d %02d:%02d:%02d:%03ld] [tid=%d] [%s::%s:%d] %s - ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  long(now.tv_usec / 1000), int(::getpid()), fileBase, fn, line, lv);
    text.resize(std::size_t(headLength));
  } else if (headLength > 0) {
    text.assign(head, std::size_t(headLength));
  }
  text.append(message, stored);
  text.push_back('\n');
  if (text.size() > std::size_t(kBufferSize)) {
    std::fprintf(stderr, "file: %s, line: %d, log buff size: %d < log text length: %d ", __FILE__, __LINE__,
                 kBufferSize, int(text.size()));
    return 1;
  }

  if (ctl.buffer.size() + text.size() > std::size_t(kBufferSize)) pushBuffer(ctl);
  ctl.buffer += text;
  if (!ctl.buffered.load() || flushNow) pushBuffer(ctl);
  return 0;
}

void log_close() {
  if (!gInitialised.load()) return;
  gInitialised.store(false);
  LogControl &ctl = *gCtl;
  {
    std::lock_guard<std::mutex> lock(ctl.control);
    pushBuffer(ctl);
    std::lock_guard<std::mutex> queueLock(ctl.queueMutex);
    ctl.stop = true;
    ctl.queueCond.notify_one();
  }
  // The writer drains the queue, closes its descriptor and ends.
  if (ctl.writer.joinable()) ctl.writer.join();
  gCtl.reset();
}

void log_set_clock(LogClock clock) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gClock = std::move(clock);
}
