/*
 * Converts text between UTF-8 bytes and wide strings with one code point per element, and appends
 * single code points as UTF-8 or UTF-16. Utf8ToWide decodes one sequence at a time and writes
 * U+FFFD for each bad one. WideToUtf8 and both Append functions pass every value through the same
 * scalar check, so surrogates and values past U+10FFFF also come out as U+FFFD.
 */
#include "TextConvert.h"

// Unicode scalar values run up to U+10FFFF and leave out the surrogate block D800–DFFF.
static bool isScalar(unsigned int cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

void AppendUtf8(std::string &out, unsigned int cp) {
  if (!isScalar(cp)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Example: U+1F600 gives the bytes F0 9F 98 80.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string &out, unsigned int cp) {
  if (!isScalar(cp)) cp = 0xFFFD;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Example: U+1F600 becomes 0xF600, which gives the pair D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

std::wstring Utf8ToWide(const std::string &utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned int cp;
    int extra;
    // C0, C1, F5 and above, and lone continuation bytes 80–BF all reach the last branch, which
    // writes one U+FFFD for each.
    if (c < 0x80) { cp = c; extra = 0; }
    else if (c >= 0xC2 && c < 0xE0) { cp = c & 0x1F; extra = 1; }
    else if (c >= 0xE0 && c < 0xF0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xF0 && c < 0xF5) { cp = c & 0x07; extra = 3; }
    else { out += L'\xFFFD'; ++i; continue; }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    // Overlong three- and four-byte forms, surrogates and values past U+10FFFF are invalid.
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || !isScalar(cp))) ok = false;
    // Decoding resumes at the byte that broke the sequence. For E2 41, i moves on by one and the
    // 41 still decodes as 'A'.
    if (!ok) { out += L'\xFFFD'; i = (j > i + 1) ? j : i + 1; continue; }
    out += static_cast<wchar_t>(cp);
    i = j;
  }
  return out;
}

std::string WideToUtf8(const std::wstring &wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) AppendUtf8(out, static_cast<unsigned int>(w));
  return out;
}
