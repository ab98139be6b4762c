// Text frames, pictures, tables and shapes of the Word writer.
#include <gtest/gtest.h>

#include <vector>

#include "RtfFrame.h"
#include "RtfPicture.h"
#include "RtfShape.h"
#include "RtfTable.h"
#include "RtfTestUtil.h"
#include "TestSupport.h"

namespace {

// The shape properties that every text frame writes, in order, up to and including the opening of
// its text box; expected strings append the box's paragraph and closing braces after it.
const char kFrameProperties[] =
    "{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 0}}"
    "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
    "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}{\\sp{\\sn posrelh}{\\sv 1}}"
    "{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\shptxt";

// A paragraph with only its text set, used as frame content; every other field keeps its default.
std::unique_ptr<RtfParagraph> run(const std::wstring &text) {
  auto p = std::make_unique<RtfParagraph>();
  p->text = text;
  return p;
}

TEST(RtfTextFrameText, WholeFrame) {
  // Each value is multiplied by 567: left 2*567=1134, top 3*567=1701, right (2+5)*567=3969 and
  // bottom (3+1)*567=2268. The paragraph's defaults show as \ql, font 0 and \fs18.
  RtfTextFrame frame(2, 3, 5, 1, run(L"A"));
  EXPECT_EQ(frame.toRtf(),
            std::string("{\\shp{\\*\\shpinst\\shpleft1134\\shptop1701\\shpright3969"
                        "\\shpbottom2268\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0"
                        "\\shpbxpage\\shpbypage\n") +
                kFrameProperties + "\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{A}}\n}}}\n");
}

struct BoxCase {
  double left, top, width, height;
  const char *box;
};

// Right and bottom are the truncated origin plus the truncated extent, not the truncated sum:
// 0.5*567=283.5 gives 283, so right is 283+283=566; -0.1 gives -56 (toward zero) and 0.2 gives
// 113, so right is 57. Negative extents pass through unchanged.
TEST(RtfTextFrameText, EdgesAreSumsOfTruncatedValues) {
  const BoxCase cases[] = {
      {0.5, 0.5, 0.5, 0.5, "\\shpleft283\\shptop283\\shpright566\\shpbottom566"},
      {-0.1, 0, 0.2, 0, "\\shpleft-56\\shptop0\\shpright57\\shpbottom0"},
      {0, 0, -1, -2, "\\shpleft0\\shptop0\\shpright-567\\shpbottom-1134"},
  };
  for (const auto &c : cases) {
    RtfTextFrame frame(c.left, c.top, c.width, c.height, run(L"x"));
    // Searching from \shpinst to \shpfhdr0 pins the four edges as the whole box, in that order.
    EXPECT_NE(frame.toRtf().find(std::string("\\shpinst") + c.box + "\\shpfhdr0"),
              std::string::npos)
        << c.box;
  }
}

TEST(RtfTextFrameText, HyperlinkRunSitsInsideTheTextBox) {
  auto p = run(L"site");
  p->hyperlink = true;
  // The closing brace in the address must come out escaped as \} so that the group stays balanced.
  p->url = "http://example.org/}";
  RtfTextFrame frame(1, 1, 1, 1, std::move(p));
  std::string rtf = frame.toRtf();
  ASSERT_EQ(rtf.back(), '\n');
  // The trailing newline lies outside the shape group, so it is cut off before the balance check.
  std::string group = rtf.substr(0, rtf.size() - 1);
  ASSERT_TRUE(rtftest::isOneBalancedGroup(group));
  size_t box = rtf.find("{\\shptxt");
  ASSERT_NE(box, std::string::npos);
  // The text box group, from its opening brace to the brace that closes it; the whole hyperlink
  // field must lie inside it.
  std::string inside = rtf.substr(box, rtftest::groupEnd(rtf, box) - box + 1);
  EXPECT_NE(inside.find("{\\field {\\*\\fldinst {HYPERLINK \"http://example.org/\\}\" }}"),
            std::string::npos);
  EXPECT_NE(inside.find("{\\fldrslt {\\cf0 site}}}"), std::string::npos);
}

// The text flow property stands with the others, before the text box, only for turned text.
TEST(RtfTextFrameText, TurnedTextNamesItsFlow) {
  for (int flow : {2, 3}) {
    RtfTextFrame frame(1, 1, 1, 1, run(L"up"));
    frame.textFlow = flow;
    const std::string rtf = frame.toRtf();
    const std::string props = kFrameProperties;
    // Dropping the last 8 characters removes the trailing {\shptxt, so the flow property must come
    // right after the last shared property and right before the text box.
    const std::string expected = props.substr(0, props.size() - 8) + "{\\sp{\\sn txflTextFlow}{\\sv " +
                                 std::to_string(flow) + "}}{\\shptxt\\plain";
    EXPECT_NE(rtf.find(expected), std::string::npos) << flow;
  }
  // A frame whose flow is left unset writes no flow property at all.
  RtfTextFrame across(1, 1, 1, 1, run(L"a"));
  EXPECT_EQ(across.toRtf().find("txflTextFlow"), std::string::npos);
}

TEST(RtfTextFrameText, NullParagraphBecomesAnEmptyRun) {
  // A null paragraph is replaced by an empty one, so toRtf still has a run to write and the text
  // comes out as an empty {} group.
  RtfTextFrame frame(0, 0, 1, 1, nullptr);
  ASSERT_NE(frame.paragraph, nullptr);
  EXPECT_NE(frame.toRtf().find("{\\shptxt\\plain\\sl0\\slmult0 \\ql{\\f0\\fs18{}}\n}}}\n"),
            std::string::npos);
}

// The whole expected picture shape: the box is spliced in after \shpinst, and the hex data sits on
// its own line inside the \pngblip group.
std::string pictureText(const std::string &head, const std::string &hex) {
  return "{\\shp{\\*\\shpinst" + head +
         "\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\\shpbxpage\\shpbypage\n"
         "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn shapeType}{\\sv 75}}"
         "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip \n" +
         hex + "\n}}}}}\n";
}

TEST(RtfPictureText, EmbedsTheFileAsLowerCaseHex) {
  testsupport::TempDir dir;
  // Three bytes become six lower-case hex digits, two per byte.
  testsupport::writeFile(dir.file("three.png"), std::string("\x89\x50\x4E", 3));
  EXPECT_EQ(pngFileToHex(dir.file("three.png")), "89504e");
  std::string all;
  // Every byte value from 0 to 255 shows that high bytes are not sign-extended: the hex is exactly
  // 512 characters and ends in fdfeff.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  testsupport::writeFile(dir.file("all.bin"), all);
  std::string hex = pngFileToHex(dir.file("all.bin"));
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(506), "fdfeff");

  // The box uses the same truncated sums as frames: right 567+3*567=2268, bottom 1134+4*567=3402.
  RtfPicture picture(dir.file("three.png"), 1, 2, 3, 4);
  EXPECT_EQ(picture.toRtf(),
            pictureText("\\shpleft567\\shptop1134\\shpright2268\\shpbottom3402", "89504e"));
}

TEST(RtfPictureText, UnreadableFilesGiveAnEmptyPicture) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("empty.png"), "");
  // An empty path, an empty file, a missing file and a directory all read as no data; the picture
  // is still written, with an empty hex line.
  const std::string paths[] = {"", dir.file("empty.png"), dir.file("missing.png"), dir.path()};
  for (const auto &path : paths) {
    EXPECT_EQ(pngFileToHex(path), "") << path;
    RtfPicture picture(path, 0, 0, 1, 1);
    EXPECT_EQ(picture.toRtf(),
              pictureText("\\shpleft0\\shptop0\\shpright567\\shpbottom567", ""))
        << path;
  }
}

TEST(RtfPictureText, BoxTruncatesEachValue) {
  // 0.01*567=5.67 truncates to 5, so bottom is 1134+5=1139. A value of 1e300 clamps to 2147483647,
  // and so does its sum with another 1e300.
  const BoxCase cases[] = {
      {0.5, 0, 0.5, 0, "\\shpleft283\\shptop0\\shpright566\\shpbottom0"},
      {-0.1, 0, 0, 0, "\\shpleft-56\\shptop0\\shpright-56\\shpbottom0"},
      {0, 2, 0, 0.01, "\\shpleft0\\shptop1134\\shpright0\\shpbottom1139"},
      {1e300, 0, 1e300, 0, "\\shpleft2147483647\\shptop0\\shpright2147483647\\shpbottom0"},
  };
  for (const auto &c : cases) {
    RtfPicture picture("", c.left, c.top, c.width, c.height);
    EXPECT_EQ(picture.toRtf(), pictureText(c.box, "")) << c.box;
  }
}

// The table's enclosing shape as written for the arguments these tests pass to RtfTable; its text
// box opens with a paragraph, and the rows follow it.
const char kTableHead[] =
    "\n{\\shp{\\*\\shpinst\\shpleft1000\\shptop2000\\shpright5100\\shpbottom3300\n"
    "\\shpfhdr0\\shpbxpage\\shpbypage\n"
    "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz3\n"
    "{\\sp{\\sn shapeType}{\\sv 1}}\n"
    "{\\sp{\\sn lTxid}{\\sv 31832}}\n"
    "{\\sp{\\sn fFitShapeToText}{\\sv 1}}\n"
    "{\\sp{\\sn fFilled}{\\sv 0}}\n"
    "{\\sp{\\sn fLine}{\\sv 0}}\n"
    "{\\sp{\\sn dxTextLeft}{\\sv 0}}\n"
    "{\\sp{\\sn dyTextTop}{\\sv 0}}\n"
    "{\\sp{\\sn dxTextRight}{\\sv 0}}\n"
    "{\\sp{\\sn dyTextBottom}{\\sv 0}}\n"
    "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n"
    "{\\shptxt\\pard\\li5\\sl240\\slmult1\\sb34\\f3\\fs21\\b0\\expnd0\\expndtw1\\charscalex100";

// Rows have no cell margins: a cell's text keeps its place and width.
#define kRowPadding "\\trgaph0\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3"

// Thin single borders on all four sides, as written for cells added with the arguments these tests
// use.
const char kBorders[] =
    "\\clbrdrl\\brdrs\\brdrw15 \\clbrdrt\\brdrs\\brdrw15 \\clbrdrr\\brdrs\\brdrw15 "
    "\\clbrdrb\\brdrs\\brdrw15 ";

TEST(RtfTableText, EmptyTableAndEmptyRow) {
  RtfTable table(1000, 2000, 5000, 3000);
  EXPECT_EQ(table.lastRow(), nullptr);
  // With no rows, only the head and the closing braces of the text box and the shape are written.
  EXPECT_EQ(table.toRtf(), std::string(kTableHead) + "}}}\n");
  // addRow returns the new number of rows.
  EXPECT_EQ(table.addRow(), 1);
  ASSERT_NE(table.lastRow(), nullptr);
  EXPECT_EQ(table.lastRow()->lastCell(), nullptr);
  // A row without cells writes just its start, the index words and the padding, then \row.
  EXPECT_EQ(table.lastRow()->toRtf(), "\\pard\\plain \n\\trowd\\irow0\\irowband0" kRowPadding "\\row");
}

TEST(RtfTableText, CellDefinitions) {
  struct CellCase {
    bool first, merge;
    float cellx, width;
    const char *rtf;
  };
  const std::string b = kBorders;
  // Edge and width are truncated: 1999.9 gives 1999, 1440.6 gives 1440 and -0.5 gives 0. The first
  // flag writes \clvmgf, the merge flag \clvmrg, and both flags write both words; the | marks
  // where the border words go.
  const CellCase cases[] = {
      {false, false, 1999.9f, 1440.6f, "\\clvertalt |\\cltxlrtb\\clftsWidth3\\clwWidth1440\\cellx1999 \n"},
      {true, false, 100, 100, "\\clvmgf\\clvertalt |\\cltxlrtb\\clftsWidth3\\clwWidth100\\cellx100 \n"},
      {false, true, 100, 100, "\\clvmrg\\clvertalt |\\cltxlrtb\\clftsWidth3\\clwWidth100\\cellx100 \n"},
      {true, true, -0.5f, -0.5f, "\\clvmgf\\clvmrg\\clvertalt |\\cltxlrtb\\clftsWidth3\\clwWidth0\\cellx0 \n"},
  };
  for (const auto &c : cases) {
    RtfRow row;
    // addCell returns the new number of cells.
    EXPECT_EQ(row.addCell(c.first, c.merge, c.cellx, 3, c.width), 1);
    std::string expected = c.rtf;
    expected.replace(expected.find('|'), 1, b);
    EXPECT_EQ(row.lastCell()->propertiesRtf(), expected) << c.rtf;
    // Merged across columns too: the first part of such a cell, or a later one, before the
    // merge down.
    for (bool later : {false, true}) {
      RtfCell &cell = *row.lastCell();
      cell.mergeFirst = !later;
      cell.merge = later;
      // The across-merge word comes before everything else the cell writes.
      EXPECT_EQ(cell.propertiesRtf(), (later ? "\\clmrg" : "\\clmgf") + expected) << c.rtf;
    }
    // Cleared so that the content check below runs on a cell that is not merged.
    row.lastCell()->merge = false;
    // An empty cell holds a paragraph one point high: the default font's
    // would make a row of small print taller.
    EXPECT_EQ(row.lastCell()->contentRtf(), "\\pard\\plain\\intbl\\sl-20\\slmult0\\fs2 \\cell\n");
  }
}

// A row in a box takes at least its height; in the flow of the text it keeps it exactly, its
// edges measured from the margin, and an empty cell fills it (the parts of a merged cell stay
// a point high).
TEST(RtfTableText, RowInTheFlowKeepsItsHeight) {
  RtfRow row;
  // With height 300, a boxed row writes \trrh300. In the flow with offset 400 it writes \trleft400
  // and \trrh-300, and every cell edge moves by the offset, 2000 to 2400.
  row.height = 300;
  row.addCell(false, false, 1000, 3, 1000);
  row.lastCell()->addParagraph(L"1.5", 0, 20, false, false, 0, true, false);
  row.addCell(false, false, 2000, 3, 1000);
  // The third cell is merged, so its empty paragraph stays \sl-20, while the unmerged empty second
  // cell takes \sl-300.
  row.addCell(false, true, 3000, 3, 1000);
  const std::string boxed = row.toRtf(), flowing = row.toRtf(true, 400);
  EXPECT_NE(boxed.find("\\trrh300\\"), std::string::npos) << boxed;
  EXPECT_EQ(boxed.find("\\trleft"), std::string::npos) << boxed;
  EXPECT_NE(boxed.find("\\cellx2000 \n"), std::string::npos) << boxed;
  EXPECT_EQ(boxed.find("\\sl-300"), std::string::npos) << boxed;
  EXPECT_NE(flowing.find("\\trleft400\\trrh-300\\"), std::string::npos) << flowing;
  EXPECT_NE(flowing.find("\\cellx2400 \n"), std::string::npos) << flowing;
  const size_t empty = flowing.find("\\pard\\plain\\intbl\\sl-300\\slmult0\\fs2 \\cell\n");
  ASSERT_NE(empty, std::string::npos) << flowing;
  // Searching past the first match shows that the merged cell's paragraph is a separate, later
  // one.
  EXPECT_NE(flowing.find("\\pard\\plain\\intbl\\sl-20\\slmult0\\fs2 \\cell\n", empty + 1), std::string::npos)
      << flowing;
  // As a table's last row, half its bottom border comes off: LibreOffice sets the border
  // under the row.
  row.lastCell()->borders[RtfCell::kBottom].width = 40;
  // bottomBorder reports the bottom border width of the last cell.
  EXPECT_EQ(row.bottomBorder(), 40);
  const std::string last = row.toRtf(true, 400, true);
  // Half of 40 comes off the height: 300-20 gives \trrh-280, and the empty cell's line spacing
  // follows as \sl-280.
  EXPECT_NE(last.find("\\trrh-280\\"), std::string::npos) << last;
  EXPECT_NE(last.find("\\intbl\\sl-280\\slmult0"), std::string::npos) << last;
  // In a box, the last row keeps its full height.
  EXPECT_NE(row.toRtf(false, 0, true).find("\\trrh300\\"), std::string::npos);
}

// A row holding a right-to-left line says its cells run from the left, as their edges are
// given; other rows say nothing of it.
TEST(RtfTableText, RowOfRightToLeftLinesRunsFromTheLeft) {
  RtfRow row;
  row.addCell(false, false, 1000, 3, 1000);
  row.lastCell()->addParagraph(L"1.5", 0, 20, false, false, 0, true, false);
  // A row with only left-to-right text writes no \ltrrow.
  EXPECT_EQ(row.toRtf().find("\\ltrrow"), std::string::npos);
  row.addCell(false, false, 2000, 3, 1000);
  row.lastCell()->addParagraph(L"\u05D0\u05D1", 0, 20, false, false, 0, true, false);
  // Marking the second cell's paragraph as a right-to-left line is what brings \ltrrow into the
  // row.
  row.lastCell()->lastParagraph()->rightToLeftLine = 1;
  EXPECT_NE(row.toRtf().find("\\trowd\\irow0\\irowband0"), std::string::npos);
  EXPECT_NE(row.toRtf().find("\\ltrrow"), std::string::npos);
}

// A cell writes only the sides that have a border, each with its width and, when given,
// its colour number.
TEST(RtfTableText, CellBorderSides) {
  struct SideCase {
    RtfBorder left, top, right, bottom;
    const char *rtf;
  };
  // Each border gives whether it is drawn, its width, its colour number (-1 writes no \brdrcf)
  // and, optionally, its style; without a style it writes \brdrs.
  const RtfBorder none{false, 15, -1}, thin{true, 15, -1}, wide{true, 40, -1}, grey{true, 10, 3};
  const RtfBorder dotted{true, 15, -1, RtfBorder::kDotted}, dashed{true, 20, 3, RtfBorder::kDashed},
      twoLines{true, 45, -1, RtfBorder::kDouble}, thinTwoLines{true, 2, -1, RtfBorder::kDouble};
  // A double border of 45 writes \brdrw15, and one of 2 still writes \brdrw1. Sides come out left,
  // top, right, bottom, and undrawn sides are skipped whatever their width.
  const SideCase cases[] = {
      // Each style its word; a double border's width is each line's, a third of the whole.
      {dotted, dashed, twoLines, none,
       "\\clbrdrl\\brdrdot\\brdrw15 \\clbrdrt\\brdrdash\\brdrw20\\brdrcf3 \\clbrdrr\\brdrdb\\brdrw15 "},
      {none, none, none, thinTwoLines, "\\clbrdrb\\brdrdb\\brdrw1 "},
      {thin, thin, thin, thin, kBorders},
      {none, none, none, none, ""},
      {none, wide, none, thin, "\\clbrdrt\\brdrs\\brdrw40 \\clbrdrb\\brdrs\\brdrw15 "},
      {grey, none, none, none, "\\clbrdrl\\brdrs\\brdrw10\\brdrcf3 "},
  };
  for (const SideCase &c : cases) {
    RtfRow row;
    row.addCell(false, false, 2000, 3, 2000);
    RtfCell &cell = *row.lastCell();
    cell.borders[RtfCell::kLeft] = c.left;
    cell.borders[RtfCell::kTop] = c.top;
    cell.borders[RtfCell::kRight] = c.right;
    cell.borders[RtfCell::kBottom] = c.bottom;
    EXPECT_EQ(cell.propertiesRtf(),
              std::string("\\clvertalt ") + c.rtf + "\\cltxlrtb\\clftsWidth3\\clwWidth2000\\cellx2000 \n");
  }
}

TEST(RtfTableText, RowsWriteDefinitionsThenContents) {
  RtfTable table(1000, 2000, 5000, 3000);
  table.addRow();
  RtfRow *row = table.lastRow();
  EXPECT_EQ(row->addCell(false, false, 2000, 3, 2000), 1);
  row->lastCell()->addParagraph(L"a1", 0, 20, false, false, 0, true, false);
  EXPECT_EQ(row->addCell(false, false, 4000, 3, 2000), 2);
  table.addRow();
  table.lastRow()->height = 250; // at least 12.5 points tall
  table.lastRow()->addCell(true, false, 4000, 3, 4000);
  table.lastRow()->lastCell()->addParagraph(L"b", 0, 0, false, false, 0, false, false);
  // Set after the paragraph is added, the in-table mark still shows as \intbl in the cell's text.
  table.lastRow()->lastCell()->lastParagraph()->setInTable(true);

  const std::string b = kBorders;
  // The definitions of a row's cells all come first, then each cell's content with \cell, then
  // \row. The paragraph added with 20 writes \fs20, the one added with 0 writes \fs18, and the
  // second row's height follows the padding as \trrh250.
  std::string expected = std::string(kTableHead) +
      "\\pard\\plain \n\\trowd\\irow0\\irowband0" kRowPadding
      "\\clvertalt " + b + "\\cltxlrtb\\clftsWidth3\\clwWidth2000\\cellx2000 \n"
      "\\clvertalt " + b + "\\cltxlrtb\\clftsWidth3\\clwWidth2000\\cellx4000 \n"
      "\\plain\\intbl\\sl0\\slmult0 \\ql{\\f0\\fs20{a1}}\n\\cell\n"
      "\\pard\\plain\\intbl\\sl-20\\slmult0\\fs2 \\cell\n"
      "\\row"
      "\\pard\\plain \n\\trowd\\irow0\\irowband0" kRowPadding "\\trrh250"
      "\\clvmgf\\clvertalt " + b + "\\cltxlrtb\\clftsWidth3\\clwWidth4000\\cellx4000 \n"
      "\\plain\\intbl\\sl0\\slmult0 \\ql{\\f0\\fs18{b}}\n\\cell\n"
      "\\row}}}\n";
  EXPECT_EQ(table.toRtf(), expected);
}

// Builds a segment from (x0,y0) to (x1,y1) with a colour and a kind; in these tests, a shape
// holding a segment of kind 1 is not written.
RtfShapeSegment seg(double x0, double y0, double x1, double y1, int r = 0, int g = 0,
                    int b = 0, int kind = 0) {
  RtfShapeSegment s;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.red = r;
  s.green = g;
  s.blue = b;
  s.kind = kind;
  return s;
}

// A shape of the given kind and line width; its own colour keeps its defaults unless a test sets
// it.
RtfShape shape(int kind, double lineWidth, std::vector<RtfShapeSegment> segments) {
  RtfShape s;
  s.kind = kind;
  s.lineWidth = lineWidth;
  s.segments = std::move(segments);
  return s;
}

TEST(RtfShapeText, StraightLine) {
  // Coordinates times 20 give the box: 10*20=200, 20*20=400, 110*20=2200. Width 1 becomes 12700,
  // and the colour packs red, green and blue from low to high: 255+128*256=33023.
  RtfShape line = shape(0, 1, {seg(10, 20, 110, 20, 255, 128, 0)});
  EXPECT_EQ(line.toRtf(),
            "{\\shp{\\*\\shpinst\\shpleft200\\shptop400\\shpright2200\\shpbottom400"
            "\\shpfhdr0\\shpbxpage\\shpbypage\n"
            "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz2\\shplid15300\n"
            "{\\sp{\\sn shapeType}{\\sv 20}}\n"
            "{\\sp{\\sn fFlipH}{\\sv 0}}\n"
            "{\\sp{\\sn fFlipV}{\\sv 0}}\n"
            "{\\sp{\\sn shapePath}{\\sv 4}}\n"
            "{\\sp{\\sn fFillOK}{\\sv 0}}\n"
            "{\\sp{\\sn fLayoutInCell}{\\sv 1}}\n"
            "{\\sp{\\sn lineColor}{\\sv 0}}\n"
            "{\\sp{\\sn lineWidth}{\\sv 12700}}\n"
            "{\\sp{\\sn lineColor}{\\sv 33023}}\n"
            "{\\sp{\\sn lineDashing}{\\sv 0}}\n"
            "{\\sp{\\sn posrelh}{\\sv 1}}\n"
            "{\\sp{\\sn posrelv}{\\sv 1}}\n"
            "{\\sp{\\sn fArrowheadsOK}{\\sv 1}}\n"
            "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n"
            "}}\n");
}

// A line's or an outline's style is its dashing, and a double line's compound style.
TEST(RtfShapeText, LineStyles) {
  struct Case {
    int style;
    const char *properties;
  };
  // Style 1 writes dashing 2 and style 2 writes dashing 1; style 3 keeps dashing 0 and adds
  // lineStyle 1 before the position properties.
  const Case cases[] = {
      {0, "{\\sp{\\sn lineDashing}{\\sv 0}}\n{\\sp{\\sn posrelh}"},
      {1, "{\\sp{\\sn lineDashing}{\\sv 2}}\n{\\sp{\\sn posrelh}"},
      {2, "{\\sp{\\sn lineDashing}{\\sv 1}}\n{\\sp{\\sn posrelh}"},
      {3, "{\\sp{\\sn lineDashing}{\\sv 0}}\n{\\sp{\\sn lineStyle}{\\sv 1}}\n{\\sp{\\sn posrelh}"},
  };
  for (const Case &c : cases) {
    RtfShape line = shape(0, 1, {seg(10, 20, 110, 20, 0, 0, 0)});
    line.lineStyle = c.style;
    EXPECT_NE(line.toRtf().find(c.properties), std::string::npos) << c.style << "\n" << line.toRtf();
    // Two segments make a freeform outline. Only its dashing line is checked, as the property that
    // follows it differs from a single line's.
    RtfShape box = shape(0, 1, {seg(10, 20, 110, 20, 0, 0, 0), seg(110, 20, 110, 40, 0, 0, 0)});
    box.lineStyle = c.style;
    // Keeps the case text up to and including its first newline, which is the lineDashing property
    // alone.
    const std::string dashing = std::string(c.properties).substr(0, std::string(c.properties).find('\n') + 1);
    EXPECT_NE(box.toRtf().find(dashing), std::string::npos) << c.style << "\n" << box.toRtf();
  }
}

TEST(RtfShapeText, LineDetails) {
  struct LineCase {
    RtfShape shape;
    const char *part;
  };
  // Kind 1 with one segment: the box follows start and end, so right (10*20=200) can be less than
  // left (100*20=2000). Width 0.5 gives 6350, and 0.00005 gives 0.635, truncated to 0. Colour
  // 1,2,3 gives 1+2*256+3*65536=197121; each channel keeps its low eight bits, so 261 gives 5 and
  // -1 gives 255, and 5+255*256=65285.
  const LineCase cases[] = {
      {shape(1, 1, {seg(100, 50, 10, 80)}), "\\shpleft2000\\shptop1000\\shpright200\\shpbottom1600"},
      {shape(0, 0.5, {seg(0, 0, 1, 1)}), "{\\sp{\\sn lineWidth}{\\sv 6350}}"},
      {shape(0, 0.00005, {seg(0, 0, 1, 1)}), "{\\sp{\\sn lineWidth}{\\sv 0}}"},
      {shape(0, 1, {seg(0, 0, 1, 1, 1, 2, 3)}), "{\\sp{\\sn lineColor}{\\sv 197121}}"},
      {shape(0, 1, {seg(0, 0, 1, 1, 256 + 5, -1, 0)}), "{\\sp{\\sn lineColor}{\\sv 65285}}"},
  };
  for (const auto &c : cases) EXPECT_NE(c.shape.toRtf().find(c.part), std::string::npos) << c.part;
}

// Freeform properties shared by the triangle tests. The vertices are the first start and then each
// end, times 20; the last end's y of 0.005*20=0.1 is written as 0.
const char kFreeformCommon[] =
    "{\\sp{\\sn shapeType}{\\sv 0}}\n"
    "{\\sp{\\sn fFlipH}{\\sv 0}}\n"
    "{\\sp{\\sn fFlipV}{\\sv 0}}\n"
    "{\\sp{\\sn geoRight}{\\sv 200}}\n"
    "{\\sp{\\sn geoBottom}{\\sv 200}}\n"
    "{\\sp{\\sn posrelh}{\\sv 1}}\n"
    "{\\sp{\\sn posrelv}{\\sv 1}}\n"
    "{\\sp{\\sn shapePath}{\\sv 4}}\n"
    "{\\sp{\\sn pVerticies}{\\sv 8;4;(0,0);(200,0);(200,200);(0,0)}}\n"
    "{\\sp{\\sn pSegmentInfo}{\\sv 2;10;16384;45824;1;45824;1;45824;1;45824;24577;32768}}\n"
    "{\\sp{\\sn fFillOK}{\\sv 1}}\n"
    "{\\sp{\\sn fFilled}{\\sv 1}}\n";

// Three segments in red, green and blue; endY decides whether the last end comes close enough to
// the start to count as closed.
std::vector<RtfShapeSegment> triangle(double endY) {
  return {seg(0, 0, 10, 0, 255, 0, 0), seg(10, 0, 10, 10, 0, 255, 0),
          seg(10, 10, 0, endY, 0, 0, 255)};
}

TEST(RtfShapeText, StrokedFreeformTakesTheLastSegmentsColour) {
  // Kind 1 strokes the outline with the last segment's colour, blue, written as
  // 255*65536=16711680; the shape's own red of 9 is not used. Fill colour and opacity are 0.
  RtfShape s = shape(1, 1, triangle(0.005));
  s.red = 9;
  EXPECT_EQ(s.toRtf(), std::string("{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright200"
                                   "\\shpbottom200\\shpfhdr0\\shpbxpage\\shpbypage\n"
                                   "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz4\n") +
                           kFreeformCommon +
                           "{\\sp{\\sn fillColor}{\\sv 0}}\n"
                           "{\\sp{\\sn fillOpacity}{\\sv 0}}\n"
                           "{\\sp{\\sn lineWidth}{\\sv 12700}}\n"
                           "{\\sp{\\sn lineColor}{\\sv 16711680}}\n"
                           "{\\sp{\\sn lineDashing}{\\sv 0}}\n"
                           "{\\sp{\\sn fArrowheadsOK}{\\sv 1}}\n"
                           "{\\sp{\\sn fLayoutInCell}{\\sv 1}}\n"
                           "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n"
                           "}}\n");
}

TEST(RtfShapeText, FilledFreeformTakesTheShapesColour) {
  // Kind 3 fills with the shape's own colour 1,2,3 (197121), writes fLine 0 and no line colour;
  // width 2 gives 25400.
  RtfShape s = shape(3, 2, triangle(0.005));
  s.red = 1;
  s.green = 2;
  s.blue = 3;
  EXPECT_EQ(s.toRtf(), std::string("{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright200"
                                   "\\shpbottom200\\shpfhdr0\\shpbxpage\\shpbypage\n"
                                   "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz3\n") +
                           kFreeformCommon +
                           "{\\sp{\\sn fillColor}{\\sv 197121}}\n"
                           "{\\sp{\\sn lineWidth}{\\sv 25400}}\n"
                           "{\\sp{\\sn fLine}{\\sv 0}}\n"
                           "{\\sp{\\sn lineDashing}{\\sv 0}}\n"
                           "{\\sp{\\sn fArrowheadsOK}{\\sv 1}}\n"
                           "{\\sp{\\sn fLayoutInCell}{\\sv 1}}\n"
                           "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n"
                           "}}\n");
}

TEST(RtfShapeText, SegmentInfoClosedOrOpen) {
  struct InfoCase {
    std::vector<RtfShapeSegment> segments;
    const char *info;
  };
  // An end less than 0.01 from the start in both x and y closes the path and adds one entry: three
  // segments give 10 entries closed and 9 open, two give 8 and 7. An end 0.01 away stays open, and
  // no segments give an empty string.
  const InfoCase cases[] = {
      {triangle(0.005), "{\\sp{\\sn pSegmentInfo}{\\sv 2;10;16384;45824;1;45824;1;45824;1;45824;24577;32768}}\n"},
      {triangle(0.01), "{\\sp{\\sn pSegmentInfo}{\\sv 2;9;16384;45824;1;45824;1;45824;1;45824;32768}}\n"},
      {{seg(0, 0, 5, 0), seg(5, 0, 5, 5)}, "{\\sp{\\sn pSegmentInfo}{\\sv 2;7;16384;45824;1;45824;1;45824;32768}}\n"},
      {{seg(0, 0, 5, 0), seg(5, 0, 0.0099, -0.0099)}, "{\\sp{\\sn pSegmentInfo}{\\sv 2;8;16384;45824;1;45824;1;45824;24577;32768}}\n"},
      {{}, ""},
  };
  for (const auto &c : cases) {
    RtfShape s = shape(0, 1, c.segments);
    EXPECT_EQ(s.segmentInfo(), c.info) << c.info;
  }
}

TEST(RtfShapeText, BoundingBoxAndVerticesFromTheTopLeftCorner) {
  // The box spans all segment points, times 20: -5 gives -100 and 40 gives 800. geoRight is
  // (40+5)*20=900 and geoBottom is (30+10)*20=800. Vertices are measured from the top-left corner:
  // (-5,30) becomes (0,800), (15,-10) becomes (400,0) and (40,2) becomes (900,240).
  RtfShape s = shape(2, 1, {seg(-5, 30, 15, -10), seg(15, -10, 40, 2)});
  EXPECT_EQ(s.minX(), -5);
  EXPECT_EQ(s.minY(), -10);
  EXPECT_EQ(s.maxX(), 40);
  EXPECT_EQ(s.maxY(), 30);
  std::string rtf = s.toRtf();
  EXPECT_NE(rtf.find("\\shpleft-100\\shptop-200\\shpright800\\shpbottom600"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn geoRight}{\\sv 900}}\n{\\sp{\\sn geoBottom}{\\sv 800}}\n"),
            std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn pVerticies}{\\sv 8;3;(0,800);(400,0);(900,240)}}\n"),
            std::string::npos);
  // A shape with no segments reports 0 bounds and counts as all straight.
  RtfShape empty;
  EXPECT_EQ(empty.minX(), 0);
  EXPECT_EQ(empty.maxY(), 0);
  EXPECT_TRUE(empty.allSegmentsStraight());
}

TEST(RtfShapeText, ShapesThatAreNotWritten) {
  // Each case gives an empty string: a kind-1 segment among straight ones, kind 4 with a segment
  // of kind -1, shape kinds -1 and 8, and shapes of kinds 0 and 5 with no segments.
  const RtfShape cases[] = {
      shape(0, 1, {seg(0, 0, 1, 0), seg(1, 0, 1, 1, 0, 0, 0, 1)}),
      shape(4, 1, {seg(0, 0, 1, 0, 0, 0, 0, -1)}),
      shape(-1, 1, {seg(0, 0, 1, 0)}),
      shape(8, 1, {seg(0, 0, 1, 0)}),
      shape(0, 1, {}),
      shape(5, 1, {}),
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(cases[i].toRtf(), "") << "case " << i;
  EXPECT_FALSE(cases[0].allSegmentsStraight());
}

TEST(RtfShapeText, EveryWrittenShapeIsOneGroup) {
  // A line, a closed stroked freeform and an open kind-6 freeform must each come out as one
  // balanced group before the final newline.
  const RtfShape cases[] = {
      shape(0, 1, {seg(10, 20, 110, 20)}),
      shape(1, 1, triangle(0.005)),
      shape(6, 1, triangle(3)),
  };
  for (const auto &s : cases) {
    std::string rtf = s.toRtf();
    ASSERT_EQ(rtf.back(), '\n');
    EXPECT_TRUE(rtftest::isOneBalancedGroup(rtf.substr(0, rtf.size() - 1)));
  }
}

}  // namespace
