// What a font says of its face beside its name: the descriptor's flags,
// weight, italic angle and stem width, and the embedded program's own family
// and style names. Read once when a font is made; the text layout derives the
// written family, bold and italic from them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class GfxFont;  // poppler's font (global namespace)
class Dict;

namespace pdfcore {

struct FontFacts {
  // Font descriptor.
  bool hasFlags = false;
  int flags = 0;             // fixed pitch bit 0, serif bit 1, symbolic bit 2, nonsymbolic bit 5,
                             // italic bit 6, force bold bit 18
  double weight = 0;         // FontWeight, 0 when absent
  double italicAngle = 0;    // ItalicAngle, degrees
  double stemV = 0;          // StemV, 0 when absent
  std::string family;        // FontFamily, as ASCII letters; empty when absent
  // The embedded font program (TrueType/OpenType name and OS/2 tables, CFF top
  // dictionary or Type 1 font information).
  std::string programFamily;  // its family name
  std::string programStyle;   // its style words ("Bold Italic", the weight name)
  int programWeight = 0;      // OS/2 weight class (400 or 700 from its style bits, or from the head
                              // table's bold bit without an OS/2 table), 0 when unknown
  bool programItalic = false; // OS/2 or head italic bit, or a slanted program
  bool programFixedPitch = false;
};

// Fills the program fields of facts from an embedded font program (TrueType,
// OpenType, CFF or Type 1 bytes); leaves them as they are for anything it
// cannot read.
void readFontProgramFacts(const unsigned char *data, size_t length, FontFacts &facts);

// The facts of a font dictionary (a Type 0 font's from its descendant),
// every value's type checked.
FontFacts readFontFacts(Dict *fontDict);

// A shared font that carries its facts along (they live as long as the font).
std::shared_ptr<GfxFont> fontWithFacts(std::unique_ptr<GfxFont> font, std::shared_ptr<const FontFacts> facts);
// The facts a font was made with; null for a font made without them.
const FontFacts *factsOf(const std::shared_ptr<GfxFont> &font);

}  // namespace pdfcore
