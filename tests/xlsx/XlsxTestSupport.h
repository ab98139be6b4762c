// Helpers of the Excel writer tests: page models built in code, a private work
// and resource folder, and reading parts back out of a written workbook.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "TestSupport.h"
#include "TextConvert.h"
#include "ZQPdf.h"

namespace xlsxtest {

// Points the work folder into a fresh temporary folder and the resources to
// resourceDir (the built resources by default) while it lives.
class WriterEnvironment {
public:
  explicit WriterEnvironment(const std::string &resourceDir = testsupport::resourceDir()) {
    save("XDG_DATA_HOME", oldData_, hadData_);
    save("QUORBEL_RESOURCES", oldResources_, hadResources_);
    setenv("XDG_DATA_HOME", temp_.file("data").c_str(), 1);
    setenv("QUORBEL_RESOURCES", resourceDir.c_str(), 1);
  }
  ~WriterEnvironment() {
    restore("XDG_DATA_HOME", oldData_, hadData_);
    restore("QUORBEL_RESOURCES", oldResources_, hadResources_);
  }
  std::string file(const std::string &name) const { return temp_.file(name); }

private:
  static void save(const char *name, std::string &value, bool &had) {
    const char *v = getenv(name);
    had = v != nullptr;
    if (v) value = v;
  }
  static void restore(const char *name, const std::string &value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  testsupport::TempDir temp_;
  std::string oldData_, oldResources_;
  bool hadData_ = false, hadResources_ = false;
};

inline std::string capture(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// The content of one part of a package ("" when absent).
// unzip reads member names as wildcards: "[" must be escaped.
inline std::string memberPattern(const std::string &name) {
  std::string out;
  for (char c : name) {
    if (c == '[' || c == ']' || c == '*' || c == '?') out += '\\';
    out += c;
  }
  return out;
}

inline std::string part(const std::string &package, const std::string &name) {
  return capture("unzip -p '" + package + "' '" + memberPattern(name) + "' 2>/dev/null");
}

// The part names of a package, one per entry.
inline std::vector<std::string> partNames(const std::string &package) {
  std::vector<std::string> names;
  const std::string listing = capture("unzip -Z1 '" + package + "' 2>/dev/null");
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    if (end > start) names.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

inline int countOf(const std::string &text, const std::string &needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The text between the first occurrence of open and the next close (both excluded).
inline std::string between(const std::string &text, const std::string &open, const std::string &close) {
  const size_t a = text.find(open);
  if (a == std::string::npos) return std::string();
  const size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return std::string();
  return text.substr(a + open.size(), b - a - open.size());
}

// The first element of that name, start tag to end tag ("" when absent).
inline std::string element(const std::string &text, const std::string &name) {
  const size_t a = text.find("<" + name);
  const std::string close = "</" + name + ">";
  const size_t b = text.find(close, a);
  if (a == std::string::npos || b == std::string::npos) return std::string();
  return text.substr(a, b + close.size() - a);
}

struct TextSpec {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string font = "Arial";
  int size = 10;
  int color = 0;
};

inline ZQPdfText *newText(const TextSpec &pageDesc) {
  auto *t = new ZQPdfText;
  t->text = pageDesc.text;
  t->wideText = Utf8ToWide(pageDesc.text);
  t->xMin = pageDesc.xMin;
  t->xMax = pageDesc.xMax;
  t->yMin = pageDesc.yMin;
  t->yMax = pageDesc.yMax;
  t->baseline = pageDesc.yMax - 2;
  t->fontName = pageDesc.font;
  t->fontSize = pageDesc.size;
  t->color = pageDesc.color;
  return t;
}

inline ZQPdfPage *addPage(ZQPdf &doc, double width = 612, double height = 792) {
  auto *page = new ZQPdfPage;
  page->owner = &doc;
  page->width = width;
  page->height = height;
  doc.pages.push_back(page);
  return page;
}

// A flow text of the page (grid mode).
inline ZQPdfText *addText(ZQPdfPage &page, const TextSpec &pageDesc) {
  ZQPdfText *t = newText(pageDesc);
  page.texts.push_back(t);
  return t;
}

struct CellSpec {
  int row = 1, column = 1;
  double x0 = 0, y0 = 0, x1 = 72, y1 = 13;
  std::vector<TextSpec> texts;
  int columnSpan = 1, rowSpan = 1;
  bool mergeFirst = false, mergeNext = false;
  bool hasFill = false;
  int fillColor = 0;
};

// A table of the page; the cells' texts are owned by the page's tableTexts.
inline ZQPdfTable &addTable(ZQPdfPage &page, const std::vector<CellSpec> &cells) {
  ZQPdfTable table;
  for (const CellSpec &pageDesc : cells) {
    ZQPdfTableCell cell;
    cell.row = pageDesc.row;
    cell.column = pageDesc.column;
    cell.x0 = pageDesc.x0;
    cell.y0 = pageDesc.y0;
    cell.x1 = pageDesc.x1;
    cell.y1 = pageDesc.y1;
    cell.width = pageDesc.x1 - pageDesc.x0;
    cell.height = pageDesc.y1 - pageDesc.y0;
    cell.columnSpan = pageDesc.columnSpan;
    cell.rowSpan = pageDesc.rowSpan;
    cell.mergeFirst = pageDesc.mergeFirst;
    cell.mergeNext = pageDesc.mergeNext;
    cell.hasFill = pageDesc.hasFill;
    cell.fillColor = pageDesc.fillColor;
    for (const TextSpec &t : pageDesc.texts) {
      ZQPdfText *text = newText(t);
      text->inTable = true;
      page.tableTexts.push_back(text);
      cell.texts.push_back(text);
    }
    table.cells.push_back(cell);
  }
  page.tables.push_back(table);
  return page.tables.back();
}

inline void setOutput(EXP_WORD_PARAM &param, const std::string &path) {
  const std::wstring wide = Utf8ToWide(path);
  wide.copy(param.wszDstPath, sizeof param.wszDstPath / sizeof(wchar_t) - 1);
}

}  // namespace xlsxtest
