// Raster images: encoding, decoding and cropping (FreeImage behind a small interface).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class ImageFormat { Jpeg, Tiff, Png };

// An 8-bit RGB raster, rows top-down, three bytes a pixel, red first, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t *row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t *row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
};

// An 8-bit RGBA raster, rows top-down, four bytes a pixel (red, green, blue, alpha), alpha
// not premultiplied, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t *row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 4; }
  const uint8_t *row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

// The file of the image in the given format; dpi > 0 records the resolution in the
// file, jpegQuality (1-100) is used for JPEG only, fastPng trades PNG size for speed.
// False, with out empty, when the image cannot be encoded.
bool encodeImage(const RgbImage &image, ImageFormat format, int dpi, int jpegQuality, bool fastPng,
                 std::string &out);

// encodeImage written to path with every write checked (platform::writeBytes). Returns
// false when nothing could be written.
bool writeImage(const RgbImage &image, const std::string &path, ImageFormat format, int dpi = 0,
                int jpegQuality = 80, bool fastPng = false);

// Writes the image as PNG with its alpha channel (fast: larger file, less time); false
// when nothing could be written.
bool writePng(const RgbaImage &image, const std::string &path, bool fast = false);

// Reads any format FreeImage knows (PNM, PNG, JPEG, TIFF...) as 8-bit RGB; empty on failure.
RgbImage readImage(const std::string &path);

// Reads an image file as 8-bit RGBA (opaque where the file has no alpha); empty on failure.
RgbaImage readImageRgba(const std::string &path);

// The resolution recorded in an image file (rounded dots per inch), 0 when none or unreadable.
int readImageDpi(const std::string &path);

// The rectangle of the image that lies inside it (clipped); empty when nothing remains.
RgbImage cropImage(const RgbImage &image, int x, int y, int width, int height);

}  // namespace platform
