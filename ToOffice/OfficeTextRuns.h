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
  bool isLink = false;
  std::string url;  // UTF-8, when isLink
  double spacing = 0;  // points added after each character
};

// The font families that stand for symbols rather than letters.
bool isSymbolFamily(const std::string &family);

// The style of a line as a whole: its own family, weight, exact size and colour,
// with no text.
OfficeTextRun lineStyle(const ZQPdfText &text);

// The runs of a line: its characters cut where the style of its words (family,
// bold, italic, size, colour) or its link spans change. The characters between
// two words take the style of the word before; a word in a symbol family takes
// the line's own family. A line without words is one run in its own style.
// A line cut at links has the characters of its spans. Runs carry no empty
// text; a line without characters gives none.
std::vector<OfficeTextRun> officeTextRuns(const ZQPdfText &text);

// Sets a line's runs at the places its words have in the PDF: each run gets
// the spacing (points) added after each of its characters. The spacing is the
// room the PDF leaves beside the natural widths (FontMetrics); a run is cut
// where keeping every word within `tolerance` points of its place takes
// another spacing, so a face of other widths than the PDF's adds runs while
// a face of its widths keeps one. The spacing of letters stays within a tenth
// of the size below and 0.08 of it above nothing, that of spaces within a
// quarter of the size below and 50 times the size above; a character the face
// lacks counts as half an em. False, with the runs untouched, when a run's family has no metrics or
// the line has fewer than two characters.
bool fitRunsToLine(const ZQPdfText &text, std::vector<OfficeTextRun> &runs, double tolerance = 1.0);
