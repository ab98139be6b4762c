#include "WordTables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "RtfDocument.h"
#include "WordRuns.h"
#include "ZQPdf/ZQPdf.h"

static_assert(int{RtfBorder::kDotted} == int{kDottedLine} && int{RtfBorder::kDashed} == int{kDashedLine} &&
                  int{RtfBorder::kDouble} == int{kDoubleLine},
              "a border's style is its rule's");

namespace wordexport {

namespace {

// Widest single border RTF writes (twips).
const int kMaxBorderTwips = 75;
// Least share of its glyph box's height a line in a table cell is set at.
const double kShortestCellLine = 0.8;

// What the next text of a cell needs to know of the text written before it.
struct PreviousText {
  bool hasText = false; // its UTF-8 text has characters
  double yMax = 0;
  double baseline = 0;
  int layoutIndex = 0;

  void set(const ZQPdfText *t) {
    hasText = !t->text.empty();
    yMax = t->yMax;
    baseline = t->baseline;
    layoutIndex = t->layoutIndex;
  }
};

// A text that reaches past its cell's side into the next cell of its row (a head wider
// than the figures under it, a line running on over right-aligned amounts) wraps in its
// cell and grows the row. A side two cells of a row share, along which the PDF draws no
// rule, moves in that row into the gap between their texts where there is one: a row of
// a Word table has cell edges of its own. Cells merged over rows keep theirs.
void fitOpenEdges(ZQPdfTable &table) {
  const double kSameEdge = 0.5, kRoom = 1;
  std::map<int, std::vector<size_t>> rows;
  for (size_t i = 0; i < table.cells.size(); ++i) {
    const ZQPdfTableCell &c = table.cells[i];
    if (!std::isfinite(c.x0) || !std::isfinite(c.x1))
      return;
    rows[c.row].push_back(i);
  }
  for (auto &entry : rows) {
    std::vector<size_t> &row = entry.second;
    std::stable_sort(row.begin(), row.end(),
                     [&](size_t a, size_t b) { return table.cells[a].x0 < table.cells[b].x0; });
    for (size_t k = 0; k + 1 < row.size(); ++k) {
      ZQPdfTableCell &a = table.cells[row[k]], &b = table.cells[row[k + 1]];
      const double e = a.x1;
      if (std::fabs(b.x0 - e) > kSameEdge || a.mergeFirst || a.mergeNext || b.mergeFirst || b.mergeNext ||
          tableRuleAlong(table, e, std::min(a.y0, b.y0), e, std::max(a.y1, b.y1)))
        continue;
      double left = -HUGE_VAL, right = HUGE_VAL;  // where the texts of each side reach
      for (const ZQPdfText *t : a.texts)
        if (t)
          left = std::max(left, t->xMax);
      for (const ZQPdfText *t : b.texts)
        if (t)
          right = std::min(right, t->xMin);
      if ((left <= e - kRoom && right >= e + kRoom) || !(right - left >= 2 * kRoom))
        continue;  // nothing reaches across, or no gap to move to
      const double moved = std::isfinite(left) && std::isfinite(right) ? (left + right) / 2
                           : std::isfinite(left)                          ? left + kRoom
                                                                          : right - kRoom;
      if (moved <= a.x0 + kRoom || moved >= b.x1 - kRoom)
        continue;
      a.x1 = b.x0 = moved;
      a.width = a.x1 - a.x0;
      b.width = b.x1 - b.x0;
    }
  }
}

// The column edges of a table: the sides of its cells, points, left to right.
std::vector<double> columnEdges(const ZQPdfTable &table) {
  const double kSameEdge = 0.5;
  std::vector<double> xs;
  for (const ZQPdfTableCell &c : table.cells)
    for (double x : {c.x0, c.x1})
      if (std::isfinite(x))
        xs.push_back(x);
  std::sort(xs.begin(), xs.end());
  std::vector<double> edges;
  for (double x : xs)
    if (edges.empty() || x - edges.back() > kSameEdge)
      edges.push_back(x);
  return edges;
}

// The column edges a cell from left to right reaches over, each a point or more from
// the one before and from its sides: where its parts meet when it is merged across them.
std::vector<double> edgesInside(const std::vector<double> &edges, double left, double right) {
  const double kLeastPart = 1;
  std::vector<double> inside;
  for (double x : edges)
    if (x >= (inside.empty() ? left : inside.back()) + kLeastPart && x <= right - kLeastPart)
      inside.push_back(x);
  return inside;
}

// The middle of a list of values (the upper one of an even count).
double middleOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A table whose cells are boxes standing apart (every cell has its box) laid
// out as Word draws it: each box a cell of its own, its sides on the box's, and
// empty strips between the boxes and between them and the table's sides: a
// column between two columns of boxes and at either side, a row between two
// rows of boxes and at the top and the bottom (a cell across the table). The
// boxes of a column share its sides, those of a row its top and bottom (the
// middle of theirs). strips marks the strips' cells. No cells when the table is
// no such grid.
ZQPdfTable boxesApart(const ZQPdfTable &table, std::vector<char> &strips) {
  ZQPdfTable out = table;
  out.cells.clear();
  strips.clear();
  const int rows = table.rowCount, columns = table.columnCount;
  if (rows < 1 || columns < 1 || table.cells.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns))
    return out;
  std::vector<std::vector<double>> lefts(columns), rights(columns), tops(rows), bottoms(rows);
  std::vector<const ZQPdfTableCell *> at(table.cells.size(), nullptr);
  for (const ZQPdfTableCell &c : table.cells) {
    if (!(c.boxX1 > c.boxX0 && c.boxY1 > c.boxY0) || c.rowSpan != 1 || c.columnSpan != 1 || c.mergeFirst ||
        c.mergeNext || c.row < 1 || c.row > rows || c.column < 1 || c.column > columns ||
        at[static_cast<size_t>((c.row - 1) * columns + c.column - 1)])
      return out;
    at[static_cast<size_t>((c.row - 1) * columns + c.column - 1)] = &c;
    lefts[c.column - 1].push_back(c.boxX0);
    rights[c.column - 1].push_back(c.boxX1);
    tops[c.row - 1].push_back(c.boxY0);
    bottoms[c.row - 1].push_back(c.boxY1);
  }
  // Edges: the table's side, then each column's (row's) two sides, then the other side.
  std::vector<double> xs = {table.x}, ys = {table.y};
  for (int k = 0; k < columns; ++k) {
    xs.push_back(middleOf(lefts[k]));
    xs.push_back(middleOf(rights[k]));
  }
  for (int k = 0; k < rows; ++k) {
    ys.push_back(middleOf(tops[k]));
    ys.push_back(middleOf(bottoms[k]));
  }
  xs.push_back(table.x + table.width);
  ys.push_back(table.y + table.height);
  for (const std::vector<double> *edges : {&xs, &ys})
    for (size_t k = 0; k + 1 < edges->size(); ++k)
      if (!((*edges)[k + 1] > (*edges)[k]) || !std::isfinite((*edges)[k]))
        return out;
  auto add = [&](int row, int column, int span, double x0, double x1, double y0, double y1,
                 const ZQPdfTableCell *box) {
    ZQPdfTableCell cell = box ? *box : ZQPdfTableCell();
    cell.row = row;
    cell.column = column;
    cell.columnSpan = span;
    cell.x0 = x0;
    cell.x1 = x1;
    cell.y0 = y0;
    cell.y1 = y1;
    cell.width = x1 - x0;
    cell.height = y1 - y0;
    cell.boxX0 = cell.boxX1 = cell.boxY0 = cell.boxY1 = 0;
    out.cells.push_back(cell);
    strips.push_back(box ? 0 : 1);
  };
  const int across = 2 * columns + 1;
  for (int r = 0; r <= rows; ++r) {
    add(2 * r + 1, 1, across, xs.front(), xs.back(), ys[2 * r], ys[2 * r + 1], nullptr);
    if (r == rows)
      break;
    for (int c = 0; c < columns; ++c) {
      add(2 * r + 2, 2 * c + 1, 1, xs[2 * c], xs[2 * c + 1], ys[2 * r + 1], ys[2 * r + 2], nullptr);
      add(2 * r + 2, 2 * c + 2, 1, xs[2 * c + 1], xs[2 * c + 2], ys[2 * r + 1], ys[2 * r + 2],
          at[static_cast<size_t>(r * columns + c)]);
    }
    add(2 * r + 2, across, 1, xs[across - 1], xs[across], ys[2 * r + 1], ys[2 * r + 2], nullptr);
  }
  out.rowCount = 2 * rows + 1;
  out.columnCount = across;
  return out;
}

// Writes one table of the page into the document.
class TableWriter {
public:
  TableWriter(WordRuns &runs, bool inFlow) : runs_(runs), doc_(runs.document()), inFlow_(inFlow) {}

  // A text line that runs across cells (a row of figures read as one line)
  // would wrap inside its cell and overflow the table's frame: each word goes
  // to the cell of its row that holds its middle. The later parts of a cell
  // split at a grid line share its texts: only the first part writes them.
  // A text held by a cell spanning rows and by a cell of a lower row is
  // written once, in the cell that holds its baseline. A word below the first
  // part of a split cell whose lower part is left out has no cell to go to: it
  // goes to loose (with its text's colour), to be placed on the page by itself.
  static std::vector<std::vector<ZQPdfText>> textsByCell(const ZQPdfTable &table,
                                                         std::vector<std::pair<ZQPdfSubText, int>> &loose) {
    std::vector<std::vector<ZQPdfText>> out(table.cells.size());
    std::set<std::pair<const ZQPdfText *, size_t>> placed;
    const size_t none = table.cells.size();
    // True when the split cell own has a written part at this baseline.
    auto partHolds = [&](size_t own, double baseline) {
      const ZQPdfTableCell &c = table.cells[own];
      for (size_t k = own + 1; k < table.cells.size(); ++k) {
        const ZQPdfTableCell &d = table.cells[k];
        if (d.mergeNext && std::fabs(d.x0 - c.x0) < 1 && std::fabs(d.x1 - c.x1) < 1 && d.y0 <= baseline &&
            baseline <= d.y1)
          return !overlapsRow(table, k);
      }
      return false;
    };
    auto cellOf = [&](size_t own, const ZQPdfSubText &w, double baseline) {
      double mid = (w.xMin + w.xMax) / 2;
      const ZQPdfTableCell &c = table.cells[own];
      if (c.x0 <= mid && mid <= c.x1 && (!c.mergeFirst || baseline <= c.y1))
        return own;
      for (size_t k = 0; k < table.cells.size(); ++k) {
        const ZQPdfTableCell &d = table.cells[k];
        if (!d.mergeNext && d.x0 <= mid && mid < d.x1 && d.y0 <= baseline && baseline <= d.y1)
          return k;
      }
      if (c.mergeFirst && baseline > c.y1 && !partHolds(own, baseline))
        return none;
      return own;
    };
    for (size_t i = 0; i < table.cells.size(); ++i) {
      if (table.cells[i].mergeNext)
        continue;
      for (const ZQPdfText *ct : table.cells[i].texts) {
        if (!ct)
          continue;
        // A line read up or down stands in the row of its middle.
        const int turn = ct->lineTurn();
        const double at = turn == 90 || turn == 270 ? (ct->yMin + ct->yMax) / 2 : ct->baseline;
        size_t current = table.cells.size();
        for (size_t n = 0; n < ct->words.size(); ++n) {
          const ZQPdfSubText &w = ct->words[n];
          if (!placed.insert({ct, n}).second)
            continue;
          size_t k = cellOf(i, w, at);
          if (k == none) {
            loose.emplace_back(w, ct->color);
            current = none;
            continue;
          }
          if (k != current) {
            ZQPdfText piece = *ct;
            piece.words.clear();
            piece.text.clear();
            piece.wideText.clear();
            piece.xMin = w.xMin;
            out[k].push_back(piece);
            current = k;
          }
          ZQPdfText &piece = out[k].back();
          piece.words.push_back(w);
          piece.xMax = w.xMax;
          piece.text += w.text;
          piece.wideText += w.wideText;
        }
        if (ct->words.empty())
          out[i].push_back(*ct);
      }
    }
    for (std::vector<ZQPdfText> &texts : out)
      std::stable_sort(texts.begin(), texts.end(), compareTextsByPosition);
    return out;
  }

  // True when the later part of a split cell covers another cell of its row:
  // a row's cells must follow each other from left to right.
  static bool overlapsRow(const ZQPdfTable &table, size_t i) {
    const ZQPdfTableCell &c = table.cells[i];
    if (!c.mergeNext)
      return false;
    for (size_t k = 0; k < table.cells.size(); ++k) {
      const ZQPdfTableCell &d = table.cells[k];
      if (k != i && d.row == c.row && !d.mergeNext && d.x0 < c.x1 - 1 && c.x0 < d.x1 - 1)
        return true;
    }
    return false;
  }

  void addTable(const ZQPdfTable &detected) {
    std::vector<char> strips;
    const ZQPdfTable spaced = boxesApart(detected, strips);
    if (spaced.cells.empty())
      writeTable(detected, strips);
    else
      writeTable(spaced, strips);
  }

  // Writes the table; strips, when not empty, marks the cells that are strips
  // between boxes standing apart, drawn only along the table's sides.
  void writeTable(const ZQPdfTable &detected, const std::vector<char> &strips) {
    // A cell's text wraps where it is wider than its cell, and its row grows: open
    // column edges move to where the texts leave room.
    ZQPdfTable table = detected;
    fitOpenEdges(table);
    const std::vector<double> edges = columnEdges(detected);
    std::vector<std::pair<ZQPdfSubText, int>> loose;
    const std::vector<std::vector<ZQPdfText>> cellTexts = textsByCell(table, loose);
    for (const auto &word : loose)
      runs_.addWordFrame(word.first, word.second);
    int left = toTwips(table.x);
    doc_.addTable(left, toTwips(table.y), toTwips(table.x + table.width), toTwips(table.y + table.height));
    RtfTable *rtfTable = doc_.lastTable();
    rtfTable->inFlow = inFlow_;
    // Half a point inside the paper, as a picture reaching its bottom ends.
    if (const ZQPdfPage *page = runs_.page())
      rtfTable->pageBottom = toTwips(page->height - 0.5);
    int row = 0;
    std::vector<ZQPdfTableSide> drawn;
    // Top and bottom of each row's cells, in points.
    std::vector<std::pair<double, double>> rowSpans;
    double rowRight = table.x; // right edge of the row's last written cell
    for (size_t i = 0; i < table.cells.size(); ++i) {
      const ZQPdfTableCell &cell = table.cells[i];
      if (cell.row > row || !rtfTable->lastRow()) {
        rtfTable->addRow();
        rowSpans.emplace_back(cell.y0, cell.y1);
        row = std::max(row, cell.row);
      }
      if (overlapsRow(table, i))
        continue;
      rowSpans.back().first = std::min(rowSpans.back().first, cell.y0);
      rowSpans.back().second = std::max(rowSpans.back().second, cell.y1);
      RtfRow *rtfRow = rtfTable->lastRow();
      // A cell starts where the row's cell before it ends (the table's left edge for
      // the first): its texts are placed from there.
      ZQPdfTableCell placed = cell;
      placed.x0 = rtfRow->cells.empty() ? table.x : rowRight;
      rowRight = cell.x1;
      // A cell over several columns is merged across them: a part per column, each
      // ending at its column's edge, so that the row's cells keep the table's columns;
      // a strip across the table stays one cell.
      const bool strip = i < strips.size() && strips[i];
      RtfCell whole;
      setBorders(whole, table, placed.x0, cell.y0, cell.x1, cell.y1, drawn, strip);
      const ZQPdfTableCell &spanned = detected.cells[i];
      const std::vector<double> inner =
          strip ? std::vector<double>()
                : edgesInside(edges, std::max({placed.x0, cell.x0, spanned.x0}), std::min(cell.x1, spanned.x1));
      RtfCell *first = nullptr;
      double partLeft = cell.x0;
      for (size_t k = 0; k <= inner.size(); ++k) {
        const double partRight = k < inner.size() ? inner[k] : cell.x1;
        const float cellx = static_cast<float>(truncateToInt(partRight * 20 - left));
        const double width = inner.empty() ? cell.width : partRight - partLeft;
        rtfRow->addCell(cell.mergeFirst, cell.mergeNext, cellx, 3, static_cast<float>(width * 20));
        RtfCell &part = *rtfRow->lastCell();
        part.mergeFirst = !inner.empty() && k == 0;
        part.merge = k > 0;
        part.borders[RtfCell::kTop] = whole.borders[RtfCell::kTop];
        part.borders[RtfCell::kBottom] = whole.borders[RtfCell::kBottom];
        part.borders[RtfCell::kLeft] = k == 0 ? whole.borders[RtfCell::kLeft] : RtfBorder{false, 15, -1};
        part.borders[RtfCell::kRight] = k == inner.size() ? whole.borders[RtfCell::kRight] : RtfBorder{false, 15, -1};
        if (!first)
          first = &part;
        partLeft = partRight;
      }
      std::vector<const ZQPdfText *> own;
      for (const ZQPdfText &t : cellTexts[i])
        own.push_back(&t);
      if (const int turn = sidewaysTurn(own)) {
        // Lines read up or down are set upright in the cell's turned frame:
        // the cell's height is their width, its width their height.
        first->textFlow = turn == 270 ? 1 : 2;
        const double bottom = mergedBottom(table, i);
        ZQPdfTableCell frame = placed;
        frame.x0 = frame.y0 = 0;
        frame.x1 = bottom - placed.y0;
        frame.y1 = placed.x1 - placed.x0;
        frame.width = frame.x1;
        frame.height = frame.y1;
        frame.mergeFirst = false;
        std::vector<ZQPdfText> upright;
        for (const ZQPdfText &t : cellTexts[i])
          upright.push_back(t.uprightInBox(placed.x0, placed.y0, placed.x1, bottom));
        std::stable_sort(upright.begin(), upright.end(), compareTextsByPosition);
        addCellTexts(first, frame, upright, 0);
      } else {
        addCellTexts(first, placed, cellTexts[i], rowBorderWidth(table, cell.y0));
      }
    }
    addRulesOffTheGrid(table, drawn);
    // Each row is at least as tall as on the page, up to the next row's top:
    // rows sized by their text alone would drift up row after row. In the flow,
    // where a row keeps its height and the text under the table follows it, heights
    // are taken between rounded edges, so that what each loses does not add up.
    for (size_t r = 0; r < rowSpans.size(); ++r) {
      double bottom = r + 1 < rowSpans.size() ? rowSpans[r + 1].first : rowSpans[r].second;
      double height = bottom - rowSpans[r].first;
      if (height > 0)
        rtfTable->rows[r]->height =
            inFlow_ ? std::max(1, toTwipsRounded(bottom - table.y) - toTwipsRounded(rowSpans[r].first - table.y))
                    : toTwips(height);
    }
  }

  // The bottom of the cell at index i, over the later parts it is merged with.
  static double mergedBottom(const ZQPdfTable &table, size_t i) {
    const ZQPdfTableCell &c = table.cells[i];
    double bottom = c.y1;
    if (!c.mergeFirst)
      return bottom;
    for (size_t k = i + 1; k < table.cells.size(); ++k) {
      const ZQPdfTableCell &d = table.cells[k];
      if (d.mergeNext && std::fabs(d.x0 - c.x0) < 1 && std::fabs(d.x1 - c.x1) < 1 && std::fabs(d.y0 - bottom) < 1)
        bottom = d.y1;
    }
    return bottom;
  }

  // The width of the border a rule of the PDF is written as, twips.
  static int borderTwips(const ZQPdfTableRule &rule) { return std::clamp(toTwipsRounded(rule.width), 1, kMaxBorderTwips); }

  // A cell's sides are drawn where the PDF draws a rule along them, with its width
  // and colour; a side the PDF leaves open has no border. A strip between boxes
  // standing apart is drawn along the table's sides only. Drawn sides are added to drawn.
  void setBorders(RtfCell &cell, const ZQPdfTable &table, double x0, double y0, double x1, double y1,
                  std::vector<ZQPdfTableSide> &drawn, bool strip = false) {
    const double kOnSide = 0.5;
    const double sides[4][4] = {{x0, y0, x0, y1}, {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}};
    const double outer[4] = {table.x, table.y, table.x + table.width, table.y + table.height};
    for (int side = RtfCell::kLeft; side <= RtfCell::kBottom; ++side) {
      const double *s = sides[side];
      const double at = side == RtfCell::kLeft || side == RtfCell::kRight ? s[0] : s[1];
      const ZQPdfTableRule *rule =
          strip && !(std::fabs(at - outer[side]) <= kOnSide) ? nullptr : tableRuleAlong(table, s[0], s[1], s[2], s[3]);
      RtfBorder &border = cell.borders[side];
      border.drawn = rule != nullptr;
      if (!rule)
        continue;
      const bool across = side == RtfCell::kTop || side == RtfCell::kBottom;
      drawn.push_back(across ? ZQPdfTableSide{true, s[1], s[0], s[2]} : ZQPdfTableSide{false, s[0], s[1], s[3]});
      border.width = borderTwips(*rule);
      border.style = rule->style;
      const int color = rule->color & 0xFFFFFF;
      border.color = color == 0 ? -1 : runs_.colorNumber(color);
    }
  }

  // The room a cell text leaves in its cell's width once it has its end room.
  static double cellRoom(const ZQPdfText &ct, const ZQPdfTableCell &cell) {
    return (cell.x1 - cell.x0) - (ct.xMax - ct.xMin) - endRoom(ct.xMax - ct.xMin);
  }

  // A cell text's indent from the cell's left edge, kept small enough for the
  // text to end its room inside the cell (right-aligned figures otherwise wrap).
  static double cellIndent(const ZQPdfText &ct, const ZQPdfTableCell &cell) {
    return std::min(ct.xMin - cell.x0, std::max(cellRoom(ct, cell), 0.0));
  }

  // The right indent of the cell line that starts with texts[from] (the texts
  // after it on its baseline go on it), set from `indent`: less than none by
  // what the line lacks of its room when it is wider than that leaves (a
  // sheet's text running on past its column's side in the PDF), so that it
  // stays on one line reaching past the side as there; none otherwise, and
  // none for a line that does not start inside the cell (a cell detection
  // left narrower than its texts). The line reaches no further than the page's
  // right edge (pageRight).
  static double cellRightIndent(const std::vector<ZQPdfText> &texts, size_t from, const ZQPdfTableCell &cell,
                                double indent, double pageRight) {
    if (!(texts[from].xMin >= cell.x0 - 1 && texts[from].xMin < cell.x1))
      return 0;
    double end = texts[from].xMax;
    for (size_t k = from + 1; k < texts.size() && std::fabs(std::trunc(texts[k - 1].baseline - texts[k].baseline)) < 2;
         ++k)
      end = std::max(end, texts[k].xMax);
    const double width = end - texts[from].xMin;
    const double rightIndent = cell.x1 - (cell.x0 + indent + width + endRoom(width));
    return std::isfinite(rightIndent) ? std::min(0.0, std::max(rightIndent, cell.x1 - pageRight)) : 0.0;
  }

  // Stretches of the table's rules that no cell side draws are drawn as lines where
  // the PDF has them.
  void addRulesOffTheGrid(const ZQPdfTable &table, const std::vector<ZQPdfTableSide> &drawn) {
    for (const ZQPdfTableRule &r : tableRulesOffSides(table, drawn)) {
      doc_.addShape();
      RtfShape *shape = doc_.lastShape();
      shape->kind = 0;
      shape->lineWidth = r.width > 0 ? r.width : 0.5;
      shape->lineStyle = r.style;
      shape->red = r.color & 255;
      shape->green = (r.color >> 8) & 255;
      shape->blue = (r.color >> 16) & 255;
      RtfShapeSegment seg;
      seg.x0 = r.x0;
      seg.y0 = r.y0;
      seg.x1 = r.x1;
      seg.y1 = r.y1;
      seg.red = shape->red;
      seg.green = shape->green;
      seg.blue = shape->blue;
      shape->segments.push_back(seg);
    }
  }

  // The widest border drawn on the line a row starts at, points: the top sides of its
  // cells and the bottom sides of the cells above meet there, and the widest of them
  // takes its width from every cell of the row.
  static double rowBorderWidth(const ZQPdfTable &table, double y) {
    double width = 0;
    for (const ZQPdfTableRule &r : table.rules)
      if (r.x1 - r.x0 > r.y1 - r.y0 && std::fabs(r.y0 - y) <= tableRuleReach(r))
        width = std::max(width, borderTwips(r) / 20.0);
    return width;
  }

  void addCellTexts(RtfCell *rtfCell, const ZQPdfTableCell &cell, const std::vector<ZQPdfText> &texts,
                    double rowBorder) {
    PreviousText previous;
    bool firstText = true;
    double bottom = 0;
    RtfParagraph *lastRun = nullptr;
    RtfParagraph *lineFirst = nullptr; // first run of the paragraph being written
    // A cell of one row keeps its lines within the row: lines set tighter than
    // their glyph boxes would otherwise make the row taller than on the page,
    // and every row under it would move down. A line keeps most of its glyph
    // box's height though: set exactly, a shorter line cuts its glyphs off.
    // written is how far down the cell the lines so far reach.
    double written = cell.y0;
    // A row is as tall as the border over it and its cells' lines.
    const RtfBorder &top = rtfCell->borders[RtfCell::kTop];
    const double topBorder = std::max(rowBorder, top.drawn ? top.width / 20.0 : 0);
    // The least height the lines after each text take: an earlier line leaves them
    // that much of the row (the space over a cell's first line is what gives way).
    std::vector<double> laterLines(texts.size() + 1, 0);
    for (size_t i = texts.size(); i-- > 1;) {
      const bool newLine = std::fabs(std::trunc(texts[i - 1].baseline - texts[i].baseline)) >= 2;
      laterLines[i] = laterLines[i + 1] +
                      (newLine ? std::max(kMinLinePoints, kShortestCellLine * (texts[i].yMax - texts[i].yMin)) : 0);
    }
    size_t current = 0;  // the text being written
    auto fit = [&](double lineHeight, double glyphHeight) {
      if (cell.mergeFirst)
        return lineHeight;
      const double room = cell.y1 - topBorder - written - laterLines[current + 1];
      const double least = std::min(lineHeight, kShortestCellLine * glyphHeight);
      return std::max({kMinLinePoints, std::min(lineHeight, room), least});
    };
    // The words of the line being written and the index of their first run.
    std::vector<const ZQPdfSubText *> lineWords;
    size_t lineFrom = 0;
    auto fitLineRuns = [&]() {
      if (!lineWords.empty())
        fitRuns(rtfCell, lineFrom, lineWords, cell.x0, lineFirst, cell.x1);
      lineWords.clear();
    };
    for (; current < texts.size(); ++current) {
      const ZQPdfText *ct = &texts[current];
      double height = ct->yMax - ct->yMin;
      if (firstText) {
        // The cell's top border takes its width from the row before the text.
        double gap = std::max(0.0, ct->yMin - cell.y0 - topBorder);
        while (gap >= 20) {
          runs_.addBlank(rtfCell, -10 / kPointsPerCm, true);
          gap -= 10;
          written += 10;
        }
        float indent = std::max(0.0f, toCmF(cellIndent(*ct, cell)));
        const double lineHeight = fit(gap + height, height);
        written += lineHeight;
        float spacing = static_cast<float>(-lineHeight / kPointsPerCm);
        lineFrom = rtfCell->paragraphs.size();
        const double rightIndent = cellRightIndent(texts, current, cell, indent * kPointsPerCm, pageRight());
        if (RtfParagraph *first = runs_.addRuns(rtfCell, ct, spacing, true)) {
          first->pardPlain = true;
          first->indent = indent;
          first->rightIndent = toCmF(rightIndent);
          lineFirst = first;
        }
        bottom = ct->yMax;
        firstText = false;
      } else {
        double newBottom = ct->yMax;
        if (ct->layoutIndex == previous.layoutIndex) {
          newBottom = std::max(ct->yMax, bottom);
          bottom = previous.yMax;
        }
        if (std::fabs(std::trunc(previous.baseline - ct->baseline)) < 2) {
          double spacing = lastRun ? lastRun->lineSpacing : 0;
          if (RtfParagraph *first = runs_.addRuns(rtfCell, ct, spacing, true))
            first->pardPlain = false;
        } else {
          fitLineRuns();
          if (lastRun)
            lastRun->parAfter = true;
          const double gap = ct->yMin - bottom;
          double rest = runs_.addGap(rtfCell, gap, true);
          if (gap >= 0)
            written += gap - rest;
          float indent = toCmF(cellIndent(*ct, cell));
          double lineHeight = height + rest;
          // A line that starts above the one before ends adds only what reaches below
          // it: tightly set lines otherwise push the cell's later lines down.
          if (gap < 0)
            lineHeight = std::max(height + gap, kMinLinePoints);
          lineHeight = fit(lineHeight, height);
          written += lineHeight;
          double spacing = -lineHeight / kPointsPerCm;
          lineFrom = rtfCell->paragraphs.size();
          const double rightIndent = cellRightIndent(texts, current, cell, std::max(0.0f, indent) * kPointsPerCm, pageRight());
          if (RtfParagraph *first = runs_.addRuns(rtfCell, ct, spacing, true)) {
            first->pardPlain = true;
            if (indent > 0)
              first->indent = indent;
            first->rightIndent = toCmF(rightIndent);
            lineFirst = first;
          }
        }
        bottom = newBottom;
      }
      for (const ZQPdfSubText &w : ct->words)
        lineWords.push_back(&w);
      lastRun = rtfCell->lastParagraph();
      previous.set(ct);
    }
    fitLineRuns();
  }

private:
  double pageRight() const { return runs_.page() ? runs_.page()->width : HUGE_VAL; }

  WordRuns &runs_;
  RtfDocument &doc_;
  bool inFlow_;  // the table goes in the flow of the text, not in a box
};

}  // namespace

void addWordTable(WordRuns &runs, const ZQPdfTable &table, bool inFlow) { TableWriter(runs, inFlow).addTable(table); }

}  // namespace wordexport
