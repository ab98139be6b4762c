// The RTF document: header, settings, element order, file writing, and a
// whole document read back by LibreOffice.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "RtfDocument.h"
#include "RtfTestUtil.h"
#include "TestSupport.h"

namespace {

// toRtf writes this text unchanged after the colour table, whatever the document holds, and the
// tests below find it by this exact text.
const char kStyleSheet[] =
    "{\\stylesheet{\\qj \\li0\\ri0\\nowidctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs21\\lang1033\\langfe2052\\kerning2\\loch\\f0\\hich\\af0\\dbch\\af13\\cgrid\\langnp1033\\langfenp2052 \\snext0 Normal;}{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3\\tscellwidthfts0\\tsvertalt\\tsbrdrt\\tsbrdrl\\tsbrdrb\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr\\tsbrdrh\\tsbrdrv \\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs20\\lang1024\\langfe1024\\loch\\f0\\hich\\af0\\dbch\\af13\\cgrid\\langnp1024\\langfenp1024 \\snext11 \\ssemihidden Normal Table;}}{\\*\\latentstyles\\lsdstimax156\\lsdlockeddef0}{\\*\\rsidtbl \\rsid1253251\\rsid4549699\\rsid7946024\\rsid9982639\\rsid13385291}";

// These document settings are written last in the header, so everything after this text in the
// output is element content and the closing brace; the order test relies on that.
const char kCompatibility[] =
    "\\pgbrdrhead\\pgbrdrfoot\\pgbrdrsnap\\splytwnine\\ftnlytwnine\\htmautsp\\useltbaln\\alntblind\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell\\allowfieldendsel\\wrppunct\\asianbrkrule\\rsidroot10699452\\newtblstyruls\\nogrowautofit ";

// With no elements, the output is the fixed header with the two tables, the stylesheet, the
// generator group, the default page size in twips with zero margins and the settings, then the
// brace that closes the outer group.
TEST(RtfDocumentText, EmptyDocumentIsHeaderSettingsAndClosingBrace) {
  RtfDocument doc;
  doc.setFontList("Arial;SimSun;");
  doc.setColorTable("\\red0\\green0\\blue0;");
  // The lengths pin both constants, so an accidental edit shows up as a length mismatch as well as
  // in the long comparison.
  EXPECT_EQ(std::string(kStyleSheet).size(), 750u);
  EXPECT_EQ(std::string(kCompatibility).size(), 233u);
  EXPECT_EQ(doc.toRtf(),
            std::string("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                        "{\\fonttbl{\\f0 Arial}{\\f1 SimSun}}{\\colortbl\\red0\\green0\\blue0;}") +
                kStyleSheet +
                "{\\*\\generator Msftedit 5.41.21.2500;}\\paperw11906\\paperh16838\\margl0"
                "\\margr0\\margt0\\margb0\\gutter0\\deftab420\\ftnbj\\aenddoc\\hyphcaps0"
                "\\formshade\\horzsect\\viewkind1\\viewscale100" +
                kCompatibility + "}");
}

TEST(RtfDocumentText, FontAndColourTables) {
  struct Case {
    const char *list;
    const char *colors;
    const char *tables;
  };
  // Font names are split on ';' and empty pieces are dropped without using up a number: "A;;B"
  // gives f0 A and f1 B, and separators at either end add nothing. The colour text is copied
  // inside colortbl as given.
  const Case cases[] = {
      {"A;;B", "", "{\\fonttbl{\\f0 A}{\\f1 B}}{\\colortbl}"},
      {"", "", "{\\fonttbl}{\\colortbl}"},
      {";Times;", "\\red1\\green2\\blue3;", "{\\fonttbl{\\f0 Times}}{\\colortbl\\red1\\green2\\blue3;}"},
      {"NoSeparator", "", "{\\fonttbl{\\f0 NoSeparator}}{\\colortbl}"},
  };
  for (const auto &c : cases) {
    RtfDocument doc;
    doc.setFontList(c.list);
    doc.setColorTable(c.colors);
    // Anchoring on the language control and the stylesheet proves that the two tables sit directly
    // between them.
    EXPECT_NE(doc.toRtf().find(std::string("\\deflangfe2052") + c.tables + "{\\stylesheet"),
              std::string::npos)
        << c.list;
  }
}

TEST(RtfDocumentText, PaperAndMargins) {
  struct Case {
    float width, height, left, right, top, bottom;
    const char *settings;
  };
  // A zero or negative size falls back to the default 11906 by 16838, each side on its own: width
  // 21 gives 11907 while height 0 stays 16838. A negative margin becomes 0, and a margin of 1
  // gives 567.
  const Case cases[] = {
      {21, 0, 0, 0, 0, 0, "\\paperw11907\\paperh16838\\margl0\\margr0\\margt0\\margb0"},
      {0, 29.7f, 0, 0, 0, 0, "\\paperw11906\\paperh16839\\margl0\\margr0\\margt0\\margb0"},
      {-3, -3, 1, 1, 1, 1, "\\paperw11906\\paperh16838\\margl567\\margr567\\margt567\\margb567"},
      {21.590347f, 27.94045f, 2.54f, -1, 0.5f, 3,
       "\\paperw12241\\paperh15842\\margl1442\\margr0\\margt283\\margb1703"},
  };
  for (const auto &c : cases) {
    RtfDocument doc;
    doc.setPaperWidth(c.width);
    doc.setPaperHeight(c.height);
    doc.setMarginLeft(c.left);
    doc.setMarginRight(c.right);
    doc.setMarginTop(c.top);
    doc.setMarginBottom(c.bottom);
    EXPECT_NE(doc.toRtf().find(std::string("2500;}") + c.settings + "\\gutter0\\deftab420"),
              std::string::npos)
        << c.settings;
  }
}

TEST(RtfDocumentText, ElementsAreWrittenInTheOrderAdded) {
  RtfDocument doc;
  EXPECT_EQ(doc.lastTextBlock(), nullptr);
  EXPECT_EQ(doc.lastShape(), nullptr);
  EXPECT_EQ(doc.lastTable(), nullptr);

  // Each add call returns the 1-based count of its own kind, not a position among all elements.
  EXPECT_EQ(doc.addTextBlock(), 1);
  doc.lastTextBlock()->prefix = "<block1>";
  EXPECT_EQ(doc.addPicture("", 0, 0, 1, 1), 1);
  EXPECT_EQ(doc.addTextBlock(), 2);
  doc.lastTextBlock()->prefix = "<block2>";
  EXPECT_EQ(doc.addTable(0, 0, 10, 10), 1);
  EXPECT_EQ(doc.addShape(), 1);
  doc.lastShape()->segments.push_back(RtfShapeSegment());
  auto run = std::make_unique<RtfParagraph>();
  run->text = L"frame";
  EXPECT_EQ(doc.addTextFrame(1, 1, 1, 1, std::move(run)), 1);
  EXPECT_EQ(doc.addTable(5, 5, 10, 10), 2);

  // Each pair is that count followed by a kind code: 1 text block, 2 picture, 3 shape, 4 table, 5
  // text frame. So table 1 is (1, 4) and table 2 is (2, 4).
  const std::vector<std::pair<int, int>> order = {{1, 1}, {1, 2}, {2, 1}, {1, 4},
                                                  {1, 3}, {1, 5}, {2, 4}};
  EXPECT_EQ(doc.elementOrder, order);

  std::string body = doc.toRtf();
  // Element output begins right after the settings. A text block with no paragraphs writes only
  // its prefix, which makes the block markers visible in the expected text.
  size_t start = body.find(kCompatibility) + std::string(kCompatibility).size();
  std::string expected = "<block1>" + doc.pictures[0]->toRtf() + "<block2>" +
                         doc.tables[0]->toRtf() + doc.shapes[0]->toRtf() +
                         doc.textFrames[0]->toRtf() + doc.tables[1]->toRtf() + "}";
  EXPECT_EQ(body.substr(start), expected);
  // Both tables share the same text-box identifier.
  EXPECT_NE(doc.tables[1]->toRtf().find("{\\sp{\\sn lTxid}{\\sv 31832}}"), std::string::npos);
}

TEST(RtfDocumentText, UnknownElementTypesAddNothing) {
  RtfDocument doc;
  doc.addTextBlock();
  doc.lastTextBlock()->prefix = "<b>";
  // Kind 9 has no code, and kind 1 with index 7 has no block behind it. toRtf skips both rather
  // than failing, so the output still ends with the one real block and the closing brace.
  doc.elementOrder.emplace_back(1, 9);
  doc.elementOrder.emplace_back(7, 1);  // no such block
  std::string rtf = doc.toRtf();
  EXPECT_EQ(rtf.substr(rtf.size() - 4), "<b>}");
}

// Names taken from PDF fonts cannot open groups or shift the font numbers.
TEST(RtfDocumentText, HostileFontNamesStayInsideTheirEntries) {
  // These names hold braces, backslashes, semicolons, an empty string and multibyte UTF-8, and
  // each must come back as its own entry.
  const std::vector<std::string> names = {
      "Ari}al", "x;y", "{\\f9 evil}", "\xE5\xAE\x8B\xE4\xBD\x93", "back\\slash", "",
      "}}}}{\\rtf1", "\xF0\x9F\x98\x80" "Emoji",
  };
  RtfDocument doc;
  // Unlike setFontList, setFontNames keeps an empty name as an entry, so entry k is font number k.
  doc.setFontNames(names);
  doc.addTextBlock();
  doc.lastTextBlock()->addParagraph(L"after the table", 7, 24, false, false, 0, false, false);
  std::string rtf = doc.toRtf();
  ASSERT_TRUE(rtftest::isOneBalancedGroup(rtf));

  size_t table = rtf.find("{\\fonttbl");
  ASSERT_NE(table, std::string::npos);
  // There is one child group per name; the count proves that no name closed its entry early or
  // opened an extra one.
  std::vector<std::string> entries = rtftest::childGroups(rtf, table);
  ASSERT_EQ(entries.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    std::string head = "{\\f" + std::to_string(k) + " ";
    ASSERT_EQ(entries[k].compare(0, head.size(), head), 0) << entries[k];
    // Decoding the escaped entry text returns the original bytes, and no raw ';' remains to end
    // the entry.
    EXPECT_EQ(rtftest::decodeText(entries[k].substr(head.size())), names[k]) << entries[k];
    EXPECT_EQ(entries[k].find(';'), std::string::npos) << entries[k];
  }
  // The colour table still follows the font table directly.
  EXPECT_EQ(rtf.compare(rtftest::groupEnd(rtf, table) + 1, 10, "{\\colortbl"), 0);
}

TEST(RtfDocumentText, HostileFontListKeepsTheStructure) {
  RtfDocument doc;
  doc.setFontList("A}B;{C;\\par;");
  std::string rtf = doc.toRtf();
  ASSERT_TRUE(rtftest::isOneBalancedGroup(rtf));
  // Braces and backslashes are escaped with a backslash, so the control word in the third piece is
  // kept as text, and the empty trailing piece is still dropped.
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0 A\\}B}{\\f1 \\{C}{\\f2 \\\\par}}"), std::string::npos);
}

TEST(RtfDocumentFile, WritesTheWholeTextAndReplacesOldContents) {
  testsupport::TempDir dir;
  const std::string path = dir.file("out.doc");
  // The old file is 100000 bytes, longer than the output, so an equal read proves the file was cut
  // to the new length rather than overwritten in place.
  testsupport::writeFile(path, std::string(100000, 'x'));
  RtfDocument doc;
  doc.setFontList("Arial;");
  doc.addTextBlock();
  doc.lastTextBlock()->addParagraph(L"Hello", 0, 24, false, false, 0, false, false);
  ASSERT_TRUE(doc.writeToFile(path));
  EXPECT_EQ(testsupport::readFile(path), doc.toRtf());
  ASSERT_TRUE(doc.writeToFile(path));
  EXPECT_EQ(testsupport::readFile(path), doc.toRtf());
}

TEST(RtfDocumentFile, FailuresAreReported) {
  testsupport::TempDir dir;
  RtfDocument doc;
  doc.addTextBlock();
  // Missing folders are not created: the write fails, and the first missing folder still does not
  // exist afterwards.
  EXPECT_FALSE(doc.writeToFile(dir.file("no/such/folder/out.doc")));
  struct stat info;
  EXPECT_NE(stat(dir.file("no").c_str(), &info), 0);
  EXPECT_FALSE(doc.writeToFile(dir.path()));  // a folder
  // The full-device check runs only where that device can be opened for writing.
  if (access("/dev/full", W_OK) == 0) {
    // Opening succeeds but the data cannot be stored.
    EXPECT_FALSE(doc.writeToFile("/dev/full"));
  }
}

// A small real PNG made with FreeImage.
void writePng(const std::string &path) {
  // This makes an 8 by 6, 24-bit image; the HTML test later expects a picture of this size.
  FIBITMAP *bitmap = FreeImage_Allocate(8, 6, 24);
  ASSERT_NE(bitmap, nullptr);
  for (unsigned y = 0; y < 6; ++y)
    for (unsigned x = 0; x < 8; ++x) {
      RGBQUAD c;
      // Red reaches 7 * 30 = 210 and green 5 * 40 = 200, so both stay within a byte.
      c.rgbRed = static_cast<BYTE>(x * 30);
      c.rgbGreen = static_cast<BYTE>(y * 40);
      c.rgbBlue = 200;
      c.rgbReserved = 0;
      FreeImage_SetPixelColor(bitmap, x, y, &c);
    }
  // The result is held so that the bitmap is freed before ASSERT_TRUE can return early.
  bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
  FreeImage_Unload(bitmap);
  ASSERT_TRUE(saved);
}

// Two pages with every kind of element, fonts and links taken from a hostile PDF.
void buildFullDocument(RtfDocument &doc, const std::string &pngPath) {
  // Font indexes 0 to 3 match these names, and the second and fourth names hold RTF special
  // characters.
  doc.setFontNames({"Times New Roman", "Ari}al{", "\xE5\xAE\x8B\xE4\xBD\x93", "x;y\\z"});
  doc.setColorTable("\\red0\\green0\\blue0;\\red200\\green0\\blue0;\\red0\\green0\\blue255;");
  doc.setPaperWidth(21.590347f);
  doc.setPaperHeight(27.94045f);
  doc.setMarginTop(0);
  doc.setMarginBottom(0);
  doc.setMarginLeft(0);
  doc.setMarginRight(0);

  // Page 1: flowing text.
  doc.addTextBlock();
  RtfTextBlock *block = doc.lastTextBlock();
  block->addParagraph(L"", 0, 0, false, false, 0, false, false);
  block->lastParagraph()->blank = true;
  // 28.346 is the number of points in a centimetre, so this gives 10 points in centimetres.
  block->lastParagraph()->lineSpacing = -10 / 28.346;
  const std::wstring words[] = {L"Quorbel ", L"converts ", L"{braced} ", L"text."};
  for (const auto &w : words) {
    block->addParagraph(w, 0, 24, w == words[0], false, 1, false, false);
    block->lastParagraph()->lineSpacing = -14 / 28.346;
  }
  // Index 1 is the first word, because index 0 is the blank paragraph added above.
  block->paragraphs[1]->pardPlain = true;
  block->paragraphs[1]->indent = 1.5f;
  // The prefix ends the section and starts a new one with no break (sbknone) before the first
  // word.
  block->paragraphs[1]->prefix = "\\sect\\sectd\\sbknone ";
  block->lastParagraph()->parAfter = true;
  block->addParagraph(L"Visit ", 1, 24, false, true, 0, false, false);
  block->lastParagraph()->pardPlain = true;
  block->lastParagraph()->lineSpacing = -14 / 28.346;
  block->addParagraph(L"hyperlinked", 1, 24, false, false, 2, false, true);
  // The link target holds braces, a backslash, quotes, spaces and multibyte UTF-8; the HTML check
  // expects it back whole, percent-encoded.
  block->lastParagraph()->url = "http://example.org/}}}{\\rtf1 \"quoted\" \xE4\xB8\xAD";
  block->lastParagraph()->lineSpacing = -14 / 28.346;
  block->lastParagraph()->parAfter = true;
  // This paragraph uses the third font name and a code point above 0xFFFF, and the text export
  // checks for both.
  block->addParagraph(L"\x4E2D\x6587 \x1F600 emoji", 2, 24, false, false, 0, false, false);
  block->lastParagraph()->pardPlain = true;
  block->lastParagraph()->lineSpacing = -14 / 28.346;
  block->addParagraph(L"odd fonts", 3, 20, false, false, 0, false, false);
  block->lastParagraph()->lineSpacing = -14 / 28.346;

  doc.addPicture(pngPath, 2, 12, 3, 2.25);
  doc.addShape();
  RtfShape *line = doc.lastShape();
  line->kind = 0;
  line->lineWidth = 1;
  RtfShapeSegment s;
  s.x0 = 72;
  s.y0 = 300;
  s.x1 = 540;
  s.y1 = 300;
  line->segments.push_back(s);
  doc.addShape();
  RtfShape *box = doc.lastShape();
  box->kind = 2;
  box->red = 200;
  // There are five corners with the first repeated, so the segments from i to i + 1 for i in 0..3
  // close the rectangle.
  const double corners[][2] = {{300, 400}, {400, 400}, {400, 450}, {300, 450}, {300, 400}};
  for (int i = 0; i < 4; ++i) {
    RtfShapeSegment e;
    e.x0 = corners[i][0];
    e.y0 = corners[i][1];
    e.x1 = corners[i + 1][0];
    e.y1 = corners[i + 1][1];
    box->segments.push_back(e);
  }
  auto frameRun = std::make_unique<RtfParagraph>();
  frameRun->text = L"Framed";
  frameRun->size = 20;
  doc.addTextFrame(12, 20, 3, 0.8, std::move(frameRun));

  doc.addTable(1440, 11000, 7200, 12000);
  RtfTable *table = doc.lastTable();
  const wchar_t *cellTexts[2][2] = {{L"Alpha", L"Beta"}, {L"Gamma", L"Delta"}};
  for (int r = 0; r < 2; ++r) {
    table->addRow();
    for (int c = 0; c < 2; ++c) {
      // The third argument grows across the row, from 2880 to 5760.
      table->lastRow()->addCell(false, false, 2880.0f * (c + 1), 3, 2880.0f);
      RtfCell *cell = table->lastRow()->lastCell();
      cell->addParagraph(cellTexts[r][c], 0, 20, false, false, 0, false, false);
      cell->lastParagraph()->setInTable(true);
      cell->lastParagraph()->pardPlain = true;
      cell->lastParagraph()->lineSpacing = -12 / 28.346;
    }
  }

  // Page 2: a new section of its own size.
  doc.addTextBlock();
  // A header on the second block gives it its own section, 21 by 29.7 with zero margins.
  doc.lastTextBlock()->setSectionHeader(21, 29.7f, 0, 0, 0, 0);
  doc.lastTextBlock()->addParagraph(L"Second page", 0, 24, false, false, 0, false, false);
  doc.lastTextBlock()->lastParagraph()->pardPlain = true;
  doc.lastTextBlock()->lastParagraph()->lineSpacing = -14 / 28.346;
}

TEST(RtfDocumentFile, FullDocumentIsOneBalancedGroup) {
  testsupport::TempDir dir;
  const std::string png = dir.file("pic.png");
  writePng(png);
  RtfDocument doc;
  buildFullDocument(doc, png);
  const std::string path = dir.file("full.doc");
  ASSERT_TRUE(doc.writeToFile(path));
  std::string rtf = testsupport::readFile(path);
  EXPECT_TRUE(rtftest::isOneBalancedGroup(rtf));
  // The picture carries the whole PNG, signature first.
  std::string pngBytes = testsupport::readFile(png);
  ASSERT_GT(pngBytes.size(), 8u);
  // The hex begins on a new line after the picture control, in lowercase, with the first bytes of
  // the file.
  EXPECT_NE(rtf.find("\\pngblip \n89504e470d0a1a0a"), std::string::npos);
  // The hex of the whole file is followed by a newline and the closing braces.
  EXPECT_NE(rtf.find(pngFileToHex(png) + "\n}}}}}\n"), std::string::npos);
  // There are two hex digits per byte, so nothing is cut or padded.
  EXPECT_EQ(pngFileToHex(png).size(), 2 * pngBytes.size());
}

// Runs a program without a shell; -1 when it cannot start or outlives the limit.
int runProgram(const std::vector<std::string> &args, int seconds) {
  std::vector<char *> argv;
  // execv takes char pointers without const; the strings in args stay alive until execv has copied
  // them into the new program.
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // execv does no PATH search, so argv[0] must be a full path to the program.
    execv(argv[0], argv.data());
    // _exit leaves without running the forked copy's exit handlers or flushing its copied stdio
    // buffers a second time; 127 marks a failed exec.
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (true) {
    // WNOHANG returns 0 while the child still runs, so the loop polls every 100 ms until the child
    // ends, the wait fails or the deadline passes.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // After SIGKILL the child is reaped so that it does not remain a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A child ended by a signal counts as a failure, the same as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RtfDocumentFile, LibreOfficeOpensTheDocument) {
  // The test fails, rather than being skipped, when the writer component is absent.
  ASSERT_TRUE(testsupport::officeInstalled("writer"));
  const std::string soffice = testsupport::findProgram("soffice");
  testsupport::TempDir dir;
  const std::string png = dir.file("pic.png");
  writePng(png);
  RtfDocument doc;
  buildFullDocument(doc, png);
  ASSERT_TRUE(doc.writeToFile(dir.file("full.doc")));
  // A user profile inside the temporary folder keeps both conversions apart from any existing
  // profile.
  const std::string profile = "-env:UserInstallation=file://" + dir.file("profile");

  // Plain text keeps the flowing words.
  int rc = runProgram({soffice, profile, "--headless", "--norestore", "--convert-to",
                       "txt:Text (encoded):UTF8", "--outdir", dir.file("txt"),
                       dir.file("full.doc")},
                      600);
  ASSERT_EQ(rc, 0);
  std::string text = testsupport::readFile(dir.file("txt/full.txt"));
  ASSERT_FALSE(text.empty());
  const char *words[] = {"Quorbel", "converts", "{braced}", "text.", "Visit",
                         "hyperlinked", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80",
                         "odd fonts", "Second page"};
  for (const char *word : words) EXPECT_NE(text.find(word), std::string::npos) << word;
  // Nothing of the hostile link target or font names leaks into the text.
  EXPECT_EQ(text.find("rtf1"), std::string::npos);
  EXPECT_EQ(text.find("quoted"), std::string::npos);
  EXPECT_EQ(text.find("Ari"), std::string::npos);

  // HTML shows the frame, the table cells, the whole link target and the picture.
  rc = runProgram({soffice, profile, "--headless", "--norestore", "--convert-to",
                   "html:HTML (StarWriter)", "--outdir", dir.file("html"), dir.file("full.doc")},
                  600);
  ASSERT_EQ(rc, 0);
  std::string html = testsupport::readFile(dir.file("html/full.html"));
  ASSERT_FALSE(html.empty());
  for (const char *word : {"Framed", "Alpha", "Beta", "Gamma", "Delta", "Second page"})
    EXPECT_NE(html.find(word), std::string::npos) << word;
  // Braces, the backslash, spaces, quotes and the non-ASCII bytes are all percent-encoded, and the
  // target is not cut at the first brace.
  EXPECT_NE(html.find("href=\"http://example.org/%7D%7D%7D%7B%5Crtf1%20%22quoted%22%20%E4%B8%AD\""),
            std::string::npos);
  size_t img = html.find("<img src=\"full_html_");
  bool pictureFound = false;
  while (img != std::string::npos && !pictureFound) {
    // Adding 10 skips the text <img src=" so that the name runs from full_html_ to the closing
    // quote.
    size_t start = img + 10;
    std::string name = html.substr(start, html.find('"', start) - start);
    // Only a PNG export is loaded, and it must keep the 8 by 6 size that writePng wrote.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      FIBITMAP *bitmap = FreeImage_Load(FIF_PNG, dir.file("html/" + name).c_str(), 0);
      ASSERT_NE(bitmap, nullptr) << name;
      EXPECT_EQ(FreeImage_GetWidth(bitmap), 8u);
      EXPECT_EQ(FreeImage_GetHeight(bitmap), 6u);
      FreeImage_Unload(bitmap);
      pictureFound = true;
    }
    // Searching from one past the last match moves on to the next image.
    img = html.find("<img src=\"full_html_", img + 1);
  }
  EXPECT_TRUE(pictureFound);
}

}  // namespace
