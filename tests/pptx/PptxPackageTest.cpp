/*
 * Tests the whole PowerPoint export: a model of pages built in memory goes through exportPptx to a
 * real .pptx file, which the tests then list and read back with the unzip program. The PptxPackage
 * fixture points the data folder and the resources at per-test locations through EnvSetting,
 * collects alerts instead of showing them, and offers helpers that build a three-page model, run
 * the writer and read package entries. The tests check the package's entries and XML, that
 * LibreOffice can render it, empty models, template quirks, failure reporting, parallel runs and
 * null arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "ExportPptx.h"
#include "FontMetrics.h"
#include "ExportWord.h"
#include "CheckedFile.h"
#include "FileSystem.h"
#include "PlatformImage.h"
#include "PptxTestSupport.h"
#include "TestSupport.h"
#include "TextConvert.h"
#include "ZQPdf.h"

using pptxtest::contains;
using pptxtest::lacks;
using pptxtest::makeText;
using pptxtest::runProgram;
using testsupport::TempDir;

namespace {

// Sets an environment variable for the life of the object.
class EnvSetting {
public:
  // Only the pointer to name is kept, and the destructor uses it again, so the string must outlive
  // the object; the tests pass string literals.
  EnvSetting(const char *name, const std::string &value) : name_(name) {
    // The earlier value, if any, is saved so the destructor can put it back rather than unset a
    // variable that was set before.
    if (const char *old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the saved value, or removes the variable when there was none before.
  ~EnvSetting() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char *name_;
  std::optional<std::string> old_;
};

// Every picture is 100 by 75 points at the given position; only the PNG path varies.
ZQPdfImage *picture(const std::string &path, double x, double y) {
  auto *image = new ZQPdfImage;
  image->x = x;
  image->y = y;
  image->width = 100;
  image->height = 75;
  image->pngPath = path;
  return image;
}

// Pages are letter size, 612 by 792 points, and the model's page list takes the pointer.
ZQPdfPage *addPage(ZQPdf &model) {
  auto *page = new ZQPdfPage;
  page->width = 612;
  page->height = 792;
  model.pages.push_back(page);
  return page;
}

class PptxPackage : public testing::Test {
protected:
  void SetUp() override {
    // emplace starts the settings here; the optionals are destroyed with the fixture, which
    // restores the environment after each test.
    data_.emplace("XDG_DATA_HOME", dir.file("data"));
    resources_.emplace("QUORBEL_RESOURCES", testsupport::resourceDir());
    // Alerts are gathered into alerts so tests can require that none was raised; TearDown removes
    // the handler so it does not outlive this fixture.
    platform::setAlertHandler([this](const std::string &m) { alerts.push_back(m); });
    // Presentations are packed by zip and read back with unzip.
    ASSERT_TRUE(testsupport::installed({"zip", "unzip"}));
  }
  void TearDown() override { platform::setAlertHandler(nullptr); }

  // Copies the UTF-8 path as wide characters into the parameter's fixed buffer and asks for
  // PowerPoint output.
  EXP_WORD_PARAM paramFor(const std::string &path) {
    EXP_WORD_PARAM param;
    const std::wstring w = Utf8ToWide(path);
    std::copy(w.begin(), w.end(), param.wszDstPath);
    param.nFormat = kFormatPowerPoint;
    return param;
  }

  // Runs the writer on an output path where nothing is yet.
  bool convert(ZQPdf &model, const std::string &output) {
    // Removing first means a file left by an earlier run cannot make a failed conversion look
    // successful.
    platform::removeAll(output);
    EXP_WORD_PARAM param = paramFor(output);
    return exportPptx(&model, &param);
  }

  // unzip -Z1 prints one entry name per line; only text that ends with a newline becomes an entry.
  std::vector<std::string> entries(const std::string &package) {
    std::string list;
    EXPECT_EQ(runProgram({"unzip", "-Z1", package}, &list), 0);
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t nl = list.find('\n'); nl != std::string::npos; start = nl + 1, nl = list.find('\n', start))
      names.push_back(list.substr(start, nl - start));
    return names;
  }

  std::string part(const std::string &package, const std::string &name) {
    std::string out, pattern;  // unzip reads names as wildcards
    // Example: "[Content_Types].xml" becomes "[[]Content_Types].xml", where the class "[[]"
    // matches the single character '['.
    for (char c : name) pattern += c == '[' ? std::string("[[]") : std::string(1, c);
    EXPECT_EQ(runProgram({"unzip", "-p", package, pattern}, &out), 0) << name;
    return out;
  }

  // What is left in the writer's work folders.
  size_t leftovers() {
    // Counts the entries left in the writer's pptTemp folder under the work directory; a missing
    // folder counts as empty, so a run that cleans up or never creates it gives 0.
    const std::string root = getWorkDir() + "/pptTemp";
    std::string out;
    if (!platform::isDirectory(root)) return 0;
    runProgram({"ls", "-A", root}, &out);
    return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  }

  // An 8 by 6 image in one grey shade; different shades make the files' bytes differ, so a copied
  // picture can be matched to its source.
  std::string writePng(const std::string &name, uint8_t shade) {
    platform::RgbImage img;
    img.width = 8;
    img.height = 6;
    img.pixels.assign(8 * 6 * 3, shade);
    const std::string path = dir.file(name);
    EXPECT_TRUE(platform::writeImage(img, path, platform::ImageFormat::Png));
    return path;
  }

  // Three pages: pictures, a linked hostile text, a line and a table; a text; one picture.
  void buildModel(ZQPdf &model) {
    const std::string red = writePng("red.png", 40), grey = writePng("grey.png", 160);
    ZQPdfPage *one = addPage(model);
    one->images.push_back(picture(red, 50, 50));
    one->images.push_back(picture(grey, 200, 50));
    // Lines as wide as their text is set: their words keep the spacing of the face.
    auto end = [](const std::wstring &text, double size, bool bold = false) {
      double w = 0;
      EXPECT_TRUE(FontMetrics::measure("Arial", bold, false, size, text, w));
      return 72 + w;
    };
    // The angle brackets, ampersand and quotes test escaping in the slide XML.
    const std::wstring heading = L"Quarterly <figures> & \"notes\"";
    ZQPdfText *title = new ZQPdfText(makeText(72, 200, end(heading, 16, true), 218, heading, 16, 0x0000CC));
    title->bold = title->words[0].bold = true;
    one->texts.push_back(title);
    ZQPdfText *linked = new ZQPdfText(makeText(72, 230, end(L"Visit our site now", 12), 242, L"Visit our site now"));
    linked->hasLinks = true;
    // In each span the middle item is the text and the last its address; only the middle span has
    // one, and it repeats the page link below, whose & and < must be escaped in the relationship.
    linked->linkSpans = {{0, L"Visit ", ""}, {1, L"our site", "http://example.com/?a=1&b=<2>"}, {0, L" now", ""}};
    one->texts.push_back(linked);
    ZQPdfLink link;
    link.kind = ZQPdfLink::kUri;
    link.uri = "http://example.com/?a=1&b=<2>";
    one->links.push_back(link);
    ZQPdfGraphicPath path;
    path.kind = 0;
    path.red = 200;
    path.green = path.blue = 0;
    path.segments = {pptxtest::line(72, 260, 540, 260)};
    one->graphicPaths.push_back(path);
    ZQPdfTable table;
    table.x = 72;
    table.y = 300;
    table.width = 200;
    table.height = 40;
    table.columnCount = 2;
    // A 2 by 2 grid of 100 by 20 point cells at (72, 300), each text inset 4 points: row 2, column
    // 2 spans x 176 to 268 and y 324 to 336.
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 2; ++c) {
        ZQPdfTableCell cell;
        cell.row = r;
        cell.column = c;
        cell.width = 100;
        cell.height = 20;
        auto *text = new ZQPdfText(makeText(72 + 100 * (c - 1) + 4, 300 + 20 * (r - 1) + 4, 72 + 100 * c - 4,
                                            300 + 20 * r - 4, L"Cell" + std::to_wstring(r) + std::to_wstring(c), 10));
        // Table texts go into tableTexts and their cell rather than into texts.
        text->inTable = true;
        one->tableTexts.push_back(text);
        cell.texts.push_back(text);
        table.cells.push_back(cell);
      }
    }
    one->tables.push_back(table);
    ZQPdfPage *two = addPage(model);
    two->texts.push_back(new ZQPdfText(makeText(72, 72, end(L"Second page", 12), 86, L"Second page")));
    ZQPdfPage *three = addPage(model);
    three->images.push_back(picture(red, 10, 10));
  }

  TempDir dir;
  std::vector<std::string> alerts;
  std::optional<EnvSetting> data_, resources_;
};

TEST_F(PptxPackage, WholePresentation) {
  ZQPdf model;
  buildModel(model);
  const std::string out = dir.file("deck.pptx");
  ASSERT_TRUE(convert(model, out));
  EXPECT_TRUE(alerts.empty());
  // A zip archive starts with the bytes "PK".
  EXPECT_EQ(testsupport::readFile(out).substr(0, 2), "PK");
  const std::vector<std::string> names = entries(out);
  auto has = [&names](const std::string &n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  // Three pages give slide3 and three pictures give image3; checks below make sure no fourth of
  // either exists.
  for (const char *n : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "ppt/presentation.xml",
                        "ppt/_rels/presentation.xml.rels", "ppt/slideMasters/slideMaster1.xml",
                        "ppt/slideLayouts/slideLayout7.xml", "ppt/theme/theme1.xml", "ppt/tableStyles.xml",
                        "ppt/slides/slide3.xml", "ppt/slides/_rels/slide3.xml.rels", "ppt/media/image3.png"})
    EXPECT_TRUE(has(n)) << n;
  EXPECT_FALSE(has("ppt/slides/slide4.xml"));
  EXPECT_FALSE(has("ppt/media/image4.png"));
  for (const std::string &n : names) {
    EXPECT_EQ(n.find(".keep"), std::string::npos) << n;  // placeholders of empty template folders stay out
    EXPECT_NE(n.front(), '.');
    EXPECT_NE(n, "output.zip");
    // Only .xml and .rels parts are parsed as XML; media parts are binary.
    if (n.size() > 4 && (n.substr(n.size() - 4) == ".xml" || n.substr(n.size() - 5) == ".rels")) {
      std::string why;
      EXPECT_TRUE(pptxtest::wellFormed(part(out, n), &why)) << n << ": " << why;
    }
  }
  const std::string slide1 = part(out, "ppt/slides/slide1.xml");
  EXPECT_TRUE(contains(slide1, "<a:t>Quarterly &lt;figures&gt; &amp; \"notes\"</a:t>"));
  // The linked span is a run of its own that carries the relationship id link0.
  EXPECT_TRUE(contains(slide1, "<a:hlinkClick r:id=\"link0\"/></a:rPr><a:t>our site</a:t>"));
  EXPECT_TRUE(contains(slide1, "<a:t>Cell22</a:t>"));
  EXPECT_TRUE(contains(part(out, "ppt/slides/_rels/slide1.xml.rels"),
                       "Id=\"link0\" Target=\"http://example.com/?a=1&amp;b=&lt;2&gt;\""));
  EXPECT_TRUE(contains(part(out, "ppt/slides/_rels/slide3.xml.rels"), "Target=\"../media/image3.png\""));
  // Pictures are numbered across the presentation: grey is the second picture overall, so
  // image2.png must hold its bytes unchanged.
  EXPECT_EQ(part(out, "ppt/media/image2.png"), testsupport::readFile(dir.file("grey.png")));
  // A successful conversion leaves nothing in the work folder.
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(PptxPackage, LibreOfficeOpensThePresentation) {
  ASSERT_TRUE(testsupport::officeInstalled("impress"));
  ASSERT_TRUE(testsupport::installed({"pdfinfo", "pdftotext"}));
  ZQPdf model;
  buildModel(model);
  const std::string out = dir.file("deck.pptx");
  ASSERT_TRUE(convert(model, out));
  // A private profile folder keeps soffice away from the user's own LibreOffice settings.
  ASSERT_EQ(runProgram({"soffice", "-env:UserInstallation=file://" + dir.file("profile"), "--headless",
                        "--norestore", "--convert-to", "pdf", "--outdir", dir.file("pdf"), out}),
            0);
  std::string info;
  ASSERT_EQ(runProgram({"pdfinfo", dir.file("pdf/deck.pdf")}, &info), 0);
  // pdfinfo pads the label with spaces; three slides at the model's page size are expected.
  EXPECT_TRUE(contains(info, "Pages:           3\n"));
  EXPECT_TRUE(contains(info, "612 x 792 pts"));
  // The linked run became a link of the page.
  EXPECT_TRUE(contains(testsupport::readFile(dir.file("pdf/deck.pdf")), "(http://example.com/?a=1&b="));
  std::string text;
  EXPECT_EQ(runProgram({"pdftotext", "-layout", dir.file("pdf/deck.pdf"), "-"}, &text), 0);
  for (const char *word : {"Quarterly <figures> & \"notes\"", "Visit our site now", "Cell21", "Second page"})
    EXPECT_TRUE(contains(text, word));
}

TEST_F(PptxPackage, EmptyModelGivesAPackageWithoutSlides) {
  ZQPdf model;
  const std::string out = dir.file("empty.pptx");
  ASSERT_TRUE(convert(model, out));
  // No slide part is written, and the presentation's slide list is left empty.
  for (const std::string &n : entries(out)) EXPECT_EQ(n.find("ppt/slides/slide"), std::string::npos) << n;
  EXPECT_TRUE(contains(part(out, "ppt/presentation.xml"), "<p:sldIdLst></p:sldIdLst>"));
}

TEST_F(PptxPackage, TemplateFoldersAndHiddenEntries) {
  // A template copy with a hidden entry at the top, such as a folder-view file.
  const std::string res = dir.file("res");
  makeDir(res);
  // The bundle is copied so the test can change it without touching the shared resources.
  ASSERT_TRUE(platform::copyItem(testsupport::resourceDir() + "/pptRes.bundle", res + "/pptRes.bundle"));
  testsupport::writeFile(res + "/pptRes.bundle/.DS_Store", "x");
  // Overrides the fixture's resource setting until the end of this test, then restores it.
  EnvSetting resources("QUORBEL_RESOURCES", res);
  ZQPdf model;
  addPage(model);
  const std::string out = dir.file("a.pptx");
  ASSERT_TRUE(convert(model, out));
  const std::vector<std::string> names = entries(out);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "ppt/slides/slide1.xml") != names.end());
  for (const std::string &n : names) EXPECT_EQ(n.find(".DS_Store"), std::string::npos) << n;

  // Without a folder the parts go into, the writer gives up and makes no output.
  platform::removeAll(res + "/pptRes.bundle/ppt/media");
  const std::string out2 = dir.file("b.pptx");
  // The conversion must fail without leaving a file at out2, raising an alert or leaving work
  // folders.
  EXPECT_FALSE(convert(model, out2));
  EXPECT_FALSE(platform::pathExists(out2));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(leftovers(), 0u);
}

// Failures of the package are noted with their reason for the conversion to report; none
// is shown as an alert of its own, and none leaves an output.
TEST_F(PptxPackage, FailuresAreNotedAndLeaveNoOutput) {
  const std::string blocker = dir.file("taken.pptx");
  makeDir(blocker);
  testsupport::writeFile(blocker + "/keep.txt", "mine");
  testsupport::writeFile(dir.file("taken-file.pptx"), "mine too");
  // Each case names the resources folder and PATH to use, the output file, and the reason the
  // first recorded write failure must give.
  const struct {
    const char *name;
    const char *resources;  // "" for the real ones
    const char *path;       // "" for the real PATH
    const char *output;
    const char *reason;
  } cases[] = {
      {"missing template", "nowhere", "", "c.pptx", "No such file or directory"},
      {"no zip program", "", "empty-bin", "d.pptx", "the zip program could not be started"},
      {"a folder at the output path", "", "", "taken.pptx", "File exists"},
      {"a file at the output path", "", "", "taken-file.pptx", "File exists"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<EnvSetting> resources, path;
    if (*c.resources) resources.emplace("QUORBEL_RESOURCES", dir.file(c.resources));
    if (*c.path) path.emplace("PATH", dir.file(c.path));
    ZQPdf model;
    addPage(model);
    const std::string out = dir.file(c.output);
    // existed records whether the path was there before, so the check below proves the output is
    // neither created nor removed.
    const bool existed = platform::pathExists(out);
    // Write failures are recorded across calls; clearing first makes firstWriteFailure belong to
    // this case.
    platform::clearWriteFailures();
    EXP_WORD_PARAM param = paramFor(out);
    EXPECT_FALSE(exportPptx(&model, &param));
    EXPECT_EQ(platform::firstWriteFailure().reason(), c.reason);
    EXPECT_EQ(platform::pathExists(out), existed);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(leftovers(), 0u);
  }
  // Clears the record so this test's failures do not carry into later tests.
  platform::clearWriteFailures();
  // The folder and file that blocked the output keep their content.
  EXPECT_EQ(testsupport::readFile(blocker + "/keep.txt"), "mine");
  EXPECT_EQ(testsupport::readFile(dir.file("taken-file.pptx")), "mine too");
}

TEST_F(PptxPackage, ConcurrentConversionsDoNotShareAWorkFolder) {
  ZQPdf a, b;
  addPage(a);
  // Different page counts make any mixing of the two work folders show as a wrong slide count.
  for (int i = 0; i < 4; ++i) addPage(b);
  const std::string outA = dir.file("a.pptx"), outB = dir.file("b.pptx");
  EXP_WORD_PARAM pa = paramFor(outA), pb = paramFor(outB);
  bool okA = false, okB = false;
  std::thread ta([&] { okA = exportPptx(&a, &pa); });
  std::thread tb([&] { okB = exportPptx(&b, &pb); });
  ta.join();
  tb.join();
  ASSERT_TRUE(okA);
  ASSERT_TRUE(okB);
  auto slides = [this](const std::string &pkg) {
    size_t n = 0;
    // rfind at position 0 tests for the prefix; relationship entries lie under ppt/slides/_rels
    // and do not match.
    for (const std::string &e : entries(pkg)) n += e.rfind("ppt/slides/slide", 0) == 0;
    return n;
  };
  EXPECT_EQ(slides(outA), 1u);
  EXPECT_EQ(slides(outB), 4u);
}

TEST_F(PptxPackage, NullArguments) {
  ZQPdf model;
  EXP_WORD_PARAM param = paramFor(dir.file("x.pptx"));
  // Either argument null makes the export return false.
  EXPECT_FALSE(exportPptx(nullptr, &param));
  EXPECT_FALSE(exportPptx(&model, nullptr));
}

}  // namespace
