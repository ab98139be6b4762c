// Links on the words their boxes cover, alike in Word, PowerPoint and HTML: a box that
// reaches above its line, a link beside a column whose line sorts first, and a link over a
// word of a proportional font among narrow and wide letters.
#include <cwctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "TestSupport.h"
#include "TextConvert.h"

namespace {

std::string linkAnnot(const char *rect, const char *uri) {
  return std::string("<< /Type /Annot /Subtype /Link /Rect [") + rect + "] /Border [0 0 0] /A << /S /URI /URI (" +
         uri + ") >> >>";
}

// Three pages of Helvetica 10 pt, one link each.
std::string linksPdf() {
  std::vector<testsupport::TestPage> pages(3);
  // Lines 10 pt apart; the box reaches from under the lower line to 1 pt above the upper
  // line's baseline.
  pages[0].content =
      "BT /F1 10 Tf 72 700 Td (Upper line of the page text) Tj ET "
      "BT /F1 10 Tf 72 690 Td (Lower line with a) Tj ET BT /F1 10 Tf 160 690 Td (linked phrase) Tj ET";
  // The right column's line lies a little higher than the left one's, so it comes first in
  // position order; the link is over the left column's last word only.
  pages[1].content =
      "BT /F1 10 Tf 72 500.8 Td (Send comments to the) Tj ET BT /F1 10 Tf 200 500.8 Td (docket) Tj ET "
      "BT /F1 10 Tf 320 501.2 Td (concerning this proposed rule.) Tj ET";
  // "iiii lilt " is 23.88 pt wide at 10 pt, "WWMM" 35.54 pt: the link holds "WWMM" alone.
  pages[2].content = "BT /F1 10 Tf 72 700 Td (iiii lilt WWMM wide) Tj ET";
  const int first = testsupport::firstExtraObject(3);
  for (int i = 0; i < 3; ++i) pages[static_cast<size_t>(i)].extra = "/Annots [" + std::to_string(first + i) + " 0 R]";
  return testsupport::buildPdf(pages, {linkAnnot("158 687 224 701", "http://tall.example/"),
                                       linkAnnot("198 497 235 511", "http://column.example/"),
                                       linkAnnot("95.4 697 131.9 709", "http://inside.example/")});
}

using LinkTexts = std::map<std::string, std::string>;

// The characters of an RTF group's text, control words and braces taken out.
std::string rtfText(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '{' || c == '}') continue;
    if (c == '\\') {
      size_t j = i + 1;
      if (j < s.size() && !std::isalpha(static_cast<unsigned char>(s[j]))) {
        i = j;
        continue;
      }
      while (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '-' ||
                              std::isdigit(static_cast<unsigned char>(s[j]))))
        ++j;
      if (j < s.size() && s[j] == ' ') ++j;
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

void addLinked(LinkTexts &texts, const std::string &url, const std::string &text) {
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) texts[url] += c;
}

LinkTexts wordLinks(const std::string &rtf) {
  LinkTexts out;
  const std::regex field("HYPERLINK \"([^\"]*)\" \\}\\}\\{\\\\fldrslt \\{([^}]*)\\}");
  for (std::sregex_iterator it(rtf.begin(), rtf.end(), field), end; it != end; ++it)
    addLinked(out, (*it)[1], rtfText((*it)[2]));
  return out;
}

LinkTexts pptxLinks(const std::string &pptx) {
  LinkTexts out;
  for (int slide = 1; slide <= 3; ++slide) {
    const std::string name = "slide" + std::to_string(slide);
    const std::string xml = testsupport::capture("unzip -p '" + pptx + "' ppt/slides/" + name + ".xml");
    const std::string rels = testsupport::capture("unzip -p '" + pptx + "' ppt/slides/_rels/" + name + ".xml.rels");
    std::map<std::string, std::string> targets;
    const std::regex rel("Id=\"([^\"]+)\"[^>]*Target=\"([^\"]*)\"");
    for (std::sregex_iterator it(rels.begin(), rels.end(), rel), end; it != end; ++it) targets[(*it)[1]] = (*it)[2];
    const std::regex run("<a:r>(?:(?!</a:r>)[\\s\\S])*?hlinkClick[^>]*r:id=\"([^\"]+)\"[\\s\\S]*?<a:t>([^<]*)</a:t>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), run), end; it != end; ++it)
      addLinked(out, targets[(*it)[1]], (*it)[2]);
  }
  return out;
}

LinkTexts htmlLinks(const std::string &site) {
  LinkTexts out;
  for (const std::string &name : entries(site)) {
    if (name.rfind("page", 0) != 0) continue;
    const std::string html = testsupport::readFile(site + "/" + name);
    const std::regex anchor("<a href=\"([^\"]*)\">([\\s\\S]*?)</a>");
    for (std::sregex_iterator it(html.begin(), html.end(), anchor), end; it != end; ++it)
      addLinked(out, (*it)[1], std::regex_replace((*it)[2].str(), std::regex("<[^>]*>"), ""));
  }
  return out;
}

TEST(LinkWords, LinksLieOnTheWordsTheirBoxesCoverInEveryFormat) {
  ASSERT_TRUE(testsupport::installed({"zip", "unzip"}));
  testsupport::TempDir dir;
  const std::string pdf = dir.file("links.pdf");
  testsupport::writeFile(pdf, linksPdf());
  const LinkTexts expected = {{"http://tall.example/", "linkedphrase"},
                              {"http://column.example/", "docket"},
                              {"http://inside.example/", "WWMM"}};
  const struct {
    const char *name;
    int format;
    const char *output;
  } formats[] = {{"Word", kFormatWord, "out.doc"}, {"PowerPoint", kFormatPowerPoint, "out.pptx"},
                 {"HTML", kFormatHtml, "out.html"}};
  for (const auto &f : formats) {
    SCOPED_TRACE(f.name);
    ExportWord driver;
    EXP_WORD_PARAM param = makeParam(pdf, dir.file(f.output), f.format);
    ASSERT_EQ(driver.DllExportWord(&param), 1) << driver.failureReason();
    const std::string written = driver.outputWritten();
    const LinkTexts found = f.format == kFormatWord         ? wordLinks(testsupport::readFile(written))
                            : f.format == kFormatPowerPoint ? pptxLinks(written)
                                                            : htmlLinks(written);
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
