#include "MyLog.h"

#include "FileSystem.h"
#include "logger.h"

#include <mutex>

namespace {

std::mutex gSaveMutex;  // serialises whole saveMyLog calls
std::mutex gDirMutex;
std::string gWorkDirOverride;

}  // namespace

std::string myLogExecutableName() { return platform::executableName(); }

std::string myLogWorkDir() {
  {
    std::lock_guard<std::mutex> lock(gDirMutex);
    if (!gWorkDirOverride.empty()) return gWorkDirOverride;
  }
  return platform::workDir();
}

void setMyLogWorkDir(const std::string &dir) {
  std::lock_guard<std::mutex> lock(gDirMutex);
  gWorkDirOverride = dir;
}

int saveMyLog(const std::string &message) {
  std::lock_guard<std::mutex> lock(gSaveMutex);
  // A module that cannot start (or is in use elsewhere) costs the line, never
  // the process.
  if (log_init() != 0) return 1;
  log_set_level("INFO");
  log_set_buffered(true);
  log_set_rotate_cycle("D");
  const std::string base = myLogWorkDir();
  const std::string prefix = myLogExecutableName();
  // On failure the module keeps standard error as its output.
  log_set_file(base.c_str(), prefix.c_str());
  log_write(kLogInfo, "INFO", false, __FILE__, "saveMyLog", __LINE__, "%s", message.c_str());
  log_close();
  return 1;
}
