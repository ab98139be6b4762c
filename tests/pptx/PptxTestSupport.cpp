#include "PptxTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TestSupport.h"

extern char **environ;

namespace pptxtest {

ZQPdfText makeText(double xMin, double yMin, double xMax, double yMax, const std::wstring &text, int fontSize,
                   int color, const std::string &font) {
  ZQPdfText t;
  t.xMin = xMin;
  t.yMin = yMin;
  t.xMax = xMax;
  t.yMax = yMax;
  t.baseline = yMax;
  t.wideText = text;
  t.fontName = font;
  t.fontSize = fontSize;
  t.color = color;
  ZQPdfSubText word;
  word.wideText = text;
  word.fontName = font;
  word.fontSize = fontSize;
  word.color = color;
  t.words.push_back(word);
  return t;
}

ZQPdfText linkedText(const std::vector<std::pair<std::wstring, std::string>> &spans) {
  std::wstring all;
  for (const auto &s : spans) all += s.first;
  ZQPdfText t = makeText(10, 10, 100, 22, all);
  t.hasLinks = true;
  for (const auto &s : spans) {
    ZQPdfTextSpan span;
    span.text = s.first;
    span.url = s.second;
    span.isLink = s.second.empty() ? 0 : 1;
    t.linkSpans.push_back(span);
  }
  return t;
}

ZQPdfPathSegment line(double x0, double y0, double x1, double y1) {
  ZQPdfPathSegment s;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.kind = ZQPdfPathSegment::kLine;
  return s;
}

testing::AssertionResult contains(const std::string &text, const std::string &needle) {
  if (text.find(needle) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "missing: " << needle << "\nin: " << text;
}

testing::AssertionResult lacks(const std::string &text, const std::string &needle) {
  if (text.find(needle) == std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "unexpected: " << needle << "\nin: " << text;
}

size_t countOf(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

std::string findProgram(const std::string &name) {
  const char *path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

int runProgram(const std::vector<std::string> &args, std::string *output) {
  testsupport::TempDir dir;
  const std::string outFile = dir.file("out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy = args;
  std::vector<char *> argv;
  for (std::string &a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) rc = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (output) *output = testsupport::readFile(outFile);
  return rc;
}

bool wellFormed(const std::string &xml, std::string *message) {
  if (findProgram("xmllint").empty()) {
    if (message) *message = "xmllint is not installed";
    return false;
  }
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("part.xml"), xml);
  const int rc = runProgram({"xmllint", "--noout", dir.file("part.xml")});
  if (rc != 0 && message) *message = "xmllint rejects: " + xml.substr(0, 400);
  return rc == 0;
}

}  // namespace pptxtest
