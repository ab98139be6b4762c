/*
 * Reads advance widths and vertical metrics for a family and style from TrueType or OpenType
 * files. primaryFace picks a Liberation file from folder() for the standard families, or else asks
 * platform::matchFontFile. fallbackFace asks it once per missing character. faceInFile parses each
 * file once through loadFace (table directory, then head, hhea, hmtx, cmap) and keeps the result
 * in a static map. The FontMetrics methods that reach these caches hold facesMutex while they do,
 * since the maps are shared and never pruned.
 */
#include "FontMetrics.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "FontMatch.h"

namespace {

// Family values index kFamilyFiles; kNoFamily lies past its end and is never used as an index.
enum Family { kSerif, kSans, kMono, kNoFamily };

const char *const kFamilyFiles[] = {"LiberationSerif", "LiberationSans", "LiberationMono"};
// Indexed by style = bold + 2 * italic, so bold italic gives 3, "BoldItalic", and the file is
// folder + family + "-" + style + ".ttf".
const char *const kStyleFiles[] = {"Regular", "Bold", "Italic", "BoldItalic"};

// Lowercases the name and drops spaces, hyphens and underscores, so "Times New Roman" becomes
// "timesnewroman" and maps to kSerif.
Family familyOf(const std::string &name) {
  std::string n;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "timesnewroman" || n == "times" || n == "timesroman" || n == "liberationserif") return kSerif;
  if (n == "arial" || n == "helvetica" || n == "liberationsans") return kSans;
  if (n == "couriernew" || n == "courier" || n == "liberationmono") return kMono;
  return kNoFamily;
}

bool fileExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The environment variable, when set and not empty, is tried first, then the two system folders.
// The first folder that holds LiberationSerif-Regular.ttf wins, and the other styles and families
// are checked only when they are loaded. The result ends in "/", or is "" when no folder
// qualifies.
std::string findFolder() {
  std::vector<std::string> candidates;
  if (const char *env = std::getenv("QUORBEL_FONT_DIR"); env && *env) candidates.emplace_back(env);
  candidates.emplace_back("/usr/share/fonts/truetype/liberation2");
  candidates.emplace_back("/usr/share/fonts/truetype/liberation");
  for (std::string dir : candidates) {
    if (dir.back() != '/') dir += '/';
    if (fileExists(dir + "LiberationSerif-Regular.ttf")) return dir;
  }
  return "";
}

// Computed on the first call only; later changes to the environment have no effect.
const std::string &folder() {
  static const std::string dir = findFolder();
  return dir;
}

// Advance widths by Unicode code point, in font units, read from an OpenType file's cmap and hmtx.
struct Face {
  bool loaded = false;
  double unitsPerEm = 0;
  double ascender = 0;   // above the baseline, font units (hhea)
  double descender = 0;  // below the baseline, font units (hhea)
  double lineGap = 0;    // between lines, font units (hhea)
  std::unordered_map<char32_t, uint16_t> advance;
};

// Reads big-endian values; a read past the end gives 0 instead of failing, so a truncated file
// yields zeros that later checks reject. It keeps a reference, so the vector must outlive it.
class Reader {
public:
  explicit Reader(const std::vector<uint8_t> &data) : d_(data) {}
  // Written as len <= size - pos so that pos + len cannot overflow.
  bool has(size_t pos, size_t len) const { return pos <= d_.size() && len <= d_.size() - pos; }
  uint16_t u16(size_t pos) const { return has(pos, 2) ? static_cast<uint16_t>(d_[pos] << 8 | d_[pos + 1]) : 0; }
  uint32_t u32(size_t pos) const {
    return has(pos, 4) ? (uint32_t(d_[pos]) << 24 | uint32_t(d_[pos + 1]) << 16 | uint32_t(d_[pos + 2]) << 8 |
                          uint32_t(d_[pos + 3]))
                       : 0;
  }

private:
  const std::vector<uint8_t> &d_;
};

// Offset of a table of the face whose table directory is at dir, 0 when absent.
size_t findTable(const Reader &r, size_t dir, const char tag[4]) {
  // Table records are 16 bytes each and follow a 12-byte header. The tag is packed big-endian to
  // compare with a record's first word, and the offset from the file start sits at byte 8.
  const uint16_t count = r.u16(dir + 4);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t rec = dir + 12 + 16 * static_cast<size_t>(i);
    if (!r.has(rec, 16)) return 0;
    const uint32_t t = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
                       uint32_t(uint8_t(tag[2])) << 8 | uint32_t(uint8_t(tag[3]));
    if (r.u32(rec) == t) return r.u32(rec + 8);
  }
  return 0;
}

// Calls add(codePoint, glyph) for every mapping of a format 4 or 12 subtable.
template <typename Add> bool readCmap(const Reader &r, size_t sub, Add add) {
  const uint16_t format = r.u16(sub);
  if (format == 4) {
    // Format 4 layout: the segment count times two is at +6, end codes start at +14, and two pad
    // bytes come before the start codes.
    const size_t segCount = r.u16(sub + 6) / 2;
    const size_t ends = sub + 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
                 ranges = deltas + 2 * segCount;
    if (!r.has(ranges, 2 * segCount)) return false;
    for (size_t s = 0; s < segCount; ++s) {
      const uint32_t end = r.u16(ends + 2 * s), start = r.u16(starts + 2 * s);
      const uint16_t delta = r.u16(deltas + 2 * s), rangeOffset = r.u16(ranges + 2 * s);
      // Stops at 0xFFFF, the code of the closing segment. Example: a segment with delta 0xFFE3
      // maps 'A' (0x41) to (0x41 + 0xFFE3) mod 65536 = 0x24, glyph 36.
      for (uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
        uint16_t glyph;
        if (rangeOffset == 0) {
          glyph = static_cast<uint16_t>(c + delta);
        } else {
          // A range offset counts from its own slot, so the glyph index lies rangeOffset + 2 * (c
          // - start) bytes past that slot.
          const size_t at = ranges + 2 * s + rangeOffset + 2 * (c - start);
          if (!r.has(at, 2)) break;
          glyph = r.u16(at);
          if (glyph) glyph = static_cast<uint16_t>(glyph + delta);
        }
        // Glyph 0 is the missing glyph, so the character gets no advance.
        if (glyph) add(c, glyph);
      }
    }
    return true;
  }
  if (format == 12) {
    const uint32_t groups = r.u32(sub + 12);
    if (!r.has(sub + 16, size_t(groups) * 12)) return false;
    for (uint32_t g = 0; g < groups; ++g) {
      const size_t at = sub + 16 + 12 * size_t(g);
      // Groups are 12 bytes from +16, and end is clamped to the last Unicode code point.
      const uint32_t start = r.u32(at), end = std::min<uint32_t>(r.u32(at + 4), 0x10FFFF), first = r.u32(at + 8);
      for (uint32_t c = start; c <= end; ++c)
        if (uint32_t glyph = first + (c - start); glyph && glyph <= 0xFFFF) add(c, static_cast<uint16_t>(glyph));
    }
    return true;
  }
  // Any other format leaves the face unloaded.
  return false;
}

// Offset of the table directory of face index in a font file or collection, or none.
bool faceDirectory(const Reader &r, int index, size_t &dir) {
  const uint32_t tag = r.u32(0);
  if (tag == 0x74746366) { // "ttcf"
    if (index < 0 || static_cast<uint32_t>(index) >= r.u32(8))
      return false;
    // In a collection the number of faces is at byte 8 and the directory offsets follow from byte
    // 12; a single-face file ignores index.
    dir = r.u32(12 + 4 * static_cast<size_t>(index));
    return true;
  }
  // TrueType outlines ("\0\1\0\0", "true") or CFF ones ("OTTO"): the widths are in hmtx alike.
  dir = 0;
  return tag == 0x00010000 || tag == 0x74727565 || tag == 0x4F54544F;
}

void loadFace(const std::string &path, int index, Face &face) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Reader r(data);
  size_t dir = 0;
  if (!faceDirectory(r, index, dir)) return;
  const size_t head = findTable(r, dir, "head"), hhea = findTable(r, dir, "hhea"), hmtx = findTable(r, dir, "hmtx"),
               cmap = findTable(r, dir, "cmap");
  if (!head || !hhea || !hmtx || !cmap) return;
  // head stores unitsPerEm at +18; hhea stores ascender, descender and line gap at +4, +6, +8 and
  // the long-metric count at +34. The descender is negated and a negative line gap is raised to 0.
  face.unitsPerEm = r.u16(head + 18);
  face.ascender = static_cast<int16_t>(r.u16(hhea + 4));
  face.descender = -static_cast<int16_t>(r.u16(hhea + 6));
  face.lineGap = std::max<int16_t>(0, static_cast<int16_t>(r.u16(hhea + 8)));
  const size_t metrics = r.u16(hhea + 34);
  if (face.unitsPerEm <= 0 || metrics == 0 || !r.has(hmtx, 4 * metrics)) return;
  // Glyphs past the last 4-byte long metric share its advance, hence the min with metrics - 1.
  auto advanceOf = [&](uint16_t glyph) { return r.u16(hmtx + 4 * std::min<size_t>(glyph, metrics - 1)); };

  // The Unicode subtable: full repertoire (3,10) first, else BMP (3,1) or a Unicode-platform one.
  size_t best = 0;
  int bestRank = 0;
  const uint16_t subtables = r.u16(cmap + 2);
  for (uint16_t i = 0; i < subtables; ++i) {
    const size_t rec = cmap + 4 + 8 * static_cast<size_t>(i);
    const uint16_t platform = r.u16(rec), encoding = r.u16(rec + 2);
    // Ranks 3, 2, 1 for (3,10), (3,1) and platform 0, and 0 otherwise; only a strictly higher rank
    // replaces the pick, so ties keep the earlier subtable.
    const int rank = platform == 3 && encoding == 10 ? 3 : platform == 3 && encoding == 1 ? 2 : platform == 0 ? 1 : 0;
    // Subtable offsets count from the start of the cmap table.
    if (rank > bestRank) bestRank = rank, best = cmap + r.u32(rec + 4);
  }
  if (!bestRank) return;
  // emplace keeps the first glyph met for a code point.
  face.loaded = readCmap(r, best, [&](char32_t c, uint16_t glyph) { face.advance.emplace(c, advanceOf(glyph)); });
}

std::mutex &facesMutex() {
  static std::mutex m;
  return m;
}

// Faces read so far, by file and index; a face stays where it is once read.
const Face *faceInFile(const platform::FontFile &file) {
  // An entry is made even when loading fails, so a bad file is read once and yields null from then
  // on. Entries are never removed, so the Face pointers handed out stay valid. The caller must
  // hold facesMutex.
  static std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;
  std::unique_ptr<Face> &face = faces[{file.path, file.index}];
  if (!face) {
    face = std::make_unique<Face>();
    loadFace(file.path, file.index, *face);
  }
  return face->loaded ? face.get() : nullptr;
}

std::string squeezedName(const std::string &name) {
  std::string n;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// The family a reader looks up for a written one: LibreOffice sets Symbol in its own
// OpenSymbol.
std::string readerFamily(const std::string &family) {
  return squeezedName(family) == "symbol" ? std::string("OpenSymbol") : family;
}

// The face a family is set in: the Liberation face of a standard family, else the one
// fontconfig matches for it. Null when none was found or read.
const Face *primaryFace(const std::string &family, bool bold, bool italic) {
  const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
  const Family f = familyOf(family);
  if (f != kNoFamily) {
    // For a standard family, no Liberation folder means no face; fontconfig is not asked.
    if (folder().empty()) return nullptr;
    platform::FontFile file;
    file.path = folder() + kFamilyFiles[f] + "-" + kStyleFiles[style] + ".ttf";
    return faceInFile(file);
  }
  // Keyed by the squeezed name, so "Open Sans" and "open-sans" share an entry, and a null result
  // is cached too.
  static std::map<std::pair<std::string, int>, const Face *> matched;
  const auto key = std::make_pair(squeezedName(family), style);
  auto it = matched.find(key);
  if (it == matched.end()) {
    platform::FontFile file;
    const Face *face = platform::matchFontFile(readerFamily(family), bold, italic, 0, file) ? faceInFile(file) : nullptr;
    it = matched.emplace(key, face).first;
  }
  return it->second;
}

// The face a reader takes a character from that the family's face lacks.
const Face *fallbackFace(const std::string &family, bool bold, bool italic, char32_t c) {
  struct Key {
    std::string family;
    int style;
    char32_t c;
    bool operator<(const Key &o) const {
      return std::tie(family, style, c) < std::tie(o.family, o.style, o.c);
    }
  };
  static std::map<Key, const Face *> matched;
  const Key key{squeezedName(family), (bold ? 1 : 0) + (italic ? 2 : 0), c};
  auto it = matched.find(key);
  if (it == matched.end()) {
    platform::FontFile file;
    const Face *face = platform::matchFontFile(readerFamily(family), bold, italic, c, file) ? faceInFile(file) : nullptr;
    // A matched face is kept only if it maps the character; otherwise null is cached and measure
    // fails for that character.
    if (face && !face->advance.count(c)) face = nullptr;
    it = matched.emplace(key, face).first;
  }
  return it->second;
}

} // namespace

bool FontMetrics::measure(const std::string &family, bool bold, bool italic, double size, const std::wstring &text,
                          double &width, bool otherFaces) {
  std::lock_guard<std::mutex> lock(facesMutex());
  const Face *face = primaryFace(family, bold, italic);
  double units = 0, em = 0; // in the face's units, and in ems of the faces that supply the rest
  // Each wchar_t is taken as one code point.
  for (wchar_t c : text) {
    const char32_t code = static_cast<char32_t>(c);
    const Face *from = face;
    auto it = from ? from->advance.find(code) : std::unordered_map<char32_t, uint16_t>::const_iterator();
    if (from && it != from->advance.end()) {
      units += it->second;
      continue;
    }
    from = otherFaces ? fallbackFace(family, bold, italic, code) : nullptr;
    // Returning here leaves width untouched.
    if (!from) return false;
    // find succeeds here because fallbackFace returns only faces that map code.
    em += from->advance.find(code)->second / from->unitsPerEm;
  }
  // Example: 2048 units in a face of 2048 units per em at size 12 give 12 points, and a fallback
  // character of 0.5 em adds 6.
  width = (face ? units * size / face->unitsPerEm : 0) + em * size;
  return true;
}

bool FontMetrics::hasMetrics(const std::string &family) {
  // Any other family returns false before the lock, with no file read.
  if (familyOf(family) == kNoFamily) return false;
  std::lock_guard<std::mutex> lock(facesMutex());
  return primaryFace(family, false, false) != nullptr;
}

bool FontMetrics::hasFace(const std::string &family, bool bold, bool italic) {
  if (family.empty()) return false;
  std::lock_guard<std::mutex> lock(facesMutex());
  return primaryFace(family, bold, italic) != nullptr;
}

bool FontMetrics::descent(const std::string &family, bool bold, bool italic, double size, double &depth) {
  std::lock_guard<std::mutex> lock(facesMutex());
  const Face *face = primaryFace(family, bold, italic);
  // A descender of zero counts as none.
  if (!face || !(face->descender > 0)) return false;
  depth = face->descender * size / face->unitsPerEm;
  return true;
}

std::string FontMetrics::fontFolder() { return folder(); }

bool FontMetrics::ascent(const std::string &family, bool bold, bool italic, double size, double &height,
                         double &lineGap) {
  std::lock_guard<std::mutex> lock(facesMutex());
  const Face *face = primaryFace(family, bold, italic);
  if (!face || !(face->ascender > 0)) return false;
  height = face->ascender * size / face->unitsPerEm;
  // Never negative, as loadFace raised a negative line gap to 0.
  lineGap = face->lineGap * size / face->unitsPerEm;
  return true;
}
