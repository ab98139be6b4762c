// File-manager operations and the application's folders.
#pragma once
#include <functional>
#include <string>

namespace platform {

// True when anything (file, folder, dangling link) exists at the path.
bool pathExists(const std::string &path);
bool isDirectory(const std::string &path);
// Creates the folder and its missing parents; false when it does not exist afterwards.
bool createDirectories(const std::string &path, std::string *error = nullptr);
// Removes a file or a whole tree; false with a message when something stayed.
bool removeAll(const std::string &path, std::string *error = nullptr);
// Copies a file or a whole tree to a destination that must not exist.
bool copyItem(const std::string &source, const std::string &destination, std::string *error = nullptr);
// Copies the entries of a folder into an existing folder.
bool copyInto(const std::string &sourceFolder, const std::string &destinationFolder, std::string *error = nullptr);
// Makes a new folder in parent (made too when missing) named prefix and six random
// characters. Another conversion may remove an emptied parent meanwhile, so a parent that
// vanished is made again. Empty when no folder could be made (why in *error, an errno).
std::string makeUniqueFolder(const std::string &parent, const std::string &prefix, int *error = nullptr);
// Moves a file or a folder to `to` on the same file system only where nothing is there:
// nothing that exists is ever replaced, even by a name taken meanwhile. Where the file
// system cannot rename exclusively, `to` is taken by a second link, or by an empty file or
// folder of ours that the rename then replaces. 0, or an errno (EEXIST or ENOTEMPTY: the
// name is taken; EXDEV: another file system).
int moveNoReplace(const std::string &from, const std::string &to);
// Moves a file or a tree onto a destination that must not exist.
bool moveItem(const std::string &source, const std::string &destination, std::string *error = nullptr);

// Marks a work folder as used by a running conversion for as long as the object lives
// (an advisory lock on the folder, released by the system when the process ends). On a
// file system that takes no locks, the folder records its owner process instead.
class FolderLock {
public:
  explicit FolderLock(const std::string &path);
  ~FolderLock();
  FolderLock(const FolderLock &) = delete;
  FolderLock &operator=(const FolderLock &) = delete;
  bool locked() const { return fd_ >= 0; }
  // The folder's file system takes no locks at all: no clean-up can lock it either, so
  // clean-up removes it only once its recorded owner has ended, and it is as safe to use
  // as a locked one.
  bool lockless() const { return lockless_; }

private:
  int fd_ = -1;
  bool lockless_ = false;
};

// Records this process as the owner of the folder (in a hidden file in it): its host,
// process id and start time.
bool recordFolderOwner(const std::string &folder);
// Whether the process the folder records as its owner has ended: on this host, no process
// of that id, or one started at another time. False without a record, or for another host.
bool folderOwnerEnded(const std::string &folder);

// Removes every folder directly inside parent named as makeUniqueFolder names them with
// prefix, that no FolderLock holds (on a file system without locks: whose recorded owner
// has ended) and that has not changed for graceSeconds (a folder being made is not locked
// yet); then parent itself when that left it empty, unless removeEmptyParent is false.
void removeStaleFolders(const std::string &parent, const std::string &prefix, int graceSeconds = 60,
                        bool removeEmptyParent = true);
// Removes the folder when it is empty; nothing otherwise.
void removeIfEmpty(const std::string &path);

// The folder of the running program.
std::string executableDir();
// The running program's file name without its extension.
std::string executableName();
// The resource folder: $QUORBEL_RESOURCES, else "resources" beside the program (no trailing "/").
std::string resourceDir();
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share (home from $HOME or the password
// database), else the temporary folder.
std::string userDataDir();
// The per-user work folder: userDataDir() + "/" + executableName(). Not created here.
std::string workDir();
// The temporary folder ($TMPDIR or /tmp), no trailing "/".
std::string tempDir();

// Error alerts: the application installs a handler that shows the message on its main thread
// and returns once it was dismissed; without one the message goes to standard error.
using AlertHandler = std::function<void(const std::string &message)>;
void setAlertHandler(AlertHandler handler);
void showErrorAlert(const std::string &message);

}  // namespace platform
