// Document and page: font and colour numbering, ownership of pages, texts
// and pictures.
#include "ZQPdf/ZQPdf.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<ZQPdf>, "a copy would delete the pages twice");
static_assert(!std::is_copy_assignable_v<ZQPdf>, "a copy would delete the pages twice");
static_assert(!std::is_copy_constructible_v<ZQPdfPage>, "a copy would delete the texts twice");
static_assert(!std::is_copy_assignable_v<ZQPdfPage>, "a copy would delete the texts twice");
static_assert(std::has_virtual_destructor_v<ZQPdf> && std::has_virtual_destructor_v<ZQPdfPage> &&
                  std::has_virtual_destructor_v<ZQPdfText> &&
                  std::has_virtual_destructor_v<ZQPdfSubText> &&
                  std::has_virtual_destructor_v<ZQPdfImage>,
              "classes allocated one by one are deleted through their base");

namespace {

TEST(DocumentIndexes, ColorIndexFollowsAscendingOrderAndStartsWithBlack) {
  ZQPdf doc;
  EXPECT_EQ(doc.colors, std::set<int>{0});
  EXPECT_EQ(doc.colorIndex(0), 0);
  EXPECT_EQ(doc.colorIndex(0xFF), 1) << "absent colour counts as the set's size";

  for (int c : {0xFF0000, 0xFF, 0x00FF00, 0xFF, 0})
    EXPECT_EQ(doc.addColor(c), 0);

  struct Case {
    int color;
    int index;
  } cases[] = {
      {0, 0}, {0xFF, 1}, {0x00FF00, 2}, {0xFF0000, 3},
      {0x123456, 4}, // absent: size of the set
      {-1, 4},       // absent, below every colour: still the size
  };
  for (const Case &c : cases)
    EXPECT_EQ(doc.colorIndex(c.color), c.index) << std::hex << c.color;
  EXPECT_EQ(doc.colors.size(), 4u) << "adding a present colour changes nothing";
}

TEST(DocumentIndexes, FontIndexUsesByteWiseOrder) {
  ZQPdf doc;
  EXPECT_EQ(doc.fontIndex("Arial"), 0) << "empty set";

  // Byte-wise: "" < "Arial" < "Times" < "arial" < UTF-8 bytes above 0x7F.
  for (const char *name : {"Times", "\xC3\xA9toile", "arial", "Arial", "", "Times"})
    EXPECT_EQ(doc.addFontName(name), 0);
  ASSERT_EQ(doc.fontNames.size(), 5u);

  struct Case {
    std::string name;
    int index;
  } cases[] = {
      {"", 0},        {"Arial", 1},  {"Times", 2},          {"arial", 3},
      {"\xC3\xA9toile", 4},
      {"Arial ", 5},  // absent: trailing space is a different name
      {"times", 5},   // absent: comparison is case-sensitive
      {"Courier", 5}, // absent, would sort in the middle
  };
  for (const Case &c : cases)
    EXPECT_EQ(doc.fontIndex(c.name), c.index) << '"' << c.name << '"';
}

// Counts live instances so that leaks and missed virtual destructors show.
int liveTexts = 0;
int liveImages = 0;
int livePages = 0;

struct CountedText : ZQPdfText {
  explicit CountedText(const std::string &s) {
    text = s;
    ++liveTexts;
  }
  ~CountedText() override { --liveTexts; }
};
struct CountedImage : ZQPdfImage {
  CountedImage() { ++liveImages; }
  ~CountedImage() override { --liveImages; }
};
struct CountedPage : ZQPdfPage {
  CountedPage() { ++livePages; }
  ~CountedPage() override { --livePages; }
};

class PageOwnership : public ::testing::Test {
protected:
  void SetUp() override { liveTexts = liveImages = livePages = 0; }
  void TearDown() override {
    EXPECT_EQ(liveTexts, 0);
    EXPECT_EQ(liveImages, 0);
    EXPECT_EQ(livePages, 0);
  }

  // A page of five texts and two pictures, appended to the document.
  static ZQPdfPage *addPage(ZQPdf &doc) {
    auto *page = new CountedPage;
    page->owner = &doc;
    doc.pages.push_back(page);
    for (const char *s : {"a", "b", "c", "d", "e"})
      page->texts.push_back(new CountedText(s));
    page->images.push_back(new CountedImage);
    page->images.push_back(new CountedImage);
    return page;
  }
};

TEST_F(PageOwnership, DocumentDeletesPagesAndEverythingTheyOwn) {
  auto *doc = new ZQPdf;
  addPage(*doc);
  addPage(*doc);
  EXPECT_EQ(livePages, 2);
  EXPECT_EQ(liveTexts, 10);
  EXPECT_EQ(liveImages, 4);
  delete doc;
}

TEST_F(PageOwnership, TextsMovedToFramesAreDeletedOnce) {
  ZQPdf doc;
  ZQPdfPage *page = addPage(doc);
  // As the Word writer does: from the last text to the first.
  for (size_t i = page->texts.size(); i-- > 0;) {
    if (i % 2 == 0) {
      page->frameTexts.push_back(page->texts[i]);
      page->texts.erase(page->texts.begin() + static_cast<long>(i));
    }
  }
  EXPECT_EQ(page->texts.size(), 2u);
  EXPECT_EQ(page->frameTexts.size(), 3u);
}

TEST_F(PageOwnership, KeepTableTextsMovesPlacedTextsInOrder) {
  ZQPdf doc;
  ZQPdfPage *page = addPage(doc);
  std::vector<ZQPdfText *> all = page->texts;
  all[0]->inTable = true;
  all[2]->inTable = true;
  all[3]->inTable = true;
  page->keepTableTexts();
  EXPECT_EQ(page->texts, (std::vector<ZQPdfText *>{all[1], all[4]}));
  EXPECT_EQ(page->tableTexts, (std::vector<ZQPdfText *>{all[0], all[2], all[3]}));

  page->keepTableTexts(); // nothing left to move
  EXPECT_EQ(page->texts.size(), 2u);
  EXPECT_EQ(page->tableTexts.size(), 3u);
}

TEST_F(PageOwnership, HiddenTextsGoAsideOnlyBesideVisibleText) {
  ZQPdf doc;
  ZQPdfPage *page = addPage(doc);
  std::vector<ZQPdfText *> all = page->texts;
  all[1]->hidden = true;
  all[3]->hidden = true;
  page->setHiddenTextsAside();
  EXPECT_EQ(page->texts, (std::vector<ZQPdfText *>{all[0], all[2], all[4]}));
  EXPECT_EQ(page->hiddenTexts, (std::vector<ZQPdfText *>{all[1], all[3]}));

  // A page whose text is all hidden (a scan's text layer) keeps it where it is;
  // the set-aside texts die with their page either way.
  ZQPdfPage *scan = addPage(doc);
  for (ZQPdfText *t : scan->texts)
    t->hidden = true;
  scan->setHiddenTextsAside();
  EXPECT_EQ(scan->texts.size(), 5u);
  EXPECT_TRUE(scan->hiddenTexts.empty());
  page->releaseContents();
  EXPECT_TRUE(page->hiddenTexts.empty());
  EXPECT_EQ(liveTexts, 5);
}

// Texts placed into cells: a cell split in two parts shares its texts, the
// writers copy whole tables; every text is deleted exactly once, by the page.
TEST_F(PageOwnership, TableTextsOutliveTableCopiesAndDieWithThePage) {
  auto *doc = new ZQPdf;
  ZQPdfPage *page = addPage(*doc);
  ZQPdfText *shared = page->texts[1];
  ZQPdfText *single = page->texts[3];

  ZQPdfTable table;
  ZQPdfTableCell cell;
  cell.texts = {shared};
  cell.rowSpan = 2;
  cell.mergeFirst = true;
  table.cells.push_back(cell);
  cell.mergeFirst = false;
  cell.mergeNext = true;
  cell.row = 2;
  table.cells.push_back(cell);
  cell = ZQPdfTableCell();
  cell.texts = {single};
  table.cells.push_back(cell);
  shared->inTable = single->inTable = true;
  page->tables.push_back(table);
  page->keepTableTexts();
  ASSERT_EQ(page->texts.size(), 3u);

  {
    std::vector<ZQPdfTable> writerCopy = page->tables;
    ZQPdfTable another = writerCopy[0];
    EXPECT_EQ(another.cells[0].texts[0], shared);
    EXPECT_EQ(another.cells[1].texts[0], shared);
  }
  EXPECT_EQ(liveTexts, 5) << "copies of tables delete no text";
  EXPECT_EQ(page->tables[0].cells[2].texts[0]->text, "d");
  delete doc;
}

TEST_F(PageOwnership, PointerListedTwiceIsDeletedOnce) {
  ZQPdf doc;
  ZQPdfPage *page = addPage(doc);
  // A pass that files a text in a second list without taking it out of the
  // first must not make the page delete it twice.
  page->texts[0]->inTable = true;
  page->tableTexts.push_back(page->texts[0]);
  page->frameTexts.push_back(page->texts[1]);
  page->images.push_back(page->images[0]);
}

} // namespace
