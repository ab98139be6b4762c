// Links stay live only for known safe targets, in every writer that makes links live.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkSafety.h"
#include "OfficeSupport.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

using officetest::quoted;

// Only web, FTP and mail addresses are live: anything else, in any disguise, is not.
TEST(LinkSafety, OnlyKnownSafeSchemesAreLive) {
  const struct {
    const char *uri;
    bool live;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c&d=e", true},
      {"ftp://ftp.example.org/pub/file.txt", true},
      {"mailto:someone@example.com", true},
      {"MailTo:someone@example.com?subject=a b", true},
      {"http://example.com/javascript:x", true},
      {"https://example.com/?q=data:", true},
      {"javascript:alert(1)", false},
      {"JaVaScRiPt:alert(1)", false},
      {"java\tscript:alert(1)", false},
      {" \x01java\nscr ipt:x", false},
      {"livescript:alert(1)", false},
      {"vbscript:msgbox", false},
      {"data:text/html,<b>x</b>", false},
      {"file:///etc/passwd", false},
      {"FILE://server/share/x.doc", false},
      {"\\\\host\\share\\x.doc", false},
      {"//host/share/x.doc", false},
      {"ms-msdt:/id PCWDiagnostic /skip force", false},
      {"mhtml:http://example.com/a.mht!x", false},
      {"search-ms:query=x", false},
      {"relative/page.html", false},
      {"#page=2", false},
      {"www.example.com", false},
      {" http://example.com/", false},
      {"http://exa\nmple.com/", false},
      {"http:\\\\host\\share", false},
      {"http://host\\share", false},
      {"https:example.com", false},
      {"http:", false},
      {"mailto:", false},
      {"xhttp://example.com/", false},
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(uriIsSafeLink(c.uri), c.live) << c.uri;
}

// One line of text per link; the last link is an ordinary web address.
std::string linksPdf(const std::vector<std::string> &uris) {
  testsupport::TestPage page;
  std::string content = "BT /F1 12 Tf 72 700 Td";
  std::string annots;
  std::vector<std::string> objects;
  for (size_t i = 0; i < uris.size(); ++i) {
    content += " (line" + std::to_string(i) + " word) Tj 0 -30 Td";
    const int top = 715 - 30 * static_cast<int>(i);
    objects.push_back("<< /Type /Annot /Subtype /Link /Rect [70 " + std::to_string(top - 20) + " 200 " +
                      std::to_string(top) + "] /Border [0 0 0] /A << /S /URI /URI (" + uris[i] + ") >> >>");
    annots += std::to_string(testsupport::firstExtraObject(1) + static_cast<int>(i)) + " 0 R ";
  }
  page.content = content + " ET";
  page.extra = "/Annots [" + annots + "]";
  return testsupport::buildPdf({page}, objects);
}

TEST(LinkSafety, DeckSiteAndWordFileMakeOnlySafeLinksLive) {
  ASSERT_TRUE(officetest::haveProgram("unzip"));
  testsupport::TempDir dir;
  officetest::WorkFolderScope work(dir.file("work"));
  // PDF string syntax: \t is a tab, \( a parenthesis, \\ a backslash.
  const std::vector<std::string> uris = {"javascript:alert\\(1\\)",
                                         "JaVaScRiPt:alert\\(2\\)",
                                         "java\\tscript:alert\\(3\\)",
                                         " vbscript:msgbox",
                                         "data:text/html,x",
                                         "livescript:alert\\(4\\)",
                                         "java&#x09;script:alert\\(5\\)",
                                         "file:///etc/passwd",
                                         "\\\\\\\\host\\\\share\\\\x.doc",
                                         "ms-msdt:/id PCWDiagnostic /skip force",
                                         "mhtml:http://example.com/a.mht!x",
                                         "http://example.com/safe"};
  const size_t dead = uris.size() - 1;
  const std::string pdf = dir.file("links.pdf");
  testsupport::writeFile(pdf, linksPdf(uris));
  pdfcore::setErrQuiet(true);
  ASSERT_EQ(officetest::convert(pdf, dir.file("links.pptx"), kFormatPowerPoint), 1);
  ASSERT_EQ(officetest::convert(pdf, dir.file("links.html"), kFormatHtml), 1);
  ASSERT_EQ(officetest::convert(pdf, dir.file("links.doc"), kFormatWord), 1);
  pdfcore::setErrQuiet(false);

  std::string rels, slide;
  ASSERT_EQ(officetest::run("unzip -p " + quoted(dir.file("links.pptx")) + " ppt/slides/_rels/slide1.xml.rels", &rels),
            0);
  ASSERT_EQ(officetest::run("unzip -p " + quoted(dir.file("links.pptx")) + " ppt/slides/slide1.xml", &slide), 0);
  const std::string page = testsupport::readFile(dir.file("links_html/page1.html"));
  ASSERT_FALSE(page.empty());
  const std::string doc = testsupport::readFile(dir.file("links.doc"));
  EXPECT_NE(doc.find("HYPERLINK \"http://example.com/safe\""), std::string::npos) << doc;
  // Each word of the safe link is a field of its own; no other field exists.
  size_t fields = 0, safeFields = 0;
  for (size_t at = doc.find("HYPERLINK"); at != std::string::npos; at = doc.find("HYPERLINK", at + 1)) {
    ++fields;
    if (doc.compare(at, 35, "HYPERLINK \"http://example.com/safe\"") == 0) ++safeFields;
  }
  EXPECT_EQ(fields, safeFields) << doc;
  // The safe link is live in all three: the test really reaches the links.
  EXPECT_NE(rels.find("Target=\"http://example.com/safe\""), std::string::npos) << rels;
  EXPECT_NE(page.find("<a href=\"http://example.com/safe\">"), std::string::npos) << page;
  size_t anchors = 0;
  for (size_t at = page.find("<a "); at != std::string::npos; at = page.find("<a ", at + 1)) ++anchors;
  EXPECT_EQ(anchors, 1u) << page;
  for (const char *bad : {"script", "SCRIPT", "Script", "data:", "file:", "passwd", "share", "msdt", "mhtml"}) {
    EXPECT_EQ(rels.find(bad), std::string::npos) << bad << "\n" << rels;
    EXPECT_EQ(page.find(bad), std::string::npos) << bad;
    EXPECT_EQ(doc.find(bad), std::string::npos) << bad;
  }
  EXPECT_EQ(slide.find("link1"), std::string::npos) << "only one hyperlink relationship exists";
  // The texts of the dead links stay.
  for (size_t i = 0; i < dead; ++i) {
    EXPECT_NE(slide.find("line" + std::to_string(i)), std::string::npos) << i;
    EXPECT_NE(doc.find("line" + std::to_string(i)), std::string::npos) << i;
    EXPECT_NE(page.find("line" + std::to_string(i)), std::string::npos) << i;
  }
}

}  // namespace
