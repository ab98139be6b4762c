// A fast PNG encoder: each row filtered with "up" when it repeats the row above and
// with "sub" otherwise (none for palette images), deflated by zlib's run-length
// strategy. Pages and pictures cut from pages are mostly flat colour, which this
// keeps small at a fraction of the time of full filter selection.
#include "PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr int kFilterNone = 0;
constexpr int kFilterSub = 1;
constexpr int kFilterUp = 2;
// Compressed bytes gathered before an IDAT chunk is written.
constexpr size_t kChunkSize = 256 * 1024;

void put32(std::string &out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void putChunk(std::string &out, const char type[4], const unsigned char *data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  const size_t typeAt = out.size();
  out.append(type, 4);
  if (size) out.append(reinterpret_cast<const char *>(data), size);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                          reinterpret_cast<const Bytef *>(out.data() + typeAt), static_cast<uInt>(size + 4));
  put32(out, static_cast<uint32_t>(crc));
}

struct DeflateEnd {
  void operator()(z_stream *z) const {
    deflateEnd(z);
    delete z;
  }
};

// The image data of one PNG: rows of `rowBytes` bytes given by `row(y)`, filtered per
// row ("up" when `sameAsAbove(y)`, else "sub" over `filterStep` bytes, or none when
// filterStep is 0) and deflated into IDAT chunks.
template <class Same, class RowSource>
bool writeImageData(std::string &out, int height, size_t rowBytes, size_t filterStep, Same sameAsAbove,
                    RowSource row) {
  std::unique_ptr<z_stream, DeflateEnd> z(new z_stream());
  if (deflateInit2(z.get(), 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
    delete z.release();  // not initialised: nothing to end
    return false;
  }
  std::vector<unsigned char> filtered(rowBytes + 1);
  bool zeros = false;  // the buffer holds a row of zeros after its filter byte
  std::vector<unsigned char> compressed(kChunkSize);
  z->next_out = compressed.data();
  z->avail_out = static_cast<uInt>(compressed.size());
  const auto flushOut = [&](bool all) {
    const size_t used = compressed.size() - z->avail_out;
    if (used == 0 || (!all && z->avail_out != 0)) return;
    putChunk(out, "IDAT", compressed.data(), used);
    z->next_out = compressed.data();
    z->avail_out = static_cast<uInt>(compressed.size());
  };
  for (int y = 0; y < height; ++y) {
    if (y > 0 && sameAsAbove(y)) {
      filtered[0] = kFilterUp;
      if (!zeros) std::memset(filtered.data() + 1, 0, rowBytes);
      zeros = true;
    } else {
      zeros = false;
      const uint8_t *raw = row(y);
      unsigned char *f = filtered.data() + 1;
      if (filterStep == 0) {
        filtered[0] = kFilterNone;
        std::memcpy(f, raw, rowBytes);
      } else {
        filtered[0] = kFilterSub;
        const size_t step = std::min(filterStep, rowBytes);
        std::memcpy(f, raw, step);
        for (size_t i = step; i < rowBytes; ++i) f[i] = static_cast<unsigned char>(raw[i] - raw[i - step]);
      }
    }
    z->next_in = filtered.data();
    z->avail_in = static_cast<uInt>(filtered.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      const int status = deflate(z.get(), flush);
      if (status == Z_STREAM_ERROR) return false;
      flushOut(false);
      if (flush == Z_FINISH ? status == Z_STREAM_END : z->avail_in == 0 && z->avail_out != 0) break;
    }
  }
  flushOut(true);
  return true;
}

void putBigEndian(unsigned char *at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v >> 24);
  at[1] = static_cast<unsigned char>(v >> 16);
  at[2] = static_cast<unsigned char>(v >> 8);
  at[3] = static_cast<unsigned char>(v);
}

// Signature, IHDR and, for dpi > 0, pHYs.
void writeHead(std::string &out, int width, int height, int bitDepth, int colourType, int dpi) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.append(reinterpret_cast<const char *>(kSignature), 8);
  unsigned char header[13] = {};
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header + 4, static_cast<uint32_t>(height));
  header[8] = static_cast<unsigned char>(bitDepth);
  header[9] = static_cast<unsigned char>(colourType);
  // header[10..12]: deflate, adaptive filtering, no interlace
  putChunk(out, "IHDR", header, sizeof header);
  if (dpi <= 0) return;
  const long dpm = std::lround(dpi / 0.0254);
  if (dpm <= 0 || dpm > 0x7fffffffL) return;
  unsigned char phys[9];
  putBigEndian(phys, static_cast<uint32_t>(dpm));
  putBigEndian(phys + 4, static_cast<uint32_t>(dpm));
  phys[8] = 1;  // per metre
  putChunk(out, "pHYs", phys, sizeof phys);
}

// Whether every pixel of `step` bytes has equal red, green and blue.
bool isGrey(const uint8_t *pixels, size_t count, size_t step) {
  for (size_t i = 0; i < count; ++i, pixels += step)
    if (pixels[0] != pixels[1] || pixels[1] != pixels[2]) return false;
  return true;
}

bool isOpaque(const uint8_t *rgba, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (rgba[4 * i + 3] != 255) return false;
  return true;
}

}  // namespace

bool encodePng(const uint8_t *pixels, int width, int height, int channels, int dpi, std::string &out) {
  out.clear();
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  // A row, its filter byte included, must fit zlib's 32-bit counts.
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  if (rowBytes + 1 > 0x7fffffffu) return false;
  const size_t count = static_cast<size_t>(width) * height;
  const size_t step = static_cast<size_t>(channels);
  const auto same = [&](int y) {
    const uint8_t *p = pixels + static_cast<size_t>(y) * rowBytes;
    return std::memcmp(p, p - rowBytes, rowBytes) == 0;
  };
  const auto direct = [&](int y) { return pixels + static_cast<size_t>(y) * rowBytes; };
  // The smallest form that keeps every pixel: RGBA only when something is not
  // opaque, grey when red, green and blue agree everywhere.
  bool ok;
  if (channels == 4 && !isOpaque(pixels, count)) {
    writeHead(out, width, height, 8, 6, dpi);
    ok = writeImageData(out, height, rowBytes, 4, same, direct);
  } else if (isGrey(pixels, count, step)) {
    writeHead(out, width, height, 8, 0, dpi);
    std::vector<uint8_t> grey(static_cast<size_t>(width));
    ok = writeImageData(out, height, grey.size(), 1, same, [&](int y) {
      const uint8_t *p = direct(y);
      for (size_t x = 0; x < grey.size(); ++x) grey[x] = p[step * x];
      return static_cast<const uint8_t *>(grey.data());
    });
  } else if (channels == 3) {
    writeHead(out, width, height, 8, 2, dpi);
    ok = writeImageData(out, height, rowBytes, 3, same, direct);
  } else {
    writeHead(out, width, height, 8, 2, dpi);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
    ok = writeImageData(out, height, rgb.size(), 3, same, [&](int y) {
      const uint8_t *p = direct(y);
      for (size_t x = 0; x < static_cast<size_t>(width); ++x) std::memcpy(&rgb[3 * x], p + 4 * x, 3);
      return static_cast<const uint8_t *>(rgb.data());
    });
  }
  if (!ok) {
    out.clear();
    return false;
  }
  putChunk(out, "IEND", nullptr, 0);
  return true;
}

bool encodeIndexedPng(const uint8_t *indices, int width, int height, const std::vector<PngColour> &palette,
                      std::string &out) {
  out.clear();
  if (!indices || width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return false;
  if (static_cast<size_t>(width) + 1 > 0x7fffffffu) return false;
  const int bits = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  const size_t perByte = static_cast<size_t>(8 / bits);
  const size_t rowBytes = (static_cast<size_t>(width) + perByte - 1) / perByte;
  const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
  writeHead(out, width, height, bits, 3, 0);
  std::string entries;
  for (const PngColour &c : palette) {
    entries.push_back(static_cast<char>(c.r));
    entries.push_back(static_cast<char>(c.g));
    entries.push_back(static_cast<char>(c.b));
  }
  putChunk(out, "PLTE", reinterpret_cast<const unsigned char *>(entries.data()), entries.size());
  std::vector<uint8_t> packed(rowBytes);
  const size_t w = static_cast<size_t>(width);
  const auto same = [&](int y) {
    const uint8_t *p = indices + static_cast<size_t>(y) * w;
    return std::memcmp(p, p - w, w) == 0;
  };
  const bool ok = writeImageData(out, height, rowBytes, 0, same, [&](int y) {
    const uint8_t *p = indices + static_cast<size_t>(y) * w;
    if (bits == 8) return p;
    size_t x = 0;
    for (size_t b = 0; b < rowBytes; ++b) {
      unsigned v = 0;
      for (size_t k = 0; k < perByte; ++k, ++x) v = (v << bits) | (x < w ? p[x] & mask : 0u);
      packed[b] = static_cast<uint8_t>(v);
    }
    return static_cast<const uint8_t *>(packed.data());
  });
  if (!ok) return out.clear(), false;
  putChunk(out, "IEND", nullptr, 0);
  return true;
}

bool writePngFile(const uint8_t *pixels, int width, int height, int channels, int dpi, const std::string &path) {
  std::string bytes;
  if (!encodePng(pixels, width, height, channels, dpi, bytes)) return false;
  return writeBytes(bytes, path);
}

}  // namespace platform
