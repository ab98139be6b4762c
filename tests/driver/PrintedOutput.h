// Converted documents as their users see them: LibreOffice prints Word and PowerPoint, Chromium
// prints HTML.
#pragma once
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace printout {

struct Format {
  const char *name;
  int format;
  const char *extension;
};
inline const Format kFormats[] = {
    {"Word", kFormatWord, ".doc"}, {"PowerPoint", kFormatPowerPoint, ".pptx"}, {"HTML", kFormatHtml, ""}};

// Converts pdf and prints the result as its reader shows it (LibreOffice prints Word and
// PowerPoint, Chromium prints HTML); the printed file's path, empty where the conversion failed.
inline std::string convertAndPrint(const std::string &pdf, const Format &f, testsupport::TempDir &dir) {
  ExportWord driver;
  EXP_WORD_PARAM param = makeParam(pdf, dir.file(std::string("out") + f.extension), f.format);
  if (driver.DllExportWord(&param) != 1) {
    ADD_FAILURE() << driver.failureReason();
    return std::string();
  }
  const std::string written = driver.outputWritten();
  const std::string printed = dir.file(std::string(f.name) + ".pdf");
  if (f.format == kFormatHtml) {
    testsupport::capture("/usr/bin/python3 '" + testsupport::corpusPath("../tools/print_html.py") + "' '" + pdf +
                         "' '" + written + "' '" + printed + "' 2>&1");
  } else {
    const std::string folder = dir.file(std::string("print-") + f.name);
    testsupport::capture("soffice -env:UserInstallation=file://" + dir.file("profile") +
                         " --headless --convert-to pdf --outdir '" + folder + "' '" + written + "' 2>&1");
    const std::string name = written.substr(written.rfind('/') + 1);
    std::rename((folder + "/" + name.substr(0, name.rfind('.')) + ".pdf").c_str(), printed.c_str());
  }
  return printed;
}

// The page's face is one the interpreter reports missing.
struct Quiet {
  Quiet() { pdfcore::setErrQuiet(true); }
  ~Quiet() { pdfcore::setErrQuiet(false); }
};

inline testing::AssertionResult toolsInstalled() {
  testing::AssertionResult programs = testsupport::installed({"soffice", "chromium", "pdftoppm", "pdftotext"});
  if (!programs) return programs;
  testing::AssertionResult writer = testsupport::officeInstalled("writer");
  if (!writer) return writer;
  return testsupport::officeInstalled("impress");
}

// Pixels darker than middle grey on the first page of pdf drawn at 72 dpi; -1 when it
// cannot be drawn.
inline long darkPixels(const std::string &pdf, testsupport::TempDir &dir) {
  const std::string prefix = dir.file("dark");
  testsupport::capture("pdftoppm -r 72 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>&1");
  const std::string pgm = testsupport::readFile(prefix + ".pgm");
  std::remove((prefix + ".pgm").c_str());
  // "P5 width height maxval" and one byte a pixel.
  int width = 0, height = 0, maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255 ||
      width <= 0 || height <= 0 || pgm.size() < static_cast<size_t>(used) + 1 + static_cast<size_t>(width) * height)
    return -1;
  long dark = 0;
  for (size_t i = static_cast<size_t>(used) + 1; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128;
  return dark;
}

// rule_fidelity.py's figures for the first page of a printed output: the share of its rules'
// length the PDF has (placed) and of the PDF's it draws (kept); -1 where it gave none
// (output says why).
struct RuleShares {
  double placed = -1, kept = -1;
};
inline RuleShares ruleShares(const std::string &pdf, const std::string &printed, std::string &output) {
  output = testsupport::capture("/usr/bin/python3 '" + testsupport::corpusPath("../tools/rule_fidelity.py") + "' '" +
                                pdf + "' '" + printed + "' 2>&1");
  RuleShares s;
  const size_t at = output.find("page 1: rules placed ");
  if (at != std::string::npos) std::sscanf(output.c_str() + at, "page 1: rules placed %lf", &s.placed);
  const size_t kept = output.find("; kept ", at == std::string::npos ? 0 : at);
  if (kept != std::string::npos) std::sscanf(output.c_str() + kept, "; kept %lf", &s.kept);
  return s;
}

// A character's origin on a page, points from its top left.
struct Origin {
  double x = NAN, y = NAN;
};

// A character printed on a page: its origin, points from the page's top left, and its size.
struct PrintedChar {
  std::string text;  // UTF-8
  double x = NAN, y = NAN, size = NAN;
};

// The characters on the first page of pdf, in pdfminer's order.
inline std::vector<PrintedChar> firstPageChars(const std::string &pdf) {
  std::istringstream out(testsupport::capture("/usr/bin/python3 '" + std::string(QUORBEL_TEST_DIR) +
                                              "/common/char_origins.py' '" + pdf + "' 2>&1"));
  std::vector<PrintedChar> found;
  int pages = 0;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("page ", 0) == 0 && ++pages > 1) break;
    std::istringstream fields(line);
    PrintedChar c;
    int upright = 0;
    if (fields >> c.x >> c.y >> upright >> c.text >> c.size) found.push_back(c);
  }
  return found;
}

// The origin of the first of each character on the first page of pdf (pdfminer).
inline std::map<char, Origin> firstOrigins(const std::string &pdf) {
  std::istringstream out(testsupport::capture("/usr/bin/python3 '" + std::string(QUORBEL_TEST_DIR) +
                                              "/common/char_origins.py' '" + pdf + "' 2>&1"));
  std::map<char, Origin> origins;
  int pages = 0;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("page ", 0) == 0 && ++pages > 1) break;
    double x, y;
    int upright;
    char c[8] = {};
    if (std::sscanf(line.c_str(), "%lf %lf %d %7s", &x, &y, &upright, c) == 4 && c[0] && !c[1] && !origins.count(c[0]))
      origins[c[0]] = {x, y};
  }
  return origins;
}

}  // namespace printout
