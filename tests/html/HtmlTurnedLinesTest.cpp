// Lines set turned on an upright page (notes up and down the margins, a line upside down),
// written to HTML from a hand-written PDF: each is one line div of its words and spaces, laid
// out upright and turned by a transform about its middle onto the line's place, its text
// fitted as the upright lines' is; the upright lines are written as without them.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../driver/DriverTestSupport.h"
#include "ExportWord.h"
#include "FontMetrics.h"
#include "HtmlTestSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::TurnedNote;

namespace {

// The first page file of the site the driver writes from the PDF.
std::string pageOf(const std::string &pdf) {
  htmltest::ResourceScope resources;
  TempDir dir;
  testsupport::writeFile(dir.file("in.pdf"), pdf);
  EXP_WORD_PARAM p = makeParam(dir.file("in.pdf"), dir.file("out.html"), kFormatHtml);
  ExportWord driver;
  EXPECT_EQ(driver.DllExportWord(&p), 1) << driver.failureReason();
  return testsupport::readFile(driver.outputWritten() + "/page1.html");
}

// One line div of a page: where it starts and ends in the file, its style and its text.
struct Div {
  size_t begin, end;
  std::string style, text;
};

std::vector<Div> lineDivs(const std::string &page) {
  std::vector<Div> divs;
  for (size_t at = page.find("\n<div style=\""); at != std::string::npos; at = page.find("\n<div style=\"", at + 1)) {
    const size_t styleEnd = page.find("\">", at);
    const size_t close = page.find("</div>\n", at);
    if (styleEnd == std::string::npos || close == std::string::npos) break;
    Div d{at, close + 7, page.substr(at + 13, styleEnd - at - 13), ""};
    bool inTag = false;
    for (size_t i = styleEnd + 2; i < close; ++i) {
      if (page[i] == '<') inTag = true;
      if (!inTag) d.text += page[i];
      if (page[i] == '>') inTag = false;
    }
    if (d.style.find("overflow-x:clip") == std::string::npos) divs.push_back(d);  // not the page's layer
  }
  return divs;
}

// The value in points of a property of the style ("left", "top"); NaN when it has none.
double pointsOf(const std::string &style, const std::string &property, size_t which = 0) {
  std::smatch m;
  if (!std::regex_search(style, m, std::regex("(^|;)" + property + ":([^;]*)"))) return NAN;
  std::string value = m[2];
  for (size_t k = 0; k < which; ++k) value = value.substr(value.find(' ') + 1);
  return std::stod(value);
}

TEST(HtmlTurnedLines, EachLineIsOneDivTurnedAboutItsMiddle) {
  const std::string page = pageOf(testsupport::turnedNotesPdf());
  const std::vector<Div> divs = lineDivs(page);
  for (const TurnedNote &note : testsupport::turnedNotes()) {
    SCOPED_TRACE(note.text);
    const std::string first = note.text.substr(0, note.text.find(' '));
    std::vector<const Div *> holding;
    for (const Div &d : divs)
      if (d.text.find(first) != std::string::npos) holding.push_back(&d);
    ASSERT_EQ(holding.size(), 1u);
    const Div &d = *holding[0];
    EXPECT_EQ(d.text, note.text);
    const std::string turn = note.turn == 270 ? "-90deg" : std::to_string(note.turn) + "deg";
    EXPECT_NE(d.style.find(";transform:rotate(" + turn + ")"), std::string::npos) << d.style;
    // Laid out upright about the line's middle: as long as the line, as thick, turned about
    // the middle of that box.
    const bool quarter = note.turn != 180;
    const double length = quarter ? note.yMax - note.yMin : note.xMax - note.xMin;
    const double thickness = quarter ? note.xMax - note.xMin : note.yMax - note.yMin;
    const double originX = pointsOf(d.style, "transform-origin"), originY = pointsOf(d.style, "transform-origin", 1);
    EXPECT_NEAR(originX, length / 2, 0.5);
    EXPECT_NEAR(originY, thickness / 2, 0.5);
    // Along the line its middle is the box's; across, it is raised toward the line's top onto its
    // baseline: a browser sets the baseline its face's ascent and half its line gap below the
    // div's top, where Helvetica's box has 0.718 of the size.
    double ascent = 0, gap = 0;
    ASSERT_TRUE(FontMetrics::ascent("Helvetica", false, false, 9, ascent, gap));
    const double raised = ascent + gap / 2 - 0.718 * 9;
    EXPECT_NEAR(pointsOf(d.style, "left") + originX,
                (note.xMin + note.xMax) / 2 + (note.turn == 90 ? raised : note.turn == 270 ? -raised : 0), 0.5);
    EXPECT_NEAR(pointsOf(d.style, "top") + originY, (note.yMin + note.yMax) / 2 + (note.turn == 180 ? raised : 0), 0.5);
    // Set in Helvetica's own widths, the words need next to no spacing to keep their places.
    const std::string div = page.substr(d.begin, d.end - d.begin);
    const std::regex spacing("letter-spacing:(-?[0-9.]+)pt");
    for (std::sregex_iterator it(div.begin(), div.end(), spacing), end; it != end; ++it)
      EXPECT_LE(std::fabs(std::stod((*it)[1])), 0.03 * 9) << div;
  }
}

TEST(HtmlTurnedLines, UprightLinesAreWrittenAsWithoutThem) {
  const std::string with = pageOf(testsupport::turnedNotesPdf(true));
  const std::string without = pageOf(testsupport::turnedNotesPdf(false));
  ASSERT_EQ(lineDivs(without).size(), 20u);
  std::string rest = with;
  const std::vector<Div> divs = lineDivs(with);
  for (auto d = divs.rbegin(); d != divs.rend(); ++d)
    if (d->style.find("transform") != std::string::npos) rest.erase(d->begin, d->end - d->begin);
  EXPECT_EQ(rest, without);
}

}  // namespace
