// The plain-text file and the text output device.
#include "TextOutputDev.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GlobalSettings.h"
#include "PdfError.h"
#include "TestSupport.h"

using pdfcore::GlobalSettings;
using pdfcore::TextOutputDev;
using pdfcore::TextOutputStream;

namespace {

// Publishes a settings object for one test (UTF-8 text, plain-text output).
class SettingsScope {
public:
  explicit SettingsScope(int format = 0) : settings(nullptr) {
    settings.setTextEncoding("UTF-8");
    settings.exportFormat = format;
    pdfcore::globalSettings = &settings;
  }
  ~SettingsScope() { pdfcore::globalSettings = nullptr; }
  GlobalSettings settings;
};

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Writes the chunks through writeTextChunk into a file and returns its bytes.
std::string writeChunks(const std::vector<std::string> &chunks) {
  testsupport::TempDir dir;
  const std::string path = dir.file("out.txt");
  TextOutputStream s;
  s.file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(s.file, nullptr);
  for (const auto &c : chunks) {
    pdfcore::writeTextChunk(&s, c.data(), static_cast<int>(c.size()));
  }
  std::fclose(s.file);
  return testsupport::readFile(path);
}

}  // namespace

TEST(TextFile, OneByteOrderMarkThenUtf16HighByteFirst) {
  SettingsScope scope;
  struct Case {
    std::vector<std::string> chunks;
    const char *bytes;
  } cases[] = {
      {{"Hi"}, "FE FF 00 48 00 69"},
      {{" "}, "FE FF 00 20"},
      {{"\xC3\xA9"}, "FE FF 00 E9"},
      {{"\xF0\x9F\x98\x80"}, "FE FF D8 3D DE 00"},
      // Later chunks add no mark.
      {{"Hi", " ", "\r\n", "x"}, "FE FF 00 48 00 69 00 20 00 0D 00 0A 00 78"},
      // Empty chunks and chunks that start unconvertible add nothing.
      {{"", "\xFF", "a"}, "FE FF 00 61"},
      // A bad sequence ends the chunk; what came before it stays.
      {{"ab\xFF" "cd"}, "FE FF 00 61 00 62"},
      {{}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(hex(writeChunks(c.chunks)), c.bytes);
  }
}

TEST(TextFile, OtherFormatsWriteNothing) {
  {
    SettingsScope scope(1);
    EXPECT_EQ(writeChunks({"Hi", "\r\n"}), "");
  }
  // Without settings nothing is written either.
  EXPECT_EQ(writeChunks({"Hi"}), "");
}

// The writer decodes UTF-8 itself; it must give what iconv gives, bad sequences included:
// every one- and two-byte input, and three- and four-byte inputs around each boundary.
TEST(TextFile, RunsConvertAsIconvDoes) {
  SettingsScope scope;
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int lead = 0xC0; lead < 0x100; ++lead)
    for (unsigned char b : edges)
      for (unsigned char c : edges) {
        inputs.push_back({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)});
        inputs.push_back({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c), '\x80', 'z'});
      }
  inputs.push_back("x\xE2\x82");  // cut off at the end
  for (const std::string &in : inputs) {
    char *written = nullptr;
    size_t size = 0;
    TextOutputStream s;
    s.file = open_memstream(&written, &size);
    ASSERT_NE(s.file, nullptr);
    pdfcore::writeTextChunk(&s, in.data(), static_cast<int>(in.size()));
    std::fclose(s.file);
    const std::string ours(written, size);
    free(written);
    char out[32];
    const int n = pdfcore::convertCharset("UTF-8", "UTF-16BE", in.data(), static_cast<int>(in.size()), out, sizeof out);
    ASSERT_GE(n, 0);
    const std::string expected = n > 0 ? "\xFE\xFF" + std::string(out, static_cast<size_t>(n)) : std::string();
    ASSERT_EQ(hex(ours), hex(expected)) << "input " << hex(in);
  }
}

TEST(TextFile, ConvertCharsetReportsUnknownConverter) {
  char out[8];
  EXPECT_EQ(pdfcore::convertCharset("UTF-8", "NO-SUCH-CHARSET", "a", 1, out, sizeof out), -1);
  EXPECT_EQ(pdfcore::convertCharset("UTF-8", "UTF-16BE", "a", 1, out, sizeof out), 2);
}

TEST(TextOutputDevice, OpeningTheFile) {
  testsupport::TempDir dir;
  {
    const bool quiet = pdfcore::errQuiet();
    pdfcore::setErrQuiet(true);
    TextOutputDev dev(dir.file("missing/out.txt").c_str(), 1, 0, 0);
    pdfcore::setErrQuiet(quiet);
    EXPECT_FALSE(dev.isOk());
    EXPECT_EQ(dev.getLayoutPage(), nullptr);
  }
  // An existing file is emptied at once; with append it keeps its bytes.
  const std::string path = dir.file("old.txt");
  testsupport::writeFile(path, "old");
  {
    TextOutputDev dev(path.c_str(), 1, 0, 1);
    EXPECT_TRUE(dev.isOk());
    EXPECT_EQ(testsupport::readFile(path), "old");
  }
  {
    TextOutputDev dev(path.c_str(), 1, 0, 0);
    EXPECT_TRUE(dev.isOk());
    EXPECT_EQ(testsupport::readFile(path), "");
    EXPECT_EQ(dev.pageModel.textFilePath, path);
    dev.setOutputPath("/tmp/x.doc");
    EXPECT_EQ(dev.pageModel.outputPath, "/tmp/x.doc");
  }
}

TEST(TextOutputDevice, PagesWithoutStateOrTextAreStillAdded) {
  SettingsScope scope;
  testsupport::TempDir dir;
  const std::string path = dir.file("out.txt");
  TextOutputDev dev(path.c_str(), 1, 0, 0);
  for (int n = 1; n <= 2; ++n) {
    dev.startPage(n, nullptr);
    dev.endPage();
  }
  ASSERT_EQ(dev.pageModel.pages.size(), 2u);
  for (auto *p : dev.pageModel.pages) {
    EXPECT_EQ(p->owner, &dev.pageModel);
    EXPECT_TRUE(p->texts.empty());
  }
  EXPECT_EQ(testsupport::readFile(path), "");
}
