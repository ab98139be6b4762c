// Group 4 fax decoding: mode codes and run lengths read through lookup tables, each row
// kept as the list of positions where its colour changes.
#include "FaxG4Decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pdfcore {

namespace {

// A run length paired with its code, written as a string of '0' and '1' characters with the first
// bit on the left.
struct RunCode {
  int run;
  const char *bits;
};

// Run lengths of white pixels: terminating codes 0-63, then make-up codes.
const RunCode kWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},         {4, "1011"},
    {5, "1100"},         {6, "1110"},         {7, "1111"},         {8, "10011"},        {9, "10100"},
    {10, "00111"},       {11, "01000"},       {12, "001000"},      {13, "000011"},      {14, "110100"},
    {15, "110101"},      {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},     {24, "0101000"},
    {25, "0101011"},     {26, "0010011"},     {27, "0100100"},     {28, "0011000"},     {29, "00000010"},
    {30, "00000011"},    {31, "00011010"},    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},
    {35, "00010100"},    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},    {44, "00101101"},
    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},    {48, "00001011"},    {49, "01010010"},
    {50, "01010011"},    {51, "01010100"},    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},
    {55, "01011000"},    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},    {64, "11011"},
    {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},   {384, "00110111"},
    {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},   {704, "011001100"},
    {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

// Run lengths of black pixels.
const RunCode kBlackCodes[] = {
    {0, "0000110111"},      {1, "010"},             {2, "11"},              {3, "10"},
    {4, "011"},             {5, "0011"},            {6, "0010"},            {7, "00011"},
    {8, "000101"},          {9, "000100"},          {10, "0000100"},        {11, "0000101"},
    {12, "0000111"},        {13, "00000100"},       {14, "00000111"},       {15, "000011000"},
    {16, "0000010111"},     {17, "0000011000"},     {18, "0000001000"},     {19, "00001100111"},
    {20, "00001101000"},    {21, "00001101100"},    {22, "00000110111"},    {23, "00000101000"},
    {24, "00000010111"},    {25, "00000011000"},    {26, "000011001010"},   {27, "000011001011"},
    {28, "000011001100"},   {29, "000011001101"},   {30, "000001101000"},   {31, "000001101001"},
    {32, "000001101010"},   {33, "000001101011"},   {34, "000011010010"},   {35, "000011010011"},
    {36, "000011010100"},   {37, "000011010101"},   {38, "000011010110"},   {39, "000011010111"},
    {40, "000001101100"},   {41, "000001101101"},   {42, "000011011010"},   {43, "000011011011"},
    {44, "000001010100"},   {45, "000001010101"},   {46, "000001010110"},   {47, "000001010111"},
    {48, "000001100100"},   {49, "000001100101"},   {50, "000001010010"},   {51, "000001010011"},
    {52, "000000100100"},   {53, "000000110111"},   {54, "000000111000"},   {55, "000000100111"},
    {56, "000000101000"},   {57, "000001011000"},   {58, "000001011001"},   {59, "000000101011"},
    {60, "000000101100"},   {61, "000001011010"},   {62, "000001100110"},   {63, "000001100111"},
    {64, "0000001111"},     {128, "000011001000"},  {192, "000011001001"},  {256, "000001011011"},
    {320, "000000110011"},  {384, "000000110100"},  {448, "000000110101"},  {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Make-up codes for long runs of either colour.
const RunCode kSharedCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// The run tables are indexed by the next 13 bits of input, so a single lookup finds any white,
// black or shared code. The black make-up codes such as 512 are this long.
constexpr int kRunBits = 13;  // the longest run code

// Stores entry at every index of a table read by its first tableBits bits that begins
// with the code (a string of '0' and '1').
template <class Entry>
void addCode(Entry *table, int tableBits, const char *bits, const Entry &entry) {
  // The code fills every index whose top bits equal it; the remaining free low bits may hold
  // anything. For example, white 2, "0111", in a 13-bit table gives free = 9 and value = 7, so
  // indexes 3584 to 4095 all hold that entry.
  const int free = tableBits - static_cast<int>(std::strlen(bits));
  const int value = std::stoi(bits, nullptr, 2);
  for (int rest = 0; rest < (1 << free); ++rest) table[(value << free) | rest] = entry;
}

// What the next bits decode to: the run they add and the number of bits the code uses.
struct RunEntry {
  int16_t run = -1;  // -1: no code starts with these bits
  uint8_t length = 0;
};

// One entry for each 13-bit pattern (8192 in all). A code shorter than 13 bits owns every pattern
// that begins with it, so peek(kRunBits) lands on it whatever bits follow.
struct RunTable {
  RunEntry entry[1 << kRunBits];
  template <size_t N>
  void add(const RunCode (&codes)[N]) {
    for (const RunCode &c : codes)
      addCode(entry, kRunBits, c.bits, RunEntry{static_cast<int16_t>(c.run), static_cast<uint8_t>(std::strlen(c.bits))});
  }
};

struct RunTables {
  RunTable white, black;
  // Each colour gets its own codes plus the shared long make-up codes. When the codes are
  // prefix-free, as codeTablesArePrefixFree checks, no code's entries overlap another's, so the
  // order of these calls does not matter.
  RunTables() {
    white.add(kWhiteCodes);
    white.add(kSharedCodes);
    black.add(kBlackCodes);
    black.add(kSharedCodes);
  }
};

// The tables are built once, on the first call, as a function-local static.
const RunTables &runTables() {
  static const RunTables tables;
  return tables;
}

// The order of this enum is relied on by kOffset in nextRow, which is indexed by mode from kBad to
// kVL3. A new mode placed before kZeros would shift those offsets.
enum Mode : int8_t { kBad, kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kZeros };

struct ModeEntry {
  Mode mode = kBad;
  uint8_t length = 0;
};

// Mode codes by their first seven bits; seven zeros may begin an end-of-line code.
struct ModeTable {
  // The longest mode code is 7 bits, so one peek(7) classifies any mode. "1" fills the 64 indexes
  // from 64 to 127. "0000000" owns only index 0, and "0000001" is left as kBad.
  ModeEntry entry[128];
  ModeTable() {
    const struct {
      Mode mode;
      const char *bits;
    } codes[] = {{kV0, "1"},        {kVR1, "011"},      {kVL1, "010"},     {kHorizontal, "001"},
                 {kPass, "0001"},   {kVR2, "000011"},   {kVL2, "000010"},  {kVR3, "0000011"},
                 {kVL3, "0000010"}, {kZeros, "0000000"}};
    for (const auto &c : codes) addCode(entry, 7, c.bits, ModeEntry{c.mode, static_cast<uint8_t>(std::strlen(c.bits))});
  }
};

// Built at static initialisation; nextRow reads it without setup.
const ModeTable kModes;

// Sets (value true) or clears bits [from, to) of a packed row.
void fillBits(unsigned char *row, int from, int to, bool value) {
  // Bits are numbered from the high bit of byte 0. For from = 3 and to = 13: headMask 0x1F covers
  // bits 3 to 7, and tailMask 0xFF << 3, kept as 0xF8, covers bits 8 to 12. For from = 2 and to =
  // 5 in one byte, the masks are 0x3F & 0xF8 = 0x38, which is bits 2 to 4.
  if (from >= to) return;
  int first = from >> 3, last = (to - 1) >> 3;
  const unsigned char headMask = static_cast<unsigned char>(0xFF >> (from & 7));
  const unsigned char tailMask = static_cast<unsigned char>(0xFF << (7 - ((to - 1) & 7)));
  auto apply = [&](int i, unsigned char mask) {
    if (value)
      row[i] |= mask;
    else
      row[i] &= static_cast<unsigned char>(~mask);
  };
  if (first == last) {
    apply(first, headMask & tailMask);
    return;
  }
  apply(first, headMask);
  // Whole bytes strictly between the first and last bytes are filled in one go.
  if (last > first + 1) std::memset(row + first + 1, value ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
  apply(last, tailMask);
}

}  // namespace

FaxG4Decoder::FaxG4Decoder(const unsigned char *dataA, size_t sizeA, int columnsA, bool blackIs1A)
    : data(dataA), size(sizeA), columns(columnsA), blackIs1(blackIs1A) {
  // The reference line needs three stops. The b1 search can end on the first stop, the colour
  // check may step one further, and b2 reads the entry after that.
  ref.assign(3, columns);  // an imaginary white row above the first
}

// The buffer is refilled a byte at a time until it holds 57 to 64 bits. Bytes past the end enter
// as zeros while pos keeps counting. This lets the return value measure real bits: with size 2,
// the first fill leaves pos 8 and nBits 64, so 0 bits have been read, and need(13) succeeds
// because 13 <= 16.
bool FaxG4Decoder::need(int n) {
  while (nBits <= 56) {
    const uint64_t byte = pos < size ? data[pos] : 0;
    bits |= byte << (56 - nBits);
    nBits += 8;
    ++pos;
  }
  // Bits read so far, plus the n wanted, must lie in the data.
  return (pos * 8 - static_cast<size_t>(nBits)) + static_cast<size_t>(n) <= size * 8;
}

// Make-up codes (64 or more) add to the run until a terminating code below 64 ends it. For
// example, white 200 is read as 192, "010111", then 8, "10011".
bool FaxG4Decoder::readRun(bool black, int &run) {
  const RunTable &table = black ? runTables().black : runTables().white;
  run = 0;
  for (;;) {
    // The result is ignored here: the lookup may read padding zeros near the end. The check after
    // the lookup tests only the bits the found code really uses.
    need(kRunBits);
    const RunEntry &e = table.entry[peek(kRunBits)];
    if (e.run < 0 || !need(e.length)) return false;
    skip(e.length);
    run += e.run;
    // A chain of make-up codes cannot grow a run past the row width.
    if (run > columns) return false;
    if (e.run < 64) return true;  // a terminating code ends the run
  }
}

// Changes begin from white, so cur[0] and cur[1], cur[2] and cur[3], and so on bound the black
// runs. An odd last change runs black to the row's end. The background fill then paints only the
// black runs in the ink value.
void FaxG4Decoder::paint(unsigned char *out) const {
  const int rowBytes = (columns + 7) / 8;
  std::memset(out, blackIs1 ? 0x00 : 0xFF, static_cast<size_t>(rowBytes));
  for (size_t i = 0; i < cur.size(); i += 2) {
    const int from = std::min(cur[i], columns);
    const int to = i + 1 < cur.size() ? std::min(cur[i + 1], columns) : columns;
    fillBits(out, from, to, blackIs1);
  }
}

// a0 = -1 is the imaginary white pixel before column 0, and colour is the colour at a0. Each mode
// moves a0 forward or fails, so the loop ends by reaching columns or by returning.
FaxG4Decoder::Row FaxG4Decoder::nextRow(unsigned char *out) {
  if (ended) return Row::End;
  if (columns <= 0) return Row::Error;
  cur.clear();
  int a0 = -1, colour = 0;  // 0 white, 1 black
  size_t bi = 0;
  while (a0 < columns) {
    // b1: the first change on the reference row right of a0 to the colour opposite a0's;
    // b2 the change after it. The stops at the end keep both in range.
    while (bi > 0 && ref[bi - 1] > a0) --bi;
    while (ref[bi] <= a0) ++bi;
    // An even index holds a change to black, and an odd index a change to white. b1 must be a
    // change to the colour opposite a0's, so its index parity must equal colour. For example, when
    // colour is white and bi lands on index 1, it moves on to index 2.
    if ((bi & 1) != static_cast<size_t>(colour)) ++bi;
    const int b1 = ref[bi], b2 = ref[bi + 1];

    // Seven bits are peeked even when fewer remain; a short mode code is checked against the data
    // at 340.
    need(7);
    const ModeEntry m = kModes.entry[peek(7)];
    if (m.mode == kBad) return Row::Error;
    if (m.mode == kZeros) {
      // Only an end-of-block code may stand here: two end-of-line codes at a row's start.
      need(24);
      // The end-of-block code is two 12-bit end-of-line codes, 000000000001, making the 24 bits
      // 0x001001. It is accepted only before any change in the row, and only when all 24 bits lie
      // in the data.
      if (a0 == -1 && cur.empty() && peek(24) == 0x001001 && need(24)) {
        skip(24);
        ended = true;
        return Row::End;
      }
      return Row::Error;
    }
    if (!need(m.length)) return Row::Error;
    skip(m.length);
    switch (m.mode) {
    // Pass mode moves a0 to b2 and records no change, so the colour stays the same.
    case kPass:
      a0 = b2;
      break;
    // Horizontal mode reads two runs, first in a0's colour, then in the other colour. start turns
    // a0 = -1 into column 0. For example, at a row start white 5 and black 3 give changes 5 and 8,
    // a0 = 8, and the colour stays white.
    case kHorizontal: {
      int r1 = 0, r2 = 0;
      if (!readRun(colour == 1, r1) || !readRun(colour == 0, r2)) return Row::Error;
      const int start = std::max(a0, 0);
      const int a1 = start + r1, a2 = a1 + r2;
      if (a2 > columns) return Row::Error;
      cur.push_back(a1);
      cur.push_back(a2);
      a0 = a2;
      break;
    }
    // Vertical modes place a1 relative to b1, for example VL1 with b1 = 10 gives 9. a1 must lie
    // past a0, but a1 = 0 is allowed at the row start.
    default: {
      static const int kOffset[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
      const int a1 = b1 + kOffset[m.mode];
      if (a1 <= a0 || a1 > columns) return Row::Error;
      cur.push_back(a1);
      a0 = a1;
      colour ^= 1;
      break;
    }
    }
  }
  // A run of no pixels changes nothing the next row can refer to: such pairs go.
  size_t kept = 0;
  // Equal neighbours come from zero-length runs, for example horizontal white 5 then black 0 gives
  // 5 and 5. Dropping both keeps the parity of the changes that follow: [4, 4, 9] becomes [9].
  for (size_t i = 0; i < cur.size(); ++i) {
    if (i + 1 < cur.size() && cur[i] == cur[i + 1]) {
      ++i;
      continue;
    }
    cur[kept++] = cur[i];
  }
  cur.resize(kept);
  // The row is painted from cur before the swap. After the swap, the old reference line sits in
  // cur and is cleared at the next call.
  paint(out);
  ref.swap(cur);
  ref.insert(ref.end(), 3, columns);
  ++rows;
  return Row::Decoded;
}

// After sorting, any code that is a prefix of another sits directly before a code starting with
// it, so checking neighbours finds every clash. The end-of-line code is added because it can
// appear wherever a run code can.
bool FaxG4Decoder::codeTablesArePrefixFree() {
  auto prefixFree = [](std::vector<std::string> codes) {
    std::sort(codes.begin(), codes.end());
    for (size_t i = 1; i < codes.size(); ++i)
      if (codes[i].compare(0, codes[i - 1].size(), codes[i - 1]) == 0) return false;
    return true;
  };
  std::vector<std::string> white, black;
  for (const RunCode &c : kWhiteCodes) white.push_back(c.bits);
  for (const RunCode &c : kBlackCodes) black.push_back(c.bits);
  for (const RunCode &c : kSharedCodes) {
    white.push_back(c.bits);
    black.push_back(c.bits);
  }
  white.push_back("000000000001");  // end of line
  black.push_back("000000000001");
  return prefixFree(white) && prefixFree(black);
}

}  // namespace pdfcore
