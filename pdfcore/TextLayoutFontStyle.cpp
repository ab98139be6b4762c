// The written font family, bold and italic of a PDF font: from its name, its
// descriptor and its embedded program.
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "FontFacts.h"
#include "TextLayout.h"

namespace pdfcore {

namespace {

struct FamilyRow {
  const char *pattern;
  const char *family;
};

// Carlito and Caladea, the faces metric-compatible with Calibri and Cambria,
// stand for the Office families, which every reader has or maps to them.
const FamilyRow fontFamilyTable[] = {
    {"times", "Times New Roman"}, {"arial", "Arial"},         {"tahoma", "Tahoma"},
    {"verdana", "Verdana"},       {"impact", "Impact"},       {"courier", "Courier"},
    {"helvetica", "Helvetica"},   {"calibri", "Calibri"},     {"carlito", "Calibri"},
    {"cambria", "Cambria"},       {"caladea", "Cambria"},     {"simsun", "SimSun"},
    {"symbol", "Symbol"},         {"wingdings", "Wingdings"}, {" ", "Times New Roman"},
};

const char kSerifFamily[] = "Times New Roman";
const char kSansFamily[] = "Arial";
const char kMonoFamily[] = "Courier New";

// Descriptor flag bits.
constexpr int kFixedPitch = 1 << 0;
constexpr int kSerif = 1 << 1;
constexpr int kNonsymbolic = 1 << 5;
constexpr int kItalic = 1 << 6;
constexpr int kForceBold = 1 << 18;

std::string lower(const std::string &s) {
  std::string out = s;
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lower case without spaces, hyphens and underscores: "Source Sans" and
// "SourceSans" read alike.
std::string squeezed(const std::string &s) {
  std::string out;
  for (char c : lower(s))
    if (c != ' ' && c != '-' && c != '_') out += c;
  return out;
}

bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

template <size_t N>
bool hasAny(const std::string &text, const char *const (&parts)[N]) {
  for (const char *p : parts)
    if (has(text, p)) return true;
  return false;
}

// The name without a subset tag ("ABCDEF+").
std::string withoutSubsetTag(const std::string &name) {
  if (name.size() > 7 && name[6] == '+') {
    bool tag = true;
    for (int i = 0; i < 6; ++i) tag = tag && name[i] >= 'A' && name[i] <= 'Z';
    if (tag) return name.substr(7);
  }
  return name;
}

// The style part of a PostScript name: after its last '-' or ','.
std::string stylePart(const std::string &name) {
  const size_t cut = name.find_last_of("-,");
  return cut == std::string::npos ? std::string() : name.substr(cut + 1);
}

// TeX's own font names: "cmbx10", "ecti1000", "sfrm1200". The letters between
// the foundry prefix and the design size tell the face; empty for other names.
struct TexName {
  std::string prefix, code;
};
TexName texName(const std::string &lowerName) {
  static const char *const kPrefixes[] = {"cm", "ec", "tc", "sf"};
  for (const char *p : kPrefixes) {
    if (lowerName.compare(0, 2, p) != 0) continue;
    size_t i = 2;
    while (i < lowerName.size() && lowerName[i] >= 'a' && lowerName[i] <= 'z') ++i;
    const size_t letters = i;
    while (i < lowerName.size() && lowerName[i] >= '0' && lowerName[i] <= '9') ++i;
    if (letters > 2 && i > letters && i == lowerName.size()) return {p, lowerName.substr(2, letters - 2)};
  }
  return {};
}

enum class FaceClass { kNone, kSerif, kSans, kMono };

FaceClass texClass(const TexName &tex) {
  const std::string &c = tex.code;
  if (tex.prefix == "cm") {
    if (c.compare(0, 2, "ss") == 0) return FaceClass::kSans;
    if (has(c, "tt") || c == "tex") return FaceClass::kMono;
    return FaceClass::kSerif;
  }
  if (c == "ss" || c == "si" || c == "sx" || c == "so") return FaceClass::kSans;
  if (c == "tt" || c == "st" || c == "it" || c == "tc" || c == "vt") return FaceClass::kMono;
  return FaceClass::kSerif;
}

bool texBold(const TexName &tex) {
  const std::string &c = tex.code;
  if (tex.prefix == "cm") return c[0] == 'b' || has(c, "bx") || c == "mib" || c == "ssdc";
  return c == "bx" || c == "bl" || c == "bi" || c == "rb" || c == "xc" || c == "sx";
}

bool texItalic(const TexName &tex) {
  const std::string &c = tex.code;
  if (tex.prefix == "cm") return has(c, "ti") || has(c, "sl") || has(c, "itt") || c.compare(0, 2, "mi") == 0 || c == "ssi" || c == "u";
  return c == "ti" || c == "sl" || c == "bi" || c == "bl" || c == "si" || c == "so" || c == "it" || c == "st" || c == "ui";
}

// The face class a family or font name shows (squeezed), if any.
FaceClass nameClass(std::string n) {
  static const char *const kMono[] = {"mono", "courier", "consol", "typewriter", "nimbusmon", "lettergothic",
                                      "andale", "menlo", "monaco", "inconsolata", "cousine", "fixedsys",
                                      "sourcecode", "firacode"};
  static const char *const kSans[] = {"sans", "helv", "arial", "myriad", "frutiger", "univers", "futura", "gill",
                                      "segoe", "franklin", "avenir", "roboto", "lato", "fira", "nimbussan",
                                      "trebuchet", "gothic", "candara", "corbel", "lucidagrande", "ubuntu",
                                      "heros", "adventor", "avant", "optima", "geneva", "cabin", "raleway",
                                      "montserrat", "poppins", "arimo", "grotesk", "grotesque", "akzidenz",
                                      "tahoma", "verdana", "calibri", "lmss", "cmss", "biolinum"};
  static const char *const kSerif[] = {"serif", "roman", "minion", "garamond", "georgia", "palatino", "palladio",
                                       "pagella", "cambria", "antiqua", "century", "bookman", "bonum", "schola",
                                       "schoolbook", "caslon", "baskerville", "utopia", "charter", "termes",
                                       "nimbusrom", "libertin", "stix", "xits", "cochin", "didot", "bodoni",
                                       "goudy", "sabon", "plantin", "perpetua", "constantia", "lora",
                                       "merriweather", "crimson", "tinos", "mincho", "batang", "ming", "song",
                                       "chancery", "zapf", "cormorant", "times"};
  if (n.empty()) return FaceClass::kNone;
  for (size_t at; (at = n.find("monotype")) != std::string::npos;) n.erase(at, 8);  // the foundry
  const TexName tex = texName(n);
  if (!tex.code.empty()) return texClass(tex);
  if (hasAny(n, kMono)) return FaceClass::kMono;
  if (hasAny(n, kSans)) return FaceClass::kSans;
  if (hasAny(n, kSerif)) return FaceClass::kSerif;
  return FaceClass::kNone;
}

const char *familyOf(FaceClass c) {
  switch (c) {
    case FaceClass::kSans: return kSansFamily;
    case FaceClass::kMono: return kMonoFamily;
    default: return kSerifFamily;
  }
}

// The known family of a name, or null.
const char *tableFamily(const std::string &lowerName) {
  if (lowerName.empty()) return nullptr;
  // The last row (any name with a space) is no family of its own.
  for (size_t row = 0; row + 1 < std::size(fontFamilyTable); ++row)
    if (has(lowerName, fontFamilyTable[row].pattern)) return fontFamilyTable[row].family;
  return nullptr;
}

// Weight words of a name or style (lower case): bold ones, and any at all.
bool boldWords(const std::string &l) {
  if (has(l, "bold") || has(l, "black") || has(l, "heavy")) return true;
  const size_t demi = l.find("demi");
  return demi != std::string::npos && l.compare(demi + 4, 5, "light") != 0;
}
bool weightWords(const std::string &l) {
  static const char *const kWords[] = {"regular", "regu", "roman", "roma", "book", "normal", "plain", "medium",
                                       "light", "ligh", "thin"};
  return boldWords(l) || hasAny(l, kWords);
}

// Bold shorthands of a style part (lower case): "Bd", "Blk", "XBd", URW's
// "Medi", a bare "Ultra" ("Gotham-Ultra", "-UltraIt"; not "UltraLight").
bool boldStyleTokens(const std::string &style) {
  static const char *const kStarts[] = {"bd", "blk", "hv", "smbd", "sembd", "semibd", "sb", "xbd", "xblk", "exbd"};
  for (const char *s : kStarts)
    if (style.compare(0, std::char_traits<char>::length(s), s) == 0) return true;
  if (style.compare(0, 5, "ultra") == 0) {
    const std::string rest = style.substr(5);
    return rest.empty() || rest == "it" || rest.compare(0, 3, "obl") == 0 || rest.compare(0, 4, "ital") == 0;
  }
  return style.compare(0, 4, "medi") == 0 && style.compare(0, 6, "medium") != 0;
}

// A name that is only a resource code ("F1", "TT2", "T1_0", "Fa", "Font3",
// "CIDFont+F5"): it names no family, so it tells nothing of the face. A name
// in a local encoding (a Chinese name's GBK bytes) names its family.
bool bareName(const std::string &name) {
  static const char *const kCodes[] = {"font", "cidfont", "fnt", "type", "tfont", "ttfont", "pdffont"};
  const size_t plus = name.rfind('+');
  std::string letters;
  for (size_t i = plus == std::string::npos ? 0 : plus + 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) return false;
    if (std::isalpha(c)) letters += static_cast<char>(std::tolower(c));
  }
  if (letters.size() < 3) return true;
  for (const char *code : kCodes)
    if (letters == code) return true;
  return false;
}

bool italicWords(const std::string &l) {
  static const char *const kWords[] = {"italic", "oblique", "slant", "inclined", "kursiv"};
  return hasAny(l, kWords);
}

// Italic shorthands of a style part: URW's "Ital", "Obl", and "It" closing a
// word ("MinionPro-It", "MyriadPro-BoldIt").
bool italicStyleTokens(const std::string &style) {
  const std::string l = lower(style);
  if (has(l, "ital") || has(l, "obl") || l == "it") return true;
  for (size_t i = 0; i + 1 < style.size(); ++i) {
    if (style[i] != 'I' || style[i + 1] != 't') continue;
    if (i + 2 == style.size() || !std::islower(static_cast<unsigned char>(style[i + 2]))) return true;
  }
  return false;
}

}  // namespace

TextLayoutFontStyle fontStyleOf(const std::string *name) { return fontStyleOf(name, nullptr); }

TextLayoutFontStyle fontStyleOf(const std::string *name, const FontFacts *facts) {
  const FontFacts none;
  const FontFacts &f = facts ? *facts : none;
  const std::string base = withoutSubsetTag(name ? *name : std::string("Times New Roman"));
  const std::string l = lower(base);
  const std::string style = stylePart(base);
  const std::string styleLower = lower(style);
  const TexName tex = texName(l);
  const std::string programStyle = lower(f.programStyle);
  TextLayoutFontStyle out;

  // Family: a known one by name, else the class of the face.
  const char *family = tableFamily(l);
  if (!family) family = tableFamily(lower(f.programFamily));
  if (!family) family = tableFamily(lower(f.family));
  if (!family) {
    FaceClass c = nameClass(squeezed(base));
    if (c == FaceClass::kNone) c = nameClass(squeezed(f.programFamily));
    if (c == FaceClass::kNone) c = nameClass(squeezed(f.family));
    if (c == FaceClass::kNone && f.hasFlags) {
      // A producer that marks its text fonts nonsymbolic sets the serif flag
      // where it belongs; a bare symbolic flag (pdfTeX writes it for every
      // font) says nothing of serifs.
      if (f.flags & kFixedPitch) c = FaceClass::kMono;
      else if (f.flags & kSerif) c = FaceClass::kSerif;
      else if (f.flags & kNonsymbolic) c = FaceClass::kSans;
    }
    if (c == FaceClass::kNone && f.programFixedPitch) c = FaceClass::kMono;
    family = familyOf(c);
  }
  out.family = family;

  // Bold: name, force-bold flag, descriptor or program weight; the stem width
  // only when none of them says anything of the weight. A name of a family
  // without a weight ("Helvetica", "ArialMT") is its regular face: producers
  // declare stems of any width for it.
  const bool nameBold = boldWords(l) || boldStyleTokens(styleLower) || (!tex.code.empty() && texBold(tex));
  out.bold = nameBold || (f.hasFlags && (f.flags & kForceBold)) || f.weight >= 600 ||
             (f.weight <= 0 && f.programWeight >= 600) || boldWords(programStyle);
  const bool weightTold = weightWords(l) || !tex.code.empty() || !bareName(base) || f.weight > 0 ||
                          f.programWeight > 0 || weightWords(programStyle);
  if (!out.bold && !weightTold && f.stemV >= 120) out.bold = true;

  // Italic: name, flag, angle, program.
  out.italic = italicWords(l) || italicStyleTokens(style) || (!tex.code.empty() && texItalic(tex)) ||
               (f.hasFlags && (f.flags & kItalic)) ||
               (std::fabs(f.italicAngle) >= 3 && std::fabs(f.italicAngle) < 45) || f.programItalic ||
               italicWords(programStyle);
  return out;
}

}  // namespace pdfcore
