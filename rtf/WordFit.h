// Word writer: the words of a line set as wide as they are in the PDF.
#pragma once
#include <string>
#include <vector>

// One word of a line: what is written and where the PDF has it; fitLine fills in how
// it is set.
struct FitWord {
  std::wstring text;  // the word, without its space
  std::string family; // written family, style and size (points)
  bool bold = false;
  bool italic = false;
  double size = 0;
  double xMin = 0, xMax = 0; // place on the PDF page, points
  bool spaceAfter = true;    // a space follows the word in the written text
  bool turned = false;       // the word reads up or down: its box's width is not its length

  bool measured = false;  // widths for the word and the space: its faces', or the PDF's
  bool pdfWidth = false;  // measured by its width in the PDF: no face here has all its characters
  int scale = 100;        // character scaling, percent
  int spacing = 0;        // twips after each character of the word
  int spaceScale = 100;   // scaling of the space that follows it, percent
  int spaceSpacing = 0;   // twips after that space
  bool gapAfter = false;  // the PDF leaves a gap after it that no space makes
  double start = 0;       // where the word starts as written, points on the PDF page
  double advance = 0;     // written width of the word and its spacing, points
  double space = 0;       // written width of its space as set, spacing included
  double excess = 0;      // how much wider Word sets the word and its space than LibreOffice
  double breakWidth = 0;  // written width up to the word's first place to break a line
  double hyphen = 0;      // written width of a hyphen that ends the word after a letter, points
};

// Widths are those LibreOffice sets, which scales a little narrower than Word: scalings
// are chosen where the two agree, and excess keeps what remains.
// Fits each word and the space after it to the distance from its start to the next
// word's start in the PDF, from the first word's start on: small differences by
// character spacing, larger ones by a modest scaling and spacing, a word far wider
// than its place by scaling it down as far as it takes; a space narrower than the
// font's by scaling it. A word with a character no face here has is measured by its
// width in the PDF. A word with nothing to show stays as it is, and the words after
// it are fitted from their own places. A gap wider than a few spaces (figures in
// columns, leaders, form fields) is left to a tab stop.
void fitLine(std::vector<FitWord> &words);

// Whether the PDF's gap between two words is more than a space makes: several of the
// font's spaces.
bool isTabGap(double gap, double spaceWidth);
