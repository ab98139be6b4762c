// The written family, bold and italic of a font from its name, its descriptor
// and its embedded program; and what is read of embedded programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PdfBuilder.h"
#include "TestSupport.h"
#include "ZQPdf.h"
#include "pdfcore/FontFacts.h"
#include "pdfcore/GlobalSettings.h"
#include "pdfcore/PdfDocument.h"
#include "pdfcore/PdfError.h"
#include "pdfcore/TextLayout.h"
#include "pdfcore/TextOutputDev.h"

using pdfcore::FontFacts;
using pdfcore::fontStyleOf;

namespace {

FontFacts descriptor(int flags, double weight = 0, double italicAngle = 0, double stemV = 0) {
  FontFacts f;
  f.hasFlags = true;
  f.flags = flags;
  f.weight = weight;
  f.italicAngle = italicAngle;
  f.stemV = stemV;
  return f;
}

FontFacts program(const std::string &family, const std::string &style, int weight = 0) {
  FontFacts f;
  f.programFamily = family;
  f.programStyle = style;
  f.programWeight = weight;
  return f;
}

constexpr int kFixed = 1, kSerif = 2, kSymbolic = 4, kNonsymbolic = 32, kItalic = 64, kForceBold = 1 << 18;

TEST(FontStyle, FamilyBoldAndItalicFromTheFont) {
  struct Case {
    const char *name;  // null: no name
    FontFacts facts;
    const char *family;
    bool bold, italic;
  } cases[] = {
      // The known families keep their names.
      {"ABCDEF+Arial-BoldItalicMT", {}, "Arial", true, true},
      {"Helvetica-Oblique", {}, "Helvetica", false, true},
      {"CourierNew,Bold", {}, "Courier", true, false},
      {"Wingdings-Regular", {}, "Wingdings", false, false},
      {"SymbolTimes", {}, "Times New Roman", false, false},
      {nullptr, {}, "Times New Roman", false, false},
      // Other fonts by the class of their face: name first.
      {"MyriadPro-Regular", {}, "Arial", false, false},
      {"MinionPro-It", {}, "Times New Roman", false, true},
      {"MyriadPro-SemiboldIt", {}, "Arial", true, true},
      {"NimbusMonL-Regu", {}, "Courier New", false, false},
      {"NimbusRomNo9L-MediItal", {}, "Times New Roman", true, true},
      {"NimbusSanL-ReguItal", {}, "Arial", false, true},
      {"DejaVuSansMono-Bold", {}, "Courier New", true, false},
      {"MicrosoftSansSerif", {}, "Arial", false, false},
      {"MonotypeCorsiva", descriptor(kSerif | kNonsymbolic | kItalic), "Times New Roman", false, true},
      {"LMRoman10-Bold", {}, "Times New Roman", true, false},
      {"LMRomanSlant10-Regular", {}, "Times New Roman", false, true},
      {"LMSans10-Oblique", {}, "Arial", false, true},
      {"LMMono10-Regular", {}, "Courier New", false, false},
      {"LMRomanDemi10-Regular", {}, "Times New Roman", true, false},
      {"NotoSansCJK-DemiLight", {}, "Arial", false, false},
      {"Digital-Regular", descriptor(kNonsymbolic), "Arial", false, false},
      // Computer Modern and its successors: the letters between name and size.
      {"ABCDEF+CMBX10", descriptor(kSymbolic), "Times New Roman", true, false},
      {"CMTI10", descriptor(kSymbolic, 0, -14.04), "Times New Roman", false, true},
      {"CMSL12", {}, "Times New Roman", false, true},
      {"CMBXTI10", {}, "Times New Roman", true, true},
      {"CMSS10", {}, "Arial", false, false},
      {"CMSSBX10", {}, "Arial", true, false},
      {"CMTT10", {}, "Courier New", false, false},
      {"CMR10", descriptor(kSymbolic, 0, 0, 120), "Times New Roman", false, false},
      {"SFBX1200", {}, "Times New Roman", true, false},
      {"ECTI1000", {}, "Times New Roman", false, true},
      {"SFSS1000", {}, "Arial", false, false},
      // Names that tell nothing: the descriptor.
      {"F1", descriptor(kFixed | kNonsymbolic), "Courier New", false, false},
      {"F2", descriptor(kSerif | kNonsymbolic), "Times New Roman", false, false},
      {"F3", descriptor(kNonsymbolic), "Arial", false, false},
      {"F4", descriptor(kSymbolic), "Times New Roman", false, false},
      {"F5", descriptor(kNonsymbolic, 700), "Arial", true, false},
      {"F6", descriptor(kNonsymbolic, 500), "Arial", false, false},
      {"F7", descriptor(kNonsymbolic | kForceBold), "Arial", true, false},
      {"F8", descriptor(kNonsymbolic | kItalic), "Arial", false, true},
      {"F9", descriptor(kNonsymbolic, 0, -11), "Arial", false, true},
      {"F10", descriptor(kNonsymbolic, 0, -1), "Arial", false, false},
      {"MyriadPro-Semibold", descriptor(kNonsymbolic, 600), "Arial", true, false},
      // The stem width only where nothing else tells the weight.
      {"F11", descriptor(kNonsymbolic, 0, 0, 140), "Arial", true, false},
      {"F12", descriptor(kNonsymbolic, 0, 0, 80), "Arial", false, false},
      {"F13-Regular", descriptor(kNonsymbolic, 0, 0, 140), "Arial", false, false},
      {"F14", descriptor(kNonsymbolic, 400, 0, 140), "Arial", false, false},
      {"ABCDEF+F17", descriptor(kNonsymbolic, 0, 0, 150), "Arial", true, false},
      {"CIDFont+F3", descriptor(kNonsymbolic, 0, 0, 150), "Arial", true, false},
      {"T1_0", descriptor(kNonsymbolic, 0, 0, 150), "Arial", true, false},
      {"Font12", descriptor(kNonsymbolic, 0, 0, 150), "Arial", true, false},
      // Producers declare stems of any width: a name of a family and no weight
      // is its regular face, whatever the stem.
      {"ABCDEF+LucidaSans", descriptor(kNonsymbolic, 0, 0, 150), "Arial", false, false},
      {"Helvetica", descriptor(kNonsymbolic, 0, 0, 139), "Helvetica", false, false},
      {"ArialMT", descriptor(kSymbolic, 0, 0, 300), "Arial", false, false},
      {"ABCDEF+Calibri", descriptor(kSymbolic, 0, 0, 300), "Calibri", false, false},
      // Calibri's and Cambria's metric twins stand for them.
      {"BAAAAA+Carlito-Bold", descriptor(kSymbolic, 0, 0, 300), "Calibri", true, false},
      {"Carlito", {}, "Calibri", false, false},
      {"CAAAAA+Caladea-Italic", descriptor(kSymbolic), "Cambria", false, true},
      {"DAAAAA+Cambria", descriptor(kSymbolic), "Cambria", false, false},
      {"Arial-ItalicMT", descriptor(kNonsymbolic | kItalic, 0, -12, 159), "Arial", false, true},
      {"ITCAvantGardeStd-Md", descriptor(kNonsymbolic, 0, 0, 127), "Arial", false, false},
      {"ABCDEE+\xcb\xce\xcc\xe5", descriptor(kNonsymbolic, 0, 0, 130), "Arial", false, false},
      // Weight words and shorthands still tell bold.
      {"Helvetica-Bold", descriptor(kNonsymbolic, 0, 0, 105), "Helvetica", true, false},
      {"HelveticaNeueLTStd-XBdCn", {}, "Helvetica", true, false},
      {"Gotham-UltraIt", descriptor(kNonsymbolic), "Arial", true, true},
      {"Futura-UltraLight", descriptor(kNonsymbolic, 0, 0, 130), "Arial", false, false},
      // The embedded program's own names.
      {"F15", program("Liberation Mono", "Bold Italic"), "Courier New", true, true},
      {"T1_0", program("Arial Unicode MS", "Regular"), "Arial", false, false},
      {"TT2", program("Source Serif Pro", "Semibold", 600), "Times New Roman", true, false},
      {"F16", program("", "", 700), "Times New Roman", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    const std::string name = c.name ? c.name : "";
    const pdfcore::TextLayoutFontStyle s = fontStyleOf(c.name ? &name : nullptr, &c.facts);
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.italic, c.italic);
  }
}

// ---- Embedded programs ----

void put16(std::vector<unsigned char> &b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
void put32(std::vector<unsigned char> &b, unsigned long v) {
  put16(b, static_cast<unsigned>(v >> 16));
  put16(b, static_cast<unsigned>(v & 0xffff));
}

using Table = std::pair<std::string, std::vector<unsigned char>>;

// A name table of Windows family and style names (an empty one left out), and
// a Macintosh family name to be passed over.
Table nameTable(const std::string &family, const std::string &style) {
  std::vector<unsigned char> strings;
  struct Record {
    unsigned platform, encoding, language, id;
    size_t offset, length;
  };
  std::vector<Record> records;
  auto addName = [&](unsigned platform, unsigned id, const std::string &text) {
    if (text.empty()) return;
    Record r{platform, platform == 3 ? 1u : 0u, platform == 3 ? 0x409u : 0u, id, strings.size(), 0};
    for (char c : text) {
      if (platform == 3) strings.push_back(0);
      strings.push_back(static_cast<unsigned char>(c));
    }
    r.length = strings.size() - r.offset;
    records.push_back(r);
  };
  addName(1, 1, "Wrong Mac Family");
  addName(3, 1, family);
  addName(3, 2, style);
  std::vector<unsigned char> name;
  put16(name, 0);
  put16(name, static_cast<unsigned>(records.size()));
  put16(name, static_cast<unsigned>(6 + 12 * records.size()));
  for (const Record &r : records) {
    put16(name, r.platform);
    put16(name, r.encoding);
    put16(name, r.language);
    put16(name, r.id);
    put16(name, static_cast<unsigned>(r.length));
    put16(name, static_cast<unsigned>(r.offset));
  }
  name.insert(name.end(), strings.begin(), strings.end());
  return {"name", name};
}

// An OS/2 table of a weight class and selection bits (italic 1, bold 0x20, regular 0x40).
Table os2Table(unsigned weight, unsigned selection) {
  std::vector<unsigned char> os2(78, 0);
  os2[4] = static_cast<unsigned char>(weight >> 8);
  os2[5] = static_cast<unsigned char>(weight);
  os2[62] = static_cast<unsigned char>(selection >> 8);
  os2[63] = static_cast<unsigned char>(selection);
  return {"OS/2", os2};
}

// A head table of a Macintosh style (bold 1, italic 2).
Table headTable(unsigned macStyle) {
  std::vector<unsigned char> head(54, 0);
  head[44] = static_cast<unsigned char>(macStyle >> 8);
  head[45] = static_cast<unsigned char>(macStyle);
  return {"head", head};
}

// A TrueType file of the tables, in the order given.
std::vector<unsigned char> sfntFile(const std::vector<Table> &tables) {
  std::vector<unsigned char> file;
  put32(file, 0x00010000UL);
  put16(file, static_cast<unsigned>(tables.size()));
  put16(file, 32);
  put16(file, 1);
  put16(file, 0);
  size_t offset = 12 + 16 * tables.size();
  for (const Table &t : tables) {
    file.insert(file.end(), t.first.begin(), t.first.end());
    put32(file, 0);
    put32(file, offset);
    put32(file, t.second.size());
    offset += t.second.size();
  }
  for (const Table &t : tables) file.insert(file.end(), t.second.begin(), t.second.end());
  return file;
}

std::vector<unsigned char> trueTypeFile(const std::string &family, const std::string &style, unsigned weight,
                                        bool italic) {
  return sfntFile({os2Table(weight, italic ? 1 : 0), nameTable(family, style)});
}

// An INDEX of CFF with one-byte offsets.
void cffIndex(std::vector<unsigned char> &b, const std::vector<std::string> &items) {
  put16(b, static_cast<unsigned>(items.size()));
  if (items.empty()) return;
  b.push_back(1);
  size_t offset = 1;
  b.push_back(static_cast<unsigned char>(offset));
  for (const std::string &s : items) {
    offset += s.size();
    b.push_back(static_cast<unsigned char>(offset));
  }
  for (const std::string &s : items) b.insert(b.end(), s.begin(), s.end());
}

TEST(FontFacts, EmbeddedProgramsNameTheirFamilyAndStyle) {
  {
    FontFacts f;
    const std::vector<unsigned char> ttf = trueTypeFile("Liberation Sans", "Bold Italic", 700, true);
    pdfcore::readFontProgramFacts(ttf.data(), ttf.size(), f);
    EXPECT_EQ(f.programFamily, "Liberation Sans");
    EXPECT_EQ(f.programStyle, "Bold Italic");
    EXPECT_EQ(f.programWeight, 700);
    EXPECT_TRUE(f.programItalic);
    // Cut short, the tables are out of reach: nothing is read, nothing breaks.
    FontFacts cut;
    pdfcore::readFontProgramFacts(ttf.data(), 40, cut);
    EXPECT_EQ(cut.programFamily, "");
    EXPECT_EQ(cut.programWeight, 0);
  }
  {
    // CFF: the top dictionary names its family by a string of its own (391),
    // its weight by a standard string (384, "Bold"), and is fixed pitch (12 1).
    std::vector<unsigned char> cff = {1, 0, 4, 1};
    cffIndex(cff, {"ABCDEF+Font"});
    // (b0 - 247) * 256 + b1 + 108 for values 108 to 1131; b - 139 for -107 to 107.
    const std::string top = {static_cast<char>(248), 27, 3,  // 391 FamilyName
                             static_cast<char>(248), 20, 4,  // 384 Weight
                             static_cast<char>(140), 12, 1}; // 1 isFixedPitch
    cffIndex(cff, {top});
    cffIndex(cff, {"Source Code Pro"});
    FontFacts f;
    pdfcore::readFontProgramFacts(cff.data(), cff.size(), f);
    EXPECT_EQ(f.programFamily, "Source Code Pro");
    EXPECT_EQ(f.programStyle, "Bold");
    EXPECT_TRUE(f.programFixedPitch);
  }
  {
    const std::string t1 =
        "%!PS-AdobeFont-1.0: NimbusSanL-ReguItal\n/FontInfo 10 dict dup begin\n/FamilyName (Nimbus Sans L) "
        "readonly def\n/Weight (Regular) readonly def\n/ItalicAngle -12 def\n/isFixedPitch false def\nend "
        "readonly def\n/FontName /NimbusSanL-ReguItal def\ncurrentfile eexec\n\x8f\x11/FamilyName (Hidden)";
    FontFacts f;
    pdfcore::readFontProgramFacts(reinterpret_cast<const unsigned char *>(t1.data()), t1.size(), f);
    EXPECT_EQ(f.programFamily, "Nimbus Sans L");
    EXPECT_EQ(f.programStyle, "Regular");
    EXPECT_TRUE(f.programItalic);
    EXPECT_FALSE(f.programFixedPitch);
  }
  {
    const unsigned char junk[] = {0, 1, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 'x'};
    FontFacts f;
    pdfcore::readFontProgramFacts(junk, sizeof junk, f);
    pdfcore::readFontProgramFacts(nullptr, 0, f);
    EXPECT_EQ(f.programFamily, "");
  }
}

// What a TrueType program tells of its weight: the OS/2 table's weight class,
// else its bold and regular bits; without that table the head table's bold
// bit, unless a style name tells more.
TEST(FontFacts, TrueTypeProgramsTellTheirWeight) {
  const struct {
    const char *what;
    std::vector<Table> tables;
    int weight;
    bool italic;
  } cases[] = {
      {"weight class", {os2Table(600, 0x40), headTable(0)}, 600, false},
      {"bold bit, weight class out of range", {os2Table(0, 0x21)}, 700, true},
      {"regular bit, weight class out of range", {os2Table(5, 0x40)}, 400, false},
      {"no weight in OS/2: the head table is not asked", {os2Table(0, 0), headTable(1)}, 0, false},
      {"head alone, regular", {headTable(0)}, 400, false},
      {"head alone, bold italic", {headTable(3)}, 700, true},
      {"a style name beside the head", {headTable(1), nameTable("Arial", "Regular")}, 0, false},
      {"a family name alone beside the head", {nameTable("Arial", ""), headTable(0)}, 400, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> ttf = sfntFile(c.tables);
    FontFacts f;
    pdfcore::readFontProgramFacts(ttf.data(), ttf.size(), f);
    EXPECT_EQ(f.programWeight, c.weight);
    EXPECT_EQ(f.programItalic, c.italic);
  }
}

// The texts of a one-page PDF as the text pass writes them: text, family,
// bold and italic.
struct PassText {
  std::string text, family;
  bool bold, italic;
};
std::vector<PassText> passTexts(const std::string &pdf) {
  pdfcore::initPdfLibrary();
  pdfcore::GlobalSettings settings(nullptr);
  settings.setTextEncoding("UTF-8");
  settings.exportFormat = 1;
  pdfcore::globalSettings = &settings;
  std::vector<PassText> out;
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), pdf);
  {
    pdfcore::PdfDocument doc(dir.file("in.pdf"));
    EXPECT_TRUE(doc.isOk());
    pdfcore::TextOutputDev dev(dir.file("out.txt").c_str(), 1, 0, 0);
    if (doc.isOk()) doc.displayPage(&dev, 1, 72, 72, 0, false, true, false);
    EXPECT_EQ(dev.pageModel.pages.size(), 1u);
    if (dev.pageModel.pages.size() == 1)
      for (const auto &t : dev.pageModel.pages[0]->texts) out.push_back({t->text, t->fontName, t->bold, t->italic});
  }
  pdfcore::globalSettings = nullptr;
  return out;
}

const std::string kWidths = "/FirstChar 32 /LastChar 122 /Widths [" + [] {
  std::string w;
  for (int c = 32; c <= 122; ++c) w += "500 ";
  return w;
}() + "]";

// Through the text pass: fonts named F1, F2 and F3 tell their faces by their
// descriptors and by the program they embed.
TEST(FontFacts, TheTextPassReadsDescriptorsAndEmbeddedPrograms) {
  const std::vector<unsigned char> ttf = trueTypeFile("Liberation Mono", "Bold", 700, false);
  const std::string pdf = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
      testsupport::streamObject("", "BT /F1 12 Tf 10 150 Td (fixed) Tj ET BT /F2 12 Tf 10 100 Td (heavy) Tj ET "
                                    "BT /F3 12 Tf 10 50 Td (named) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /F1 " + kWidths + " /FontDescriptor 8 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /F2 " + kWidths + " /FontDescriptor 9 0 R >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+F3 " + kWidths + " /FontDescriptor 10 0 R >>",
      "<< /Type /FontDescriptor /FontName /F1 /Flags 33 /FontBBox [0 -200 600 800] /ItalicAngle -12 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
      // Wrong types are passed over: the weight is read, the flags are not.
      "<< /Type /FontDescriptor /FontName /F2 /Flags (34) /FontBBox [0 -200 600 800] /ItalicAngle /Zero "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontWeight 800 /FontFamily 7 >>",
      "<< /Type /FontDescriptor /FontName /ABCDEF+F3 /Flags 4 /FontBBox [0 -200 600 800] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 11 0 R >>",
      testsupport::streamObject("", std::string(ttf.begin(), ttf.end())),
  });
  const std::vector<PassText> texts = passTexts(pdf);
  ASSERT_EQ(texts.size(), 3u);
  const struct {
    const char *text, *family;
    bool bold, italic;
  } expected[] = {{"fixed", "Courier New", false, true},
                  {"heavy", "Times New Roman", true, false},
                  {"named", "Courier New", true, false}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].family, expected[i].family);
    EXPECT_EQ(texts[i].bold, expected[i].bold);
    EXPECT_EQ(texts[i].italic, expected[i].italic);
  }
}

// A CFF program of a name and a family, its top dictionary without a weight.
std::string cffWithoutWeight(const std::string &name, const std::string &family) {
  std::vector<unsigned char> cff = {1, 0, 4, 1};
  cffIndex(cff, {name});
  cffIndex(cff, {std::string{static_cast<char>(248), 27, 3}});  // 391 FamilyName
  cffIndex(cff, {family});
  return std::string(cff.begin(), cff.end());
}

// Regular faces whose producers declare heavy stems, as reports embed them:
// Type 1C programs without a weight named LucidaSans (StemV 127) and Helvetica
// (139), a CID TrueType ArialMT (300) whose program names only its family, and
// bare names whose TrueType programs tell the weight by their head table alone
// (F2 regular at StemV 300, F3 bold at 80). F1, a Type 1C program that tells
// nothing, is bold by its stem of 160.
TEST(FontFacts, RegularFacesDeclaredWithHeavyStemsStayRegular) {
  const std::string cidWidths = "/DW 500";
  auto type1C = [](const std::string &base, int stem, int file) {
    return "<< /Type /FontDescriptor /FontName /" + base + " /Flags 32 /FontBBox [0 -200 600 800] /ItalicAngle 0 " +
           "/Ascent 800 /Descent -200 /CapHeight 700 /StemV " + std::to_string(stem) + " /FontFile3 " +
           std::to_string(file) + " 0 R >>";
  };
  auto cidTrueType = [&](const std::string &base, int stem, int descriptor) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [<< " +
           "/Type /Font /Subtype /CIDFontType2 /BaseFont /" + base + " /CIDSystemInfo << /Registry (Adobe) " +
           "/Ordering (Identity) /Supplement 0 >> " + cidWidths + " /FontDescriptor " + std::to_string(descriptor) +
           " 0 R >>] /ToUnicode 20 0 R >>";
  };
  auto trueTypeDescriptor = [](const std::string &base, int stem, int file) {
    return "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [0 -200 600 800] /ItalicAngle 0 " +
           "/Ascent 800 /Descent -200 /CapHeight 700 /StemV " + std::to_string(stem) + " /FontFile2 " +
           std::to_string(file) + " 0 R >>";
  };
  // Codes 1 to 26 are the letters a to z in the CID fonts.
  auto cid = [](const std::string &word) {
    std::string hex = "<";
    for (char c : word) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", c - 'a' + 1);
      hex += code;
    }
    return hex + ">";
  };
  auto bytes = [](const std::vector<unsigned char> &b) { return std::string(b.begin(), b.end()); };
  const std::string pdf = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources << /Font << /LS 5 0 R "
      "/HV 6 0 R /AR 7 0 R /F2 8 0 R /F3 9 0 R /F1 10 0 R >> >> >>",
      testsupport::streamObject("", "BT /LS 12 Tf 10 350 Td (lucida) Tj ET BT /HV 12 Tf 10 300 Td (helvetica) Tj ET "
                                    "BT /AR 12 Tf 10 250 Td " + cid("arial") + " Tj ET "
                                    "BT /F2 12 Tf 10 200 Td " + cid("program") + " Tj ET "
                                    "BT /F3 12 Tf 10 150 Td " + cid("head") + " Tj ET "
                                    "BT /F1 12 Tf 10 100 Td (stem) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+LucidaSans /Encoding /WinAnsiEncoding " + kWidths +
          " /FontDescriptor 11 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + kWidths +
          " /FontDescriptor 12 0 R >>",
      cidTrueType("ABCDEF+ArialMT", 300, 13),
      cidTrueType("BCDEFG+F2", 300, 14),
      cidTrueType("CDEFGH+F3", 80, 15),
      "<< /Type /Font /Subtype /Type1 /BaseFont /F1 /Encoding /WinAnsiEncoding " + kWidths +
          " /FontDescriptor 16 0 R >>",
      type1C("ABCDEF+LucidaSans", 127, 17),  // 11
      type1C("Helvetica", 139, 18),
      trueTypeDescriptor("ABCDEF+ArialMT", 300, 19),
      trueTypeDescriptor("BCDEFG+F2", 300, 21),
      trueTypeDescriptor("CDEFGH+F3", 80, 22),
      type1C("F1", 160, 23),  // 16
      testsupport::streamObject("/Subtype /Type1C", cffWithoutWeight("ABCDEF+LucidaSans", "Lucida Sans")),
      testsupport::streamObject("/Subtype /Type1C", cffWithoutWeight("Helvetica", "Helvetica")),
      testsupport::streamObject("", bytes(sfntFile({nameTable("Arial", "")}))),  // 19
      testsupport::streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName "
                                    "/Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> "
                                    "endcodespacerange 1 beginbfrange <0001> <001A> <0061> endbfrange endcmap "
                                    "CMapName currentdict /CMap defineresource pop end end"),
      testsupport::streamObject("", bytes(sfntFile({headTable(0)}))),  // 21
      testsupport::streamObject("", bytes(sfntFile({headTable(1)}))),
      testsupport::streamObject("/Subtype /Type1C", cffWithoutWeight("F1", "F1")),
  });
  const std::vector<PassText> texts = passTexts(pdf);
  const struct {
    const char *text;
    bool bold;
  } expected[] = {{"lucida", false}, {"helvetica", false}, {"arial", false},
                  {"program", false}, {"head", true}, {"stem", true}};
  ASSERT_EQ(texts.size(), std::size(expected));
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].bold, expected[i].bold);
  }
}

}  // namespace
