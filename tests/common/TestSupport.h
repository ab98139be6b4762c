// Shared helpers of the test programs.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PdfBuilder.h"
#include "ZQPdf/ZQPdfTable.h"

namespace testsupport {

// A path under ../shared/corpus/.
std::string corpusPath(const std::string &relative);
// A path under tests/ (fixtures live next to their tests).
std::string testPath(const std::string &relative);
// The resource folder copied beside the build.
std::string resourceDir();
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &data);

// The full path of a program found on PATH; empty when there is none.
std::string findProgram(const std::string &name);
// Success when every program is on PATH; otherwise a failure naming the missing ones. Tests that start
// a program the set-up installs assert this first, so that a missing one fails rather than skips.
testing::AssertionResult installed(std::initializer_list<std::string> programs);
// Success when LibreOffice is installed with the module that opens the document kind: "writer",
// "calc" or "impress" (each is a package of its own; soffice may be there without it).
testing::AssertionResult officeInstalled(const std::string &module);

// One page of a PDF written by buildPdf.
struct TestPage {
  std::string content;        // the content stream
  double width = 612, height = 792;
  std::string extra;          // more page-dictionary entries, e.g. "/Rotate 90 /Annots [5 0 R]"
  std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
};

// A complete PDF file with a correct cross-reference table. Objects 1 and 2 are the catalog and
// the page tree; pages and their contents follow from object 3 on (page i: 3 + 2i, contents
// 4 + 2i). extraObjects are appended after them, numbered on from there, each given as its
// body ("<< ... >>"); firstExtraObject() tells the number of the first.
std::string buildPdf(const std::vector<TestPage> &pages, const std::vector<std::string> &extraObjects = {});
inline int firstExtraObject(size_t pageCount) { return 3 + 2 * static_cast<int>(pageCount); }

// A page drawing content with /F1, a Helvetica whose ToUnicode gives codes the text of
// `entries` ("<61> <05D0>" each), and /F2, a plain Courier.
std::string mappedFontPdf(const std::string &content, const std::vector<std::string> &entries);
// The same with /F1 giving the codes a-j the Hebrew letters alef to yod.
std::string hebrewPdf(const std::string &content);

// A page of justified prose whose fonts map the space glyph's code to another character in
// ToUnicode: a block whose font maps it to a tab, and under it two columns whose fonts map it
// to a no-break space (left) and a form feed (right), the latter's words at least 1.5 pt
// further apart than the glyph's width. Helvetica, widths given.
std::string spaceGlyphPdf();

// A line of turnedNotesPdf set turned on its page: its box, points from the page's top left.
struct TurnedNote {
  std::string text;
  int turn;  // degrees clockwise from upright
  double xMin, yMin, xMax, yMax;
};
// The notes of turnedNotesPdf: one reading up the left margin (270), one down the right
// margin (90), one upside down under the prose (180).
std::vector<TurnedNote> turnedNotes();
// An upright letter page of twenty lines of prose in Helvetica 11 from x 90, and, withNotes,
// the turnedNotes() in Helvetica 9.
std::string turnedNotesPdf(bool withNotes = true);

// A rule of a hand-built table from (x0, y0) to (x1, y1), points, of a width and colour (r | g<<8 | b<<16).
inline ZQPdfTableRule tableRule(double x0, double y0, double x1, double y1, double width = 0.75, int color = 0) {
  ZQPdfTableRule r;
  r.x0 = x0;
  r.y0 = y0;
  r.x1 = x1;
  r.y1 = y1;
  r.width = width;
  r.color = color;
  return r;
}

// Tables as documents draw them: rules as thin filled bars, texts in Helvetica.
enum class TableForm {
  PageHigh,     // two pages, each filled from top to foot by a ruled table of 54 rows, every other row shaded
  UnequalRows,  // a ruled table whose rows hold one, two or three lines, under a title
  ThreeRules,   // a table ruled only over and under its head and at its foot, a note under it
  SmallText,    // a ruled table of 40 rows of 7-point text in rows 9 points high, every other row shaded
  // a ruled table whose head is filled grey cell by cell and whose rows are filled by value
  // (four columns, a head and four rows: the first column's cell over rows 2 and 3 is one;
  // rows 2 and 5 green, row 3 salmon, row 4 white)
  ShadedByValue,
  GroupedHeads, // a table whose head has two years each over two columns, ruled between its columns
  // a letter page cropped by 30 points at the sides and 40 at the top and foot, a title at the
  // crop's top and a ruled table of five rows whose foot lies two points above the crop's foot
  CroppedNearFoot,
};
std::string tablePagesPdf(TableForm form);

// The standard output of a command run by the shell; empty when it cannot start.
std::string capture(const std::string &command);

// A word of a PDF page and the top-left corner of its box, points from the page's top-left,
// and its far corner.
struct BoxWord {
  std::string text;
  double x, y;
  double xMax = 0, yMax = 0;
};
// Words of each page as pdftotext -bbox gives them, in the page as displayed (its crop box).
std::vector<std::vector<BoxWord>> pageWords(const std::string &pdf);
// pageWords of an uncropped PDF with each word's box brought onto its baseline across its line:
// y and yMax of a word read left to right or right to left, x and xMax of one read up or down,
// are where its characters' origins lie (pdfminer's reading). Unlike a box's edges, the baseline
// does not move with the ascent of the face a reader sets the word in. A word without a character
// found in its box keeps its box.
std::vector<std::vector<BoxWord>> pageBaselineWords(const std::string &pdf);
// Where a word set turned by `turn` degrees clockwise starts along its line, and where its
// glyphs' tops stand: the corner that moves least when a reader's face has other heights than
// the PDF's.
std::pair<double, double> startAndTop(const BoxWord &word, int turn);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

}  // namespace testsupport
