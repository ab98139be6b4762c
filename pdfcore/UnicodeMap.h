// Unicode output maps: one Unicode value to the bytes of an output encoding.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pdfcore {

class GlobalSettings;

struct UnicodeMapRange {
  unsigned int start, end;  // Unicode values, inclusive
  unsigned int code;        // output of start, big-endian
  int nBytes;               // 1..4
};

// An output longer than 4 bytes.
struct UnicodeMapExt {
  unsigned int u;
  char code[16];
  int nBytes;  // 5..16
};

class UnicodeMap {
public:
  using Func = int (*)(unsigned int u, char *buf, int bufSize);
  enum Kind { userMap = 0, residentMap = 1, funcMap = 2 };

  // Reads the unicodeMap file that settings configure for the encoding. Null (with a
  // message) when none is configured or it does not open.
  static std::unique_ptr<UnicodeMap> parse(const std::string &encodingName,
                                           const GlobalSettings &settings);
  // Reads a unicodeMap file at path; null when it does not open.
  static std::unique_ptr<UnicodeMap> parseFile(const std::string &encodingName,
                                               const std::string &path);

  // Resident map over a range table (sorted by start, not overlapping; copied).
  UnicodeMap(const std::string &encodingName, bool unicodeOut,
             std::vector<UnicodeMapRange> ranges);
  // Resident map computed by a function.
  UnicodeMap(const std::string &encodingName, bool unicodeOut, Func func);

  // Writes the encoding of u into buf and returns the byte count, 0 when u cannot be
  // encoded or does not fit. The first 8 bytes of buf (fewer when bufSize is smaller)
  // are zeroed first, so a result of up to 7 bytes reads as a terminated string.
  int mapUnicode(unsigned int u, char *buf, int bufSize) const;

  bool match(const std::string &encodingName) const { return encodingName_ == encodingName; }
  const std::string &getEncodingName() const { return encodingName_; }
  bool isUnicode() const { return unicodeOut_; }
  Kind getKind() const { return kind_; }

private:
  UnicodeMap(const std::string &encodingName, Kind kind);

  std::string encodingName_;
  Kind kind_;
  bool unicodeOut_ = false;
  std::vector<UnicodeMapRange> ranges_;
  Func func_ = nullptr;
  std::vector<UnicodeMapExt> eMaps_;
};

// UTF-8 (RFC 3629) of one code point up to U+10FFFF; 0 for larger values, surrogates
// or a buffer shorter than the sequence.
int mapUTF8(unsigned int u, char *buf, int bufSize);
// A code point up to U+FFFF as 2 bytes, high byte first; 0 otherwise.
int mapUCS2(unsigned int u, char *buf, int bufSize);

// The six resident maps, in this order: "Latin1", "ASCII7", "Symbol", "ZapfDingbats",
// "UTF-8", "UCS-2".
std::vector<std::shared_ptr<UnicodeMap>> makeResidentUnicodeMaps();

// Most-recently-used cache of parsed unicodeMap files (4 slots).
class UnicodeMapCache {
public:
  static constexpr int size = 4;
  // The cached map of the encoding, else the configured file parsed and cached;
  // null when it cannot be read (nothing is cached then).
  std::shared_ptr<UnicodeMap> getUnicodeMap(const std::string &encodingName,
                                            const GlobalSettings &settings);

private:
  std::shared_ptr<UnicodeMap> slots_[size];  // slot 0 most recently used
};

}  // namespace pdfcore
