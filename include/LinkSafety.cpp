#include "LinkSafety.h"

#include <cctype>

bool uriRunsScript(const std::string &uri) {
  std::string scheme;
  for (char c : uri) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) continue;  // browsers skip these in a scheme
    if (c == ':') return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
    scheme += static_cast<char>(std::tolower(u));
    if (scheme.size() > 16) return false;
  }
  return false;
}
