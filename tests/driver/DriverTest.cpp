/*
 * Runs the exporter end to end on small PDFs built in each test, or written by a bench script or
 * taken from the corpus, and checks what each run leaves behind: its return value, the progress a
 * RecordingHost saw, the page counts, the output files and folders, and the lines in stderr and
 * the application log. Some tests change state the whole process shares: the static bounds
 * PictureWork::costBound and TextOutputDev::pageCharBudget, the log work directory, and the
 * QUORBEL_RESOURCES variable. Each such test saves or sets that state before its conversions and
 * puts it back after them, so later tests run with the usual values.
 */
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FileSystem.h"
#include "GlobalSettings.h"
#include "LayoutPictures.h"
#include "MyLog.h"
#include "TextOutputDev.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Stands in for the exporter's host: it keeps every progress percentage in the order reported, and
// asks to cancel once cancelAfter reports have arrived.
class RecordingHost : public ExportWordHost {
public:
  void UpDateTabView(int percentage) override { progress.push_back(percentage); }
  // A cancelAfter of zero or less never cancels. With 2, the check after the reports 22 and 45
  // returns true, so the run stops after two pages.
  bool isCancelRequested() override { return cancelAfter > 0 && static_cast<int>(progress.size()) >= cancelAfter; }
  std::vector<int> progress;
  int cancelAfter = 0;
};

// A page per word, so the text file tells which pages ran.
std::string pagesPdf(const std::vector<std::string> &words) {
  std::vector<testsupport::TestPage> pages;
  for (const std::string &w : words) {
    testsupport::TestPage pageDesc;
    pageDesc.content = "BT /F1 24 Tf 72 700 Td (" + w + ") Tj ET";
    pages.push_back(pageDesc);
  }
  return testsupport::buildPdf(pages);
}

// The UTF-16BE text file as UTF-8 (ASCII only), without its byte-order mark.
std::string readUtf16Ascii(const std::string &path) {
  const std::string raw = testsupport::readFile(path);
  std::string out;
  // A leading 0xFE byte is taken as the byte-order mark and skipped. Each later pair keeps its low
  // byte only when its high byte is zero, so 00 41 00 42 gives "AB" and characters outside ASCII
  // are dropped. A trailing odd byte is ignored because the loop needs i + 1 inside the string.
  size_t i = (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE) ? 2 : 0;
  for (; i + 1 < raw.size(); i += 2)
    if (raw[i] == 0) out += raw[i + 1];
  return out;
}

// A page of text, then a page of one path of 300 curves scribbled over it, filled and
// stroked (as bench/small_pages.py curves draws it), under a lowered drawing bound: every
// format converts it, and each that draws pictures of paths logs the file, the page and
// what became of its picture.
TEST(Driver, PathsPastTheDrawingBoundAreReported) {
  ASSERT_TRUE(testsupport::installed({"zip"}));
  TempDir dir;
  testsupport::TestPage text, scribble;
  text.content = "BT /F1 14 Tf 72 720 Td (A page of text) Tj ET";
  scribble.content = "0.1 w 0 0 1 RG 1 0.8 0.6 rg 0 0 m\n";
  for (int i = 1; i <= 300; ++i) {
    // Each control point is a multiple of i reduced modulo 600 for x and 780 for y. For example, i
    // = 100 gives the points 300 500, 500 520 and 500 340.
    auto at = [i](int a, int modulus) { return std::to_string(a * i % modulus) + " "; };
    scribble.content += at(3, 600) + at(5, 780) + at(11, 600) + at(13, 780) + at(17, 600) + at(19, 780) + "c\n";
  }
  // B fills and then strokes the one path that all 300 curves built.
  scribble.content += "B";
  const std::string src = dir.file("scribble.pdf");
  testsupport::writeFile(src, testsupport::buildPdf({text, scribble}));
  const struct {
    int format, excelFormat;
    const char *output;
    const char *logged;  // after the page's name; empty: nothing
  } formats[] = {
      {kFormatText, 0, "x.txt", ""},
      {kFormatWord, 0, "x.doc", "holds paths too costly to draw in full: 1 cut from the page raster"},
      {kFormatExcel, 0, "t.xlsx", "holds paths too costly to draw in full: 1 left out"},
      {kFormatPowerPoint, 0, "x.pptx", "holds paths too costly to draw in full: 1 cut from the page raster"},
      {kFormatHtml, 0, "x.html", "holds paths too costly to draw in full: 1 cut from the page raster"},
      {kFormatImage, 0, "x.png", ""},
  };
  const double saved = PictureWork::costBound;
  // Lowered so that the scribbled page costs more than the bound, while the text page stays under
  // it; the check below expects no line about page 1.
  PictureWork::costBound = 10000;
  makeDir(dir.file("logs"));
  setMyLogWorkDir(dir.file("logs"));
  // The log lives under log/ in the work directory, in a file named after the executable.
  const std::string log = dir.file("logs/log/" + myLogExecutableName() + ".log");
  for (const auto &f : formats) {
    SCOPED_TRACE(std::string(f.output));
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(src, dir.file(f.output), f.format);
    p.nExcelFormat = f.excelFormat;
    p.nImageType = kImagePng;
    // Only the log text added during this format's run is checked, found by cutting off the text
    // that was there before.
    const std::string logBefore = testsupport::readFile(log);
    EXPECT_EQ(ew.DllExportWord(&p), 1) << ew.failureReason();
    const std::string logged = testsupport::readFile(log).substr(logBefore.size());
    EXPECT_EQ(logged.find("page 1 "), std::string::npos) << logged;
    // Formats with an empty expected entry must log nothing about costly paths.
    if (*f.logged)
      EXPECT_NE(logged.find("\"" + src + "\": page 2 " + f.logged + "\n"), std::string::npos) << logged;
    else
      EXPECT_EQ(logged.find("costly"), std::string::npos) << logged;
  }
  PictureWork::costBound = saved;
  setMyLogWorkDir("");
}

// One run of the plain-text conversion: a page list and a cancel point, with the progress reports,
// the words the text must or must not hold, and the page counts expected afterwards.
struct TextCase {
  const char *range;
  int cancelAfter;
  std::vector<int> progress;
  std::vector<const char *> present;
  std::vector<const char *> absent;
  int selected;   // pages the list selects in the document
  int converted;  // pages done when the driver ended
};

// A letter page whose background is a tiling pattern of 1 pt cells every 2 pt, then a form
// that shows a sentence: the plain text keeps the sentence.
TEST(Driver, TextAfterAFineTilingBackground) {
  TempDir dir;
  testsupport::TestPage pageDesc;
  // The pattern covers the whole letter page before the form draws its text on top. The resources
  // name the pattern as object 5 and the form as object 6, in the order of objs below.
  pageDesc.content = "/Pattern cs /P1 scn 0 0 612 792 re f /Fm Do";
  pageDesc.resources = "<< /Pattern << /P1 5 0 R >> /XObject << /Fm 6 0 R >> >>";
  const std::vector<std::string> objs = {
      testsupport::streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2 "
                                "/Resources << >>",
                                "0.9 g 0 0 1 1 re f"),
      testsupport::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 << "
                                "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                                "BT /F1 14 Tf 72 700 Td (Sentence after the background) Tj ET")};
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, testsupport::buildPdf({pageDesc}, objs));
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(src, dir.file("out.txt"), kFormatText);
  ASSERT_EQ(ew.DllExportWord(&p), 1);
  EXPECT_NE(readUtf16Ascii(dir.file("out.txt")).find("Sentence after the background"), std::string::npos);
}

// A page whose contents name a stream of 20,000 text shows twice (bench/content_budget.py), under
// a budget of 20,000 characters: every format converts it with its text up to the budget, and
// each conversion that lays the text out reports the budget once.
TEST(Driver, TextPastThePageBudgetIsDroppedAndReported) {
  ASSERT_TRUE(testsupport::installed({"zip"}));
  ASSERT_EQ(access("/usr/bin/python3", X_OK), 0) << "/usr/bin/python3 is missing";
  TempDir dir;
  const std::string src = dir.file("shows.pdf");
  // The script writes the test PDF to src; the run must exit with status 0 before any format is
  // tried.
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + testsupport::testPath("../bench/content_budget.py") + "' '" + src +
                         "' 2 text")
                            .c_str()),
            0);
  const struct {
    int format, excelFormat;
    const char *output;
    bool laidOut;  // the format runs the text layout
  } formats[] = {
      {kFormatText, 0, "x.txt", true},       {kFormatWord, 0, "x.doc", true},       {kFormatExcel, 0, "t.xlsx", true},
      {kFormatExcel, 1, "p.xlsx", true},     {kFormatPowerPoint, 0, "x.pptx", true}, {kFormatHtml, 0, "x.html", true},
      {kFormatImage, 0, "x.png", false},
  };
  const std::string line = "Page 1 shows more than 20000 characters: the rest of its text is dropped";
  const size_t saved = pdfcore::TextOutputDev::pageCharBudget;
  // The static budget is saved here and restored after the loop, so other tests keep the usual
  // limit.
  pdfcore::TextOutputDev::pageCharBudget = 20000;
  makeDir(dir.file("logs"));
  setMyLogWorkDir(dir.file("logs"));
  const std::string log = dir.file("logs/log/" + myLogExecutableName() + ".log");
  for (const auto &f : formats) {
    SCOPED_TRACE(std::string(f.output));
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(src, dir.file(f.output), f.format);
    p.nExcelFormat = f.excelFormat;
    p.nImageType = kImagePng;
    const std::string logBefore = testsupport::readFile(log);
    // Stderr is captured around the conversion alone, so the budget line can be counted per
    // format.
    testing::internal::CaptureStderr();
    const int result = ew.DllExportWord(&p);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << ew.failureReason();
    EXPECT_EQ(errors.find(line) != std::string::npos, f.laidOut);
    // find and rfind agree only when the line is missing or appears exactly once, so this rejects
    // a second report.
    EXPECT_EQ(errors.find(line), errors.rfind(line));
    // The application's log names the file and the page.
    const std::string logged = testsupport::readFile(log).substr(logBefore.size());
    // The log entry quotes the source path and writes "page 1" in lower case, unlike the stderr
    // line.
    const std::string entry = "\"" + src + "\": page 1 shows more than 20000 characters: the rest of its text is dropped";
    EXPECT_EQ(logged.find(entry) != std::string::npos, f.laidOut) << logged;
  }
  pdfcore::TextOutputDev::pageCharBudget = saved;
  setMyLogWorkDir("");
  // The text holds the strings up to the budget: letters and digits, not spaces.
  const std::string text = readUtf16Ascii(dir.file("x.txt"));
  const auto shown = std::count_if(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  EXPECT_GT(shown, 15000);
  EXPECT_LE(shown, 20000);
  EXPECT_NE(testsupport::readFile(dir.file("x.doc")).find("Overprinted"), std::string::npos);
}

// A marked-content span ends with the content stream that opened it: one a form leaves
// open does not swallow the page's later text, and a stray EMC in a form does not end the
// page's span.
TEST(Driver, MarkedContentSpansEndWithTheirStream) {
  // The same font dictionary goes into the page's resources and the form's, so F1 resolves in both
  // streams.
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const struct {
    const char *page;
    const char *form;
    std::vector<const char *> present, absent;
  } cases[] = {
      {"/Fm Do BT /F1 12 Tf 72 600 Td (First line after the form) Tj ET "
       "BT /F1 12 Tf 72 570 Td (Second line after the form) Tj ET",
       "/Span << /ActualText (Inside) >> BDC BT /F1 12 Tf 72 700 Td (Form glyphs) Tj ET",
       {"Inside", "First line after the form", "Second line after the form"},
       {"Form glyphs"}},
      {"/Span << /ActualText (Replaced) >> BDC /Fm Do BT /F1 12 Tf 72 600 Td (Page glyphs) Tj ET EMC "
       "BT /F1 12 Tf 72 570 Td (Line after the span) Tj ET",
       "EMC",
       {"Replaced", "Line after the span"},
       {"Page glyphs"}},
  };
  TempDir dir;
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    testsupport::TestPage pageDesc;
    pageDesc.content = c.page;
    pageDesc.resources = "<< " + font + " /XObject << /Fm 5 0 R >> >>";
    const std::vector<std::string> objs = {testsupport::streamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + font + " >>", c.form)};
    const std::string src = dir.file("span.pdf");
    // Each case rewrites the same source file, but the numbered output name keeps the text files
    // apart.
    testsupport::writeFile(src, testsupport::buildPdf({pageDesc}, objs));
    ExportWord ew;
    const std::string out = dir.file("span" + std::to_string(n++) + ".txt");
    EXP_WORD_PARAM p = makeParam(src, out, kFormatText);
    ASSERT_EQ(ew.DllExportWord(&p), 1);
    const std::string text = readUtf16Ascii(out);
    for (const char *w : c.present) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
    for (const char *w : c.absent) EXPECT_EQ(text.find(w), std::string::npos) << w << "\n" << text;
  }
}

TEST(Driver, PlainTextWithPageListsAndCancel) {
  // The expected progress fits 90 × pages done ÷ pages in the document, truncated: with 4 pages,
  // 90 × 1 ÷ 4 = 22 and 90 × 3 ÷ 4 = 67. That is why selecting pages 2 and 3 still reports 22 and
  // 45.
  const TextCase cases[] = {
      {"", 0, {22, 45, 67, 90}, {"alpha", "bravo", "charlie", "delta"}, {}, 4, 4},
      {"2,3,", 0, {22, 45}, {"bravo", "charlie"}, {"alpha", "delta"}, 2, 2},
      // Pages the document lacks are not counted.
      {"3,9,", 0, {22}, {"charlie"}, {"alpha", "delta"}, 1, 1},
      // A cancel keeps the text of the pages done, and says how many they are.
      {"", 2, {22, 45}, {"alpha", "bravo"}, {"charlie", "delta"}, 4, 2},
      {"1,2,4,", 1, {22}, {"alpha"}, {"bravo", "delta"}, 3, 1},
  };
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, pagesPdf({"alpha", "bravo", "charlie", "delta"}));
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("range \"") + c.range + "\" cancel after " + std::to_string(c.cancelAfter));
    RecordingHost host;
    host.cancelAfter = c.cancelAfter;
    ExportWord ew(&host);
    const std::string dst = dir.file("out" + std::to_string(++n) + ".txt");
    EXP_WORD_PARAM p = makeParam(src, dst, kFormatText, c.range);
    // A cancelled run returns 0, yet its output still holds the text of the pages finished before
    // the cancel.
    EXPECT_EQ(ew.DllExportWord(&p), c.cancelAfter ? 0 : 1);
    EXPECT_EQ(host.progress, c.progress);
    EXPECT_EQ(ew.pagesSelected(), c.selected);
    EXPECT_EQ(ew.pagesConverted(), c.converted);
    const std::string text = readUtf16Ascii(dst);
    for (const char *w : c.present) EXPECT_NE(text.find(w), std::string::npos) << w;
    for (const char *w : c.absent) EXPECT_EQ(text.find(w), std::string::npos) << w;
    // After every run, the global settings are released and no conversion temp directory is left.
    EXPECT_EQ(pdfcore::globalSettings, nullptr);
    EXPECT_TRUE(ew.conversionTempDir().empty());
  }
  // A file that does not open has no pages to count, whatever the exporter counted before.
  ExportWord ew;
  EXP_WORD_PARAM whole = makeParam(src, dir.file("again.txt"), kFormatText);
  // The same exporter first converts the whole file, so its counts are nonzero before the missing
  // file is tried.
  ASSERT_EQ(ew.DllExportWord(&whole), 1);
  EXP_WORD_PARAM missing = makeParam(dir.file("missing.pdf"), dir.file("m.txt"), kFormatText);
  EXPECT_EQ(ew.DllExportWord(&missing), 0);
  // The failed open resets both counts to zero instead of keeping those of the run before.
  EXPECT_EQ(ew.pagesSelected(), 0);
  EXPECT_EQ(ew.pagesConverted(), 0);
}

TEST(Driver, CancelAfterFirstPageRunsNoWriter) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, pagesPdf({"alpha", "bravo", "charlie"}));
  RecordingHost host;
  host.cancelAfter = 1;
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("out.doc"), kFormatWord);
  EXPECT_EQ(ew.DllExportWord(&p), 0);
  // A single report of 30, which is 90 × 1 ÷ 3, means the cancel came right after page 1 of the
  // three.
  EXPECT_EQ(host.progress, std::vector<int>{30});
  // The Word writer never ran, and nothing is left in the folder but the source.
  EXPECT_TRUE(ew.failureReason().empty());
  EXPECT_TRUE(ew.outputWritten().empty());
  EXPECT_FALSE(platform::pathExists(dir.file("out.doc")));
  // The temp directory holds only in.pdf: no output file and no working files are left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(Driver, EncryptedFileNeedsItsPassword) {
  TempDir dir;
  const std::string src = testsupport::corpusPath("realworld/password-example.pdf");
  RecordingHost host;
  ExportWord ew(&host);
  EXP_WORD_PARAM locked = makeParam(src, dir.file("locked.txt"), kFormatText);
  // Without the user password the file does not open: the run returns 0, reports no progress and
  // writes no output.
  EXPECT_EQ(ew.DllExportWord(&locked), 0);
  EXPECT_TRUE(host.progress.empty());
  EXPECT_FALSE(platform::pathExists(dir.file("locked.txt")));
  EXP_WORD_PARAM open = makeParam(src, dir.file("open.txt"), kFormatText);
  // The second run has the password, so it converts and reports progress.
  strcpy(open.szUserPw, "test");
  EXPECT_EQ(ew.DllExportWord(&open), 1);
  EXPECT_FALSE(host.progress.empty());
  // More than two bytes means the text file holds more than a byte-order mark.
  EXPECT_GT(testsupport::readFile(dir.file("open.txt")).size(), 2u);
}

TEST(Driver, UnreadableFilesFail) {
  TempDir dir;
  testsupport::writeFile(dir.file("garbage.pdf"), "this is not a PDF file at all");
  // An empty file from the corpus, a path that does not exist, and plain text named as a PDF must
  // each fail before any page is reported.
  const std::string sources[] = {testsupport::corpusPath("realworld/empty.pdf"), dir.file("missing.pdf"),
                                 dir.file("garbage.pdf")};
  for (const std::string &src : sources) {
    RecordingHost host;
    ExportWord ew(&host);
    EXP_WORD_PARAM p = makeParam(src, dir.file("x.txt"), kFormatText);
    EXPECT_EQ(ew.DllExportWord(&p), 0) << src;
    EXPECT_TRUE(host.progress.empty()) << src;
    EXPECT_EQ(pdfcore::globalSettings, nullptr);
  }
}

TEST(Driver, PageImagesExportOnceAndLeaveNoTextFile) {
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, pagesPdf({"alpha", "bravo", "charlie"}));
  RecordingHost host;
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("shot.png"), kFormatImage, "1,3,");
  p.nImageType = kImagePng;
  EXPECT_EQ(ew.DllExportWord(&p), 1);
  // Pages 1 and 3 are selected from three, giving reports of 30 and 60. The images go into the
  // shot_image folder as shot.png and shot(1).png, and nothing is written at the output name
  // itself.
  EXPECT_EQ(host.progress, (std::vector<int>{30, 60}));
  EXPECT_FALSE(platform::pathExists(dir.file("shot.png")));
  EXPECT_TRUE(platform::pathExists(dir.file("shot_image/shot.png")));
  EXPECT_TRUE(platform::pathExists(dir.file("shot_image/shot(1).png")));
  EXPECT_FALSE(platform::pathExists(dir.file("shot_image/shot(2).png")));
}

}  // namespace

namespace {

TEST(Driver, OfficeAndHtmlWritersRunAfterTheLastPage) {
  struct Case {
    int format, excelFormat;
    const char *dst;
    const char *written;  // what must exist afterwards
    bool zip;
  } cases[] = {
      {kFormatExcel, 0, "t.xlsx", "t.xlsx", true},
      {kFormatExcel, 1, "p.xlsx", "p.xlsx", true},
      {kFormatPowerPoint, 0, "s.pptx", "s.pptx", true},
      {kFormatHtml, 0, "h.html", "h_html/index.html", false},
  };
  // Without zip the Office packages cannot be made, so the test stops here rather than failing
  // each case.
  ASSERT_TRUE(testsupport::installed({"zip"}));  // packs the Office documents
  TempDir dir;
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, pagesPdf({"alpha", "bravo"}));
  for (const Case &c : cases) {
    RecordingHost host;
    ExportWord ew(&host);
    EXP_WORD_PARAM p = makeParam(src, dir.file(c.dst), c.format);
    p.nExcelFormat = c.excelFormat;
    EXPECT_EQ(ew.DllExportWord(&p), 1) << c.dst;
    const std::string data = testsupport::readFile(dir.file(c.written));
    ASSERT_FALSE(data.empty()) << c.written;
    if (c.zip) {
      // rfind from position 0 equals 0 only when the data starts with "PK", the signature of a zip
      // file.
      EXPECT_EQ(data.rfind("PK", 0), 0u) << c.written;
    }
  }
  // The HTML site stands beside the output name, which itself is not left behind.
  EXPECT_FALSE(platform::pathExists(dir.file("h.html")));
  // The site keeps one page per PDF page, so the second page's word is in page2.html.
  EXPECT_NE(testsupport::readFile(dir.file("h_html/page2.html")).find("bravo"), std::string::npos);
}

TEST(Driver, AWriterWithoutItsTemplateFailsAndSaysSo) {
  TempDir dir;
  makeDir(dir.file("work"));
  makeDir(dir.file("no-resources"));
  setMyLogWorkDir(dir.file("work"));
  // Resources point at an empty folder, so the Excel writer finds no template and the run must
  // return 0.
  setenv("QUORBEL_RESOURCES", dir.file("no-resources").c_str(), 1);
  const std::string src = dir.file("in.pdf");
  testsupport::writeFile(src, pagesPdf({"alpha"}));
  RecordingHost host;
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("out.xlsx"), kFormatExcel);
  EXPECT_EQ(ew.DllExportWord(&p), 0);
  // The real resource folder is restored before the checks, so a failed check does not leave later
  // tests without templates.
  setenv("QUORBEL_RESOURCES", testsupport::resourceDir().c_str(), 1);
  const std::string log = testsupport::readFile(dir.file("work/log/" + myLogExecutableName() + ".log"));
  // The log is read from the work directory set above and must hold this error line.
  EXPECT_NE(log.find("ERROR - Write RTF file."), std::string::npos);
  setMyLogWorkDir("");
}

}  // namespace
