#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "TestWorkClock.h"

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

// The average grey of the image's middle half.
double middleGrey(const platform::RgbImage &image) {
  double sum = 0;
  long long count = 0;
  for (int y = image.height / 4; y < image.height * 3 / 4; ++y)
    for (int byte = image.width * 3 / 4; byte < image.width * 9 / 4; ++byte, ++count) sum += image.row(y)[byte];
  return count ? sum / static_cast<double>(count) : 0;
}

// Asks for the cancel from its `cancelFrom`th question on.
class CancellingHost : public ExportWordHost {
public:
  explicit CancellingHost(int cancelFrom) : cancelFrom_(cancelFrom) {}
  void UpDateTabView(int percentage) override { progress.push_back(percentage); }
  bool isCancelRequested() override { return ++asked_ >= cancelFrom_; }
  std::vector<int> progress;

private:
  int cancelFrom_;
  int asked_ = 0;
};

// Pages 1 and 3 a black bar, page 2 forms fanning out to 6 million page fills.
std::string slowSecondPagePdf() {
  std::vector<testsupport::TestPage> pages(3);
  pages[0].content = pages[2].content = "0 g 0 0 100 100 re f";
  const int first = testsupport::firstExtraObject(pages.size());
  pages[1].resources = testsupport::formResources(first);
  pages[1].content = "/F Do";
  return testsupport::buildPdf(pages, testsupport::fanOutForms(first, 4, 50));
}

// A page filled with a tiling pattern of 0.05 pt cells, a quarter of each black: 194
// million cells. Its image comes out (a page or a reason naming it, never a hang), grey.
TEST(PageImages, SubPixelPatternPageComesOut) {
  testsupport::TestPage page;
  page.resources = "<< /Pattern << /P0 5 0 R >> >>";
  page.content = "/Pattern cs /P0 scn 0 0 612 792 re f";
  const std::string pattern = testsupport::streamObject(
      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.05 0.05] /XStep 0.05 /YStep 0.05"
      " /Resources << >>",
      "0 g 0 0 0.025 0.025 re f");
  TempDir dir;
  const std::string src = dir.file("fine.pdf");
  testsupport::writeFile(src, testsupport::buildPdf({page}, {pattern}));
  const struct {
    int type, dpi;
    const char *name;
  } cases[] = {{kImagePng, 72, "a.png"}, {kImageJpeg, 150, "b.jpeg"}};
  for (const auto &c : cases) {
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(src, dir.file(c.name), kFormatImage);
    p.nDpi = c.dpi;
    p.nImageType = c.type;
    ASSERT_EQ(ew.DllExportWord(&p), 1) << c.name << ": " << ew.failureReason();
    const std::string title = std::string(c.name).substr(0, 1);
    const platform::RgbImage image = platform::readImage(dir.file(title + "_image/" + c.name));
    ASSERT_EQ(image.width, 612 * c.dpi / 72) << c.name;
    EXPECT_NEAR(middleGrey(image), 191, 8) << c.name;
  }
}

// A page still drawing when its time is up ends the export with a reason naming it, and
// leaves no image behind. The time is that of a clock moving a millisecond at each
// reading: the first page is drawn within 0.2 s whatever the machine's pace.
TEST(PageImages, APageOverItsTimeFailsNamingIt) {
  testsupport::TestWorkClock clock(0.001);
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, slowSecondPagePdf());
  CancellingHost host(1 << 30);
  ExportWord ew(&host);
  ew.setPageImageSeconds(0.2);
  EXP_WORD_PARAM p = makeParam(src, dir.file("slow.png"), kFormatImage);
  p.nImageType = kImagePng;
  EXPECT_EQ(ew.DllExportWord(&p), 0);
  EXPECT_EQ(ew.failureReason(), "page 2 could not be drawn within 0.2 seconds at 72 dpi");
  EXPECT_EQ(host.progress, (std::vector<int>{30}));
  EXPECT_TRUE(ew.outputWritten().empty());
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.pdf"}));
}

// Cancel is looked at while a page is drawn: the page stops at the first yes and the
// export ends as cancelled, with nothing left.
TEST(PageImages, CancelStopsThePageBeingDrawn) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, slowSecondPagePdf());
  CancellingHost host(3);
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("slow.png"), kFormatImage);
  p.nImageType = kImagePng;
  EXPECT_EQ(ew.DllExportWord(&p), 0);
  EXPECT_EQ(ew.failureReason(), "");
  // The third question, the first yes, came while page 2 was drawn.
  EXPECT_EQ(host.progress, (std::vector<int>{30}));
  EXPECT_EQ(ew.pagesConverted(), 1);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.pdf"}));
}

}  // namespace
