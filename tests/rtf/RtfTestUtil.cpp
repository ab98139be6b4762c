#include "RtfTestUtil.h"

#include <cctype>
#include <cstdlib>

#include "TextConvert.h"

namespace rtftest {

namespace {

// Skips the control sequence starting at the backslash at i; returns the
// index after it. A control word's delimiting space is consumed.
size_t skipControl(const std::string &s, size_t i) {
  size_t j = i + 1;
  if (j >= s.size()) return j;
  // \'hh spans the quote and two hex digits; near the end of the text it stops at the end.
  if (s[j] == '\'') return j + 3 <= s.size() ? j + 3 : s.size();
  if (!std::isalpha(static_cast<unsigned char>(s[j]))) return j + 1;
  while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
  // A minus sign allows negative parameters such as \sl-20.
  if (j < s.size() && s[j] == '-') ++j;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j < s.size() && s[j] == ' ') ++j;
  return j;
}

}  // namespace

size_t groupEnd(const std::string &s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size();) {
    char c = s[i];
    if (c == '\\') {
      i = skipControl(s, i);
      continue;
    }
    if (c == '{') ++depth;
    // The depth returns to zero only at the brace that matches the one at open.
    if (c == '}' && --depth == 0) return i;
    ++i;
  }
  return std::string::npos;
}

bool isOneBalancedGroup(const std::string &s) {
  if (s.empty() || s[0] != '{') return false;
  // Only a match at the very last character counts, so "{a}{b}" fails.
  return groupEnd(s, 0) == s.size() - 1;
}

std::vector<std::string> childGroups(const std::string &s, size_t open) {
  std::vector<std::string> out;
  size_t end = groupEnd(s, open);
  if (end == std::string::npos) return out;
  for (size_t i = open + 1; i < end;) {
    if (s[i] == '\\') {
      i = skipControl(s, i);
    } else if (s[i] == '{') {
      // Each child is taken whole, so its own children are never listed separately.
      size_t e = groupEnd(s, i);
      out.push_back(s.substr(i, e - i + 1));
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::string decodeText(const std::string &s) {
  std::u16string units;
  std::string out;
  auto flush = [&]() {
    for (size_t k = 0; k < units.size(); ++k) {
      unsigned int u = units[k];
      if (u >= 0xD800 && u < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
          units[k + 1] < 0xE000) {
        // A high unit followed by a low one becomes one code point: D83D DE00 gives
        // 0x10000+(0x3D<<10)+0x200=0x1F600. An unpaired unit is written as it is.
        u = 0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00);
        ++k;
      }
      AppendUtf8(out, u);
    }
    units.clear();
  };
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '{' || c == '}' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c != '\\') {
      flush();
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) break;
    char n = s[i + 1];
    if (n == '\\' || n == '{' || n == '}') {
      flush();
      out += n;
      i += 2;
    } else if (n == '\'') {
      flush();
      // The two hex digits become one raw byte, not a code point.
      out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 4;
    } else if (n == 'u' && i + 2 < s.size() &&
               (std::isdigit(static_cast<unsigned char>(s[i + 2])) || s[i + 2] == '-')) {
      size_t j = i + 2;
      long v = std::strtol(s.c_str() + j, nullptr, 10);
      i = skipControl(s, i);
      if (i < s.size()) ++i;  // the substitute character
      units.push_back(static_cast<char16_t>(v & 0xFFFF));
    } else {
      flush();
      i = skipControl(s, i);
    }
  }
  flush();
  return out;
}

}  // namespace rtftest
