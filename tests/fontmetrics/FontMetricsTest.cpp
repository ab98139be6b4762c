#include "FontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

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

// The family of the face fontconfig matches for a family, with c other than 0 the nearest face
// that has the character c ("" when none). A machine may have faces of its own for any family
// but the set-up's (a desktop may have Verdana, Tahoma or a face with every symbol): tests
// take the face a reader there would see, and pin widths on the set-up's faces by name.
std::string matchedFamily(const std::string &family, char32_t c = 0) {
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcCharSet *set = FcCharSetCreate();
  if (c) {
    FcCharSetAddChar(set, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  std::string name;
  FcChar8 *value = nullptr;
  FcCharSet *has = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value &&
      (!c || (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c))))
    name = reinterpret_cast<const char *>(value);
  if (match) FcPatternDestroy(match);
  FcCharSetDestroy(set);
  FcPatternDestroy(pattern);
  return name;
}

// The depth of a line below its baseline is the face's: the Liberation faces' for the standard
// families, DejaVu Sans' for DejaVu Sans (found through fontconfig); it scales with the size.
TEST(FontMetrics, DescentIsTheFaces) {
  const struct {
    const char *family;
    bool bold;
    double depth;  // font units of 2048 to the em
  } cases[] = {{"Arial", false, 434}, {"Helvetica", true, 434}, {"Times New Roman", false, 443},
               {"Courier New", false, 615}, {"DejaVu Sans", false, 483}};
  for (const auto &c : cases) {
    double depth = -1;
    ASSERT_TRUE(FontMetrics::descent(c.family, c.bold, false, 20, depth)) << c.family;
    EXPECT_NEAR(depth, c.depth * 20 / 2048, 1e-9) << c.family;
  }
}

// Other families are measured in the face fontconfig matches for them, as LibreOffice sets them:
// DejaVu Sans (fonts-dejavu-core) by its name, with its bold and oblique, and Verdana and Tahoma
// in the face they get here, DejaVu Sans on a machine the set-up made.
TEST(FontMetrics, OtherFamiliesAreMeasuredInTheFaceTheReaderUses) {
  const WidthCase cases[] = {
      {"DejaVu Sans", false, false, L"Hello", 2534.7},
      {"DejaVu Sans", false, false, L" ", 317.9},
  };
  for (const WidthCase &c : cases) {
    double w = -1;
    ASSERT_TRUE(FontMetrics::measure(c.family, c.bold, c.italic, 1000.0, c.text, w)) << c.family;
    EXPECT_NEAR(w, c.width, 0.5) << c.family;
  }
  for (const char *family : {"Verdana", "Tahoma"}) {
    const std::string face = matchedFamily(family);
    ASSERT_FALSE(face.empty()) << family;
    for (bool bold : {false, true}) {
      double w = -1, inFace = -2;
      ASSERT_TRUE(FontMetrics::measure(family, bold, false, 10, L"Hello world", w)) << family;
      ASSERT_TRUE(FontMetrics::measure(face, bold, false, 10, L"Hello world", inFace)) << face;
      EXPECT_NEAR(w, inFace, 1e-9) << family << " in " << face << (bold ? " bold" : "");
    }
    EXPECT_FALSE(FontMetrics::hasMetrics(family)) << "not a standard family";
    EXPECT_TRUE(FontMetrics::hasFace(family, false, false)) << family << " is set in " << face;
  }
  EXPECT_FALSE(FontMetrics::hasFace("", false, false)) << "no family";
  double regular = 0, bold = 0;
  ASSERT_TRUE(FontMetrics::measure("DejaVu Sans", false, false, 10, L"Hello", regular));
  ASSERT_TRUE(FontMetrics::measure("DejaVu Sans", true, false, 10, L"Hello", bold));
  EXPECT_GT(bold, regular + 0.5) << "the bold face";
}

// A character the family's face lacks is measured in the face that supplies it: the snowman,
// which the Liberation faces lack, in the face fontconfig finds for it (DejaVu Sans on a machine
// the set-up made).
TEST(FontMetrics, MissingCharactersComeFromTheFaceThatHasThem) {
  double snowman = 0;
  ASSERT_TRUE(FontMetrics::measure("DejaVu Sans", false, false, 10, L"\x2603", snowman));
  EXPECT_NEAR(snowman, 8.965, 0.001);
  const std::string face = matchedFamily("Times New Roman", 0x2603);
  ASSERT_FALSE(face.empty());
  ASSERT_TRUE(FontMetrics::measure(face, false, false, 10, L"\x2603", snowman, false)) << face;
  double a = 0, withSnowman = 0;
  ASSERT_TRUE(FontMetrics::measure("Times New Roman", false, false, 10, L"a", a));
  ASSERT_TRUE(FontMetrics::measure("Times New Roman", false, false, 10, L"a\x2603", withSnowman));
  EXPECT_NEAR(withSnowman, a + snowman, 1e-9) << "the snowman from " << face;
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

// A CJK ideograph comes from whichever face has it (on a desktop most often a collection of
// faces with CFF outlines, such as Noto Sans CJK's), an em wide; on a machine with no such face
// it is refused.
TEST(FontMetrics, IdeographsAreMeasuredWhereAFaceHasThem) {
  for (const char *family : {"Arial", "Times New Roman", "Tahoma"}) {
    const bool installed = !matchedFamily(family, 0x4E2D).empty();
    double w = 123;
    EXPECT_EQ(FontMetrics::measure(family, false, false, 10, L"\x4E2D", w), installed) << family;
    if (installed)
      EXPECT_NEAR(w, 10, 1) << family;
    else
      EXPECT_EQ(w, 123) << family;
  }
}

} // namespace
