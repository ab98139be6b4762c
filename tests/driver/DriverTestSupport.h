#pragma once
#include <dirent.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "TextConvert.h"

inline void setWidePath(wchar_t *field, const std::string &utf8) {
  std::wstring w = Utf8ToWide(utf8);
  size_t n = std::min<size_t>(w.size(), 1023);
  wmemcpy(field, w.data(), n);
  field[n] = L'\0';
}

inline EXP_WORD_PARAM makeParam(const std::string &src, const std::string &dst, int format,
                                const std::string &range = "") {
  EXP_WORD_PARAM p;
  setWidePath(p.wszSrcPath, src);
  setWidePath(p.wszDstPath, dst);
  p.nFormat = format;
  p.strRange = range;
  return p;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}
