// Advance widths of the families the documents are written in, so that writers can fit a word to the
// width it has in the PDF. Widths come from the faces a reader on this machine sets the family in: the
// metric-compatible faces installed with the program (Liberation Serif, Sans and Mono for Times New
// Roman, Arial and Courier New), and for other families the face fontconfig matches.
#pragma once
#include <string>

class FontMetrics {
public:
  // Width in points of text set in the written family ("Times New Roman", "Arial", "Courier New", the
  // PDF names "Times", "Helvetica", "Courier" in any case, or any other family fontconfig matches a face
  // for) with the given style and size. A character the family's face lacks is measured in the face that
  // supplies it (unless otherFaces is false). False when no face has a character; width is then left
  // alone.
  static bool measure(const std::string &family, bool bold, bool italic, double size, const std::wstring &text,
                      double &width, bool otherFaces = true);
  // Whether the family is one of the standard ones, whose faces here set text as wide as the PDF's
  // standard fonts, and its faces were found.
  static bool hasMetrics(const std::string &family);
  // Whether a face was found and read for the family (not empty) in the style: the one a reader on
  // this machine sets it in.
  static bool hasFace(const std::string &family, bool bold, bool italic);
  // How far below the baseline a line of the family's face reaches, points at the size (the face's
  // horizontal header descender, which readers lay lines out with). False, depth left alone, when no
  // face was found or it gives none.
  static bool descent(const std::string &family, bool bold, bool italic, double size, double &depth);
  // How far above the baseline a line of the family's face reaches and the gap the face leaves
  // between lines, points at the size (the horizontal header's ascender and line gap). False, both
  // left alone, when no face was found or it gives no ascender.
  static bool ascent(const std::string &family, bool bold, bool italic, double size, double &height,
                     double &lineGap);

  // Folder the faces were read from ("" when none was found).
  static std::string fontFolder();
};
