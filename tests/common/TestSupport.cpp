#include "TestSupport.h"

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
