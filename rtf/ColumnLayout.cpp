/*
 * Splits a page's flow texts into blocks of vertically touching lines, finds each block's columns
 * from right edges that cut through no line, and either widens the last column layout with them or
 * opens a new one. analyzePageColumns runs the Analysis steps in a fixed order: block finding
 * labels texts and marks misfits free, moveFreeTexts sends those to frameTexts, and reorder
 * replaces the rest with copies sorted by layout and column. The last two steps read that order to
 * mark column breaks, left margins and raised first lines. From one block to the next, Analysis
 * carries only the previous block's records and column count.
 */
#include "ColumnLayout.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <unordered_set>
#include <vector>

#include "ZQPdf/ZQPdf.h"

namespace {

// The largest block: collection stops once a block holds more than this.
const size_t kBlockLimit = 60;

// The bounds of one text in a block; belongs finds the text again by xMin and yMin alone.
struct BlockRecord {
  double xMin, xMax, yMin, yMax;
};

// Columns found for one block, left to right; only the first count entries are set.
struct ColumnSet {
  int count = 0;
  double left[kZQPdfMaxColumns] = {};
  double right[kZQPdfMaxColumns] = {};
};

bool inRange(double v, double left, double right) { return left <= v && v <= right; }

// Narrow texts (vertical writing) and lines read turned (up, down or upside
// down) are written as frames. 0/0 is not narrow.
bool isFrameText(const ZQPdfText *t) {
  // A zero height with some width gives infinity, which is not narrow either.
  double ratio = (t->xMax - t->xMin) / (t->yMax - t->yMin);
  return ratio < 0.5 || t->lineTurn() != 0;
}

// Matches by the top-left corner only, so any text at exactly that corner counts as the record's.
bool belongs(const ZQPdfText *t, const BlockRecord &r) { return t->xMin == r.xMin && t->yMin == r.yMin; }

// First text from position `from` on that belongs to the record, or null.
ZQPdfText *textOfRecord(const std::vector<ZQPdfText *> &texts, size_t from, const BlockRecord &r) {
  for (size_t j = from; j < texts.size(); ++j)
    if (belongs(texts[j], r))
      return texts[j];
  return nullptr;
}

// First column of the set whose range holds the text's xMin or xMax; -1 if none.
int findColumn(const double *left, const double *right, int count, const ZQPdfText *t) {
  for (int c = 0; c < count; ++c)
    if (inRange(t->xMin, left[c], right[c]) || inRange(t->xMax, left[c], right[c]))
      return c;
  return -1;
}

// Columns of a block: every distinct right edge that cuts through no record
// closes a column holding the records not yet taken that end at or before it.
// The last column a layout can hold takes every remaining record.
ColumnSet formColumns(const std::vector<BlockRecord> &records, const std::set<double> &rightEdges) {
  ColumnSet n;
  std::vector<bool> taken(records.size(), false);
  // The largest edge lets the last allowed column take every remaining record; with no edges the
  // loop does not run and no column is formed.
  double largest = rightEdges.empty() ? 0 : *rightEdges.rbegin();
  // Example: records spanning 0–100, 10–90 and 120–200 give edges 90, 100 and 200; 90 lies inside
  // 0–100 and is skipped, 100 closes column 0 as 0–100 with the first two records, and 200 closes
  // column 1 as 120–200.
  for (double x : rightEdges) {
    bool inside = false;
    for (const BlockRecord &r : records)
      if (r.xMin < x && x < r.xMax) {
        inside = true;
        break;
      }
    if (inside)
      continue;
    // When this column fills the last slot of the arrays it reaches the largest edge and the loop
    // stops after it, so count never passes kZQPdfMaxColumns.
    bool last = n.count == kZQPdfMaxColumns - 1;
    double edge = last ? largest : x;
    bool any = false;
    double left = 0;
    for (size_t r = 0; r < records.size(); ++r) {
      // Records taken by an earlier, narrower column are skipped, so each record lands in at most
      // one column.
      if (taken[r] || !(records[r].xMax <= edge))
        continue;
      if (!any || records[r].xMin < left)
        left = records[r].xMin;
      any = true;
      taken[r] = true;
    }
    n.left[n.count] = left;
    n.right[n.count] = edge;
    ++n.count;
    if (last)
      break;
  }
  return n;
}

// Whether a block's columns can extend the last layout: each new column must end before the old
// next one starts, each old column before the new next one, and each column pair must overlap;
// with one column only the overlap is tested. The caller tests it only when the block has as many
// columns as the previous block.
bool continuesLayout(const ColumnSet &n, const ZQPdfColumnLayout &l) {
  int k = n.count;
  if (k >= 2) {
    for (int j = 1; j <= k - 1 && j < l.columnCount; ++j)
      if (!(n.right[j - 1] < l.columnLeft[j]))
        return false;
    for (int i = 0; i <= k - 2; ++i)
      if (!(l.columnRight[i] < n.left[i + 1]))
        return false;
  }
  for (int i = 0; i < k; ++i)
    if (!(l.columnLeft[i] <= n.right[i] && n.left[i] <= l.columnRight[i]))
      return false;
  return true;
}

// Texts a table cell points at belong to the table; they must not be copied
// or deleted with the flow texts.
void setTableTextsAside(ZQPdfPage *page) {
  std::unordered_set<ZQPdfText *> inCells;
  for (const ZQPdfTable &table : page->tables)
    for (const ZQPdfTableCell &cell : table.cells)
      inCells.insert(cell.texts.begin(), cell.texts.end());
  if (inCells.empty())
    return;
  // Texts already in tableTexts are not appended again; the flow keeps its order.
  std::unordered_set<ZQPdfText *> already(page->tableTexts.begin(), page->tableTexts.end());
  std::vector<ZQPdfText *> flow;
  for (ZQPdfText *t : page->texts) {
    if (inCells.count(t)) {
      if (!already.count(t))
        page->tableTexts.push_back(t);
    } else {
      flow.push_back(t);
    }
  }
  page->texts.swap(flow);
}

// texts is a reference to page->texts, so the swaps in moveFreeTexts and reorder replace the
// page's own list.
struct Analysis {
  ZQPdfPage *page;
  std::vector<ZQPdfText *> &texts;
  // The previous block's records: findBlocks skips the texts that belong to them, which keeps a
  // block's later texts from opening blocks of their own.
  std::vector<BlockRecord> prevRecords;
  int prevCount = 0;
  bool hasPrev = false;

  explicit Analysis(ZQPdfPage *p) : page(p), texts(p->texts) {}

  // A lone text opens a one-column layout of its own bounds and becomes the previous block, so a
  // following block of one column may continue it.
  void singleRecordBlock(ZQPdfText *t, const BlockRecord &r) {
    ++page->columnLayoutCount;
    t->startsLayout = true;
    t->blockStart = true;
    t->columnIndex = 0;
    t->layoutIndex = page->columnLayoutCount;
    page->columnLeft[0] = t->xMin;
    page->columnRight[0] = t->xMax;
    ZQPdfColumnLayout layout;
    layout.columnCount = 1;
    layout.columnLeft[0] = t->xMin;
    layout.columnRight[0] = t->xMax;
    page->columnLayouts.push_back(layout);
    prevRecords.assign(1, r);
    prevCount = 1;
    hasPrev = true;
  }

  // Each text of the block takes the column it falls in, among the new columns or the first
  // n.count of the last layout, and that column's range is widened to cover both; a text found in
  // neither is marked free.
  void continueLayout(size_t i, const std::vector<BlockRecord> &records, const ColumnSet &n) {
    ZQPdfColumnLayout &l = page->columnLayouts.back();
    for (const BlockRecord &r : records) {
      ZQPdfText *t = textOfRecord(texts, i, r);
      if (!t)
        continue;
      int lastCol = findColumn(l.columnLeft, l.columnRight, n.count, t);
      int newCol = findColumn(n.left, n.right, n.count, t);
      int column;
      double left, right;
      // Example: an old column of 100–200 and a new one of 110–220 become 100–220, on the layout
      // and on the page.
      if (lastCol >= 0 && newCol >= 0) {
        column = newCol;
        left = std::min(n.left[newCol], l.columnLeft[lastCol]);
        right = std::max(n.right[newCol], l.columnRight[lastCol]);
      } else if (lastCol >= 0) {
        column = lastCol;
        left = l.columnLeft[lastCol];
        right = l.columnRight[lastCol];
      } else if (newCol >= 0) {
        column = newCol;
        left = n.left[newCol];
        right = n.right[newCol];
      } else {
        t->isFree = true;
        continue;
      }
      t->columnIndex = column;
      t->layoutIndex = page->columnLayoutCount;
      page->columnLeft[column] = left;
      page->columnRight[column] = right;
      l.columnLeft[column] = left;
      l.columnRight[column] = right;
    }
  }

  // The layout is pushed only when the first text fits a column, so a block whose texts all miss
  // adds none; columns that hold no text are left as the layout was constructed.
  void startLayout(size_t i, const std::vector<BlockRecord> &records, const ColumnSet &n) {
    bool created = false;
    for (const BlockRecord &r : records) {
      ZQPdfText *t = textOfRecord(texts, i, r);
      if (!t)
        continue;
      int b = findColumn(n.left, n.right, n.count, t);
      if (b < 0) {
        t->isFree = true;
        continue;
      }
      page->columnLeft[b] = n.left[b];
      page->columnRight[b] = n.right[b];
      t->startsLayout = true;
      if (!created) {
        ++page->columnLayoutCount;
        ZQPdfColumnLayout layout;
        layout.columnCount = n.count;
        page->columnLayouts.push_back(layout);
        created = true;
      }
      t->columnIndex = b;
      t->layoutIndex = page->columnLayoutCount;
      ZQPdfColumnLayout &l = page->columnLayouts.back();
      l.columnLeft[b] = n.left[b];
      l.columnRight[b] = n.right[b];
    }
  }

  // textOfRecord searches from the block's first text at i, so each record is looked up among the
  // texts from there on.
  void multiRecordBlock(size_t i, std::vector<BlockRecord> &records, const std::set<double> &rightEdges) {
    std::stable_sort(records.begin(), records.end(),
                     [](const BlockRecord &a, const BlockRecord &b) { return a.xMin < b.xMin; });
    for (const BlockRecord &r : records)
      if (ZQPdfText *t = textOfRecord(texts, i, r))
        t->blockStart = true;
    ColumnSet n = formColumns(records, rightEdges);
    // The block continues the last layout only when its column count matches the previous block's
    // and the columns line up; otherwise it opens a new layout.
    bool continues = hasPrev && n.count == prevCount && !page->columnLayouts.empty() &&
                     continuesLayout(n, page->columnLayouts.back());
    if (continues)
      continueLayout(i, records, n);
    else
      startLayout(i, records, n);
    prevRecords = records;
    prevCount = n.count;
    hasPrev = true;
  }

  bool inPreviousBlock(const ZQPdfText *t) const {
    for (const BlockRecord &r : prevRecords)
      if (belongs(t, r))
        return true;
    return false;
  }

  // A text touches the block when its top or bottom lies within the vertical span of any record
  // taken so far.
  static bool touches(const std::vector<BlockRecord> &records, const ZQPdfText *t) {
    for (const BlockRecord &r : records)
      if (inRange(t->yMin, r.yMin, r.yMax) || inRange(t->yMax, r.yMin, r.yMax))
        return true;
    return false;
  }

  void findBlocks() {
    for (size_t i = 0; i < texts.size(); ++i) {
      ZQPdfText *first = texts[i];
      if (inPreviousBlock(first))
        continue;
      if (isFrameText(first)) {
        first->isFree = true;
        continue;
      }
      std::vector<BlockRecord> records;
      std::set<double> rightEdges;
      auto take = [&](const ZQPdfText *t) {
        records.push_back({t->xMin, t->xMax, t->yMin, t->yMax});
        rightEdges.insert(t->xMax);
      };
      take(first);
      // Frame texts are marked free and stepped over without ending the block; the first text that
      // touches no record ends it.
      for (size_t j = i + 1; j < texts.size(); ++j) {
        ZQPdfText *t = texts[j];
        if (isFrameText(t)) {
          t->isFree = true;
          continue;
        }
        if (!touches(records, t))
          break;
        take(t);
        // The check follows take, so a block can hold kBlockLimit + 1 records.
        if (records.size() > kBlockLimit)
          break;
      }
      if (records.size() == 1)
        singleRecordBlock(first, records[0]);
      else
        multiRecordBlock(i, records, rightEdges);
    }
  }

  void moveFreeTexts() {
    std::vector<ZQPdfText *> flow;
    flow.reserve(texts.size());
    // Free texts are appended to frameTexts from the last to the first.
    for (size_t j = texts.size(); j-- > 0;)
      if (texts[j]->isFree)
        page->frameTexts.push_back(texts[j]);
    for (ZQPdfText *t : texts)
      if (!t->isFree)
        flow.push_back(t);
    texts.swap(flow);
  }

  // The column of its layout in which the text is written: its own column
  // when that range holds it, else the first range that does; -1 for none.
  int placement(const ZQPdfText *t) const {
    // layoutIndex counts from 1; 0 or a value past the list gives no column.
    if (t->layoutIndex < 1 || t->layoutIndex > static_cast<int>(page->columnLayouts.size()))
      return -1;
    const ZQPdfColumnLayout &l = page->columnLayouts[t->layoutIndex - 1];
    int own = t->columnIndex;
    if (own >= 0 && own < l.columnCount &&
        (inRange(t->xMin, l.columnLeft[own], l.columnRight[own]) ||
         inRange(t->xMax, l.columnLeft[own], l.columnRight[own])))
      return own;
    return findColumn(l.columnLeft, l.columnRight, std::min(l.columnCount, int(kZQPdfMaxColumns)), t);
  }

  // Copies the texts layout by layout, column by column; each text is written
  // once, and texts that fit no column are kept as free texts.
  void reorder() {
    // Placements are computed before anything is moved, indexed like texts.
    std::vector<int> column(texts.size());
    for (size_t j = 0; j < texts.size(); ++j)
      column[j] = placement(texts[j]);
    // Layout by layout, column by column, each group in its current order.
    std::vector<size_t> placed;
    for (size_t j = 0; j < texts.size(); ++j)
      if (column[j] >= 0)
        placed.push_back(j);
    std::stable_sort(placed.begin(), placed.end(), [&](size_t a, size_t b) {
      if (texts[a]->layoutIndex != texts[b]->layoutIndex)
        return texts[a]->layoutIndex < texts[b]->layoutIndex;
      return column[a] < column[b];
    });
    std::vector<ZQPdfText *> ordered;
    ordered.reserve(placed.size());
    for (size_t j : placed) {
      // Each placed text is replaced by a fresh copy carrying its placement as columnIndex; the
      // original is deleted below, while unplaced originals pass to frameTexts as they are.
      ZQPdfText *copy = new ZQPdfText();
      *copy = *texts[j];
      copy->columnIndex = column[j];
      ordered.push_back(copy);
    }
    for (size_t j = 0; j < texts.size(); ++j) {
      if (column[j] < 0) {
        texts[j]->isFree = true;
        page->frameTexts.push_back(texts[j]);
      } else {
        delete texts[j];
      }
    }
    // After the swap every flow text has a valid layoutIndex and a column below its layout's
    // count, which the next two steps rely on.
    texts.swap(ordered);
  }

  // A text opens a column break when its layout has two or more columns and its column number is
  // above the previous text's, even across layouts; minLeft is reset at each layout's first text
  // and lowered by the rest.
  void markBreaksAndMargins() {
    int prevColumn = 0;
    int prevLayout = 0;
    for (ZQPdfText *t : texts) {
      ZQPdfColumnLayout &l = page->columnLayouts[t->layoutIndex - 1];
      if (l.columnCount >= 2 && t->columnIndex > prevColumn)
        t->columnBreak = true;
      if (t->layoutIndex == prevLayout)
        l.minLeft = std::min(l.minLeft, t->xMin);
      else
        l.minLeft = t->xMin;
      prevColumn = t->columnIndex;
      prevLayout = t->layoutIndex;
    }
  }

  // The first line of a layout reaches up to the top of its highest column.
  void raiseFirstLines() {
    struct Top {
      bool any = false;
      double yMin = 0;
      ZQPdfText *firstOfColumn0 = nullptr;
    };
    std::vector<Top> tops(page->columnLayouts.size());
    std::vector<std::vector<bool>> seen(page->columnLayouts.size());
    for (size_t li = 0; li < seen.size(); ++li)
      seen[li].assign(std::max(page->columnLayouts[li].columnCount, 0), false);
    for (ZQPdfText *t : texts) {
      size_t li = static_cast<size_t>(t->layoutIndex - 1);
      int c = t->columnIndex;
      if (c < 0 || c >= static_cast<int>(seen[li].size()) || seen[li][c])
        continue;
      seen[li][c] = true;
      Top &top = tops[li];
      if (!top.any || t->yMin < top.yMin)
        top.yMin = t->yMin;
      top.any = true;
      if (c == 0)
        top.firstOfColumn0 = t;
    }
    for (Top &top : tops)
      if (top.firstOfColumn0)
        top.firstOfColumn0->yMin = top.yMin;
  }
};

}  // namespace

void analyzePageColumns(ZQPdfPage *page) {
  if (!page)
    return;
  // Table texts go aside first, so they take no part in blocks and are neither copied nor deleted
  // by reorder.
  setTableTextsAside(page);
  // A null entry carries no text; dropping it keeps the steps below simple.
  page->texts.erase(std::remove(page->texts.begin(), page->texts.end(), nullptr), page->texts.end());
  Analysis analysis(page);
  // Order matters: reorder needs the labels and the free texts gone, and the last two steps index
  // layouts by the labels reorder checked.
  analysis.findBlocks();
  analysis.moveFreeTexts();
  analysis.reorder();
  analysis.markBreaksAndMargins();
  analysis.raiseFirstLines();
}
