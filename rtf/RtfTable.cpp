#include "RtfTable.h"

#include <algorithm>

std::string RtfCell::propertiesRtf(int shift) const {
  std::string out;
  if (mergeFirst) out += "\\clmgf";
  if (merge) out += "\\clmrg";
  if (vmergeFirst) out += "\\clvmgf";
  if (vmerge) out += "\\clvmrg";
  out += "\\clvertalt ";
  static const char *const kSides[4] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
  for (int side = kLeft; side <= kBottom; ++side) {
    const RtfBorder &b = borders[side];
    if (!b.drawn) continue;
    out += kSides[side];
    // A double border's width is that of each of its lines, a third of the whole.
    static const char *const kStyles[4] = {"\\brdrs", "\\brdrdot", "\\brdrdash", "\\brdrdb"};
    const int style = b.style >= RtfBorder::kSingle && b.style <= RtfBorder::kDouble ? b.style : RtfBorder::kSingle;
    const int width = style == RtfBorder::kDouble ? std::max(1, b.width / 3) : b.width;
    out += kStyles[style];
    out += "\\brdrw" + std::to_string(width);
    if (b.color >= 0) out += "\\brdrcf" + std::to_string(b.color);
    out += ' ';
  }
  out += textFlow == 1 ? "\\cltxbtlr" : textFlow == 2 ? "\\cltxtbrl" : "\\cltxlrtb";
  out += "\\clftsWidth" + std::to_string(widthType) + "\\clwWidth" +
         std::to_string(width) + "\\cellx" + std::to_string(addClamped(cellx, shift));
  out += " \n";
  return out;
}

std::string RtfCell::contentRtf(int emptyLine) const {
  // An empty cell's line is set exactly, one point high unless told: in the default
  // font it would make a row of small print taller than on the page. The parts of a
  // merged cell stay a point high, as their lines join the first part's.
  if (paragraphs.empty())
    return "\\pard\\plain\\intbl\\sl-" + std::to_string(merge || vmerge ? 20 : std::max(20, emptyLine)) +
           "\\slmult0\\fs2 \\cell\n";
  return toRtf() + "\\cell\n";
}

int RtfRow::addCell(bool vmergeFirst, bool vmerge, float cellx, int widthType, float width) {
  auto cell = std::make_unique<RtfCell>();
  cell->vmergeFirst = vmergeFirst;
  cell->vmerge = vmerge;
  cell->cellx = truncateToInt(cellx);
  cell->widthType = widthType;
  cell->width = truncateToInt(width);
  cells.push_back(std::move(cell));
  return static_cast<int>(cells.size());
}

RtfCell *RtfRow::lastCell() { return cells.empty() ? nullptr : cells.back().get(); }

bool RtfRow::holdsRightToLeftLines() const {
  for (const auto &cell : cells)
    for (const auto &paragraph : cell->paragraphs)
      if (paragraph->rightToLeftLine != 0) return true;
  return false;
}

int RtfRow::bottomBorder() const {
  int width = 0;
  for (const auto &cell : cells)
    if (cell->borders[RtfCell::kBottom].drawn) width = std::max(width, cell->borders[RtfCell::kBottom].width);
  return width;
}

std::string RtfRow::toRtf(bool inFlow, int left, bool last) const {
  // Cells without inner margins: the cell text keeps its place and width.
  std::string out = "\\pard\\plain \n\\trowd\\irow0\\irowband0\\trgaph0\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0"
                    "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
  // Its cells run from the left as their edges are given: LibreOffice lays a row holding
  // right-to-left lines out from the right otherwise, its columns mirrored.
  if (holdsRightToLeftLines()) out += "\\ltrrow";
  if (left != 0) out += "\\trleft" + std::to_string(left);
  // In the flow a row keeps the page's height exactly, or the text under the table
  // moves, and an empty cell fills it: LibreOffice splits a long table early where a
  // cell falls short of its row. It sets the last row's bottom border under the row:
  // half of it comes off the row, so that the border lies across the table's edge.
  const int rowHeight = inFlow && last ? std::max(20, height - bottomBorder() / 2) : height;
  if (height > 0) out += (inFlow ? "\\trrh-" : "\\trrh") + std::to_string(rowHeight);
  for (const auto &cell : cells) out += cell->propertiesRtf(left);
  for (const auto &cell : cells) out += cell->contentRtf(inFlow ? rowHeight : 0);
  out += "\\row";
  return out;
}

int RtfTable::addRow() {
  rows.push_back(std::make_unique<RtfRow>());
  return static_cast<int>(rows.size());
}

RtfRow *RtfTable::lastRow() { return rows.empty() ? nullptr : rows.back().get(); }

std::string RtfTable::toRtf() const {
  if (inFlow) {
    std::string out = "\n";
    for (const auto &row : rows) out += row->toRtf(true, left, &row == &rows.back());
    // What follows (shapes anchored in the next paragraph) is out of the table.
    return out + "\\pard\\plain\n";
  }
  // The box reaches a little past the table for the paragraph that follows it. A box
  // that would pass the page's bottom, LibreOffice moves up until it fits: such a box
  // ends at the page's bottom and keeps its height, its table in place.
  int boxBottom = addClamped(bottom, 300);
  const bool cut = pageBottom > top && boxBottom > pageBottom;
  if (cut) boxBottom = pageBottom;
  std::string out = "\n{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" +
                    std::to_string(top) + "\\shpright" +
                    std::to_string(addClamped(right, 100)) + "\\shpbottom" +
                    std::to_string(boxBottom) + "\n";
  out += "\\shpfhdr0\\shpbxpage\\shpbypage\n";
  out += "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz3\n";
  out += "{\\sp{\\sn shapeType}{\\sv 1}}\n"
         "{\\sp{\\sn lTxid}{\\sv 31832}}\n"
         "{\\sp{\\sn fFitShapeToText}{\\sv " + std::string(cut ? "0" : "1") + "}}\n"
         "{\\sp{\\sn fFilled}{\\sv 0}}\n"
         "{\\sp{\\sn fLine}{\\sv 0}}\n"
         "{\\sp{\\sn dxTextLeft}{\\sv 0}}\n"
         "{\\sp{\\sn dyTextTop}{\\sv 0}}\n"
         "{\\sp{\\sn dxTextRight}{\\sv 0}}\n"
         "{\\sp{\\sn dyTextBottom}{\\sv 0}}\n"
         "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n";
  out += "{\\shptxt\\pard\\li5\\sl240\\slmult1\\sb34\\f3\\fs21\\b0\\expnd0\\expndtw1"
         "\\charscalex100";
  for (const auto &row : rows) out += row->toRtf(false);
  out += "}}}\n";
  return out;
}
