#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "OfficePackage.h"

namespace {

TEST(OfficeHelpers, HexForms) {
  EXPECT_EQ(hexDigit(9), "9");
  EXPECT_EQ(hexDigit(10), "A");
  EXPECT_EQ(hexDigit(15), "F");
  EXPECT_EQ(hexDigit(16), "16");  // not a digit: its decimal text
  EXPECT_EQ(byteToHex(0), "00");
  EXPECT_EQ(byteToHex(300), "2C");  // only the low byte counts
  EXPECT_EQ(rgbToHex(0, 128, 255), "0080FF");
  EXPECT_EQ(rgbToHex(-1, 256, 18), "FF0012");
  EXPECT_EQ(colorToHex(255), "FF0000");  // red is the low byte and comes first
  EXPECT_EQ(colorToHex(18 | 52 << 8 | 86 << 16), "123456");
  EXPECT_EQ(colorToHex(-1), "FFFFFF");
}

TEST(OfficeHelpers, EscapeXml) {
  struct Case {
    std::string in, element, attribute;
  };
  const Case cases[] = {
      {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},  // an entity in the input is text
      {"say \"hi\" 'there'", "say \"hi\" 'there'", "say &quot;hi&quot; 'there'"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r", "tab\tline\ncr\r"},
      // controls that no XML document may hold are dropped
      {std::string("a\x01" "b\x1f" "c\x0b"), "abc", "abc"},
      {"\xEF\xBF\xBE" "x\xEF\xBF\xBF", "x", "x"},  // U+FFFE, U+FFFF
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"bad\xFFz", "bad\xEF\xBF\xBDz", "bad\xEF\xBF\xBDz"},  // broken UTF-8 becomes U+FFFD
      {std::string("ab\0cd", 5), "ab", "ab"},                 // a C string ends at NUL
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(escapeXml(c.in), c.element) << c.in;
    EXPECT_EQ(escapeXmlAttribute(c.in), c.attribute) << c.in;
  }
}

TEST(OfficeHelpers, WideToMultibyteStopsAtUnconvertibleCharacters) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {L"plain", "plain"},
      {std::wstring(L"\u00e9\u20ac") + static_cast<wchar_t>(0x1F600), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {std::wstring(L"ab") + static_cast<wchar_t>(0xD800) + L"cd", "ab"},
      {std::wstring(L"ab") + static_cast<wchar_t>(0x110000) + L"cd", "ab"},
      {std::wstring(L"ab") + static_cast<wchar_t>(-5) + L"cd", "ab"},
      {std::wstring(L"ab\0cd", 5), "ab"},
      {L"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(wideToMultibyte(c.in), c.out);
}

TEST(OfficeHelpers, EmuFromPointsTruncates) {
  EXPECT_EQ(emuFromPoints(1), 12700);
  EXPECT_EQ(emuFromPoints(72), 914400);
  EXPECT_EQ(emuFromPoints(0.0001), 1);   // 1.27 truncated
  EXPECT_EQ(emuFromPoints(-0.0001), -1);  // toward zero
  EXPECT_EQ(emuFromPoints(std::nan("")), 0);
  EXPECT_EQ(emuFromPoints(1e12), INT_MAX);
  EXPECT_EQ(emuFromPoints(-1e12), INT_MIN);
}

}  // namespace
