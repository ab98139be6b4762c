// Path-name helpers: split a path into folder, file name, title and extension,
// and find a free name for an output file or folder.
//
// Paths are UTF-8 byte strings with "/" as the only separator.
//   folder part  everything up to and including the last "/" ("" without one)
//   file name    everything after the last "/" (the whole path without one)
//   title        the file name up to, not including, its last "."
//   extension    from the file name's last "." to its end, "." included
//                ("" when the file name holds no ".")
//
// Ownership: every function returns a fresh value that the caller owns.
// The `const char *` forms keep the C-style calling convention and return a
// std::unique_ptr<char[]> holding a terminated string (use .get()); it frees
// itself. The std::string forms return a std::string.
//
// A null `const char *` argument is a programming error: the function prints
// its name and the argument's name on standard error and aborts.
//
// All functions are reentrant and may be called from any thread. The test for
// a free name and the caller's later creation of the file are not atomic; the
// Move... helpers take a name and fill it in one step, so that two processes
// never get the same one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Size of the buffer that the renaming helpers return; a result holds at most
// kRenameBufferSize - 1 bytes.
constexpr std::size_t kRenameBufferSize = 1024;

std::unique_ptr<char[]> GetFileNameFromFullPath(const char *szPath);
std::unique_ptr<char[]> GetDirFromFullPath(const char *szPath);
std::unique_ptr<char[]> GetTitleFromFullPath(const char *szPath);
std::unique_ptr<char[]> GetExtFromFullPath(const char *szPath);

// A path at which nothing exists: the argument itself, else folder part +
// title + "(n)" + extension for the first n = 1, 2, ... that is free.
// Anything at a path counts as taken, a folder or a dangling symbolic link
// too. Result: a zero-filled buffer of kRenameBufferSize bytes, or nullptr when
// the argument or the free name would not fit in kRenameBufferSize - 1 bytes
// (a shortened name is never returned). Creates nothing.
std::unique_ptr<char[]> RenameFileNameIfExist(const char *szFileName);

// As RenameFileNameIfExist, but the candidates are the argument followed by
// "(n)" (used for folders).
std::unique_ptr<char[]> RenamePathIfExist(const char *szFileName);

std::string GetFileNameFromFullPath(const std::string &path);
std::string GetDirFromFullPath(const std::string &path);
std::string GetTitleFromFullPath(const std::string &path);
std::string GetExtFromFullPath(const std::string &path);
// Empty when no free name fits in kRenameBufferSize - 1 bytes.
std::string RenameFileNameIfExist(const std::string &fileName);
std::string RenamePathIfExist(const std::string &fileName);
// As RenameFileNameIfExist, but only the numbers from `from` on are tried (0 stands
// for the argument itself); `from` is then set past the number taken. For a folder
// that only gains files, each call takes up where the last left off.
std::string RenameFileNameIfExist(const std::string &fileName, unsigned long long &from);

// Puts a finished file (MoveToFreeFileName) or folder (MoveToFreePathName) in
// place under the first free name of RenameFileNameIfExist (RenamePathIfExist for
// folders), taking the name and filling it in one step: nothing that exists is
// replaced, and the item appears whole or not at all. The source must be on the
// same file system as the name. Returns the name taken; empty, with errno set,
// when none could be (ENAMETOOLONG when no free name fits).
std::string MoveToFreeFileName(const std::string &source, const std::string &fileName);
std::string MoveToFreePathName(const std::string &source, const std::string &folderName);
