// Advance widths of the families the documents are written in, so that writers can fit a word to the
// width it has in the PDF. Widths come from the metric-compatible faces installed with the program
// (Liberation Serif, Sans and Mono for Times New Roman, Arial and Courier New).
#pragma once
#include <string>

class FontMetrics {
public:
  // Width in points of text set in the written family ("Times New Roman", "Arial", "Courier New" and the
  // PDF names "Times", "Helvetica", "Courier", in any case) with the given style and size. False when the
  // family has no metrics here or a character has no glyph in the face; width is then left alone.
  static bool measure(const std::string &family, bool bold, bool italic, double size, const std::wstring &text,
                      double &width);
  // Whether the family is measured and its faces were found.
  static bool hasMetrics(const std::string &family);

  // Folder the faces were read from ("" when none was found).
  static std::string fontFolder();
};
