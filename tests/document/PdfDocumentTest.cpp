// The document object: opening (passwords, damaged files, header checks, case-changed names),
// page display and the links it copies into the page model.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GfxInterpreterFonts.h"
#include "GlobalSettings.h"
#include "PdfDocument.h"
#include "TestSupport.h"
#include "TextOutputDev.h"
#include "ZQPdf.h"

using testsupport::buildPdf;
using testsupport::corpusPath;
using testsupport::firstExtraObject;
using testsupport::TestPage;
using testsupport::TempDir;

namespace {

// Publishes a settings object for the test, as the driver does for a conversion.
class SettingsScope {
public:
  // An empty config falls back to the bundle's charset.config. The encoding is forced to UTF-8 so
  // that texts in the page model compare as UTF-8. The global pointer always names the most
  // recently built scope.
  explicit SettingsScope(const std::string &config = std::string()) {
    std::string cfg = config.empty() ? testsupport::resourceDir() + "/textencode.bundle/charset.config" : config;
    settings = std::make_unique<pdfcore::GlobalSettings>(cfg.c_str());
    settings->resourcePath = testsupport::resourceDir() + "/textencode.bundle/";
    settings->setTextEncoding("UTF-8");
    pdfcore::globalSettings = settings.get();
  }
  // Clears the global even if a later scope has replaced it. Code using the settings must
  // therefore finish before any scope ends.
  ~SettingsScope() { pdfcore::globalSettings = nullptr; }
  pdfcore::GlobalSettings *operator->() const { return settings.get(); }

private:
  std::unique_ptr<pdfcore::GlobalSettings> settings;
};

// A text device writing into a temporary file, so that the page model gets its texts.
struct TextPass {
  TempDir dir;
  // dir is declared before dev, so the folder exists when the device opens its file. The device is
  // also destroyed before the folder is removed.
  pdfcore::TextOutputDev dev{dir.file("out.txt").c_str(), 1, 0, 0};

  void display(pdfcore::PdfDocument &doc, int page) {
    // Rotation 0 and the crop box. The last argument turns link collection on (see
    // GraphicsPassCollectsNoLinks). Each call appends at most one page to the device's page model.
    doc.displayPage(&dev, page, 72, 72, 0, false, true, true);
  }
  // The page model accumulates pages across display calls, and across documents too, as
  // FontsSharedByPagesAreKnownByTheirObject relies on.
  ZQPdf &model() { return dev.pageModel; }
};

std::string writePdf(const TempDir &dir, const std::string &name, const std::string &data) {
  std::string path = dir.file(name);
  testsupport::writeFile(path, data);
  return path;
}

// The action text is inserted as given, so it must already be valid dictionary entries such as "/A
// << ... >>" or "/Dest [...]".
std::string linkAnnot(const std::string &rect, const std::string &action) {
  return "<< /Type /Annot /Subtype /Link /Rect [" + rect + "] /Border [0 0 0] " + action + " >>";
}

// uriString must already be a PDF string, either a literal in parentheses or a hex string from
// hex().
std::string uriAction(const std::string &uriString) { return "/A << /S /URI /URI " + uriString + " >>"; }

// With the text matrix at identity, Td puts the word's baseline origin at (x, y) in user space.
std::string textAt(double x, double y, const std::string &word) {
  return "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + word + ") Tj ET";
}

TestPage page(const std::string &content) {
  TestPage p;
  p.content = content;
  return p;
}

// Writes every byte as two upper-case hex digits, so NULs and high bytes survive into the PDF. For
// example, "A\xE9" becomes "<41E9>".
std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

struct Captured {
  std::string err;
  bool ok;
  int code;
  int pages;
};

// Only messages printed while the document is being constructed are captured. The document is
// destroyed after the capture ends, at return.
Captured openCaptured(const std::string &path, const std::string &owner = "", const std::string &user = "") {
  testing::internal::CaptureStderr();
  pdfcore::PdfDocument doc(path, owner, user);
  Captured c{testing::internal::GetCapturedStderr(), doc.isOk(), doc.getErrorCode(), doc.getNumPages()};
  return c;
}

// ---------------------------------------------------------------------------------------------
// Opening

struct PasswordCase {
  const char *file;
  const char *owner;
  const char *user;
  int errorCode;
};

// Error code 4 means no password matched, and the comparison is exact: "Test"/"tes" fails against
// "test". In the writer file each password opens only in its own role. "permissionpassword" opens
// as the owner password whatever the user password is, and "openpassword" opens as the user
// password whatever the owner password is. Swapping or altering them fails.
TEST(PdfDocumentOpen, PasswordsOpenOnlyWhenOneMatches) {
  const char *writer = "sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf";
  const PasswordCase cases[] = {
      {"realworld/password-example.pdf", "", "test", 0},
      {"realworld/password-example.pdf", "test", "", 0},
      {"realworld/password-example.pdf", "", "", 4},
      {"realworld/password-example.pdf", "Test", "tes", 4},
      {writer, "", "openpassword", 0},
      {writer, "permissionpassword", "", 0},
      {writer, "permissionpassword", "wrong", 0},
      {writer, "wrong", "openpassword", 0},
      {writer, "openpassword-x", "permissionpassword", 4},
      {writer, "", "", 4},
  };
  for (const auto &c : cases) {
    Captured r = openCaptured(corpusPath(c.file), c.owner, c.user);
    EXPECT_EQ(r.code, c.errorCode) << c.file << " owner '" << c.owner << "' user '" << c.user << "'";
    EXPECT_EQ(r.ok, c.errorCode == 0) << c.file;
    if (r.ok) {
      EXPECT_GE(r.pages, 1) << c.file;
    }
  }
}

TEST(PdfDocumentOpen, EncryptedFileIsDecryptedWithTheUserPassword) {
  SettingsScope settings;
  pdfcore::PdfDocument doc(corpusPath("realworld/password-example.pdf"), "", "test");
  ASSERT_TRUE(doc.isOk());
  TextPass pass;
  pass.display(doc, 1);
  ASSERT_EQ(pass.model().pages.size(), 1u);
  std::string all;
  for (ZQPdfText *t : pass.model().pages[0]->texts) all += t->text;
  // Decrypted content streams give readable words; a wrong key would give none or garbage.
  EXPECT_FALSE(pass.model().pages[0]->texts.empty());
  // Counts bytes rather than characters. For example, "Hello world" has 10 letters among 11 bytes,
  // which passes, while decrypting with a wrong key would give mostly non-letters.
  size_t letters = std::count_if(all.begin(), all.end(), [](char ch) { return isalpha((unsigned char)ch); });
  EXPECT_GT(letters, all.size() / 2) << all;
}

TEST(PdfDocumentOpen, PlainFileIgnoresPasswords) {
  TempDir dir;
  std::string path = writePdf(dir, "plain.pdf", buildPdf({TestPage{}, TestPage{}}));
  Captured r = openCaptured(path, "owner", "user");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.pages, 2);
  // Passwords given for an unencrypted file must produce no message at all.
  EXPECT_EQ(r.err, "");
}

TEST(PdfDocumentOpen, MissingFileGivesCodeOneAndNamesTheFile) {
  TempDir dir;
  std::string path = dir.file("Absent.pdf");
  Captured r = openCaptured(path);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.pages, 0);
  // Code 1 is the code for a file that cannot be opened, and the message quotes the path exactly
  // as it was asked.
  EXPECT_NE(r.err.find("Couldn't open file '" + path + "'"), std::string::npos) << r.err;
}

TEST(PdfDocumentOpen, EmptyAndDamagedFilesFailOrOpenWithoutCrash) {
  SettingsScope settings;
  TempDir dir;
  std::string good = buildPdf({page(textAt(72, 700, "Hello"))});
  // mayOpen false means the file must fail to open and must print something to stderr. true means
  // it may either open or fail, but must not crash.
  struct Case {
    std::string path;
    bool mayOpen;
  } cases[] = {
      {corpusPath("realworld/empty.pdf"), false},
      {writePdf(dir, "zero.pdf", ""), false},
      {writePdf(dir, "garbage.pdf", std::string(3000, 'x')), false},
      {writePdf(dir, "header-only.pdf", "%PDF-1.4\n"), false},
      {dir.path(), false},  // a folder opens for reading but holds no bytes
      {corpusPath("realworld/malformed-from-issue-932.pdf"), true},
      {writePdf(dir, "truncated.pdf", good.substr(0, good.size() / 2)), true},
      {writePdf(dir, "no-trailer.pdf", good.substr(0, good.find("xref"))), true},
  };
  for (const auto &c : cases) {
    // The capture spans construction, display and destruction, because the inner block ends before
    // the capture is read at 516.
    testing::internal::CaptureStderr();
    {
      pdfcore::PdfDocument doc(c.path);
      if (!doc.isOk()) {
        // A failed open may report any code from 1 to 3 and must report zero pages.
        EXPECT_TRUE(doc.getErrorCode() >= 1 && doc.getErrorCode() <= 3) << c.path << " " << doc.getErrorCode();
        EXPECT_EQ(doc.getNumPages(), 0);
        // A document that did not open displays nothing.
        TextPass pass;
        pass.display(doc, 1);
        EXPECT_TRUE(pass.model().pages.empty());
      } else {
        EXPECT_TRUE(c.mayOpen) << c.path;
        EXPECT_EQ(doc.getErrorCode(), 0);
        TextPass pass;
        // Every page of a damaged file that did open must still give exactly one page in the
        // model.
        for (int p = 1; p <= doc.getNumPages(); ++p) pass.display(doc, p);
        EXPECT_EQ(pass.model().pages.size(), static_cast<size_t>(doc.getNumPages()));
      }
    }
    std::string err = testing::internal::GetCapturedStderr();
    if (!c.mayOpen) {
      EXPECT_FALSE(err.empty()) << c.path;
    }
  }
}

// A scratch folder whose path has no upper-case letters.
class LowerCaseDir {
public:
  // Lower-cases the whole temporary base path and creates it, so that every folder above MixedDir
  // has only lower-case letters. The pid keeps concurrent runs apart, and remove_all clears
  // anything a run with the same pid left behind.
  LowerCaseDir() {
    std::string base = std::filesystem::temp_directory_path().string();
    for (char &ch : base) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    path_ = base + "/quorbel-doc-case-" + std::to_string(getpid());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~LowerCaseDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// A file whose name exists in another case opens; only the file-name component changes case.
TEST(PdfDocumentOpen, CaseChangedFileNameFallback) {
  // Everything above MixedDir is lower case: lowering the whole path would find mixeddir/.
  LowerCaseDir dir;
  std::string pdf = buildPdf({TestPage{}});
  // Two folders that differ only in case. This needs a case-sensitive file system.
  ASSERT_EQ(mkdir(dir.file("MixedDir").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("mixeddir").c_str(), 0700), 0);
  testsupport::writeFile(dir.file("MixedDir/report.pdf"), pdf);
  testsupport::writeFile(dir.file("MixedDir/SHOUT.PDF"), pdf);
  testsupport::writeFile(dir.file("mixeddir/only-lower-dir.pdf"), pdf);
  struct Case {
    const char *asked;
    const char *opened;  // null: must not open
  } cases[] = {
      {"MixedDir/report.pdf", ""},  // exact name: no fallback message
      {"MixedDir/Report.PDF", "MixedDir/report.pdf"},
      {"MixedDir/REPORT.pdf", "MixedDir/report.pdf"},
      {"MixedDir/Shout.pdf", "MixedDir/SHOUT.PDF"},
      {"MixedDir/Only-Lower-Dir.pdf", nullptr},  // the folder must not be lower-cased
      {"MixedDir/other.pdf", nullptr},
  };
  for (const auto &c : cases) {
    std::string asked = dir.file(c.asked);
    Captured r = openCaptured(asked);
    if (!c.opened) {
      EXPECT_FALSE(r.ok) << c.asked;
      EXPECT_EQ(r.code, 1) << c.asked;
      EXPECT_NE(r.err.find("Couldn't open file '" + asked + "'"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_TRUE(r.ok) << c.asked;
    EXPECT_EQ(r.pages, 1) << c.asked;
    // "" means the exact name must open with nothing printed. A non-empty name means stderr must
    // name both the asked path and the path actually opened.
    if (*c.opened) {
      EXPECT_NE(r.err.find(asked), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(dir.file(c.opened)), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Header messages

const char kNotPdf[] = "May not be a PDF file (continuing anyway)";

struct HeaderCase {
  const char *name;
  // Prefix bytes move every object away from the offsets in the cross-reference table, yet every
  // case must still open with all three pages.
  std::string prefix;       // bytes put before the file
  std::string header;       // replaces "%PDF-1.4"
  const char *message;      // expected in the output; null: no header message at all
};

// Pins the limits: versions 1.4 and 1.5 pass silently, while higher or malformed versions are
// reported and opening goes on. A header starting at byte 1018 is still found, but one at 1019
// gives only the "May not be a PDF" message.
TEST(PdfDocumentHeader, MessagesAndOpeningGoesOn) {
  const std::string version16 = "PDF version 1.6 -- xpdf supports version 1.5 (continuing anyway)";
  const HeaderCase cases[] = {
      {"plain 1.4", "", "%PDF-1.4", nullptr},
      {"1.5 is supported", "", "%PDF-1.5", nullptr},
      {"1.6", "", "%PDF-1.6", version16.c_str()},
      {"2.0", "", "%PDF-2.0", "PDF version 2.0 -- xpdf supports version 1.5 (continuing anyway)"},
      {"not a digit", "", "%PDF-x.4", "PDF version x.4 -- xpdf supports version 1.5 (continuing anyway)"},
      {"space before the version", "", "%PDF- 1.4", "PDF version 1.4 -- xpdf supports version 1.5 (continuing anyway)"},
      {"header at 1018", std::string(1018, ' '), "%PDF-1.4", nullptr},
      {"header at 1019", std::string(1019, ' '), "%PDF-1.4", kNotPdf},
      {"late 1.6 header", std::string(1500, '\n'), "%PDF-1.6", kNotPdf},
  };
  TempDir dir;
  const std::string base = buildPdf({TestPage{}, TestPage{}, TestPage{}});
  // The base must start with "%PDF-1.4" so that substr(8) removes exactly the header that each
  // case replaces.
  ASSERT_EQ(base.compare(0, 8, "%PDF-1.4"), 0);
  for (const auto &c : cases) {
    std::string data = c.prefix + c.header + base.substr(8);
    Captured r = openCaptured(writePdf(dir, "header.pdf", data));
    EXPECT_TRUE(r.ok) << c.name << "\n" << r.err;
    EXPECT_EQ(r.pages, 3) << c.name;
    if (c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    } else {
      EXPECT_EQ(r.err.find("May not be a PDF"), std::string::npos) << c.name << "\n" << r.err;
      EXPECT_EQ(r.err.find("PDF version"), std::string::npos) << c.name << "\n" << r.err;
    }
  }
}

TEST(PdfDocumentHeader, NoHeaderAtAllAndHeaderWithoutVersion) {
  TempDir dir;
  const std::string base = buildPdf({TestPage{}});
  // The second input is "%PDF-" followed by 1019 spaces and no body. Only the message is checked
  // here, not whether the file opens.
  for (const std::string &data : {std::string("%XYZ-1.4") + base.substr(8), std::string("%PDF-") + std::string(1019, ' ')}) {
    Captured r = openCaptured(writePdf(dir, "nohdr.pdf", data));
    EXPECT_NE(r.err.find(kNotPdf), std::string::npos) << r.err;
  }
}

// ---------------------------------------------------------------------------------------------
// Page display

TEST(PdfDocumentDisplay, PageNumbersOutOfRangeAreRefused) {
  SettingsScope settings;
  TempDir dir;
  pdfcore::PdfDocument doc(writePdf(dir, "two.pdf", buildPdf({page(textAt(72, 700, "One")),
                                                              page(textAt(72, 700, "Two"))})));
  ASSERT_TRUE(doc.isOk());
  TextPass pass;
  // Covers zero, negatives, one past the last page and the int extremes, with messages discarded.
  // None may add a page, and displaying page 2 afterwards proves the device is still usable.
  for (int page : {0, -1, 3, 1000, -2147483647 - 1, 2147483647}) {
    testing::internal::CaptureStderr();
    pass.display(doc, page);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pass.model().pages.empty()) << page;
  }
  pass.display(doc, 2);
  ASSERT_EQ(pass.model().pages.size(), 1u);
  ASSERT_EQ(pass.model().pages[0]->texts.size(), 1u);
  EXPECT_EQ(pass.model().pages[0]->texts[0]->text, "Two");
}

TEST(PdfDocumentDisplay, PrintCommandsAnnouncesThePage) {
  TempDir dir;
  std::string cfg = dir.file("print.cfg");
  // The config is the only setting changed. It makes displayPage print a "***** page N *****" line
  // first on stdout.
  testsupport::writeFile(cfg, "printCommands yes\n");
  SettingsScope settings(cfg);
  pdfcore::PdfDocument doc(writePdf(dir, "two.pdf", buildPdf({TestPage{}, TestPage{}})));
  TextPass pass;
  testing::internal::CaptureStdout();
  pass.display(doc, 2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("***** page 2 *****\n"), 0u) << out;
}

// A ToUnicode map that gives the character for the code of "a".
std::string toUnicodeOfA(const char *utf16Hex) {
  // The codespace is one byte from <00> to <FF>. Only code <61> ("a") is mapped, to the UTF-16
  // value given as hex digits.
  return testsupport::streamObject(
      "", std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <61> <") +
              utf16Hex + "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
}

// The font dictionary refers to its ToUnicode map by object number, generation 0.
std::string helveticaWith(int toUnicodeObject) {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + std::to_string(toUnicodeObject) +
         " 0 R >>";
}

// The texts of each displayed page, in the order of the page model.
std::vector<std::string> pageTexts(TextPass &pass) {
  std::vector<std::string> out;
  for (ZQPdfPage *p : pass.model().pages) {
    std::string joined;
    // Joins a page's texts with single spaces. For example, texts "X" and "Y" give "X Y".
    for (ZQPdfText *t : p->texts) joined += (joined.empty() ? "" : " ") + t->text;
    out.push_back(joined);
  }
  return out;
}

// Fonts are made once per document and shared by its pages: a font is known by its object,
// not by the name a page gives it, and another document's object of the same number is
// another font. Each font here draws "a" as the character its ToUnicode map names.
TEST(PdfDocumentDisplay, FontsSharedByPagesAreKnownByTheirObject) {
  SettingsScope settings;
  TempDir dir;
  // Trace: first is 3 + 2×3 = 9. Objects 9 and 10 are fonts whose maps are objects 11 (X) and 12
  // (Y), and the direct font uses 13 (Z). Page 1 draws F1=9 and F2=10, giving "X Y". Page 2 swaps
  // them, giving "Y X". Page 3 pairs the direct font with 9, giving "Z X". The other file reuses
  // the same numbers with maps 1, 2 and 3. Page 2 of the first document is shown last and must
  // give "Y X" again, not "2 1".
  const int first = firstExtraObject(3);
  const std::string a = std::to_string(first) + " 0 R", b = std::to_string(first + 1) + " 0 R";
  auto pageWith = [](const std::string &fonts) {
    TestPage p;
    p.content = "BT /F1 12 Tf 72 700 Td (a) Tj ET BT /F2 12 Tf 300 700 Td (a) Tj ET";
    p.resources = "<< /Font << " + fonts + " >> >>";
    return p;
  };
  const std::vector<std::string> objects = {helveticaWith(first + 2), helveticaWith(first + 3),
                                            toUnicodeOfA("0058"), toUnicodeOfA("0059"), toUnicodeOfA("005A")};
  const std::string direct = helveticaWith(first + 4);
  pdfcore::PdfDocument doc(writePdf(
      dir, "shared.pdf",
      buildPdf({pageWith("/F1 " + a + " /F2 " + b), pageWith("/F1 " + b + " /F2 " + a),
                pageWith("/F1 " + direct + " /F2 " + a)},
               objects)));
  // The same layout, its fonts drawing other characters.
  pdfcore::PdfDocument other(writePdf(
      dir, "other.pdf",
      buildPdf({pageWith("/F1 " + a + " /F2 " + b), pageWith("/F1 " + b + " /F2 " + a),
                pageWith("/F1 " + direct + " /F2 " + a)},
               {helveticaWith(first + 2), helveticaWith(first + 3), toUnicodeOfA("0031"), toUnicodeOfA("0032"),
                toUnicodeOfA("0033")})));
  ASSERT_TRUE(doc.isOk());
  ASSERT_TRUE(other.isOk());
  TextPass pass;
  for (int page : {1, 2, 3, 1}) pass.display(doc, page);
  for (int page : {1, 2, 3}) pass.display(other, page);
  pass.display(doc, 2);
  const std::vector<std::string> expected = {"X Y", "Y X", "Z X", "X Y", "1 2", "2 1", "3 1", "Y X"};
  EXPECT_EQ(pageTexts(pass), expected);
}

// A file that gives every page fonts of its own must not pile them up: past its capacity
// the cache lets the least recently used font go; another settings object empties it.
TEST(PdfDocumentDisplay, FontCacheKeepsRecentFontsWithinItsCapacity) {
  SettingsScope settings;
  pdfcore::GfxFontCache cache;
  // Inserts exactly capacity fonts and then reads ref 1, which makes ref 2 the least recently
  // used.
  const int capacity = static_cast<int>(pdfcore::GfxFontCache::capacity);
  auto ref = [](int num) { return Ref{num, 0}; };
  for (int i = 1; i <= capacity; ++i) cache.insert(ref(i), {});
  ASSERT_NE(cache.find(ref(1)), nullptr);  // now the most recently used
  // One insertion past capacity evicts ref 2 only. Ref 1 was refreshed by the find and ref 3 is
  // newer, so both stay.
  cache.insert(ref(capacity + 1), {});
  EXPECT_EQ(cache.size(), pdfcore::GfxFontCache::capacity);
  EXPECT_NE(cache.find(ref(1)), nullptr);
  EXPECT_EQ(cache.find(ref(2)), nullptr);
  EXPECT_NE(cache.find(ref(3)), nullptr);
  EXPECT_NE(cache.find(ref(capacity + 1)), nullptr);
  // Three times the capacity of further insertions still leaves the size at capacity, with the
  // newest kept.
  for (int i = 0; i < 3 * capacity; ++i) cache.insert(ref(1000 + i), {});
  EXPECT_EQ(cache.size(), pdfcore::GfxFontCache::capacity);
  EXPECT_NE(cache.find(ref(1000 + 3 * capacity - 1)), nullptr);

  // Constructing another settings object must empty the cache, which this test shows by both the
  // lookup and the size failing afterwards.
  SettingsScope other;
  EXPECT_EQ(cache.find(ref(1000 + 3 * capacity - 1)), nullptr);
  EXPECT_EQ(cache.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Link geometry: links land where the text is, in the page model's coordinates.

struct FrameCase {
  const char *name;
  double width, height;  // media box size
  std::string extra;     // page entries (/MediaBox override, /CropBox, /Rotate)
  double tx, ty;         // where the linked word is drawn, user space
  int displayRotate = 0; // rotation asked of the display
  bool useMediaBox = false;
};

TEST(PdfDocumentLinks, BoxesFollowMediaOriginCropBoxAndRotation) {
  const FrameCase cases[] = {
      {"plain", 612, 792, "", 100, 700},
      {"media origin", 612, 792, "/MediaBox [100 200 712 992]", 300, 800},
      {"negative origin", 612, 792, "/MediaBox [-300 -400 312 392]", -100, 100},
      {"crop box", 612, 792, "/CropBox [50 60 400 500]", 120, 300},
      {"rotate 90", 612, 792, "/Rotate 90", 100, 600},
      {"rotate 180", 612, 792, "/Rotate 180", 100, 600},
      {"rotate 270", 612, 792, "/Rotate 270", 100, 600},
      {"rotate -90", 612, 792, "/Rotate -90", 100, 600},
      {"crop, origin and rotate 90", 612, 792, "/MediaBox [10 20 622 812] /CropBox [60 80 500 700] /Rotate 90", 200, 400},
      {"crop and rotate 270", 612, 792, "/CropBox [30 40 400 600] /Rotate 270", 150, 250},
      {"display rotated 90", 612, 792, "", 100, 600, 90},
      {"display rotated 90 on a 90 page", 612, 792, "/Rotate 90 /CropBox [50 50 500 700]", 100, 600, 90},
      {"media box shown in place of crop", 612, 792, "/CropBox [200 200 400 400]", 100, 600, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsScope settings;
    TempDir dir;
    // The link box extends 3 left of the word's origin, 4 below, 50 right and 14 above. That makes
    // it 53 × 18 in user space, which is the size checked at 819.
    const std::string rect = std::to_string(c.tx - 3) + " " + std::to_string(c.ty - 4) + " " +
                             std::to_string(c.tx + 50) + " " + std::to_string(c.ty + 14);
    // ::page is needed because inside this declaration the name page already refers to the
    // variable being declared.
    TestPage page = ::page(textAt(c.tx, c.ty, "Linked"));
    // With one page, the annotation is object 5, the first object after the page and its contents.
    page.extra = c.extra + " /Annots [" + std::to_string(firstExtraObject(1)) + " 0 R]";
    std::string pdf = buildPdf({page}, {linkAnnot(rect, uriAction("(http://example.com/)"))});
    testing::internal::CaptureStderr();
    pdfcore::PdfDocument doc(writePdf(dir, "frame.pdf", pdf));
    ASSERT_TRUE(doc.isOk());
    TextPass pass;
    doc.displayPage(&pass.dev, 1, 72, 72, c.displayRotate, c.useMediaBox, true, true);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(pass.model().pages.size(), 1u);
    ZQPdfPage *mp = pass.model().pages[0];
    ASSERT_EQ(mp->links.size(), 1u);
    ASSERT_EQ(mp->texts.size(), 1u);
    const ZQPdfLink &link = mp->links[0];
    const ZQPdfText *text = mp->texts[0];
    EXPECT_EQ(text->text, "Linked");
    // The word lies inside the link's box, and the box inside the displayed page.
    EXPECT_LE(link.x0, text->xMin);
    EXPECT_GE(link.x1, text->xMax);
    EXPECT_LE(link.yTop, text->yMin);
    EXPECT_GE(link.yBottom, text->yMax);
    EXPECT_LT(link.x0, link.x1);
    EXPECT_LT(link.yTop, link.yBottom);
    EXPECT_GE(link.x0, 0);
    EXPECT_GE(link.yTop, 0);
    // 0.01 of slack for rounding in the transform to page-model coordinates.
    EXPECT_LE(link.x1, mp->width + 0.01);
    EXPECT_LE(link.yBottom, mp->height + 0.01);
    // The box is not much larger than the word: 53 x 18 points before rotation.
    double w = link.x1 - link.x0, h = link.yBottom - link.yTop;
    // The box is sideways when the page's /Rotate is a quarter turn, exclusive-or the display's
    // rotation is one. The check looks for "90" or "270" anywhere in extra, so a new case whose
    // box numbers contain 90 or 270 would wrongly count as turned.
    bool sideways = (c.extra.find("90") != std::string::npos || c.extra.find("270") != std::string::npos) !=
                    (c.displayRotate % 180 != 0);
    EXPECT_NEAR(sideways ? h : w, 53, 0.01);
    EXPECT_NEAR(sideways ? w : h, 18, 0.01);
  }
}

TEST(PdfDocumentLinks, RectangleFrom700To720OnA792PageGivesTop72Bottom92) {
  SettingsScope settings;
  TempDir dir;
  TestPage page;
  page.extra = "/Annots [" + std::to_string(firstExtraObject(1)) + " 0 R]";
  // Corners given in reverse order: the rectangle is normalised.
  std::string pdf = buildPdf({page}, {linkAnnot("200 720 100 700", uriAction("(http://a.example/)"))});
  pdfcore::PdfDocument doc(writePdf(dir, "r.pdf", pdf));
  TextPass pass;
  pass.display(doc, 1);
  ASSERT_EQ(pass.model().pages.size(), 1u);
  ASSERT_EQ(pass.model().pages[0]->links.size(), 1u);
  const ZQPdfLink &l = pass.model().pages[0]->links[0];
  EXPECT_DOUBLE_EQ(l.x0, 100);
  EXPECT_DOUBLE_EQ(l.x1, 200);
  EXPECT_DOUBLE_EQ(l.yTop, 72);
  EXPECT_DOUBLE_EQ(l.yBottom, 92);
  EXPECT_EQ(l.kind, ZQPdfLink::kUri);
}

// ---------------------------------------------------------------------------------------------
// Link kinds, targets and URIs

TEST(PdfDocumentLinks, KindsTargetsAndSkippedActions) {
  SettingsScope settings;
  TempDir dir;
  // Five pages; page 1 carries the annotations, page 3 (object 7) is a destination.
  std::vector<TestPage> pages(5);
  // a is 13: pages 1 to 5 are objects 3, 5, 7, 9 and 11, so page 3 is object 7 and page 5 is
  // object 11, followed by the ten annotations.
  const int a = firstExtraObject(5);
  pages[0].extra = "/Annots [";
  const std::vector<std::string> annots = {
      linkAnnot("10 10 20 20", uriAction("(http://example.com/x)")),
      linkAnnot("10 30 20 40", "/A << /S /GoTo /D [7 0 R /XYZ 72 720 0] >>"),
      linkAnnot("10 50 20 60", "/Dest [11 0 R /XYZ 100 500 null]"),
      linkAnnot("10 70 20 80", "/A << /S /GoTo /D [1 /XYZ 30 600 0] >>"),
      linkAnnot("10 90 20 100", "/A << /S /GoTo /D (chapter-one) >>"),
      linkAnnot("10 110 20 120", "/A << /S /Launch /F (other.pdf) >>"),
      linkAnnot("10 130 20 140", "/A << /S /JavaScript /JS (app.alert(1)) >>"),
      linkAnnot("10 150 20 160", "/A << /S /URI >>"),
      linkAnnot("10 170 20 180", "/A << /S /GoTo >>"),
      "<< /Type /Annot /Subtype /Text /Rect [10 190 20 200] /Contents (note) >>",
  };
  for (size_t i = 0; i < annots.size(); ++i) pages[0].extra += std::to_string(a + static_cast<int>(i)) + " 0 R ";
  pages[0].extra += "]";
  testing::internal::CaptureStderr();
  pdfcore::PdfDocument doc(writePdf(dir, "kinds.pdf", buildPdf(pages, annots)));
  ASSERT_TRUE(doc.isOk());
  TextPass pass;
  pass.display(doc, 1);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(pass.model().pages.size(), 1u);
  const std::vector<ZQPdfLink> &links = pass.model().pages[0]->links;
  // Five of the ten are dropped: the Launch and JavaScript actions, the URI action without a URI,
  // the GoTo without a destination, and the Text annotation. The kept links follow their /Annots
  // order.
  ASSERT_EQ(links.size(), 5u);

  EXPECT_EQ(links[0].kind, ZQPdfLink::kUri);
  EXPECT_EQ(links[0].target, "http://example.com/x");
  EXPECT_EQ(links[0].uri, "http://example.com/x");
  // The rectangle from y 10 to 20 gives a top of 792 − 20 = 772.
  EXPECT_DOUBLE_EQ(links[0].yTop, 772);

  // A page reference names the page number (3), not the object number (7).
  EXPECT_EQ(links[1].kind, ZQPdfLink::kGoTo);
  EXPECT_EQ(links[1].destPage, 3);
  EXPECT_DOUBLE_EQ(links[1].destLeft, 72);
  // The destination's top of 720 becomes 792 − 720 = 72 in the model's top-down coordinates.
  EXPECT_DOUBLE_EQ(links[1].destTop, 72);
  EXPECT_DOUBLE_EQ(links[1].yTop, 752);

  EXPECT_EQ(links[2].kind, ZQPdfLink::kGoTo);
  EXPECT_EQ(links[2].destPage, 5);
  EXPECT_DOUBLE_EQ(links[2].destLeft, 100);
  // The /Dest array targets object 11, which is page 5, and its top of 500 becomes 792 − 500 =
  // 292.
  EXPECT_DOUBLE_EQ(links[2].destTop, 292);

  // A destination given by number: 0-based page index in the file, page 2.
  EXPECT_EQ(links[3].kind, ZQPdfLink::kGoTo);
  EXPECT_EQ(links[3].destPage, 2);

  EXPECT_EQ(links[4].kind, ZQPdfLink::kGoTo);
  // A named destination keeps its name as the target rather than resolving to a page.
  EXPECT_EQ(links[4].target, "chapter-one");
}

TEST(PdfDocumentLinks, UrisWithNonAsciiCharactersSurviveWhole) {
  struct Case {
    const char *name;
    std::string stored;
    std::string expected;
  } cases[] = {
      {"ascii", "http://example.com/a?b=c", "http://example.com/a?b=c"},
      {"utf-8", "http://example.com/caf\xC3\xA9/\xE6\x97\xA5", "http://example.com/caf\xC3\xA9/\xE6\x97\xA5"},
      {"latin-1", "http://example.com/caf\xE9-na\xEFve", "http://example.com/caf\xC3\xA9-na\xC3\xAFve"},
      {"utf-16be", std::string("\xFE\xFF\0h\0t\0t\0p\0:\0/\0/\0x\0/\0\xE9\x65\xE5\xD8\x3D\xDE\x00", 28),
       "http://x/\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsScope settings;
    TempDir dir;
    TestPage page;
    page.extra = "/Annots [" + std::to_string(firstExtraObject(1)) + " 0 R]";
    pdfcore::PdfDocument doc(writePdf(dir, "uri.pdf", buildPdf({page}, {linkAnnot("1 1 2 2", uriAction(hex(c.stored)))})));
    TextPass pass;
    pass.display(doc, 1);
    ASSERT_EQ(pass.model().pages.size(), 1u);
    ASSERT_EQ(pass.model().pages[0]->links.size(), 1u);
    EXPECT_EQ(pass.model().pages[0]->links[0].uri, c.expected);
    // target keeps the stored bytes unchanged, while uri is the UTF-8 conversion of them.
    EXPECT_EQ(pass.model().pages[0]->links[0].target, c.stored);
  }
}

TEST(PdfDocumentLinks, UriToUtf8Conversions) {
  struct Case {
    std::string stored, expected;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xC3", "\xC3\x83"},                        // truncated UTF-8: read as Latin-1
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},            // overlong form is not UTF-8
      {std::string("\xFE\xFF\0A\xD8\x3D", 6), "A\xEF\xBF\xBD"},  // unpaired surrogate
      {std::string("\xFE\xFF\0A\0", 5), "A"},      // odd trailing byte
      {"\xFE\xFF", ""},
      {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},            // not a big-endian mark: Latin-1
  };
  // The rules pinned here: valid UTF-8 stays as it is. A truncated or overlong sequence means the
  // whole string is read as Latin-1, one character per byte. A leading FE FF means UTF-16BE, where
  // an unpaired surrogate becomes U+FFFD and an odd trailing byte is dropped. FF FE is not a mark
  // and is read as Latin-1.
  for (const auto &c : cases) EXPECT_EQ(pdfcore::uriToUtf8(c.stored), c.expected) << hex(c.stored);
}

// ---------------------------------------------------------------------------------------------
// Which page of the page model receives the links

class LinkPlacement : public ::testing::Test {
protected:
  // Fixture members are constructed in declaration order before SetUp, so dir exists for writePdf
  // and settings is published before the document opens.
  void SetUp() override {
    std::vector<TestPage> pages(5);
    std::vector<std::string> annots;
    const int a = firstExtraObject(5);
    // Pages 2, 3 and 5 carry one link each, named after the page.
    for (int p : {2, 3, 5}) {
      // Annotations are numbered a, a+1 and a+2 in the order of pages 2, 3 and 5. Each rectangle
      // from y 700 to 720 lands at top 72 and bottom 92.
      pages[p - 1].extra = "/Annots [" + std::to_string(a + static_cast<int>(annots.size())) + " 0 R]";
      annots.push_back(linkAnnot("100 700 200 720", uriAction("(http://example.com/page" + std::to_string(p) + ")")));
    }
    doc = std::make_unique<pdfcore::PdfDocument>(writePdf(dir, "five.pdf", buildPdf(pages, annots)));
    ASSERT_TRUE(doc->isOk());
  }
  static std::vector<std::string> uris(const ZQPdfPage *page) {
    std::vector<std::string> out;
    for (const auto &l : page->links) out.push_back(l.uri);
    return out;
  }

  SettingsScope settings;
  TempDir dir;
  std::unique_ptr<pdfcore::PdfDocument> doc;
  TextPass pass;
};

TEST_F(LinkPlacement, AllPagesEachLinkOnItsOwnPage) {
  for (int p = 1; p <= 5; ++p) pass.display(*doc, p);
  ASSERT_EQ(pass.model().pages.size(), 5u);
  const std::vector<std::vector<std::string>> expected = {
      {}, {"http://example.com/page2"}, {"http://example.com/page3"}, {}, {"http://example.com/page5"}};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(uris(pass.model().pages[i]), expected[i]) << i;
}

TEST_F(LinkPlacement, PageListTwoAndFivePutsPageFiveOnTheSecondPage) {
  // With a page list, a page's links go to the model index of its position in the list: page 5 is
  // second, so it goes to index 1.
  settings->selectedPages = {2, 5};
  pass.display(*doc, 2);
  pass.display(*doc, 5);
  ASSERT_EQ(pass.model().pages.size(), 2u);
  EXPECT_EQ(uris(pass.model().pages[0]), std::vector<std::string>{"http://example.com/page2"});
  EXPECT_EQ(uris(pass.model().pages[1]), std::vector<std::string>{"http://example.com/page5"});
  EXPECT_DOUBLE_EQ(pass.model().pages[1]->links[0].yTop, 72);
  EXPECT_DOUBLE_EQ(pass.model().pages[1]->links[0].yBottom, 92);
}

TEST_F(LinkPlacement, PageOutsideTheListIsDroppedNotPutOnTheFirstPage) {
  settings->selectedPages = {2, 5};
  pass.display(*doc, 2);
  pass.display(*doc, 5);
  // Page 3 is not in the list, so its links must be dropped rather than falling back to index 0.
  doc->collectPageLinks(&pass.model(), 3, settings->selectedPages);
  EXPECT_EQ(uris(pass.model().pages[0]), std::vector<std::string>{"http://example.com/page2"});
  EXPECT_EQ(uris(pass.model().pages[1]), std::vector<std::string>{"http://example.com/page5"});
}

// Without a page list, page p belongs at index p − 1. A model holding only page 5 has no index 4,
// so that page's links are dropped.
TEST_F(LinkPlacement, IndexPastTheModelStoresNothing) {
  // Page 5 alone without a page list belongs at index 4, which the model does not have.
  pass.display(*doc, 5);
  ASSERT_EQ(pass.model().pages.size(), 1u);
  EXPECT_TRUE(pass.model().pages[0]->links.empty());
  // Page 0, a page past the document's end, and a null model must each store nothing and must not
  // crash.
  doc->collectPageLinks(&pass.model(), 0, {});
  doc->collectPageLinks(&pass.model(), 6, {});
  doc->collectPageLinks(nullptr, 2, {});
  EXPECT_TRUE(pass.model().pages[0]->links.empty());
}

TEST_F(LinkPlacement, GraphicsPassCollectsNoLinks) {
  pass.display(*doc, 1);
  // The final argument false marks a pass that collects no links, even for page 2, which has one.
  doc->displayPage(&pass.dev, 2, 72, 72, 0, false, true, false);
  ASSERT_EQ(pass.model().pages.size(), 2u);
  EXPECT_TRUE(pass.model().pages[1]->links.empty());
}

// ---------------------------------------------------------------------------------------------
// A link written by an office program lands on the box of its text.

TEST(PdfDocumentLinks, CorpusLinkCoversItsText) {
  SettingsScope settings;
  testing::internal::CaptureStderr();
  pdfcore::PdfDocument doc(corpusPath("sample-files/016-libre-office-link/libre-office-link.pdf"));
  ASSERT_TRUE(doc.isOk());
  TextPass pass;
  for (int p = 1; p <= doc.getNumPages(); ++p) pass.display(doc, p);
  testing::internal::GetCapturedStderr();
  int checked = 0;
  for (ZQPdfPage *page : pass.model().pages) {
    for (const ZQPdfLink &link : page->links) {
      ASSERT_EQ(link.kind, ZQPdfLink::kUri);
      EXPECT_FALSE(link.uri.empty());
      // The words whose centre lies inside the link box start at its left edge, end at its right
      // edge (a trailing full stop outside it) and share its top and bottom within a point.
      double left = 1e9, right = -1e9;
      int inside = 0;
      for (ZQPdfText *text : page->texts) {
        for (const ZQPdfSubText &w : text->words) {
          double cx = (w.xMin + w.xMax) / 2, cy = (w.yMin + w.yMax) / 2;
          if (cx < link.x0 || cx > link.x1 || cy < link.yTop || cy > link.yBottom) continue;
          ++inside;
          left = std::min(left, w.xMin);
          right = std::max(right, w.xMax);
          EXPECT_NEAR(w.yMin, link.yTop, 1) << w.text;
          EXPECT_NEAR(w.yMax, link.yBottom, 1) << w.text;
        }
      }
      EXPECT_GE(inside, 2) << link.uri;
      EXPECT_NEAR(left, link.x0, 1);
      // The right edge gets 4 points of slack for the full stop that follows the linked words
      // outside the box.
      EXPECT_NEAR(right, link.x1, 4);
      ++checked;
    }
  }
  // Ensures the file yields at least one link, so the loop cannot pass vacuously.
  EXPECT_GE(checked, 1);
}

}  // namespace
