// Word writer: text runs, text blocks, escaping and number formatting.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "NumberFormat.h"

// Text in RTF form: one space gives " ", anything else is braced and escaped
// character by character (stops at the first NUL).
std::string escapeRtfText(const std::wstring &text);
// UTF-8 bytes taken from a PDF (font names, link targets) written as RTF text:
// backslash and braces escaped, characters outside ASCII as "\u" values.
std::string escapeRtfUtf8(const std::string &utf8);
// A HYPERLINK field showing text; the target is escaped so that it stays
// inside the field instruction.
std::string rtfHyperlinkField(const std::wstring &text, const std::string &url, int color);

// The largest font size word processors take, half-points (1638 pt).
const int kMaxRtfFontSize = 3276;
// The largest spacing, raise and line height they take, twips (1584 pt).
const int kMaxRtfSpacingTwips = 31680;

// One run of text with one font, size, colour, weight and slant.
class RtfParagraph {
public:
  int font = 0;            // font number
  int size = 0;            // half-points; 0 or less writes the default \fs18, at most kMaxRtfFontSize
  int color = 0;           // colour index; 0 writes no \cf
  bool bold = false;
  bool italic = false;
  bool hidden = false;     // hidden text (\v): kept, but neither shown nor printed
  bool inTable = false;
  bool parAfter = false;     // ends its paragraph
  bool columnBefore = false; // column break before the run
  bool pardPlain = false;    // starts a paragraph
  bool blank = false;        // a blank line: the paragraph mark alone, text unused
  double lineSpacing = 0;    // cm; negative means exactly
  float indent = 0;          // cm
  float rightIndent = 0;     // cm
  float firstIndent = 0;     // cm, the first line's indent from indent
  int spaceBefore = 0;       // twips above the paragraph
  bool justified = false;    // spread over the line from indent to right indent, last line left
  bool distributed = false;  // spread over the line from indent to right indent, last line included
  std::vector<int> tabStops; // left tab stops of the paragraph, twips from its left edge
  bool tabBefore = false;     // a tab before the text: the run starts at the next tab stop
  bool fitted = false;       // set as wide as in the PDF: no kerning, its scaling and spacing
  int charScale = 100;       // character scaling, percent
  int charSpacing = 0;       // twips after each character
  int spaceScale = 100;      // scaling of the space that ends the text, percent
  int spaceSpacing = 0;      // twips after that space
  int raise = 0;             // half-points the text is raised above the line's baseline (below 0: lowered)
  std::string prefix;        // RTF written before the run, unchanged
  bool hyperlink = false;
  std::string url;           // hyperlink target (UTF-8)
  std::wstring text;
  // Nonzero for the words of a line read right to left, the same for all of
  // one line: the block writes them in reading order in a right-to-left paragraph.
  int rightToLeftLine = 0;
  bool leftToRightWord = false;  // of such a line, a word without right-to-left letters

  void setInTable(bool flag) { inTable = flag; }
  std::string toRtf() const;
};

// The flowing text of a page: an optional prefix and a list of runs.
class RtfTextBlock {
public:
  std::vector<std::unique_ptr<RtfParagraph>> paragraphs;
  std::string prefix;

  // Appends a run with these values; returns the number of runs.
  int addParagraph(const std::wstring &text, int font, int size, bool bold, bool italic,
                   int color, bool inTable, bool hyperlink);
  // The last run (owned by the block), or null.
  RtfParagraph *lastParagraph();
  // Replaces the prefix with a new-page section header (all values in cm).
  void setSectionHeader(float width, float height, float top, float bottom, float left,
                        float right);
  std::string toRtf() const;
};
