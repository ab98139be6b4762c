// Synthetic capture records, a page model and a temporary folder for the picture passes.
#pragma once
#include <dirent.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "GlobalSettings.h"
#include "LayoutPictures.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "ZQPdf.h"

namespace picturetest {

// A straight segment from (x0,y0) to (x1,y1), with kind 0 and its own colour, which is black by
// default.
inline pdfcore::GfxPathSegment line(double x0, double y0, double x1, double y1, int r = 0, int g = 0, int b = 0) {
  pdfcore::GfxPathSegment s;
  s.kind = 0;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.red = r;
  s.green = g;
  s.blue = b;
  return s;
}

// A segment of kind 1 whose control values are copied into curvePoints in order. The circle below
// passes eight values: start, two controls, end.
inline pdfcore::GfxPathSegment curve(std::initializer_list<double> points) {
  pdfcore::GfxPathSegment s;
  s.kind = 1;
  std::copy(points.begin(), points.end(), s.curvePoints);
  return s;
}

// Closed polygon of straight segments.
inline std::vector<pdfcore::GfxPathSegment> polygon(std::initializer_list<std::pair<double, double>> pts) {
  // Each point is joined to the next one, and the last wraps back to the first through the modulo.
  // So n points give n segments, and the outline is always closed.
  std::vector<std::pair<double, double>> p(pts);
  std::vector<pdfcore::GfxPathSegment> out;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto &a = p[i], &b = p[(i + 1) % p.size()];
    out.push_back(line(a.first, a.second, b.first, b.second));
  }
  return out;
}

inline std::vector<pdfcore::GfxPathSegment> rect(double x, double y, double w, double h) {
  // The corners run (x,y), (x+w,y), (x+w,y+h), (x,y+h), so the bounding box is exactly x..x+w by
  // y..y+h.
  return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// The segments of a path of several subpaths.
inline std::vector<pdfcore::GfxPathSegment> concat(std::vector<pdfcore::GfxPathSegment> a,
                                                   const std::vector<pdfcore::GfxPathSegment> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Circle of four cubic curves (control points reach the bounding square).
inline std::vector<pdfcore::GfxPathSegment> circle(double cx, double cy, double r) {
  // The factor 0.5523 is the usual cubic approximation of a quarter circle. Each curve ends on an
  // extreme point, so the bounding box is cx±r by cy±r. For example, circle(0,100,20) spans
  // -20..20 by 80..120.
  const double k = 0.5523 * r;
  return {curve({cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r}),
          curve({cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy}),
          curve({cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r}),
          curve({cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy})};
}

// Every segment is put in one group, so the record reads as a single subpath.
inline pdfcore::GfxPathRecord record(int kind, std::vector<pdfcore::GfxPathSegment> segments, int order,
                                     int r = 0, int g = 0, int b = 0, double lineWidth = 1.0,
                                     int shadingKind = 0) {
  pdfcore::GfxPathRecord rec;
  rec.kind = kind;
  rec.red = r;
  rec.green = g;
  rec.blue = b;
  rec.lineWidth = lineWidth;
  rec.shadingKind = shadingKind;
  rec.order = order;
  rec.segments = std::move(segments);
  std::vector<int> all;
  // The indices in a group start at 1, not 0.
  for (size_t i = 0; i < rec.segments.size(); ++i) all.push_back(static_cast<int>(i) + 1);
  rec.segmentGroups.push_back(all);
  return rec;
}

// A raster of one colour.
inline platform::RgbImage raster(int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255) {
  platform::RgbImage img;
  img.width = w;
  img.height = h;
  // The size is computed in size_t before multiplying, so a large w*h is not evaluated in int.
  img.pixels.resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < img.pixels.size(); i += 3) {
    img.pixels[i] = r;
    img.pixels[i + 1] = g;
    img.pixels[i + 2] = b;
  }
  return img;
}

inline void paint(platform::RgbImage &img, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // The rectangle is clamped to the image, so parts outside it are skipped.
  for (int y = std::max(0, y0); y < std::min(img.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x0 + w); ++x) {
      uint8_t *p = img.row(y) + 3 * x;
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
}

// The channels are held as int, so they can be summed and compared without uint8_t promotion
// surprises.
struct Px {
  int r, g, b;
  bool operator==(const Px &o) const { return r == o.r && g == o.g && b == o.b; }
};
inline Px pixel(const platform::RgbImage &img, int x, int y) {
  const uint8_t *p = img.row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}
inline bool isWhite(const Px &p) { return p.r == 255 && p.g == 255 && p.b == 255; }

// Names of the files in a folder, sorted.
inline std::vector<std::string> listFiles(const std::string &dir) {
  std::vector<std::string> names;
  // If the folder cannot be opened, for example because no file was ever written there, the result
  // is an empty list. Names starting with '.' are skipped.
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// When there is no '/', rfind returns npos, and npos + 1 wraps to 0, so the whole string is
// returned.
inline std::string baseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// Settings, a one-page model and the conversion's temporary folder.
class PictureFixture {
public:
  // The members are built in declaration order, so dir already exists when tempDir is formed from
  // dir.path(). Each fixture holds a 612x792 page at scale 0.72. It clears the global page-image
  // path on construction and destruction, so no value leaks between tests.
  PictureFixture() : settings(nullptr), tempDir(dir.path() + "/tmpimg/") {
    auto *page = new ZQPdfPage;
    page->width = 612;
    page->height = 792;
    page->owner = &model;
    model.pages.push_back(page);
    settings.captureScale = 0.72;
    strPageImagePath.clear();
  }
  ~PictureFixture() { strPageImagePath.clear(); }

  ZQPdfPage &page() { return *model.pages[0]; }
  std::vector<std::string> files() const { return listFiles(tempDir); }

  testsupport::TempDir dir;
  pdfcore::GlobalSettings settings;
  ZQPdf model;
  std::string tempDir;
};

}  // namespace picturetest
