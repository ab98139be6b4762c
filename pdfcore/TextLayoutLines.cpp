// Words into blocks and lines, spaces between words, column numbers and the
// reading order of a page.
#include <algorithm>
#include <cmath>

#include "TextLayout.h"
#include "TextLayoutUtil.h"

namespace pdfcore {

namespace {

// Widens a box by another; a box with min > max is empty.
void widenBox(double &xMin, double &xMax, double &yMin, double &yMax, const TextLayoutWord &w) {
  // A box that is still empty takes the word's box as it stands; taking min and max against the
  // empty box's own values would keep those values instead of the word's.
  if (xMin > xMax) {
    xMin = w.xMin;
    xMax = w.xMax;
    yMin = w.yMin;
    yMax = w.yMax;
    return;
  }
  xMin = std::min(xMin, w.xMin);
  xMax = std::max(xMax, w.xMax);
  yMin = std::min(yMin, w.yMin);
  yMax = std::max(yMax, w.yMax);
}

// Callers compare lengths first, so this only decides between words with the same number of
// characters.
bool sameText(const TextLayoutWord &a, const TextLayoutWord &b) {
  return a.text == b.text;
}

// The first non-empty bucket, or one of the three after it whose first word
// lies earlier along the primary axis (so a superscript does not start).
// Returns false for an empty pool.
bool startBucket(TextLayoutWordPool &pool, int *index) {
  // Buckets from minIndex to maxIndex are scanned in order; the first non-empty one is the default
  // start.
  int s = pool.minIndex;
  while (s <= pool.maxIndex && pool.bucket(s).empty()) ++s;
  if (s > pool.maxIndex) return false;
  int best = s;
  // At most three further buckets are weighed. For example, with s = 5 and maxIndex = 6, only
  // bucket 6 is compared. A front word with compareAlong < 0 lies earlier in reading order and
  // takes over as the start.
  for (int i = s + 1; i <= s + 3 && i <= pool.maxIndex; ++i) {
    auto &b = pool.bucket(i);
    if (!b.empty() && b.front()->compareAlong(*pool.bucket(best).front()) < 0) best = i;
  }
  *index = best;
  return true;
}

// Rotations 0 and 2 run along x, and rotations 1 and 3 run along y. primaryMax below follows the
// same rule.
double primaryMin(const TextLayoutWord &w, int rotation) {
  return (rotation == 0 || rotation == 2) ? w.xMin : w.yMin;
}
double primaryMax(const TextLayoutWord &w, int rotation) {
  return (rotation == 0 || rotation == 2) ? w.xMax : w.yMax;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

TextLayoutLine::TextLayoutLine(TextLayoutBlock *blk, int rot, double base)
    : block(blk), rotation(rot), baseline(base) {}

// The box is widened before the move, because the unique_ptr is empty once it has been moved into
// words.
void TextLayoutLine::appendWord(std::unique_ptr<TextLayoutWord> word) {
  widenBox(xMin, xMax, yMin, yMax, *word);
  words.push_back(std::move(word));
}

// This is the distance from this line's end to the other line's start in reading direction, and it
// is negative where they overlap. Rotations 2 and 3 read toward smaller coordinates, so their
// terms are swapped.
double TextLayoutLine::gapTo(const TextLayoutLine &other) const {
  switch (rotation) {
    case 0: return other.xMin - xMax;
    case 1: return other.yMin - yMax;
    case 2: return xMin - other.xMax;
    default: return yMin - other.yMax;
  }
}

// For rotations 2 and 3 a line starts at its max edge, so a larger max means an earlier start and
// the subtraction is reversed.
int TextLayoutLine::compareAlong(const TextLayoutLine &other) const {
  switch (rotation) {
    case 0: return layoutSign(xMin - other.xMin);
    case 1: return layoutSign(yMin - other.yMin);
    case 2: return layoutSign(other.xMax - xMax);
    default: return layoutSign(other.yMax - yMax);
  }
}

// For rotations 0 and 3 a smaller baseline compares first; for rotations 1 and 2 the order is
// reversed.
int TextLayoutLine::compareAcross(const TextLayoutLine &other) const {
  if (rotation == 0 || rotation == 3) return layoutSign(baseline - other.baseline);
  return layoutSign(other.baseline - baseline);
}

// Lines sort by baseline, and lines that share a baseline sort by their start along the line.
int TextLayoutLine::compareRows(const TextLayoutLine &other) const {
  const int c = compareAcross(other);
  return c != 0 ? c : compareAlong(other);
}

// This is the reverse priority of compareRows: start along the line first, baseline only on a tie.
int TextLayoutLine::compareColumns(const TextLayoutLine &other) const {
  const int c = compareAlong(other);
  return c != 0 ? c : compareAcross(other);
}

// The word-gap threshold is set first. Next, words are merged or marked with spaces. Then text,
// edges and converted columns are rebuilt for the whole line.
void TextLayoutLine::joinWords(const TextLayoutEncoder *map) {
  if (words.size() >= 2) {
    const double f = words[0]->fontSize;
    double space;
    // If either of the first two words has more than one character, the threshold is 3% of the
    // first word's font size. For example, a 10-point font gives 0.3.
    if (words[0]->length() > 1 || words[1]->length() > 1) {
      space = 0.03 * f;
    } else {
      // m is the smallest gap among the leading single-character words. It drops to 0 at the first
      // longer word, and the loop stops once m is not positive. For example, with f = 10 and gaps
      // 1.0, 0.8 and 1.2, m is 0.8 and space is 1.04, so only the 1.2 gap gets a space.
      double m = words[0]->gapTo(*words[1]);
      for (size_t i = 1; i + 1 < words.size() && m > 0; ++i) {
        if (words[i + 1]->length() > 1) m = 0;
        m = std::min(m, words[i]->gapTo(*words[i + 1]));
      }
      space = (m <= 0) ? 0.03 * f : 1.3 * m;
    }
    size_t i = 0;
    while (i + 1 < words.size()) {
      TextLayoutWord &w0 = *words[i];
      TextLayoutWord &w1 = *words[i + 1];
      // A space the document draws between single characters is kept as
      // long as it leaves a gap (letter-spaced runs without drawn spaces
      // still join).
      // A word ended by a change to another font of its size, with the next
      // character adjoining it, runs on into the word drawn next: the
      // character test already found no word gap there. That test spoke of the
      // character drawn next: beside a word drawn elsewhere (text placed out of
      // order) the mark is dropped where the line sets a space.
      const double gap = w0.gapTo(w1);
      // This is true when w1's characters follow w0's directly in drawing order.
      const bool drawnNext = w1.charPos == w0.charPos + w0.charLen;
      const bool runsOn = w0.fontBreakAfter && drawnNext && std::fabs(w0.fontSize - w1.fontSize) < 0.05 * f;
      // A word that runs on gets no space even across a wide gap.
      if (!runsOn && (gap >= space || (w0.spaceDrawnAfter && gap >= 0.03 * f))) {
        w0.spaceAfter = true;
        // The font-break mark is kept only when the next word is the one drawn next.
        if (!drawnNext) w0.fontBreakAfter = 0;
        ++i;
      } else if (w0.font == w1.font && w0.hidden == w1.hidden && std::fabs(w0.fontSize - w1.fontSize) < 0.05 * f &&
                 drawnNext) {
        w0.absorb(w1);
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i + 1));
      } else {
        // A word that is neither spaced nor merged stays separate, with no space after it.
        ++i;
      }
    }
  }

  // text and edges are rebuilt from scratch. Each character has its own near edge, and an added
  // space takes the far edge of the word it follows.
  text.clear();
  edges.clear();
  for (const auto &w : words) {
    for (int k = 0; k < w->length(); ++k) {
      text.push_back(w->text[static_cast<size_t>(k)]);
      edges.push_back(w->edges[static_cast<size_t>(k)]);
    }
    if (w->spaceAfter) {
      text.push_back(0x20);
      edges.push_back(w->farEdge());
    }
  }
  // A closing edge makes edges one entry longer than text. For example, "ab c" has four characters
  // and five edges. A line with no words gets 0 here.
  edges.push_back(words.empty() ? 0 : words.back()->farEdge());
  length = static_cast<int>(text.size());

  // columns[k] counts the converted units before character k. With no map every entry stays 0.
  // With a Unicode map each character counts 1. Any other map adds what mapUnicode returns for
  // that character.
  columns.assign(static_cast<size_t>(length) + 1, 0);
  int converted = 0;
  char buf[16];
  for (int k = 0; k < length; ++k) {
    columns[static_cast<size_t>(k)] = converted;
    if (map) {
      if (map->isUnicode()) {
        ++converted;
      } else {
        converted += map->mapUnicode(text[static_cast<size_t>(k)], buf, 8);
      }
    }
  }
  // The entry after the last character holds the line's total, which the column passes read as the
  // line's end.
  columns[static_cast<size_t>(length)] = converted;
  convertedLength = converted;
}

// ---------------------------------------------------------------------------
// Blocks

TextLayoutBlock::TextLayoutBlock(TextLayoutPage *pg, int rot) : page(pg), rotation(rot) {}

// The word goes into the block's pool, to be arranged into lines later by buildLines.
void TextLayoutBlock::appendWord(std::unique_ptr<TextLayoutWord> word) {
  widenBox(xMin, xMax, yMin, yMax, *word);
  pool.insertWord(std::move(word));
}

void TextLayoutBlock::buildLines(const TextLayoutEncoder *map) {
  // Duplicated words (fake bold, drop shadows); the word kept shows when either copy does.
  if (!pool.empty()) {
    for (int i = pool.minIndex; i <= pool.maxIndex; ++i) {
      for (size_t p = 0; p < pool.bucket(i).size(); ++p) {
        TextLayoutWord &w0 = *pool.bucket(i)[p];
        // A copy must match within 10% of the font size along the line and within 20% across it.
        const double pri = 0.1 * w0.fontSize, sec = 0.2 * w0.fontSize;
        // The search runs from bucket i to the bucket of the baseline moved by sec. The baseline
        // is moved up for rotations 0 and 3 and down for rotations 1 and 2.
        const int last = (rotation == 0 || rotation == 3) ? pool.baseIndexOf(w0.baseline + sec)
                                                          : pool.baseIndexOf(w0.baseline - sec);
        bool removed = true;
        while (removed) {
          removed = false;
          for (int j = i; j <= last && !removed; ++j) {
            auto &b = pool.bucket(j);
            // In the word's own bucket only the words after it are checked; the earlier ones were
            // already compared as w0.
            for (size_t q = (j == i ? p + 1 : 0); q < b.size(); ++q) {
              const TextLayoutWord &w = *b[q];
              if (w.length() != w0.length() || !sameText(w, w0)) continue;
              bool match;
              if (rotation == 0 || rotation == 2) {
                match = std::fabs(w.xMin - w0.xMin) < pri && std::fabs(w.xMax - w0.xMax) < pri &&
                        std::fabs(w.yMin - w0.yMin) < sec && std::fabs(w.yMax - w0.yMax) < sec;
              } else {
                match = std::fabs(w.xMin - w0.xMin) < sec && std::fabs(w.xMax - w0.xMax) < sec &&
                        std::fabs(w.yMin - w0.yMin) < pri && std::fabs(w.yMax - w0.yMax) < pri;
              }
              if (match) {
                // The kept word is hidden only when both copies are hidden.
                w0.hidden = w0.hidden && w.hidden;
                pool.remove(j, q);
                // After a removal the scan starts over from bucket i, since the bucket that lost a
                // word has changed.
                removed = true;
                break;
              }
            }
          }
        }
      }
    }
  }

  // Lines.
  int s;
  while (startBucket(pool, &s)) {
    std::unique_ptr<TextLayoutWord> first = pool.remove(s, 0);
    const double f = first->fontSize;
    // Only words whose baseline is within half the font size can join the line. For example, a
    // baseline of 100 at 10 points allows 95 to 105.
    const double minBase = first->baseline - 0.5 * f, maxBase = first->baseline + 0.5 * f;
    auto line = std::make_unique<TextLayoutLine>(this, first->rotation, first->baseline);
    TextLayoutWord *last = first.get();
    line->appendWord(std::move(first));
    for (;;) {
      int bestBucket = 0;
      size_t bestPos = 0;
      TextLayoutWord *best = nullptr;
      const int hi = pool.baseIndexOf(maxBase);
      for (int i = pool.baseIndexOf(minBase); !pool.empty() && i <= hi; ++i) {
        auto &b = pool.bucket(i);
        for (size_t q = 0; q < b.size(); ++q) {
          TextLayoutWord &w = *b[q];
          if (w.baseline < minBase || w.baseline > maxBase) continue;
          const double g = last->gapTo(w);
          // Words reaching back more than 20% of the font size behind the line's last word are
          // passed over.
          if (g < -0.2 * f) continue;
          // Of the words that start less than 1.5 font sizes beyond the last word, the one
          // earliest along the line wins.
          if (g < 1.5 * f && (!best || w.compareAlong(*best) < 0)) {
            best = &w;
            bestBucket = i;
            bestPos = q;
          }
          // Each bucket offers only its first word that is in baseline range and not too far
          // behind. The scan leaves that bucket whether or not the word was close enough.
          break;
        }
      }
      if (!best) break;
      std::unique_ptr<TextLayoutWord> w = pool.remove(bestBucket, bestPos);
      last = w.get();
      line->appendWord(std::move(w));
    }
    line->joinWords(map);
    charCount += line->length;
    ++lineCount;
    const TextLayoutLine &nl = *line;
    // The new line goes before the first line it does not follow in compareRows order, so it lands
    // ahead of lines it ties with.
    auto pos = std::find_if(lines.begin(), lines.end(), [&](const std::unique_ptr<TextLayoutLine> &l) {
      return nl.compareRows(*l) <= 0;
    });
    lines.insert(pos, std::move(line));
  }

  // Columns within the block.
  std::vector<TextLayoutLine *> order;
  for (auto &l : lines) order.push_back(l.get());
  // Lines are visited in compareColumns order, so every line that starts earlier along the reading
  // direction has already received its columns.
  layoutMergeSort(order, [](TextLayoutLine *a, TextLayoutLine *b) { return a->compareColumns(*b); });
  columnCount = 0;
  for (size_t m = 0; m < order.size(); ++m) {
    TextLayoutLine &M = *order[m];
    int col = 0;
    for (size_t p = 0; p < m; ++p) {
      const TextLayoutLine &P = *order[p];
      int col2;
      // If P ends before M starts, M starts one column past P's end. Otherwise M starts at P's
      // first character whose midpoint M does not clear. For example, if P ends at column 12, M
      // starts at 13.
      if (P.gapTo(M) >= 0) {
        col2 = P.columns[static_cast<size_t>(P.length)] + 1;
      } else {
        int k = 0;
        while (k < P.length) {
          const double mid = (P.edges[static_cast<size_t>(k)] + P.edges[static_cast<size_t>(k) + 1]) / 2;
          bool before;
          switch (rotation) {
            case 0: before = M.xMin >= mid; break;
            case 1: before = M.yMin >= mid; break;
            case 2: before = M.xMax <= mid; break;
            default: before = M.yMax <= mid; break;
          }
          if (!before) break;
          ++k;
        }
        col2 = P.columns[static_cast<size_t>(k)];
      }
      col = std::max(col, col2);
    }
    // The whole line's column numbers shift by its start column, so its end column becomes
    // columns[length] plus col.
    for (int &c : M.columns) c += col;
    columnCount = std::max(columnCount, M.columns[static_cast<size_t>(M.length)]);
  }
}

int TextLayoutBlock::compareColumnOrder(const TextLayoutBlock &o) const {
  double d1, d2;
  switch (page->primaryRotation) {
    // The first difference is between the blocks' starts along the page's main reading direction,
    // and the second decides ties.
    case 1: d1 = yMin - o.yMin; d2 = o.xMax - xMax; break;
    case 2: d1 = o.xMax - xMax; d2 = o.yMin - yMin; break;
    case 3: d1 = o.yMax - yMax; d2 = xMax - o.xMax; break;
    default: d1 = xMin - o.xMin; d2 = yMin - o.yMin; break;
  }
  return d1 != 0 ? layoutSign(d1) : layoutSign(d2);
}

int TextLayoutBlock::compareRowOrder(const TextLayoutBlock &o) const {
  double d1, d2;
  switch (page->primaryRotation) {
    // This is the reverse priority of compareColumnOrder: position across lines first, then along
    // them.
    case 1: d1 = o.xMax - xMax; d2 = yMin - o.yMin; break;
    case 2: d1 = o.yMin - yMin; d2 = o.xMax - xMax; break;
    case 3: d1 = xMax - o.xMax; d2 = o.yMax - yMax; break;
    default: d1 = yMin - o.yMin; d2 = xMin - o.xMin; break;
  }
  return d1 != 0 ? layoutSign(d1) : layoutSign(d2);
}

// ---------------------------------------------------------------------------
// Fragments

void TextLayoutLineFragment::computeBounds() {
  const TextLayoutLine &l = *line;
  // The edges at start and start + length bound the fragment along the line. For rotations 2 and 3
  // edges decrease, so e1 is the smaller bound.
  const double e0 = l.edges[static_cast<size_t>(start)];
  const double e1 = l.edges[static_cast<size_t>(start + length)];
  switch (l.rotation) {
    case 0: xMin = e0; xMax = e1; yMin = l.yMin; yMax = l.yMax; break;
    case 1: xMin = l.xMin; xMax = l.xMax; yMin = e0; yMax = e1; break;
    case 2: xMin = e1; xMax = e0; yMin = l.yMin; yMax = l.yMax; break;
    default: xMin = l.xMin; xMax = l.xMax; yMin = e1; yMax = e0; break;
  }
  baseline = l.baseline;
}

int TextLayoutLineFragment::compareRowOrder(const TextLayoutLineFragment &o,
                                            int primaryRotation) const {
  double d;
  switch (primaryRotation) {
    case 1:
      d = o.xMax - xMax;
      // Differences under 0.01 across the lines count as equal, and the start along the line
      // decides instead.
      if (std::fabs(d) < 0.01) d = yMin - o.yMin;
      break;
    case 2:
      d = o.yMin - yMin;
      if (std::fabs(d) < 0.01) d = o.xMax - xMax;
      break;
    case 3:
      d = xMax - o.xMax;
      if (std::fabs(d) < 0.01) d = o.yMax - yMax;
      break;
    default:
      d = yMin - o.yMin;
      if (std::fabs(d) < 0.01) d = xMin - o.xMin;
      break;
  }
  return layoutSign(d);
}

// ---------------------------------------------------------------------------
// The page layout

namespace {

// Moves a word from the page pool into the block.
void moveWord(TextLayoutWordPool &pool, int bucket, size_t pos, TextLayoutBlock &block) {
  block.appendWord(pool.remove(bucket, pos));
}

bool overlapsAlong(const TextLayoutWord &w, const TextLayoutBlock &b, double widen) {
  // The word overlaps the block's span along the line, with the span widened by widen on each
  // side.
  if (b.rotation == 0 || b.rotation == 2) return w.xMin < b.xMax + widen && w.xMax > b.xMin - widen;
  return w.yMin < b.yMax + widen && w.yMax > b.yMin - widen;
}

bool sizeWithin(const TextLayoutWord &w, double f, double fraction) {
  // The tolerance is relative. For example, with f = 10 and fraction 0.05, sizes from 9.5 to 10.5,
  // exclusive, pass.
  return std::fabs(w.fontSize - f) < fraction * f;
}

// Left (side 0) or right (side 1) neighbour test of the growth passes.
bool besideBlock(const TextLayoutWord &w, const TextLayoutBlock &b, int side, double colSpace) {
  const bool horiz = b.rotation == 0 || b.rotation == 2;
  const double bMin = horiz ? b.xMin : b.yMin, bMax = horiz ? b.xMax : b.yMax;
  const double wMin = primaryMin(w, b.rotation), wMax = primaryMax(w, b.rotation);
  // Side 0 needs the word to end at or before the block's min edge and less than colSpace from it.
  // Side 1 needs the word to start at or after the max edge and less than colSpace from it.
  if (side == 0) return wMax <= bMin && wMax > bMin - colSpace;
  return wMin >= bMax && wMin < bMax + colSpace;
}

}  // namespace

void TextLayoutPage::buildLayout(const TextLayoutEncoder *map) {
  // Words move and merge from here on.
  lastStoredWord = nullptr;
  overdrawnWord = nullptr;
  blocks.clear();
  blockCount = 0;
  // The value stays -1 until the first block exists; after that it is the rotation with the most
  // characters.
  primaryRotation = -1;
  int count[4] = {0, 0, 0, 0};
  std::vector<std::unique_ptr<TextLayoutBlock>> created;

  for (int r = 0; r < 4; ++r) {
    TextLayoutWordPool &pool = *pools[r];
    int s;
    while (startBucket(pool, &s)) {
      auto block = std::make_unique<TextLayoutBlock>(this, r);
      TextLayoutBlock &blk = *block;
      std::unique_ptr<TextLayoutWord> first = pool.remove(s, 0);
      const double f = first->fontSize;
      double minBase = first->baseline, maxBase = first->baseline;
      // The thresholds come from the block's first word. For example, at 10 points: a new line may
      // be 15 away, same-line words 5 away, overlap is widened by 3, and side words may be 10
      // away.
      const double lineSpace = 1.5 * f, intraSpace = 0.5 * f;
      const double colSpace1 = 0.3 * f, colSpace2 = 1.0 * f;
      blk.appendWord(std::move(first));

      bool moved = true;
      while (moved && !pool.empty()) {
        moved = false;

        // Line above.
        {
          bool added = false;
          double newMin = minBase;
          const int lo = pool.baseIndexOf(minBase - lineSpace);
          for (int i = pool.baseIndexOf(minBase); i >= lo; --i) {
            auto &b = pool.bucket(i);
            // q advances only when the word stays, so the word that then sits at q is tested next.
            for (size_t q = 0; q < b.size();) {
              const TextLayoutWord &w = *b[q];
              if (w.baseline < minBase && w.baseline >= minBase - lineSpace &&
                  overlapsAlong(w, blk, 0) && sizeWithin(w, f, 0.05)) {
                // minBase takes the baseline of the last word moved, not necessarily the smallest
                // one.
                newMin = w.baseline;
                added = true;
                moveWord(pool, i, q, blk);
              } else {
                ++q;
              }
            }
          }
          if (added) {
            minBase = newMin;
            moved = true;
          }
        }
        if (pool.empty()) break;

        // Line below.
        {
          bool added = false;
          double newMax = maxBase;
          const int hi = pool.baseIndexOf(maxBase + lineSpace);
          for (int i = pool.baseIndexOf(maxBase); i <= hi; ++i) {
            auto &b = pool.bucket(i);
            for (size_t q = 0; q < b.size();) {
              const TextLayoutWord &w = *b[q];
              if (w.baseline > maxBase && w.baseline <= maxBase + lineSpace &&
                  overlapsAlong(w, blk, 0) && sizeWithin(w, f, 0.05)) {
                newMax = w.baseline;
                added = true;
                moveWord(pool, i, q, blk);
              } else {
                ++q;
              }
            }
          }
          if (added) {
            maxBase = newMax;
            moved = true;
          }
        }
        if (pool.empty()) break;

        // Lines already in the block.
        {
          const int lo = pool.baseIndexOf(minBase - intraSpace);
          const int hi = pool.baseIndexOf(maxBase + intraSpace);
          for (int i = lo; i <= hi; ++i) {
            auto &b = pool.bucket(i);
            for (size_t q = 0; q < b.size();) {
              const TextLayoutWord &w = *b[q];
              // Words on the block's present lines join with a looser size test (60%) and an
              // overlap widened by colSpace1.
              if (w.baseline >= minBase - intraSpace && w.baseline <= maxBase + intraSpace &&
                  overlapsAlong(w, blk, colSpace1) && sizeWithin(w, f, 0.6)) {
                moved = true;
                moveWord(pool, i, q, blk);
              } else {
                ++q;
              }
            }
          }
        }
        // The sides are tried only in a round where no other pass moved a word.
        if (moved || pool.empty()) continue;

        // Left, then right side.
        for (int side = 0; side < 2 && !pool.empty(); ++side) {
          auto passes = [&](const TextLayoutWord &w) {
            return w.baseline >= minBase - intraSpace && w.baseline <= maxBase + intraSpace &&
                   besideBlock(w, blk, side, colSpace2) && sizeWithin(w, f, 0.2);
          };
          int n = 0;
          {
            const int lo = pool.baseIndexOf(minBase - intraSpace);
            const int hi = pool.baseIndexOf(maxBase + intraSpace);
            for (int i = lo; i <= hi; ++i) {
              for (const auto &w : pool.bucket(i)) {
                if (passes(*w)) {
                  ++n;
                  break;
                }
              }
            }
          }
          // A side is skipped unless one to three buckets hold a passing word. For example, four
          // buckets with a candidate each leave that side alone.
          if (n < 1 || n > 3) continue;
          for (int i = pool.baseIndexOf(minBase - intraSpace);
               !pool.empty() && i <= pool.baseIndexOf(maxBase + intraSpace); ++i) {
            auto &b = pool.bucket(i);
            for (size_t q = 0; q < b.size(); ++q) {
              if (!passes(*b[q])) continue;
              const double base = b[q]->baseline;
              moveWord(pool, i, q, blk);
              if (base < minBase) minBase = base;
              if (base > maxBase) maxBase = base;
              moved = true;
              break;
            }
          }
        }
      }

      blk.buildLines(map);
      count[r] += blk.charCount;
      // The primary rotation is the one with the most characters so far; on a tie the earlier
      // rotation keeps the role.
      if (primaryRotation < 0 || count[r] > count[primaryRotation]) primaryRotation = r;
      ++blockCount;
      created.push_back(std::move(block));
    }
  }

  // Reading direction.
  long sum = 0;
  for (const auto &b : created) {
    for (const auto &l : b->lines) {
      for (const auto &w : l->words) {
        for (unsigned int u : w->text) {
          if (unicodeTypeL(u)) {
            ++sum;
          } else if (unicodeTypeR(u)) {
            --sum;
          }
        }
      }
    }
  }
  // Characters of type L count +1 and characters of type R count −1, so a tie or a page with
  // neither gives left to right.
  primaryLeftToRight = sum >= 0;

  // Column order, then the starting column of every block.
  layoutMergeSort(created, [](const std::unique_ptr<TextLayoutBlock> &a,
                              const std::unique_ptr<TextLayoutBlock> &b) {
    return a->compareColumnOrder(*b);
  });
  for (size_t bi = 0; bi < created.size(); ++bi) {
    TextLayoutBlock &B = *created[bi];
    int col = 0;
    for (size_t ai = 0; ai < bi; ++ai) {
      const TextLayoutBlock &A = *created[ai];
      double bStart, aStart, aEnd;
      bool beyond;
      switch (primaryRotation) {
        case 1:
          beyond = B.yMin > A.yMax;
          bStart = B.yMin; aStart = A.yMin; aEnd = A.yMax;
          break;
        case 2:
          beyond = B.xMax < A.xMin;
          bStart = B.xMax; aStart = A.xMax; aEnd = A.xMin;
          break;
        case 3:
          beyond = B.yMax < A.yMin;
          bStart = B.yMax; aStart = A.yMax; aEnd = A.yMin;
          break;
        default:
          beyond = B.xMin > A.xMax;
          bStart = B.xMin; aStart = A.xMin; aEnd = A.xMax;
          break;
      }
      int col2;
      // If B starts past A's end, B starts three columns after A's last column.
      if (beyond) {
        col2 = A.column + A.columnCount + 3;
      } else if (aEnd == aStart) {
        col2 = A.column;
      } else {
        // Otherwise B's column is scaled by where it starts within A. For example, A spans x 100
        // to 300 with column 0 and columnCount 40, and B starts at 200, so col2 = 0 +
        // layoutToInt(0.5 × 40), which is 20.
        col2 = A.column + layoutToInt((bStart - aStart) / (aEnd - aStart) * A.columnCount);
      }
      col = std::max(col, col2);
    }
    // Column numbers stay within a sane range whatever the geometry.
    col = std::max(0, std::min(col, 1000000));
    B.column = col;
    // Block columns are added onto the columns each line computed within its block.
    for (auto &l : B.lines) {
      for (int &c : l->columns) c += col;
    }
  }

  // Blocks are then stored in row order, while each keeps the column numbers computed in column
  // order.
  layoutMergeSort(created, [](const std::unique_ptr<TextLayoutBlock> &a,
                              const std::unique_ptr<TextLayoutBlock> &b) {
    return a->compareRowOrder(*b);
  });
  blocks = std::move(created);
}

}  // namespace pdfcore
