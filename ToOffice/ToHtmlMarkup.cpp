// Text helpers of the HTML writer.
#include "ToHtmlMarkup.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "OfficePackage.h"
#include "TextConvert.h"

std::string htmlFormat(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    out.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return out;
}

std::wstring htmlEscapeWide(const std::wstring &text) { return Utf8ToWide(escapeXml(WideToUtf8(text))); }

std::string htmlEscapeAttribute(const std::string &text) {
  const std::string escaped = escapeXmlAttribute(text);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '\'') out += "&#39;";
    else out += c;
  }
  return out;
}

std::string htmlFontName(const std::string &name) {
  std::string out;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    switch (c) {
      case '"': case '\'': case '<': case '>': case '&': case ';': case '{': case '}': case '\\':
        continue;
      default:
        out += c;
    }
  }
  return out;
}
