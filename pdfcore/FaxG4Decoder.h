// Group 4 fax (two-dimensional, no EOL codes) decoding into packed rows, one row at a time.
// Only the plain form is taken: the caller falls back to poppler's decoder on anything else
// and when a row can't be decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdfcore {

class FaxG4Decoder {
public:
  enum class Row { Decoded, End, Error };

  // data: the whole encoded stream (kept by the caller while rows are read). Set bits in the
  // rows stand for white unless blackIs1.
  FaxG4Decoder(const unsigned char *data, size_t size, int columns, bool blackIs1);

  // Writes the next row, (columns + 7) / 8 bytes, the first pixel in the high bit. End at the
  // end-of-block code; Error on a code that is not valid here or when the data runs out.
  Row nextRow(unsigned char *out);

  int rowsDecoded() const { return rows; }

  // The run-length code tables are prefix-free (for tests).
  static bool codeTablesArePrefixFree();

private:
  bool need(int n);  // at least n bits buffered (zeros past the end count as missing)
  uint32_t peek(int n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
  void skip(int n) {
    bits <<= n;
    nBits -= n;
  }
  bool readRun(bool black, int &run);
  void paint(unsigned char *out) const;

  const unsigned char *data;
  size_t size, pos = 0;
  uint64_t bits = 0;  // the next bits, the first in the high bit
  int nBits = 0;
  int columns;
  bool blackIs1;
  int rows = 0;
  bool ended = false;
  // Changing elements of the reference and coding lines: where the colour flips, starting
  // from white, followed by columns as a stop.
  std::vector<int> ref, cur;
};

}  // namespace pdfcore
