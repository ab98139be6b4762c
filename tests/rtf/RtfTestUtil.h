// Small RTF reader for the writer tests: group structure and decoded text.
#pragma once
#include <string>
#include <vector>

namespace rtftest {

// True when the text is one group: braces balance, none closes before it is
// opened, and the outermost group ends at the last character.
bool isOneBalancedGroup(const std::string &rtf);

// Index of the brace that closes the group opened at `open`; npos if none.
size_t groupEnd(const std::string &rtf, size_t open);

// The direct child groups of the group opened at `open` (each from its "{" to its "}").
std::vector<std::string> childGroups(const std::string &rtf, size_t open);

// The text a reader sees: control words dropped, escapes, "\'hh" and "\uN"
// (with one substitute character skipped, surrogate pairs joined) decoded to
// UTF-8; braces dropped.
std::string decodeText(const std::string &rtf);

}  // namespace rtftest
