/*
 * Wraps the POSIX calls that write output files so that each failed open, write, read, close or
 * fsync is both returned and noted on a thread-local record. The record keeps only the first
 * failure since clearWriteFailures, while a separate counter grows with every failure. That
 * counter lets a WriteCheck made before a step tell whether that step failed. writeBytes,
 * writeNewFile and copyFileChecked remove the file they created when a later step fails.
 */
#include "CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// One record per thread, so a failure on one thread never fails a conversion running on another.
thread_local WriteFailure failure;
// Counts every noted failure, first or not, and is never reset; WriteCheck compares two readings
// of it.
thread_local unsigned long long failureCount = 0;

// write may take fewer bytes than asked, so the loop resumes where it stopped and retries after a
// signal. A zero-byte write is treated as EIO so the loop cannot spin forever.
bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes and closes fd; on failure removes path and notes it.
bool finishFile(int fd, const char *data, size_t size, const std::string &path) {
  bool ok = writeAll(fd, data, size);
  // errno is read before close, which may overwrite it.
  int error = ok ? 0 : errno;
  // A close error counts only when every write went well, so the first cause is the one noted.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return true;
  ::unlink(path.c_str());
  noteWriteFailure(path, error);
  return false;
}

bool syncOne(const std::string &path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    noteWriteFailure(path, errno);
    return false;
  }
  bool ok = ::fsync(fd) == 0;
  // Some file systems cannot flush a folder; its files were flushed one by one.
  if (!ok && folder && (errno == EINVAL || errno == EROFS)) ok = true;
  const int error = errno;
  ::close(fd);
  if (!ok) noteWriteFailure(path, error);
  return ok;
}

}  // namespace

std::string WriteFailure::reason() const {
  if (error != 0) return std::strerror(error);
  return message;
}

void noteWriteFailure(const std::string &path, int error) {
  ++failureCount;
  // The count grows first, so WriteCheck sees this failure even though the record keeps an earlier
  // one.
  if (failure.failed()) return;
  failure.path = path;
  // An error of 0 is stored as EIO so failed() still reports it.
  failure.error = error != 0 ? error : EIO;
}

void noteWriteFailure(const std::string &path, const std::string &message) {
  ++failureCount;
  if (failure.failed()) return;
  failure.path = path;
  failure.message = message.empty() ? std::string("the write failed") : message;
}

WriteFailure firstWriteFailure() { return failure; }

// failureCount is left alone, so a WriteCheck created before the clear still sees failures made
// after it.
void clearWriteFailures() { failure = WriteFailure(); }

WriteCheck::WriteCheck() : start_(failureCount) {}

bool WriteCheck::failed() const { return failureCount != start_; }

bool writeBytes(const std::string &bytes, const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    noteWriteFailure(path, errno);
    return false;
  }
  return finishFile(fd, bytes.data(), bytes.size(), path);
}

NewFileResult writeNewFile(const std::string &bytes, const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A name already in use is not a failure of this write: nothing is noted and the existing file
    // is left untouched.
    if (errno == EEXIST) return NewFileResult::NameTaken;
    noteWriteFailure(path, errno);
    return NewFileResult::Failed;
  }
  return finishFile(fd, bytes.data(), bytes.size(), path) ? NewFileResult::Written : NewFileResult::Failed;
}

bool copyFileChecked(const std::string &source, const std::string &destination) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    const int error = errno;
    noteWriteFailure(source, error);
    // errno is restored after noting, which may change it, so the caller reads the open's own
    // error.
    errno = error;
    return false;
  }
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int error = errno;
    noteWriteFailure(destination, error);
    ::close(in);
    errno = error;
    return false;
  }
  // Copies in 64 KiB chunks.
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  int error = 0;
  std::string failedPath = destination;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      error = errno;
      // A read error is noted on the source; a write or close error is noted on the destination.
      failedPath = source;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      error = errno;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return true;
  ::unlink(destination.c_str());
  noteWriteFailure(failedPath, error);
  errno = error;
  return false;
}

bool syncToDisk(const std::string &path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    noteWriteFailure(path, errno);
    return false;
  }
  // lstat does not follow links, so a link, device or other non-regular entry is not flushed and
  // counts as success.
  if (!S_ISDIR(st.st_mode)) return S_ISREG(st.st_mode) ? syncOne(path, false) : true;
  // A tree of hundreds of files: one flush of its file system costs a fraction of one
  // flush a file, and reports a write of any of them that could not be stored.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    noteWriteFailure(path, errno);
    return false;
  }
  const bool ok = ::syncfs(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) noteWriteFailure(path, error);
  return ok;
}

bool syncFolderEntries(const std::string &folder) { return syncOne(folder, true); }

}  // namespace platform
