// The PowerPoint, Excel and HTML writers fed page by page, as the driver feeds them:
// each page is released once written, and the document is the one the whole model
// gives, although fonts, texts and page sizes come in another order than they are
// numbered in.
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../xlsx/XlsxTestSupport.h"
#include "ExportPptx.h"
#include "ExportXlsx.h"
#include "FileSystem.h"
#include "OfficeSupport.h"
#include "ToHtml.h"

using namespace xlsxtest;

namespace {

// Page k of the document. Later pages bring texts and fonts that sort before those of
// earlier ones, a wider page and a taller one, pictures, links, paths and tables.
void buildPage(ZQPdf &doc, int k, const std::string &picture) {
  static const char *const kWords[] = {"zebra", "mango", "apple"};
  static const char *const kFaces[] = {"Times", "Courier", "Arial"};
  static const int kSizes[] = {14, 12, 9};
  ZQPdfPage *page = k == 1 ? addPage(doc, 842, 595) : addPage(doc, 612, 792);
  const TextSpec word{kWords[k], 72, 100, 130, 114, kFaces[k], kSizes[k], 0x0000FF * k};
  addText(*page, word);
  addText(*page, {std::string(kWords[2 - k]) + " & co", 200, 100, 300, 114, "Arial", 10, 0});
  addTable(*page, {{1, 1, 72, 300, 200, 320, {{kWords[k], 74, 302, 120, 316, kFaces[k], kSizes[k], 0}}},
                   {1, 2, 200, 300, 400, 320, {{"total", 202, 302, 240, 316, "Arial", 10, 0}}},
                   {2, 1, 72, 320, 400, 340, {{kWords[(k + 1) % 3], 74, 322, 120, 336, "Arial", 11, 255}}, 2}});
  auto *image = new ZQPdfImage;
  image->x = 300;
  image->y = 400;
  image->width = 50 + k;
  image->height = 40;
  image->id = k + 1;
  image->pngPath = picture;
  page->images.push_back(image);
  ZQPdfLink link;
  link.kind = ZQPdfLink::kUri;
  link.x0 = 70;
  link.x1 = 140;
  link.yTop = 98;
  link.yBottom = 116;
  link.uri = "https://example.org/" + std::to_string(k);
  page->links.push_back(link);
  ZQPdfGraphicPath path;
  path.kind = 0;
  path.red = 40 * k;
  ZQPdfPathSegment segment;
  segment.kind = ZQPdfPathSegment::kLine;
  segment.x0 = 72;
  segment.y0 = 200 + k;
  segment.x1 = 500;
  segment.y1 = 200 + k;
  path.segments.push_back(segment);
  page->graphicPaths.push_back(path);
}

constexpr int kPages = 3;

// Every file under folder (relative path, content), in path order.
std::vector<std::pair<std::string, std::string>> files(const std::string &folder) {
  std::string listing;
  officetest::run("cd " + officetest::quoted(folder) + " && find . -type f | LC_ALL=C sort", &listing);
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    const std::string name = listing.substr(start, end - start);
    out.emplace_back(name, testsupport::readFile(folder + "/" + name));
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  return out;
}

struct WriterCase {
  const char *name;
  const char *extension;
  std::function<bool(ZQPdf *, EXP_WORD_PARAM *)> whole;
  std::function<std::unique_ptr<PageStreamWriter>(ZQPdf *, EXP_WORD_PARAM *)> stream;
};

void PrintTo(const WriterCase &c, std::ostream *out) { *out << c.name; }

class PageStream : public ::testing::TestWithParam<WriterCase> {
protected:
  void SetUp() override { ASSERT_TRUE(testsupport::installed({"zip", "unzip"})); }

  // The written document as files: the site's, or the package's parts unpacked.
  std::vector<std::pair<std::string, std::string>> written(const std::string &name) {
    const std::string out = env_.file(name + "." + GetParam().extension);
    if (std::string(GetParam().extension) == "html") return files(env_.file(name + "_html"));
    const std::string unpacked = env_.file(name + "-parts");
    makeDir(unpacked);
    officetest::run("cd " + officetest::quoted(unpacked) + " && unzip -q " + officetest::quoted(out));
    return files(unpacked);
  }

  EXP_WORD_PARAM param(const std::string &name) {
    const std::string out = env_.file(name + "." + GetParam().extension);
    platform::removeAll(out);  // the writer never replaces a file
    EXP_WORD_PARAM p;
    setOutput(p, out);
    return p;
  }

  WriterEnvironment env_;
};

TEST_P(PageStream, PagesWrittenAsTheyComeAndReleasedGiveTheWholeModelsDocument) {
  const std::string picture = env_.file("picture.png");
  testsupport::writeFile(picture, "picture bytes");

  ZQPdf whole;
  for (int k = 0; k < kPages; ++k) buildPage(whole, k, picture);
  EXP_WORD_PARAM wholeParam = param("whole");
  ASSERT_TRUE(GetParam().whole(&whole, &wholeParam));
  for (const ZQPdfPage *page : whole.pages) EXPECT_FALSE(page->texts.empty()) << "the whole model stays";

  ZQPdf streamed;
  EXP_WORD_PARAM streamParam = param("stream");
  std::unique_ptr<PageStreamWriter> writer = GetParam().stream(&streamed, &streamParam);
  for (int k = 0; k < kPages; ++k) {
    buildPage(streamed, k, picture);
    writer->writeNewPages();
    const ZQPdfPage &page = *streamed.pages.back();
    EXPECT_TRUE(page.texts.empty() && page.tableTexts.empty() && page.tables.empty() && page.images.empty() &&
                page.links.empty() && page.graphicPaths.empty())
        << "page " << k + 1 << " released";
    EXPECT_GT(page.width, 0) << "its size stays";
  }
  ASSERT_TRUE(writer->finish());

  const auto expected = written("whole");
  const auto actual = written("stream");
  ASSERT_GT(expected.size(), 5u);
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, actual[i].first);
    EXPECT_EQ(expected[i].second, actual[i].second) << expected[i].first;
  }
}

// Destroyed before finish, as a cancelled conversion does, a writer leaves no
// document behind, though pages were written.
TEST_P(PageStream, AnUnfinishedWriterLeavesNoDocument) {
  ZQPdf model;
  EXP_WORD_PARAM p = param("cut");
  std::unique_ptr<PageStreamWriter> writer = GetParam().stream(&model, &p);
  buildPage(model, 0, env_.file("missing.png"));
  writer->writeNewPages();
  writer.reset();
  EXPECT_FALSE(platform::pathExists(env_.file("cut_html")));
  EXPECT_FALSE(platform::pathExists(env_.file(std::string("cut.") + GetParam().extension)));
  EXPECT_FALSE(platform::pathExists(env_.file("data/quorbel/pptTemp")));
  EXPECT_FALSE(platform::pathExists(env_.file("data/quorbel/excelTemp")));
}

const WriterCase kWriters[] = {
    {"Html", "html", exportHtml,
     [](ZQPdf *m, EXP_WORD_PARAM *p) { return makeHtmlSiteWriter(m, p, true); }},
    {"PowerPoint", "pptx", exportPptx, [](ZQPdf *m, EXP_WORD_PARAM *p) { return makePptxWriter(m, p, true); }},
    {"ExcelByTable", "xlsx", exportXlsxByTable,
     [](ZQPdf *m, EXP_WORD_PARAM *p) { return makeXlsxByTableWriter(m, p, true); }},
    {"ExcelByPage", "xlsx", exportXlsxByPage,
     [](ZQPdf *m, EXP_WORD_PARAM *p) { return makeXlsxByPageWriter(m, p, true); }},
};

INSTANTIATE_TEST_SUITE_P(Writers, PageStream, ::testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<WriterCase> &info) { return info.param.name; });

}  // namespace
