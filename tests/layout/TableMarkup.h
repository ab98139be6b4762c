// Where each writer's output holds a table and what marks each of its cells, for tests
// that look for one table in every format.
#pragma once

#include <string>

#include "../xlsx/XlsxTestSupport.h"
#include "ExportWordParam.h"
#include "TestSupport.h"

namespace tablemarkup {

struct Format {
  int format;
  const char *outName;
  const char *part;  // of the package, or the file beside the output; empty: the output
  const char *cell;  // once per cell
};

inline const Format kFormats[] = {
    {kFormatWord, "out.doc", "", "\\cell\n"},
    {kFormatHtml, "out.html", "out_html/page1.html", "<td "},
    {kFormatPowerPoint, "out.pptx", "ppt/slides/slide1.xml", "<a:tc>"},
    {kFormatExcel, "out.xlsx", "xl/worksheets/sheet1.xml", "<c r="},
};

// The text that holds the table: the package's part, the file beside the output (in
// folder), or the output itself.
inline std::string text(const Format &f, const std::string &output, const std::string &folder) {
  if (f.format == kFormatPowerPoint || f.format == kFormatExcel) return xlsxtest::part(output, f.part);
  return *f.part == '\0' ? testsupport::readFile(output) : testsupport::readFile(folder + "/" + f.part);
}

}  // namespace tablemarkup
