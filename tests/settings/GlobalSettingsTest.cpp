/*
 * Exercises GlobalSettings, which reads a line-based file of configuration commands and answers
 * lookups for encodings, glyph names, fonts, CMaps and Unicode tables. Most tests write a
 * configuration into a temporary folder and build the settings from it through load. They then
 * compare the captured standard error, with the path shown as CFG, against exact messages. Others
 * check what an object published through pdfcore::globalSettings changes: error suppression on any
 * thread, poppler's font file lookup, and the pointer being cleared when that object is destroyed.
 * Each test that publishes an object leaves the pointer null.
 */
#include "GlobalSettings.h"

#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>

#include <gtest/gtest.h>

#include <thread>
#include <sys/stat.h>

#include <functional>

#include "CharToUnicodeMap.h"
#include "PdfError.h"
#include "TestSupport.h"
#include "PdfDocument.h"
#include "UnicodeMap.h"

using pdfcore::DisplayFontParam;
using pdfcore::GlobalSettings;

namespace {

class Settings : public testing::Test {
protected:
  void SetUp() override { pdfcore::setErrQuiet(false); }
  // SetUp and TearDown both clear quiet reporting, so no test starts or ends with messages
  // silenced.
  void TearDown() override { pdfcore::setErrQuiet(false); }

  // Settings read from a configuration text; the messages go to *messages with the
  // file's path replaced by "CFG".
  std::unique_ptr<GlobalSettings> load(const std::string &text, std::string *messages) {
    std::string path = dir.file("cfg");
    testsupport::writeFile(path, text);
    testing::internal::CaptureStderr();
    auto settings = std::make_unique<GlobalSettings>(path.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    // Each occurrence of the path is replaced, searching again from the start. The loop ends
    // because "CFG" cannot contain the longer temporary path.
    for (size_t p; (p = out.find(path)) != std::string::npos;) out.replace(p, path.size(), "CFG");
    *messages = out;
    return settings;
  }

  testsupport::TempDir dir;
};

std::string shippedConfig() { return testsupport::resourceDir() + "/textencode.bundle/charset.config"; }

}  // namespace

TEST_F(Settings, DefaultsWithoutConfiguration) {
  // A null name, an empty name and a missing file all give the defaults without printing anything.
  for (const char *name : {static_cast<const char *>(nullptr), "", "/no/such/file"}) {
    SCOPED_TRACE(name ? name : "null");
    testing::internal::CaptureStderr();
    GlobalSettings s(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.getTextEncodingName(), "Latin1");
    EXPECT_EQ(s.getTextEOL(), 0);
    EXPECT_TRUE(s.getTextPageBreaks());
    EXPECT_FALSE(s.getTextKeepTinyChars());
    EXPECT_TRUE(s.getAntialias());
    EXPECT_TRUE(s.getMapNumericCharNames());
    EXPECT_FALSE(s.getPrintCommands());
    EXPECT_FALSE(s.getErrQuiet());
    EXPECT_EQ(s.exportFormat, -1);
    EXPECT_EQ(s.captureCounter, 0);
    EXPECT_TRUE(s.resourcePath.empty());
    EXPECT_TRUE(s.capturedPaths.empty() && s.capturedRules.empty() && s.capturedImages.empty());
    for (const char *enc : {"Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2"})
      EXPECT_TRUE(s.getResidentUnicodeMap(enc)) << enc;
    // The Latin-1 default is a usable encoding.
    EXPECT_TRUE(s.getTextEncoding());
  }
}

TEST_F(Settings, ShippedConfigurationReadsCleanly) {
  testing::internal::CaptureStderr();
  GlobalSettings s(shippedConfig().c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.getCIDToUnicodeFile("Adobe-Japan1"), "/usr/share/poppler/cidToUnicode/Adobe-Japan1");
  EXPECT_NE(s.findCMapFile("Adobe-Japan1", "90ms-RKSJ-H"), "");
  EXPECT_NE(s.findCMapFile("Adobe-GB1", "GBK-EUC-H"), "");
  // CMap files are searched only under their own collection's folders, so the name found under
  // Adobe-Japan1 is not found under Adobe-GB1.
  EXPECT_EQ(s.findCMapFile("Adobe-GB1", "90ms-RKSJ-H"), "");
  EXPECT_NE(s.findToUnicodeFile("Adobe-Korea1-UCS2"), "");
  EXPECT_EQ(s.mapNameToUnicode("Dzeta"), 0x396u);  // from poppler-data's Greek glyph names
  // The driver then selects UTF-8, whatever the file said.
  s.setTextEncoding("UTF-8");
  auto enc = s.getTextEncoding();
  ASSERT_TRUE(enc);
  EXPECT_TRUE(enc->isUnicode());
  // After setTextEncoding, the active encoding is the same shared resident UTF-8 map, not a second
  // copy.
  EXPECT_EQ(enc, s.getResidentUnicodeMap("UTF-8"));
}

TEST_F(Settings, CommandsAndMessages) {
  struct Case {
    const char *name;
    std::string config;
    std::string messages;
    std::function<void(GlobalSettings &)> check;
  } cases[] = {
      {"textEOL with a trailing hash word is three arguments", "textEOL dos # comment\n",
       "Error: Bad 'textEOL' config file command (CFG:1)\n",
       [](GlobalSettings &s) { EXPECT_EQ(s.getTextEOL(), 0); }},
      {"textEOL words", "textEOL dos\ntextEOL Mac\n",
       "Error: Bad 'textEOL' config file command (CFG:2)\n",
       [](GlobalSettings &s) { EXPECT_EQ(s.getTextEOL(), 1); }},
      {"comments, blank lines and CR line ends count as lines",
       "# comment\n\n   \r\rtextEOL mac\r\ntextPageBreaks maybe\n",
       "Error: Bad 'textPageBreaks' config file command (CFG:6)\n",
       [](GlobalSettings &s) {
         EXPECT_EQ(s.getTextEOL(), 2);
         EXPECT_TRUE(s.getTextPageBreaks());
       }},
      {"a line longer than 510 characters continues as the next line",
       "#" + std::string(509, 'x') + "textEOL dos\nbogus\n",
       "Error: Unknown config file command 'bogus' (CFG:3)\n",
       [](GlobalSettings &s) { EXPECT_EQ(s.getTextEOL(), 1); }},
      {"flags", "textPageBreaks no\ntextKeepTinyChars yes\nantialias no\nmapNumericCharNames no\n"
                "printCommands yes\nantialias\nprintCommands YES\n",
       "Error: Bad 'antialias' config file command (CFG:6)\n"
       "Error: Bad 'printCommands' config file command (CFG:7)\n",
       [](GlobalSettings &s) {
         // Only yes and no are accepted. A missing value or YES is reported and keeps the earlier
         // setting, so antialias stays off and printCommands stays on.
         EXPECT_FALSE(s.getTextPageBreaks());
         EXPECT_TRUE(s.getTextKeepTinyChars());
         EXPECT_FALSE(s.getAntialias());
         EXPECT_FALSE(s.getMapNumericCharNames());
         EXPECT_TRUE(s.getPrintCommands());
       }},
      {"quoted display-font names keep their spaces",
       "displayFontT1 'Times Roman' '/fonts/times roman.pfb'\n"
       "displayFontTT Arial \"/fonts/my arial.ttf\n"
       "displayFontTT 'Only one'\n",
       "Error: Bad 'display*Font*' config file command (CFG:3)\n",
       [](GlobalSettings &s) {
         // Single or double quotes keep spaces in a name or path, and a double quote never closed
         // runs to the line end. A line with only a name is rejected and adds no font.
         const DisplayFontParam *t = s.getDisplayFont("Times Roman");
         ASSERT_TRUE(t);
         EXPECT_EQ(t->fileName, "/fonts/times roman.pfb");
         EXPECT_EQ(t->kind, DisplayFontParam::type1);
         const DisplayFontParam *a = s.getDisplayFont("Arial");
         ASSERT_TRUE(a);
         EXPECT_EQ(a->fileName, "/fonts/my arial.ttf");
         EXPECT_EQ(a->kind, DisplayFontParam::trueType);
         EXPECT_FALSE(s.getDisplayFont("Only one"));
       }},
      {"CID display fonts: named first, then the collection",
       "displayCIDFontTT Adobe-Japan1 /f/coll.ttf\ndisplayNamedCIDFontT1 Ryumin /f/ryumin.pfb\n"
       "displayNamedCIDFontT1 Ryumin /f/ryumin2.pfb\n",
       "",
       [](GlobalSettings &s) {
         std::string ryumin = "Ryumin", other = "Gothic";
         // A named CID font is tried first, and a later definition of the same name replaces the
         // earlier one. A different or null name falls back to the collection's font, and a
         // collection with none gives null.
         EXPECT_EQ(s.getDisplayCIDFont(&ryumin, "Adobe-Japan1")->fileName, "/f/ryumin2.pfb");
         EXPECT_EQ(s.getDisplayCIDFont(&other, "Adobe-Japan1")->fileName, "/f/coll.ttf");
         EXPECT_EQ(s.getDisplayCIDFont(nullptr, "Adobe-Japan1")->fileName, "/f/coll.ttf");
         EXPECT_FALSE(s.getDisplayCIDFont(&other, "Adobe-GB1"));
       }},
      {"later cidToUnicode wins; cMapDirs accumulate in order",
       "cidToUnicode Adobe-GB1 first\ncidToUnicode Adobe-GB1 second\ncidToUnicode Adobe-GB1\n"
       "cMapDir Adobe-GB1 /one\ncMapDir Adobe-GB1 /two\ncMapDir Adobe-GB1\n",
       "Error: Bad 'cidToUnicode' config file command (CFG:3)\n"
       "Error: Bad 'cMapDir' config file command (CFG:6)\n",
       [](GlobalSettings &s) {
         // cidToUnicode keeps the last valid file per collection, while cMapDir appends folders in
         // file order. A command missing its last argument is reported and changes nothing.
         EXPECT_EQ(s.getCIDToUnicodeFile("Adobe-GB1"), "second");
         ASSERT_TRUE(s.getCMapDirs("Adobe-GB1"));
         EXPECT_EQ(*s.getCMapDirs("Adobe-GB1"), std::vector<std::string>({"/one", "/two"}));
       }},
      {"directories and encodings",
       "fontDir /a\nfontDir /b\ntoUnicodeDir /t\ntextEncoding UTF-8\ntextEncoding\n"
       "unicodeMap X\nunicodeToUnicode X\ninclude\n",
       "Error: Bad 'textEncoding' config file command (CFG:5)\n"
       "Error: Bad 'unicodeMap' config file command (CFG:6)\n"
       "Error: Bad 'unicodeToUnicode' config file command (CFG:7)\n"
       "Error: Bad 'include' config file command (CFG:8)\n",
       [](GlobalSettings &s) {
         // fontDir values accumulate in order, and a valid textEncoding line sets the name even
         // though a later bad one is reported.
         EXPECT_EQ(s.getFontDirs(), std::vector<std::string>({"/a", "/b"}));
         EXPECT_EQ(s.getToUnicodeDirs(), std::vector<std::string>({"/t"}));
         EXPECT_EQ(s.getTextEncodingName(), "UTF-8");
       }},
      {"PostScript and viewer settings are checked but unread",
       "psLevel level3sep\npsLevel level3Sep\npsPaperSize A4\npsPaperSize A5\npsPaperSize 100 200\n"
       "psImageableArea 1 2 3\npsFont16 F X P E\npsNamedFont16 F V P E\npsFile\npsFont a\n"
       "psCrop maybe\npsEmbedType1Fonts maybe\npsEmbedCIDTrueTypeFonts no\ninitialZoom\n"
       "urlCommand\nmovieCommand a b\ncontinuousView yes\nenableT1lib perhaps\nenableFreeType no\n",
       "Error: Bad 'psLevel' config file command (CFG:1)\n"
       "Error: Bad 'psPaperSize' config file command (CFG:4)\n"
       "Error: Bad 'psImageableArea' config file command (CFG:6)\n"
       "Error: Bad 'psFont16' config file command (CFG:7)\n"
       "Error: Bad 'psFile' config file command (CFG:9)\n"
       "Error: Bad 'psFont' config file command (CFG:10)\n"
       "Error: Bad 'psCrop' config file command (CFG:11)\n"
       "Error: Bad 'psEmbedType1' config file command (CFG:12)\n"
       "Error: Bad 'initialZoom' config file command (CFG:14)\n"
       "Error: Bad 'urlCommand' config file command (CFG:15)\n"
       "Error: Bad 'movieCommand' config file command (CFG:16)\n"
       "Error: Bad 'enableT1lib' config file command (CFG:18)\n",
       nullptr},
      {"unknown and obsolete commands", "TextEOL dos\nfontpath /x\ndisplayFontX a b\nt1libControl x\n",
       "Error: Unknown config file command 'TextEOL' (CFG:1)\n"
       "Error: Unknown config file command 'fontpath' (CFG:2)\n"
       "Error: -- the config file format has changed since Xpdf 0.9x\n"
       "Error: Unknown config file command 'displayFontX' (CFG:3)\n"
       "Error: -- Xpdf no longer supports X fonts\n"
       "Error: Unknown config file command 't1libControl' (CFG:4)\n"
       "Error: -- The t1libControl and freetypeControl options have been replaced\n"
       "Error:    by the enableT1lib, enableFreeType, and antialias options\n",
       [](GlobalSettings &s) { EXPECT_EQ(s.getTextEOL(), 0); }},
      {"missing include", "include /no/such.cfg\n",
       "Error: Couldn't find included config file: '/no/such.cfg' (CFG:1)\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string messages;
    auto s = load(c.config, &messages);
    // PostScript and viewer commands are only checked, not stored. level3Sep passes but level3sep
    // fails, psPaperSize takes A4 or two numbers but not A5, and psImageableArea needs four
    // numbers. Command names are case-sensitive too, and a few obsolete names add explanation
    // lines after the unknown-command message.
    EXPECT_EQ(messages, c.messages);
    if (c.check) c.check(*s);
  }
}

TEST_F(Settings, IncludeAndNameToUnicodeFiles) {
  testsupport::writeFile(dir.file("names"), "0041 Alpha-ish\n\nzz bad\nE000 private\n0042 Alpha-ish\n");
  testsupport::writeFile(dir.file("inc"), "textEOL dos\nbogus\nnameToUnicode " + dir.file("names") + "\n");
  std::string messages;
  auto s = load("include " + dir.file("inc") + "\ntextPageBreaks no\nnameToUnicode /no/names\n", &messages);
  EXPECT_EQ(messages, "Error: Unknown config file command 'bogus' (" + dir.file("inc") + ":2)\n" +
                          "Error: Bad line in 'nameToUnicode' file (" + dir.file("names") + ":2)\n" +
                          "Error: Bad line in 'nameToUnicode' file (" + dir.file("names") + ":3)\n" +
                          "Error: Couldn't open 'nameToUnicode' file '/no/names'\n");
  EXPECT_EQ(s->getTextEOL(), 1);
  EXPECT_FALSE(s->getTextPageBreaks());
  EXPECT_EQ(s->mapNameToUnicode("Alpha-ish"), 0x42u) << "a later entry replaces";
  EXPECT_EQ(s->mapNameToUnicode("private"), 0xE000u);

  // A file that includes itself stops at a bounded depth.
  testsupport::writeFile(dir.file("self"), "textKeepTinyChars yes\ninclude " + dir.file("self") + "\n");
  // Settings read before the depth message, such as textKeepTinyChars, still apply.
  auto looped = load("include " + dir.file("self") + "\n", &messages);
  EXPECT_NE(messages.find("nested too deeply"), std::string::npos) << messages;
  EXPECT_TRUE(looped->getTextKeepTinyChars());
}

TEST_F(Settings, GlyphNamesAndMacRomanCodes) {
  // With no configuration, glyph names resolve from built-in tables: "0" and "!" give their ASCII
  // codes, while "[", an unknown name and the empty name give 0.
  GlobalSettings s(nullptr);
  struct Case {
    const char *name;
    unsigned int u;
  } names[] = {{"A", 0x41}, {"0", 0x30}, {"!", 0x21}, {"[", 0}, {"Agrave", 0xC0},
               {"fi", 0xFB01}, {"space", 0x20}, {"no-such-glyph", 0}, {"", 0}};
  for (const Case &c : names) EXPECT_EQ(s.mapNameToUnicode(c.name), c.u) << c.name;
  EXPECT_EQ(s.getMacRomanCharCode("Adieresis"), 0x80u);
  EXPECT_EQ(s.getMacRomanCharCode("A"), 0x41u);
  EXPECT_EQ(s.getMacRomanCharCode("no-such-glyph"), 0u);
}

TEST_F(Settings, FileLookupsSearchInConfigurationOrder) {
  std::string one = dir.file("one"), two = dir.file("two");
  ASSERT_EQ(mkdir(one.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(two.c_str(), 0700), 0);
  testsupport::writeFile(two + "/UniX-H", "x");
  testsupport::writeFile(one + "/Font.pfb", "x");
  testsupport::writeFile(two + "/Font.pfa", "x");
  testsupport::writeFile(two + "/Font.ttf", "x");
  testsupport::writeFile(dir.file("tu"), "x");
  std::string messages;
  // Nothing is reported at load, not even unicodeMap Gone, whose file does not exist; paths are
  // checked only on lookup.
  auto s = load("cMapDir Adobe-X " + one + "\ncMapDir Adobe-X two\nfontDir " + one + "\nfontDir " + two +
                    "\ntoUnicodeDir one\ntoUnicodeDir " + two + "\nunicodeMap Rel tu\nunicodeMap Gone /no/map\n",
                &messages);
  EXPECT_EQ(messages, "");

  // Relative names are taken under the resource folder once it is known.
  EXPECT_EQ(s->findCMapFile("Adobe-X", "UniX-H"), "");
  EXPECT_EQ(s->getUnicodeMapFile("Rel"), "");
  s->resourcePath = dir.path() + "/";
  // Folders are searched in configuration order: UniX-H is absent from one, so two's copy is
  // returned. The relative toUnicodeDir one resolves under resourcePath the same way.
  EXPECT_EQ(s->findCMapFile("Adobe-X", "UniX-H"), two + "/UniX-H");
  EXPECT_EQ(s->findCMapFile("Adobe-Y", "UniX-H"), "");
  EXPECT_EQ(s->findToUnicodeFile("UniX-H"), two + "/UniX-H");
  EXPECT_EQ(s->getUnicodeMapFile("Rel"), dir.file("tu"));
  EXPECT_EQ(s->getUnicodeMapFile("Gone"), "");
  EXPECT_EQ(s->getUnicodeMapFile("Unset"), "");

  const char *type1[] = {".pfa", ".pfb", ".ps", "", nullptr};
  const char *tt[] = {".ttf", nullptr};
  const char *none[] = {nullptr};
  // one/Font.pfb beats two/Font.pfa even though .pfa comes first in the list. A list holding only
  // its null end marker finds nothing.
  EXPECT_EQ(s->findFontFile("Font", type1), one + "/Font.pfb") << "directory order before extension order";
  EXPECT_EQ(s->findFontFile("Font", tt), two + "/Font.ttf");
  EXPECT_EQ(s->findFontFile("Font", none), "");
  EXPECT_EQ(s->findFontFile("Absent", type1), "");
}

TEST_F(Settings, UnicodeToUnicodeTakesFirstConfiguredPattern) {
  testsupport::writeFile(dir.file("a"), "0041 0061\n");
  testsupport::writeFile(dir.file("b"), "0041 0062\n");
  std::string messages;
  auto s = load("unicodeToUnicode Mincho a\nunicodeToUnicode Ryumin-Light b\nunicodeToUnicode Ghost /no/file\n",
                &messages);
  s->resourcePath = dir.path();
  unsigned int u[8];
  // The name contains both Mincho and Ryumin-Light. The Mincho line comes first in the file, so
  // its table, mapping 0x41 to 0x61, is chosen.
  auto m = s->getUnicodeToUnicode("Ryumin-Light-Mincho");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->mapToUnicode(0x41, u, 8), 1);
  EXPECT_EQ(u[0], 0x61u) << "configuration order decides, not the name";
  EXPECT_EQ(s->getUnicodeToUnicode("XYZ+Mincho"), m) << "cached by file";
  auto b = s->getUnicodeToUnicode("Ryumin-Light");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->mapToUnicode(0x41, u, 8), 1);
  EXPECT_EQ(u[0], 0x62u);
  EXPECT_EQ(s->getUnicodeToUnicode("Helvetica"), nullptr);
  testing::internal::CaptureStderr();
  // Ghost's missing file was taken at load without a message and is reported only now, on lookup.
  EXPECT_EQ(s->getUnicodeToUnicode("Ghost"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Couldn't open unicodeToUnicode file '/no/file'\n");
}

// What the reporter prints right now, from this thread or another one.
std::string reported(bool otherThread = false) {
  testing::internal::CaptureStderr();
  if (otherThread)
    std::thread([] { pdfcore::error(-1, "seen"); }).join();
  else
    pdfcore::error(-1, "seen");
  return testing::internal::GetCapturedStderr();
}

TEST_F(Settings, ErrQuietBelongsToThePublishedObject) {
  const std::string shown = "Error: seen\n";
  std::string messages;
  auto quiet = load("errQuiet yes\n", &messages);
  EXPECT_TRUE(quiet->getErrQuiet());
  EXPECT_EQ(reported(), shown) << "not published yet";
  // Publishing makes reports silent on this and other threads. Destroying the object with reset
  // clears the published pointer, and reporting resumes.
  pdfcore::globalSettings = quiet.get();
  EXPECT_EQ(reported(), "");
  EXPECT_EQ(reported(true), "");
  quiet.reset();
  EXPECT_EQ(pdfcore::globalSettings, nullptr);
  EXPECT_EQ(reported(), shown) << "no settings object: not quiet";
  EXPECT_EQ(reported(true), shown);

  // A later object starts not quiet, and so do poppler's own reports.
  auto next = load("", &messages);
  pdfcore::globalSettings = next.get();
  EXPECT_FALSE(next->getErrQuiet());
  EXPECT_EQ(reported(), shown);
  testing::internal::CaptureStderr();
  // Opening a damaged corpus file makes poppler report problems, and they reach standard error
  // while the published object is not quiet.
  pdfcore::PdfDocument damaged(testsupport::corpusPath("realworld/malformed-from-issue-932.pdf"));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // setErrQuiet acts on the live published object, so a report from another thread is silenced at
  // once and shown again once it is switched off.
  next->setErrQuiet(true);
  EXPECT_EQ(reported(true), "");
  next->setErrQuiet(false);
  EXPECT_EQ(reported(), shown);
  pdfcore::globalSettings = nullptr;
}

// poppler's font lookup answers with the published object's font files: a font directory's
// file by its name (its first extension in findFontFile's order) and the display fonts.
TEST_F(Settings, PublishedFontFilesReachPopplersFontLookup) {
  const std::string fonts = dir.file("fonts");
  ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
  for (const char *f : {"Quorbel-Dir-Font.ttf", "Quorbel-Dir-Font.pfb", "Quorbel-Shadowed.pfa", "notes.txt"})
    testsupport::writeFile(fonts + "/" + f, "x");
  const std::string display = dir.file("display.pfb");
  testsupport::writeFile(display, "x");
  std::string messages;
  auto s = load("fontDir " + fonts + "\ndisplayFontT1 Quorbel-Display " + display +
                    "\ndisplayFontT1 Quorbel-Shadowed " + display + "\n",
                &messages);
  EXPECT_EQ(messages, "");
  // The returned GooString is held by a unique_ptr, which deletes it, and a null result becomes an
  // empty string.
  auto lookup = [](const char *name) {
    std::unique_ptr<GooString> path(globalParams->findFontFile(name));
    return path ? path->toStr() : std::string();
  };
  EXPECT_EQ(lookup("Quorbel-Display"), "") << "not published yet";
  pdfcore::globalSettings = s.get();
  // Once published, a font-folder font is found by its base name as the .pfb, not the .ttf. A
  // display-font entry answers for its name even when the folder holds a .pfa of that name, and
  // notes.txt is never offered.
  EXPECT_EQ(lookup("Quorbel-Dir-Font"), fonts + "/Quorbel-Dir-Font.pfb");
  EXPECT_EQ(lookup("Quorbel-Display"), display);
  EXPECT_EQ(lookup("Quorbel-Shadowed"), display);
  EXPECT_EQ(lookup("notes"), "");
  pdfcore::globalSettings = nullptr;
}

TEST_F(Settings, MapsOutliveTheSettingsObject) {
  std::shared_ptr<pdfcore::UnicodeMap> utf8;
  std::shared_ptr<pdfcore::CharToUnicodeMap> japan;
  {
    GlobalSettings s(shippedConfig().c_str());
    pdfcore::globalSettings = &s;
    // The first getTextEncoding result is overwritten; only the UTF-8 map fetched after
    // setTextEncoding is checked.
    utf8 = s.getTextEncoding();
    s.setTextEncoding("UTF-8");
    utf8 = s.getTextEncoding();
    japan = s.getCIDToUnicode("Adobe-Japan1");
  }
  EXPECT_EQ(pdfcore::globalSettings, nullptr) << "a deleted object is not left published";
  char buf[8];
  // U+3042 still encodes as three UTF-8 bytes, and CID 1200 of Adobe-Japan1 still maps to one
  // value, after their settings object is gone.
  EXPECT_EQ(utf8->mapUnicode(0x3042, buf, 8), 3);
  unsigned int u[2];
  EXPECT_EQ(japan->mapToUnicode(1200, u, 2), 1);
}

TEST_F(Settings, CaptureListsClearAndRecordDefaults) {
  GlobalSettings s(nullptr);
  // A new path record starts with kind -1, each colour channel at 255, line width 1 and
  // shadingKind -1. Segments and rules also start at kind -1, and rules start with every snap flag
  // false.
  pdfcore::GfxPathRecord path;
  EXPECT_EQ(path.kind, -1);
  EXPECT_EQ(path.red + path.green + path.blue, 3 * 255);
  EXPECT_EQ(path.lineWidth, 1.0);
  EXPECT_EQ(path.shadingKind, -1);
  pdfcore::GfxPathSegment seg;
  EXPECT_EQ(seg.kind, -1);
  pdfcore::GfxRuleRecord rule;
  EXPECT_EQ(rule.kind, -1);
  EXPECT_FALSE(rule.snapLeft || rule.snapRight || rule.snapTop || rule.snapBottom);

  // The lists are filled with large records so that clearing is checked to free memory, not just
  // to empty the vectors.
  path.segments.resize(1000);
  path.segmentGroups.push_back({1, 2, 3});
  s.capturedPaths.assign(50, path);
  s.capturedRules.assign(10, rule);
  s.capturedImages.assign(5, pdfcore::GfxImageRecord{});
  s.captureCounter = 55;
  s.captureScale = 0.72;
  // clearCaptureLists touches only the three lists; captureCounter and captureScale keep their
  // values.
  s.clearCaptureLists();
  EXPECT_TRUE(s.capturedPaths.empty() && s.capturedRules.empty() && s.capturedImages.empty());
  EXPECT_EQ(s.capturedPaths.capacity(), 0u) << "storage is released";
  EXPECT_EQ(s.captureCounter, 55) << "the driver resets the counter itself";
  EXPECT_EQ(s.captureScale, 0.72);
}
