// Text line fragments of a page, their words and their link spans.
#pragma once
#include <string>
#include <vector>

// One word of a text line fragment; held by value in ZQPdfText::words.
class ZQPdfSubText {
public:
  ZQPdfSubText() = default;
  ZQPdfSubText(const ZQPdfSubText &) = default;
  ZQPdfSubText(ZQPdfSubText &&) noexcept = default;
  ZQPdfSubText &operator=(const ZQPdfSubText &) = default;
  ZQPdfSubText &operator=(ZQPdfSubText &&) noexcept = default;
  virtual ~ZQPdfSubText() = default;

  double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // bounding box, points
  std::wstring wideText;
  std::string text;     // UTF-8
  std::string fontName; // output font family
  double fontSize = 0;  // points
  // Where its glyphs stand across its reading direction on the page: y of a
  // word read left to right or right to left, x of one read up or down. 0 when
  // not known.
  double baseline = 0;
  int color = 0;        // r | g<<8 | b<<16
  bool bold = false;
  bool italic = false;
  bool fontBreakAfter = false; // ended at a font change: no space follows
  int linkIndex = -1;          // index into the page's links, -1 for none
  // Reading direction on the page: 0 left to right, 1 top to bottom,
  // 2 right to left (upside down), 3 bottom to top.
  int rotation = 0;
  // Its glyphs do not advance along that direction: against it (a mirrored
  // matrix, as flipped Type 3 fonts give) or more than 10 degrees off its axis
  // (text set at a slant). It does not read turned as its rotation says.
  bool offAxis = false;
  // Drawn in a render mode that paints nothing (3 or 7): kept as text, out of sight.
  bool hidden = false;
  // Where its glyphs start along its reading direction, and after them where
  // the last one ends: one more than its characters (x for a word read left
  // to right or right to left, y for one read up or down). Read by the link
  // pass, which then releases it; empty when not known.
  std::vector<double> edges;
};

// A stretch of a text line cut at link borders.
struct ZQPdfTextSpan {
  int isLink = 0;   // 1 inside a URI link
  std::wstring text;
  std::string url;  // UTF-8 URI when isLink is 1
};

// One text line fragment. Allocated one by one and owned by its page.
class ZQPdfText {
public:
  ZQPdfText() = default;
  // Copies every member, words and link spans included.
  ZQPdfText(const ZQPdfText &) = default;
  ZQPdfText(ZQPdfText &&) noexcept = default;
  // Copies every member except hasLinks and linkSpans, which the target keeps.
  ZQPdfText &operator=(const ZQPdfText &other);
  virtual ~ZQPdfText() = default;

  double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // bounding box, points
  int column = 0;         // character column in the physical text layout
  std::string text;       // UTF-8
  std::wstring wideText;
  std::vector<ZQPdfSubText> words;
  std::string fontName;   // output font family (of the first word)
  int fontSize = 0;       // points, truncated
  int color = 0;          // r | g<<8 | b<<16
  bool bold = false;
  bool italic = false;
  double baseline = 0;
  // Every word is hidden (ZQPdfSubText::hidden).
  bool hidden = false;

  // Set by the Word writer's column analysis.
  bool startsLayout = false;
  int columnIndex = 0;    // 0-based column within its layout
  int layoutIndex = 0;    // 1-based into ZQPdfPage::columnLayouts, 0 for none
  bool isFree = false;
  bool columnBreak = false;
  // Set by table detection.
  bool inTable = false;
  // Set by the Word writer's column analysis.
  bool blockStart = false;

  // Set by the hyperlink pass.
  bool hasLinks = false;
  std::vector<ZQPdfTextSpan> linkSpans;

  // The size in points of its first word, as the PDF sets it (fontSize holds
  // it truncated); fontSize when it has no words.
  double exactFontSize() const;

  // Degrees clockwise by which the line is turned from upright: 90 for words
  // read top to bottom, 180 upside down, 270 bottom to top. 0 for an upright
  // line, one without words, and one whose words are off their axis or differ
  // in direction.
  int lineTurn() const;
  // The baseline of its largest words, which a writer sets the whole line on:
  // a line that starts with a mark raised in a smaller size (a footnote's
  // number) has the mark's baseline for its own. Its baseline when it is
  // turned or those words carry none within their boxes and its own.
  double mainBaseline() const;
  // How far above its box's top the line must start for a reader that sets
  // its baseline `above` below the line's start to set it on mainBaseline():
  // none where that baseline is not within the box or `above` is not more
  // than nothing.
  double riseOntoBaseline(double above) const;
  // The line turned back upright about the middle of its box: its box, its
  // words' boxes and its baseline as they lie once it reads left to right, so
  // that the line's box turned by lineTurn() about its middle is where the
  // page has it. A copy of the line as it is when it is not turned.
  ZQPdfText uprightCopy() const;
  // The line read up or down (lineTurn() 270 or 90) upright in the frame of a
  // box turned with it, the box given on the page (left, top, right, bottom):
  // x along the line from the box's side it starts at (its bottom for a line
  // read upwards, its top for one read downwards), y across from the side its
  // glyphs' tops face. An upright copy when the line is not read so.
  ZQPdfText uprightInBox(double left, double top, double right, double bottom) const;
};

// The turn every one of the texts reads in when they all read upwards (270) or
// all downwards (90); 0 otherwise and for none. Null texts are passed over.
int sidewaysTurn(const std::vector<const ZQPdfText *> &texts);

// Position order of texts: baseline band (baseline truncated toward zero),
// then xMin. Texts equal in both are equivalent. A NaN baseline band or xMin
// sorts after every number, so the order stays a strict weak ordering.
bool compareTextsByPosition(const ZQPdfText &a, const ZQPdfText &b);

// How far a word's glyphs stand above a line's baseline `from` (points; less
// than none for a word set below it): a raised note mark, a subscript. None for
// a word read turned or at a slant, one whose baseline is unknown or outside its
// box, and one within kLevelSlack of the line's baseline.
const double kLevelSlack = 1.0;
double wordRise(const ZQPdfSubText &w, double from);

// The move on the page (x right, y down) that raises a line turned by `turn`
// degrees clockwise by `rise` toward its glyphs' tops, as its upright copy is
// raised by `rise` up the page.
void moveTowardTop(int turn, double rise, double &dx, double &dy);

// A letter of a right-to-left script (Hebrew, Arabic and their presentation forms).
bool isRightToLeftLetter(wchar_t c);
// A letter of a left-to-right script.
bool isLeftToRightLetter(wchar_t c);
// A digit (ASCII, Arabic-Indic or Eastern Arabic-Indic) or a letter of a
// left-to-right script.
bool isDigitOrLeftToRightLetter(wchar_t c);
// Whether a line reads right to left: more of its words' letters are of
// right-to-left scripts than of left-to-right ones.
bool readsRightToLeft(const ZQPdfText &text);
// Whether a line is set as a right-to-left paragraph: upright and read right
// to left. Every writer marks the same lines so.
bool isRightToLeftLine(const ZQPdfText &text);
// The same for texts set side by side on one line, their words taken together.
bool isRightToLeftLine(const std::vector<const ZQPdfText *> &texts);
// The order in which texts set side by side on a line read right to left are
// read, given them left to right: from the right end, texts without
// right-to-left letters beside one another kept in their order.
std::vector<size_t> rightToLeftOrder(const std::vector<const ZQPdfText *> &leftToRight);
// The texts of a line read right to left, given left to right, as they are
// written in that order: each in right-to-left reading order (rightToLeftText),
// and each run of texts without right-to-left letters embedded left to right,
// its first text opening the embedding and its last closing it, so that its
// numbers keep their order.
std::vector<std::wstring> rightToLeftTexts(const std::vector<const ZQPdfText *> &leftToRight);
// The characters of a word as drawn, left to right, in reading order: its
// right-to-left stretches turned, its numbers (with their signs and
// separators) and its left-to-right letters kept in their order, each such
// stretch holding a digit or a letter between U+202A and U+202C. A word without
// right-to-left letters is returned as it is.
std::wstring readingOrder(const std::wstring &drawn);
// A line's text as the text layer writes it (in reading order, embeddings
// marked U+202A, U+202B and U+202C) read as a right-to-left line: one
// right-to-left embedding, numbers and left-to-right words embedded in it. A
// text already so, or without right-to-left letters, is returned as it is; one
// written for a left-to-right page (right-to-left stretches embedded in it) is
// taken back to its drawn order and read again from its right end.
std::wstring rightToLeftText(const std::wstring &text);
