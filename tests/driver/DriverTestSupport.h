/*
 * Helpers for the driver tests: they fill conversion parameters with wide-character paths, list a
 * folder's entries, and build a one-page PDF whose lines each use a TrueType font of their own.
 * faceLinesPdf numbers its extra objects from testsupport::firstExtraObject(1) in the order it
 * pushes them, and its font references rely on that order.
 */
#pragma once
#include <dirent.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "TestSupport.h"
#include "TextConvert.h"

// The field must hold 1024 wide characters: at most 1023 are copied, then a terminator, so a
// 2000-character path keeps only its first 1023.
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
  // A folder that cannot be opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

// A line of text in a TrueType face of its own (WinAnsi, no widths): its resource name,
// base font and descriptor flags.
struct FaceLine {
  std::string resource, baseFont;
  int flags;
  std::string text;
};

// A page of the lines, 12 pt each, from 100 pt down in steps of 30 pt.
inline std::string faceLinesPdf(const std::vector<FaceLine> &lines) {
  std::string content, fonts;
  const int first = testsupport::firstExtraObject(1);
  std::vector<std::string> objects;
  double baseline = 100;
  for (const FaceLine &f : lines) {
    // Baselines count from the top, and PDF y counts from the bottom of a 792 pt page, so the
    // first line sits at y 692 and the second at 662.
    content += "BT /" + f.resource + " 12 Tf 72 " + std::to_string(792 - baseline) + " Td (" + f.text + ") Tj ET\n";
    baseline += 30;
    // Each line adds two objects, so line i's font is first+2i and its descriptor first+2i+1,
    // matching the reference written into the font.
    const int font = first + static_cast<int>(objects.size());
    fonts += " /" + f.resource + " " + std::to_string(font) + " 0 R";
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + f.baseFont +
                      " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(font + 1) + " 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /FontName /" + f.baseFont + " /Flags " + std::to_string(f.flags) +
                      " /FontBBox [0 -210 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700"
                      " /StemV 80 >>");
  }
  testsupport::TestPage page;
  page.content = content;
  page.resources = "<< /Font <<" + fonts + " >> >>";
  return testsupport::buildPdf({page}, objects);
}
