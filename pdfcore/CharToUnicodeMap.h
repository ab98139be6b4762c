// Character code to Unicode maps of fonts: ToUnicode CMap streams, cidToUnicode and
// unicodeToUnicode tables, and a small cache of parsed tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pdfcore {

class GlobalSettings;

class CharToUnicodeMap {
public:
  // At most this many Unicode values per code.
  static constexpr int maxValues = 8;
  // Codes above this are refused, so no entry can grow a table without bound.
  static constexpr unsigned int maxCode = 0x10FFFF;

  // cidToUnicode table (one hexadecimal value per line, from CID 0). The file is
  // fileName under resourcePath when fileName is relative, fileName itself when
  // absolute. Tag = collection. Null when the file does not open.
  static std::unique_ptr<CharToUnicodeMap> parseCIDToUnicode(const std::string &fileName,
                                                             const std::string &collection,
                                                             const std::string &resourcePath);
  // unicodeToUnicode table ("code value [value...]" per line). Tag = fileName.
  static std::unique_ptr<CharToUnicodeMap> parseUnicodeToUnicode(const std::string &fileName);
  // 256 entries copied from table.
  static std::unique_ptr<CharToUnicodeMap> make8BitToUnicode(const unsigned int *table);
  // ToUnicode CMap text with codes of nBits bits (8 or 16). "usecmap" names are
  // looked up through settings (globalSettings when null).
  static std::unique_ptr<CharToUnicodeMap> parseCMap(const std::string &buffer, int nBits,
                                                     const GlobalSettings *settings = nullptr);

  CharToUnicodeMap() = default;
  explicit CharToUnicodeMap(unsigned int length) : map_(length, 0) {}

  // Parses further ToUnicode CMap text into this map; entries are added or replaced.
  void mergeCMap(const std::string &buffer, int nBits, const GlobalSettings *settings = nullptr);

  // Writes the values of code into u (room for size values) and returns their count;
  // 0 when the code has no mapping.
  int mapToUnicode(unsigned int code, unsigned int *u, int size) const;
  // len 1 sets a single value; more sets a multi-value entry (replacing any earlier
  // one; at most maxValues kept). Codes at or past getLength() grow the table.
  void setMapping(unsigned int code, const unsigned int *u, int len);
  unsigned int getLength() const { return static_cast<unsigned int>(map_.size()); }

  bool match(const std::string &tag) const { return hasTag_ && tag_ == tag; }
  bool hasTag() const { return hasTag_; }
  const std::string &getTag() const { return tag_; }

private:
  void setTag(const std::string &tag) {
    tag_ = tag;
    hasTag_ = true;
  }
  void parseCMapText(const std::string &buffer, int nBits, const GlobalSettings *settings,
                     int depth);
  void addMapping(unsigned int code, const std::string &digits, int offset);
  bool growTo(unsigned int code);

  std::string tag_;
  bool hasTag_ = false;
  // Single values by code; 0 = no single value (the code may have a multi-value entry).
  std::vector<unsigned int> map_;
  // Multi-value entries by code.
  std::map<unsigned int, std::vector<unsigned int>> sMap_;
};

// Most-recently-used cache of shared maps, matched by tag.
class CharToUnicodeMapCache {
public:
  explicit CharToUnicodeMapCache(int size) : slots_(size > 0 ? size : 1) {}
  // The cached map with that tag (moved to the front), or null.
  std::shared_ptr<CharToUnicodeMap> getCharCodeToUnicode(const std::string &tag);
  // Puts map in front; the least recently used map drops out (its cache reference only).
  void add(std::shared_ptr<CharToUnicodeMap> map);

private:
  std::vector<std::shared_ptr<CharToUnicodeMap>> slots_;  // slot 0 most recently used
};

// The system's own text maps of one font, consulted before the text that poppler's
// font gives for a character:
//   1. the font's ToUnicode stream: a value there is the text;
//   2. else the base value: the collection's cidToUnicode table for the CID (CID
//      fonts), else poppler's own text of the character;
//   3. a single base value that the font's unicodeToUnicode table maps is replaced
//      by the table's values.
struct FontTextMaps {
  std::shared_ptr<CharToUnicodeMap> toUnicode;
  std::shared_ptr<CharToUnicodeMap> cidToUnicode;
  std::shared_ptr<CharToUnicodeMap> unicodeToUnicode;

  // Builds the maps of a font. toUnicodeStream: the decoded ToUnicode stream, or null;
  // nBits: 16 for CID fonts, 8 for simple fonts; collection: "Registry-Ordering" of
  // a CID font, empty otherwise; fontName: the font's name (for unicodeToUnicode).
  static FontTextMaps make(GlobalSettings &settings, const std::string *toUnicodeStream,
                           int nBits, const std::string &collection, const std::string &fontName);

  // Text of one character into u (room for size values); fontText/fontLen is what
  // poppler's font gives. Returns the count, 0 when nothing is known.
  int mapChar(unsigned int code, unsigned int cid, const unsigned int *fontText, int fontLen,
              unsigned int *u, int size) const;
};

}  // namespace pdfcore
