// Word writer: a table in the flow of the text or inside a floating text box.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "RtfText.h"

// One side of a cell's border: a line of a width, colour and style, or none.
struct RtfBorder {
  enum Style { kSingle = 0, kDotted = 1, kDashed = 2, kDouble = 3 };
  bool drawn = true;
  int width = 15;  // twips, as drawn (a double line's two lines and the space between them)
  int color = -1;  // colour table number; -1 leaves the reader's (black)
  int style = kSingle;
};

// A cell is a text block with its merge flags, geometry (twips) and borders. A
// cell merged across columns is written as one part per column: the first
// (mergeFirst) holds its text, the later ones (merge) are empty.
class RtfCell : public RtfTextBlock {
public:
  enum Side { kLeft, kTop, kRight, kBottom };

  bool mergeFirst = false; // across
  bool merge = false;
  bool vmergeFirst = false; // down
  bool vmerge = false;
  int cellx = 0;     // right edge, twips from the table's left edge
  int width = 0;     // preferred width in widthType units
  int widthType = 0; // 3: twips
  RtfBorder borders[4]; // left, top, right, bottom
  // How its lines run: 0 left to right, 1 bottom to top, 2 top to bottom.
  int textFlow = 0;

  // shift: twips added to the right edge (a table in the flow measures from the margin).
  std::string propertiesRtf(int shift = 0) const;
  // emptyLine: twips of the line an empty cell holds; one point at least.
  std::string contentRtf(int emptyLine = 0) const;
};

class RtfRow {
public:
  std::vector<std::unique_ptr<RtfCell>> cells;
  int height = 0; // least height in twips, borders included; 0 leaves it to the contents

  // cellx and width are truncated toward zero; returns the number of cells.
  int addCell(bool vmergeFirst, bool vmerge, float cellx, int widthType, float width);
  RtfCell *lastCell();
  // The widest bottom border of its cells, twips.
  int bottomBorder() const;
  // Whether a line of its cells is written right to left.
  bool holdsRightToLeftLines() const;
  // inFlow: the row is written in the flow of the text, not in a box; left: twips
  // from the margin of such a row, which its cells' edges include; last: the table's
  // last row.
  std::string toRtf(bool inFlow = false, int left = 0, bool last = false) const;
};

class RtfTable {
public:
  RtfTable() = default;
  RtfTable(int left, int top, int right, int bottom)
      : left(left), top(top), right(right), bottom(bottom) {}

  std::vector<std::unique_ptr<RtfRow>> rows;
  int left = 0;   // twips from the page's left edge
  int top = 0;    // twips from the page's top edge
  int right = 0;
  int bottom = 0;
  // Twips from the page's top edge the box must end above; 0 for none.
  int pageBottom = 0;
  // Written in the flow of the text, between its paragraphs, not in a box.
  bool inFlow = false;

  // Appends an empty row; returns the number of rows.
  int addRow();
  RtfRow *lastRow();
  std::string toRtf() const;
};
