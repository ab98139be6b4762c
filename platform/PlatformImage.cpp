/*
 * Converts the RGB and RGBA rasters to and from image files through FreeImage, which is loaded on
 * first use with dlopen; fast PNG output goes to PngWriter instead. Encoding copies pixels into a
 * FreeImage bitmap (toDib), encodes it in memory (saveToMemory) and hands the bytes to writeBytes.
 * Decoding loads a bitmap (loadDib), converts it to 24 or 32 bits and copies the rows back
 * top-down. Each FreeImage path asks freeImage() first, so a missing library gives false or an
 * empty image. cropImage works on the raster alone.
 */
#include "PlatformImage.h"

#include <FreeImage.h>
#include <dlfcn.h>

#include "PngWriter.h"

#include <cmath>
#include <cstring>

namespace platform {

namespace {

// FreeImage and the many codec libraries it pulls in are loaded when an image is first
// encoded or decoded by it, not at start: most conversions never need them.
struct FreeImageLibrary {
// Each function is named once here and expanded twice, once to declare a typed pointer and once to
// resolve it, so a name added to the list gets both.
#define QUORBEL_FREEIMAGE_FUNCTIONS(X)                                                                  \
  X(Allocate) X(Unload) X(GetScanLine) X(OpenMemory) X(SaveToMemory) X(AcquireMemory) X(CloseMemory)   \
  X(Load) X(SetDotsPerMeterX) X(SetDotsPerMeterY)                                                       \
  X(GetDotsPerMeterX) X(GetFileType) X(GetFIFFromFilename) X(FIFSupportsReading) X(ConvertTo24Bits)     \
  X(ConvertTo32Bits) X(GetWidth) X(GetHeight)
#define QUORBEL_FREEIMAGE_POINTER(name) decltype(&FreeImage_##name) name = nullptr;
  QUORBEL_FREEIMAGE_FUNCTIONS(QUORBEL_FREEIMAGE_POINTER)
  bool ok = false;

  FreeImageLibrary() {
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than at a
    // later call; RTLD_LOCAL keeps its symbols out of the global scope.
    void *handle = dlopen("libfreeimage.so.3", RTLD_NOW | RTLD_LOCAL);
#ifdef QUORBEL_FREEIMAGE_LIBRARY
    if (!handle) handle = dlopen(QUORBEL_FREEIMAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle) return;
    // ok starts true and is and-ed with each resolved pointer, so one missing symbol leaves ok
    // false and the whole library unused.
    ok = true;
#define QUORBEL_FREEIMAGE_RESOLVE(name)                                                         \
  name = reinterpret_cast<decltype(name)>(dlsym(handle, "FreeImage_" #name));                 \
  ok = ok && name;
    QUORBEL_FREEIMAGE_FUNCTIONS(QUORBEL_FREEIMAGE_RESOLVE)
  }
};

// The library, or null when it cannot be loaded. Loaded once, on any thread.
const FreeImageLibrary *freeImage() {
  // A function-local static is built once, even when threads race, and a failed load is not tried
  // again.
  static const FreeImageLibrary library;
  return library.ok ? &library : nullptr;
}

struct DibDeleter {
  void operator()(FIBITMAP *dib) const { freeImage()->Unload(dib); }
};
using Dib = std::unique_ptr<FIBITMAP, DibDeleter>;

// The image as a FreeImage bitmap of 24 (RGB) or 32 (RGBA) bits.
template <class Image, int Channels>
Dib imageToDib(const Image &image) {
  // The pixel buffer must hold width * height * Channels bytes; a 2x3 RGB image needs 18.
  if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * Channels)
    return nullptr;
  const FreeImageLibrary *fi = freeImage();
  if (!fi) return nullptr;
  // RGBA masks give a 32-bit bitmap its channel layout; the 24-bit case passes zero masks.
  Dib dib(Channels == 4 ? fi->Allocate(image.width, image.height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                       FI_RGBA_BLUE_MASK)
                        : fi->Allocate(image.width, image.height, 24, 0, 0, 0));
  if (!dib) return nullptr;
  for (int y = 0; y < image.height; ++y) {
    // FreeImage stores rows bottom-up, pixels in BGR order on little-endian machines.
    BYTE *dst = fi->GetScanLine(dib.get(), image.height - 1 - y);
    const uint8_t *src = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      dst[FI_RGBA_RED] = src[0];
      dst[FI_RGBA_GREEN] = src[1];
      dst[FI_RGBA_BLUE] = src[2];
      if (Channels == 4) dst[FI_RGBA_ALPHA] = src[3];
      // Each scanline is written from its own start, so any padding FreeImage adds at a row's end
      // is never touched.
      dst += Channels;
      src += Channels;
    }
  }
  return dib;
}

Dib toDib(const RgbImage &image) { return imageToDib<RgbImage, 3>(image); }

Dib toDib(const RgbaImage &image) { return imageToDib<RgbaImage, 4>(image); }

}  // namespace

namespace {

// FreeImage's own file output does not check its writes: the file is encoded in memory
// and written with every step checked.
bool saveToMemory(FREE_IMAGE_FORMAT fif, FIBITMAP *dib, int flags, std::string &out) {
  out.clear();
  const FreeImageLibrary *fi = freeImage();
  if (!fi || !dib) return false;
  FIMEMORY *memory = fi->OpenMemory(nullptr, 0);
  if (!memory) return false;
  // The encoded bytes belong to the memory stream, so they are copied into out before CloseMemory;
  // failed encoding or zero bytes leave out empty and return false.
  bool ok = fi->SaveToMemory(fif, dib, memory, flags) != 0;
  BYTE *data = nullptr;
  DWORD size = 0;
  if (ok && fi->AcquireMemory(memory, &data, &size) && data && size > 0)
    out.assign(reinterpret_cast<const char *>(data), size);
  else
    ok = false;
  fi->CloseMemory(memory);
  return ok;
}

}  // namespace

bool writePng(const RgbaImage &image, const std::string &path, bool fast) {
  // The fast path writes PngWriter's output without a resolution; the other path uses FreeImage's
  // default PNG settings.
  if (fast) {
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    return writePngFile(image.pixels.data(), image.width, image.height, 4, 0, path);
  }
  Dib dib = toDib(image);
  std::string bytes;
  return dib && saveToMemory(FIF_PNG, dib.get(), PNG_DEFAULT, bytes) && writeBytes(bytes, path);
}

bool encodeImage(const RgbImage &image, ImageFormat format, int dpi, int jpegQuality, bool fastPng,
                 std::string &out) {
  out.clear();
  // Fast PNG skips FreeImage entirely, so it works even when the library cannot be loaded.
  if (format == ImageFormat::Png && fastPng) {
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 3) return false;
    return encodePng(image.pixels.data(), image.width, image.height, 3, dpi, out);
  }
  Dib dib = toDib(image);
  if (!dib) return false;
  if (dpi > 0) {
    // Dots per metre from dots per inch: 300 / 0.0254 = 11811.02, rounded to 11811.
    const unsigned dpm = static_cast<unsigned>(std::lround(dpi / 0.0254));
    freeImage()->SetDotsPerMeterX(dib.get(), dpm);
    freeImage()->SetDotsPerMeterY(dib.get(), dpm);
  }
  FREE_IMAGE_FORMAT fif = FIF_PNG;
  int flags = fastPng ? PNG_Z_BEST_SPEED : PNG_DEFAULT;
  switch (format) {
    case ImageFormat::Jpeg:
      fif = FIF_JPEG;
      // For JPEG the FreeImage flags carry the quality; anything outside 1 to 100 becomes 80.
      flags = (jpegQuality >= 1 && jpegQuality <= 100) ? jpegQuality : 80;
      break;
    case ImageFormat::Tiff:
      fif = FIF_TIFF;
      flags = TIFF_DEFAULT;
      break;
    case ImageFormat::Png:
      break;
  }
  return saveToMemory(fif, dib.get(), flags, out);
}

bool writeImage(const RgbImage &image, const std::string &path, ImageFormat format, int dpi, int jpegQuality,
                bool fastPng) {
  std::string bytes;
  return encodeImage(image, format, dpi, jpegQuality, fastPng, bytes) && writeBytes(bytes, path);
}

static Dib loadDib(const std::string &path) {
  const FreeImageLibrary *fi = freeImage();
  if (!fi) return nullptr;
  // The format is read from the file's content first, and only from its extension when the content
  // is not recognised.
  FREE_IMAGE_FORMAT fif = fi->GetFileType(path.c_str(), 0);
  if (fif == FIF_UNKNOWN) fif = fi->GetFIFFromFilename(path.c_str());
  if (fif == FIF_UNKNOWN || !fi->FIFSupportsReading(fif)) return nullptr;
  return Dib(fi->Load(fif, path.c_str(), 0));
}

namespace {

// The file's pixels, top row first, as RGB (3 channels) or RGBA (4).
template <class Image, int Channels>
Image readPixels(const std::string &path) {
  Image out;
  Dib loaded = loadDib(path);
  if (!loaded) return out;
  const FreeImageLibrary *fi = freeImage();
  // The conversion makes a new bitmap; both it and the loaded one are freed by their Dib on
  // return.
  Dib converted(Channels == 4 ? fi->ConvertTo32Bits(loaded.get()) : fi->ConvertTo24Bits(loaded.get()));
  if (!converted) return out;
  out.width = static_cast<int>(fi->GetWidth(converted.get()));
  out.height = static_cast<int>(fi->GetHeight(converted.get()));
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * Channels);
  for (int y = 0; y < out.height; ++y) {
    // Scanlines are read bottom-up to give a top-down raster, the reverse of imageToDib.
    const BYTE *src = fi->GetScanLine(converted.get(), out.height - 1 - y);
    uint8_t *dst = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      dst[0] = src[FI_RGBA_RED];
      dst[1] = src[FI_RGBA_GREEN];
      dst[2] = src[FI_RGBA_BLUE];
      if (Channels == 4) dst[3] = src[FI_RGBA_ALPHA];
      dst += Channels;
      src += Channels;
    }
  }
  return out;
}

}  // namespace

RgbImage readImage(const std::string &path) { return readPixels<RgbImage, 3>(path); }

RgbaImage readImageRgba(const std::string &path) { return readPixels<RgbaImage, 4>(path); }

int readImageDpi(const std::string &path) {
  Dib dib = loadDib(path);
  if (!dib) return 0;
  const unsigned dpm = freeImage()->GetDotsPerMeterX(dib.get());
  // 11811 dots per metre gives 11811 * 0.0254 = 299.9994, rounded to 300; a file with no
  // resolution reads as 0.
  return static_cast<int>(std::lround(dpm * 0.0254));
}

RgbImage cropImage(const RgbImage &image, int x, int y, int width, int height) {
  RgbImage out;
  // The rectangle is clipped to the image in long, so x + width cannot overflow int; x = -5, width
  // = 20 on a 10-wide image gives columns 0 to 10.
  const long x0 = std::max<long>(x, 0), y0 = std::max<long>(y, 0);
  const long x1 = std::min<long>(static_cast<long>(x) + width, image.width);
  const long y1 = std::min<long>(static_cast<long>(y) + height, image.height);
  if (x1 <= x0 || y1 <= y0) return out;
  out.width = static_cast<int>(x1 - x0);
  out.height = static_cast<int>(y1 - y0);
  // Rows appended one by one: no clearing of storage that is written at once.
  const size_t rowBytes = static_cast<size_t>(out.width) * 3;
  // Reserving once and appending rows leaves a single allocation and no zero-filling before the
  // copy.
  out.pixels.reserve(rowBytes * out.height);
  for (int r = 0; r < out.height; ++r) {
    const uint8_t *from = image.row(static_cast<int>(y0) + r) + x0 * 3;
    out.pixels.insert(out.pixels.end(), from, from + rowBytes);
  }
  return out;
}

}  // namespace platform
