/*
 * Checks the HTML site that exportHtml writes for a ZQPdf model: a folder named after the output
 * file with "_html" appended, holding index.html, nav.html, top.html, one pageN.html and
 * images/bgN.png per page, and a templateimg folder of toolbar pictures. Each case builds a model
 * with addPage, points an EXP_WORD_PARAM at a temporary output path through setOutput, exports,
 * then reads the written files back. The global strHtmlPath is expected to hold the site folder
 * with a trailing slash after a successful export. Every test but the failure one holds an
 * htmltest::ResourceScope for its whole run.
 */
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "HtmlTestSupport.h"
#include "PlatformImage.h"
#include "TestSupport.h"
#include "ToHtml.h"

using htmltest::addPage;
using htmltest::setOutput;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Counts non-overlapping matches, because each search resumes after the end of the last one:
// "aaaa" holds "aa" twice, not three times.
size_t count(const std::string &text, const std::string &piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// One naming case: an output file, the folders already beside it, and the folder the export must
// choose.
struct FolderCase {
  const char *output;                  // file name of the output path
  std::vector<const char *> existing;  // folders present before the export
  const char *site;                    // expected site folder name
};

TEST(HtmlSite, FolderIsTitlePlusHtmlMadeUnique) {
  htmltest::ResourceScope resources;
  const FolderCase cases[] = {
      {"report.html", {}, "report_html"},
      {"report.html", {"report_html"}, "report_html(1)"},
      {"report.html", {"report_html", "report_html(1)"}, "report_html(2)"},
      {"report(1).html", {}, "report(1)_html"},
      {"a.b.html", {}, "a.b_html"},
  };
  for (const FolderCase &c : cases) {
    SCOPED_TRACE(c.site);
    TempDir dir;
    // The existing folders are made before the export, so the name has to step past each: with
    // report_html and report_html(1) present, report.html gets report_html(2).
    for (const char *name : c.existing) platform::createDirectories(dir.file(name));
    // A file left in an existing site must survive: a site is never written into.
    for (const char *name : c.existing) testsupport::writeFile(dir.file(name) + "/index.html", "old");
    ZQPdf model;
    addPage(model);
    EXP_WORD_PARAM param;
    setOutput(param, dir.file(c.output));
    // Seeded with a wrong value so the check below shows the export itself set it.
    strHtmlPath = "stale";
    EXPECT_TRUE(exportHtml(&model, &param));
    const std::string site = dir.file(c.site) + "/";
    EXPECT_EQ(strHtmlPath, site);
    EXPECT_TRUE(platform::isDirectory(site));
    for (const char *file : {"index.html", "nav.html", "top.html", "page1.html", "images/bg1.png"})
      EXPECT_TRUE(platform::pathExists(site + file)) << file;
    for (const char *name : c.existing) EXPECT_EQ(readFile(dir.file(name) + "/index.html"), "old");
  }
}

// A page without a background (an empty box) names none: its page file never points at
// a picture that is not there.
TEST(HtmlSite, APageWithAnEmptyBoxNamesNoBackground) {
  htmltest::ResourceScope resources;
  TempDir dir;
  ZQPdf model;
  addPage(model);
  // A 0 by 0 box: the page still gets page2.html but no background picture.
  addPage(model, 0, 0);
  EXP_WORD_PARAM param;
  setOutput(param, dir.file("doc.html"));
  ASSERT_TRUE(exportHtml(&model, &param));
  const std::string site = dir.file("doc_html/");
  EXPECT_TRUE(platform::pathExists(site + "images/bg1.png"));
  EXPECT_FALSE(platform::pathExists(site + "images/bg2.png"));
  EXPECT_NE(readFile(site + "page1.html").find("<body background=\"images/bg1.png\""), std::string::npos);
  const std::string second = readFile(site + "page2.html");
  // The body tag carries no attribute when there is no background.
  EXPECT_NE(second.find("<body>"), std::string::npos) << second;
  EXPECT_EQ(second.find("bg2"), std::string::npos) << second;
}

TEST(HtmlSite, ThreePagesGiveNavigationToolbarAndOneFilePerPage) {
  htmltest::ResourceScope resources;
  TempDir dir;
  ZQPdf model;
  addPage(model, 612, 792);
  addPage(model, 595.3, 841.9);
  addPage(model, 200, 100);
  EXP_WORD_PARAM param;
  setOutput(param, dir.file("doc.html"));
  ASSERT_TRUE(exportHtml(&model, &param));
  const std::string site = dir.file("doc_html/");

  const std::string nav = readFile(site + "nav.html");
  EXPECT_NE(nav.find("<body  bgcolor=\"#EEEEEE\">"
                     "<a href='page1.html' target=\"mainFrame\">page 1</a>\n"
                     "<a href='page2.html' target=\"mainFrame\">page 2</a>\n"
                     "<a href='page3.html' target=\"mainFrame\">page 3</a>\n"
                     "<br/><br/></body></html>"),
            std::string::npos)
      << nav;
  // nav.html ends right after its closing tag, with no trailing newline.
  EXPECT_EQ(nav.back(), '>');

  const std::string top = readFile(site + "top.html");
  // The page counter and the script's upper bound both carry the page count, here 3.
  EXPECT_NE(top.find("value=\"1/3\" size=\"10\" /></td>\n"), std::string::npos);
  EXPECT_NE(top.find("else if(parseInt(txtBox[1].value) >= 3)\n{txtBox[1].value = 3;\n"), std::string::npos);
  EXPECT_NE(top.find("+ \"/3\";"), std::string::npos);
  // Buttons refer to the copied images with one backslash; the script escapes it.
  EXPECT_NE(top.find("src=\"templateimg\\shrink.png\""), std::string::npos);
  // Inside script strings the single backslash of the image path is written doubled.
  EXPECT_NE(top.find("\"templateimg\\\\next-dis.png\""), std::string::npos);
  EXPECT_NE(top.find("\"templateimg\\\\pre-dis.png\""), std::string::npos);
  EXPECT_NE(top.find("<option value=\"100%\" selected=\"selected\">100%</option>"), std::string::npos);

  const std::string index = readFile(site + "index.html");
  // index.html is written as one line.
  EXPECT_EQ(index.find('\n'), std::string::npos);
  EXPECT_EQ(index.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" ", 0), 0u);
  EXPECT_NE(index.find("<frame src=\"page1.html\" name=\"mainFrame\""), std::string::npos);
  EXPECT_NE(index.find("<frameset cols=\"7%,*\""), std::string::npos);

  for (int k = 1; k <= 3; ++k) {
    const std::string page = readFile(site + "page" + std::to_string(k) + ".html");
    EXPECT_NE(page.find("<body background=\"images/bg" + std::to_string(k) + ".png\""), std::string::npos);
  }
  EXPECT_FALSE(platform::pathExists(site + "page4.html"));

  // Backgrounds at 4/3 scale, truncated.
  const struct {
    const char *file;
    int width, height;
  } sizes[] = {{"images/bg1.png", 816, 1056}, {"images/bg2.png", 793, 1122}, {"images/bg3.png", 266, 133}};
  for (const auto &s : sizes) {
    const platform::RgbImage image = platform::readImage(site + s.file);
    EXPECT_EQ(image.width, s.width) << s.file;
    EXPECT_EQ(image.height, s.height) << s.file;
  }

  // The toolbar images come from the resource folder.
  for (const char *name : {"shrink.png", "expand.png", "pre.png", "pre-dis.png", "next.png", "next-dis.png",
                           "zoomout.png", "zoomin.png"}) {
    EXPECT_FALSE(platform::readImage(site + "templateimg/" + name).empty()) << name;
  }
}

// With no pages the fixed files are still written, index.html still names page1.html, nav has no
// links and the counter reads 1/0, yet no page file or background is made.
TEST(HtmlSite, ModelWithoutPagesStillGivesTheFixedPages) {
  htmltest::ResourceScope resources;
  TempDir dir;
  ZQPdf model;
  EXP_WORD_PARAM param;
  setOutput(param, dir.file("empty.html"));
  ASSERT_TRUE(exportHtml(&model, &param));
  const std::string site = dir.file("empty_html/");
  EXPECT_TRUE(platform::isDirectory(site + "images"));
  EXPECT_TRUE(platform::isDirectory(site + "templateimg"));
  EXPECT_NE(readFile(site + "index.html").find("page1.html"), std::string::npos);
  const std::string nav = readFile(site + "nav.html");
  EXPECT_EQ(count(nav, "<a href"), 0u);
  EXPECT_NE(nav.find("<body  bgcolor=\"#EEEEEE\"><br/><br/></body></html>"), std::string::npos);
  EXPECT_NE(readFile(site + "top.html").find("value=\"1/0\""), std::string::npos);
  EXPECT_FALSE(platform::pathExists(site + "page1.html"));
  EXPECT_FALSE(platform::pathExists(site + "images/bg1.png"));
}

TEST(HtmlSite, NothingToWriteInIsReported) {
  TempDir dir;
  ZQPdf model;
  EXP_WORD_PARAM param;
  // A null model or null parameters fail before anything is written.
  EXPECT_FALSE(exportHtml(nullptr, &param));
  EXPECT_FALSE(exportHtml(&model, nullptr));
  EXPECT_FALSE(exportHtml(&model, &param));  // no output path
  // The output's folder is a file: no site folder can be made.
  testsupport::writeFile(dir.file("blocker"), "x");
  // The output's parent is an ordinary file, so the site folder cannot be created.
  setOutput(param, dir.file("blocker/out.html"));
  EXPECT_FALSE(exportHtml(&model, &param));
  // The failed export leaves the blocking file's contents as they were.
  EXPECT_EQ(readFile(dir.file("blocker")), "x");
}

}  // namespace
