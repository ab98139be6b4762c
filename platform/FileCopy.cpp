#include "FileCopy.h"

#include "FileSystem.h"

void makeDir(const std::string &path) {
  if (path.empty() || platform::pathExists(path)) return;
  platform::createDirectories(path);
}

void cpFiles(const std::string &destination, const std::string &source) {
  if (!platform::pathExists(destination)) makeDir(destination);
  platform::removeAll(destination);
  std::string error;
  if (!platform::copyItem(source, destination, &error)) platform::showErrorAlert(error);
}

void cpFile(const std::string &destination, const std::string &source) {
  if (!platform::pathExists(source)) return;
  platform::removeAll(destination);
  std::string error;
  if (!platform::copyItem(source, destination, &error)) platform::showErrorAlert(error);
}
