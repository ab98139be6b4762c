// A text line as runs of one style and one link each, and the character
// spacing that sets them at the width the line has in the PDF. Shared by the
// PowerPoint and HTML writers.
#pragma once
#include <string>
#include <vector>

class ZQPdfText;

struct OfficeTextRun {
  std::wstring text;
  std::string family;  // written font family
  bool bold = false;
  bool italic = false;
  double size = 0;  // points
  int color = 0;    // r | g<<8 | b<<16
  bool hidden = false;  // of words that paint nothing: written out of sight
  double rise = 0;      // points its baseline stands above the line's (wordRise)
  bool isLink = false;
  std::string url;  // UTF-8, when isLink
  double spacing = 0;  // points added after each character
};

// The font families that stand for symbols rather than letters.
bool isSymbolFamily(const std::string &family);

// The character a code of a symbol font stands for, where a reader without the
// font has no glyph for it: Symbol's codes U+F020-U+F0FE (its byte codes put
// in the private-use area) as their standard characters, and of Wingdings'
// codes the common bullet shapes. The code itself otherwise.
wchar_t symbolCharacter(const std::string &family, wchar_t code);

// The characters of a line as a reader shows them: its words in a symbol family
// with their codes as symbolCharacter gives them.
std::wstring shownCharacters(const ZQPdfText &text);

// Whether a line is written as a right-to-left paragraph (isRightToLeftLine),
// its text then put in right-to-left reading order (rightToLeftText). A line
// cut at links, whose spans keep their order, is one only when its text
// already reads so.
bool writeRightToLeft(ZQPdfText &line);

// The style of a line as a whole: its own family, weight, exact size, colour and
// visibility (hidden when all of it is), with no text.
OfficeTextRun lineStyle(const ZQPdfText &text);

// The runs of a line: its characters cut where the style of its words (family,
// bold, italic, size, colour, visibility, rise above the line's main baseline)
// or its link spans change. The characters between
// two words take the style of the word before; a word in a symbol family takes
// the line's own family and its characters as symbolCharacter gives them. A
// line without words is one run in its own style.
// A line cut at links has the characters of its spans. Runs carry no empty
// text; a line without characters gives none.
std::vector<OfficeTextRun> officeTextRuns(const ZQPdfText &text);

// The program that sets the runs, as far as fitting them goes.
enum class RunReader {
  // A browser: widths of the standard families' faces alone (another family is set in a face of
  // the browser's choosing), the spacing after every character.
  kBrowser,
  // LibreOffice's presentation text: a line in the standard families as for a browser; one in
  // another family in the widths of the face this machine sets it in (fontconfig's match), which
  // must hold its characters. A run's last character takes no spacing below none, and runs of
  // one style and spacing are one run.
  kLibreOffice,
};

// Sets a line's runs at the places its words have in the PDF: each run gets
// the spacing (points) added after each of its characters. The spacing is the
// room the PDF leaves beside the natural widths (FontMetrics); a run is cut
// where keeping every word within `tolerance` points of its place takes
// another spacing, so a face of other widths than the PDF's adds runs while
// a face of its widths keeps one. The spacing of letters stays within a tenth
// of the size below and 0.08 of it above nothing, that of spaces within a
// quarter of the size below and 50 times the size above (for LibreOffice in
// another family, which gives none below nothing to a space between letters of
// another spacing, that of letters below nothing); a character a standard
// family's face lacks counts as half an em. False, with the runs untouched,
// when a run's family has no widths for the reader or the line has fewer than
// two characters. Embedding marks take no room. A line set right to left (its
// runs as writeRightToLeft gives its text) keeps its words' places from its
// right end, a run of left-to-right words by its right end.
bool fitRunsToLine(const ZQPdfText &text, std::vector<OfficeTextRun> &runs, double tolerance = 1.0,
                   RunReader reader = RunReader::kBrowser, bool rightToLeft = false);

// Whether every run is in one of the standard families (FontMetrics::hasMetrics).
bool inStandardFamilies(const std::vector<OfficeTextRun> &runs);

// Where the reader ends runs set one after another from 0, points: each
// character at its face's width (an em where no face has it) and its run's
// spacing as the reader gives it (a line in the standard families as a
// browser does).
double runsWidth(const std::vector<OfficeTextRun> &runs, RunReader reader);
