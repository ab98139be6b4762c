/*
 * Parses comma-separated page numbers and "a-b" ranges, checks each number against 1..totalPages
 * and rejects any page named twice, whether directly or through an overlapping range. The pages
 * gather in a std::set, which yields the ascending stored form. compactPageList reverses this by
 * folding runs of consecutive pages back into ranges.
 */
#include "PageList.h"

#include <climits>
#include <set>
#include <vector>

namespace {

// Always returns at least one part: "" gives {""}, and "1,2," gives "1", "2", "".
std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The leading decimal number of a text made of digits; INT_MAX when it does not fit an int.
int leadingValue(const std::string &text) {
  // Stops at the first non-digit, so "12-" gives 12. The check after each digit keeps value at
  // most INT_MAX before the next multiply, so the long long never overflows.
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// A number of the list: not empty, no leading zero, within 1..totalPages.
bool pageNumber(const std::string &text, int totalPages, int *value) {
  // Rejects a leading zero ("07") and empty bounds such as the one "2-" produces.
  if (text.empty() || text[0] < '1' || text[0] > '9') return false;
  *value = leadingValue(text);
  return *value >= 1 && *value <= totalPages;
}

}  // namespace

bool checkPageList(const std::string &text, int totalPages, std::string *normalised) {
  // A trailing or doubled comma yields an empty part, which the part check below rejects.
  if (text.empty() || text[0] == '-') return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == ',' || c == '-')) return false;
  }
  std::set<int> pages;
  for (const std::string &part : split(text, ',')) {
    if (part.empty() || part[0] < '1' || part[0] > '9') return false;
    if (part.find('-') == std::string::npos) {
      int page = 0;
      if (!pageNumber(part, totalPages, &page)) return false;
      // A page named twice, as in "3,3", makes the whole list invalid.
      if (!pages.insert(page).second) return false;
      continue;
    }
    // A range: every number is checked, the first two give its ends.
    std::vector<int> ends;
    for (const std::string &bound : split(part, '-')) {
      int value = 0;
      if (!pageNumber(bound, totalPages, &value)) return false;
      ends.push_back(value);
    }
    // A part holding "-" always splits into at least two bounds; a descending range such as "5-2"
    // is rejected.
    if (ends[0] > ends[1]) return false;
    for (int page = ends[0]; page <= ends[1]; ++page) {
      // Overlap fails too: "2-4,3" meets 3 a second time.
      if (!pages.insert(page).second) return false;
    }
  }
  std::string out;
  // Example: "4,2-3" gives "2,3,4,".
  for (int page : pages) out += std::to_string(page) + ",";
  *normalised = out;
  return true;
}

std::string compactPageList(const std::string &stored) {
  std::vector<int> pages;
  for (const std::string &part : split(stored, ',')) {
    if (!part.empty()) pages.push_back(leadingValue(part));
  }
  std::string out;
  // Each pass extends last across consecutive pages: "1,3,4,5,9," gives "1,3-5,9".
  for (size_t i = 0; i < pages.size();) {
    size_t last = i;
    while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1) ++last;
    if (!out.empty()) out += ",";
    out += std::to_string(pages[i]);
    if (last > i) out += "-" + std::to_string(pages[last]);
    i = last + 1;
  }
  return out;
}
