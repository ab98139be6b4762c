#include "TestSupport.h"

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
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const TestPage &p = pages[i];
    char box[128];
    snprintf(box, sizeof box, "[0 0 %g %g]", p.width, p.height);
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Resources " + p.resources +
                     " /Contents " + std::to_string(4 + 2 * i) + " 0 R " + p.extra + " >>");
    bodies.push_back(streamObject("", p.content));
  }
  for (const std::string &o : extraObjects) bodies.push_back(o);
  return pdfFromObjects(bodies);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorbel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
