// The regular grid of a detected table for the Office writers.
#include "OfficeTableGrid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ZQPdf.h"

namespace {

// Spans beyond this are taken as damaged records.
const int kMaxSpan = 4096;

struct Record {
  const ZQPdfTableCell *cell;
  int row0, row1, column0, column1; // inclusive, original numbering
  int sizeRow1;                      // last row its height describes
};

struct Extent {
  int first, last;
  double size;
};

bool usable(double v) { return std::isfinite(v) && v > 0; }

// Sizes of n tracks: single-track extents first, then what spanning extents
// leave over, then an even share of the total, then the mean of the others.
std::vector<double> trackSizes(int n, const std::vector<Extent> &extents, double total) {
  std::vector<double> size(n, 0);
  std::vector<bool> known(n, false);
  for (const Extent &e : extents) {
    if (e.first == e.last && !known[e.first] && usable(e.size)) {
      size[e.first] = e.size;
      known[e.first] = true;
    }
  }
  for (const Extent &e : extents) {
    if (e.first == e.last || !usable(e.size)) continue;
    double rest = e.size;
    int unknown = 0;
    for (int i = e.first; i <= e.last; ++i) {
      if (known[i]) rest -= size[i];
      else ++unknown;
    }
    if (unknown == 0 || !usable(rest)) continue;
    for (int i = e.first; i <= e.last; ++i) {
      if (known[i]) continue;
      size[i] = rest / unknown;
      known[i] = true;
    }
  }
  double sum = 0;
  int unknown = 0;
  for (int i = 0; i < n; ++i) {
    if (known[i]) sum += size[i];
    else ++unknown;
  }
  if (unknown == 0) return size;
  double share = usable(total) ? (total - sum) / unknown : 0;
  if (!usable(share)) share = n > unknown ? sum / (n - unknown) : 0;
  if (!usable(share)) share = 12;
  for (int i = 0; i < n; ++i)
    if (!known[i]) size[i] = share;
  return size;
}

// Consecutive numbers for the rows (or columns) that some record covers.
std::map<int, int> compact(const std::vector<Record> &records, bool rows) {
  std::set<int> covered;
  for (const Record &r : records) {
    const int first = rows ? r.row0 : r.column0, last = rows ? r.row1 : r.column1;
    for (int i = first; i <= last; ++i) covered.insert(i);
  }
  std::map<int, int> number;
  int n = 0;
  for (int i : covered) number[i] = ++n;
  return number;
}

// Whether two records are filled alike: both clear, or both in one colour.
bool filledAlike(const ZQPdfTableCell *a, const ZQPdfTableCell *b) {
  if (!a || !b) return a == b;
  return a->hasFill == b->hasFill && (!a->hasFill || a->fillColor == b->fillColor);
}

void addTexts(OfficeTableBlock &block, const std::vector<ZQPdfText *> &texts) {
  for (ZQPdfText *t : texts)
    if (t && std::find(block.texts.begin(), block.texts.end(), t) == block.texts.end()) block.texts.push_back(t);
}

// Drops the blocks folded away (no rows left) and numbers the rest in reading
// order, the owners and the records' blocks renumbered.
void sortBlocks(OfficeTableGrid &grid) {
  std::vector<int> order;
  for (size_t i = 0; i < grid.blocks.size(); ++i)
    if (grid.blocks[i].rowSpan > 0) order.push_back(static_cast<int>(i));
  std::sort(order.begin(), order.end(), [&grid](int a, int b) {
    const OfficeTableBlock &x = grid.blocks[a], &y = grid.blocks[b];
    return x.row != y.row ? x.row < y.row : x.column < y.column;
  });
  std::vector<int> renumber(grid.blocks.size(), -1);
  std::vector<OfficeTableBlock> kept;
  kept.reserve(order.size());
  for (int i : order) {
    renumber[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(grid.blocks[i]));
  }
  grid.blocks = std::move(kept);
  for (int &o : grid.owners)
    if (o >= 0) o = renumber[o];
  for (int &o : grid.recordBlocks)
    if (o >= 0) o = renumber[o];
}

}  // namespace

OfficeTableGrid makeOfficeTableGrid(const ZQPdfTable &table) {
  OfficeTableGrid grid;
  if (table.cells.empty()) return grid;

  int lastRowStart = 1, lastColumnStart = std::max(1, std::min(table.columnCount, kMaxSpan));
  for (const ZQPdfTableCell &cell : table.cells) {
    lastRowStart = std::max(lastRowStart, cell.row);
    lastColumnStart = std::max(lastColumnStart, cell.column);
  }
  std::vector<Record> records;
  records.reserve(table.cells.size());
  for (const ZQPdfTableCell &cell : table.cells) {
    Record r;
    r.cell = &cell;
    r.row0 = std::max(1, cell.row);
    r.column0 = std::max(1, cell.column);
    const int rowSpan = cell.mergeNext ? 1 : std::min(std::max(1, cell.rowSpan), kMaxSpan);
    const int columnSpan = std::min(std::max(1, cell.columnSpan), kMaxSpan);
    r.row1 = std::max(r.row0, std::min(r.row0 + rowSpan - 1, lastRowStart));
    r.column1 = std::max(r.column0, std::min(r.column0 + columnSpan - 1, std::max(lastColumnStart, r.column0)));
    // The first part of a split cell measures its own row only.
    r.sizeRow1 = cell.mergeFirst ? r.row0 : r.row1;
    records.push_back(r);
  }

  const std::map<int, int> rowNumber = compact(records, true), columnNumber = compact(records, false);
  grid.rows = static_cast<int>(rowNumber.size());
  grid.columns = static_cast<int>(columnNumber.size());
  grid.owners.assign(static_cast<size_t>(grid.rows) * grid.columns, -1);

  std::vector<Extent> widths, heights;
  for (const Record &r : records) {
    widths.push_back({columnNumber.at(r.column0) - 1, columnNumber.at(r.column1) - 1, r.cell->width});
    heights.push_back({rowNumber.at(r.row0) - 1, rowNumber.at(r.sizeRow1) - 1, r.cell->height});
  }
  grid.columnWidths = trackSizes(grid.columns, widths, table.width);
  grid.rowHeights = trackSizes(grid.rows, heights, table.height);

  auto ownerAt = [&grid](int row, int column) -> int & {
    return grid.owners[(row - 1) * grid.columns + (column - 1)];
  };
  for (const Record &r : records) {
    int top = rowNumber.at(r.row0), bottom = rowNumber.at(r.row1);
    int left = columnNumber.at(r.column0), right = columnNumber.at(r.column1);
    int target = -1;
    // Grow the area over every block it touches, folding those blocks into
    // the earliest of them, until it touches nothing new.
    for (;;) {
      std::set<int> touched;
      for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
          if (ownerAt(y, x) >= 0) touched.insert(ownerAt(y, x));
      if (target >= 0) touched.insert(target);
      if (touched.empty()) break;
      const int keep = *touched.begin();
      bool grew = false;
      for (int o : touched) {
        OfficeTableBlock &b = grid.blocks[o];
        const int bottomB = b.row + b.rowSpan - 1, rightB = b.column + b.columnSpan - 1;
        if (b.row < top || b.column < left || bottomB > bottom || rightB > right) grew = true;
        top = std::min(top, b.row);
        left = std::min(left, b.column);
        bottom = std::max(bottom, bottomB);
        right = std::max(right, rightB);
        if (o != keep) {
          OfficeTableBlock &into = grid.blocks[keep];
          addTexts(into, b.texts);
          into.sameFill = into.sameFill && b.sameFill && filledAlike(into.cell, b.cell);
          b.texts.clear();
          b.rowSpan = b.columnSpan = 0; // folded away
        }
      }
      target = keep;
      if (!grew) break;
    }
    if (target < 0) {
      target = static_cast<int>(grid.blocks.size());
      OfficeTableBlock block;
      block.cell = r.cell;
      grid.blocks.push_back(block);
    }
    OfficeTableBlock &b = grid.blocks[target];
    b.row = top;
    b.column = left;
    b.rowSpan = bottom - top + 1;
    b.columnSpan = right - left + 1;
    addTexts(b, r.cell->texts);
    b.sameFill = b.sameFill && filledAlike(b.cell, r.cell);
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) ownerAt(y, x) = target;
  }

  grid.recordBlocks.reserve(records.size());
  for (const Record &r : records)
    grid.recordBlocks.push_back(grid.owner(rowNumber.at(r.row0), columnNumber.at(r.column0)));
  sortBlocks(grid);
  return grid;
}

void joinCoveredRows(OfficeTableGrid &grid) {
  for (int row = grid.rows; row >= 2; --row) {
    bool covered = true;
    for (int column = 1; column <= grid.columns && covered; ++column) {
      const int o = grid.owner(row, column);
      covered = o >= 0 && grid.blocks[o].row < row;
    }
    if (!covered) continue;
    grid.rowHeights[row - 2] += grid.rowHeights[row - 1];
    grid.rowHeights.erase(grid.rowHeights.begin() + (row - 1));
    for (OfficeTableBlock &b : grid.blocks) {
      if (b.row > row) --b.row;
      else if (b.row + b.rowSpan > row) --b.rowSpan;
    }
    grid.owners.erase(grid.owners.begin() + static_cast<long>(row - 1) * grid.columns,
                      grid.owners.begin() + static_cast<long>(row) * grid.columns);
    --grid.rows;
  }
}

namespace {

// How far from a row's edges a rule must lie to part the row, points.
const double kMinRowPart = 3;
// The share of a block's width a rule must run along to part it.
const double kRuleShare = 0.75;

// The left and right of a block's columns on the page.
std::pair<double, double> blockColumns(const OfficeTableGrid &grid, const ZQPdfTable &table,
                                       const OfficeTableBlock &b) {
  double left = table.x;
  for (int c = 1; c < b.column && c <= grid.columns; ++c) left += grid.columnWidths[c - 1];
  double right = left;
  for (int c = b.column; c < b.column + b.columnSpan && c <= grid.columns; ++c) right += grid.columnWidths[c - 1];
  return {left, right};
}

// Whether the rule across at height y runs along most of the block's width.
bool ruleAlong(const OfficeTableGrid &grid, const ZQPdfTable &table, const ZQPdfTableRule &rule,
               const OfficeTableBlock &b) {
  const std::pair<double, double> side = blockColumns(grid, table, b);
  const double overlap = std::min(rule.x1, side.second) - std::max(rule.x0, side.first);
  return overlap >= kRuleShare * (side.second - side.first);
}

// Whether a rule across is the top or bottom of a box drawn inside the row:
// a rule upright stands at one of its ends and ends inside the row.
bool sideOfABox(const ZQPdfTable &table, const ZQPdfTableRule &rule, double top, double bottom) {
  const double y = (rule.y0 + rule.y1) / 2, reach = tableRuleReach(rule);
  for (const ZQPdfTableRule &side : table.rules) {
    if (side.y1 - side.y0 <= side.x1 - side.x0) continue;
    const double x = (side.x0 + side.x1) / 2;
    if (std::fabs(x - rule.x0) > reach && std::fabs(x - rule.x1) > reach) continue;
    if (side.y0 > y + reach || side.y1 < y - reach) continue;  // does not meet it
    if (side.y0 > top + kMinRowPart && side.y1 < bottom - kMinRowPart) return true;
  }
  return false;
}

}  // namespace

void splitRowsAtRules(OfficeTableGrid &grid, const ZQPdfTable &table) {
  bool split = false;
  double top = table.y;
  for (int row = 1; row <= grid.rows; ++row) {
    const double bottom = top + grid.rowHeights[row - 1];
    // The rules inside the row that run along a block over it; the highest
    // of them parts it, with the others at its height.
    std::vector<const ZQPdfTableRule *> parting;
    double cut = bottom;
    for (const ZQPdfTableRule &rule : table.rules) {
      const double y = (rule.y0 + rule.y1) / 2;
      if (rule.y1 - rule.y0 >= rule.x1 - rule.x0 || !(y > top + kMinRowPart && y < bottom - kMinRowPart) ||
          sideOfABox(table, rule, top, bottom))
        continue;
      for (const OfficeTableBlock &b : grid.blocks) {
        if (b.row <= row && row < b.row + b.rowSpan && ruleAlong(grid, table, rule, b)) {
          parting.push_back(&rule);
          cut = std::min(cut, y);
          break;
        }
      }
    }
    parting.erase(std::remove_if(parting.begin(), parting.end(),
                                 [cut](const ZQPdfTableRule *r) { return std::fabs((r->y0 + r->y1) / 2 - cut) > 1; }),
                  parting.end());
    if (parting.empty()) {
      top = bottom;
      continue;
    }
    // The part below the cut becomes the row after this one.
    grid.rowHeights[row - 1] = cut - top;
    grid.rowHeights.insert(grid.rowHeights.begin() + row, bottom - cut);
    const std::vector<int> owners(grid.owners.begin() + static_cast<long>(row - 1) * grid.columns,
                                  grid.owners.begin() + static_cast<long>(row) * grid.columns);
    grid.owners.insert(grid.owners.begin() + static_cast<long>(row) * grid.columns, owners.begin(), owners.end());
    ++grid.rows;
    const size_t count = grid.blocks.size();
    for (size_t i = 0; i < count; ++i) {
      OfficeTableBlock &b = grid.blocks[i];
      if (b.row > row) {
        ++b.row;
        continue;
      }
      if (b.row + b.rowSpan <= row) continue;
      bool along = false;
      for (const ZQPdfTableRule *rule : parting) along = along || ruleAlong(grid, table, *rule, b);
      if (!along) {
        ++b.rowSpan;
        continue;
      }
      // The rule parts the block: the rows down to the cut stay with it, those
      // after it go to a block of their own.
      OfficeTableBlock lower;
      lower.row = row + 1;
      lower.rowSpan = b.row + b.rowSpan - row;
      lower.column = b.column;
      lower.columnSpan = b.columnSpan;
      lower.cell = b.cell;
      lower.sameFill = b.sameFill;
      b.rowSpan = row - b.row + 1;
      std::vector<ZQPdfText *> upper;
      for (ZQPdfText *t : b.texts) {
        const double middle = (t->yMin + t->yMax) / 2;
        (std::isfinite(middle) && middle > cut ? lower.texts : upper).push_back(t);
      }
      b.texts = std::move(upper);
      const int number = static_cast<int>(grid.blocks.size());
      for (int y = lower.row; y < lower.row + lower.rowSpan && y <= grid.rows; ++y)
        for (int x = lower.column; x < lower.column + lower.columnSpan && x <= grid.columns; ++x)
          grid.owners[static_cast<size_t>(y - 1) * grid.columns + (x - 1)] = number;
      grid.blocks.push_back(std::move(lower));
    }
    split = true;
    top = cut;
  }
  if (split) sortBlocks(grid);
}

namespace {

// The narrowest column or row a line moved onto a rule may leave, points.
const double kMinTrack = 1;
// Rules this close across are at one place, points.
const double kSamePlace = 0.5;

// Places of rules along one grid line, each with the length of the cell
// sides along it.
struct RulePlace {
  double sum = 0, length = 0;  // side-length-weighted places, side length
  double at() const { return sum / length; }
};

// The middle line of a rule across its run.
double ruleMiddle(const ZQPdfTableRule &rule, bool across) {
  return across ? (rule.y0 + rule.y1) / 2 : (rule.x0 + rule.x1) / 2;
}

// Counts the side from (x0, y0) to (x1, y1) for the place of the rule the
// PDF draws along it, if any: the nearest rule within reach along half of it
// or more (of two rules a line apart, the one the side stands for), else the
// one tableRuleAlong finds from pieces.
void addSide(const ZQPdfTable &table, std::vector<RulePlace> &places, double x0, double y0, double x1, double y1) {
  const bool across = y0 == y1;
  const double at = across ? y0 : x0, from = across ? x0 : y0, to = across ? x1 : y1, length = to - from;
  if (!(length > 0)) return;
  const ZQPdfTableRule *rule = nullptr;
  double nearest = 0;
  for (const ZQPdfTableRule &r : table.rules) {
    if ((r.y1 - r.y0 < r.x1 - r.x0) != across) continue;
    const double off = std::fabs(ruleMiddle(r, across) - at);
    const double overlap = std::min(to, across ? r.x1 : r.y1) - std::max(from, across ? r.x0 : r.y0);
    if (off <= tableRuleReach(r) && overlap >= 0.5 * length && (!rule || off < nearest)) {
      rule = &r;
      nearest = off;
    }
  }
  if (!rule) rule = tableRuleAlong(table, x0, y0, x1, y1);
  if (!rule) return;
  const double middle = ruleMiddle(*rule, across);
  if (!std::isfinite(middle)) return;
  auto same = std::find_if(places.begin(), places.end(),
                           [middle](const RulePlace &p) { return std::fabs(p.at() - middle) <= kSamePlace; });
  if (same == places.end()) same = places.insert(places.end(), RulePlace());
  same->sum += middle * length;
  same->length += length;
}

// Moves each line onto the place along the most side length; a line that
// would leave a track under kMinTrack (or under its own size, for a narrower
// one) keeps its place, and so does the line beside it.
void moveLines(std::vector<double> &lines, const std::vector<std::vector<RulePlace>> &places) {
  std::vector<double> moved = lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const RulePlace *best = nullptr;
    for (const RulePlace &p : places[i])
      if (!best || p.length > best->length ||
          (p.length == best->length && std::fabs(p.at() - lines[i]) < std::fabs(best->at() - lines[i])))
        best = &p;
    if (best) moved[i] = best->at();
  }
  for (bool settled = false; !settled;) {
    settled = true;
    for (size_t i = 1; i < moved.size(); ++i) {
      if (moved[i] - moved[i - 1] >= std::min(kMinTrack, lines[i] - lines[i - 1])) continue;
      if (moved[i] == lines[i] && moved[i - 1] == lines[i - 1]) continue;
      moved[i] = lines[i];
      moved[i - 1] = lines[i - 1];
      settled = false;
    }
  }
  lines = std::move(moved);
}

}  // namespace

OfficeGridLines gridLinesOnRules(const OfficeTableGrid &grid, const ZQPdfTable &table) {
  OfficeGridLines out;
  out.xs.push_back(table.x);
  for (double w : grid.columnWidths) out.xs.push_back(out.xs.back() + w);
  out.ys.push_back(table.y);
  for (double h : grid.rowHeights) out.ys.push_back(out.ys.back() + h);
  if (table.rules.empty()) return out;
  std::vector<std::vector<RulePlace>> alongX(out.xs.size()), alongY(out.ys.size());
  const std::vector<double> &xs = out.xs, &ys = out.ys;
  for (const OfficeTableBlock &k : grid.blocks) {
    if (k.column < 1 || k.row < 1) continue;
    const size_t left = k.column - 1, right = left + k.columnSpan, top = k.row - 1, bottom = top + k.rowSpan;
    if (right >= xs.size() || bottom >= ys.size()) continue;
    addSide(table, alongY[top], xs[left], ys[top], xs[right], ys[top]);
    addSide(table, alongY[bottom], xs[left], ys[bottom], xs[right], ys[bottom]);
    addSide(table, alongX[left], xs[left], ys[top], xs[left], ys[bottom]);
    addSide(table, alongX[right], xs[right], ys[top], xs[right], ys[bottom]);
  }
  moveLines(out.xs, alongX);
  moveLines(out.ys, alongY);
  return out;
}

void layEdgesOnRules(OfficeTableGrid &grid, ZQPdfTable &table) {
  if (grid.columns <= 0 || grid.rows <= 0 || table.rules.empty()) return;
  const OfficeGridLines lines = gridLinesOnRules(grid, table);
  double width = 0, height = 0;
  for (size_t i = 0; i < grid.columnWidths.size(); ++i) {
    width += grid.columnWidths[i];
    grid.columnWidths[i] = lines.xs[i + 1] - lines.xs[i];
  }
  for (size_t i = 0; i < grid.rowHeights.size(); ++i) {
    height += grid.rowHeights[i];
    grid.rowHeights[i] = lines.ys[i + 1] - lines.ys[i];
  }
  table.width += (lines.xs.back() - lines.xs.front()) - width;
  table.height += (lines.ys.back() - lines.ys.front()) - height;
  table.x = lines.xs.front();
  table.y = lines.ys.front();
}
