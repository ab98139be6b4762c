// UTF-8 <-> UTF-32 conversion, independent of the process locale.
#pragma once
#include <string>

// Invalid UTF-8 sequences become U+FFFD; surrogates and values above U+10FFFF likewise.
std::wstring Utf8ToWide(const std::string &utf8);
// Characters that are not Unicode scalar values are written as U+FFFD.
std::string WideToUtf8(const std::wstring &wide);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string &out, unsigned int cp);
// Appends the UTF-16 code units of one code point (a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string &out, unsigned int cp);
