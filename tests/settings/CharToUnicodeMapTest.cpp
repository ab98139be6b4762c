/*
 * Checks how CharToUnicodeMap turns character codes into Unicode values read from four sources:
 * ToUnicode CMap text, cidToUnicode files with one value per line, unicodeToUnicode files and
 * 256-entry tables. It also covers the bounded cache of tagged maps and collection loading through
 * GlobalSettings. Another part is the order in which FontTextMaps tries its three maps before
 * falling back to poppler's own text. Problems go to standard error, which tests capture and
 * compare exactly, so message wording and line numbers are part of what is checked.
 */
#include "CharToUnicodeMap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GlobalSettings.h"
#include "PdfError.h"
#include "TestSupport.h"

using pdfcore::CharToUnicodeMap;
using pdfcore::CharToUnicodeMapCache;
using pdfcore::FontTextMaps;
using pdfcore::GlobalSettings;

namespace {

using Values = std::vector<unsigned int>;

// The buffer holds 8 values, so size must not exceed 8. Only the n values written are returned,
// and an unmapped code gives an empty vector.
Values lookup(const CharToUnicodeMap &map, unsigned int code, int size = 8) {
  unsigned int u[8] = {};
  int n = map.mapToUnicode(code, u, size);
  return Values(u, u + n);
}

class CharMaps : public testing::Test {
protected:
  void SetUp() override { pdfcore::setErrQuiet(false); }
  testsupport::TempDir dir;
};

// Each case body sits between this header, which declares one two-byte code space from 0000 to
// FFFF, and the trailer that closes the CMap.
const char *const cmapHeader =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const char *const cmapTrailer = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

}  // namespace

TEST_F(CharMaps, ToUnicodeCMapEntries) {
  struct Case {
    const char *name;
    int nBits;
    std::string body;
    std::vector<std::pair<unsigned int, Values>> expect;
    std::string messages;
  } cases[] = {
      {"bfchar single and multi-value", 8,
       "2 beginbfchar\n<20> <00660066>\n<41> <0042>\nendbfchar\n",
       {{0x20, {0x66, 0x66}}, {0x41, {0x42}}, {0x42, {}}},
       ""},
      {"bfrange with a start value", 8, "1 beginbfrange\n<41> <43> <0061>\nendbfrange\n",
       {{0x41, {0x61}}, {0x42, {0x62}}, {0x43, {0x63}}, {0x44, {}}},
       ""},
      {"bfrange array longer than the range, followed by more entries", 8,
       "2 beginbfrange\n<41> <42> [<0061> <0062> <0063>]\n<50> <50> <0070>\nendbfrange\n",
       {{0x41, {0x61}}, {0x42, {0x62}}, {0x43, {}}, {0x50, {0x70}}},
       ""},
      {"bfrange array with multi-value destinations", 16,
       "1 beginbfrange\n<0001> <0002> [<00660069> <0066006C>]\nendbfrange\n",
       {{1, {0x66, 0x69}}, {2, {0x66, 0x6C}}},
       ""},
      {"16-bit CMap with two-digit source codes", 16,
       "1 beginbfchar\n<41> <0041>\nendbfchar\n1 beginbfrange\n<41> <42> <0061>\nendbfrange\n",
       {{0x41, {}}},
       "Error: Illegal entry in bfchar block in ToUnicode CMap\n"
       "Error: Illegal entry in bfrange block in ToUnicode CMap\n"},
      {"CJK ranges of a real-looking 16-bit stream", 16,
       "2 beginbfrange\n<0100> <0102> <4E00>\n<0200> <0201> <AC00>\nendbfrange\n"
       "1 beginbfchar\n<0300> <3042>\nendbfchar\n",
       {{0x100, {0x4E00}}, {0x102, {0x4E02}}, {0x201, {0xAC01}}, {0x300, {0x3042}}},
       ""},
      {"more than 32 digits keep 8 values", 8,
       "1 beginbfchar\n<01> <0041004200430044004500460047004800490050>\nendbfchar\n",
       {{1, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}}},
       ""},
      {"UTF-16 surrogate pairs become one code point", 8,
       "1 beginbfchar\n<01> <D83DDE00>\nendbfchar\n1 beginbfrange\n<02> <03> <D835DC00>\nendbfrange\n",
       {{1, {0x1F600}}, {2, {0x1D400}}, {3, {0x1D401}}},
       ""},
      {"a later entry replaces an earlier multi-value entry", 8,
       "3 beginbfchar\n<01> <00410042>\n<01> <00430044>\n<02> <00410042>\nendbfchar\n"
       "1 beginbfchar\n<02> <0045>\nendbfchar\n",
       {{1, {0x43, 0x44}}, {2, {0x45}}},
       ""},
      {"bad destination digits", 8, "2 beginbfchar\n<01> <00ZZ>\n<02> <0042>\nendbfchar\n",
       {{1, {}}, {2, {0x42}}},
       "Error: Illegal entry in ToUnicode CMap\n"},
      {"empty destination means no text and is not an error", 16,
       "2 beginbfchar\n<0003> <>\n<0004> <0628>\nendbfchar\n",
       {{3, {}}, {4, {0x628}}},
       ""},
      {"unterminated bfchar block", 8, "1 beginbfchar\n<01> endbfchar\n",
       {{1, {}}},
       "Error: Illegal entry in bfchar block in ToUnicode CMap\n"},
      {"destination that is not a hex string", 8,
       "1 beginbfrange\n<01> <02> /x\nendbfrange\n",
       {{1, {}}},
       "Error: Illegal entry in bfrange block in ToUnicode CMap\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    // A bfrange start value counts up per code, so <41>..<43> from 0061 gives 61, 62, 63. Array
    // entries past the range end are ignored, and with nBits 16 a two-digit source is rejected. At
    // most 8 values are kept. A surrogate pair is one code point and a range counts up from it:
    // D835 DC00 is U+1D400, then U+1D401. A later entry replaces all earlier values, and an empty
    // destination maps to nothing silently. A bad entry is skipped while later ones still load.
    auto map = CharToUnicodeMap::parseCMap(cmapHeader + c.body + cmapTrailer, c.nBits);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    ASSERT_TRUE(map);
    // A map parsed from inline CMap text has no tag, so a cache lookup by name cannot return it.
    EXPECT_FALSE(map->hasTag());
    for (const auto &e : c.expect) EXPECT_EQ(lookup(*map, e.first), e.second) << "code " << e.first;
  }
}

TEST_F(CharMaps, LookupLimitsAndMerging) {
  auto map = CharToUnicodeMap::parseCMap("1 beginbfchar\n<05> <004100420043>\nendbfchar\n", 8);
  // An 8-bit parse gives 256 entries. With room for one value only the first of three is copied.
  // Any code at or past the length, up to 0xFFFFFFFF, yields nothing.
  EXPECT_EQ(map->getLength(), 256u);
  EXPECT_EQ(lookup(*map, 5, 1), Values({0x41}));  // room for one value
  EXPECT_EQ(lookup(*map, 5, 2), Values({0x41, 0x42}));
  EXPECT_EQ(lookup(*map, 256), Values());
  EXPECT_EQ(lookup(*map, 0xFFFFFFFFu), Values());

  // Merging 16-bit text replaces code 5 and grows the table to 0x400 entries so that 0x300 and
  // 0x301 fit. The range gives 0x301 the value 0x61 + 1 = 0x62.
  map->mergeCMap("1 beginbfchar\n<0005> <0058>\nendbfchar\n1 beginbfrange\n<0300> <0301> <0061>\nendbfrange\n", 16);
  EXPECT_EQ(lookup(*map, 5), Values({0x58}));
  EXPECT_EQ(lookup(*map, 0x301), Values({0x62}));
  EXPECT_EQ(map->getLength(), 0x400u);

  unsigned int pair[2] = {0x66, 0x6C};
  map->setMapping(0x1000, pair, 2);
  EXPECT_EQ(lookup(*map, 0x1000), Values({0x66, 0x6C}));
  map->setMapping(0x110000, pair, 1);  // past Unicode: refused, no table growth
  EXPECT_EQ(lookup(*map, 0x110000), Values());
  EXPECT_LT(map->getLength(), 0x110000u);

  // Entries are indexed by code, and 0, as at 0x42, means no mapping rather than U+0000.
  unsigned int table[256] = {};
  table[0x41] = 0x391;
  auto simple = CharToUnicodeMap::make8BitToUnicode(table);
  EXPECT_EQ(simple->getLength(), 256u);
  EXPECT_EQ(lookup(*simple, 0x41), Values({0x391}));
  EXPECT_EQ(lookup(*simple, 0x42), Values());
}

TEST_F(CharMaps, UseCMapFollowsToUnicodeDirsAndIsBounded) {
  // Base and Loop are found by name through the toUnicodeDir that the cfg file sets; Loop names
  // itself.
  testsupport::writeFile(dir.file("Base"), "1 beginbfchar\n<0001> <4E2D>\nendbfchar\n");
  testsupport::writeFile(dir.file("Loop"), "/Loop usecmap\n1 beginbfchar\n<0002> <0042>\nendbfchar\n");
  testsupport::writeFile(dir.file("cfg"), "toUnicodeDir " + dir.path() + "\n");
  GlobalSettings settings(dir.file("cfg").c_str());

  // The result combines the used CMap's entry for code 1 with its own entry for code 3.
  auto map = CharToUnicodeMap::parseCMap("/Base usecmap\n1 beginbfchar\n<0003> <0043>\nendbfchar\n", 16,
                                         &settings);
  EXPECT_EQ(lookup(*map, 1), Values({0x4E2D}));
  EXPECT_EQ(lookup(*map, 3), Values({0x43}));

  testing::internal::CaptureStderr();
  auto missing = CharToUnicodeMap::parseCMap("/Nowhere usecmap\n", 16, &settings);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Couldn't find ToUnicode CMap file for 'Nowhere'\n");

  // A file that uses itself ends after a bounded number of levels.
  testing::internal::CaptureStderr();
  auto loop = CharToUnicodeMap::parseCMap("/Loop usecmap\n", 16, &settings);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("nested too deeply"), std::string::npos) << messages;
  // Entries read before the depth limit stay, so code 2 from Loop still maps to 0x42.
  EXPECT_EQ(lookup(*loop, 2), Values({0x42}));
}

TEST_F(CharMaps, CidToUnicodeFile) {
  testsupport::writeFile(dir.file("Test-Coll"), "0041\nxyz\n0043\n");
  testing::internal::CaptureStderr();
  auto map = CharToUnicodeMap::parseCIDToUnicode("Test-Coll", "Test-Coll", dir.path() + "/");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Bad line (2) in cidToUnicode file 'Test-Coll'\n");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->getLength(), 3u);
  EXPECT_EQ(lookup(*map, 0), Values({0x41}));
  EXPECT_EQ(lookup(*map, 1), Values());
  EXPECT_EQ(lookup(*map, 2), Values({0x43}));
  EXPECT_TRUE(map->match("Test-Coll"));
  EXPECT_FALSE(map->match("Test"));

  // Relative names go under the resource folder (with or without its final slash);
  // absolute names stand as written.
  testing::internal::CaptureStderr();
  // The first call's folder lacks its final slash. The second shows that an absolute file name
  // ignores the given folder. Messages from both calls are discarded.
  EXPECT_TRUE(CharToUnicodeMap::parseCIDToUnicode("Test-Coll", "c", dir.path()));
  EXPECT_TRUE(CharToUnicodeMap::parseCIDToUnicode(dir.file("Test-Coll"), "c", "/elsewhere/"));
  testing::internal::GetCapturedStderr();

  testing::internal::CaptureStderr();
  EXPECT_FALSE(CharToUnicodeMap::parseCIDToUnicode("Absent", "c", dir.path() + "/"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Couldn't open cidToUnicode file 'Absent'\n");
}

TEST_F(CharMaps, CidToUnicodePathLongerThan255BytesIsFormedWhole) {
  std::string deep = dir.path();
  // Six nested 60-character folders make a path of over 300 bytes, which must still be joined and
  // opened in full.
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_GT(deep.size(), 300u);
  testsupport::writeFile(deep + "/Long-Coll", "0061\n");
  auto map = CharToUnicodeMap::parseCIDToUnicode("Long-Coll", "Long-Coll", deep + "/");
  ASSERT_TRUE(map);
  EXPECT_EQ(lookup(*map, 0), Values({0x61}));
}

TEST_F(CharMaps, UnicodeToUnicodeFile) {
  testsupport::writeFile(dir.file("utu"),
                         "0041 0061\n"            // single value
                         "0042 0062 0063\n"       // two values
                         "zz 0064\n"              // line 3: bad source
                         "0044\n"                 // line 4: no value
                         "0045 qq\n"              // line 5: bad first value, reported twice
                         "0046 0066 qq 0067\n"    // line 6: values before the bad one stay
                         "110000 0041\n"          // line 7: past Unicode
                         "0042 0078\n");          // replaces the two-value entry
  testing::internal::CaptureStderr();
  auto map = CharToUnicodeMap::parseUnicodeToUnicode(dir.file("utu"));
  std::string f = dir.file("utu");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Bad line (3) in unicodeToUnicode file '" + f + "'\n" +
            "Error: Bad line (4) in unicodeToUnicode file '" + f + "'\n" +
            "Error: Bad line (5) in unicodeToUnicode file '" + f + "'\n" +
            "Error: Bad line (5) in unicodeToUnicode file '" + f + "'\n" +
            "Error: Bad line (6) in unicodeToUnicode file '" + f + "'\n" +
            "Error: Bad line (7) in unicodeToUnicode file '" + f + "'\n");
  ASSERT_TRUE(map);
  // The length is one past the highest accepted source, 0x46; the rejected 0x110000 line adds
  // nothing. Code 0x45 lost its only value, and 0x46 keeps the 0x66 read before its bad value. The
  // last line's 0x78 replaces both values of 0x42.
  EXPECT_EQ(map->getLength(), 0x47u);
  EXPECT_EQ(lookup(*map, 0x41), Values({0x61}));
  EXPECT_EQ(lookup(*map, 0x42), Values({0x78}));
  EXPECT_EQ(lookup(*map, 0x45), Values());
  EXPECT_EQ(lookup(*map, 0x46), Values({0x66}));
  // The map's tag is the path it was opened with.
  EXPECT_TRUE(map->match(f));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CharToUnicodeMap::parseUnicodeToUnicode(dir.file("none")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Couldn't open unicodeToUnicode file '" + dir.file("none") + "'\n");
}

TEST_F(CharMaps, CacheMovesHitsToFrontAndDropsLeastRecentlyUsed) {
  CharToUnicodeMapCache cache(4);
  // Only weak pointers are kept, so the cache holds each map's sole strong reference and expiry
  // shows which map it let go.
  std::vector<std::weak_ptr<CharToUnicodeMap>> maps;
  for (const char *tag : {"A", "B", "C", "D"}) {
    testsupport::writeFile(dir.file(tag), "0041\n");
    std::shared_ptr<CharToUnicodeMap> m = CharToUnicodeMap::parseCIDToUnicode(tag, tag, dir.path());
    cache.add(m);
    maps.push_back(m);
  }
  // Slots now D C B A; a hit on A moves it to the front, so B is the oldest.
  EXPECT_EQ(cache.getCharCodeToUnicode("A"), maps[0].lock());
  EXPECT_EQ(cache.getCharCodeToUnicode("Z"), nullptr);
  testsupport::writeFile(dir.file("E"), "0041\n");
  // Adding a fifth map to the full cache drops the oldest slot, B.
  cache.add(CharToUnicodeMap::parseCIDToUnicode("E", "E", dir.path()));
  EXPECT_FALSE(maps[0].expired());
  EXPECT_TRUE(maps[1].expired()) << "B was released";
  EXPECT_FALSE(maps[2].expired());
  EXPECT_FALSE(maps[3].expired());
  // An untagged map never matches.
  cache.add(std::make_shared<CharToUnicodeMap>(1));
  EXPECT_EQ(cache.getCharCodeToUnicode(""), nullptr);
}

TEST_F(CharMaps, PopplerDataCollectionsThroughShippedConfig) {
  GlobalSettings settings((testsupport::resourceDir() + "/textencode.bundle/charset.config").c_str());
  settings.resourcePath = testsupport::resourceDir() + "/textencode.bundle/";
  struct Case {
    const char *collection;
    unsigned int cid, u;
  } cases[] = {
      {"Adobe-GB1", 34, 0x41},    {"Adobe-GB1", 1200, 0x67E5},    {"Adobe-GB1", 4000, 0x59D3},
      {"Adobe-Japan1", 1, 0xA0},  {"Adobe-Japan1", 1200, 0x4E00}, {"Adobe-Japan1", 4000, 0x8F2A},
      {"Adobe-Korea1", 34, 0x41}, {"Adobe-Korea1", 1200, 0xAD58}, {"Adobe-CNS1", 34, 0x41},
  };
  testing::internal::CaptureStderr();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.collection) + " " + std::to_string(c.cid));
    std::shared_ptr<CharToUnicodeMap> map = settings.getCIDToUnicode(c.collection);
    ASSERT_TRUE(map);
    EXPECT_GT(map->getLength(), 18000u);
    EXPECT_EQ(lookup(*map, c.cid), Values({c.u}));
    EXPECT_EQ(settings.getCIDToUnicode(c.collection), map) << "served from the cache";
  }
  EXPECT_EQ(settings.getCIDToUnicode("Adobe-Unknown"), nullptr);
  // None of these loads prints anything, not even the unknown collection, which just yields null.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CharMaps, FontTextDecision) {
  testsupport::writeFile(dir.file("coll"), "0000\n4E2D\n0000\n0041\n0042\n");
  testsupport::writeFile(dir.file("utu"), "4E2D 4E2E\n0041 0061\nFB01 0066 0069\n");
  // The font name ABCDEF+Mincho-Bold contains the pattern Mincho, so make attaches utu. The
  // collection file gives CID 1 U+4E2D, CID 4 0x42, and zeros at CIDs 0 and 2.
  testsupport::writeFile(dir.file("cfg"), "cidToUnicode Test-Coll coll\nunicodeToUnicode Mincho utu\n");
  GlobalSettings settings(dir.file("cfg").c_str());
  settings.resourcePath = dir.path() + "/";
  const std::string toUnicode = "2 beginbfchar\n<0005> <0058>\n<0006> <4E2D>\nendbfchar\n";
  FontTextMaps maps = FontTextMaps::make(settings, &toUnicode, 16, "Test-Coll", "ABCDEF+Mincho-Bold");
  ASSERT_TRUE(maps.toUnicode && maps.cidToUnicode && maps.unicodeToUnicode);

  const unsigned int fontA = 0x5A, fontFi = 0xFB01;
  struct Case {
    const char *name;
    unsigned int code, cid;
    const unsigned int *fontText;
    int fontLen;
    Values expect;
  } cases[] = {
      {"ToUnicode value wins and is final", 5, 1, &fontA, 1, {0x58}},
      {"ToUnicode value is not passed through unicodeToUnicode", 6, 1, &fontA, 1, {0x4E2D}},
      {"cidToUnicode value, then unicodeToUnicode", 9, 1, &fontA, 1, {0x4E2E}},
      {"cidToUnicode value without a unicodeToUnicode entry", 9, 4, &fontA, 1, {0x42}},
      {"no table value: poppler's text", 9, 2, &fontA, 1, {0x5A}},
      {"poppler's text through unicodeToUnicode", 9, 2, &fontFi, 1, {0x66, 0x69}},
      {"nothing known", 9, 2, nullptr, 0, {}},
      {"CID past the table", 9, 100, &fontA, 1, {0x5A}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unsigned int u[8] = {};
    // mapChar returns the ToUnicode value for the code untouched. Failing that, it takes the
    // cidToUnicode value for the CID, passed through unicodeToUnicode where that has an entry
    // (4E2D to 4E2E). A zero value, or a CID past the table (100 against five lines), falls back
    // to the given font text, also passed through, so 0xFB01 becomes 0x66 0x69. With no font text
    // the result is empty.
    int n = maps.mapChar(c.code, c.cid, c.fontText, c.fontLen, u, 8);
    EXPECT_EQ(Values(u, u + n), c.expect);
  }

  // A simple font without any table of its own gives poppler's text unchanged.
  FontTextMaps none = FontTextMaps::make(settings, nullptr, 8, "", "Helvetica");
  EXPECT_FALSE(none.toUnicode || none.cidToUnicode || none.unicodeToUnicode);
  unsigned int u[2];
  // With no tables the single font value is copied out and the count 1 returned.
  EXPECT_EQ(none.mapChar(0x41, 0, &fontA, 1, u, 2), 1);
  EXPECT_EQ(u[0], fontA);
}
