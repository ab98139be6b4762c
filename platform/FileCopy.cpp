/*
 * Thin helpers over the platform file-system calls that create folders and replace a destination
 * with a copy. A failure shows in the returned result and in the noted write failure.
 */
#include "FileCopy.h"

#include "FileSystem.h"

void makeDir(const std::string &path) {
  if (path.empty() || platform::pathExists(path)) return;
  platform::createDirectories(path);
}

bool cpFiles(const std::string &destination, const std::string &source) {
  if (!platform::pathExists(destination)) makeDir(destination);
  platform::removeAll(destination);
  return platform::copyItem(source, destination);
}

bool cpFile(const std::string &destination, const std::string &source) {
  if (!platform::pathExists(source)) return true;
  platform::removeAll(destination);
  return platform::copyItem(source, destination);
}
