#include "UnicodeMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "GlobalSettings.h"
#include "PdfError.h"
#include "TestSupport.h"

using pdfcore::GlobalSettings;
using pdfcore::UnicodeMap;

namespace {

std::string bytesOf(const char *buf, int n) { return std::string(buf, static_cast<size_t>(n)); }

std::shared_ptr<UnicodeMap> resident(const std::string &name) {
  for (auto &map : pdfcore::makeResidentUnicodeMaps())
    if (map->match(name)) return map;
  return nullptr;
}

}  // namespace

TEST(UnicodeMap, ResidentMapsEncodeAndZeroTheBuffer) {
  struct Case {
    const char *map;
    unsigned int u;
    int bufSize;
    std::string bytes;  // empty: nothing encoded
  } cases[] = {
      {"UTF-8", 0x41, 16, "A"},
      {"UTF-8", 0xE9, 16, "\xC3\xA9"},
      {"UTF-8", 0x4E2D, 16, "\xE4\xB8\xAD"},
      {"UTF-8", 0x1F600, 16, "\xF0\x9F\x98\x80"},
      {"UTF-8", 0x110000, 16, ""},
      {"UTF-8", 0xD800, 16, ""},  // a lone surrogate is not text
      {"UTF-8", 0x4E2D, 2, ""},   // buffer shorter than the sequence
      {"UCS-2", 0x4E2D, 8, "\x4E\x2D"},
      {"UCS-2", 0x10000, 8, ""},
      {"Latin1", 0xE9, 8, "\xE9"},
      {"Latin1", 0x0152, 8, "OE"},
      {"Latin1", 0xFB03, 8, "ffi"},
      {"Latin1", 0x2026, 8, "..."},
      {"Latin1", 0x2603, 8, ""},
      {"Latin1", 0x10, 8, ""},  // below the first range, no exceptional entry
      {"Latin1", 0x2122, 1, ""},  // two bytes do not fit
      {"ASCII7", 0xC5, 8, "A"},
      {"ASCII7", 0xA9, 8, "(c)"},
      {"ASCII7", 0xE9, 8, "e"},
      // Latin letters beyond Latin-1 become their base letters in both byte maps.
      {"Latin1", 0x0100, 8, "A"},
      {"Latin1", 0x0107, 8, "c"},
      {"Latin1", 0x011B, 8, "e"},
      {"Latin1", 0x0144, 8, "n"},
      {"ASCII7", 0x0100, 8, "A"},
      {"ASCII7", 0x0107, 8, "c"},
      {"ASCII7", 0x011B, 8, "e"},
      {"ASCII7", 0x0142, 8, "l"},
      {"ASCII7", 0x0159, 8, "r"},
      {"ASCII7", 0x0131, 8, "i"},
      {"Symbol", 0x03B1, 8, "a"},
      {"Symbol", 0x03A9, 8, "W"},
      {"Symbol", 0x2192, 8, "\xAE"},
      {"ZapfDingbats", 0x2701, 8, "!"},
      {"ZapfDingbats", 0x2794, 8, "\xD4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.map) + " U+" + std::to_string(c.u));
    auto map = resident(c.map);
    ASSERT_TRUE(map);
    char buf[16];
    std::memset(buf, 0x7F, sizeof buf);
    int n = map->mapUnicode(c.u, buf, c.bufSize);
    EXPECT_EQ(bytesOf(buf, n), c.bytes);
    for (int i = n; i < std::min(c.bufSize, 8); ++i) EXPECT_EQ(buf[i], 0) << "byte " << i;
    // Nothing is written past the caller's buffer.
    for (int i = std::max(c.bufSize, 8); i < 16; ++i) EXPECT_EQ(buf[i], 0x7F);
  }
}

// Over the whole basic plane: Latin1 writes only printable Latin-1 bytes and keeps Latin-1
// itself; ASCII7 writes only printable ASCII; Latin letters map to ASCII letters.
TEST(UnicodeMap, ByteMapsKeepToTheirRepertoire) {
  auto latin1 = resident("Latin1"), ascii7 = resident("ASCII7");
  int latinExtended[2] = {0, 0};
  for (unsigned int u = 0; u <= 0xFFFF; ++u) {
    char buf[16];
    for (int m = 0; m < 2; ++m) {
      const int n = (m == 0 ? latin1 : ascii7)->mapUnicode(u, buf, sizeof buf);
      for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(buf[i]);
        const bool printable = (b >= 0x20 && b <= 0x7E) || (m == 0 && b >= 0xA0);
        ASSERT_TRUE(printable) << (m == 0 ? "Latin1" : "ASCII7") << " U+" << std::hex << u;
      }
      if (u >= 0x0100 && u <= 0x017F && n > 0) {
        ++latinExtended[m];
        for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(buf[i]))) << std::hex << u;
      }
    }
    if (u >= 0xA0 && u <= 0xFF) {
      ASSERT_EQ(latin1->mapUnicode(u, buf, sizeof buf), 1);
      EXPECT_EQ(static_cast<unsigned char>(buf[0]), u);
    }
  }
  EXPECT_GE(latinExtended[0], 24);
  EXPECT_GE(latinExtended[1], 44);
}

TEST(UnicodeMap, BufferShorterThanEightBytesIsNotOverrun) {
  // Exactly three bytes on the heap: the sanitizer reports any write past them.
  std::unique_ptr<char[]> buf(new char[3]);
  EXPECT_EQ(resident("UTF-8")->mapUnicode(0x4E2D, buf.get(), 3), 3);
  EXPECT_EQ(bytesOf(buf.get(), 3), "\xE4\xB8\xAD");
  EXPECT_EQ(resident("Latin1")->mapUnicode(0x2026, buf.get(), 3), 3);
  EXPECT_EQ(resident("Latin1")->mapUnicode(0x2603, buf.get(), 3), 0);
}

TEST(UnicodeMap, ParsesFileWithRangesExceptionsAndBadLines) {
  testsupport::TempDir dir;
  std::string path = dir.file("Test");
  testsupport::writeFile(path,
                         "0020 007e 20\n"       // range, three tokens
                         "00e9 e9\n"            // range of one, two tokens
                         "lonely\n"             // line 3: one token
                         "2603 e29883e29883\n"  // exceptional entry of 6 bytes
                         "0010 0011 aabbccddee\n"  // line 5: long output on a three-token line
                         "0000 00\n"               // out of order: sorted in
                         "0021 0030 21\n");        // line 7: overlaps the first range
  pdfcore::setErrQuiet(false);
  testing::internal::CaptureStderr();
  auto map = UnicodeMap::parseFile("Test", path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Bad line (3) in unicodeMap file for the 'Test' encoding\n"
            "Error: Bad line (5) in unicodeMap file for the 'Test' encoding\n"
            "Error: Bad line (7) in unicodeMap file for the 'Test' encoding\n");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->getKind(), UnicodeMap::userMap);
  char buf[16];
  EXPECT_EQ(bytesOf(buf, map->mapUnicode('z', buf, 16)), "z");
  EXPECT_EQ(bytesOf(buf, map->mapUnicode(0xE9, buf, 16)), "\xE9");
  EXPECT_EQ(bytesOf(buf, map->mapUnicode(0x2603, buf, 16)), "\xE2\x98\x83\xE2\x98\x83");
  EXPECT_EQ(map->mapUnicode(0x2603, buf, 5), 0);
  EXPECT_EQ(map->mapUnicode(0x10, buf, 16), 0);
  EXPECT_EQ(map->mapUnicode(0, buf, 16), 1);
  EXPECT_EQ(UnicodeMap::parseFile("Test", dir.file("missing")), nullptr);
}

TEST(UnicodeMap, ShippedConfigurationReachesPopplerDataEncodings) {
  GlobalSettings settings((testsupport::resourceDir() + "/textencode.bundle/charset.config").c_str());
  struct Case {
    const char *encoding;
    unsigned int u;
    std::string bytes;
  } cases[] = {
      {"EUC-JP", 0x3042, "\xA4\xA2"},     // hiragana a
      {"Shift-JIS", 0x3042, "\x82\xA0"},
      {"GBK", 0x4E2D, "\xD6\xD0"},        // zhong
      {"EUC-CN", 0x4E2D, "\xD6\xD0"},
      {"Latin2", 0x0141, "\xA3"},         // L with stroke
      {"KOI8-R", 0x0416, "\xF6"},         // Cyrillic Zhe
  };
  pdfcore::setErrQuiet(false);
  testing::internal::CaptureStderr();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    auto map = settings.getUnicodeMap(c.encoding);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isUnicode());
    char buf[16];
    EXPECT_EQ(bytesOf(buf, map->mapUnicode(c.u, buf, 16)), c.bytes);
  }
  // Every encoding the file names parses without a bad line (Windows-1255 lists
  // its ranges out of order).
  for (const char *name : {"Big5", "Big5ascii", "EUC-CN", "GBK", "ISO-2022-CN", "EUC-JP", "ISO-2022-JP",
                           "Shift-JIS", "ISO-2022-KR", "Latin2", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
                           "ISO-8859-9", "KOI8-R", "TIS-620", "Windows-1255"}) {
    auto map = settings.getUnicodeMap(name);
    ASSERT_TRUE(map) << name;
    char buf[16];
    EXPECT_GT(map->mapUnicode('A', buf, 16), 0) << name;
  }
  char buf[16];
  auto hebrew = settings.getUnicodeMap("Windows-1255");
  EXPECT_EQ(bytesOf(buf, hebrew->mapUnicode(0x05D0, buf, 16)), "\xE0");  // alef
  EXPECT_EQ(bytesOf(buf, hebrew->mapUnicode(0x05F0, buf, 16)), "\xD4");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(UnicodeMap, CacheKeepsFourEncodingsAndReportsEveryMiss) {
  testsupport::TempDir dir;
  std::string config;
  for (const char *name : {"E1", "E2", "E3", "E4", "E5"}) {
    testsupport::writeFile(dir.file(name), "0041 0041 41\n");
    config += std::string("unicodeMap ") + name + " " + dir.file(name) + "\n";
  }
  testsupport::writeFile(dir.file("cfg"), config);
  GlobalSettings settings(dir.file("cfg").c_str());

  std::weak_ptr<UnicodeMap> first = settings.getUnicodeMap("E1");
  EXPECT_FALSE(first.expired()) << "the cache holds its own reference";
  EXPECT_EQ(settings.getUnicodeMap("E1"), first.lock()) << "a hit returns the cached map";
  for (const char *name : {"E2", "E3", "E4"}) settings.getUnicodeMap(name);
  EXPECT_FALSE(first.expired());
  settings.getUnicodeMap("E5");
  EXPECT_TRUE(first.expired()) << "the least recently used map leaves the cache";

  // A map still held by a caller outlives its cache slot and the settings.
  std::shared_ptr<UnicodeMap> held = settings.getUnicodeMap("E2");

  pdfcore::setErrQuiet(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(settings.getUnicodeMap("Nope"), nullptr);
  EXPECT_EQ(settings.getUnicodeMap("Nope"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Couldn't find unicodeMap file for the 'Nope' encoding\n"
            "Error: Couldn't find unicodeMap file for the 'Nope' encoding\n");
  char buf[8];
  EXPECT_EQ(held->mapUnicode('A', buf, 8), 1);
}
