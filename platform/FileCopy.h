// Folder making and copying for the writers. A failed copy is a failed write of the
// conversion (platform::noteWriteFailure), which the conversion reports.
#pragma once
#include <string>

// Creates the folder with its missing parents when nothing exists at the path.
void makeDir(const std::string &path);
// Makes destination a fresh copy of the source folder; false when the copy failed.
bool cpFiles(const std::string &destination, const std::string &source);
// Copies one file over whatever is at destination; nothing happens without a source.
// False when the copy failed.
bool cpFile(const std::string &destination, const std::string &source);
