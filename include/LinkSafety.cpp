#include "LinkSafety.h"

#include <cctype>

bool uriIsSafeLink(const std::string &uri) {
  // Controls are what disguises a scheme; a backslash turns a web address into a network
  // path for some programs. A real address needs neither.
  for (char c : uri) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') return false;
  }
  std::string scheme;
  size_t i = 0;
  for (; i < uri.size() && uri[i] != ':'; ++i) {
    const unsigned char u = static_cast<unsigned char>(uri[i]);
    if (!std::isalnum(u) && uri[i] != '+' && uri[i] != '-' && uri[i] != '.') return false;
    scheme += static_cast<char>(std::tolower(u));
    if (scheme.size() > 8) return false;
  }
  if (i == uri.size() || scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  const std::string rest = uri.substr(i + 1);
  if (scheme == "mailto") return !rest.empty();
  if (scheme == "http" || scheme == "https" || scheme == "ftp") return rest.size() > 2 && rest.compare(0, 2, "//") == 0;
  return false;
}
