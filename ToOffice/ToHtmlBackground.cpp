// Page backgrounds of the HTML site: the straight-line paths of each page drawn
// on white at 4/3 scale (points to CSS pixels) and saved as PNG, but for the lines
// the page file draws itself.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FSStringFunctions.h"
#include "PngWriter.h"
#include "ToHtml.h"
#include "ZQPdf.h"

namespace {

// Largest background made: a side of at most 32767 pixels and at most 64 Mi
// pixels in all (192 MiB of RGB); larger pages get no background.
constexpr double kMaxSide = 32767;
constexpr double kMaxPixels = 64.0 * 1024 * 1024;
// Coordinates are clamped to this range before they are turned into integers.
constexpr double kCoordLimit = 1e7;

double clampCoord(double v) {
  if (std::isnan(v)) return 0;
  return std::max(-kCoordLimit, std::min(kCoordLimit, v));
}

struct Point {
  double x, y;
};

struct Colour {
  uint8_t r, g, b;
  bool operator==(const Colour &o) const { return r == o.r && g == o.g && b == o.b; }
};

uint8_t component(int value) { return static_cast<uint8_t>(std::max(0, std::min(255, value))); }

// A page background on white. Pages draw in few colours, so pixels are palette
// indices (one byte) and the PNG is written with the fewest bits a pixel; past 256
// colours the drawing goes on in RGB.
class Background {
public:
  Background(int w, int h) : width(w), height(h), indices(static_cast<size_t>(w) * h, 0), palette{{255, 255, 255}} {}

  // Pixels [x0, x1) of the row in the colour.
  void span(int row, int x0, int x1, Colour colour) {
    if (x1 <= x0) return;
    if (rgb.empty()) {
      const uint8_t i = index(colour);
      if (rgb.empty()) {
        std::memset(indices.data() + static_cast<size_t>(row) * width + x0, i, static_cast<size_t>(x1 - x0));
        return;
      }
    }
    uint8_t *line = rgb.row(row);
    for (int x = x0; x < x1; ++x) {
      line[x * 3] = colour.r;
      line[x * 3 + 1] = colour.g;
      line[x * 3 + 2] = colour.b;
    }
  }

  // Writes the PNG file where nothing exists yet; the failure is noted when it cannot be
  // made, or the name is taken.
  bool save(const std::string &path) {
    std::string bytes;
    bool encoded;
    if (!rgb.empty()) {
      encoded = platform::encodeImage(rgb, platform::ImageFormat::Png, 0, 80, true, bytes);
    } else {
      std::vector<platform::PngColour> entries;
      for (const Colour &c : palette) entries.push_back({c.r, c.g, c.b});
      encoded = platform::encodeIndexedPng(indices.data(), width, height, entries, bytes);
    }
    if (!encoded) {
      platform::noteWriteFailure(path, "its page background could not be made");
      return false;
    }
    switch (platform::writeNewFile(bytes, path)) {
      case platform::NewFileResult::Written:
        return true;
      case platform::NewFileResult::NameTaken:
        platform::noteWriteFailure(path, EEXIST);
        return false;
      case platform::NewFileResult::Failed:
        return false;
    }
    return false;
  }

  const int width, height;

private:
  // The index of the colour, added to the palette when new; a colour past 256 moves
  // the drawing to RGB (the result is then unused).
  uint8_t index(Colour colour) {
    if (palette[last] == colour) return last;
    for (size_t i = 0; i < palette.size(); ++i) {
      if (palette[i] == colour) return last = static_cast<uint8_t>(i);
    }
    if (palette.size() < 256) {
      palette.push_back(colour);
      return last = static_cast<uint8_t>(palette.size() - 1);
    }
    toRgb();
    return 0;
  }

  void toRgb() {
    rgb.width = width;
    rgb.height = height;
    rgb.pixels.resize(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
      const Colour &c = palette[indices[i]];
      rgb.pixels[i * 3] = c.r;
      rgb.pixels[i * 3 + 1] = c.g;
      rgb.pixels[i * 3 + 2] = c.b;
    }
    indices = {};
  }

  std::vector<uint8_t> indices;
  std::vector<Colour> palette;
  uint8_t last = 0;
  platform::RgbImage rgb;  // in use once the palette is full
};

// Fills the polygon (closed from its last point to its first) with the nonzero
// winding rule, sampling every pixel at its centre.
void fillPolygon(Background &image, const std::vector<Point> &points, Colour colour) {
  if (points.size() < 3) return;
  double minY = points[0].y, maxY = points[0].y;
  for (const Point &p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int firstRow = std::max(0, static_cast<int>(std::floor(minY)));
  const int lastRow = std::min(image.height - 1, static_cast<int>(std::ceil(maxY)));
  struct Crossing {
    double x;
    int winding;
  };
  std::vector<Crossing> crossings;
  for (int row = firstRow; row <= lastRow; ++row) {
    const double sy = row + 0.5;
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point &a = points[i];
      const Point &b = points[(i + 1) % points.size()];
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
      if (sy < y0 || sy >= y1) continue;
      const double x = a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    if (crossings.size() < 2) continue;
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing &l, const Crossing &r) { return l.x < r.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].winding;
      if (winding == 0) continue;
      // Pixels whose centre lies in [x0, x1).
      const double x0 = std::max(0.0, std::ceil(crossings[i].x - 0.5));
      const double x1 = std::min(static_cast<double>(image.width), std::ceil(crossings[i + 1].x - 0.5));
      image.span(row, static_cast<int>(x0), static_cast<int>(x1), colour);
    }
  }
}

// A straight line of the given width (pixels) with butt ends.
void strokeLine(Background &image, Point a, Point b, double width, Colour colour) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
  fillPolygon(image, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
              colour);
}

// Point to pixel for fills: the value times 4/3, truncated.
double fillPixel(double points) { return std::trunc(clampCoord(points) * 4.0 / 3.0); }
// Point to pixel for strokes: times 4/3, kept whole so that a line covers the pixels
// its width spans around its true place (sampled at their centres, as fills are).
double strokePixel(double points) { return clampCoord(points) * 4.0 / 3.0; }

// Lines across and upright the page file draws (htmlDrawsAxisLines) are left out; the others
// are drawn solid, whatever their style.
void drawPath(Background &image, const ZQPdfGraphicPath &path, bool axisLinesDrawn) {
  if (path.kind >= 2 && path.kind <= 7) {
    std::vector<Point> outline;
    for (const ZQPdfPathSegment &segment : path.segments) {
      if (segment.kind != ZQPdfPathSegment::kLine) continue;
      outline.push_back({fillPixel(segment.x0), fillPixel(segment.y0)});
      outline.push_back({fillPixel(segment.x1), fillPixel(segment.y1)});
    }
    fillPolygon(image, outline, {component(path.red), component(path.green), component(path.blue)});
  } else if (path.kind == 0 || path.kind == 1) {
    // A width of zero or less is the thinnest line the raster shows.
    double width = path.lineWidth;
    if (!(width >= 1)) width = 1;
    width = std::min(width, 2 * kMaxSide);
    for (const ZQPdfPathSegment &segment : path.segments) {
      if (segment.kind != ZQPdfPathSegment::kLine) continue;
      if (axisLinesDrawn && htmlAxisLine(path, segment)) continue;
      strokeLine(image, {strokePixel(segment.x0), strokePixel(segment.y0)},
                 {strokePixel(segment.x1), strokePixel(segment.y1)}, width,
                 {component(segment.red), component(segment.green), component(segment.blue)});
    }
  }
}

// The page's size at 4/3 scale; false when it is unusable.
bool pageSize(const ZQPdfPage &page, int &w, int &h) {
  const double width = std::trunc(page.width * 4.0 / 3.0);
  const double height = std::trunc(page.height * 4.0 / 3.0);
  if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels))
    return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
}

}  // namespace

bool pageHasBackground(const ZQPdfPage &page) {
  int width = 0, height = 0;
  return pageSize(page, width, height);
}

bool saveImagehtml(const platform::RgbImage &bitmap, const std::string &path) {
  if (bitmap.empty() || bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height * 3) return false;
  // Mostly white pages: the fastest compression costs little in size.
  return platform::writeImage(bitmap, path, platform::ImageFormat::Png, 0, 80, true);
}

void renderPageBackground(const ZQPdfPage &page, int pageNumber, const std::string &imagesFolder) {
  int width = 0, height = 0;
  if (!pageSize(page, width, height)) return;
  Background background(width, height);
  const bool axisLinesDrawn = htmlDrawsAxisLines(page);
  for (const ZQPdfGraphicPath &path : page.graphicPaths) drawPath(background, path, axisLinesDrawn);
  // The page file names exactly this picture: one that cannot be made fails the site.
  background.save(imagesFolder + "bg" + std::to_string(pageNumber) + ".png");
}

void renderPageBackground(const ZQPdf &model, const std::string &imagesFolder) {
  int pageNumber = 0;
  for (const ZQPdfPage *page : model.pages) {
    ++pageNumber;
    if (page) renderPageBackground(*page, pageNumber, imagesFolder);
  }
}
