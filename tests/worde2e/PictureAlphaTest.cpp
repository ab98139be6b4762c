// Pictures drawn from vector paths let what lies below them show through: a stroked circle
// over a filled square, converted to Word and PowerPoint and rendered by LibreOffice, leaves
// the square unbroken.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportWord.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "TextConvert.h"

using testsupport::TempDir;

namespace {

bool haveTool(const char *name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A blue square (200, 400)-(400, 600) and a red ring of radius 60 around its centre.
std::string circleOverSquarePdf() {
  const double k = 0.5523 * 60, cx = 300, cy = 500, r = 60;
  char circle[512];
  std::snprintf(circle, sizeof circle,
                "%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c S",
                cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
                cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  testsupport::TestPage page;
  page.content = "0 0 1 rg 200 400 200 200 re f 1 0 0 RG 4 w " + std::string(circle);
  return testsupport::buildPdf({page});
}

// The colour type of a PNG held in bytes (6: RGB with alpha); -1 when it is no PNG.
int pngColourType(const std::string &png) {
  if (png.size() < 26 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return -1;
  return static_cast<unsigned char>(png[25]);
}

// The PNG pictures of an RTF file (hexadecimal after each \pngblip).
std::vector<std::string> rtfPictures(const std::string &rtf) {
  std::vector<std::string> pictures;
  for (size_t at = rtf.find("\\pngblip"); at != std::string::npos; at = rtf.find("\\pngblip", at + 1)) {
    std::string bytes;
    int high = -1;
    for (size_t i = at + 8; i < rtf.size() && rtf[i] != '}'; ++i) {
      const char c = rtf[i];
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        bytes += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    pictures.push_back(bytes);
  }
  return pictures;
}

struct Rendered {
  platform::RgbImage image;
  // The pixel at a point of the 612 x 792 page (y up), rendered at 36 dpi.
  const uint8_t *at(double x, double y) const {
    return image.row(static_cast<int>((792 - y) / 2)) + 3 * static_cast<int>(x / 2);
  }
};

EXP_WORD_PARAM conversion(const std::string &src, const std::string &dst, int format) {
  EXP_WORD_PARAM param;
  std::wstring w = Utf8ToWide(src);
  std::copy(w.begin(), w.end(), param.wszSrcPath);
  w = Utf8ToWide(dst);
  std::copy(w.begin(), w.end(), param.wszDstPath);
  param.nFormat = format;
  return param;
}

bool isBlue(const uint8_t *p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; }

TEST(PictureAlpha, CircleOverSquareLeavesTheSquareUnbroken) {
  for (const char *tool : {"soffice", "pdftoppm", "unzip"})
    ASSERT_TRUE(haveTool(tool)) << tool << " is not installed (see the README's set-up)";
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, circleOverSquarePdf());

  const struct {
    int format;
    const char *name;
  } cases[] = {{kFormatWord, "shapes.doc"}, {kFormatPowerPoint, "shapes.pptx"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExportWord ew;
    EXP_WORD_PARAM p = conversion(src, dir.file(c.name), c.format);
    ASSERT_EQ(ew.DllExportWord(&p), 1);

    // The embedded pictures carry an alpha channel.
    std::vector<std::string> pictures;
    if (c.format == kFormatWord) {
      pictures = rtfPictures(testsupport::readFile(dir.file(c.name)));
    } else {
      const std::string media = dir.file("media");
      ASSERT_EQ(std::system(("unzip -q -o '" + dir.file(c.name) + "' 'ppt/media/*' -d '" + media + "'").c_str()), 0);
      for (int i = 0; i < 8; ++i) {
        const std::string png = testsupport::readFile(media + "/ppt/media/image" + std::to_string(i) + ".png");
        if (!png.empty()) pictures.push_back(png);
      }
    }
    ASSERT_EQ(pictures.size(), 2u) << "the square and the circle";
    // The circle's picture has transparent pixels; the square's, opaque all over, may be RGB.
    EXPECT_EQ(std::count_if(pictures.begin(), pictures.end(), [](const std::string &png) { return pngColourType(png) == 6; }), 1);

    // LibreOffice shows the square through the circle's picture.
    const std::string pdfDir = dir.file(std::string("pdf-") + c.name);
    const std::string command = "soffice -env:UserInstallation=file://" + dir.file("profile") +
                                " --headless --norestore --convert-to pdf --outdir '" + pdfDir + "' '" +
                                dir.file(c.name) + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string stem = std::string(c.name).substr(0, std::string(c.name).find('.'));
    ASSERT_EQ(std::system(("pdftoppm -r 36 -png -f 1 -l 1 -singlefile '" + pdfDir + "/" + stem + ".pdf' '" +
                           pdfDir + "/page'").c_str()),
              0);
    Rendered page{platform::readImage(pdfDir + "/page.png")};
    ASSERT_EQ(page.image.width, 306);
    ASSERT_EQ(page.image.height, 396);
    // Inside the ring, and in the corners of the circle's box, all within the square.
    for (const auto &pt : {std::make_pair(300.0, 500.0), std::make_pair(280.0, 520.0), std::make_pair(246.0, 446.0),
                           std::make_pair(354.0, 554.0), std::make_pair(246.0, 554.0)}) {
      const uint8_t *px = page.at(pt.first, pt.second);
      EXPECT_TRUE(isBlue(px)) << "at (" << pt.first << ", " << pt.second << "): " << int(px[0]) << " "
                              << int(px[1]) << " " << int(px[2]);
    }
    // The ring itself is drawn red on top.
    bool red = false;  // near (342.4, 542.4), where the ring crosses the diagonal
    for (double x = 334; x <= 350; x += 2)
      for (double y = 534; y <= 550; y += 2) {
        const uint8_t *px = page.at(x, y);
        red |= px[0] > 150 && px[2] < 150;
      }
    EXPECT_TRUE(red);
  }
}

}  // namespace
