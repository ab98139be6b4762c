// Output files written with every step checked, and the record of the writes that failed.
//
// A conversion writes many files through many helpers, some of which cannot pass a
// failure back to it. Every helper here notes a failure on the record of the thread it
// runs on; the conversion clears the record when it starts and reads it when it ends, so
// a write anywhere in it that fell short fails it, whatever the caller of that write
// made of the result.
#pragma once
#include <string>

namespace platform {

// The first failed write since the record was cleared: the path and the system's error
// number, or a message of its own where no error number tells what happened.
struct WriteFailure {
  std::string path;
  int error = 0;
  std::string message;

  bool failed() const { return error != 0 || !message.empty(); }
  // The system's own sentence for the error ("No space left on device"), else the message.
  std::string reason() const;
};

// Notes a failure on this thread's record (only the first since the last clear is kept).
void noteWriteFailure(const std::string &path, int error);
void noteWriteFailure(const std::string &path, const std::string &message);
WriteFailure firstWriteFailure();
void clearWriteFailures();

// Tells whether a failure was noted on this thread while it lived (cleared or not).
class WriteCheck {
public:
  WriteCheck();
  bool failed() const;

private:
  unsigned long long start_;
};

// Writes the bytes as the whole content of the file at path (created, or emptied when
// it exists), every write and the close checked. On failure: false, the file removed
// and the failure noted.
bool writeBytes(const std::string &bytes, const std::string &path);

// As writeBytes, but the name is taken only when nothing exists there (O_EXCL). An
// existing name is not a failure: it gives NameTaken and notes nothing.
enum class NewFileResult { Written, NameTaken, Failed };
NewFileResult writeNewFile(const std::string &bytes, const std::string &path);

// Copies a regular file to a destination where nothing exists yet; checked and noted
// like writeBytes (a failed copy leaves no destination, and errno tells why).
bool copyFileChecked(const std::string &source, const std::string &destination);

// Flushes what was written to the file, or to every file and folder of the tree (the
// tree's whole file system then), to the disk: a write the system took but could not
// store shows up here. Noted on failure.
bool syncToDisk(const std::string &path);
// Flushes the folder's own entries (the names in it) to the disk. Noted on failure.
bool syncFolderEntries(const std::string &folder);

}  // namespace platform
