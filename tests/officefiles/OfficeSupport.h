// Helpers of the Office file tests: conversions through the driver and
// running the checking programs.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "ExportWord.h"
#include "ExportWordParam.h"
#include "TestSupport.h"
#include "TextConvert.h"

namespace officetest {

inline void setWidePath(wchar_t *field, size_t size, const std::string &utf8) {
  const std::wstring w = Utf8ToWide(utf8);
  const size_t n = std::min(w.size(), size - 1);
  wmemcpy(field, w.data(), n);
  field[n] = L'\0';
}

// Converts src into dst with the driver; excelMode 0 is one sheet per table.
inline int convert(const std::string &src, const std::string &dst, int format, int excelMode = 0) {
  EXP_WORD_PARAM p;
  setWidePath(p.wszSrcPath, sizeof p.wszSrcPath / sizeof(wchar_t), src);
  setWidePath(p.wszDstPath, sizeof p.wszDstPath / sizeof(wchar_t), dst);
  p.nFormat = format;
  p.nExcelFormat = excelMode;
  ExportWord ew;
  return ew.DllExportWord(&p);
}

// Runs a shell command; its standard output and exit status.
inline int run(const std::string &command, std::string *output = nullptr) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const std::string &path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Fails the test (never skips) when a program the set-up installs is missing.
inline ::testing::AssertionResult haveProgram(const std::string &name) {
  if (run("command -v " + name + " >/dev/null 2>&1") == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " is not installed (scripts/setup.sh installs it)";
}

// Points the work folder (logs, package work folders) into a folder of the
// test while it lives.
class WorkFolderScope {
public:
  explicit WorkFolderScope(const std::string &dir) {
    const char *old = std::getenv("XDG_DATA_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  ~WorkFolderScope() {
    if (had_) setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  WorkFolderScope(const WorkFolderScope &) = delete;
  WorkFolderScope &operator=(const WorkFolderScope &) = delete;

private:
  std::string old_;
  bool had_ = false;
};

}  // namespace officetest
