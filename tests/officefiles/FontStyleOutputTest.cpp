// Fonts as the PDF has them in the Word, PowerPoint and HTML outputs: ten
// lines, each in a font the PDF names without embedding it, come out in the
// family of their face's class, bold and italic as a reader sees them, at the
// size the PDF gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OfficeSupport.h"
#include "PdfBuilder.h"
#include "TestSupport.h"

namespace {

struct FontCase {
  const char *baseFont;
  const char *descriptor;  // entries of its font descriptor; null: none (a standard font)
  const char *size;
  const char *text;  // the line; its first word is looked up in the outputs
  const char *family;
  bool bold, italic;
  const char *wordSize, *pptxSize, *htmlSize;  // "\fs", "sz=", "FONT-SIZE:"
};

const FontCase kCases[] = {
    {"Helvetica-Oblique", nullptr, "12", "Oblique sans line", "Helvetica", false, true, "24", "1200", "12pt"},
    {"MyriadPro-Regular", "/Flags 32 /FontWeight 400 /ItalicAngle 0 /StemV 88", "12", "Myriad line", "Arial", false,
     false, "24", "1200", "12pt"},
    {"MinionPro-Regular", "/Flags 34 /ItalicAngle 0 /StemV 79", "12", "Minion line", "Times New Roman", false, false,
     "24", "1200", "12pt"},
    {"NimbusMonL-Regu", "/Flags 33 /ItalicAngle 0 /StemV 41", "12", "Fixed pitch line", "Courier New", false, false,
     "24", "1200", "12pt"},
    {"CMBX10", "/Flags 4 /ItalicAngle 0 /StemV 114", "12", "Heavy modern line", "Times New Roman", true, false, "24",
     "1200", "12pt"},
    {"CMTI10", "/Flags 4 /ItalicAngle -14.04 /StemV 68", "12", "Slanted modern line", "Times New Roman", false, true,
     "24", "1200", "12pt"},
    {"MyriadPro-Semibold", "/Flags 32 /FontWeight 600 /ItalicAngle 0 /StemV 120", "12", "Semibold line", "Arial", true,
     false, "24", "1200", "12pt"},
    {"Utopia-Regular", "/Flags 34 /ItalicAngle 0 /StemV 80", "10.92", "Odd size line", "Times New Roman", false, false,
     "22", "1092", "10.92pt"},
    // A regular face whose producer declares a heavy stem, and a bare name
    // whose stem alone tells it is bold.
    {"LucidaSans", "/Flags 32 /ItalicAngle 0 /StemV 139", "12", "Census line", "Arial", false, false, "24", "1200",
     "12pt"},
    {"F9", "/Flags 32 /ItalicAngle 0 /StemV 160", "12", "Stem line", "Arial", true, false, "24", "1200", "12pt"},
};

std::string fixturePdf() {
  std::string content, fonts;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  const int n = static_cast<int>(std::size(kCases));
  // Objects: page 3, contents 4, fonts 5.., descriptors after them.
  for (int i = 0; i < n; ++i) {
    content += "BT /F" + std::to_string(i + 1) + " " + kCases[i].size + " Tf 72 " + std::to_string(700 - 30 * i) +
               " Td (" + kCases[i].text + ") Tj ET\n";
    fonts += " /F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R";
  }
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font <<" +
                    fonts + " >> >> >>");
  objects.push_back(testsupport::streamObject("", content));
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += "500 ";
  std::vector<std::string> descriptors;
  for (const FontCase &c : kCases) {
    if (!c.descriptor) {
      objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.baseFont + " >>");
      continue;
    }
    const int number = 5 + n + static_cast<int>(descriptors.size());
    objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.baseFont +
                      " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /FontDescriptor " +
                      std::to_string(number) + " 0 R >>");
    descriptors.push_back(std::string("<< /Type /FontDescriptor /FontName /") + c.baseFont + " " + c.descriptor +
                          " /FontBBox [0 -250 1000 900] /Ascent 750 /Descent -250 /CapHeight 700 >>");
  }
  objects.insert(objects.end(), descriptors.begin(), descriptors.end());
  return testsupport::pdfFromObjects(objects);
}

std::string firstWord(const char *text) {
  const std::string t = text;
  return t.substr(0, t.find(' '));
}

// The value of `key="` in an XML start tag.
std::string attribute(const std::string &tag, const std::string &key) {
  const size_t at = tag.find(" " + key + "=\"");
  if (at == std::string::npos) return std::string();
  const size_t from = at + key.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// The value of a CSS property in a style.
std::string property(const std::string &style, const std::string &name) {
  const size_t at = style.find(name + ":");
  if (at == std::string::npos) return std::string();
  const size_t from = at + name.size() + 1;
  return style.substr(from, style.find_first_of(";\"", from) - from);
}

class FontStyleOutput : public testing::Test {
protected:
  void SetUp() override {
    work_ = std::make_unique<officetest::WorkFolderScope>(dir_.path());
    src_ = dir_.file("fonts.pdf");
    testsupport::writeFile(src_, fixturePdf());
  }
  testsupport::TempDir dir_;
  std::unique_ptr<officetest::WorkFolderScope> work_;
  std::string src_;
};

TEST_F(FontStyleOutput, WordRunsHaveTheFamilyWeightSlantAndSize) {
  const std::string doc = dir_.file("fonts.doc");
  ASSERT_EQ(officetest::convert(src_, doc, kFormatWord), 1);
  const std::string rtf = testsupport::readFile(doc);
  for (const FontCase &c : kCases) {
    SCOPED_TRACE(c.text);
    const size_t at = rtf.find(firstWord(c.text));
    ASSERT_NE(at, std::string::npos);
    // The run's controls: from its font number to its text.
    size_t f = rtf.rfind("\\f", at);
    while (f != std::string::npos && !(rtf[f + 2] >= '0' && rtf[f + 2] <= '9')) f = rtf.rfind("\\f", f - 1);
    ASSERT_NE(f, std::string::npos);
    const std::string controls = rtf.substr(f, at - f) + "\\";
    const std::string number = controls.substr(2, controls.find_first_not_of("0123456789", 2) - 2);
    EXPECT_NE(rtf.find("{\\f" + number + " " + c.family + "}"), std::string::npos) << controls;
    EXPECT_NE(controls.find(std::string("\\fs") + c.wordSize), std::string::npos) << controls;
    auto on = [&controls](const std::string &word) {
      for (size_t k = controls.find(word); k != std::string::npos; k = controls.find(word, k + 1)) {
        const char next = controls[k + word.size()];
        if (next == '\\' || next == '{' || next == ' ') return true;
      }
      return false;
    };
    EXPECT_EQ(on("\\b"), c.bold) << controls;
    EXPECT_EQ(on("\\i"), c.italic) << controls;
  }
}

TEST_F(FontStyleOutput, PowerPointRunsHaveTheFamilyWeightSlantAndSize) {
  ASSERT_TRUE(officetest::haveProgram("unzip"));
  const std::string deck = dir_.file("fonts.pptx");
  ASSERT_EQ(officetest::convert(src_, deck, kFormatPowerPoint), 1);
  std::string slide;
  ASSERT_EQ(officetest::run("unzip -p " + officetest::quoted(deck) + " ppt/slides/slide1.xml", &slide), 0);
  for (const FontCase &c : kCases) {
    SCOPED_TRACE(c.text);
    const size_t at = slide.find("<a:t>" + firstWord(c.text));
    ASSERT_NE(at, std::string::npos);
    const size_t open = slide.rfind("<a:rPr ", at);
    ASSERT_NE(open, std::string::npos);
    const std::string props = slide.substr(open, at - open);
    const std::string tag = props.substr(0, props.find('>'));
    EXPECT_EQ(attribute(tag, "sz"), c.pptxSize) << tag;
    EXPECT_EQ(attribute(tag, "b") == "1", c.bold) << tag;
    EXPECT_EQ(attribute(tag, "i") == "1", c.italic) << tag;
    EXPECT_NE(props.find(std::string("<a:latin typeface=\"") + c.family + "\"/>"), std::string::npos) << props;
  }
}

TEST_F(FontStyleOutput, HtmlLinesHaveTheFamilyWeightSlantAndSize) {
  ASSERT_EQ(officetest::convert(src_, dir_.file("fonts.html"), kFormatHtml), 1);
  const std::string page = testsupport::readFile(dir_.file("fonts_html/page1.html"));
  ASSERT_FALSE(page.empty());
  for (const FontCase &c : kCases) {
    SCOPED_TRACE(c.text);
    const size_t at = page.find(firstWord(c.text));
    ASSERT_NE(at, std::string::npos);
    const size_t div = page.rfind("<div style=\"", at);
    ASSERT_NE(div, std::string::npos);
    const std::string style = page.substr(div, page.find('>', div) - div);
    EXPECT_EQ(property(style, "FONT-SIZE"), c.htmlSize) << style;
    const std::string family = property(style, "font-family");
    EXPECT_EQ(family.substr(0, family.find(',')), c.family) << style;
    EXPECT_EQ(property(style, "font-weight") == "bold", c.bold) << style;
    EXPECT_EQ(property(style, "font-style") == "italic", c.italic) << style;
  }
}

}  // namespace
