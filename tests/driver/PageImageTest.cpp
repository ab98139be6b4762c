#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "PlatformImage.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Five letter-size pages, each with a black bar whose height tells the page number.
std::string fivePagePdf() {
  std::vector<testsupport::TestPage> pages;
  for (int i = 1; i <= 5; ++i) {
    testsupport::TestPage pageDesc;
    pageDesc.content = "0 0 0 rg 0 0 100 " + std::to_string(i * 100) + " re f";
    pages.push_back(pageDesc);
  }
  return testsupport::buildPdf(pages);
}

struct SizeCase {
  int type;
  const char *ext;
  int dpi;
  int width, height;
};

TEST(PageImages, SizesFormatsAndResolution) {
  const SizeCase cases[] = {
      {kImagePng, ".png", 72, 612, 792},
      {kImagePng, ".png", 150, 1275, 1650},
      {kImageJpeg, ".jpeg", 72, 612, 792},
      {kImageJpeg, ".jpeg", 150, 1275, 1650},
      {kImageTiff, ".tiff", 72, 612, 792},
      {kImageTiff, ".tiff", 150, 1275, 1650},
  };
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, fivePagePdf());
  ExportWord ew;
  for (const auto &c : cases) {
    const std::string dst = dir.file(std::string("out") + std::to_string(c.dpi) + c.ext);
    EXP_WORD_PARAM p = makeParam(src, dst, kFormatImage, "1,");
    p.nDpi = c.dpi;
    p.nImageType = c.type;
    ASSERT_TRUE(ew.exportImageFromPdf(&p)) << c.ext;
    const std::string image = dir.file(std::string("out") + std::to_string(c.dpi) + "_image/out" +
                                       std::to_string(c.dpi) + c.ext);
    platform::RgbImage read = platform::readImage(image);
    EXPECT_EQ(read.width, c.width) << image;
    EXPECT_EQ(read.height, c.height) << image;
    EXPECT_EQ(platform::readImageDpi(image), c.dpi) << image;
    // White background above the bar, black bar at the bottom left.
    ASSERT_FALSE(read.empty());
    EXPECT_GT(read.row(0)[read.width * 3 - 1], 200);
    EXPECT_LT(read.row(read.height - 2)[3], 60);
  }
}

TEST(PageImages, PageListNamesAndNoOverwrite) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, fivePagePdf());
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(src, dir.file("report.png"), kFormatImage, "2,4,");
  p.nImageType = kImagePng;
  ASSERT_TRUE(ew.exportImageFromPdf(&p));
  // Page 2 first, page 4 second: the bar of page 4 is twice as high.
  platform::RgbImage first = platform::readImage(dir.file("report_image/report.png"));
  platform::RgbImage second = platform::readImage(dir.file("report_image/report(1).png"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_GT(first.row(792 - 300)[3], 200);
  EXPECT_LT(second.row(792 - 300)[3], 60);
  ASSERT_TRUE(ew.exportImageFromPdf(&p));
  EXPECT_TRUE(platform::pathExists(dir.file("report_image/report(2).png")));
  EXPECT_TRUE(platform::pathExists(dir.file("report_image/report(3).png")));
  EXPECT_FALSE(platform::pathExists(dir.file("report_image/report(4).png")));
}

// Names already in the folder are passed over, a gap among them is filled, and no file
// already there is written over.
TEST(PageImages, TakenNamesAreSkippedAndGapsFilled) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, fivePagePdf());
  ASSERT_TRUE(platform::createDirectories(dir.file("report_image")));
  testsupport::writeFile(dir.file("report_image/report.png"), "mine");
  testsupport::writeFile(dir.file("report_image/report(2).png"), "mine too");
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(src, dir.file("report.png"), kFormatImage, "1,2,3,");
  p.nImageType = kImagePng;
  ASSERT_TRUE(ew.exportImageFromPdf(&p));
  EXPECT_EQ(testsupport::readFile(dir.file("report_image/report.png")), "mine");
  EXPECT_EQ(testsupport::readFile(dir.file("report_image/report(2).png")), "mine too");
  // Pages 1, 2 and 3 in order: their bars are 100, 200 and 300 points high.
  const int barTops[] = {100, 200, 300};
  const char *names[] = {"report(1).png", "report(3).png", "report(4).png"};
  for (int i = 0; i < 3; ++i) {
    platform::RgbImage image = platform::readImage(dir.file(std::string("report_image/") + names[i]));
    ASSERT_FALSE(image.empty()) << names[i];
    EXPECT_LT(image.row(792 - barTops[i] + 2)[3], 60) << names[i];
    EXPECT_GT(image.row(792 - barTops[i] - 2)[3], 200) << names[i];
  }
  EXPECT_FALSE(platform::pathExists(dir.file("report_image/report(5).png")));
}

TEST(PageImages, NoExtensionMeansFormatByType) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, fivePagePdf());
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(src, dir.file("plain"), kFormatImage, "1,");
  p.nImageType = kImageJpeg;
  ASSERT_TRUE(ew.exportImageFromPdf(&p));
  const std::string data = testsupport::readFile(dir.file("plain_image/plain"));
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(data[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(data[1]), 0xD8);
}

TEST(PageImages, RefusedInputs) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, fivePagePdf());
  ExportWord ew;
  EXP_WORD_PARAM zeroDpi = makeParam(src, dir.file("a.png"), kFormatImage, "1,");
  zeroDpi.nDpi = 0;
  EXPECT_FALSE(ew.exportImageFromPdf(&zeroDpi));
  EXP_WORD_PARAM missing = makeParam(dir.file("missing.pdf"), dir.file("b.png"), kFormatImage);
  EXPECT_FALSE(ew.exportImageFromPdf(&missing));
  // A resolution that would make a page of billions of pixels is refused, not allocated.
  EXP_WORD_PARAM huge = makeParam(src, dir.file("c.png"), kFormatImage, "1,");
  huge.nDpi = 100000;
  EXPECT_FALSE(ew.exportImageFromPdf(&huge));
}

TEST(PageImages, EncryptedFileUsesTheRowsPassword) {
  TempDir dir;
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(testsupport::corpusPath("realworld/password-example.pdf"), dir.file("p.png"),
                               kFormatImage, "1,");
  p.nImageType = kImagePng;
  EXPECT_FALSE(ew.exportImageFromPdf(&p));
  strcpy(p.szUserPw, "test");
  EXPECT_TRUE(ew.exportImageFromPdf(&p));
  EXPECT_FALSE(platform::readImage(dir.file("p_image/p.png")).empty());
}

}  // namespace
