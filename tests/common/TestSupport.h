// Shared helpers of the test programs.
#pragma once
#include <string>

namespace testsupport {

// A path under ../shared/corpus/.
std::string corpusPath(const std::string &relative);
// A path under tests/ (fixtures live next to their tests).
std::string testPath(const std::string &relative);
// The resource folder copied beside the build.
std::string resourceDir();
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &data);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

}  // namespace testsupport
