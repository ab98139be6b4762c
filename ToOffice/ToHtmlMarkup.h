// Text helpers of the HTML writer: escaping, number formatting, font names in
// style attributes.
#pragma once
#include <string>

// printf-style formatting into a string of any length.
std::string htmlFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Element text: "&", "<" and ">" as entities; characters XML cannot carry
// (C0 controls but tab, line feed and carriage return) are dropped.
std::wstring htmlEscapeWide(const std::wstring &text);
// Attribute value in single or double quotes: as element text, plus both
// quotation marks as character references.
std::string htmlEscapeAttribute(const std::string &text);
// A font family name for a style attribute: characters that would end the
// attribute or the declaration (quotes, "<", ">", "&", ";", braces,
// backslash, controls) are left out.
std::string htmlFontName(const std::string &name);
