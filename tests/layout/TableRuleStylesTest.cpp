// Dotted, dashed and double rules of hand-written pages, through the text pass and the
// graphics pass: drawn with a dash array, as rows of small filled pieces (one box per
// dot, or one path of a box per dash, as browsers print them), or as two thin lines.
// Each rule keeps its style in the table, and a row of pieces is one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TablePageSupport.h"

namespace {

using namespace tablepage;

// A row of filled boxes across at y, each len long and thick high, gap apart: one
// path each, or all subpaths of one path drawn as moves and lines.
std::string piecesAcross(double x0, double x1, double y, double len, double gap, double thick, bool onePath) {
  std::string s;
  for (double x = x0; x + len <= x1 + 0.01; x += len + gap) {
    if (onePath) {
      const double top = kPageHeight - y, bottom = kPageHeight - y - thick;
      s += num(x) + " " + num(top) + " m " + num(x + len) + " " + num(top) + " l " + num(x + len) + " " +
           num(bottom) + " l " + num(x) + " " + num(bottom) + " l\n";
    } else {
      s += fillBox(x, y, len, thick);
    }
  }
  return onePath ? s + "f\n" : s;
}

// The same upright at x.
std::string piecesUpright(double x, double y0, double y1, double len, double gap, double thick) {
  std::string s;
  for (double y = y0; y + len <= y1 + 0.01; y += len + gap) s += fillBox(x, y, thick, len);
  return s;
}

const char *styleName(int style) {
  switch (style) {
    case kSolidLine: return "solid";
    case kDottedLine: return "dotted";
    case kDashedLine: return "dashed";
    case kDoubleLine: return "double";
    default: return "?";
  }
}

struct Result {
  std::string tables;  // describeTables
  std::string across;  // the first table's rules across, top to bottom: "style@y ..."
  std::string upright; // its rules upright, left to right
  std::string lines;   // the page's straight paths: "style:segments ..."
  std::string dashes;  // their dash lengths, phase and cap: "[on off] phase cap ..."
};

Result run(const std::string &content) {
  testsupport::TempDir dir;
  testsupport::TestPage page;
  page.content = content;
  testsupport::writeFile(dir.file("in.pdf"), testsupport::buildPdf({page}));
  Result r;
  passPages(dir.file("in.pdf"), 1, [&r](int, const ZQPdfPage &model) {
    r.tables = describeTables(model);
    for (const ZQPdfTable &t : model.tables) {
      if (!t.isTable) continue;
      std::vector<ZQPdfTableRule> rules = t.rules;
      std::sort(rules.begin(), rules.end(), [](const ZQPdfTableRule &a, const ZQPdfTableRule &b) {
        return a.y0 + a.x0 < b.y0 + b.x0;
      });
      for (const ZQPdfTableRule &rule : rules) {
        const bool across = rule.x1 - rule.x0 >= rule.y1 - rule.y0;
        std::string &out = across ? r.across : r.upright;
        out += (out.empty() ? "" : " ") + std::string(styleName(rule.style)) + "@" +
               num(std::round(across ? rule.y0 : rule.x0));
      }
      break;
    }
    for (const ZQPdfGraphicPath &path : model.graphicPaths) {
      r.lines += (r.lines.empty() ? "" : " ") + std::string(styleName(path.lineStyle)) + ":" +
                 std::to_string(path.segments.size());
      std::string dash;
      for (double d : path.dash) dash += (dash.empty() ? "" : " ") + num(std::round(d * 100) / 100);
      r.dashes += (r.dashes.empty() ? "[" : " [") + dash + "] " + num(std::round(path.dashPhase * 100) / 100) + " " +
                  std::to_string(path.lineCap);
    }
  });
  return r;
}

const std::vector<double> kXs = {100, 250, 400}, kYs = {100, 130, 160, 190, 220};

// Solid outer rules, the three rules inside drawn as given.
std::string grid(const std::string &inside) {
  std::string s = "0 g\n" + hfill(100, 400.75, 100) + hfill(100, 400.75, 220);
  for (double x : kXs) s += vfill(x, 100, 220);
  return s + inside + words(kXs, kYs);
}

TEST(TableRuleStyles, EachRuleKeepsItsStyle) {
  struct Case {
    const char *name;
    std::string content;
    std::string across;
  };
  const std::string dash = "0.75 w 0 G [3 1] 0 d\n", dot = "0.75 w 0 G [0.5 1] 0 d\n";
  const Case cases[] = {
      {"dash arrays", grid(dot + strokeLine(100, 130, 400, 130) + "[3 1] 0 d\n" + strokeLine(100, 160, 400, 160) +
                           "[] 0 d\n" + strokeLine(100, 190, 400, 190)),
       "solid@100 dotted@130 dashed@160 solid@190 solid@220"},
      // A browser's: a box per dot, a path of boxes per dash (a stretch per cell).
      {"filled pieces", grid(piecesAcross(100, 400, 130, 0.75, 0.75, 0.75, false) +
                             piecesAcross(100, 250, 160, 2.25, 1.5, 0.75, true) +
                             piecesAcross(250, 400, 160, 2.25, 1.5, 0.75, true) + hfill(100, 400.75, 190)),
       "solid@100 dotted@130 dashed@160 solid@190 solid@220"},
      // Two thin lines with space between them, stroked or filled.
      {"double", grid("0.5 w 0 G\n" + strokeLine(100, 129.4, 400, 129.4) + strokeLine(100, 130.6, 400, 130.6) +
                      hfill(100, 400.75, 159) + hfill(100, 400.75, 160.5) + hfill(100, 400.75, 190)),
       "solid@100 double@130 double@160 solid@190 solid@220"},
  };
  for (const Case &c : cases) {
    const Result r = run(c.content);
    EXPECT_EQ(shape(r.tables), "4x2") << c.name << ": " << r.tables;
    EXPECT_EQ(r.across, c.across) << c.name;
    EXPECT_EQ(r.upright, "solid@100 solid@250 solid@400") << c.name;
    // The table draws its rules: no piece is left a path of the page.
    EXPECT_EQ(r.lines, "") << c.name;
  }
}

// A dashed box around a table, a browser's: pieces thicker one way, spread to end
// where the side ends, four dashes per row on each side (one box each).
TEST(TableRuleStyles, DashedBoxAroundATable) {
  const double gap = (300 - 40 * 4.5) / 39;
  std::string s = "0 g\n" + piecesAcross(100, 400, 100, 4.5, gap, 1.5, true) +
                  piecesAcross(100, 400, 158.5, 4.5, gap, 1.5, true);
  s += piecesUpright(100, 100, 130, 4.5, 4, 1.5) + piecesUpright(100, 130, 160, 4.5, 4, 1.5);
  s += piecesUpright(398.5, 100, 130, 4.5, 4, 1.5) + piecesUpright(398.5, 130, 160, 4.5, 4, 1.5);
  s += hfill(100, 400, 130) + vfill(250, 100, 160);
  const Result r = run(s + words(kXs, {100, 130, 160}));
  EXPECT_EQ(shape(r.tables), "2x2") << r.tables;
  EXPECT_EQ(r.across, "dashed@101 solid@130 dashed@159");
  EXPECT_EQ(r.upright, "dashed@101 solid@250 dashed@399");
  EXPECT_EQ(r.lines, "");
}

// Outside tables a row of pieces is one line of its style; rows too short or of too
// few pieces, and pieces that touch, stay as they are.
TEST(TableRuleStyles, RowsOfPiecesOutsideTables) {
  struct Case {
    const char *name;
    std::string content;
    std::string lines;
  };
  const Case cases[] = {
      {"dots", piecesAcross(100, 300, 300, 0.75, 0.75, 0.75, false), "dotted:1"},
      {"dashes", piecesAcross(100, 300, 300, 3, 2, 1, true), "dashed:1"},
      {"upright dashes", piecesUpright(100, 300, 400, 6, 3, 1.5), "dashed:1"},
      // Three dots, and a row of 7 points, are no rules.
      {"three dots", piecesAcross(100, 104, 300, 0.75, 0.75, 0.75, false), ""},
      {"short row", piecesAcross(100, 107, 300, 0.75, 0.75, 0.75, false), ""},
      // Pieces end to end draw one solid bar: each stays a line of its own.
      {"touching", piecesAcross(100, 130, 300, 6, 0, 1, false), "solid:1 solid:1 solid:1 solid:1 solid:1"},
      // A solid line drawn a cell at a time, with gaps only where rules cross it.
      {"gaps at crossings", piecesAcross(100, 200, 300, 11.9, 0.45, 0.5, false),
       "solid:1 solid:1 solid:1 solid:1 solid:1 solid:1 solid:1 solid:1"},
      // Far apart they are no row.
      {"far apart", piecesAcross(100, 300, 300, 3, 20, 1, true), ""},
  };
  for (const Case &c : cases) {
    const Result r = run("0 g\n" + c.content);
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

// A line keeps the PDF's dash lengths, phase and ends, in points on the page; a row of pieces
// is dashed as its pieces lie, from its first, with their mean length and spacing.
TEST(TableRuleStyles, LinesKeepTheirDashesAndEnds) {
  struct Case {
    const char *name;
    std::string content;
    std::string dashes;
  };
  std::string forty = "2 w [21";  // dashes of 2 on the mean, gaps of 1
  for (int i = 0; i < 39; ++i) forty += " 1";
  forty += "] 0 d 100 300 m 300 300 l 100 310 m 300 310 l S\n";
  const Case cases[] = {
      {"a dash array under a 0.1 matrix", "q 0.1 0 0 0.1 0 0 cm 20 w 1 J [80 30] 10 d 1000 5000 m 3000 5000 l S Q\n",
       "[8 3] 1 1"},
      {"square ends, no dashes", "2 w 2 J 100 300 m 300 300 l S\n", "[] 0 2"},
      {"an end the PDF cannot have", "2 w 7 J 100 300 m 300 300 l S\n", "[] 0 0"},
      // Every piece of the path keeps a copy: forty lengths are kept as their mean dash and gap.
      {"a dash array of forty lengths", forty, "[2 1] 0 0 [2 1] 0 0"},
      {"dots", piecesAcross(100, 300, 300, 0.75, 0.75, 0.75, false), "[0.75 0.75] 0 0"},
      {"dashes", piecesAcross(100, 300, 300, 3, 2, 1, true), "[3 2] 0 0"},
      {"upright dashes", piecesUpright(100, 300, 400, 6, 3, 1.5), "[6 3] 0 0"},
  };
  for (const Case &c : cases) {
    const Result r = run("0 g 0 G\n" + c.content);
    EXPECT_EQ(r.dashes, c.dashes) << c.name;
  }
}

}  // namespace
