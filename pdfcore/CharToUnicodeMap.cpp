/*
 * Builds and queries maps from character codes to short Unicode sequences. The maps are filled
 * from cidToUnicode files (the line index is the CID), unicodeToUnicode files, 256-entry tables,
 * or ToUnicode CMap text split by a small tokenizer, whose usecmap references are followed through
 * the settings. Each map keeps a dense vector map_ for single values, where 0 means no mapping,
 * next to sMap_ for codes with several values. Each write clears the other side, so a code lives
 * in only one of them. The cache keeps shared maps in most-recently-used order, and
 * FontTextMaps::mapChar chains the maps for one font.
 */
#include "CharToUnicodeMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GlobalSettings.h"
#include "PdfError.h"

namespace pdfcore {

namespace {

// "usecmap" chains deeper than this are cut (they may also loop).
constexpr int maxUseCMapDepth = 8;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads hexadecimal digits from the start of s (at least one; with whole, every
// character must be one). False on no digit or overflow past 32 bits.
bool scanHex(const char *s, size_t len, bool whole, unsigned int *value) {
  unsigned long long v = 0;
  size_t n = 0;
  for (; n < len; ++n) {
    int d = hexDigit(s[n]);
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
    // The check runs after each digit, so the 64-bit accumulator never overflows; nine digits such
    // as 100000000 fail.
    if (v > 0xffffffffULL) return false;
  }
  // Without whole, text after the digits is ignored, so the line "4E00\n" reads as 0x4E00.
  if (n == 0 || (whole && n != len)) return false;
  *value = static_cast<unsigned int>(v);
  return true;
}

bool scanHex(const std::string &s, bool whole, unsigned int *value) {
  return scanHex(s.data(), s.size(), whole, value);
}

// Tokens of PostScript-like CMap text: "<hex>" (inner white space dropped), "<<", ">>",
// "[", "]", "{", "}", "(string)", "/Name" and plain words; "%" comments are skipped.
class CMapTokenizer {
public:
  // Only a reference is kept, so the text must outlive the tokenizer.
  explicit CMapTokenizer(const std::string &text) : s_(text) {}

  bool next(std::string &tok) {
    tok.clear();
    for (;;) {
      while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
      if (pos_ >= s_.size()) return false;
      // A '%' comment runs to the end of the line; the loop then skips white space again.
      if (s_[pos_] != '%') break;
      while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
    }
    char c = s_[pos_++];
    tok.push_back(c);
    // After one '<', "<<" is a token of its own. Otherwise digits are gathered up to '>' with
    // white space dropped, so "<00 41>" becomes "<0041>". A token cut off by the end of the text
    // has no '>' and fails isHexToken.
    if (c == '<') {
      if (pos_ < s_.size() && s_[pos_] == '<') {
        tok.push_back(s_[pos_++]);
        return true;
      }
      while (pos_ < s_.size()) {
        char d = s_[pos_++];
        if (isSpace(d)) continue;
        tok.push_back(d);
        if (d == '>') break;
      }
    } else if (c == '>') {
      if (pos_ < s_.size() && s_[pos_] == '>') tok.push_back(s_[pos_++]);
    } else if (c == '(') {
      // Nested parentheses are counted, and a backslash carries the next character along, so
      // "(a\)b)" is one token.
      int depth = 1;
      while (pos_ < s_.size() && depth > 0) {
        char d = s_[pos_++];
        tok.push_back(d);
        if (d == '\\' && pos_ < s_.size())
          tok.push_back(s_[pos_++]);
        else if (d == '(')
          ++depth;
        else if (d == ')')
          --depth;
      }
    } else if (c == '[' || c == ']' || c == '{' || c == '}') {
      // single character
    } else {
      // A leading '/' is already in tok, but the next delimiter ends the word, so "/Foo/Bar" gives
      // two names.
      while (pos_ < s_.size() && !isSpace(s_[pos_]) && !isDelim(s_[pos_]))
        tok.push_back(s_[pos_++]);
    }
    return true;
  }

private:
  static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
  }
  static bool isDelim(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

  const std::string &s_;
  size_t pos_ = 0;
};

bool isHexToken(const std::string &tok) {
  return tok.size() >= 2 && tok.front() == '<' && tok.back() == '>' && tok != "<<" &&
         tok != ">>";
}

std::string hexInner(const std::string &tok) { return tok.substr(1, tok.size() - 2); }

// A source code token: exactly nDigits hexadecimal digits in angle brackets.
bool scanSource(const std::string &tok, int nDigits, unsigned int *code) {
  // With 16 bits, "<0041>" is a valid source but "<41>" is not.
  if (tok.size() != static_cast<size_t>(nDigits) + 2 || !isHexToken(tok)) return false;
  return scanHex(tok.data() + 1, static_cast<size_t>(nDigits), true, code);
}

bool readFile(const std::string &path, std::string *text) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

std::string joinPath(const std::string &dir, const std::string &name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Factories

std::unique_ptr<CharToUnicodeMap> CharToUnicodeMap::parseCIDToUnicode(
    const std::string &fileName, const std::string &collection, const std::string &resourcePath) {
  // An absolute file name is used as it is; any other name is looked up under resourcePath.
  std::string path =
      (!fileName.empty() && fileName[0] == '/') ? fileName : joinPath(resourcePath, fileName);
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) {
    error(-1, "Couldn't open cidToUnicode file '%s'", fileName.c_str());
    return nullptr;
  }
  auto map = std::make_unique<CharToUnicodeMap>();
  map->map_.reserve(32768);
  char line[64];
  int lineNo = 0;
  while (std::fgets(line, sizeof line, f)) {
    ++lineNo;
    // Reading stops once the entries cover every code up to maxCode.
    if (map->map_.size() > maxCode) break;
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    unsigned int u = 0;
    // The line number fixes the CID. A bad line still takes its slot with 0 (no mapping), so later
    // lines keep their CIDs.
    if (!scanHex(p, std::strlen(p), false, &u)) {
      error(-1, "Bad line (%d) in cidToUnicode file '%s'", lineNo, fileName.c_str());
      u = 0;
    }
    map->map_.push_back(u);
  }
  std::fclose(f);
  map->map_.shrink_to_fit();
  map->setTag(collection);
  return map;
}

std::unique_ptr<CharToUnicodeMap> CharToUnicodeMap::parseUnicodeToUnicode(
    const std::string &fileName) {
  FILE *f = std::fopen(fileName.c_str(), "r");
  if (!f) {
    error(-1, "Couldn't open unicodeToUnicode file '%s'", fileName.c_str());
    return nullptr;
  }
  auto map = std::make_unique<CharToUnicodeMap>(4096);
  char line[256];
  int lineNo = 0;
  long long highest = -1;
  while (std::fgets(line, sizeof line, f)) {
    ++lineNo;
    char *save = nullptr;
    const char *tok = strtok_r(line, " \t\r\n", &save);
    unsigned int src = 0;
    // The first token is the source code. A line whose source cannot be read or exceeds maxCode is
    // skipped.
    if (!tok || !scanHex(tok, std::strlen(tok), false, &src) || src > maxCode) {
      error(-1, "Bad line (%d) in unicodeToUnicode file '%s'", lineNo, fileName.c_str());
      continue;
    }
    unsigned int values[maxValues];
    int n = 0;
    while (n < maxValues && (tok = strtok_r(nullptr, " \t\r\n", &save)) != nullptr) {
      // A bad value ends the line, but the values before it are still stored.
      if (!scanHex(tok, std::strlen(tok), false, &values[n])) {
        error(-1, "Bad line (%d) in unicodeToUnicode file '%s'", lineNo, fileName.c_str());
        break;
      }
      ++n;
    }
    if (n == 0) {
      // No value: reported (a second time when a bad value ended the line).
      error(-1, "Bad line (%d) in unicodeToUnicode file '%s'", lineNo, fileName.c_str());
      continue;
    }
    map->setMapping(src, values, n);
    highest = std::max(highest, static_cast<long long>(src));
  }
  std::fclose(f);
  // Trims the map to the highest source seen: with highest 0x41 it keeps 66 entries, and with no
  // good line it keeps none.
  map->map_.resize(static_cast<size_t>(highest + 1));
  map->map_.shrink_to_fit();
  map->setTag(fileName);
  return map;
}

std::unique_ptr<CharToUnicodeMap> CharToUnicodeMap::make8BitToUnicode(const unsigned int *table) {
  auto map = std::make_unique<CharToUnicodeMap>(256);
  // A null table leaves all 256 codes unmapped.
  if (table) std::copy(table, table + 256, map->map_.begin());
  return map;
}

std::unique_ptr<CharToUnicodeMap> CharToUnicodeMap::parseCMap(const std::string &buffer,
                                                              int nBits,
                                                              const GlobalSettings *settings) {
  auto map = std::make_unique<CharToUnicodeMap>(256);
  map->parseCMapText(buffer, nBits, settings, 0);
  return map;
}

void CharToUnicodeMap::mergeCMap(const std::string &buffer, int nBits,
                                 const GlobalSettings *settings) {
  parseCMapText(buffer, nBits, settings, 0);
}

// ---------------------------------------------------------------------------
// ToUnicode CMap text

void CharToUnicodeMap::parseCMapText(const std::string &buffer, int nBits,
                                     const GlobalSettings *settings, int depth) {
  // Only 8, 16, 24 or 32 bits are accepted, and anything else counts as 16. Each source code then
  // has nBits/4 hex digits, which is 4 for 16 bits.
  if (nBits < 8 || nBits > 32 || nBits % 8 != 0) nBits = 16;
  const int nDigits = nBits / 4;
  if (!settings) settings = globalSettings;
  CMapTokenizer tz(buffer);
  std::string tok1, tok2, tok3;
  // tok1 and tok2 form a sliding pair: an operator in tok2 finds its operand in tok1, as in "/Name
  // usecmap".
  if (!tz.next(tok1)) return;
  while (tz.next(tok2)) {
    if (tok2 == "usecmap") {
      if (!tok1.empty() && tok1[0] == '/') {
        std::string name = tok1.substr(1);
        std::string path = settings ? settings->findToUnicodeFile(name) : std::string();
        std::string text;
        if (path.empty() || !readFile(path, &text)) {
          error(-1, "Couldn't find ToUnicode CMap file for '%s'", name.c_str());
        } else if (depth >= maxUseCMapDepth) {
          error(-1, "ToUnicode CMap 'usecmap' nested too deeply at '%s'", name.c_str());
        } else {
          // The used map is read where the reference appears, so entries after it in this text
          // override its mappings.
          parseCMapText(text, nBits, settings, depth + 1);
        }
      }
      if (!tz.next(tok1)) break;
    } else if (tok2 == "beginbfchar") {
      while (tz.next(tok1)) {
        if (tok1 == "endbfchar") break;
        if (!tz.next(tok2) || tok2 == "endbfchar") {
          error(-1, "Illegal entry in bfchar block in ToUnicode CMap");
          break;
        }
        unsigned int code = 0;
        if (!scanSource(tok1, nDigits, &code) || !isHexToken(tok2)) {
          error(-1, "Illegal entry in bfchar block in ToUnicode CMap");
          continue;
        }
        addMapping(code, hexInner(tok2), 0);
      }
      if (!tz.next(tok1)) break;
    } else if (tok2 == "beginbfrange") {
      while (tz.next(tok1)) {
        if (tok1 == "endbfrange") break;
        // Entries come in triples: low code, high code, then a destination or a '[' array.
        if (!tz.next(tok2) || tok2 == "endbfrange" || !tz.next(tok3) || tok3 == "endbfrange") {
          error(-1, "Illegal entry in bfrange block in ToUnicode CMap");
          break;
        }
        unsigned int code1 = 0, code2 = 0;
        bool srcOk = scanSource(tok1, nDigits, &code1) && scanSource(tok2, nDigits, &code2);
        if (tok3 == "[") {
          // Destinations one per code; tokens past the range are skipped up to "]".
          unsigned int i = 0;
          std::string tok;
          bool full = false;
          while (tz.next(tok) && tok != "]") {
            // Elements are still read up to ']' when the sources are bad or the range is full, so
            // the tokenizer stays in step with the block.
            if (full || !srcOk) continue;
            // The sum is widened so code1 + i cannot wrap. With <0041> <0042> [<0061> <0062>
            // <0063>], 0x41 and 0x42 are mapped and <0063> is skipped.
            if (static_cast<unsigned long long>(code1) + i > code2) {
              full = true;
              continue;
            }
            if (isHexToken(tok))
              addMapping(code1 + i, hexInner(tok), 0);
            else
              error(-1, "Illegal entry in bfrange block in ToUnicode CMap");
            // A bad element still uses up its code, so later elements keep their positions.
            ++i;
          }
          if (!srcOk) error(-1, "Illegal entry in bfrange block in ToUnicode CMap");
        } else if (!srcOk || !isHexToken(tok3)) {
          error(-1, "Illegal entry in bfrange block in ToUnicode CMap");
        } else {
          std::string digits = hexInner(tok3);
          // Codes past maxCode are left out of the loop, and when code1 exceeds code2 nothing is
          // added.
          unsigned int last = std::min(code2, maxCode);
          // The offset is added to the last destination value, so <0041> <0043> <0061> maps 0x41,
          // 0x42 and 0x43 to 0x61, 0x62 and 0x63.
          for (unsigned int code = code1; code <= last; ++code)
            addMapping(code, digits, static_cast<int>(code - code1));
        }
      }
      if (!tz.next(tok1)) break;
    } else {
      tok1 = tok2;
    }
  }
}

bool CharToUnicodeMap::growTo(unsigned int code) {
  if (code > maxCode) return false;
  // The vector grows to the next multiple of 256 above code, with new entries set to 0. Code 255
  // gives 256 entries, and code 300 gives 512.
  if (code >= map_.size()) map_.resize((static_cast<size_t>(code) + 256) & ~static_cast<size_t>(255), 0);
  return true;
}

void CharToUnicodeMap::addMapping(unsigned int code, const std::string &digits, int offset) {
  if (!growTo(code)) {
    error(-1, "Illegal entry in ToUnicode CMap");
    return;
  }
  size_t n = digits.size();
  // Any earlier mapping of the code is left in place.
  if (n == 0) return;  // "<>": the code stands for no text (written by some producers)
  // Up to four digits form one value, with the range offset added; "<41>" with offset 2 gives
  // 0x43.
  if (n <= 4) {
    unsigned int u = 0;
    if (!scanHex(digits, true, &u)) {
      error(-1, "Illegal entry in ToUnicode CMap");
      return;
    }
    map_[code] = u + static_cast<unsigned int>(offset);
    sMap_.erase(code);
    return;
  }
  std::vector<unsigned int> values;
  // Longer strings are read as 4-digit UTF-16 units, at most maxValues of them. Digits left over
  // past a multiple of 4 are ignored, so 6 digits give one unit.
  size_t len = std::min<size_t>(n / 4, maxValues);
  for (size_t j = 0; j < len; ++j) {
    unsigned int u = 0;
    if (!scanHex(digits.data() + 4 * j, 4, true, &u)) {
      error(-1, "Illegal entry in ToUnicode CMap");
      break;
    }
    values.push_back(u);
  }
  if (values.empty()) return;
  // As in a bfrange, only the last unit is advanced by the offset.
  values.back() += static_cast<unsigned int>(offset);
  // UTF-16 surrogate pairs stand for one code point.
  std::vector<unsigned int> joined;
  for (size_t j = 0; j < values.size(); ++j) {
    unsigned int hi = values[j];
    if (hi >= 0xd800 && hi <= 0xdbff && j + 1 < values.size() && values[j + 1] >= 0xdc00 &&
        values[j + 1] <= 0xdfff) {
      // Example: D83D DE00 joins to 0x1F600. An unpaired surrogate is kept as it is.
      joined.push_back(0x10000 + ((hi - 0xd800) << 10) + (values[j + 1] - 0xdc00));
      ++j;
    } else {
      joined.push_back(hi);
    }
  }
  setMapping(code, joined.data(), static_cast<int>(joined.size()));
}

// ---------------------------------------------------------------------------
// Lookups

int CharToUnicodeMap::mapToUnicode(unsigned int code, unsigned int *u, int size) const {
  if (code >= map_.size() || size <= 0) return 0;
  // A nonzero dense entry is a single-value mapping; a 0 sends the lookup on to sMap_.
  if (map_[code]) {
    u[0] = map_[code];
    return 1;
  }
  auto it = sMap_.find(code);
  if (it == sMap_.end()) return 0;
  int n = std::min(static_cast<int>(it->second.size()), size);
  std::copy(it->second.begin(), it->second.begin() + n, u);
  return n;
}

void CharToUnicodeMap::setMapping(unsigned int code, const unsigned int *u, int len) {
  if (!growTo(code)) return;
  if (len <= 0 || !u) {
    map_[code] = 0;
    sMap_.erase(code);
  } else if (len == 1) {
    map_[code] = u[0];
    sMap_.erase(code);
  } else {
    map_[code] = 0;
    // The dense entry is zeroed so that lookups reach the sequence, which is cut to maxValues.
    sMap_[code].assign(u, u + std::min(len, maxValues));
  }
}

// ---------------------------------------------------------------------------
// Cache

std::shared_ptr<CharToUnicodeMap> CharToUnicodeMapCache::getCharCodeToUnicode(
    const std::string &tag) {
  // A hit moves to slot 0 and the slots before it move back one, which keeps most-recently-used
  // order.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] && slots_[i]->match(tag)) {
      std::shared_ptr<CharToUnicodeMap> map = slots_[i];
      for (size_t j = i; j > 0; --j) slots_[j] = slots_[j - 1];
      slots_[0] = map;
      return map;
    }
  }
  return nullptr;
}

void CharToUnicodeMapCache::add(std::shared_ptr<CharToUnicodeMap> map) {
  // The new map goes into slot 0, and the map in the last slot is dropped.
  for (size_t j = slots_.size() - 1; j > 0; --j) slots_[j] = slots_[j - 1];
  slots_[0] = std::move(map);
}

// ---------------------------------------------------------------------------
// Font text

FontTextMaps FontTextMaps::make(GlobalSettings &settings, const std::string *toUnicodeStream,
                                int nBits, const std::string &collection,
                                const std::string &fontName) {
  FontTextMaps maps;
  // The ToUnicode stream is parsed on each call, while the CID and unicodeToUnicode maps come from
  // the settings.
  if (toUnicodeStream) maps.toUnicode = CharToUnicodeMap::parseCMap(*toUnicodeStream, nBits, &settings);
  if (!collection.empty()) maps.cidToUnicode = settings.getCIDToUnicode(collection);
  if (!fontName.empty()) maps.unicodeToUnicode = settings.getUnicodeToUnicode(fontName);
  return maps;
}

int FontTextMaps::mapChar(unsigned int code, unsigned int cid, const unsigned int *fontText,
                          int fontLen, unsigned int *u, int size) const {
  if (size <= 0) return 0;
  // A ToUnicode result is returned at once and is never remapped.
  if (toUnicode) {
    int n = toUnicode->mapToUnicode(code, u, size);
    if (n > 0) return n;
  }
  int n = 0;
  if (cidToUnicode) n = cidToUnicode->mapToUnicode(cid, u, size);
  // The font's own text is used only when the CID map gives nothing.
  if (n == 0 && fontText && fontLen > 0) {
    n = std::min(fontLen, size);
    std::copy(fontText, fontText + n, u);
  }
  // Only a single-value result goes through unicodeToUnicode; when that map has no entry, the
  // value stays as it is.
  if (n == 1 && unicodeToUnicode) {
    unsigned int mapped[CharToUnicodeMap::maxValues];
    int m = unicodeToUnicode->mapToUnicode(u[0], mapped, CharToUnicodeMap::maxValues);
    if (m > 0) {
      m = std::min(m, size);
      std::copy(mapped, mapped + m, u);
      return m;
    }
  }
  return n;
}

}  // namespace pdfcore
