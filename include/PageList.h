// The page-list text of the page-range sheet: "2-4,7" style input checked against a
// page count and turned into the stored form "2,3,4,7," (ascending, each page once,
// every number followed by a comma). The empty stored form means every page.
#pragma once
#include <string>

// True when the text is a valid page list for a document of totalPages pages; the
// normalised list is then written to *normalised (left alone otherwise).
bool checkPageList(const std::string &text, int totalPages, std::string *normalised);

// The stored form written back as the user would type it: "2,3,4,7," gives "2-4,7";
// "" gives "".
std::string compactPageList(const std::string &stored);
