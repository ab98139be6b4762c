// Lines set turned on an upright page (notes up and down the margins, a line upside down),
// written to PowerPoint from a hand-written PDF: each is one text box of its words and spaces,
// set upright and turned about its middle onto the line's place, its text fitted as the
// upright boxes' are; the upright boxes are written as without them; and LibreOffice prints
// every word of the notes where the PDF has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "ExportWord.h"
#include "TestSupport.h"

using testsupport::BoxWord;
using testsupport::capture;
using testsupport::TempDir;
using testsupport::TurnedNote;

namespace {

const double kEmu = 12700;

// A text box of the slide: its XML, its text, and the place and turn of its box.
struct Box {
  std::string xml, text;
  double x = 0, y = 0, cx = 0, cy = 0;  // points
  long rotation = 0;
  std::vector<int> spacings;  // of its runs, hundredths of a point
  std::vector<int> sizes;
};

std::vector<Box> textBoxes(const std::string &slide) {
  std::vector<Box> boxes;
  const std::regex xfrm("<a:xfrm( rot=\"(\\d+)\")?><a:off x=\"(-?\\d+)\" y=\"(-?\\d+)\"/>\n<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"/>");
  const std::regex run("<a:rPr [^>]*?sz=\"(\\d+)\" (?:b=\"1\" )?(?:i=\"1\" )?(?:spc=\"(-?\\d+)\" )?>");
  const std::regex text("<a:t>([^<]*)</a:t>");
  const std::sregex_iterator end;
  for (size_t at = slide.find("<p:sp>"); at != std::string::npos; at = slide.find("<p:sp>", at + 1)) {
    const size_t close = slide.find("</p:sp>\n", at);
    if (close == std::string::npos) break;
    Box b;
    b.xml = slide.substr(at, close + 8 - at);
    if (b.xml.find("\" name=\"TextBox ") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(b.xml, m, xfrm)) {
      if (m[2].matched) b.rotation = std::stol(m[2]);
      b.x = std::stod(m[3]) / kEmu;
      b.y = std::stod(m[4]) / kEmu;
      b.cx = std::stod(m[5]) / kEmu;
      b.cy = std::stod(m[6]) / kEmu;
    }
    for (std::sregex_iterator r(b.xml.begin(), b.xml.end(), run); r != end; ++r) {
      b.sizes.push_back(std::stoi((*r)[1]));
      b.spacings.push_back((*r)[2].matched ? std::stoi((*r)[2]) : 0);
    }
    for (std::sregex_iterator t(b.xml.begin(), b.xml.end(), text); t != end; ++t) b.text += (*t)[1];
    boxes.push_back(b);
  }
  return boxes;
}

// A box's XML without its number, which counts the boxes before it.
std::string unnumbered(const std::string &xml) {
  return std::regex_replace(xml, std::regex("id=\"\\d+\" name=\"TextBox \\d+\""), "id=\"\" name=\"TextBox\"");
}

class PptxTurnedLines : public testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!toolsInstalled()) return;
    dir_ = std::make_unique<TempDir>();
    for (bool notes : {true, false}) {
      const std::string name = notes ? "notes" : "plain";
      testsupport::writeFile(dir_->file(name + ".pdf"), testsupport::turnedNotesPdf(notes));
      EXP_WORD_PARAM param = makeParam(dir_->file(name + ".pdf"), dir_->file(name + ".pptx"), kFormatPowerPoint);
      ExportWord driver;
      ok_[notes] = driver.DllExportWord(&param) == 1;
      slide_[notes] = capture("unzip -p '" + dir_->file(name + ".pptx") + "' ppt/slides/slide1.xml 2>/dev/null");
    }
    std::system(("soffice -env:UserInstallation=file://" + dir_->file("profile") +
                 " --headless --convert-to pdf --outdir '" + dir_->file("pdf") + "' '" + dir_->file("notes.pptx") +
                 "' >/dev/null 2>&1")
                    .c_str());
  }

  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(toolsInstalled());
    ASSERT_TRUE(ok_[true] && ok_[false]);
  }

  static testing::AssertionResult toolsInstalled() {
    testing::AssertionResult programs = testsupport::installed({"soffice", "pdftotext", "unzip", "zip"});
    return programs ? testsupport::officeInstalled("impress") : programs;
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::map<bool, bool> ok_;
  static inline std::map<bool, std::string> slide_;
};

TEST_F(PptxTurnedLines, EachLineIsOneBoxTurnedAboutItsMiddle) {
  const std::vector<Box> boxes = textBoxes(slide_[true]);
  for (const TurnedNote &note : testsupport::turnedNotes()) {
    SCOPED_TRACE(note.text);
    const std::string first = note.text.substr(0, note.text.find(' '));
    std::vector<const Box *> holding;
    for (const Box &b : boxes)
      if (b.text.find(first) != std::string::npos) holding.push_back(&b);
    ASSERT_EQ(holding.size(), 1u);
    const Box &b = *holding[0];
    EXPECT_EQ(b.text, note.text);
    // The drawing format turns clockwise, in 60000ths of a degree.
    EXPECT_EQ(b.rotation, note.turn * 60000L);
    // The box as it is before its turn: as long as the line and as thick, about the same middle
    // along the line. Across it, the box is raised toward the line's top onto its baseline:
    // LibreOffice sets the baseline the size (9 pt) below the box's top, where Helvetica's box
    // has 0.718 of it.
    const bool quarter = note.turn != 180;
    EXPECT_NEAR(b.cx, quarter ? note.yMax - note.yMin : note.xMax - note.xMin, 1);
    EXPECT_NEAR(b.cy, quarter ? note.xMax - note.xMin : note.yMax - note.yMin, 1);
    const double raised = 9 * (1 - 0.718);
    const double acrossX = note.turn == 90 ? raised : note.turn == 270 ? -raised : 0;
    EXPECT_NEAR(b.x + b.cx / 2, (note.xMin + note.xMax) / 2 + acrossX, 0.5);
    EXPECT_NEAR(b.y + b.cy / 2, (note.yMin + note.yMax) / 2 + (note.turn == 180 ? raised : 0), 0.5);
    // Set in Helvetica's own widths, the words need next to no spacing to keep their places.
    ASSERT_FALSE(b.spacings.empty());
    for (size_t k = 0; k < b.spacings.size(); ++k) EXPECT_LE(std::abs(b.spacings[k]), 0.03 * b.sizes[k]) << k;
  }
}

TEST_F(PptxTurnedLines, UprightBoxesAreWrittenAsWithoutThem) {
  std::vector<std::string> upright, plain;
  for (const Box &b : textBoxes(slide_[true]))
    if (b.rotation == 0) upright.push_back(unnumbered(b.xml));
  for (const Box &b : textBoxes(slide_[false])) plain.push_back(unnumbered(b.xml));
  ASSERT_EQ(plain.size(), 20u);
  EXPECT_EQ(upright, plain);
}

TEST_F(PptxTurnedLines, LibreOfficePrintsTheNotesWordsInTheirPlaces) {
  const auto source = testsupport::pageBaselineWords(dir_->file("notes.pdf"));
  const auto office = testsupport::pageBaselineWords(dir_->file("pdf/notes.pdf"));
  ASSERT_EQ(source.size(), 1u);
  ASSERT_EQ(office.size(), 1u);
  size_t checked = 0;
  for (const TurnedNote &note : testsupport::turnedNotes()) {
    for (const BoxWord &w : source[0]) {
      if (note.text.find(w.text) == std::string::npos || !(w.x >= note.xMin - 1 && w.xMax <= note.xMax + 1 &&
                                                            w.y >= note.yMin - 1 && w.yMax <= note.yMax + 1))
        continue;
      const auto place = testsupport::startAndTop(w, note.turn);
      double nearest = HUGE_VAL;
      for (const BoxWord &o : office[0]) {
        if (o.text != w.text) continue;
        const auto printed = testsupport::startAndTop(o, note.turn);
        nearest = std::min(nearest, std::max(std::fabs(printed.first - place.first), std::fabs(printed.second - place.second)));
      }
      EXPECT_LE(nearest, 1.5) << w.text << " of " << note.text;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 18u);
}

}  // namespace
