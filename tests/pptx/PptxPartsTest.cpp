/*
 * Tests the PowerPoint writer's part builders one at a time: content types, the presentation and
 * its relationships are written to files and read back, while the slide link list and an image
 * relationship are checked as returned strings. Each test pins exact XML text and counts,
 * including the case of no slides.
 */
#include <gtest/gtest.h>

#include "ExportPptx.h"
#include "PptxTestSupport.h"
#include "TestSupport.h"
#include "ZQPdf.h"

using pptxtest::countOf;
using pptxtest::contains;
using pptxtest::lacks;

namespace {

ZQPdfPage *addPage(ZQPdf &model, double width, double height) {
  auto *page = new ZQPdfPage;
  page->width = width;
  page->height = height;
  model.pages.push_back(page);
  return page;
}

// The XML declaration every written part must start with.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST(PptxParts, ContentTypesListEverySlide) {
  testsupport::TempDir dir;
  // Zero and three slides: the fixed entries stay the same and only the slide overrides follow the
  // count.
  for (int n : {0, 3}) {
    const std::string path = dir.file("ct" + std::to_string(n) + ".xml");
    writePptxContentTypes(path, n);
    const std::string xml = testsupport::readFile(path);
    std::string why;
    EXPECT_TRUE(pptxtest::wellFormed(xml, &why)) << why;
    EXPECT_EQ(xml.rfind(kDecl, 0), 0u);
    // Eleven layout overrides and four defaults are listed whatever the slide count.
    EXPECT_EQ(countOf(xml, "presentationml.slideLayout+xml"), 11u);
    EXPECT_EQ(countOf(xml, "presentationml.slide+xml"), static_cast<size_t>(n));
    EXPECT_EQ(countOf(xml, "<Default "), 4u);
    EXPECT_EQ(xml.substr(xml.size() - 9), "\n</Types>");
  }
  const std::string three = testsupport::readFile(dir.file("ct3.xml"));
  EXPECT_TRUE(contains(three, "<Override ContentType=\"application/vnd.openxmlformats-officedocument."
                               "presentationml.slide+xml\" PartName=\"/ppt/slides/slide3.xml\"/>\n</Types>"));
  EXPECT_TRUE(lacks(three, ("slide4.xml")));
}

TEST(PptxParts, PresentationSlideListAndLargestPageSize) {
  testsupport::TempDir dir;
  ZQPdf model;
  addPage(model, 612, 792);
  // Example: pages of 612 by 792 and 842 by 595 give 842 by 792 points, at 12700 EMU per point
  // 10693400 by 10058400.
  addPage(model, 842, 595);  // wider but lower: each side is maximised on its own
  writePptxPresentation(dir.file("p.xml"), 2, model);
  const std::string xml = testsupport::readFile(dir.file("p.xml"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed(xml, &why)) << why;
  // Slide ids start at 256 and relationship ids at srId1, one of each per slide.
  EXPECT_TRUE(contains(xml, "<p:sldIdLst><p:sldId id=\"256\" r:id=\"srId1\"/><p:sldId id=\"257\" "
                             "r:id=\"srId2\"/></p:sldIdLst>\n"));
  EXPECT_TRUE(contains(xml, "<p:sldSz cx=\"10693400\" cy=\"10058400\"/>"));
  EXPECT_TRUE(contains(xml, "<p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"));
  EXPECT_EQ(countOf(xml, "<a:defRPr sz=\"1800\" kern=\"1200\">"), 9u);
  EXPECT_TRUE(contains(xml, "<a:lvl9pPr marL=\"3657600\" algn=\"l\""));

  ZQPdf empty;
  writePptxPresentation(dir.file("e.xml"), 0, empty);
  const std::string none = testsupport::readFile(dir.file("e.xml"));
  EXPECT_TRUE(contains(none, "<p:sldIdLst></p:sldIdLst>"));
  // With no pages the slide size is zero.
  EXPECT_TRUE(contains(none, "<p:sldSz cx=\"0\" cy=\"0\"/>"));
}

TEST(PptxParts, PresentationRelationships) {
  testsupport::TempDir dir;
  writePptxPresentationRels(dir.file("r0"), 0);
  const std::string none = testsupport::readFile(dir.file("r0"));
  // With no slides, five fixed relationships remain and rId2 is not among them.
  EXPECT_EQ(countOf(none, "<Relationship "), 5u);
  EXPECT_TRUE(lacks(none, ("\"rId2\"")));
  EXPECT_TRUE(contains(none, "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "relationships/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>"));
  writePptxPresentationRels(dir.file("r2"), 2);
  const std::string two = testsupport::readFile(dir.file("r2"));
  std::string why;
  EXPECT_TRUE(pptxtest::wellFormed(two, &why)) << why;
  // Slide relationships are named srIdN and come last in the list.
  EXPECT_TRUE(contains(two, "<Relationship Id=\"srId2\" Type=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships/slide\" Target=\"slides/slide2.xml\"/>"
                             "</Relationships>"));
}

TEST(PptxParts, SlideHyperlinkListHoldsDistinctUriLinks) {
  ZQPdfPage page;
  auto link = [&page](int kind, const std::string &uri) {
    ZQPdfLink l;
    l.kind = kind;
    l.uri = uri;
    page.links.push_back(l);
  };
  link(ZQPdfLink::kUri, "http://a.example/");
  link(ZQPdfLink::kGoTo, "");
  link(ZQPdfLink::kUri, "http://b.example/?x=1&y=2");
  link(ZQPdfLink::kUri, "http://a.example/");
  link(ZQPdfLink::kUnset, "http://c.example/");
  // Only kUri links count, kGoTo and kUnset are skipped, and a repeated address keeps its first
  // place, so a.example comes before b.example.
  const std::vector<std::string> links = pptxSlideLinks(page);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0], "http://a.example/");
  EXPECT_EQ(links[1], "http://b.example/?x=1&y=2");
}

TEST(PptxParts, ImageRelationship) {
  // The id number and file name are given separately; the target is relative to the slides folder.
  EXPECT_EQ(pptxImageRelationship("image3.png", 3),
            "<Relationship Id=\"imgId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/image\" Target=\"../media/image3.png\"/>");
}

}  // namespace
