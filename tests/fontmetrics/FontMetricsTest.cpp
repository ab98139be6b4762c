#include "FontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

struct WidthCase {
  const char *family;
  bool bold, italic;
  const wchar_t *text;
  double width; // in thousandths of the size: the standard faces' published widths
};

// "Hello" and a space in each family and style, against the widths of Times, Helvetica and Courier.
const WidthCase kCases[] = {
    {"Times New Roman", false, false, L"Hello", 2222},
    {"Times New Roman", true, false, L"Hello", 2278},
    {"Times New Roman", false, true, L"Hello", 2222},
    {"times", false, false, L" ", 250},
    {"Arial", false, false, L"Hello", 2278},
    {"HELVETICA", true, false, L"Hello", 2445},
    {"Arial", false, false, L" ", 278},
    {"Courier New", false, false, L"Hello", 3000},
    {"courier", true, true, L"Hello world", 6600},
};

TEST(FontMetrics, WidthsMatchTheStandardFaces) {
  ASSERT_FALSE(FontMetrics::fontFolder().empty()) << "the Liberation fonts (fonts-liberation2) are not installed";
  for (const WidthCase &c : kCases) {
    double w = -1;
    ASSERT_TRUE(FontMetrics::measure(c.family, c.bold, c.italic, 1000.0, c.text, w)) << c.family;
    EXPECT_NEAR(w, c.width, 2.0) << c.family << (c.bold ? " bold" : "") << (c.italic ? " italic" : "");
    double small = -1;
    ASSERT_TRUE(FontMetrics::measure(c.family, c.bold, c.italic, 10.0, c.text, small));
    EXPECT_NEAR(small, w / 100.0, 1e-9) << "width scales with the size";
  }
}

// The depth of a line below its baseline is the face's: the Liberation faces' for the standard
// families, DejaVu Sans' (as fontconfig matches it) for Verdana; it scales with the size.
TEST(FontMetrics, DescentIsTheFaces) {
  const struct {
    const char *family;
    bool bold;
    double depth;  // font units of 2048 to the em
  } cases[] = {{"Arial", false, 434}, {"Helvetica", true, 434}, {"Times New Roman", false, 443},
               {"Courier New", false, 615}, {"Verdana", false, 483}};
  for (const auto &c : cases) {
    double depth = -1;
    ASSERT_TRUE(FontMetrics::descent(c.family, c.bold, false, 20, depth)) << c.family;
    EXPECT_NEAR(depth, c.depth * 20 / 2048, 1e-9) << c.family;
  }
}

// Other families are measured in the face fontconfig matches for them, as LibreOffice sets them:
// here DejaVu Sans (fonts-dejavu-core) for Verdana and Tahoma, with its bold and oblique.
TEST(FontMetrics, OtherFamiliesAreMeasuredInTheFaceTheReaderUses) {
  const WidthCase cases[] = {
      {"Verdana", false, false, L"Hello", 2534.7},
      {"Tahoma", false, false, L" ", 317.9},
  };
  for (const WidthCase &c : cases) {
    double w = -1;
    ASSERT_TRUE(FontMetrics::measure(c.family, c.bold, c.italic, 1000.0, c.text, w)) << c.family;
    EXPECT_NEAR(w, c.width, 0.5) << c.family;
  }
  double regular = 0, bold = 0;
  ASSERT_TRUE(FontMetrics::measure("Verdana", false, false, 10, L"Hello", regular));
  ASSERT_TRUE(FontMetrics::measure("Verdana", true, false, 10, L"Hello", bold));
  EXPECT_GT(bold, regular + 0.5) << "the bold face";
  EXPECT_FALSE(FontMetrics::hasMetrics("Verdana")) << "not a standard family";
}

// A character the family's face lacks is measured in the face that supplies it: the snowman is
// in DejaVu Sans alone, which is also Verdana's face here.
TEST(FontMetrics, MissingCharactersComeFromTheFaceThatHasThem) {
  double a = 0, withSnowman = 0, snowman = 0;
  ASSERT_TRUE(FontMetrics::measure("Times New Roman", false, false, 10, L"a", a));
  ASSERT_TRUE(FontMetrics::measure("Times New Roman", false, false, 10, L"a\x2603", withSnowman));
  ASSERT_TRUE(FontMetrics::measure("Verdana", false, false, 10, L"\x2603", snowman));
  EXPECT_NEAR(snowman, 8.965, 0.001);
  EXPECT_NEAR(withSnowman, a + snowman, 1e-9);
  double w = 123;
  EXPECT_FALSE(FontMetrics::measure("Times New Roman", false, false, 10, L"a\x2603", w, false))
      << "the family's own face alone";
  EXPECT_EQ(w, 123);
}

// Noncharacters (U+FDD0 to U+FDEF, the last two of each plane) are never assigned, so no face of
// any machine has them, whatever fonts it has installed.
TEST(FontMetrics, CharactersNoFaceHasAreRefused) {
  double w = 123;
  EXPECT_FALSE(FontMetrics::measure("Arial", false, false, 10, L"ab\xFDD0", w)) << "after characters the face has";
  EXPECT_FALSE(FontMetrics::measure("Tahoma", false, false, 10, L"\xFDD0", w)) << "a family fontconfig matches";
  EXPECT_FALSE(FontMetrics::measure("Times New Roman", false, false, 10, L"a\U0010FFFE", w)) << "beyond the BMP";
  EXPECT_EQ(w, 123) << "a refused measure leaves the width alone";
  EXPECT_TRUE(FontMetrics::hasMetrics("Courier New"));
  ASSERT_TRUE(FontMetrics::measure("Arial", false, false, 10, L"", w));
  EXPECT_EQ(w, 0);
  ASSERT_TRUE(FontMetrics::measure("Times New Roman", false, false, 10, L"\x00E9\x2014\x20AC", w))
      << "accents, dashes and the euro sign are in the faces";
  EXPECT_GT(w, 0);
}

// Whether fontconfig knows a scalable face that has the character.
bool someFaceHas(char32_t c) {
  FcPattern *pattern = FcPatternCreate();
  FcCharSet *set = FcCharSetCreate();
  FcCharSetAddChar(set, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, set);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(set);
  FcPatternDestroy(pattern);
  return found;
}

// A CJK ideograph comes from whichever face has it (on a desktop most often a collection of
// faces with CFF outlines, such as Noto Sans CJK's), an em wide; on a machine with no such face
// it is refused.
TEST(FontMetrics, IdeographsAreMeasuredWhereAFaceHasThem) {
  const bool installed = someFaceHas(0x4E2D);
  for (const char *family : {"Arial", "Times New Roman", "Tahoma"}) {
    double w = 123;
    EXPECT_EQ(FontMetrics::measure(family, false, false, 10, L"\x4E2D", w), installed) << family;
    if (installed)
      EXPECT_NEAR(w, 10, 1) << family;
    else
      EXPECT_EQ(w, 123) << family;
  }
}

} // namespace
