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

// Form XObjects numbered from firstObject, nested `levels` deep: each draws the next one
// fanOut times and the deepest fills a letter page fanOut times, so fanOut^levels page
// fills come from a few hundred bytes. A page draws them with "/F Do" under the resources
// formResources(firstObject).
std::vector<std::string> fanOutForms(int firstObject, int levels, int fanOut);
std::string formResources(int firstObject);

}  // namespace testsupport
