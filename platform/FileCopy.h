// Folder making and copying with the user told of failures: the file helpers every
// writer uses.
#pragma once
#include <string>

// Creates the folder with its missing parents when nothing exists at the path.
void makeDir(const std::string &path);
// Makes destination a fresh copy of the source folder; a failed copy is shown as an alert.
void cpFiles(const std::string &destination, const std::string &source);
// Copies one file over whatever is at destination; nothing happens without a source.
void cpFile(const std::string &destination, const std::string &source);
