// Lines set turned on an upright page (notes up and down the margins, a line upside down),
// written to Word from a hand-written PDF: each is one frame of its words and spaces at its
// place, read in its direction (an upside-down line upright: LibreOffice does not turn a
// frame's text half round), and the upright text is written as without them.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "ExportRtf.h"
#include "ExportWord.h"
#include "FontMetrics.h"
#include "PageFixture.h"
#include "RtfDocument.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::TurnedNote;
using wordtest::Model;

namespace {

// The Word file the driver writes from the PDF.
std::string wordOf(const std::string &pdf) {
  TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), pdf);
  EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.doc"), kFormatWord);
  ExportWord driver;
  EXPECT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
  return testsupport::readFile(dir.file("out.doc"));
}

// Index of the brace that closes the group opened at `open`; npos when none does.
size_t groupEnd(const std::string &rtf, size_t open) {
  int depth = 0;
  for (size_t i = open; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// The text of a group as a reader sees it: control words and braces dropped (ASCII text only).
std::string plainText(const std::string &rtf) {
  std::string out;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '{' || rtf[i] == '}') continue;
    if (rtf[i] != '\\') {
      if (rtf[i] != '\n') out += rtf[i];
      continue;
    }
    if (i + 1 < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
      out += rtf[++i];
      continue;
    }
    ++i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
    while (i < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[i])) || rtf[i] == '-')) ++i;
    if (i >= rtf.size() || rtf[i] != ' ') --i;
  }
  return out;
}

// One shape of the document: where it starts and ends in the file, its box (points), its text
// and the flow of its text.
struct Shape {
  size_t begin, end;
  double left, top, right, bottom;
  std::string text;
  int flow = 0;
};

std::vector<Shape> shapesOf(const std::string &rtf) {
  std::vector<Shape> shapes;
  const std::regex box("\\\\shpleft(-?\\d+)\\\\shptop(-?\\d+)\\\\shpright(-?\\d+)\\\\shpbottom(-?\\d+)");
  const std::regex flow("\\{\\\\sn txflTextFlow\\}\\{\\\\sv (\\d+)\\}");
  for (size_t at = rtf.find("{\\shp{"); at != std::string::npos; at = rtf.find("{\\shp{", at + 1)) {
    const size_t end = groupEnd(rtf, at);
    if (end == std::string::npos) break;
    const std::string group = rtf.substr(at, end + 1 - at);
    Shape s{at, end + 1, 0, 0, 0, 0, "", 0};
    std::smatch m;
    if (std::regex_search(group, m, box)) {
      s.left = std::stod(m[1]) / 20;
      s.top = std::stod(m[2]) / 20;
      s.right = std::stod(m[3]) / 20;
      s.bottom = std::stod(m[4]) / 20;
    }
    if (std::regex_search(group, m, flow)) s.flow = std::stoi(m[1]);
    const size_t text = group.find("{\\shptxt");
    if (text != std::string::npos) s.text = plainText(group.substr(text, groupEnd(group, text) + 1 - text));
    shapes.push_back(s);
  }
  return shapes;
}

std::string trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b + 1 - a);
}

const double kCm = 28.346;

double arialWidth(const std::wstring &text) {
  double w = 0;
  FontMetrics::measure("Arial", false, false, 10, text, w);
  return w;
}

// A line "turned note" in 10 pt, as long as Arial sets it, read in a direction and starting at
// a place on a letter page: one frame, its runs the words with their spaces, its flow the
// line's (across upside down: written upright); the frame is the line's across and reaches an
// em past its end, within the page, or an em per character when a word has a character no
// face here has (a reader may set it wider than the PDF).
TEST(WordTurnedLines, ALineIsOneFrameOfItsWords) {
  const double first = arialWidth(L"turned"), space = arialWidth(L" "), length = first + space + arialWidth(L"note");
  struct Case {
    const char *name;
    int rotation;
    double start;  // where the line starts along its direction
    bool faceless;  // the second word a character no face has
    int flow;
    double reach;  // where the frame ends along the line's direction
  } cases[] = {
      {"down", 1, 200, false, 3, 200 + length + 10},
      {"down, at the page's foot", 1, 792 - length - 3, false, 3, 792},
      {"down, a character no face has", 1, 200, true, 3, 200 + 9 * 10},
      {"up", 3, 500, false, 2, 500 - length - 10},
      {"up, at the page's head", 3, length + 3, false, 2, 0},
      {"upside down", 2, 300, false, 0, 300 + 10},
      {"upside down, at the page's right edge", 2, 605, false, 0, 612},
  };
  for (const Case &c : cases) {
    Model m;
    ZQPdfPage *page = m.addPage();
    ZQPdfText *t = m.add(page, 0, 0, 1, 1, L"turned note");
    const std::wstring second = c.faceless ? L"\xFDD0" : L"note";
    t->words[1].wideText = second;
    const double sign = c.rotation == 1 ? 1 : -1;
    const double ends[2][2] = {{0, first}, {first + space, length}};
    for (int k = 0; k < 2; ++k) {
      ZQPdfSubText &w = t->words[k];
      w.rotation = c.rotation;
      const double a = c.start + sign * ends[k][0], b = c.start + sign * ends[k][1];
      if (c.rotation == 2) {
        w.xMin = b, w.xMax = a, w.yMin = 400, w.yMax = 410;
      } else {
        w.xMin = 100, w.xMax = 110, w.yMin = std::min(a, b), w.yMax = std::max(a, b);
      }
    }
    t->xMin = std::min(t->words[0].xMin, t->words[1].xMin);
    t->xMax = std::max(t->words[0].xMax, t->words[1].xMax);
    t->yMin = std::min(t->words[0].yMin, t->words[1].yMin);
    t->yMax = std::max(t->words[0].yMax, t->words[1].yMax);
    t->baseline = c.rotation == 2 ? 402 : c.rotation == 1 ? 102 : 108;
    RtfDocument doc;
    buildRtfDocument(m.pdf.get(), doc);
    ASSERT_EQ(doc.textFrames.size(), 1u) << c.name;
    EXPECT_TRUE(doc.textBlocks[0]->paragraphs.empty()) << c.name;
    const RtfTextFrame &f = *doc.textFrames[0];
    EXPECT_EQ(f.paragraph->text, L"turned ") << c.name;
    ASSERT_EQ(f.moreRuns.size(), 1u) << c.name;
    EXPECT_EQ(f.moreRuns[0]->text, second + L" ") << c.name;
    EXPECT_TRUE(f.paragraph->fitted) << c.name;
    EXPECT_EQ(f.textFlow, c.flow) << c.name;
    double left = 100, top = 0, right = 110, bottom = 0;
    if (c.rotation == 1) top = c.start, bottom = c.reach;
    if (c.rotation == 3) top = c.reach, bottom = c.start;
    if (c.rotation == 2) left = c.start - length, right = c.reach, top = 400, bottom = 410;
    EXPECT_NEAR(f.left * kCm, left, 0.05) << c.name;
    EXPECT_NEAR(f.top * kCm, top, 0.05) << c.name;
    EXPECT_NEAR((f.left + f.width) * kCm, right, 0.05) << c.name;
    EXPECT_NEAR((f.top + f.height) * kCm, bottom, 0.05) << c.name;
  }
}

TEST(WordTurnedLines, EachLineIsOneFrameReadInItsDirectionAtItsPlace) {
  const std::string rtf = wordOf(testsupport::turnedNotesPdf());
  const std::vector<Shape> shapes = shapesOf(rtf);
  for (const TurnedNote &note : testsupport::turnedNotes()) {
    SCOPED_TRACE(note.text);
    // The note's first word is in one shape only, which holds the whole line, spaces and all.
    const std::string first = note.text.substr(0, note.text.find(' '));
    std::vector<const Shape *> holding;
    for (const Shape &s : shapes)
      if (s.text.find(first) != std::string::npos) holding.push_back(&s);
    ASSERT_EQ(holding.size(), 1u);
    const Shape &s = *holding[0];
    EXPECT_EQ(trimmed(s.text), note.text);
    // Word's text flows: 3 top to bottom, 2 bottom to top; upside down, across (written upright).
    EXPECT_EQ(s.flow, note.turn == 90 ? 3 : note.turn == 270 ? 2 : 0);
    // Across the line the frame is the line's; along it, it starts where the line starts and
    // leaves room past its end, within the page.
    const double along = note.turn == 180 ? note.xMax - note.xMin : note.yMax - note.yMin;
    if (note.turn == 180) {
      EXPECT_NEAR(s.top, note.yMin, 1);
      EXPECT_NEAR(s.bottom, note.yMax, 1);
      EXPECT_NEAR(s.left, note.xMin, 1);
      EXPECT_GE(s.right, note.xMax - 0.5);
      EXPECT_LE(s.right, note.xMin + along + 30);
    } else {
      EXPECT_NEAR(s.left, note.xMin, 1);
      EXPECT_NEAR(s.right, note.xMax, 1);
      if (note.turn == 90) {
        EXPECT_NEAR(s.top, note.yMin, 1);
        EXPECT_GE(s.bottom, note.yMax - 0.5);
        EXPECT_LE(s.bottom, std::min(792.0, note.yMin + along + 30));
      } else {
        EXPECT_NEAR(s.bottom, note.yMax, 1);
        EXPECT_LE(s.top, note.yMin + 0.5);
        EXPECT_GE(s.top, std::max(0.0, note.yMax - along - 30));
      }
    }
  }
}

TEST(WordTurnedLines, UprightTextIsWrittenAsWithoutThem) {
  const std::string with = wordOf(testsupport::turnedNotesPdf(true));
  const std::string without = wordOf(testsupport::turnedNotesPdf(false));
  ASSERT_NE(without.find("{quick "), std::string::npos);
  std::string rest = with;
  const std::vector<Shape> shapes = shapesOf(with);
  EXPECT_EQ(shapes.size(), testsupport::turnedNotes().size());
  for (auto s = shapes.rbegin(); s != shapes.rend(); ++s) {
    size_t end = s->end;
    if (end < rest.size() && rest[end] == '\n') ++end;
    rest.erase(s->begin, end - s->begin);
  }
  EXPECT_EQ(rest, without);
}

}  // namespace
