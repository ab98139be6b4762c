#include "MyLog.h"

#include "logger.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex gSaveMutex;  // serialises whole saveMyLog calls
std::mutex gDirMutex;
std::string gWorkDirOverride;

std::string homeDir() {
  const char *home = std::getenv("HOME");
  if (home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? std::size_t(size) : 16384);
  struct passwd pw;
  struct passwd *found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return std::string();
}

std::string baseDataDir() {
  const char *xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  std::string home = homeDir();
  if (!home.empty()) return home + "/.local/share";
  const char *tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

std::string myLogExecutableName() {
  std::string path;
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) path.assign(buf.data(), std::size_t(n));
  else path = program_invocation_name;
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string myLogWorkDir() {
  {
    std::lock_guard<std::mutex> lock(gDirMutex);
    if (!gWorkDirOverride.empty()) return gWorkDirOverride;
  }
  return baseDataDir() + "/" + myLogExecutableName();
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
