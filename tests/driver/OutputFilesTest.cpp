// Output files of conversions: a failure is reported as one, with its reason; an output
// appears whole under a name no other conversion took, or not at all; nothing that was
// there before is emptied, replaced or removed.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "MyLog.h"
#include "PdfBuilder.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Pages of numbered lines, each line naming the word: enough text that every output of
// it is larger than a few kilobytes.
std::string linesPdf(int pages, int lines, const std::string &word) {
  std::vector<testsupport::TestPage> all;
  for (int p = 1; p <= pages; ++p) {
    testsupport::TestPage page;
    page.content = "BT /F1 10 Tf 72 760 Td 12 TL";
    for (int l = 1; l <= lines; ++l)
      page.content += " (" + word + " page " + std::to_string(p) + " line " + std::to_string(l) + " of the test) '";
    page.content += " ET";
    all.push_back(page);
  }
  return testsupport::buildPdf(all);
}

// The UTF-16BE text file as ASCII, without its byte-order mark.
std::string readUtf16Ascii(const std::string &path) {
  const std::string raw = testsupport::readFile(path);
  std::string out;
  for (size_t i = raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE ? 2 : 0; i + 1 < raw.size(); i += 2)
    if (raw[i] == 0) out += raw[i + 1];
  return out;
}

struct ChildResult {
  int status = -1;     // exit status, or -1 when the child did not exit
  std::string reason;  // the driver's failure reason
  std::string written; // what it wrote
};

// Runs a conversion in a child process whose files may not grow past fileSizeLimit bytes
// (0: no limit), as on a file system that is full. The child reports through a pipe.
ChildResult convertInChild(const EXP_WORD_PARAM &param, rlim_t fileSizeLimit) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    EXP_WORD_PARAM p = param;
    ExportWord ew;
    const int result = ew.DllExportWord(&p);
    const std::string report = ew.failureReason() + '\n' + ew.outputWritten();
    if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
    _exit(result == 1 ? 0 : 1);
  }
  close(fds[1]);
  ChildResult out;
  std::string report;
  char buffer[1024];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const size_t nl = report.find('\n');
  out.reason = report.substr(0, nl);
  if (nl != std::string::npos) out.written = report.substr(nl + 1);
  return out;
}

class OutputFiles : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    makeDir(dir.file("src"));
    makeDir(dir.file("out"));
  }
  void TearDown() override { setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1); }
  const std::string savedDataHome_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";

  std::string source(const std::string &name, const std::string &pdf) {
    const std::string path = dir.file("src/" + name);
    testsupport::writeFile(path, pdf);
    return path;
  }

  TempDir dir;
};

struct FullDiskCase {
  int format;
  int excelFormat;
  const char *output;
};

// Every format on a file system that takes no file above 4 KB: the conversion fails, says
// why in the system's words, and leaves nothing in the output folder, not even its work
// folder.
TEST_F(OutputFiles, AFullDiskFailsEveryFormatAndLeavesNothing) {
  const FullDiskCase cases[] = {
      {kFormatText, 0, "out.txt"},       {kFormatWord, 0, "out.doc"},  {kFormatHtml, 0, "out.html"},
      {kFormatPowerPoint, 0, "out.pptx"}, {kFormatExcel, 0, "out.xlsx"}, {kFormatExcel, 1, "page.xlsx"},
      {kFormatImage, 0, "out.jpeg"},
  };
  ASSERT_TRUE(testsupport::installed({"zip"}));
  const std::string src = source("in.pdf", linesPdf(12, 40, "alpha"));
  for (const FullDiskCase &c : cases) {
    SCOPED_TRACE(c.output);
    EXP_WORD_PARAM p = makeParam(src, dir.file(std::string("out/") + c.output), c.format);
    p.nExcelFormat = c.excelFormat;
    const ChildResult result = convertInChild(p, 4096);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.reason.find("File too large"), std::string::npos) << result.reason;
    EXPECT_TRUE(result.written.empty());
    EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{});
    // The same conversion with room to write succeeds: the limit, not the fixture, failed it.
    const ChildResult roomy = convertInChild(p, 0);
    EXPECT_EQ(roomy.status, 0) << roomy.reason;
    EXPECT_EQ(entries(dir.file("out")).size(), 1u);
    platform::removeAll(roomy.written);
  }
}

// Files and folders already in the output folder stay as they are: outputs take the next
// free name.
TEST_F(OutputFiles, EarlierFilesAreNeverTouched) {
  const struct {
    int format;
    const char *output;
    std::vector<const char *> existing;  // files made before, each holding "mine"
    const char *written;
  } cases[] = {
      {kFormatText, "a.txt", {"a.txt"}, "a(1).txt"},
      {kFormatWord, "b.doc", {"b.doc", "b(1).doc"}, "b(2).doc"},
      {kFormatHtml, "c.html", {"c.html", "c_html/index.html"}, "c_html(1)"},
      {kFormatImage, "d.png", {"d.png", "d_image/d.png"}, "d_image(1)"},
  };
  const std::string src = source("in.pdf", linesPdf(2, 3, "alpha"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.output);
    for (const char *name : c.existing) {
      makeDir(GetDirFromFullPath(dir.file(std::string("out/") + name)));
      testsupport::writeFile(dir.file(std::string("out/") + name), "mine");
    }
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(src, dir.file(std::string("out/") + c.output), c.format);
    p.nImageType = kImagePng;
    ASSERT_EQ(ew.DllExportWord(&p), 1) << ew.failureReason();
    EXPECT_EQ(ew.outputWritten(), dir.file(std::string("out/") + c.written));
    for (const char *name : c.existing) EXPECT_EQ(testsupport::readFile(dir.file(std::string("out/") + name)), "mine");
  }
  EXPECT_EQ(entries(dir.file("out/d_image(1)")), (std::vector<std::string>{"d(1).png", "d.png"}));
}

// A conversion killed while it writes leaves the earlier file of the name as it was, and
// no part of its own under an output name; the next conversion clears its work folder away
// once it has been left long enough.
TEST_F(OutputFiles, AKilledConversionLeavesTheEarlierFileWhole) {
  const std::string src = source("long.pdf", linesPdf(3, 40, "alpha"));
  const std::string earlier = "an earlier document\n";
  testsupport::writeFile(dir.file("out/long.txt"), earlier);
  const EXP_WORD_PARAM p = makeParam(src, dir.file("out/long.txt"), kFormatText);
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(done[0]);
    // Once its first page is done, the conversion says so and waits there to be killed.
    class StoppingHost : public ExportWordHost {
    public:
      explicit StoppingHost(int fd) : fd_(fd) {}
      void UpDateTabView(int) override {
        if (write(fd_, "1", 1) != 1) _exit(3);
        for (;;) pause();
      }
      bool isCancelRequested() override { return false; }

    private:
      int fd_;
    };
    StoppingHost host(done[1]);
    EXP_WORD_PARAM q = p;
    ExportWord ew(&host);
    _exit(ew.DllExportWord(&q) == 1 ? 0 : 1);
  }
  close(done[1]);
  char page = 0;
  const bool between = read(done[0], &page, 1) == 1;
  close(done[0]);
  // Killed between its pages, while its text file is being written.
  bool writing = false;
  for (const std::string &name : entries(dir.file("out")))
    if (name.rfind(kOutputWorkPrefix, 0) == 0 && !entries(dir.file("out/" + name)).empty()) writing = true;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(between) << "the conversion ended before its first page was done";
  ASSERT_TRUE(writing) << "no work folder holds the text file";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testsupport::readFile(dir.file("out/long.txt")), earlier);
  std::vector<std::string> left = entries(dir.file("out"));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1], "long.txt");
  EXPECT_EQ(left[0].rfind(kOutputWorkPrefix, 0), 0u) << left[0];

  const std::string stale = dir.file("out/" + left[0]);
  const struct utimbuf old = {time(nullptr) - 3600, time(nullptr) - 3600};
  utime(stale.c_str(), &old);
  const std::string small = source("small.pdf", linesPdf(1, 1, "bravo"));
  ExportWord ew;
  EXP_WORD_PARAM next = makeParam(small, dir.file("out/long.txt"), kFormatText);
  ASSERT_EQ(ew.DllExportWord(&next), 1);
  EXPECT_EQ(entries(dir.file("out")), (std::vector<std::string>{"long(1).txt", "long.txt"}));
}

// Two processes convert files of the same name into one folder, eight times over, both
// asking for the same output name: every output gets a name of its own and is whole.
TEST_F(OutputFiles, TwoProcessesNeverShareAnOutputName) {
  const int kRounds = 8;
  const std::string sources[2] = {source("a.pdf", linesPdf(3, 10, "alpha")), source("b.pdf", linesPdf(3, 10, "bravo"))};
  for (int format : {kFormatText, kFormatImage}) {
    SCOPED_TRACE(format);
    const std::string out = dir.file(format == kFormatText ? "race-text" : "race-image");
    makeDir(out);
    // Both start each round together.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
      pids[w] = fork();
      if (pids[w] == 0) {
        close(go[1]);
        int failures = 0;
        for (int round = 0; round < kRounds; ++round) {
          char c;
          if (read(go[0], &c, 1) != 1) _exit(2);
          EXP_WORD_PARAM p = makeParam(sources[w], out + (format == kFormatText ? "/report.txt" : "/report.png"), format);
          p.nImageType = kImagePng;
          ExportWord ew;
          if (ew.DllExportWord(&p) != 1) ++failures;
        }
        _exit(failures);
      }
    }
    close(go[0]);
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_EQ(write(go[1], "gg", 2), 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    close(go[1]);
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> names = entries(out);
    ASSERT_EQ(names.size(), 2u * kRounds);
    int alpha = 0, bravo = 0;
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      if (format == kFormatText) {
        const std::string text = readUtf16Ascii(out + "/" + name);
        const bool a = text.find("alpha") != std::string::npos, b = text.find("bravo") != std::string::npos;
        EXPECT_NE(a, b);
        // Whole: the last line of the last page is there.
        EXPECT_NE(text.find("page 3 line 10 of the test"), std::string::npos);
        alpha += a;
        bravo += b;
      } else {
        // Three pages of one source, each a readable picture.
        const std::vector<std::string> pages = entries(out + "/" + name);
        EXPECT_EQ(pages, (std::vector<std::string>{"report(1).png", "report(2).png", "report.png"}));
        for (const std::string &page : pages) EXPECT_FALSE(platform::readImage(out + "/" + name + "/" + page).empty());
      }
    }
    if (format == kFormatText) {
      EXPECT_EQ(alpha, kRounds);
      EXPECT_EQ(bravo, kRounds);
    }
  }
}

// Conversions that cannot start say why, and write nothing.
TEST_F(OutputFiles, ConversionsThatCannotStartSayWhy) {
  const std::string src = source("in.pdf", linesPdf(3, 2, "alpha"));
  makeDir(dir.file("out/folder.doc"));
  testsupport::writeFile(dir.file("not-a-folder"), "x");
  const struct {
    int format;
    const char *output;
    const char *range;
    bool noWorkFolder;
    const char *reason;
  } cases[] = {
      {kFormatWord, "folder.doc", "", false, "is a folder"},
      {kFormatText, "x.txt", "9,12,", false, "names no page of the file, which has 3 pages"},
      {kFormatImage, "x.png", "4,", false, "names no page of the file"},
      {kFormatWord, "x.doc", "", true, "cannot be written (Not a directory)"},
      {kFormatHtml, "x.html", "", true, "cannot be written (Not a directory)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.output);
    if (c.noWorkFolder) {
      // Neither the work folder nor the temporary folder that stands in for it can be made.
      setenv("XDG_DATA_HOME", dir.file("not-a-folder").c_str(), 1);
      setenv("TMPDIR", dir.file("not-a-folder").c_str(), 1);
    }
    ExportWord ew;
    EXP_WORD_PARAM p = makeParam(src, dir.file(std::string("out/") + c.output), c.format, c.range);
    EXPECT_EQ(ew.DllExportWord(&p), 0);
    EXPECT_NE(ew.failureReason().find(c.reason), std::string::npos) << ew.failureReason();
    if (c.noWorkFolder) {
      EXPECT_NE(ew.failureReason().find("work folder"), std::string::npos) << ew.failureReason();
    }
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    unsetenv("TMPDIR");
    EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{"folder.doc"});
    EXPECT_EQ(entries(dir.file("out/folder.doc")), std::vector<std::string>{});
  }
}

// A source that cannot be converted is named for what it is, in every format, and no
// folder is made for its output: the output folder's missing parents stay missing.
TEST_F(OutputFiles, SourcesThatCannotBeConvertedLeaveNothing) {
  // The first 40 % of a 1.8 MB file: the cross-reference table and the page tree are
  // cut off, and it opens with no page.
  const std::string whole = testsupport::readFile(testsupport::corpusPath("sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf"));
  const std::string cut = source("cut.pdf", whole.substr(0, whole.size() * 40 / 100));
  // A page tree that counts a page whose object is no page.
  const std::string noPage = source("nopage.pdf", testsupport::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "42"}));
  const std::string notPdf = source("list.pdf", "Shopping list\nmilk\n");
  makeDir(dir.file("src/folder.pdf"));
  const struct {
    const char *source;
    const char *reason;
  } sources[] = {
      {"src/cut.pdf", "it has no page that can be read"},
      {"src/nopage.pdf", "it has no page that can be read"},
      {"src/list.pdf", "it is not a PDF file, or it is damaged"},
      {"src/folder.pdf", "it is a folder, not a PDF file"},
      {"src/missing.pdf", "the file does not exist"},
  };
  const struct {
    int format, excelFormat;
    const char *output;
  } formats[] = {
      {kFormatText, 0, "x.txt"},  {kFormatWord, 0, "x.doc"},       {kFormatExcel, 0, "x.xlsx"},
      {kFormatExcel, 1, "x.xlsx"}, {kFormatPowerPoint, 0, "x.pptx"}, {kFormatHtml, 0, "x.html"},
      {kFormatImage, 0, "x.png"},
  };
  for (const auto &s : sources) {
    for (const auto &f : formats) {
      SCOPED_TRACE(std::string(s.source) + " as " + f.output + " " + std::to_string(f.excelFormat));
      ExportWord ew;
      EXP_WORD_PARAM p = makeParam(dir.file(s.source), dir.file(std::string("out/new/sub/") + f.output), f.format);
      p.nExcelFormat = f.excelFormat;
      EXPECT_EQ(ew.DllExportWord(&p), 0);
      EXPECT_EQ(ew.failureReason(), s.reason);
      EXPECT_TRUE(ew.outputWritten().empty());
      EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{});
      EXPECT_EQ(entries(dir.file("data")), std::vector<std::string>{});
    }
  }
}

// A page tree whose kids are a font, a loop back to the tree's root and a node that is its
// own kid: none of them is a page, though the library takes the font for one.
std::string notPagesPdf(bool withPages) {
  const std::string kids = withPages ? "5 0 R 3 0 R 2 0 R 4 0 R 7 0 R" : "3 0 R 2 0 R 4 0 R";
  const std::string resources = " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>";
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + (withPages ? "5" : "3") + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 6 0 R >>",
      testsupport::streamObject("", "BT /F1 24 Tf 72 700 Td (alpha) Tj ET"),
      "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 8 0 R /Annots [<< /Type /Annot /Subtype /Link"
      " /Rect [72 690 200 730] /Border [0 0 0] /A << /S /URI /URI (http://example.com/b) >> >>] >>",
      testsupport::streamObject("", "BT /F1 24 Tf 72 700 Td (bravo) Tj ET"),
  });
}

// The output as text: a file's bytes (a text file's UTF-16 as ASCII), or for a folder the
// name and bytes of each of its files. Package part names stand in a zip's directory as
// they are.
std::string outputText(const std::string &path) {
  if (!platform::isDirectory(path)) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0 ? readUtf16Ascii(path)
                                                                            : testsupport::readFile(path);
  }
  std::string text;
  for (const std::string &name : entries(path)) text += name + "\n" + testsupport::readFile(path + "/" + name) + "\n";
  return text;
}

// Pages that are no pages are skipped, and logged, in every format alike; a file with no
// other page fails as one with no page that can be read and leaves nothing.
TEST_F(OutputFiles, PagesThatAreNotPagesAreSkippedInEveryFormat) {
  ASSERT_TRUE(testsupport::installed({"zip"}));
  const std::string none = source("none.pdf", notPagesPdf(false));
  const std::string two = source("two.pdf", notPagesPdf(true));
  const struct {
    int format, excelFormat;
    const char *output;
    const char *written;                 // the file or folder it makes
    std::vector<const char *> present;   // in it, from both pages
    std::vector<const char *> absent;    // a third page
  } formats[] = {
      {kFormatText, 0, "x.txt", "x.txt", {"alpha", "bravo"}, {}},
      {kFormatWord, 0, "x.doc", "x.doc", {"alpha", "bravo", "http://example.com/b"}, {}},
      {kFormatExcel, 0, "x.xlsx", "x.xlsx", {"xl/worksheets/sheet1.xml"}, {}},
      {kFormatExcel, 1, "x.xlsx", "x.xlsx", {"xl/worksheets/sheet2.xml"}, {"xl/worksheets/sheet3.xml"}},
      {kFormatPowerPoint, 0, "x.pptx", "x.pptx", {"ppt/slides/slide2.xml"}, {"ppt/slides/slide3.xml"}},
      {kFormatHtml, 0, "x.html", "x_html", {"page2.html", "alpha", "bravo", "http://example.com/b"}, {"page3.html"}},
      {kFormatImage, 0, "x.png", "x_image", {"x.png", "x(1).png"}, {"x(2).png"}},
  };
  makeDir(dir.file("logs"));
  setMyLogWorkDir(dir.file("logs"));
  const std::string log = dir.file("logs/log/" + myLogExecutableName() + ".log");
  for (const auto &f : formats) {
    SCOPED_TRACE(std::string(f.output) + " " + std::to_string(f.excelFormat));
    {
      ExportWord ew;
      EXP_WORD_PARAM p = makeParam(none, dir.file("none/") + f.output, f.format);
      p.nExcelFormat = f.excelFormat;
      p.nImageType = kImagePng;
      EXPECT_EQ(ew.DllExportWord(&p), 0);
      EXPECT_EQ(ew.failureReason(), "it has no page that can be read");
      EXPECT_FALSE(platform::pathExists(dir.file("none")));
    }
    ExportWord ew;
    const std::string folder = dir.file("out/") + std::to_string(f.format) + std::to_string(f.excelFormat);
    EXP_WORD_PARAM p = makeParam(two, folder + "/" + f.output, f.format);
    p.nExcelFormat = f.excelFormat;
    p.nImageType = kImagePng;
    const std::string logBefore = testsupport::readFile(log);
    ASSERT_EQ(ew.DllExportWord(&p), 1) << ew.failureReason();
    EXPECT_EQ(ew.pagesConverted(), 2);
    const std::string text = outputText(folder + "/" + f.written);
    for (const char *s : f.present) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const char *s : f.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
    const std::string logged = testsupport::readFile(log).substr(logBefore.size());
    EXPECT_NE(logged.find("\"" + two + "\": pages 2, 4-5 cannot be read and are skipped"), std::string::npos)
        << logged;
  }
  setMyLogWorkDir("");
}

class CancelHost : public ExportWordHost {
public:
  void UpDateTabView(int percentage) override { progress.push_back(percentage); }
  bool isCancelRequested() override { return !progress.empty(); }
  std::vector<int> progress;
};

// Cancel stops a page-image export after the page being made, and nothing of it stays.
TEST_F(OutputFiles, CancelStopsAPageImageExport) {
  const std::string src = source("in.pdf", linesPdf(5, 2, "alpha"));
  CancelHost host;
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("out/shot.png"), kFormatImage);
  p.nImageType = kImagePng;
  EXPECT_EQ(ew.DllExportWord(&p), 0);
  EXPECT_EQ(host.progress, std::vector<int>{18});
  EXPECT_TRUE(ew.failureReason().empty());
  EXPECT_TRUE(ew.outputWritten().empty());
  EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{});
}

// A host whose cancel comes after the last page: as the final write begins, or when it is
// asked whether to keep the whole output.
class FinalWriteHost : public ExportWordHost {
public:
  void UpDateTabView(int) override {}
  bool isCancelRequested() override { return cancelled; }
  void beginFinalWrite() override {
    ++writes;
    cancelled = cancelAtWrite;
  }
  bool keepOutput() override {
    ++asked;
    cancelled = cancelled || refuse;
    return !cancelled;
  }
  bool cancelAtWrite = false;
  bool refuse = false;
  bool cancelled = false;
  int writes = 0;
  int asked = 0;
};

// Such a cancel drops the output as a cancel at a page does; plain text keeps all its pages
// and is not asked.
TEST_F(OutputFiles, ACancelAfterTheLastPageKeepsNothing) {
  const std::string src = source("in.pdf", linesPdf(3, 40, "alpha"));
  struct Case {
    int format, excelFormat;
    const char *name;
  } cases[] = {{kFormatWord, 0, "a.doc"},  {kFormatExcel, 0, "a.xlsx"}, {kFormatExcel, 1, "b.xlsx"},
               {kFormatPowerPoint, 0, "a.pptx"}, {kFormatHtml, 0, "a.html"}, {kFormatImage, 0, "a.png"}};
  for (const Case &c : cases) {
    for (const bool atWrite : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (atWrite ? ": cancel as the final write begins" : ": output refused"));
      FinalWriteHost host;
      host.cancelAtWrite = atWrite;
      host.refuse = !atWrite;
      ExportWord ew(&host);
      EXP_WORD_PARAM p = makeParam(src, dir.file(std::string("out/") + c.name), c.format);
      p.nExcelFormat = c.excelFormat;
      p.nImageType = kImagePng;
      EXPECT_EQ(ew.DllExportWord(&p), 0);
      EXPECT_EQ(host.writes, 1);
      EXPECT_EQ(host.asked, atWrite ? 0 : 1);
      EXPECT_EQ(ew.failureReason(), "");
      EXPECT_EQ(ew.outputWritten(), "");
      EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{});
    }
  }
  FinalWriteHost host;
  host.cancelAtWrite = true;
  ExportWord ew(&host);
  EXP_WORD_PARAM p = makeParam(src, dir.file("out/a.txt"), kFormatText);
  EXPECT_EQ(ew.DllExportWord(&p), 1);
  EXPECT_EQ(host.asked, 0);
  EXPECT_NE(readUtf16Ascii(dir.file("out/a.txt")).find("alpha page 3 line 40"), std::string::npos);
}

// The temporary folder stands in for a work folder that cannot be made; the folders that
// killed conversions left there are cleared away like those of the work folder.
TEST_F(OutputFiles, StaleFoldersInTheTemporaryFolderAreRemoved) {
  const std::string temp = dir.file("tmp");
  makeDir(temp + "/tmpimg-dead01");
  makeDir(temp + "/tmpimg-other");  // a name of another kind: left alone
  makeDir(temp + "/tmpimg-dead01x");
  const struct utimbuf old = {time(nullptr) - 3600, time(nullptr) - 3600};
  for (const char *name : {"/tmpimg-dead01", "/tmpimg-dead01x"}) utime((temp + name).c_str(), &old);
  setenv("TMPDIR", temp.c_str(), 1);
  const std::string src = source("in.pdf", linesPdf(1, 1, "alpha"));
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam(src, dir.file("out/a.txt"), kFormatText);
  EXPECT_EQ(ew.DllExportWord(&p), 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(entries(temp), (std::vector<std::string>{"tmpimg-dead01x", "tmpimg-other"}));
}

}  // namespace
