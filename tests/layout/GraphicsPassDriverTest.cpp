// The graphics pass inside whole conversions: Word gets pictures and tables, both Excel
// modes the same tables, plain text never runs it, and its files stay in the
// conversion's temporary folder.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <iterator>

#include "../driver/DriverTestSupport.h"
#include "../xlsx/XlsxTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "PicturesTestSupport.h"
#include "TableMarkup.h"

using namespace picturetest;

namespace {

// Records, at every progress report, the files of the conversion's temporary folder.
class FolderWatchingHost : public ExportWordHost {
public:
  explicit FolderWatchingHost(const ExportWord *&driver) : driver_(driver) {}
  void UpDateTabView(int) override {
    const std::string dir = driver_ ? driver_->conversionTempDir() : std::string();
    tempDir = dir;
    filesPerPage.push_back(listFiles(dir));
  }
  bool isCancelRequested() override { return false; }
  std::vector<std::vector<std::string>> filesPerPage;
  std::string tempDir;

private:
  const ExportWord *&driver_;
};

struct Conversion {
  testsupport::TempDir dir;
  const ExportWord *driverPtr = nullptr;
  FolderWatchingHost host{driverPtr};
  ExportWord driver{&host};
  int result = 0;
  std::string output;

  Conversion(const std::string &pdf, int format, int excelFormat, const std::string &outName) {
    driverPtr = &driver;
    testsupport::writeFile(dir.file("in.pdf"), pdf);
    output = dir.file(outName);
    EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), output, format);
    p.nExcelFormat = excelFormat;
    result = driver.DllExportWord(&p);
  }
};

std::string graphicsPdf() {
  testsupport::TestPage pageDesc;
  pageDesc.content =
      "q 1 0 0 rg 100 600 80 40 re f Q\n"
      "q 0 0 1 RG 2 w 300 600 m 350 680 400 520 450 600 c S Q\n"
      "q 60 0 0 40 300 200 cm /Im1 Do Q\n"
      "BT /F1 12 Tf 100 100 Td (caption) Tj ET\n";
  pageDesc.resources =
      "<< /XObject << /Im1 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  return testsupport::buildPdf(
      {pageDesc}, {testsupport::streamObject(
                  "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12))});
}

// A 2 x 2 grid of thin filled bars with a word in every cell.
std::string gridPdf() {
  testsupport::TestPage pageDesc;
  std::string c;
  for (int y : {500, 550, 600}) c += "100 " + std::to_string(y) + " 200 1 re f\n";
  for (int x : {100, 200, 300}) c += std::to_string(x) + " 500 1 101 re f\n";
  c += "BT /F1 12 Tf 120 570 Td (north) Tj 100 0 Td (east) Tj -100 -50 Td (west) Tj 100 0 Td (south) Tj ET\n";
  pageDesc.content = c;
  return testsupport::buildPdf({pageDesc});
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(GraphicsPassDriver, WordGetsPicturesInTheRtf) {
  Conversion c(graphicsPdf(), kFormatWord, 0, "out.doc");
  ASSERT_EQ(c.result, 1);
  const std::string rtf = testsupport::readFile(c.output);
  // The curve, the filled shape and the image, each with its PNG inside.
  EXPECT_EQ(count(rtf, "\\pict\\pngblip \n89504e47"), 3u);
  EXPECT_NE(rtf.find("caption"), std::string::npos);
  // During the conversion the pictures lived in its temporary folder, which is gone now.
  ASSERT_EQ(c.host.filesPerPage.size(), 1u);
  EXPECT_FALSE(c.host.filesPerPage[0].empty());
  EXPECT_FALSE(c.host.tempDir.empty());
  EXPECT_FALSE(platform::pathExists(c.host.tempDir));
  EXPECT_TRUE(strPageImagePath.empty());
}

// A letter page under a tiling pattern of 0.7 pt cells, a quarter of each black: about
// 990,000 cells, more than a page may run. Word keeps the fill as one picture of its
// average grey behind the text.
TEST(GraphicsPassDriver, FinePatternFillKeepsItsPicture) {
  testsupport::TestPage pageDesc;
  pageDesc.content = "/Pattern cs /P0 scn 0 0 612 792 re f 0 g BT /F1 14 Tf 72 720 Td (A line of text) Tj ET";
  pageDesc.resources =
      "<< /Pattern << /P0 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const std::string pattern = testsupport::streamObject(
      "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 0.7 0.7] /XStep 0.7 /YStep 0.7"
      " /Resources << >>",
      "0 0 0.35 0.35 re f");
  Conversion c(testsupport::buildPdf({pageDesc}, {pattern}), kFormatWord, 0, "fine.doc");
  ASSERT_EQ(c.result, 1);
  const std::string rtf = testsupport::readFile(c.output);
  EXPECT_NE(rtf.find("{text"), std::string::npos);  // the text stays text
  const std::string head = "\\pict\\pngblip \n";
  ASSERT_EQ(count(rtf, head + "89504e47"), 1u);
  std::string png;
  for (size_t at = rtf.find(head) + head.size(); at + 1 < rtf.size() && rtf[at] != '}'; ++at) {
    if (!std::isxdigit(static_cast<unsigned char>(rtf[at]))) continue;
    png += static_cast<char>(std::stoi(rtf.substr(at, 2), nullptr, 16));
    ++at;
  }
  testsupport::writeFile(c.dir.file("fill.png"), png);
  const platform::RgbImage picture = platform::readImage(c.dir.file("fill.png"));
  ASSERT_GT(picture.width, 500);
  ASSERT_GT(picture.height, 700);
  const Px middle = pixel(picture, picture.width / 2, picture.height / 2);
  EXPECT_NEAR(middle.r, 191, 8);
  EXPECT_EQ(middle.r, middle.g);
  EXPECT_EQ(middle.r, middle.b);
}

TEST(GraphicsPassDriver, RuledGridBecomesATable) {
  Conversion c(gridPdf(), kFormatWord, 0, "grid.doc");
  ASSERT_EQ(c.result, 1);
  const std::string rtf = testsupport::readFile(c.output);
  EXPECT_EQ(count(rtf, "\\trowd"), 2u);
  EXPECT_EQ(count(rtf, "\\cell\n"), 4u);
  for (const char *word : {"north", "east", "west", "south"}) EXPECT_NE(rtf.find(word), std::string::npos) << word;
}

// A 2 x 3 grid whose rules are thin boxes of one fill, each a subpath "m l l l h" of its own
// (not "re"), with squares where they meet, and a word in every cell. withRe: the boxes are
// "re" subpaths and the fill ends with a triangle drawn with m/l.
std::string fillBarsGridPdf(bool withRe = false) {
  const double xs[] = {100, 200, 300, 400}, ys[] = {600, 575, 550}, t = 0.47;
  auto box = [withRe](double x0, double y0, double x1, double y1) {
    char s[160];
    if (withRe)
      std::snprintf(s, sizeof s, "%g %g %g %g re\n", x0, y0, x1 - x0, y1 - y0);
    else
      std::snprintf(s, sizeof s, "%g %g m %g %g l %g %g l %g %g l h\n", x0, y0, x1, y0, x1, y1, x0, y1);
    return std::string(s);
  };
  std::string c = "0 g\n";
  for (int r = 0; r < 3; ++r) {
    c += box(xs[0], ys[r], xs[3] + t, ys[r] - t);
    if (r == 2) break;
    for (double x : xs) c += box(x, ys[r], x + t, ys[r] - t) + box(x, ys[r] - t, x + t, ys[r + 1]);
  }
  if (withRe) c += "300 300 m 350 300 l 325 340 l h\n";
  c += "f\nBT /F1 9 Tf 105 585 Td (North) Tj 100 0 Td (South) Tj 100 0 Td (East) Tj"
       " -200 -25 Td (12.5) Tj 100 0 Td (7.25) Tj 100 0 Td (3.00) Tj ET\n";
  testsupport::TestPage pageDesc;
  pageDesc.content = c;
  return testsupport::buildPdf({pageDesc});
}

TEST(GraphicsPassDriver, RulesOfOneFillBecomeATableInEveryFormat) {
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  // Once per table, beside each cell.
  const char *const once[] = {"", "<table ", "<a:tbl>", "<dimension ref=\"A1:C2\"/>"};
  for (bool withRe : {false, true}) {
    for (size_t f = 0; f < std::size(tablemarkup::kFormats); ++f) {
      const tablemarkup::Format &k = tablemarkup::kFormats[f];
      SCOPED_TRACE(std::string(k.outName) + (withRe ? ", re bars and a triangle" : ""));
      Conversion c(fillBarsGridPdf(withRe), k.format, 0, k.outName);
      ASSERT_EQ(c.result, 1);
      const std::string text = tablemarkup::text(k, c.output, c.dir.path());
      EXPECT_EQ(count(text, k.cell), 6u);
      if (*once[f]) {
        EXPECT_EQ(count(text, once[f]), 1u);
      }
      if (k.format == kFormatWord) {
        EXPECT_EQ(count(text, "\\trowd"), 2u);
      }
      const std::string words = k.format == kFormatExcel ? xlsxtest::part(c.output, "xl/sharedStrings.xml") : text;
      for (const char *word : {"North", "South", "East", "12.5", "7.25", "3.00"})
        EXPECT_NE(words.find(word), std::string::npos) << word;
    }
  }
}

TEST(GraphicsPassDriver, RealRuledTableBecomesATable) {
  testsupport::TempDir dir;
  const std::string src = dir.file("nics.pdf");
  platform::copyItem(testsupport::corpusPath("realworld/nics-background-checks-2015-11.pdf"), src);
  ExportWord driver;
  EXP_WORD_PARAM p = makeParam(src, dir.file("nics.doc"), kFormatWord, "1,");
  ASSERT_EQ(driver.DllExportWord(&p), 1);
  const std::string rtf = testsupport::readFile(dir.file("nics.doc"));
  EXPECT_GT(count(rtf, "\\trowd"), 10u);
}

TEST(GraphicsPassDriver, FormatsWithoutTheGraphicsPassWriteNoPictures) {
  Conversion c(graphicsPdf(), kFormatText, 0, "out.txt");
  ASSERT_EQ(c.host.filesPerPage.size(), 1u);
  EXPECT_TRUE(c.host.filesPerPage[0].empty());
}

TEST(GraphicsPassDriver, BothExcelModesLayOutTheSameTables) {
  // Background checks: the worksheet of the page holds every cell of the
  // table's worksheet, a state and its checks each a cell of its own.
  ASSERT_TRUE(testsupport::installed({"unzip"}));
  testsupport::TempDir dir;
  const std::string src = dir.file("nics.pdf");
  platform::copyItem(testsupport::corpusPath("realworld/nics-background-checks-2015-11.pdf"), src);
  std::string strings[2];
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const std::string out = dir.file("nics" + std::to_string(mode) + ".xlsx");
    ExportWord driver;
    EXP_WORD_PARAM p = makeParam(src, out, kFormatExcel);
    p.nExcelFormat = mode;
    ASSERT_EQ(driver.DllExportWord(&p), 1);
    strings[mode] = xlsxtest::part(out, "xl/sharedStrings.xml");
    for (const char *text : {"<t>Alabama</t>", "<t>Alaska</t>", "<t>18,870</t>", "<t>209</t>"})
      EXPECT_NE(strings[mode].find(text), std::string::npos) << text;
  }
  size_t cells = 0;
  for (size_t at = strings[0].find("<t>"); at != std::string::npos; at = strings[0].find("<t>", at + 1)) {
    const std::string cell = strings[0].substr(at, strings[0].find("</t>", at) + 4 - at);
    EXPECT_NE(strings[1].find(cell), std::string::npos) << cell;
    ++cells;
  }
  EXPECT_GT(cells, 100u);
}

}  // namespace
