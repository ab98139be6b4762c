// The text pass end to end: pages interpreted on the text device through the
// document object, checked on a hand-written PDF and against pdftotext on the
// corpus.
#include <gtest/gtest.h>

#include "PdfBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GlobalSettings.h"
#include "PdfDocument.h"
#include "PdfError.h"
#include "TestSupport.h"
#include "TextConvert.h"
#include "TextOutputDev.h"

using pdfcore::GlobalSettings;
using pdfcore::TextOutputDev;

namespace {

class SettingsScope {
public:
  SettingsScope() : settings(nullptr) {
    pdfcore::initPdfLibrary();
    settings.setTextEncoding("UTF-8");
    settings.exportFormat = 0;
    pdfcore::globalSettings = &settings;
  }
  ~SettingsScope() { pdfcore::globalSettings = nullptr; }
  GlobalSettings settings;
};

std::string makePdf(const std::vector<std::string> &objects) { return testsupport::pdfFromObjects(objects); }
std::string stream(const std::string &data) { return testsupport::streamObject("", data); }

// Decodes the text file: one mark FE FF, then UTF-16 high byte first.
// Returns false when the file does not have that form.
bool decodeTextFile(const std::string &bytes, std::string *utf8) {
  utf8->clear();
  if (bytes.empty()) return true;
  if (bytes.size() < 2 || bytes[0] != '\xFE' || bytes[1] != '\xFF' || bytes.size() % 2) return false;
  std::wstring wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    unsigned int u = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (u == 0xFEFF) return false;  // a second mark
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      unsigned int lo = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    wide += static_cast<wchar_t>(u);
  }
  *utf8 = WideToUtf8(wide);
  return true;
}

// Interprets every page of a PDF on a text device writing txtPath.
// Returns false when the document does not open.
// keepTexts keeps the page model's texts although the output is plain text;
// doLinks copies each page's links into the page model after it is displayed.
bool runTextPass(const std::string &pdfPath, const std::string &txtPath, TextOutputDev **devOut = nullptr,
                 bool keepTexts = false, bool doLinks = false) {
  pdfcore::PdfDocument doc(pdfPath);
  if (!doc.isOk()) return false;
  auto *dev = new TextOutputDev(txtPath.c_str(), 1, 0, 0);
  dev->keepPageTexts = keepTexts;
  if (dev->isOk()) {
    for (int p = 1; p <= doc.getNumPages(); ++p) {
      doc.displayPage(dev, p, 72, 72, 0, false, true, doLinks);
    }
  }
  if (devOut) {
    *devOut = dev;
  } else {
    delete dev;
  }
  return true;
}

std::vector<std::string> splitWords(const std::string &s) {
  std::vector<std::string> words;
  std::wstring cur;
  for (wchar_t c : Utf8ToWide(s)) {
    // Direction marks come from the layout's bidi runs; pdftotext has none.
    if (c == 0x202A || c == 0x202B || c == 0x202C || c == 0xFEFF) continue;
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == 0xA0) {
      if (!cur.empty()) words.push_back(WideToUtf8(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(WideToUtf8(cur));
  return words;
}

void collectPdfs(const std::string &dir, std::vector<std::string> *out) {
  DIR *d = opendir(dir.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      collectPdfs(path, out);
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
      out->push_back(path);
    }
  }
  closedir(d);
  std::sort(out->begin(), out->end());
}

}  // namespace

TEST(TextPass, HandWrittenPageGivesStyledTextAndFile) {
  SettingsScope scope;
  testsupport::TempDir dir;
  const std::string content =
      "BT /F1 12 Tf 1 0 0 rg 10 80 Td (Hello World) Tj ET "
      "BT /F2 10 Tf 0 0 1 rg 10 40 Td (second) Tj ET";
  const std::string pdf = makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
      stream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /Encoding /WinAnsiEncoding >>",
  });
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, pdf);
  TextOutputDev *dev = nullptr;
  ASSERT_TRUE(runTextPass(pdfPath, txtPath, &dev, true));
  std::unique_ptr<TextOutputDev> owner(dev);
  ASSERT_TRUE(dev->isOk());
  ASSERT_EQ(dev->pageModel.pages.size(), 1u);
  const ZQPdfPage &page = *dev->pageModel.pages[0];
  EXPECT_DOUBLE_EQ(page.width, 200);
  EXPECT_DOUBLE_EQ(page.height, 100);
  ASSERT_EQ(page.texts.size(), 2u);
  const ZQPdfText &hello = *page.texts[0];
  EXPECT_EQ(hello.text, "Hello World");
  EXPECT_EQ(hello.fontName, "Helvetica");
  EXPECT_TRUE(hello.bold);
  EXPECT_TRUE(hello.italic);  // oblique
  EXPECT_EQ(hello.fontSize, 12);
  EXPECT_EQ(hello.color, 255);
  EXPECT_NEAR(hello.baseline, 20, 1e-6);
  EXPECT_NEAR(hello.xMin, 10, 1e-6);
  ASSERT_EQ(hello.words.size(), 2u);
  EXPECT_EQ(hello.words[1].text, "World");
  const ZQPdfText &second = *page.texts[1];
  EXPECT_EQ(second.fontName, "Times New Roman");
  EXPECT_TRUE(second.italic);
  EXPECT_EQ(second.color, 255 << 16);
  EXPECT_EQ(dev->pageModel.fontNames, (std::set<std::string>{"Helvetica", "Times New Roman"}));
  EXPECT_EQ(dev->pageModel.colors, (std::set<int>{0, 255, 255 << 16}));
  owner.reset();

  std::string text;
  ASSERT_TRUE(decodeTextFile(testsupport::readFile(txtPath), &text));
  // Baselines 20 and 60 are 40 / 12 = 3 font sizes apart.
  EXPECT_EQ(text, "Hello World\r\n\r\n\r\nsecond\r\n");
}

// A bold label followed by body text in another font: placed past a gap it
// is followed by a space in the Word output (not marked as running on);
// drawn right after it, it is.
TEST(TextPass, FontChangeRunsOnOnlyWithoutGap) {
  SettingsScope scope;
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.width = 300;
  pageDesc.height = 100;
  pageDesc.content =
      "BT /F2 12 Tf 10 70 Td (Bold) Tj /F1 12 Tf 34 0 Td (next) Tj ET "
      "BT /F2 12 Tf 10 30 Td (AB) Tj /F1 12 Tf (CD) Tj ET";
  pageDesc.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>";
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}));
  TextOutputDev *dev = nullptr;
  ASSERT_TRUE(runTextPass(pdfPath, txtPath, &dev, true));
  std::unique_ptr<TextOutputDev> owner(dev);
  ASSERT_EQ(dev->pageModel.pages.size(), 1u);
  const ZQPdfPage &page = *dev->pageModel.pages[0];
  ASSERT_EQ(page.texts.size(), 2u);
  struct Expect {
    const char *line, *first, *second;
    bool runsOn;
  } expects[] = {{"Bold next", "Bold", "next", false}, {"ABCD", "AB", "CD", true}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expects[i].line);
    const ZQPdfText &t = *page.texts[i];
    EXPECT_EQ(t.text, expects[i].line);
    ASSERT_EQ(t.words.size(), 2u);
    EXPECT_EQ(t.words[0].text, expects[i].first);
    EXPECT_TRUE(t.words[0].bold);
    EXPECT_EQ(t.words[0].fontBreakAfter, expects[i].runsOn);
    EXPECT_EQ(t.words[1].text, expects[i].second);
    EXPECT_FALSE(t.words[1].fontBreakAfter);
  }
}

// Words carry the direction they read in on the page, for writers that set turned text.
TEST(TextPass, WordsKeepTheirReadingDirection) {
  SettingsScope scope;
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.width = 300;
  pageDesc.height = 300;
  pageDesc.content =
      "BT /F1 10 Tf 1 0 0 1 100 150 Tm (across) Tj "
      "0 1 -1 0 30 100 Tm (upward) Tj "
      "0 -1 1 0 270 200 Tm (downward) Tj "
      "-1 0 0 -1 200 280 Tm (upside) Tj ET";
  pageDesc.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}));
  TextOutputDev *dev = nullptr;
  ASSERT_TRUE(runTextPass(pdfPath, txtPath, &dev, true));
  std::unique_ptr<TextOutputDev> owner(dev);
  ASSERT_EQ(dev->pageModel.pages.size(), 1u);
  std::map<std::string, int> rotations;
  for (const ZQPdfText *t : dev->pageModel.pages[0]->texts)
    for (const ZQPdfSubText &w : t->words) rotations[w.text] = w.rotation;
  EXPECT_EQ(rotations, (std::map<std::string, int>{{"across", 0}, {"downward", 1}, {"upside", 2}, {"upward", 3}}));
}

// Text drawn through a matrix flipped top to bottom (as producers that turn the page's y axis
// draw it) has its glyphs' tops down but runs left to right, and text set at a slant runs
// neither across nor up or down: their words are marked off their axis, so that their lines
// are not taken for lines read turned; a line set turned half round is one.
TEST(TextPass, WordsOffTheirAxisAreNotTurned) {
  SettingsScope scope;
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.width = 300;
  pageDesc.height = 300;
  pageDesc.content = "BT /F1 10 Tf 1 0 0 -1 40 150 Tm (flipped line) Tj -1 0 0 -1 200 250 Tm (upside down) Tj "
                     "0.7071 0.7071 -0.7071 0.7071 150 40 Tm (slanted) Tj ET";
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}));
  TextOutputDev *dev = nullptr;
  ASSERT_TRUE(runTextPass(pdfPath, txtPath, &dev, true));
  std::unique_ptr<TextOutputDev> owner(dev);
  ASSERT_EQ(dev->pageModel.pages.size(), 1u);
  size_t upsideDown = 0, offAxisLetters = 0;
  for (const ZQPdfText *t : dev->pageModel.pages[0]->texts) {
    if (t->text == "upside down") {
      ++upsideDown;
      EXPECT_EQ(t->lineTurn(), 180);
      for (const ZQPdfSubText &w : t->words) EXPECT_FALSE(w.offAxis) << w.text;
      continue;
    }
    EXPECT_EQ(t->lineTurn(), 0) << t->text;
    for (const ZQPdfSubText &w : t->words) {
      EXPECT_TRUE(w.offAxis) << w.text;
      offAxisLetters += w.wideText.size();
    }
  }
  EXPECT_EQ(upsideDown, 1u);
  EXPECT_EQ(offAxisLetters, std::string("flippedlineslanted").size());
}

// Plain text is written page by page and nothing reads the texts afterwards:
// the device keeps the pages (sizes, links) but not their texts, and the
// file is the same as when it keeps them.
TEST(TextPass, PlainTextReleasesEachPagesTexts) {
  SettingsScope scope;
  testsupport::TempDir dir;
  std::vector<testsupport::TestPage> pages(2);
  pages[0].content = "BT /F1 12 Tf 72 700 Td (first page) Tj ET";
  pages[0].extra = "/Annots [" + std::to_string(testsupport::firstExtraObject(2)) + " 0 R]";
  pages[1].content = "BT /F1 12 Tf 72 700 Td (second page) Tj ET";
  pages[1].width = 400;
  const std::string link =
      "<< /Type /Annot /Subtype /Link /Rect [72 690 150 715] /Border [0 0 0] "
      "/A << /S /URI /URI (http://example.org/) >> >>";
  const std::string pdfPath = dir.file("in.pdf");
  testsupport::writeFile(pdfPath, testsupport::buildPdf(pages, {link}));

  std::string files[2];
  for (int keep = 0; keep < 2; ++keep) {
    SCOPED_TRACE(keep ? "texts kept" : "texts released");
    const std::string txtPath = dir.file("out" + std::to_string(keep) + ".txt");
    TextOutputDev *dev = nullptr;
    ASSERT_TRUE(runTextPass(pdfPath, txtPath, &dev, keep != 0, true));
    std::unique_ptr<TextOutputDev> owner(dev);
    ASSERT_EQ(dev->pageModel.pages.size(), 2u);
    const ZQPdfPage &p1 = *dev->pageModel.pages[0];
    const ZQPdfPage &p2 = *dev->pageModel.pages[1];
    EXPECT_DOUBLE_EQ(p1.width, 612);
    EXPECT_DOUBLE_EQ(p2.width, 400);
    ASSERT_EQ(p1.links.size(), 1u);
    EXPECT_EQ(p1.links[0].uri, "http://example.org/");
    EXPECT_TRUE(p2.links.empty());
    EXPECT_EQ(p1.texts.size(), keep ? 1u : 0u);
    EXPECT_EQ(p2.texts.size(), keep ? 1u : 0u);
    owner.reset();
    ASSERT_TRUE(decodeTextFile(testsupport::readFile(txtPath), &files[keep]));
  }
  EXPECT_EQ(files[0], "first page\r\nsecond page\r\n");
  EXPECT_EQ(files[0], files[1]);
}

// The texts stay for every output that a writer reads from the page model.
TEST(TextPass, OtherFormatsKeepTexts) {
  SettingsScope scope;
  scope.settings.exportFormat = 1;
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.content = "BT /F1 12 Tf 72 700 Td (kept) Tj ET";
  const std::string pdfPath = dir.file("in.pdf");
  testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}));
  TextOutputDev *dev = nullptr;
  ASSERT_TRUE(runTextPass(pdfPath, dir.file("out.txt"), &dev));
  std::unique_ptr<TextOutputDev> owner(dev);
  ASSERT_EQ(dev->pageModel.pages.size(), 1u);
  ASSERT_EQ(dev->pageModel.pages[0]->texts.size(), 1u);
  EXPECT_EQ(dev->pageModel.pages[0]->texts[0]->text, "kept");
}

// Text as the page shows it, on hand-written pages: a label drawn twice at
// one spot (the copy shifted a little, as for fake bold) once, the same word
// at two spots twice; an accent drawn as its own glyph over a letter joined to
// it, whether drawn before it or after it in another font and raised.
TEST(TextPass, OverprintedLabelsOnceAndAccentsOnTheirLetters) {
  struct Case {
    const char *name;
    std::string content;
    std::vector<std::string> words;
  } cases[] = {
      {"label drawn twice, value right after it",
       // Helvetica 12: "Label:" is 32.688 wide.
       "BT /F1 12 Tf 20 80 Td (Label:) Tj ET BT /F1 12 Tf 19.6 80.3 Td (Label:) Tj ET "
       "BT /F1 12 Tf 52.688 80 Td (value) Tj ET",
       {"Label:value"}},
      {"word drawn at two spots",
       "BT /F1 12 Tf 20 40 Td (Word) Tj ET BT /F1 12 Tf 120 40 Td (Word) Tj ET",
       {"Word", "Word"}},
      {"tilde drawn before its letter",
       // "Espa" is 27.348 wide; the tilde (4.0) is centred over the n (6.672).
       "BT /F1 12 Tf 20 60 Td (Espa) Tj 28.686 0 Td (\\230) Tj -1.338 0 Td (nol) Tj ET",
       {"Espan\xcc\x83ol"}},
      {"raised tilde in another font after a capital",
       "BT /F1 12 Tf 20 30 Td (X) Tj /F2 12 Tf 2 3 Td (\\230) Tj ET",
       {"X\xcc\x83"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsScope scope;
    testsupport::TempDir dir;
    testsupport::TestPage pageDesc;
    pageDesc.width = 200;
    pageDesc.height = 100;
    pageDesc.content = c.content;
    pageDesc.resources =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> >> >>";
    const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
    testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}));
    ASSERT_TRUE(runTextPass(pdfPath, txtPath));
    std::string text;
    ASSERT_TRUE(decodeTextFile(testsupport::readFile(txtPath), &text));
    EXPECT_EQ(splitWords(text), c.words) << text;
  }
}

// Characters outside the basic plane: from a font's ToUnicode map (a
// surrogate pair), and from a marked-content span's replacement text (inline
// or named in the resources), which stands for the span's glyphs; an empty
// replacement text hides them. A span without one, or named but missing, and
// a stray end of span change nothing.
TEST(TextPass, AstralCharactersFromMapsAndReplacementText) {
  SettingsScope scope;
  testsupport::TempDir dir;
  testsupport::TestPage pageDesc;
  pageDesc.width = 300;
  pageDesc.height = 200;
  pageDesc.content =
      "BT /F1 12 Tf 20 160 Td (A) Tj ET "
      "BT /F1 12 Tf 20 120 Td /Span << /ActualText <FEFFD83CDDEED83CDDE9> >> BDC (BC) Tj EMC "
      "( next) Tj ET "
      "BT /F1 12 Tf 20 80 Td /Span /MC0 BDC (q) Tj EMC ET "
      "BT /F1 12 Tf 150 80 Td /Span /MC9 BDC (kept) Tj EMC EMC ET "
      "BT /F1 12 Tf 20 40 Td (shown) Tj /Span << /ActualText () >> BDC (hidden) Tj EMC ET";
  const int cmap = testsupport::firstExtraObject(1);
  pageDesc.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
      "/ToUnicode " + std::to_string(cmap) + " 0 R >> >> "
      "/Properties << /MC0 << /ActualText (Zed) >> >> >>";
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
      "/CMapName /Test-UCS def /CMapType 2 def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "1 beginbfchar <41> <D83DDE00> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, testsupport::buildPdf({pageDesc}, {testsupport::streamObject("", toUnicode)}));
  ASSERT_TRUE(runTextPass(pdfPath, txtPath));
  const std::string bytes = testsupport::readFile(txtPath);
  std::string text;
  ASSERT_TRUE(decodeTextFile(bytes, &text));
  EXPECT_EQ(splitWords(text),
            (std::vector<std::string>{"\xf0\x9f\x98\x80", "\xf0\x9f\x87\xae\xf0\x9f\x87\xa9", "next", "Zed",
                                      "kept", "shown"}))
      << text;
  // U+1F600 as a surrogate pair in the UTF-16 file.
  EXPECT_NE(bytes.find(std::string("\xd8\x3d\xde\x00", 4)), std::string::npos);
}

// Fonts that name their space glyph a tab, a no-break space or a form feed in ToUnicode, in
// lines justified by word spacing: the glyph parts words as a space does, in the page model
// and in the text file, which has pdftotext's words and none of those characters.
TEST(TextPass, SpaceGlyphNamedOtherwiseIsAWordSpace) {
  ASSERT_TRUE(testsupport::installed({"pdftotext"}));
  SettingsScope scope;
  testsupport::TempDir dir;
  const std::string pdfPath = dir.file("in.pdf"), txtPath = dir.file("out.txt");
  testsupport::writeFile(pdfPath, testsupport::spaceGlyphPdf());
  const std::string others = "\t\f\xc2\xa0";
  {
    TextOutputDev *dev = nullptr;
    ASSERT_TRUE(runTextPass(pdfPath, dir.file("model.txt"), &dev, true));
    std::unique_ptr<TextOutputDev> owner(dev);
    ASSERT_EQ(dev->pageModel.pages.size(), 1u);
    size_t words = 0;
    for (const ZQPdfText *t : dev->pageModel.pages[0]->texts) {
      EXPECT_EQ(t->text.find_first_of(others), std::string::npos) << t->text;
      words += t->words.size();
    }
    EXPECT_GT(words, 250u);
  }
  ASSERT_TRUE(runTextPass(pdfPath, txtPath));
  std::string text;
  ASSERT_TRUE(decodeTextFile(testsupport::readFile(txtPath), &text));
  EXPECT_EQ(text.find_first_of(others), std::string::npos) << text;
  // Words as a reader parts them: at spaces and line ends only.
  auto wordsAtSpaces = [](const std::string &s) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < s.size()) {
      const size_t end = std::min(s.find_first_of(" \r\n\f", start), s.size());
      if (end > start) words.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    std::sort(words.begin(), words.end());
    return words;
  };
  const std::string theirs = testsupport::capture("pdftotext -layout " + pdfPath + " - 2>/dev/null");
  EXPECT_EQ(wordsAtSpaces(text), wordsAtSpaces(theirs)) << text;
}

// Files whose pdftotext text is not what the page shows are held to a reference of
// their own: the words the page shows, read off a rendering and pdftotext -bbox.
struct OwnReference {
  const char *file;
  const char *text;
};
#define HABIBI_LINE                                                  \
  "\u202B\u202A habibi\u202C\u062D\u064E\u0628\u064A\u0628\u064A\u202C   " \
  "\u202B\u062D\u064E\u0628\u064A\u0628\u064A \u202C\n"
const OwnReference kOwnReferences[] = {
    // Each label is drawn four times, 0.24 pt apart, to look bold; pdftotext keeps
    // two copies of it, the page shows it once.
    {"issue-842-example.pdf",
     "\xe5\xae\x89\xe5\xbe\xbd\xe5\xae\x89\xe5\x88\xa9\xe5\x90\x88\xe6\x88\x90\xe9\x9d\xa9"
     "\xe8\x82\xa1\xe4\xbb\xbd\xe6\x9c\x89\xe9\x99\x90\xe5\x85\xac\xe5\x8f\xb8\n"  // 安徽安利合成革股份有限公司
     "ANHUI ANLI ARTIFICIAL LEATHER CO.,LTD.\n"
     "2011 \xe5\xb9\xb4\xe5\xb9\xb4\xe5\xba\xa6\xe6\x8a\xa5\xe5\x91\x8a\n"  // 2011 年年度报告
     "\xe8\x82\xa1\xe7\xa5\xa8\xe4\xbb\xa3\xe7\xa0\x81\xef\xbc\x9a" "300218\n"  // 股票代码：300218
     "\xe8\x82\xa1\xe7\xa5\xa8\xe7\xae\x80\xe7\xa7\xb0\xef\xbc\x9a"
     "\xe5\xae\x89\xe5\x88\xa9\xe8\x82\xa1\xe4\xbb\xbd\n"  // 股票简称：安利股份
     "\xe6\x8a\xab\xe9\x9c\xb2\xe6\x97\xa5\xe6\x9c\x9f\xef\xbc\x9a" "2012 \xe5\xb9\xb4 3 "
     "\xe6\x9c\x88 27 \xe6\x97\xa5\n"},  // 披露日期：2012 年 3 月 27 日
    // One glyph's ToUnicode gives the whole word حَبيبي (with a space), another's the word,
    // a space and "h": pdftotext turns the glyph's characters with the line, spelling the
    // word backwards. Read from the right, the marks of its embeddings as pdftotext has them.
    {"/habibi.pdf", HABIBI_LINE},
    {"/habibi-oneline-cmap.pdf", HABIBI_LINE},
    {"/habibi-rotated.pdf", HABIBI_LINE HABIBI_LINE HABIBI_LINE HABIBI_LINE},
};

// The user passwords of the protected corpus files.
const char *userPasswordOf(const std::string &pdf) {
  struct Entry {
    const char *file, *password;
  } entries[] = {{"libreoffice-writer-password.pdf", "openpassword"}, {"password-example.pdf", "test"}};
  for (const Entry &e : entries) {
    const size_t n = std::strlen(e.file);
    if (pdf.size() >= n && pdf.compare(pdf.size() - n, n, e.file) == 0) return e.password;
  }
  return "";
}

std::string shellQuote(const std::string &s) {
  std::string out = "'";
  for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// For every text PDF of the corpus (the protected ones with their passwords),
// the plain text against pdftotext -layout (or the file's own reference),
// measured by the shared word-bag tool: at least 98 % of its words found and at
// most 2 % of ours extra, and at least 99.8 % found on average. A file with its
// own reference must match it word for word.
TEST(TextPass, CorpusWordsMatchPdftotext) {
  ASSERT_TRUE(testsupport::installed({"pdftotext"}));
  SettingsScope scope;
  const std::string wordbag = testsupport::corpusPath("../tools/wordbag.py");
  ASSERT_EQ(access("/usr/bin/python3", X_OK), 0) << "/usr/bin/python3 is missing";
  ASSERT_EQ(access(wordbag.c_str(), R_OK), 0) << wordbag << " is missing";
  ASSERT_FALSE(testsupport::capture("command -v pdftotext").empty()) << "pdftotext is missing (poppler-utils)";
  std::vector<std::string> pdfs;
  collectPdfs(testsupport::corpusPath("sample-files"), &pdfs);
  collectPdfs(testsupport::corpusPath("realworld"), &pdfs);
  ASSERT_FALSE(pdfs.empty());
  const bool quiet = pdfcore::errQuiet();
  pdfcore::setErrQuiet(true);
  int checked = 0;
  double recallSum = 0;
  for (const std::string &pdf : pdfs) {
    SCOPED_TRACE(pdf);
    const std::string password = userPasswordOf(pdf);
    testsupport::TempDir dir;
    const std::string theirs = dir.file("theirs.txt"), ours = dir.file("ours.txt");
    testsupport::capture("pdftotext -q -layout " + (password.empty() ? "" : "-upw " + shellQuote(password) + " ") +
                shellQuote(pdf) + " " + shellQuote(theirs) + " 2>/dev/null");
    if (testsupport::readFile(theirs).empty()) continue;  // encrypted without a password, or damaged
    {
      pdfcore::PdfDocument doc(pdf, "", password);
      if (!doc.isOk()) continue;
      auto dev = std::make_unique<TextOutputDev>(ours.c_str(), 1, 0, 0);
      ASSERT_TRUE(dev->isOk());
      for (int p = 1; p <= doc.getNumPages(); ++p) doc.displayPage(dev.get(), p, 72, 72, 0, false, true, false);
    }
    std::string text;
    ASSERT_TRUE(decodeTextFile(testsupport::readFile(ours), &text)) << "text file form";
    if (const char *dump = std::getenv("TEXTPASS_DUMP")) {
      testsupport::writeFile(std::string(dump) + "/" + pdf.substr(pdf.rfind('/') + 1) + ".txt", text);
    }
    const OwnReference *own = nullptr;
    for (const OwnReference &r : kOwnReferences) {
      const size_t n = std::strlen(r.file);
      if (pdf.size() >= n && pdf.compare(pdf.size() - n, n, r.file) == 0) own = &r;
    }
    const std::string reference = own ? dir.file("shown.txt") : theirs;
    if (own) testsupport::writeFile(reference, own->text);
    const std::string measured =
        testsupport::capture("/usr/bin/python3 " + shellQuote(wordbag) + " " + shellQuote(ours) + " " + shellQuote(reference));
    double recall = -1, extra = -1;
    long refWords = -1, ourWords = -1;
    ASSERT_EQ(std::sscanf(measured.c_str(), "recall %lf extra %lf ref_words %ld our_words %ld", &recall, &extra,
                          &refWords, &ourWords),
              4)
        << "wordbag.py said: " << measured;
    if (refWords == 0) continue;  // no text layer
    std::printf("  %-45s words %6ld recall %.4f extra %.4f%s\n", pdf.substr(pdf.rfind('/') + 1).c_str(), refWords,
                recall, extra, own ? " (own reference)" : "");
    if (own) {
      EXPECT_EQ(recall, 1.0) << text;
      EXPECT_EQ(extra, 0.0) << text;
    } else {
      EXPECT_GE(recall, 0.98);
      EXPECT_LE(extra, 0.02);
    }
    ++checked;
    recallSum += recall;
  }
  pdfcore::setErrQuiet(quiet);
  ASSERT_GT(checked, 40);
  std::printf("  mean recall %.5f over %d files\n", recallSum / checked, checked);
  EXPECT_GE(recallSum / checked, 0.998);
}
