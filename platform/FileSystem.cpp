/*
 * Provides the POSIX file-system operations: existence tests, folder creation and removal,
 * recursive copies that send each regular file through copyFileChecked, moves that avoid replacing
 * an existing name, and the per-user and resource locations. Scratch folders are named by
 * makeUniqueFolder and guarded by FolderLock's flock while in use. removeStaleFolders sweeps them
 * later, taking a folder only when it can lock it; on file systems without locks it waits until
 * the owner record shows the owning process has ended. Error alerts go to a handler installed
 * under a mutex, or to stderr.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "CheckedFile.h"

namespace fs = std::filesystem;

namespace platform {

// lstat counts a dangling symbolic link as existing; an empty path never exists.
bool pathExists(const std::string &path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// stat follows links, so a link to a folder counts as a folder here.
bool isDirectory(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static void setError(std::string *error, const std::string &what, const std::error_code &ec) {
  if (error) *error = what + ": " + ec.message();
}


bool createDirectories(const std::string &path, std::string *error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Success is judged by the result, not by ec: an existing folder counts as success, a file in
  // the way does not.
  if (isDirectory(path)) return true;
  setError(error, "Could not create the folder \"" + path + "\"", ec);
  return false;
}

bool removeAll(const std::string &path, std::string *error) {
  std::error_code ec;
  fs::remove_all(path, ec);
  // Success needs both no reported error and nothing left at the path.
  if (!ec && !pathExists(path)) return true;
  setError(error, "Could not remove \"" + path + "\"", ec);
  return false;
}

// Copies source to destination, folders with their contents and links as links, every file
// with its writes checked (libstdc++ reports a short copy as an input/output error, which
// hides why it fell short). A destination folder may exist only when intoExisting. The
// first failure is noted; its errno is returned (0 when all was copied).
static int copyTree(const std::string &source, const std::string &destination, bool intoExisting) {
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) {
    const int error = errno;
    noteWriteFailure(source, error);
    return error;
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(destination.c_str(), 0777) != 0 && !(intoExisting && errno == EEXIST && isDirectory(destination))) {
      const int error = errno;
      noteWriteFailure(destination, error);
      return error;
    }
    // The names are gathered and the directory closed before recursing, so a deep tree does not
    // hold one open directory per level.
    std::vector<std::string> names;
    DIR *dir = opendir(source.c_str());
    if (!dir) {
      const int error = errno;
      noteWriteFailure(source, error);
      return error;
    }
    while (const dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // Children are copied with intoExisting false, so only the top folder may already exist; the
    // first failing child stops the copy.
    for (const std::string &name : names)
      if (const int error = copyTree(source + "/" + name, destination + "/" + name, false)) return error;
    return 0;
  }
  if (S_ISLNK(st.st_mode)) {
    // A link's st_size is its target length. Where that is 0, a PATH_MAX buffer is used instead,
    // and the extra byte is never passed to readlink.
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(source.c_str(), target.data(), target.size() - 1);
    if (n < 0 || symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), destination.c_str()) != 0) {
      const int error = errno;
      noteWriteFailure(n < 0 ? source : destination, error);
      return error;
    }
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    noteWriteFailure(source, ENOTSUP);
    return ENOTSUP;
  }
  // copyFileChecked needs a free destination and removes a partial copy. An errno of 0 is returned
  // as EIO so the caller still sees a failure.
  return copyFileChecked(source, destination) ? 0 : (errno != 0 ? errno : EIO);
}

bool copyItem(const std::string &source, const std::string &destination, std::string *error) {
  // The copy is refused before it starts, so nothing that exists is merged into or overwritten.
  if (pathExists(destination)) {
    if (error) *error = "\"" + destination + "\" already exists";
    noteWriteFailure(destination, EEXIST);
    return false;
  }
  const int failure = copyTree(source, destination, false);
  if (failure == 0) return true;
  setError(error, "Could not copy \"" + source + "\" to \"" + destination + "\"",
           std::error_code(failure, std::generic_category()));
  return false;
}

bool copyInto(const std::string &sourceFolder, const std::string &destinationFolder, std::string *error) {
  if (!isDirectory(sourceFolder) || !isDirectory(destinationFolder)) {
    if (error) *error = "Could not copy \"" + sourceFolder + "\" into \"" + destinationFolder + "\"";
    // The path noted is the source when it is not a folder, and otherwise the destination.
    noteWriteFailure(isDirectory(sourceFolder) ? destinationFolder : sourceFolder, ENOENT);
    return false;
  }
  // Only the destination folder itself may exist; a source entry whose name already exists inside
  // it fails the copy.
  const int failure = copyTree(sourceFolder, destinationFolder, true);
  if (failure == 0) return true;
  setError(error, "Could not copy \"" + sourceFolder + "\" into \"" + destinationFolder + "\"",
           std::error_code(failure, std::generic_category()));
  return false;
}

std::string makeUniqueFolder(const std::string &parent, const std::string &prefix, int *error) {
  int failure = ENOENT;
  // Retried only on ENOENT, because the parent can vanish between createDirectories and mkdtemp,
  // for instance when removeStaleFolders removes it once it is empty. Any other error, or five
  // misses, returns an empty string and puts the errno in *error.
  for (int attempt = 0; attempt < 5; ++attempt) {
    createDirectories(parent);
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder with owner-only permissions.
    if (mkdtemp(pattern.data())) return pattern;
    failure = errno;
    if (failure != ENOENT) break;
  }
  if (error) *error = failure;
  return std::string();
}

int moveNoReplace(const std::string &from, const std::string &to) {
#ifdef SYS_renameat2
  // Atomic where kernel and file system support it: the call fails with EEXIST when to exists.
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
  const int err = errno;
#else
  const int err = ENOSYS;
#endif
  // Only an unsupported no-replace rename falls back; any other error, such as EEXIST, is returned
  // as final.
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  if (isDirectory(from)) {
    // The name is taken by an empty folder of ours, which the rename then replaces.
    if (mkdir(to.c_str(), 0700) != 0) return errno;
    // A folder renamed onto an empty folder replaces it; when the rename fails the placeholder is
    // removed.
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    rmdir(to.c_str());
    return error;
  }
  // A second link is made only where no name exists yet.
  if (link(from.c_str(), to.c_str()) == 0) {
    // The file now has both names, and dropping the old one completes the move.
    unlink(from.c_str());
    return 0;
  }
  // A taken name, a move across file systems or a missing source is final; any other link error
  // leads to the placeholder path below.
  if (errno == EEXIST || errno == EXDEV || errno == ENOENT) return errno;
  // No hard links here: the name is taken by an empty file of ours, then replaced.
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  // The empty placeholder, created with O_EXCL, holds the name; rename then replaces it, and the
  // placeholder is removed when the rename fails.
  if (rename(from.c_str(), to.c_str()) == 0) return 0;
  const int error = errno;
  unlink(to.c_str());
  return error;
}

bool moveItem(const std::string &source, const std::string &destination, std::string *error) {
  std::error_code ec;
  if (pathExists(destination)) {
    if (error) *error = "\"" + destination + "\" already exists";
    return false;
  }
  // Every rename failure, not only one across file systems, falls back to copy-then-remove; a
  // failed copy returns false and leaves the source in place.
  fs::rename(source, destination, ec);
  if (!ec) return true;
  // Across file systems: copy, then remove the source.
  if (!copyItem(source, destination, error)) return false;
  // The removal of the source is not checked: the move counts as done once the copy is complete.
  removeAll(source);
  return true;
}

namespace {

// Name of the owner record written into a folder when flock is not available.
const char kOwnerRecord[] = ".quorbel-owner";

// Whether flock failed because the file system takes no locks at all.
bool locksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

std::string hostName() {
  char name[256] = {0};
  // The buffer is zeroed and one byte is held back, so a truncated name stays terminated.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// The start time of a process (clock ticks after boot), empty when there is none.
std::string processStart(long pid) {
  // A reused pid gets a different start time, so pid and start time together identify one process.
  FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return std::string();
  char line[1024];
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = '\0';
  // The name in parentheses may hold anything; the fields after it are numbers, the
  // start time the 20th of them.
  const char *p = std::strrchr(line, ')');
  if (!p) return std::string();
  std::string field;
  // k counts spaces after ')'. The first space comes before the state field, so the 20th comes
  // before the 20th field after the name.
  for (int k = 0; k < 20 && p; ++k) {
    p = std::strchr(p + 1, ' ');
    if (p && k == 19) field.assign(p + 1, std::strcspn(p + 1, " \n"));
  }
  return field;
}

}  // namespace

bool recordFolderOwner(const std::string &folder) {
  // Three lines: host, pid and start time; the start time is empty when /proc cannot be read.
  const std::string record =
      hostName() + "\n" + std::to_string(static_cast<long>(getpid())) + "\n" + processStart(getpid()) + "\n";
  FILE *f = std::fopen((folder + "/" + kOwnerRecord).c_str(), "w");
  if (!f) return false;
  const bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  // The file is closed in every case, and success needs both the write and the close to work.
  return std::fclose(f) == 0 && written;
}

bool folderOwnerEnded(const std::string &folder) {
  FILE *f = std::fopen((folder + "/" + kOwnerRecord).c_str(), "r");
  if (!f) return false;
  char host[256] = {0}, start[64] = {0};
  long pid = 0;
  // An empty start-time line leaves fscanf with only two fields, so such a record never reports
  // its owner as ended.
  const bool read = std::fscanf(f, "%255[^\n]\n%ld\n%63s", host, &pid, start) == 3;
  std::fclose(f);
  // With no record, another host or a bad pid the owner cannot be checked here, so it is treated
  // as still running.
  if (!read || pid <= 0 || host != hostName()) return false;
  // A process that has ended gives an empty start time and a reused pid gives another one; either
  // differs from the recorded value.
  return processStart(pid) != start;
}

FolderLock::FolderLock(const std::string &path) {
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The lock lasts as long as fd_ stays open, until the destructor closes it. A failed lock closes
  // the descriptor at once.
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    lockless_ = locksUnsupported(errno);
    close(fd_);
    fd_ = -1;
    // Without locks, the owner record lets removeStaleFolders tell later whether this process
    // still runs.
    if (lockless_) recordFolderOwner(path);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

void removeStaleFolders(const std::string &parent, const std::string &prefix, int graceSeconds,
                        bool removeEmptyParent) {
  DIR *dir = opendir(parent.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Only names made of the prefix plus six characters are considered.
    if (name != "." && name != ".." && name.compare(0, prefix.size(), prefix) == 0 &&
        name.size() == prefix.size() + 6)  // as makeUniqueFolder names them
      names.push_back(name);
  }
  closedir(dir);
  if (names.empty()) return;
  const time_t now = time(nullptr);
  bool removed = false;
  for (const std::string &name : names) {
    const std::string path = parent + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // Folders modified within the last graceSeconds are kept, whatever their lock state.
    if (now - st.st_mtime < graceSeconds) continue;
    // Taken only when no running conversion holds it; where no locks are taken, only
    // once the conversion that made it has ended.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    // A flock that cannot be taken means a FolderLock still guards the folder. The lock taken here
    // is held during the removal and released by close.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || (locksUnsupported(errno) && folderOwnerEnded(path)))
      removed |= removeAll(path);
    close(fd);
  }
  // The parent is removed only when this sweep removed something and the caller asked for it.
  if (removed && removeEmptyParent) removeIfEmpty(parent);
}

void removeIfEmpty(const std::string &path) {
  if (!path.empty()) rmdir(path.c_str());  // fails, harmlessly, unless empty
}

static std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

std::string executableDir() {
  std::string p = executablePath();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string executableName() {
  std::string p = executablePath();
  size_t slash = p.rfind('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.rfind('.');
  // dot > 0 keeps a name that begins with its only dot whole; "tool.bin" becomes "tool".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string("Quorbel") : name;
}

static std::string withoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string resourceDir() {
  if (const char *env = getenv("QUORBEL_RESOURCES"); env && *env) return withoutTrailingSlash(env);
  return executableDir() + "/resources";
}

std::string tempDir() {
  if (const char *env = getenv("TMPDIR"); env && *env) return withoutTrailingSlash(env);
  return "/tmp";
}

static std::string homeDir() {
  // Only an absolute HOME is used; otherwise the password database entry of the real user is
  // tried.
  if (const char *home = getenv("HOME"); home && *home == '/') return withoutTrailingSlash(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit, and 16384 bytes is used then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd *found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return withoutTrailingSlash(found->pw_dir);
  return std::string();
}

std::string userDataDir() {
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require; with no home
  // folder the data goes to the temp folder.
  if (const char *env = getenv("XDG_DATA_HOME"); env && *env == '/') return withoutTrailingSlash(env);
  const std::string home = homeDir();
  if (!home.empty()) return home + "/.local/share";
  return tempDir();
}

std::string workDir() { return userDataDir() + "/" + executableName(); }

static std::mutex alertMutex;
static AlertHandler alertHandler;

void setAlertHandler(AlertHandler handler) {
  std::lock_guard<std::mutex> lock(alertMutex);
  alertHandler = std::move(handler);
}

void showErrorAlert(const std::string &message) {
  AlertHandler handler;
  {
    std::lock_guard<std::mutex> lock(alertMutex);
    // The handler is copied under the lock and called after the lock is released. A slow handler
    // therefore does not block setAlertHandler, and a handler may call setAlertHandler itself.
    handler = alertHandler;
  }
  if (handler)
    handler(message);
  else
    fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace platform
