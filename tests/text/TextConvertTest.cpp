#include "TextConvert.h"

#include <gtest/gtest.h>

struct Utf8Case {
  const char *utf8;
  std::wstring wide;
};

TEST(TextConvert, Utf8ToWideTable) {
  const Utf8Case cases[] = {
      {"abc", L"abc"},
      {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
      {"\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
      {"\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
      {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong lead byte
      {"\xE0\x80\xAF", L"\uFFFD"},             // overlong three-byte form
      {"\xED\xA0\x80", L"\uFFFD"},             // encoded surrogate
      {"a\xE4\xB8", L"a\uFFFD"},               // truncated at the end
  };
  for (const auto &c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
}

TEST(TextConvert, RoundTripAndInvalidScalars) {
  std::wstring w = L"Gr\u00FC\u00DFe \u4E2D ";
  w += wchar_t(0x10FFFF);
  EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
  EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(TextConvert, Utf16SurrogatePairs) {
  std::u16string s;
  AppendUtf16(s, 0x41);
  AppendUtf16(s, 0x1F600);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1], 0xD83D);
  EXPECT_EQ(s[2], 0xDE00);
}
