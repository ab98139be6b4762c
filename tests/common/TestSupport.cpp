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

std::string buildPdf(const std::vector<PdfPageSpec> &pages, const std::vector<std::string> &extraObjects) {
  std::vector<std::string> bodies;
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const PdfPageSpec &p = pages[i];
    char box[128];
    snprintf(box, sizeof box, "[0 0 %g %g]", p.width, p.height);
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Resources " + p.resources +
                     " /Contents " + std::to_string(4 + 2 * i) + " 0 R " + p.extra + " >>");
    bodies.push_back("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
                     "\nendstream");
  }
  for (const std::string &o : extraObjects) bodies.push_back(o);
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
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
