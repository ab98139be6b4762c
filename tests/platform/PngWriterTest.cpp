// The fast PNG encoder: files that an independent decoder (FreeImage's libpng) reads back
// pixel for pixel, in the smallest colour form the encoder promises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformImage.h"
#include "PngWriter.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// These are the IHDR fields the tests check; bit depth and colour type are single bytes widened to
// int.
struct Header {
  int width, height, bitDepth, colourType;
};

// The IHDR fields of a PNG file's bytes.
Header header(const std::string &png) {
  // This reads a big-endian 32-bit value. Each byte is taken as unsigned first, so a high bit
  // cannot sign-extend into the result.
  auto be32 = [&](size_t at) {
    return static_cast<int>((static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                            (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]));
  };
  // Eight signature bytes and a 4-byte length put the chunk type at 12, width at 16, height at 20,
  // depth at 24 and colour type at 25. The signature plus the whole 25-byte IHDR chunk comes to 33
  // bytes.
  EXPECT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  return {be32(16), be32(20), static_cast<unsigned char>(png[24]), static_cast<unsigned char>(png[25])};
}

// A raster of repeated, varied and flat rows: rows 0-2 alike, then a gradient, then noise.
platform::RgbImage mixedRgb(int w, int h, bool grey) {
  platform::RgbImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h * 3);
  // The fixed seed gives every run the same noise.
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t *p = image.row(y) + 3 * x;
      seed = seed * 1103515245u + 12345u;
      const uint8_t noise = static_cast<uint8_t>(seed >> 16);
      // With h = 11, rows 0-2 hold 200, rows 3-4 hold x*7+y wrapping at 256, and rows 5-10 hold
      // noise.
      const uint8_t v = y < 3 ? 200 : y < h / 2 ? static_cast<uint8_t>(x * 7 + y) : noise;
      p[0] = v;
      // Grey rasters have three equal channels, which is what lets the test expect colour type 0.
      p[1] = grey ? v : static_cast<uint8_t>(v ^ 0x55);
      p[2] = grey ? v : static_cast<uint8_t>(255 - v);
    }
  }
  return image;
}

TEST(PngWriter, RgbAndGreyRastersReadBackExactly) {
  TempDir dir;
  struct Case {
    int w, h;
    bool grey;
    int colourType;  // 2 RGB, 0 grey
  } cases[] = {{1, 1, false, 2}, {1, 7, true, 0}, {37, 11, false, 2}, {37, 11, true, 0}, {300, 40, false, 2},
                 {800, 300, false, 2}};  // noise past one IDAT chunk
  for (const Case &c : cases) {
    const platform::RgbImage image = mixedRgb(c.w, c.h, c.grey);
    std::string png;
    // The 3 is bytes per pixel. The header of the encoded bytes is checked before the file round
    // trip.
    ASSERT_TRUE(platform::encodePng(image.pixels.data(), c.w, c.h, 3, 0, png));
    const Header h = header(png);
    EXPECT_EQ(h.width, c.w);
    EXPECT_EQ(h.height, c.h);
    EXPECT_EQ(h.bitDepth, 8);
    EXPECT_EQ(h.colourType, c.colourType) << c.w << "x" << c.h;
    const std::string path = dir.file("rgb.png");
    // The file is written through writeImage and decoded by readImage. A pixel match therefore
    // checks the bytes on disk.
    ASSERT_TRUE(platform::writeImage(image, path, platform::ImageFormat::Png, 0, 80, true));
    const platform::RgbImage back = platform::readImage(path);
    ASSERT_EQ(back.width, c.w);
    ASSERT_EQ(back.height, c.h);
    EXPECT_EQ(back.pixels, image.pixels) << c.w << "x" << c.h << (c.grey ? " grey" : "");
  }
}

TEST(PngWriter, RgbaKeepsItsAlphaOnlyWhereItShowsAndRecordsTheResolution) {
  TempDir dir;
  struct Case {
    bool grey, opaque;
    int colourType;  // 6 RGBA, 2 RGB, 0 grey
  } cases[] = {{true, false, 6}, {false, false, 6}, {false, true, 2}, {true, true, 0}};
  for (const Case &c : cases) {
    platform::RgbaImage image;
    image.width = 29;
    image.height = 9;
    for (int i = 0; i < 29 * 9; ++i) {
      const uint8_t v = static_cast<uint8_t>(i * 13);
      // Every third pixel is fully transparent and the others vary, e.g. i = 4 gives 251.
      const uint8_t a = c.opaque ? 255 : static_cast<uint8_t>(i % 3 == 0 ? 0 : 255 - i % 200);
      image.pixels.insert(image.pixels.end(), {v, c.grey ? v : static_cast<uint8_t>(v + 1), v, a});
    }
    std::string png;
    ASSERT_TRUE(platform::encodePng(image.pixels.data(), 29, 9, 4, 0, png));
    EXPECT_EQ(header(png).colourType, c.colourType);
    const std::string path = dir.file("rgba.png");
    ASSERT_TRUE(platform::writePng(image, path, true));
    const platform::RgbaImage back = platform::readImageRgba(path);
    ASSERT_EQ(back.width, 29);
    ASSERT_EQ(back.height, 9);
    // Opaque cases compare equal too, so dropped alpha reads back as 255.
    EXPECT_EQ(back.pixels, image.pixels) << "colour type " << c.colourType;
  }

  const platform::RgbImage rgb = mixedRgb(5, 5, false);
  const std::string withDpi = dir.file("dpi.png");
  ASSERT_TRUE(platform::writeImage(rgb, withDpi, platform::ImageFormat::Png, 150, 80, true));
  // The 150 dpi passed to writeImage is read back from the file.
  EXPECT_EQ(platform::readImageDpi(withDpi), 150);
}

TEST(PngWriter, PalettesUseTheFewestBitsAndReadBackExactly) {
  TempDir dir;
  struct Case {
    int colours, bitDepth;
  } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  // At depths 1, 2 and 4 a row is 23, 46 and 92 bits, none of them a multiple of 8.
  const int w = 23, h = 6;  // rows end inside a byte at every depth
  for (const Case &c : cases) {
    std::vector<platform::PngColour> palette;
    for (int i = 0; i < c.colours; ++i)
      palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < indices.size(); ++i)
      indices[i] = static_cast<uint8_t>(i < static_cast<size_t>(2 * w) ? 0 : (i * 5) % c.colours);
    std::string png;
    ASSERT_TRUE(platform::encodeIndexedPng(indices.data(), w, h, palette, png));
    const Header head = header(png);
    EXPECT_EQ(head.colourType, 3);
    EXPECT_EQ(head.bitDepth, c.bitDepth) << c.colours << " colours";
    const std::string path = dir.file("indexed.png");
    ASSERT_TRUE(platform::writeBytes(png, path));
    const platform::RgbImage back = platform::readImage(path);
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    for (size_t i = 0; i < indices.size(); ++i) {
      const platform::PngColour &want = palette[indices[i]];
      const uint8_t *got = back.pixels.data() + 3 * i;
      ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b)
          << c.colours << " colours, pixel " << i;
    }
  }
}

TEST(PngWriter, UnusableInputWritesNothing) {
  TempDir dir;
  const uint8_t pixel[4] = {1, 2, 3, 4};
  std::string png = "stale";
  // A failed encode leaves the output empty, as the "stale" start shows.
  EXPECT_FALSE(platform::encodePng(nullptr, 1, 1, 3, 0, png));
  EXPECT_TRUE(png.empty());
  // A zero width, a negative height and 2 bytes per pixel are each refused.
  EXPECT_FALSE(platform::encodePng(pixel, 0, 1, 3, 0, png));
  EXPECT_FALSE(platform::encodePng(pixel, 1, -1, 4, 0, png));
  EXPECT_FALSE(platform::encodePng(pixel, 1, 1, 2, 0, png));
  EXPECT_FALSE(platform::encodeIndexedPng(pixel, 1, 1, {}, png));
  // An empty palette and one of 257 colours are both refused.
  EXPECT_FALSE(platform::encodeIndexedPng(pixel, 1, 1, std::vector<platform::PngColour>(257), png));

  platform::RgbImage short_;
  short_.width = 4;
  short_.height = 4;
  // A 4x4 RGB raster needs 48 bytes.
  short_.pixels.resize(10);  // fewer bytes than the size says
  EXPECT_FALSE(platform::writeImage(short_, dir.file("a.png"), platform::ImageFormat::Png, 0, 80, true));
  const platform::RgbImage fine = mixedRgb(2, 2, false);
  // A path into a folder that does not exist makes both writers fail.
  EXPECT_FALSE(platform::writeImage(fine, dir.file("missing/b.png"), platform::ImageFormat::Png, 0, 80, true));
  EXPECT_FALSE(platform::writeBytes("x", dir.file("missing/c.png")));
}

}  // namespace
