/*
 * Gathers facts about a font from two sources: its PDF font descriptor (Flags, FontWeight,
 * ItalicAngle, StemV, FontFamily) and the first embedded font program found. The program is tried
 * as an sfnt (name, OS/2, head and post tables), then as CFF (top dictionary), then as Type 1 (the
 * clear text before eexec). The first format that is recognised ends the search. Every name is
 * reduced to printable ASCII. fontWithFacts stores the result in a GfxFont shared_ptr's deleter,
 * so factsOf can find it from any copy of that pointer.
 */
#include "pdfcore/FontFacts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/GfxFont.h>
#include <poppler/Stream.h>

namespace pdfcore {

namespace {

// Bytes read of an embedded program: a TrueType name table may sit behind the
// glyphs, a CFF or Type 1 program names itself near its start.
constexpr size_t kSfntLimit = 16u << 20;
// CFF and bare Type 1 programs are read only this far.
constexpr size_t kHeadLimit = 256u << 10;

// Font integers are big-endian.
unsigned read16(const unsigned char *p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
unsigned long read32(const unsigned char *p) {
  return static_cast<unsigned long>(read16(p)) << 16 | read16(p + 2);
}

// Printable ASCII of a name (other bytes dropped), spaces collapsed.
std::string asciiName(const std::string &in) {
  // For example, "  Times\tNew  Roman " becomes "TimesNew Roman": the tab is dropped, the leading
  // spaces are skipped, the double space collapses and the trailing space is popped.
  std::string out;
  for (char c : in) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) continue;
    if (u == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A PDF text string (PDFDocEncoding or UTF-16BE with its mark) as ASCII.
std::string textStringAscii(const GooString *s) {
  if (!s) return std::string();
  const std::string &raw = s->toStr();
  // For UTF-16BE, only units whose high byte is zero keep their low byte. Other characters and an
  // odd trailing byte are dropped.
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xfe && static_cast<unsigned char>(raw[1]) == 0xff) {
    std::string narrow;
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
      if (raw[i] == 0) narrow += raw[i + 1];
    return asciiName(narrow);
  }
  return asciiName(raw);
}

// ---- TrueType and OpenType ----

struct SfntTable {
  const unsigned char *data = nullptr;
  size_t length = 0;
};

// The table directory follows the 12-byte offset table at start and holds 16-byte records of tag,
// checksum, offset and length. Offsets count from the start of the data, even inside a collection.
// A table reaching past length is returned as empty.
SfntTable sfntTable(const unsigned char *font, size_t length, size_t start, const char *tag) {
  if (start + 12 > length) return {};
  const unsigned count = read16(font + start + 4);
  for (unsigned i = 0; i < count; ++i) {
    const size_t rec = start + 12 + 16 * static_cast<size_t>(i);
    if (rec + 16 > length) break;
    if (std::memcmp(font + rec, tag, 4) != 0) continue;
    const unsigned long offset = read32(font + rec + 8), size = read32(font + rec + 12);
    if (offset > length || size > length - offset) return {};
    return {font + offset, size};
  }
  return {};
}

// One name of a name table: Windows Unicode (US English first), then Macintosh Roman, then Unicode.
std::string sfntName(const SfntTable &name, unsigned id) {
  if (name.length < 6) return std::string();
  const unsigned count = read16(name.data + 2), strings = read16(name.data + 4);
  std::string best;
  int bestRank = 0;
  for (unsigned i = 0; i < count; ++i) {
    const size_t rec = 6 + 12 * static_cast<size_t>(i);
    if (rec + 12 > name.length) break;
    const unsigned char *r = name.data + rec;
    if (read16(r + 6) != id) continue;
    const unsigned platform = read16(r), encoding = read16(r + 2), language = read16(r + 4);
    const size_t len = read16(r + 8), off = static_cast<size_t>(strings) + read16(r + 10);
    if (off > name.length || len > name.length - off) continue;
    int rank = 0;
    bool wide = false;
    if (platform == 3 && (encoding == 1 || encoding == 0 || encoding == 10)) {
      rank = language == 0x409 ? 4 : 3;
      wide = true;
    } else if (platform == 1 && encoding == 0) {
      rank = 2;
    } else if (platform == 0) {
      rank = 1;
      wide = true;
    }
    // Ranks run from Windows US English 4, other Windows 3, Macintosh Roman 2, to Unicode 1. On a
    // tie, the first record read is kept, and a record whose text is empty after asciiName never
    // wins.
    if (rank <= bestRank) continue;
    std::string text;
    const unsigned char *p = name.data + off;
    if (wide) {
      for (size_t k = 0; k + 1 < len; k += 2)
        if (p[k] == 0) text += static_cast<char>(p[k + 1]);
    } else {
      text.assign(reinterpret_cast<const char *>(p), len);
    }
    text = asciiName(text);
    if (text.empty()) continue;
    best = text;
    bestRank = rank;
  }
  return best;
}

bool readSfnt(const unsigned char *font, size_t length, FontFacts &facts) {
  if (length < 12) return false;
  size_t start = 0;
  // For a collection, only the first font is read, at the offset stored at byte 12.
  if (std::memcmp(font, "ttcf", 4) == 0) {
    if (length < 16) return false;
    start = read32(font + 12);
    if (start + 12 > length) return false;
  }
  const unsigned long version = read32(font + start);
  if (version != 0x00010000UL && std::memcmp(font + start, "true", 4) != 0 &&
      std::memcmp(font + start, "OTTO", 4) != 0)
    return false;
  const SfntTable name = sfntTable(font, length, start, "name");
  // Name ids 16 and 17 are preferred, with 1 and 2 as fallbacks.
  std::string family = sfntName(name, 16);
  if (family.empty()) family = sfntName(name, 1);
  std::string style = sfntName(name, 17);
  if (style.empty()) style = sfntName(name, 2);
  if (!family.empty()) facts.programFamily = family;
  if (!style.empty()) facts.programStyle = style;
  // The weight: the OS/2 weight class, else its bold and regular bits; a
  // program without that table (subsets often drop it) tells it only by the
  // head table's bold bit, read when no style name says more.
  const SfntTable os2 = sfntTable(font, length, start, "OS/2");
  // The OS/2 table has usWeightClass at offset 4 and fsSelection at 62. In fsSelection, bit 5
  // marks bold, bit 6 regular and bit 0 italic. A weight class outside 100 to 1000 falls back to
  // those bits.
  if (os2.length >= 64) {
    const unsigned weight = read16(os2.data + 4), selection = read16(os2.data + 62);
    if (weight >= 100 && weight <= 1000) facts.programWeight = static_cast<int>(weight);
    else if (selection & 0x20) facts.programWeight = 700;
    else if (selection & 0x40) facts.programWeight = 400;
    if (selection & 1) facts.programItalic = true;
  } else {
    const SfntTable head = sfntTable(font, length, start, "head");
    if (head.length >= 46) {
      // In macStyle, bit 0 marks bold and bit 1 italic.
      const unsigned macStyle = read16(head.data + 44);
      if (macStyle & 2) facts.programItalic = true;
      if (style.empty()) facts.programWeight = (macStyle & 1) ? 700 : 400;
    }
  }
  // post holds italicAngle as 16.16 fixed at offset 4 and isFixedPitch at 12. For example,
  // 0xFFF40000 reads as -12.0, which lies in the italic band of 3 to 45 degrees either way.
  const SfntTable post = sfntTable(font, length, start, "post");
  if (post.length >= 16) {
    if (read32(post.data + 12) != 0) facts.programFixedPitch = true;
    const double angle = static_cast<std::int32_t>(static_cast<std::uint32_t>(read32(post.data + 4))) / 65536.0;
    if (std::fabs(angle) >= 3 && std::fabs(angle) < 45) facts.programItalic = true;
  }
  return true;
}

// ---- CFF ----

struct CffIndex {
  std::vector<std::pair<size_t, size_t>> items;  // offset and length in the program
  size_t end = 0;                                 // first byte after the index
  bool ok = false;
};

// Offsets are 1-based from the byte before the data, so base is the last offset byte. For example,
// at 4 with count 2, offSize 1 and offsets 1, 4, 6: base is 9, the items are (10, 3) and (13, 2),
// and end is 15. An empty index is just its 2-byte count.
CffIndex cffIndex(const unsigned char *cff, size_t length, size_t at) {
  CffIndex index;
  if (at + 2 > length) return index;
  const unsigned count = read16(cff + at);
  if (count == 0) {
    index.end = at + 2;
    index.ok = true;
    return index;
  }
  if (at + 3 > length) return index;
  const unsigned offSize = cff[at + 2];
  if (offSize < 1 || offSize > 4) return index;
  const size_t offsets = at + 3;
  if (offsets + (static_cast<size_t>(count) + 1) * offSize > length) return index;
  auto offset = [&](unsigned k) {
    size_t v = 0;
    for (unsigned b = 0; b < offSize; ++b) v = v << 8 | cff[offsets + k * offSize + b];
    return v;
  };
  const size_t base = offsets + (static_cast<size_t>(count) + 1) * offSize - 1;
  size_t previous = offset(0);
  for (unsigned k = 1; k <= count; ++k) {
    const size_t next = offset(k);
    // Offsets must start at 1 or more and must never decrease, so every item stays inside length.
    if (previous < 1 || next < previous || base + next > length) return index;
    index.items.emplace_back(base + previous, next - previous);
    previous = next;
  }
  index.end = base + previous;
  index.ok = true;
  return index;
}

// The weight names at the end of the standard strings (string ids 383 to 390).
const char *const kCffWeightStrings[] = {"Black", "Bold", "Book", "Light", "Medium", "Regular", "Roman", "Semibold"};

bool readCff(const unsigned char *cff, size_t length, FontFacts &facts) {
  // Byte 0 is the major version, which must be 1. Byte 2 is the header size, where the Name index
  // starts. The Top DICT and String indexes follow, each at the previous index's end.
  if (length < 4 || cff[0] != 1) return false;
  const CffIndex names = cffIndex(cff, length, cff[2]);
  if (!names.ok) return false;
  const CffIndex top = cffIndex(cff, length, names.end);
  if (!top.ok || top.items.empty()) return false;
  const CffIndex strings = cffIndex(cff, length, top.end);
  // A string id at or above 391 indexes the String index. Below that, only 383 to 390 are known
  // here. NaN, negative and out-of-range ids give an empty name.
  auto text = [&](double sid) -> std::string {
    if (!(sid >= 0) || sid > 65535) return std::string();
    const size_t id = static_cast<size_t>(sid);
    if (id >= 383 && id <= 390) return kCffWeightStrings[id - 383];
    if (id < 391 || !strings.ok || id - 391 >= strings.items.size()) return std::string();
    const auto &item = strings.items[id - 391];
    return asciiName(std::string(reinterpret_cast<const char *>(cff + item.first), item.second));
  };
  // Operands and operators of the top dictionary.
  const size_t from = top.items[0].first, to = from + top.items[0].second;
  std::vector<double> operands;
  for (size_t p = from; p < to;) {
    const unsigned b = cff[p];
    // Bytes 0 to 21 are operators, and 12 escapes a second byte, numbered here as 1200 plus that
    // byte. The operators used are 3 FamilyName, 4 Weight, 1201 isFixedPitch and 1202 ItalicAngle.
    // Only the first operand is looked at, and operands are cleared after every operator.
    if (b <= 21) {
      unsigned op = b;
      ++p;
      if (b == 12) {
        if (p >= to) break;
        op = 1200 + cff[p++];
      }
      const double first = operands.empty() ? -1 : operands[0];
      if (op == 3) facts.programFamily = text(first);
      else if (op == 4 && facts.programStyle.empty()) facts.programStyle = text(first);
      else if (op == 1201 && first > 0) facts.programFixedPitch = true;
      else if (op == 1202 && std::fabs(first) >= 3 && std::fabs(first) < 45) facts.programItalic = true;
      operands.clear();
    } else if (b == 28) {
      if (p + 3 > to) break;
      operands.push_back(static_cast<short>(read16(cff + p + 1)));
      p += 3;
    } else if (b == 29) {
      if (p + 5 > to) break;
      operands.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(read32(cff + p + 1))));
      p += 5;
    } else if (b == 30) {
      // A real: nibbles up to the end marker.
      std::string number;
      // Each byte holds two nibbles, high first. For example, E2 A2 5F after the 30 gives "-2.25".
      ++p;
      bool done = false;
      while (p < to && !done) {
        for (int shift : {4, 0}) {
          const unsigned n = (cff[p] >> shift) & 15;
          if (n <= 9) number += static_cast<char>('0' + n);
          else if (n == 10) number += '.';
          else if (n == 11) number += 'E';
          else if (n == 12) number += "E-";
          else if (n == 14) number += '-';
          else if (n == 15) {
            done = true;
            break;
          }
        }
        ++p;
      }
      char *end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      operands.push_back(std::isfinite(v) ? v : 0);
    } else if (b >= 32 && b <= 246) {
      operands.push_back(static_cast<double>(b) - 139);
      ++p;
    } else if (b >= 247 && b <= 254) {
      if (p + 2 > to) break;
      // 247 to 250 give positive values and 251 to 254 negative ones, computed as (b - 247 or b -
      // 251) * 256 + next + 108. For example, 247 0 is 108, and 254 255 is -1131.
      const double v = (static_cast<double>(b < 251 ? b - 247 : b - 251)) * 256 + cff[p + 1] + 108;
      operands.push_back(b < 251 ? v : -v);
      p += 2;
    } else {
      ++p;  // reserved
    }
  }
  // Once its indexes parse, a program counts as CFF even when no fact was found, so Type 1 is not
  // tried.
  return true;
}

// ---- Type 1 ----

// The value after "/key" in the clear part of a Type 1 program: a string in
// parentheses or a single token.
std::string type1Value(const std::string &clear, const char *key) {
  const std::string k = std::string("/") + key;
  size_t at = 0;
  while ((at = clear.find(k, at)) != std::string::npos) {
    const size_t after = at + k.size();
    at = after;
    if (after < clear.size() && (std::isalnum(static_cast<unsigned char>(clear[after])) != 0)) continue;
    size_t p = after;
    while (p < clear.size() && (clear[p] == ' ' || clear[p] == '\t' || clear[p] == '\r' || clear[p] == '\n')) ++p;
    if (p >= clear.size()) return std::string();
    if (clear[p] == '(') {
      const size_t close = clear.find(')', p + 1);
      if (close == std::string::npos) return std::string();
      return asciiName(clear.substr(p + 1, close - p - 1));
    }
    size_t e = p;
    while (e < clear.size() && !std::isspace(static_cast<unsigned char>(clear[e])) && clear[e] != '/') ++e;
    return clear.substr(p, e - p);
  }
  return std::string();
}

// Only text before "eexec" is searched. Without /FontName or /FontInfo, the data is not taken as
// Type 1.
bool readType1(const unsigned char *font, size_t length, FontFacts &facts) {
  std::string clear(reinterpret_cast<const char *>(font), length);
  const size_t eexec = clear.find("eexec");
  if (eexec != std::string::npos) clear.resize(eexec);
  if (clear.find("/FontName") == std::string::npos && clear.find("/FontInfo") == std::string::npos) return false;
  const std::string family = type1Value(clear, "FamilyName");
  if (!family.empty()) facts.programFamily = family;
  const std::string weight = type1Value(clear, "Weight");
  if (!weight.empty()) facts.programStyle = weight;
  if (type1Value(clear, "isFixedPitch") == "true") facts.programFixedPitch = true;
  const std::string angle = type1Value(clear, "ItalicAngle");
  if (!angle.empty()) {
    char *end = nullptr;
    const double a = std::strtod(angle.c_str(), &end);
    if (end != angle.c_str() && std::fabs(a) >= 3 && std::fabs(a) < 45) facts.programItalic = true;
  }
  return true;
}

// Up to limit decoded bytes of a stream.
std::vector<unsigned char> streamBytes(const Object &stream, size_t limit) {
  std::vector<unsigned char> bytes;
  if (!stream.isStream()) return bytes;
  Stream *s = stream.getStream();
  s->reset();
  unsigned char buf[16384];
  while (bytes.size() < limit) {
    const int want = static_cast<int>(std::min(sizeof buf, limit - bytes.size()));
    const int got = s->doGetChars(want, buf);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buf, buf + got);
  }
  s->close();
  return bytes;
}

// A missing, non-numeric or non-finite value gives otherwise.
double numberOr(const Dict *dict, const char *key, double otherwise) {
  const Object o = dict->lookup(key);
  if (!o.isNum()) return otherwise;
  const double v = o.getNum();
  return std::isfinite(v) ? v : otherwise;
}

// Keeps the font's facts alive exactly as long as the font.
struct FontHolder {
  std::shared_ptr<const FontFacts> facts;
  void operator()(GfxFont *font) const { delete font; }
};

}  // namespace

// Data shorter than 4 bytes is ignored. The first reader that recognises its format ends the
// search.
void readFontProgramFacts(const unsigned char *data, size_t length, FontFacts &facts) {
  if (!data || length < 4) return;
  if (readSfnt(data, length, facts)) return;
  if (readCff(data, length, facts)) return;
  readType1(data, length, facts);
}

// A Type 0 font has no descriptor of its own, so the first descendant's is used. Missing numbers
// stay 0.
FontFacts readFontFacts(Dict *fontDict) {
  FontFacts facts;
  if (!fontDict) return facts;
  Object descriptor = fontDict->lookup("FontDescriptor");
  if (!descriptor.isDict()) {
    const Object descendants = fontDict->lookup("DescendantFonts");
    if (descendants.isArray() && descendants.arrayGetLength() > 0) {
      const Object cid = descendants.arrayGet(0);
      if (cid.isDict()) descriptor = cid.dictLookup("FontDescriptor");
    }
  }
  if (!descriptor.isDict()) return facts;
  const Dict *d = descriptor.getDict();
  const Object flags = d->lookup("Flags");
  // The range check keeps the conversion to int defined.
  if (flags.isNum() && std::isfinite(flags.getNum()) && std::fabs(flags.getNum()) < 2147483647.0) {
    facts.hasFlags = true;
    facts.flags = static_cast<int>(flags.getNum());
  }
  facts.weight = numberOr(d, "FontWeight", 0);
  facts.italicAngle = numberOr(d, "ItalicAngle", 0);
  facts.stemV = numberOr(d, "StemV", 0);
  const Object family = d->lookup("FontFamily");
  if (family.isString()) facts.family = textStringAscii(family.getString());
  else if (family.isName()) facts.family = asciiName(family.getName());
  // Only the first font file key present is read. A TrueType or OpenType program gets the larger
  // limit, because its name table may lie after the glyphs.
  for (const char *key : {"FontFile2", "FontFile3", "FontFile"}) {
    const Object file = d->lookup(key);
    if (!file.isStream()) continue;
    const bool whole = std::strcmp(key, "FontFile2") == 0 || [&] {
      const Object subtype = file.streamGetDict()->lookup("Subtype");
      return subtype.isName() && std::strcmp(subtype.getName(), "OpenType") == 0;
    }();
    const std::vector<unsigned char> bytes = streamBytes(file, whole ? kSfntLimit : kHeadLimit);
    readFontProgramFacts(bytes.data(), bytes.size(), facts);
    break;
  }
  return facts;
}

// A null font gives null, and its facts are dropped.
std::shared_ptr<GfxFont> fontWithFacts(std::unique_ptr<GfxFont> font, std::shared_ptr<const FontFacts> facts) {
  if (!font) return nullptr;
  return std::shared_ptr<GfxFont>(font.release(), FontHolder{std::move(facts)});
}

const FontFacts *factsOf(const std::shared_ptr<GfxFont> &font) {
  // A pointer not made by fontWithFacts has another deleter, so get_deleter gives null and so does
  // this function.
  const FontHolder *holder = std::get_deleter<FontHolder>(font);
  return holder ? holder->facts.get() : nullptr;
}

}  // namespace pdfcore
