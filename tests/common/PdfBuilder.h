// Hand-built PDF files for tests and the fuzzer: standard library only.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// A complete PDF from its object bodies, numbered from 1 (object 1 is the catalog), with a
// correct cross-reference table.
std::string pdfFromObjects(const std::vector<std::string> &objects);

// A stream object's body: "<< entries /Length n >> stream ... endstream".
std::string streamObject(const std::string &entries, const std::string &data);

}  // namespace testsupport
