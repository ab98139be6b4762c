#include "UnicodeMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GlobalSettings.h"
#include "PdfError.h"

namespace pdfcore {

namespace {

// One line of a resident table: first..last map to output; with last > first the
// output is one byte counted up from its value.
struct ResidentEntry {
  unsigned int first, last;
  const char *out;
};

std::vector<UnicodeMapRange> buildRanges(const ResidentEntry *entries, size_t count) {
  std::vector<UnicodeMapRange> ranges;
  ranges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const ResidentEntry &e = entries[i];
    UnicodeMapRange r{e.first, e.last, 0, 0};
    size_t n = std::strlen(e.out);
    if (n == 0) n = 1;  // "" stands for byte 0
    for (size_t k = 0; k < n; ++k) r.code = (r.code << 8) | static_cast<unsigned char>(e.out[k]);
    r.nBytes = static_cast<int>(n);
    ranges.push_back(r);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const UnicodeMapRange &a, const UnicodeMapRange &b) { return a.start < b.start; });
  return ranges;
}

// Latin-1 itself, other Latin letters to their base letters, ligatures and signs spelt out.
const ResidentEntry latin1Table[] = {
    {0x0020, 0x007e, " "},  {0x00a0, 0x00ff, "\xa0"}, {0x0100, 0x0100, "A"},
    {0x0101, 0x0101, "a"},  {0x0104, 0x0104, "A"},    {0x0105, 0x0105, "a"},
    {0x0106, 0x0106, "C"},  {0x0107, 0x0107, "c"},    {0x010c, 0x010c, "C"},
    {0x010d, 0x010d, "c"},  {0x0118, 0x0118, "E"},    {0x0119, 0x0119, "e"},
    {0x011a, 0x011a, "E"},  {0x011b, 0x011b, "e"},    {0x0131, 0x0131, "i"},
    {0x0141, 0x0141, "L"},  {0x0142, 0x0142, "l"},    {0x0143, 0x0143, "N"},
    {0x0144, 0x0144, "n"},  {0x0152, 0x0152, "OE"},
    {0x0153, 0x0153, "oe"}, {0x0160, 0x0160, "S"},    {0x0161, 0x0161, "s"},
    {0x0178, 0x0178, "Y"},  {0x017d, 0x017d, "Z"},    {0x017e, 0x017e, "z"},
    {0x0192, 0x0192, "f"},  {0x02c6, 0x02c6, "^"},    {0x02dc, 0x02dc, "~"},
    {0x2002, 0x2002, " "},  {0x2003, 0x2003, " "},    {0x2009, 0x2009, " "},
    {0x2010, 0x2010, "-"},  {0x2011, 0x2011, "-"},    {0x2013, 0x2013, "-"},
    {0x2014, 0x2014, "--"}, {0x2018, 0x2018, "`"},    {0x2019, 0x2019, "'"},
    {0x201a, 0x201a, ","},  {0x201c, 0x201c, "\""},   {0x201d, 0x201d, "\""},
    {0x201e, 0x201e, ",,"},
    {0x2020, 0x2020, "+"},  {0x2022, 0x2022, "\xb7"}, {0x2026, 0x2026, "..."},
    {0x2030, 0x2030, "%o"}, {0x2032, 0x2032, "'"},    {0x2039, 0x2039, "<"},
    {0x203a, 0x203a, ">"},
    {0x2044, 0x2044, "/"},  {0x20ac, 0x20ac, "EUR"},  {0x2122, 0x2122, "TM"},
    {0x2212, 0x2212, "-"},  {0xfb00, 0xfb00, "ff"},   {0xfb01, 0xfb01, "fi"},
    {0xfb02, 0xfb02, "fl"}, {0xfb03, 0xfb03, "ffi"},  {0xfb04, 0xfb04, "ffl"},
};

// Printable ASCII; accented letters to base letters; some signs spelt out.
const ResidentEntry ascii7Table[] = {
    {0x0020, 0x007e, " "},  {0x00a0, 0x00a0, " "},   {0x00a9, 0x00a9, "(c)"},
    {0x00ab, 0x00ab, "<<"}, {0x00ad, 0x00ad, "-"},   {0x00ae, 0x00ae, "(R)"},
    {0x00b7, 0x00b7, "."},  {0x00bb, 0x00bb, ">>"},  {0x00c0, 0x00c0, "A"},
    {0x00c1, 0x00c1, "A"},  {0x00c2, 0x00c2, "A"},   {0x00c3, 0x00c3, "A"},
    {0x00c4, 0x00c4, "A"},  {0x00c5, 0x00c5, "A"},   {0x00c6, 0x00c6, "AE"},
    {0x00c7, 0x00c7, "C"},  {0x00c8, 0x00c8, "E"},   {0x00c9, 0x00c9, "E"},
    {0x00ca, 0x00ca, "E"},  {0x00cb, 0x00cb, "E"},   {0x00cc, 0x00cc, "I"},
    {0x00cd, 0x00cd, "I"},  {0x00ce, 0x00ce, "I"},   {0x00cf, 0x00cf, "I"},
    {0x00d0, 0x00d0, "D"},  {0x00d1, 0x00d1, "N"},   {0x00d2, 0x00d2, "O"},
    {0x00d3, 0x00d3, "O"},  {0x00d4, 0x00d4, "O"},   {0x00d5, 0x00d5, "O"},
    {0x00d6, 0x00d6, "O"},  {0x00d7, 0x00d7, "x"},   {0x00d8, 0x00d8, "O"},
    {0x00d9, 0x00d9, "U"},  {0x00da, 0x00da, "U"},   {0x00db, 0x00db, "U"},
    {0x00dc, 0x00dc, "U"},  {0x00dd, 0x00dd, "Y"},   {0x00de, 0x00de, "TH"},
    {0x00df, 0x00df, "ss"}, {0x00e0, 0x00e0, "a"},   {0x00e1, 0x00e1, "a"},
    {0x00e2, 0x00e2, "a"},  {0x00e3, 0x00e3, "a"},   {0x00e4, 0x00e4, "a"},
    {0x00e5, 0x00e5, "a"},  {0x00e6, 0x00e6, "ae"},  {0x00e7, 0x00e7, "c"},
    {0x00e8, 0x00e8, "e"},  {0x00e9, 0x00e9, "e"},   {0x00ea, 0x00ea, "e"},
    {0x00eb, 0x00eb, "e"},  {0x00ec, 0x00ec, "i"},   {0x00ed, 0x00ed, "i"},
    {0x00ee, 0x00ee, "i"},  {0x00ef, 0x00ef, "i"},   {0x00f0, 0x00f0, "d"},
    {0x00f1, 0x00f1, "n"},  {0x00f2, 0x00f2, "o"},   {0x00f3, 0x00f3, "o"},
    {0x00f4, 0x00f4, "o"},  {0x00f5, 0x00f5, "o"},   {0x00f6, 0x00f6, "o"},
    {0x00f7, 0x00f7, "/"},  {0x00f8, 0x00f8, "o"},   {0x00f9, 0x00f9, "u"},
    {0x00fa, 0x00fa, "u"},  {0x00fb, 0x00fb, "u"},   {0x00fc, 0x00fc, "u"},
    {0x00fd, 0x00fd, "y"},  {0x00fe, 0x00fe, "th"},  {0x00ff, 0x00ff, "y"},
    {0x0100, 0x0100, "A"},  {0x0101, 0x0101, "a"},   {0x0102, 0x0102, "A"},
    {0x0103, 0x0103, "a"},  {0x0104, 0x0104, "A"},   {0x0105, 0x0105, "a"},
    {0x0106, 0x0106, "C"},  {0x0107, 0x0107, "c"},   {0x010c, 0x010c, "C"},
    {0x010d, 0x010d, "c"},  {0x010e, 0x010e, "D"},   {0x010f, 0x010f, "d"},
    {0x0110, 0x0110, "D"},  {0x0111, 0x0111, "d"},   {0x0112, 0x0112, "E"},
    {0x0113, 0x0113, "e"},  {0x0118, 0x0118, "E"},   {0x0119, 0x0119, "e"},
    {0x011a, 0x011a, "E"},  {0x011b, 0x011b, "e"},   {0x011e, 0x011e, "G"},
    {0x011f, 0x011f, "g"},  {0x012a, 0x012a, "I"},   {0x012b, 0x012b, "i"},
    {0x0130, 0x0130, "I"},  {0x0131, 0x0131, "i"},   {0x0141, 0x0141, "L"},
    {0x0142, 0x0142, "l"},  {0x0143, 0x0143, "N"},   {0x0144, 0x0144, "n"},
    {0x0147, 0x0147, "N"},  {0x0148, 0x0148, "n"},   {0x0150, 0x0150, "O"},
    {0x0151, 0x0151, "o"},  {0x0152, 0x0152, "OE"},  {0x0153, 0x0153, "oe"},
    {0x0158, 0x0158, "R"},  {0x0159, 0x0159, "r"},   {0x015a, 0x015a, "S"},
    {0x015b, 0x015b, "s"},  {0x015e, 0x015e, "S"},   {0x015f, 0x015f, "s"},
    {0x0160, 0x0160, "S"},  {0x0161, 0x0161, "s"},   {0x2013, 0x2013, "-"},
    {0x2014, 0x2014, "--"}, {0x2018, 0x2018, "`"},   {0x2019, 0x2019, "'"},
    {0x201c, 0x201c, "\""}, {0x201d, 0x201d, "\""}, {0x2022, 0x2022, "*"},   {0x2026, 0x2026, "..."},
    {0x2044, 0x2044, "/"},  {0x2122, 0x2122, "TM"},  {0x2212, 0x2212, "-"},
    {0xfb01, 0xfb01, "fi"}, {0xfb02, 0xfb02, "fl"},
};

// Unicode to the codes of the Symbol font.
const ResidentEntry symbolTable[] = {
    {0x0020, 0x0021, " "},     {0x0023, 0x0023, "#"},     {0x0025, 0x0026, "%"},
    {0x0028, 0x0029, "("},     {0x002b, 0x002c, "+"},     {0x002e, 0x003f, "."},
    {0x005b, 0x005b, "["},     {0x005d, 0x005d, "]"},     {0x005f, 0x005f, "_"},
    {0x007b, 0x007d, "{"},     {0x00ac, 0x00ac, "\xd8"},  {0x00b0, 0x00b1, "\xb0"},
    {0x00b5, 0x00b5, "m"},     {0x00d7, 0x00d7, "\xb4"},  {0x00f7, 0x00f7, "\xb8"},
    {0x0192, 0x0192, "\xa6"},  {0x0391, 0x0392, "A"},     {0x0393, 0x0393, "G"},
    {0x0394, 0x0394, "D"},     {0x0395, 0x0395, "E"},     {0x0396, 0x0396, "Z"},
    {0x0397, 0x0397, "H"},     {0x0398, 0x0398, "Q"},     {0x0399, 0x0399, "I"},
    {0x039a, 0x039d, "K"},     {0x039e, 0x039e, "X"},     {0x039f, 0x03a0, "O"},
    {0x03a1, 0x03a1, "R"},     {0x03a3, 0x03a4, "S"},     {0x03a5, 0x03a5, "U"},
    {0x03a6, 0x03a6, "F"},     {0x03a7, 0x03a7, "C"},     {0x03a8, 0x03a8, "Y"},
    {0x03a9, 0x03a9, "W"},     {0x03b1, 0x03b2, "a"},     {0x03b3, 0x03b3, "g"},
    {0x03b4, 0x03b4, "d"},     {0x03b5, 0x03b5, "e"},     {0x03b6, 0x03b6, "z"},
    {0x03b7, 0x03b7, "h"},     {0x03b8, 0x03b8, "q"},     {0x03b9, 0x03b9, "i"},
    {0x03ba, 0x03bd, "k"},     {0x03be, 0x03be, "x"},     {0x03bf, 0x03c0, "o"},
    {0x03c1, 0x03c1, "r"},     {0x03c2, 0x03c2, "V"},     {0x03c3, 0x03c4, "s"},
    {0x03c5, 0x03c5, "u"},     {0x03c6, 0x03c6, "f"},     {0x03c7, 0x03c7, "c"},
    {0x03c8, 0x03c8, "y"},     {0x03c9, 0x03c9, "w"},     {0x03d1, 0x03d1, "J"},
    {0x03d2, 0x03d2, "\xa1"},  {0x03d5, 0x03d5, "j"},     {0x03d6, 0x03d6, "v"},
    {0x2022, 0x2022, "\xb7"},  {0x2026, 0x2026, "\xbc"},  {0x2032, 0x2032, "\xa2"},
    {0x2033, 0x2033, "\xb2"},  {0x2044, 0x2044, "\xa4"},  {0x2111, 0x2111, "\xc1"},
    {0x2118, 0x2118, "\xc3"},  {0x211c, 0x211c, "\xc2"},  {0x2126, 0x2126, "W"},
    {0x2135, 0x2135, "\xc0"},  {0x2190, 0x2193, "\xac"},  {0x2194, 0x2194, "\xab"},
    {0x21b5, 0x21b5, "\xbf"},  {0x21d0, 0x21d3, "\xdc"},  {0x21d4, 0x21d4, "\xdb"},
    {0x2200, 0x2200, "\""},    {0x2202, 0x2202, "\xb6"},  {0x2203, 0x2203, "$"},
    {0x2205, 0x2205, "\xc6"},  {0x2206, 0x2206, "D"},     {0x2207, 0x2207, "\xd1"},
    {0x2208, 0x2209, "\xce"},  {0x220b, 0x220b, "'"},     {0x220f, 0x220f, "\xd5"},
    {0x2211, 0x2211, "\xe5"},  {0x2212, 0x2212, "-"},     {0x2215, 0x2215, "\xa4"},
    {0x2217, 0x2217, "*"},     {0x221a, 0x221a, "\xd6"},  {0x221d, 0x221d, "\xb5"},
    {0x221e, 0x221e, "\xa5"},  {0x2220, 0x2220, "\xd0"},  {0x2227, 0x2228, "\xd9"},
    {0x2229, 0x222a, "\xc7"},  {0x222b, 0x222b, "\xf2"},  {0x2234, 0x2234, "\\"},
    {0x223c, 0x223c, "~"},     {0x2245, 0x2245, "@"},     {0x2248, 0x2248, "\xbb"},
    {0x2260, 0x2261, "\xb9"},  {0x2264, 0x2264, "\xa3"},  {0x2265, 0x2265, "\xb3"},
    {0x2282, 0x2282, "\xcc"},  {0x2283, 0x2283, "\xc9"},  {0x2284, 0x2284, "\xcb"},
    {0x2286, 0x2286, "\xcd"},  {0x2287, 0x2287, "\xca"},  {0x2295, 0x2295, "\xc5"},
    {0x2297, 0x2297, "\xc4"},  {0x22a5, 0x22a5, "^"},     {0x22c5, 0x22c5, "\xd7"},
    {0x2329, 0x2329, "\xe1"},  {0x232a, 0x232a, "\xf1"},  {0x25ca, 0x25ca, "\xe0"},
    {0x2660, 0x2660, "\xaa"},  {0x2663, 0x2663, "\xa7"},  {0x2665, 0x2665, "\xa9"},
    {0x2666, 0x2666, "\xa8"},
};

// Unicode to the codes of the ZapfDingbats font.
const ResidentEntry zapfTable[] = {
    {0x0020, 0x0020, " "},    {0x2192, 0x2192, "\xd5"}, {0x2194, 0x2195, "\xd6"},
    {0x2460, 0x2469, "\xac"}, {0x25a0, 0x25a0, "n"},    {0x25b2, 0x25b2, "s"},
    {0x25bc, 0x25bc, "t"},    {0x25c6, 0x25c6, "u"},    {0x25cf, 0x25cf, "l"},
    {0x25d7, 0x25d7, "w"},    {0x2605, 0x2605, "H"},    {0x260e, 0x260e, "%"},
    {0x261b, 0x261b, "*"},    {0x261e, 0x261e, "+"},    {0x2660, 0x2660, "\xab"},
    {0x2663, 0x2663, "\xa8"}, {0x2665, 0x2665, "\xaa"}, {0x2666, 0x2666, "\xa9"},
    {0x2701, 0x2704, "!"},    {0x2706, 0x2709, "&"},    {0x270c, 0x2727, ","},
    {0x2729, 0x274b, "I"},    {0x274d, 0x274d, "m"},    {0x274f, 0x2752, "o"},
    {0x2756, 0x2756, "v"},    {0x2758, 0x275e, "x"},    {0x2761, 0x2767, "\xa1"},
    {0x2776, 0x2794, "\xb6"}, {0x2798, 0x27af, "\xd8"}, {0x27b1, 0x27be, "\xf1"},
};

bool parseHex(const char *s, unsigned int *value) {
  unsigned long long v = 0;
  int n = 0;
  for (; s[n]; ++n) {
    char c = s[n];
    int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
    if (v > 0xffffffffULL) return false;
  }
  if (n == 0) return false;
  *value = static_cast<unsigned int>(v);
  return true;
}

}  // namespace

int mapUTF8(unsigned int u, char *buf, int bufSize) {
  int n;
  if (u < 0x80)
    n = 1;
  else if (u < 0x800)
    n = 2;
  else if (u < 0x10000)
    n = 3;
  else if (u <= 0x10ffff)
    n = 4;
  else
    return 0;
  if (u >= 0xd800 && u <= 0xdfff) return 0;  // not a scalar value
  if (bufSize < n) return 0;
  unsigned char *b = reinterpret_cast<unsigned char *>(buf);
  switch (n) {
  case 1: b[0] = static_cast<unsigned char>(u); break;
  case 2:
    b[0] = static_cast<unsigned char>(0xc0 | (u >> 6));
    b[1] = static_cast<unsigned char>(0x80 | (u & 0x3f));
    break;
  case 3:
    b[0] = static_cast<unsigned char>(0xe0 | (u >> 12));
    b[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3f));
    b[2] = static_cast<unsigned char>(0x80 | (u & 0x3f));
    break;
  default:
    b[0] = static_cast<unsigned char>(0xf0 | (u >> 18));
    b[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3f));
    b[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3f));
    b[3] = static_cast<unsigned char>(0x80 | (u & 0x3f));
  }
  return n;
}

int mapUCS2(unsigned int u, char *buf, int bufSize) {
  if (u > 0xffff || bufSize < 2) return 0;
  buf[0] = static_cast<char>((u >> 8) & 0xff);
  buf[1] = static_cast<char>(u & 0xff);
  return 2;
}

UnicodeMap::UnicodeMap(const std::string &encodingName, Kind kind)
    : encodingName_(encodingName), kind_(kind) {}

UnicodeMap::UnicodeMap(const std::string &encodingName, bool unicodeOut,
                       std::vector<UnicodeMapRange> ranges)
    : encodingName_(encodingName), kind_(residentMap), unicodeOut_(unicodeOut),
      ranges_(std::move(ranges)) {}

UnicodeMap::UnicodeMap(const std::string &encodingName, bool unicodeOut, Func func)
    : encodingName_(encodingName), kind_(funcMap), unicodeOut_(unicodeOut), func_(func) {}

int UnicodeMap::mapUnicode(unsigned int u, char *buf, int bufSize) const {
  if (!buf || bufSize <= 0) return 0;
  std::memset(buf, 0, static_cast<size_t>(std::min(bufSize, 8)));
  if (kind_ == funcMap) return func_ ? func_(u, buf, bufSize) : 0;
  if (!ranges_.empty() && u >= ranges_[0].start) {
    size_t a = 0, b = ranges_.size();
    while (b - a > 1) {
      size_t m = (a + b) / 2;
      if (u < ranges_[m].start)
        b = m;
      else
        a = m;
    }
    const UnicodeMapRange &r = ranges_[a];
    if (u <= r.end) {
      int n = r.nBytes;
      if (n > bufSize) return 0;
      unsigned int code = r.code + (u - r.start);
      for (int i = n - 1; i >= 0; --i) {
        buf[i] = static_cast<char>(code & 0xff);
        code >>= 8;
      }
      return n;
    }
  }
  for (const UnicodeMapExt &e : eMaps_) {
    if (e.u == u) {
      if (e.nBytes > bufSize) return 0;
      std::memcpy(buf, e.code, static_cast<size_t>(e.nBytes));
      return e.nBytes;
    }
  }
  return 0;
}

std::unique_ptr<UnicodeMap> UnicodeMap::parse(const std::string &encodingName,
                                              const GlobalSettings &settings) {
  std::string path = settings.getUnicodeMapFile(encodingName);
  std::unique_ptr<UnicodeMap> map;
  if (!path.empty()) map = parseFile(encodingName, path);
  if (!map) error(-1, "Couldn't find unicodeMap file for the '%s' encoding", encodingName.c_str());
  return map;
}

std::unique_ptr<UnicodeMap> UnicodeMap::parseFile(const std::string &encodingName,
                                                  const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  std::unique_ptr<UnicodeMap> map(new UnicodeMap(encodingName, userMap));
  std::vector<int> rangeLines;  // file line of each range, for messages
  char line[256];
  int lineNo = 1;
  for (; std::fgets(line, sizeof line, f); ++lineNo) {
    char *save = nullptr;
    char *tok1 = strtok_r(line, " \t\r\n", &save);
    char *tok2 = tok1 ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
    if (!tok2) {
      error(-1, "Bad line (%d) in unicodeMap file for the '%s' encoding", lineNo,
            encodingName.c_str());
      continue;
    }
    char *tok3 = strtok_r(nullptr, " \t\r\n", &save);
    const char *start = tok1, *end = tok3 ? tok2 : tok1, *out = tok3 ? tok3 : tok2;
    int nBytes = static_cast<int>(std::strlen(out) / 2);
    unsigned int s = 0, e = 0, code = 0;
    if (nBytes <= 4) {
      if (nBytes == 0 || !parseHex(start, &s) || !parseHex(end, &e) || !parseHex(out, &code) ||
          e < s) {
        error(-1, "Bad line (%d) in unicodeMap file for the '%s' encoding", lineNo,
              encodingName.c_str());
        continue;
      }
      map->ranges_.push_back(UnicodeMapRange{s, e, code, nBytes});
      rangeLines.push_back(lineNo);
    } else if (!tok3) {
      UnicodeMapExt ext{};
      if (!parseHex(start, &ext.u)) {
        error(-1, "Bad line (%d) in unicodeMap file for the '%s' encoding", lineNo,
              encodingName.c_str());
        continue;
      }
      ext.nBytes = std::min(nBytes, 16);
      for (int i = 0; i < ext.nBytes; ++i) {
        char pair[3] = {out[2 * i], out[2 * i + 1], 0};
        unsigned int byte = 0;
        parseHex(pair, &byte);
        ext.code[i] = static_cast<char>(byte);
      }
      map->eMaps_.push_back(ext);
    } else {
      error(-1, "Bad line (%d) in unicodeMap file for the '%s' encoding", lineNo,
            encodingName.c_str());
    }
  }
  std::fclose(f);
  // The lookup is a binary search: ranges are put in order (some files list them
  // out of order) and a range overlapping an earlier-starting one is dropped.
  std::vector<size_t> order(map->ranges_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return map->ranges_[a].start < map->ranges_[b].start;
  });
  std::vector<UnicodeMapRange> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) {
    const UnicodeMapRange &r = map->ranges_[i];
    if (!sorted.empty() && r.start <= sorted.back().end) {
      error(-1, "Bad line (%d) in unicodeMap file for the '%s' encoding", rangeLines[i],
            encodingName.c_str());
      continue;
    }
    sorted.push_back(r);
  }
  map->ranges_.swap(sorted);
  return map;
}

std::vector<std::shared_ptr<UnicodeMap>> makeResidentUnicodeMaps() {
  std::vector<std::shared_ptr<UnicodeMap>> maps;
  maps.push_back(std::make_shared<UnicodeMap>(
      "Latin1", false, buildRanges(latin1Table, sizeof latin1Table / sizeof latin1Table[0])));
  maps.push_back(std::make_shared<UnicodeMap>(
      "ASCII7", false, buildRanges(ascii7Table, sizeof ascii7Table / sizeof ascii7Table[0])));
  maps.push_back(std::make_shared<UnicodeMap>(
      "Symbol", false, buildRanges(symbolTable, sizeof symbolTable / sizeof symbolTable[0])));
  maps.push_back(std::make_shared<UnicodeMap>(
      "ZapfDingbats", false, buildRanges(zapfTable, sizeof zapfTable / sizeof zapfTable[0])));
  maps.push_back(std::make_shared<UnicodeMap>("UTF-8", true, &mapUTF8));
  maps.push_back(std::make_shared<UnicodeMap>("UCS-2", true, &mapUCS2));
  return maps;
}

std::shared_ptr<UnicodeMap> UnicodeMapCache::getUnicodeMap(const std::string &encodingName,
                                                           const GlobalSettings &settings) {
  for (int i = 0; i < size; ++i) {
    if (slots_[i] && slots_[i]->match(encodingName)) {
      std::shared_ptr<UnicodeMap> map = slots_[i];
      for (int j = i; j > 0; --j) slots_[j] = slots_[j - 1];
      slots_[0] = map;
      return map;
    }
  }
  std::shared_ptr<UnicodeMap> map(UnicodeMap::parse(encodingName, settings));
  if (!map) return nullptr;
  for (int j = size - 1; j > 0; --j) slots_[j] = slots_[j - 1];
  slots_[0] = map;
  return map;
}

}  // namespace pdfcore
