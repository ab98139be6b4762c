/*
 * Shared test helpers cover several jobs: paths under build-configured directories, finding
 * programs on PATH and reporting missing ones as gtest failures, and file I/O. buildPdf assembles
 * PDFs from TestPage records, and word boxes are read back by running pdftotext and a Python
 * script. buildPdf numbers objects in a fixed way: catalog 1, page tree 2, then each page and its
 * content stream as a pair, then the extra objects. Callers must therefore number their extra
 * objects after the pages. TempDir makes a unique directory and deletes it, with its contents,
 * when destroyed.
 */
#include "TestSupport.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string corpusPath(const std::string &relative) { return std::string(QUORBEL_CORPUS_DIR) + "/" + relative; }
std::string testPath(const std::string &relative) { return std::string(QUORBEL_TEST_DIR) + "/" + relative; }
std::string resourceDir() { return QUORBEL_RESOURCE_DIR; }

// Walks PATH entry by entry and returns the first executable match. It falls back to /usr/bin:/bin
// when PATH is unset and returns an empty string when nothing is found.
std::string findProgram(const std::string &name) {
  const char *path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // Empty PATH entries, including a trailing colon, are skipped rather than searched as "/name".
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

namespace {
const char kSetUp[] = " (run scripts/setup.sh --tests)";
}

testing::AssertionResult installed(std::initializer_list<std::string> programs) {
  std::string missing;
  for (const std::string &p : programs)
    if (findProgram(p).empty()) missing += (missing.empty() ? "" : ", ") + p;
  if (missing.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not installed: " << missing << kSetUp;
}

testing::AssertionResult officeInstalled(const std::string &module) {
  testing::AssertionResult found = installed({"soffice"});
  if (!found) return found;
  // The module's library lies beside the program soffice links to.
  const char *library = module == "writer" ? "libswlo.so" : module == "calc" ? "libsclo.so" : "libsdlo.so";
  char resolved[PATH_MAX];
  std::string folder;
  // realpath resolves symlinks, so the folder is where the program really lies. If it fails,
  // folder stays empty and the check fails.
  if (realpath(findProgram("soffice").c_str(), resolved)) {
    folder = resolved;
    folder = folder.substr(0, folder.rfind('/'));
  }
  if (!folder.empty() && access((folder + "/" + library).c_str(), R_OK) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "LibreOffice " << module << " is not installed" << kSetUp;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

std::string buildPdf(const std::vector<TestPage> &pages, const std::vector<std::string> &extraObjects) {
  std::vector<std::string> bodies;
  std::string kids;
  // Page i is object 3+2i, and its content is 4+2i. For example, two pages give Kids "3 0 R 5 0
  // R", contents 4 and 6, and extra objects from 7.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const TestPage &p = pages[i];
    char box[128];
    // %g writes whole sizes such as 612 without decimals.
    snprintf(box, sizeof box, "[0 0 %g %g]", p.width, p.height);
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Resources " + p.resources +
                     " /Contents " + std::to_string(4 + 2 * i) + " 0 R " + p.extra + " >>");
    bodies.push_back(streamObject("", p.content));
  }
  for (const std::string &o : extraObjects) bodies.push_back(o);
  return pdfFromObjects(bodies);
}

std::string mappedFontPdf(const std::string &content, const std::vector<std::string> &entries) {
  TestPage page;
  page.content = content;
  const int first = firstExtraObject(1);
  // F1 is Helvetica at first, with its CMap at first+1. F2 is Courier at first+2 and has no
  // ToUnicode.
  page.resources = "<< /Font << /F1 " + std::to_string(first) + " 0 R /F2 " + std::to_string(first + 2) + " 0 R >> >>";
  std::string map;
  for (const std::string &entry : entries) map += entry + " ";
  const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mapped def "
                           "1 begincodespacerange <00> <FF> endcodespacerange " + std::to_string(entries.size()) +
                           " beginbfchar " + map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  return buildPdf({page}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                               std::to_string(first + 1) + " 0 R >>",
                           streamObject("", cmap), "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
}

std::string hebrewPdf(const std::string &content) {
  std::vector<std::string> entries;
  for (int i = 0; i < 10; ++i) {
    char buf[32];
    // Maps the ten bytes 'a' through 'j' to ten consecutive code points starting at 0x05D0.
    std::snprintf(buf, sizeof buf, "<%02X> <%04X>", 'a' + i, 0x05D0 + i);
    entries.push_back(buf);
  }
  return mappedFontPdf(content, entries);
}

std::string capture(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::vector<std::vector<BoxWord>> pageWords(const std::string &pdf) {
  std::vector<std::vector<BoxWord>> pages;
  // -cropbox makes the coordinates relative to the crop box, and -bbox prints one line per word
  // with its box.
  std::istringstream out(capture("pdftotext -cropbox -bbox '" + pdf + "' - 2>/dev/null"));
  for (std::string line; std::getline(out, line);) {
    if (line.find("<page ") != std::string::npos) {
      pages.emplace_back();
      continue;
    }
    size_t at = line.find("<word ");
    // Word lines seen before any page line have no page to go to and are dropped.
    if (at == std::string::npos || pages.empty()) continue;
    double x0, y0, x1, y1;
    if (sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &x0, &y0, &x1,
               &y1) != 4)
      continue;
    size_t open = line.find('>', at);
    size_t close = line.rfind("</word>");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    // The text lies between the '>' that closes the attributes and the last "</word>". It is kept
    // exactly as pdftotext wrote it, with no entity decoding.
    pages.back().push_back({line.substr(open + 1, close - open - 1), x0, y0, x1, y1});
  }
  return pages;
}

std::vector<std::vector<BoxWord>> pageBaselineWords(const std::string &pdf) {
  struct Origin {
    double x, y;
    bool upright;
  };
  std::vector<std::vector<Origin>> origins;
  std::istringstream out(capture("/usr/bin/python3 '" + std::string(QUORBEL_TEST_DIR) + "/common/char_origins.py' '" +
                                 pdf + "' 2>/dev/null"));
  for (std::string line; std::getline(out, line);) {
    // rfind with position 0 acts as a prefix test.
    if (line.rfind("page ", 0) == 0) {
      origins.emplace_back();
      continue;
    }
    double x, y;
    int upright;
    if (!origins.empty() && std::sscanf(line.c_str(), "%lf %lf %d", &x, &y, &upright) == 3)
      origins.back().push_back({x, y, upright != 0});
  }
  std::vector<std::vector<BoxWord>> pages = pageWords(pdf);
  // Each word is snapped to the first glyph origin lying within half a point of its box. Upright
  // text collapses y and yMax onto the baseline, and other text collapses x and xMax onto the
  // origin's x.
  for (size_t p = 0; p < pages.size() && p < origins.size(); ++p)
    for (BoxWord &w : pages[p])
      for (const Origin &o : origins[p]) {
        const double slack = 0.5;
        if (!(o.x >= w.x - slack && o.x <= w.xMax + slack && o.y >= w.y - slack && o.y <= w.yMax + slack)) continue;
        if (o.upright)
          w.y = w.yMax = o.y;
        else
          w.x = w.xMax = o.x;
        break;
      }
  return pages;
}

// Returns the word's start along its reading direction and its top for the given rotation. For
// 180, for instance, the start is xMax and the top is yMax. Any turn other than 90, 180 or 270 is
// treated as 0.
std::pair<double, double> startAndTop(const BoxWord &word, int turn) {
  if (turn == 90) return {word.y, word.xMax};
  if (turn == 270) return {word.yMax, word.x};
  if (turn == 180) return {word.xMax, word.yMax};
  return {word.x, word.y};
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorbel-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed to it.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
