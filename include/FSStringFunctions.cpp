/*
 * Splits "/"-separated paths into folder, title and extension, and finds or claims a free name by
 * trying the name itself and then numbered variants "(1)", "(2)" and so on. The lookup helpers
 * test each candidate with lstat through pathTaken and firstFree. The Move helpers instead try to
 * move the source onto each candidate and go on only while the target is occupied. A candidate
 * that does not fit kRenameBufferSize - 1 bytes ends the search with an empty or null result, and
 * the const char * forms abort on null and copy their result into an owned buffer.
 */
#include "FSStringFunctions.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "FileSystem.h"

namespace {

// Returns at once for a non-null argument; otherwise it prints and aborts, so no caller ever goes
// on with a null pointer.
void requireArg(const void *arg, const char *function, const char *argName) {
  if (arg) return;
  std::fprintf(stderr, "%s: assertion failed: %s != NULL\n", function, argName);
  std::abort();
}

struct PathParts {
  std::string dir;    // up to and including the last "/"
  std::string title;  // file name before its last "."
  std::string ext;    // from the file name's last "." on
};

// Only the part after the last "/" is searched for a dot: "/a/b.tar.gz" gives "/a/", "b.tar",
// ".gz"; "/x.d/file" gives ext ""; ".bashrc" gives title "" and ext ".bashrc".
PathParts splitPath(const std::string &path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    parts.title = name;
  } else {
    parts.title = name.substr(0, dot);
    parts.ext = name.substr(dot);
  }
  return parts;
}

// Anything at the path counts, a dangling symbolic link too. An error other
// than "missing" (an unreadable folder) also reads as free, as the caller
// cannot learn more.
bool pathTaken(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string numberSuffix(unsigned long long n) { return "(" + std::to_string(n) + ")"; }

// Strictly less, so the terminating zero still fits in a kRenameBufferSize-byte buffer.
bool fits(const std::string &s) { return s.size() < kRenameBufferSize; }

// The argument when it is free, else the first free candidate made by
// `make(n)`; nothing when the argument or the free candidate does not fit the
// rename buffer.
template <typename MakeCandidate>
std::optional<std::string> firstFree(const std::string &path, MakeCandidate make) {
  if (!fits(path)) return std::nullopt;
  if (!pathTaken(path)) return path;
  // The loop ends only at a free candidate or at one too long for the buffer.
  for (unsigned long long n = 1;; ++n) {
    std::string candidate = make(n);
    if (!fits(candidate)) return std::nullopt;
    if (!pathTaken(candidate)) return candidate;
  }
}

// The number goes between title and extension: with "out/report.pdf" taken, the first try is
// "out/report(1).pdf".
std::optional<std::string> freeFileName(const std::string &fileName) {
  const PathParts parts = splitPath(fileName);
  return firstFree(fileName, [&](unsigned long long n) {
    return parts.dir + parts.title + numberSuffix(n) + parts.ext;
  });
}

// The number goes after the whole name, so "out/a.b" is followed by "out/a.b(1)".
std::optional<std::string> freePathName(const std::string &fileName) {
  return firstFree(fileName, [&](unsigned long long n) { return fileName + numberSuffix(n); });
}


// Copies size + 1 bytes so that the terminating zero from c_str() comes along.
std::unique_ptr<char[]> toBuffer(const std::string &s) {
  std::unique_ptr<char[]> buf(new char[s.size() + 1]);
  std::memcpy(buf.get(), s.c_str(), s.size() + 1);
  return buf;
}

// The () zero-fills the buffer, so copying only size() bytes still leaves a terminated string,
// because fits() kept size() below kRenameBufferSize; no free name gives nullptr.
std::unique_ptr<char[]> toRenameBuffer(const std::optional<std::string> &s) {
  if (!s) return nullptr;
  std::unique_ptr<char[]> buf(new char[kRenameBufferSize]());
  std::memcpy(buf.get(), s->data(), s->size());
  return buf;
}

}  // namespace

std::string GetFileNameFromFullPath(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetDirFromFullPath(const std::string &path) { return splitPath(path).dir; }

std::string GetTitleFromFullPath(const std::string &path) { return splitPath(path).title; }

std::string GetExtFromFullPath(const std::string &path) { return splitPath(path).ext; }

// An empty string stands for "no free name fits".
std::string RenameFileNameIfExist(const std::string &fileName) {
  return freeFileName(fileName).value_or(std::string());
}

// from is advanced only on success; an empty result leaves it as it was. Example: with from = 0
// and both "a.txt" and "a(1).txt" taken, the result is "a(2).txt" and from becomes 3.
std::string RenameFileNameIfExist(const std::string &fileName, unsigned long long &from) {
  const PathParts parts = splitPath(fileName);
  for (unsigned long long n = from;; ++n) {
    const std::string candidate = n == 0 ? fileName : parts.dir + parts.title + numberSuffix(n) + parts.ext;
    if (!fits(candidate)) return std::string();
    if (!pathTaken(candidate)) {
      from = n + 1;
      return candidate;
    }
  }
}

std::string RenamePathIfExist(const std::string &fileName) {
  return freePathName(fileName).value_or(std::string());
}

std::unique_ptr<char[]> GetFileNameFromFullPath(const char *szPath) {
  requireArg(szPath, "GetFileNameFromFullPath", "szPath");
  return toBuffer(GetFileNameFromFullPath(std::string(szPath)));
}

std::unique_ptr<char[]> GetDirFromFullPath(const char *szPath) {
  requireArg(szPath, "GetDirFromFullPath", "szPath");
  return toBuffer(GetDirFromFullPath(std::string(szPath)));
}

std::unique_ptr<char[]> GetTitleFromFullPath(const char *szPath) {
  requireArg(szPath, "GetTitleFromFullPath", "szPath");
  return toBuffer(GetTitleFromFullPath(std::string(szPath)));
}

std::unique_ptr<char[]> GetExtFromFullPath(const char *szPath) {
  requireArg(szPath, "GetExtFromFullPath", "szPath");
  return toBuffer(GetExtFromFullPath(std::string(szPath)));
}

std::unique_ptr<char[]> RenameFileNameIfExist(const char *szFileName) {
  requireArg(szFileName, "RenameFileNameIfExist", "szFileName");
  return toRenameBuffer(freeFileName(szFileName));
}

std::unique_ptr<char[]> RenamePathIfExist(const char *szFileName) {
  requireArg(szFileName, "RenamePathIfExist", "szFileName");
  return toRenameBuffer(freePathName(szFileName));
}

namespace {

// Takes `to` for `from` when nothing is there: 0, or -1 with errno (EEXIST: taken).
int takeName(const std::string &from, const std::string &to) {
  const int error = platform::moveNoReplace(from, to);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// n = 0 tries the name itself. Only EEXIST and ENOTEMPTY, which report an occupied target, lead to
// the next number; any other error ends the search with errno as takeName left it.
template <typename MakeCandidate>
std::string moveToFree(const std::string &source, const std::string &name, MakeCandidate make) {
  for (unsigned long long n = 0;; ++n) {
    const std::string candidate = n == 0 ? name : make(n);
    // An empty name is reported as ENAMETOOLONG too, so no move is tried onto "".
    if (candidate.empty() || !fits(candidate)) {
      errno = ENAMETOOLONG;
      return std::string();
    }
    if (takeName(source, candidate) == 0) return candidate;
    if (errno != EEXIST && errno != ENOTEMPTY) return std::string();
  }
}

}  // namespace

std::string MoveToFreeFileName(const std::string &source, const std::string &fileName) {
  const PathParts parts = splitPath(fileName);
  return moveToFree(source, fileName, [&](unsigned long long n) {
    return parts.dir + parts.title + numberSuffix(n) + parts.ext;
  });
}

std::string MoveToFreePathName(const std::string &source, const std::string &folderName) {
  return moveToFree(source, folderName, [&](unsigned long long n) { return folderName + numberSuffix(n); });
}
