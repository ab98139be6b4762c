// Fast PNG encoding of 8-bit rasters (zlib), for the pictures and backgrounds that
// conversions write by the hundred.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CheckedFile.h"

namespace platform {

// The PNG file of a raster of `channels` 3 (RGB) or 4 (RGBA, straight alpha) bytes a
// pixel, rows top-down without padding; dpi > 0 records the resolution. It is written
// in the smallest form that keeps every pixel: RGBA only when some pixel is not opaque,
// grey when all pixels are grey. False, with `out` empty, when the size or channel
// count is unusable.
bool encodePng(const uint8_t *pixels, int width, int height, int channels, int dpi, std::string &out);

struct PngColour {
  uint8_t r, g, b;
};

// The PNG file of a palette image: one byte a pixel, an index into `palette` (1 to
// 256 colours), written with the fewest bits a pixel the palette allows (1, 2, 4 or 8).
// An index past the palette is the caller's fault and gives an invalid picture.
bool encodeIndexedPng(const uint8_t *indices, int width, int height, const std::vector<PngColour> &palette,
                      std::string &out);

// encodePng into a file; false when nothing usable was written (a partial file is removed).
bool writePngFile(const uint8_t *pixels, int width, int height, int channels, int dpi, const std::string &path);


}  // namespace platform
