#include "LayoutTableText.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ZQPdf.h"

using pdfcore::GfxRuleRecord;

namespace tabletext {

namespace {

// A word reaching this far past a column edge on both sides crosses it.
const double kCrossTolerance = 1.0;
// Words this far outside a table's sides still belong to it.
const double kSideTolerance = 3.0;
// A ruled grid with text in fewer than one cell in this many (and three rows
// and columns or more) is no table.
const size_t kMostlyEmpty = 5;
// A header holds at most this many lines.
const size_t kMaxHeaderLines = 5;
// A rule covering less than this share of a table's width does not close it.
const double kClosingRuleShare = 0.5;
// A curve ending this near a box's corner (on both axes) may round it.
const double kCornerReach = 12.0;

double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e6; }

// ---- Rules ----

// Joins pieces of rules lying on one line (within 1) that meet or nearly
// meet (gaps up to 4, as dotted rules and per-cell borders leave).
template <typename Rule, typename Key, typename Lo, typename Hi>
void joinPieces(std::vector<Rule> &rules, Key key, Lo lo, Hi hi) {
  std::sort(rules.begin(), rules.end(), [&](const Rule &a, const Rule &b) {
    return key(a) != key(b) ? key(a) < key(b) : lo(a) < lo(b);
  });
  std::vector<Rule> out;
  for (Rule r : rules) {
    if (!out.empty() && std::fabs(key(out.back()) - key(r)) <= 1 && lo(r) <= hi(out.back()) + 4) {
      hi(out.back()) = std::max(hi(out.back()), hi(r));
      continue;
    }
    out.push_back(r);
  }
  rules.swap(out);
}

// ---- Lines and words ----

double wordMid(const Word &w) { return (w.x0 + w.x1) * 0.5; }

// Some word of the text is set sideways.
bool turned(const ZQPdfText &t) {
  for (const ZQPdfSubText &w : t.words)
    if (w.rotation != 0)
      return true;
  return false;
}

double lineHeightOf(const std::vector<const Line *> &lines) {
  std::vector<double> h;
  for (const Line *l : lines)
    h.push_back(std::max(l->height(), 1.0));
  return std::max(median(h), 1.0);
}

double minRiverWidth(double lineHeight) { return std::max(3.0, 0.35 * lineHeight); }

// Column of x among the edges (left, inner..., right): the column holding it,
// the first or last for points outside.
int columnAt(const std::vector<double> &edges, double x) {
  const int n = static_cast<int>(edges.size()) - 1;
  for (int c = 0; c + 1 < n; ++c)
    if (x < edges[c + 1])
      return c;
  return std::max(n - 1, 0);
}

bool crossesEdge(const std::vector<double> &edges, const Word &w) {
  for (size_t e = 1; e + 1 < edges.size(); ++e)
    if (w.x0 < edges[e] - kCrossTolerance && w.x1 > edges[e] + kCrossTolerance)
      return true;
  return false;
}

bool lineCrosses(const std::vector<double> &edges, const Line &line) {
  for (const Word &w : line.words)
    if (crossesEdge(edges, w))
      return true;
  return false;
}

std::vector<char> filledColumns(const Line &line, const std::vector<double> &edges) {
  std::vector<char> f(edges.size() > 1 ? edges.size() - 1 : 1, 0);
  for (const Word &w : line.words)
    f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
  return f;
}

int count(const std::vector<char> &f) { return static_cast<int>(std::count(f.begin(), f.end(), 1)); }

// Pieces of a line separated by gaps of at least minGap.
std::vector<std::pair<double, double>> fragments(const Line &line, double minGap) {
  std::vector<std::pair<double, double>> out;
  for (const Word &w : line.words) {
    if (!out.empty() && w.x0 - out.back().second < minGap)
      out.back().second = std::max(out.back().second, w.x1);
    else
      out.emplace_back(w.x0, w.x1);
  }
  return out;
}

// The line's first word in the column starts with a lower-case letter.
bool startsLowerCase(const Line &line, const std::vector<double> &edges, size_t column) {
  for (const Word &w : line.words) {
    if (static_cast<size_t>(columnAt(edges, wordMid(w))) != column)
      continue;
    const std::wstring &text = w.index >= 0 ? w.text->words[static_cast<size_t>(w.index)].wideText : w.text->wideText;
    return !text.empty() && std::iswlower(static_cast<wint_t>(text[0]));
  }
  return false;
}

// Some word of the row holds a digit.
bool hasFigure(const std::vector<const Line *> &row) {
  for (const Line *l : row)
    for (const Word &w : l->words) {
      const std::wstring &text = w.index >= 0 ? w.text->words[static_cast<size_t>(w.index)].wideText : w.text->wideText;
      for (wchar_t ch : text)
        if (ch >= L'0' && ch <= L'9')
          return true;
    }
  return false;
}

// Words of the line in the column.
int wordsIn(const Line &line, const std::vector<double> &edges, size_t column) {
  int n = 0;
  for (const Word &w : line.words)
    n += static_cast<size_t>(columnAt(edges, wordMid(w))) == column ? 1 : 0;
  return n;
}

// ---- Grids ----

struct GridCell {
  int r0 = 0, r1 = 1, c0 = 0, c1 = 1; // half-open ranges of rows and columns
  std::vector<Word> words;
  int fillColor = 0, borderColor = 0;
  bool hasFill = false;
};

struct Grid {
  std::vector<double> xs, ys;
  std::vector<GridCell> cells;
};

// Inserts an edge into a sorted list of positions, widening the ranges of
// the cells that span it; returns its index.
int insertEdge(std::vector<double> &edges, std::vector<GridCell> &cells, double v, bool columns) {
  const int p = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
  edges.insert(edges.begin() + p, v);
  for (GridCell &c : cells) {
    int &lo = columns ? c.c0 : c.r0;
    int &hi = columns ? c.c1 : c.r1;
    if (lo >= p)
      ++lo;
    if (hi >= p)
      ++hi;
  }
  return p;
}

// Words of a text: its words, or the whole text when it has none.
void appendWords(ZQPdfText *t, std::vector<Word> &out) {
  if (t->words.empty()) {
    out.push_back({t->xMin, t->xMax, t, -1});
    return;
  }
  for (size_t i = 0; i < t->words.size(); ++i)
    out.push_back({t->words[i].xMin, t->words[i].xMax, t, static_cast<int>(i)});
}

std::vector<const Line *> pointers(const std::vector<Line> &lines) {
  std::vector<const Line *> out;
  for (const Line &l : lines)
    out.push_back(&l);
  return out;
}

// Lines of a set of words (the words of the texts they come from).
std::vector<Line> linesOfWords(const std::vector<Word> &words) {
  std::vector<ZQPdfText *> texts;
  std::unordered_set<ZQPdfText *> seen;
  for (const Word &w : words)
    if (seen.insert(w.text).second)
      texts.push_back(w.text);
  std::vector<Line> lines = makeLines(texts);
  // Keep only the given words (a text may have given some to another cell).
  std::set<std::pair<ZQPdfText *, int>> keep;
  for (const Word &w : words)
    keep.insert({w.text, w.index});
  std::vector<Line> out;
  for (Line &l : lines) {
    std::vector<Word> kept;
    for (const Word &w : l.words)
      if (keep.count({w.text, w.index}))
        kept.push_back(w);
    if (kept.empty())
      continue;
    l.words.swap(kept);
    l.x0 = l.words.front().x0;
    l.x1 = l.words.back().x1;
    out.push_back(std::move(l));
  }
  return out;
}

// Where the entries of each column lie: the span of the words whose middle
// falls in it (empty, lo > hi, for a column without any).
using Extents = std::vector<std::pair<double, double>>;
Extents columnExtents(const std::vector<double> &edges, const std::vector<Word> &words) {
  Extents e(edges.size() - 1, {HUGE_VAL, -HUGE_VAL});
  for (const Word &w : words) {
    auto &c = e[static_cast<size_t>(columnAt(edges, wordMid(w)))];
    c.first = std::min(c.first, w.x0);
    c.second = std::max(c.second, w.x1);
  }
  return e;
}
Extents columnExtents(const std::vector<double> &edges, const std::vector<const Line *> &lines) {
  std::vector<Word> words;
  for (const Line *l : lines)
    words.insert(words.end(), l->words.begin(), l->words.end());
  return columnExtents(edges, words);
}

// Cells of one row of lines: each word goes to the column holding its middle.
// With the extents of the columns' entries (a header over the rows), each
// piece of the lines goes to the columns whose entries it stands over, one
// cell over all of them when there are several.
void appendRowCells(Grid &g, int row, const std::vector<const Line *> &lines, const Extents *entries = nullptr,
                    double minGap = 0) {
  const int n = static_cast<int>(g.xs.size()) - 1;
  std::vector<std::pair<int, int>> ranges; // per column: its cell's range
  for (int c = 0; c < n; ++c)
    ranges.emplace_back(c, c + 1);
  std::vector<std::pair<std::pair<double, double>, int>> pieceColumn; // piece -> first column of its cell
  if (entries) {
    for (const Line *l : lines) {
      for (const auto &f : fragments(*l, minGap)) {
        int a = n, b = -1;
        for (int c = 0; c < n; ++c) {
          const auto &e = (*entries)[static_cast<size_t>(c)];
          if (e.first <= e.second && f.first < e.second && f.second > e.first) {
            a = std::min(a, c);
            b = std::max(b, c);
          }
        }
        if (b < a)
          a = b = columnAt(g.xs, (f.first + f.second) * 0.5);
        // Join every range it touches.
        int lo = ranges[a].first, hi = ranges[b].second;
        for (int k = a; k <= b; ++k) {
          lo = std::min(lo, ranges[k].first);
          hi = std::max(hi, ranges[k].second);
        }
        for (int c = lo; c < hi; ++c)
          ranges[c] = {lo, hi};
        pieceColumn.push_back({f, a});
      }
    }
    // Joined ranges may overlap earlier ones: settle to the widest.
    for (int c = 0; c < n; ++c) {
      int lo = ranges[c].first, hi = ranges[c].second;
      for (int k = lo; k < hi; ++k) {
        lo = std::min(lo, ranges[k].first);
        hi = std::max(hi, ranges[k].second);
      }
      for (int k = lo; k < hi; ++k)
        ranges[k] = {lo, hi};
    }
  }
  std::map<int, size_t> cellOf; // first column -> cell index
  for (int c = 0; c < n; ++c) {
    if (cellOf.count(ranges[c].first))
      continue;
    GridCell cell;
    cell.r0 = row;
    cell.r1 = row + 1;
    cell.c0 = ranges[c].first;
    cell.c1 = ranges[c].second;
    cellOf[cell.c0] = g.cells.size();
    g.cells.push_back(cell);
  }
  for (const Line *l : lines)
    for (const Word &w : l->words) {
      int column = columnAt(g.xs, wordMid(w));
      for (const auto &pc : pieceColumn)
        if (w.x0 >= pc.first.first - 0.01 && w.x1 <= pc.first.second + 0.01)
          column = pc.second;
      g.cells[cellOf[ranges[static_cast<size_t>(column)].first]].words.push_back(w);
    }
}

// ---- Reading rows and columns ----

// Row tops and bottoms of lines grouped from the starts; the boundary between
// two rows lies halfway between them.
std::vector<std::vector<const Line *>> groupRows(const std::vector<const Line *> &lines,
                                                  const std::vector<size_t> &starts) {
  std::vector<std::vector<const Line *>> rows;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
    rows.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                      lines.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return rows;
}

double rowBoundary(const std::vector<const Line *> &above, const std::vector<const Line *> &below) {
  double bottom = -HUGE_VAL, top = HUGE_VAL;
  for (const Line *l : above)
    bottom = std::max(bottom, l->bottom);
  for (const Line *l : below)
    top = std::min(top, l->top);
  return top >= bottom ? (top + bottom) * 0.5 : (above.back()->baseline + below.front()->top) * 0.5;
}

std::wstring wordText(const Word &w) {
  return w.index >= 0 ? w.text->words[static_cast<size_t>(w.index)].wideText : w.text->wideText;
}

// A list item's label: a bullet, or a short number or letter closed by ")" or
// "." ("2.", "b)", "(iv)").
bool isListMarker(const std::wstring &t) {
  if (t.size() == 1)
    return t[0] == L'\x2022' || t[0] == L'\x00b7' || t[0] == L'\x25e6' || t[0] == L'\x25aa' || t[0] == L'\x2013' ||
           t[0] == L'-' || t[0] == L'*';
  if (t.size() < 2 || t.size() > 5 || (t.back() != L')' && t.back() != L'.'))
    return false;
  const size_t from = t[0] == L'(' ? 1 : 0;
  for (size_t i = from; i + 1 < t.size(); ++i)
    if (!std::iswalnum(static_cast<wint_t>(t[i])))
      return false;
  return t.size() - 1 > from;
}

// The rows are the items of a list, not a table: every entry of the first
// column is a list item's label; or, beside one other column, every entry is
// a line number counting up (a listing) or a term closed by a colon (terms
// and their values).
bool isMarkedList(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  size_t labels = 0;
  bool markers = true, numbered = edges.size() == 3, terms = edges.size() == 3;
  long previous = -1;
  for (const auto &row : rows)
    for (const Line *l : row) {
      std::wstring first;
      for (const Word &w : l->words)
        if (columnAt(edges, wordMid(w)) == 0)
          first += (first.empty() ? L"" : L" ") + wordText(w);
      if (first.empty())
        continue;
      ++labels;
      markers = markers && isListMarker(first);
      terms = terms && (first.back() == L':' || first.back() == L'\xff1a');
      bool digits = first.size() <= 5;
      for (wchar_t ch : first)
        digits = digits && ch >= L'0' && ch <= L'9';
      const long n = digits ? std::stol(first) : -1;
      numbered = numbered && digits && (previous < 0 || n == previous + 1);
      previous = n;
    }
  return labels >= 2 && (markers || numbered || terms);
}

// A block of body rows reads as running text, not as a table: no column holds
// short entries (three words or fewer per line on the median).
bool readsAsProse(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  const size_t n = edges.size() - 1;
  std::vector<std::vector<double>> perColumn(n);
  for (const auto &row : rows)
    for (const Line *l : row) {
      std::vector<double> wordsIn(n, 0);
      for (const Word &w : l->words)
        wordsIn[static_cast<size_t>(columnAt(edges, wordMid(w)))] += 1;
      for (size_t c = 0; c < n; ++c)
        if (wordsIn[c] > 0)
          perColumn[c].push_back(wordsIn[c]);
    }
  for (const auto &c : perColumn)
    if (!c.empty() && median(c) <= 3)
      return false;
  return true;
}

// Share of the body's row and column places that hold text.
double filledShare(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  const size_t n = edges.size() - 1;
  if (rows.empty() || n == 0)
    return 0;
  size_t filled = 0;
  for (const auto &row : rows) {
    std::vector<char> f(n, 0);
    for (const Line *l : row)
      for (const Word &w : l->words)
        f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
    filled += static_cast<size_t>(count(f));
  }
  return static_cast<double>(filled) / static_cast<double>(rows.size() * n);
}

// Edges of the columns of body lines within [left, right] from the gaps that
// run through all of them; just the two sides when there is no such gap.
std::vector<double> riverEdges(const std::vector<const Line *> &lines, double left, double right) {
  std::vector<double> edges{left};
  for (const auto &r : rivers(lines, left, right, minRiverWidth(lineHeightOf(lines))))
    edges.push_back((r.first + r.second) * 0.5);
  edges.push_back(right);
  // A column that one line alone reaches (two, of many) is a gap between two
  // words of that line: it joins the column on its left.
  const int enough = lines.size() >= 8 ? 3 : 2;
  for (size_t c = 0; c + 1 < edges.size() && edges.size() > 2;) {
    int reached = 0;
    for (const Line *l : lines)
      for (const Word &w : l->words) {
        const double mid = wordMid(w);
        if (mid >= edges[c] && mid < edges[c + 1]) {
          ++reached;
          break;
        }
      }
    if (reached >= enough || lines.size() < 2) {
      ++c;
      continue;
    }
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(c > 0 ? c : 1));
  }
  return edges;
}

// The body rows of lines read with the edges pass as a table: enough rows,
// columns filled, not running text. Edges from gaps (not from rules) ask more.
bool bodyReadsAsTable(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges,
                      bool edgesFromRules) {
  if (edges.size() < 3 || rows.empty())
    return false;
  int multi = 0;
  for (const auto &row : rows) {
    std::vector<char> f(edges.size() - 1, 0);
    for (const Line *l : row)
      for (const Word &w : l->words)
        f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
    if (count(f) >= 2)
      ++multi;
  }
  if (multi * 2 < static_cast<int>(rows.size()) || (!edgesFromRules && multi < 2))
    return false;
  if (edgesFromRules)
    return true;
  return !readsAsProse(rows, edges) && filledShare(rows, edges) >= 0.4 && !isMarkedList(rows, edges);
}

// Drops trailing rows that fill one column only (notes under a table).
void dropTrailingSingles(std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  while (!rows.empty()) {
    std::vector<char> f(edges.size() - 1, 0);
    for (const Line *l : rows.back())
      for (const Word &w : l->words)
        f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
    if (count(f) >= 2)
      break;
    rows.pop_back();
  }
}

// Header lines fit the columns that the body's gaps give: one of them has
// two pieces or more (a line of running text has one), and every piece stands
// over the entries of some column.
bool headerFits(const std::vector<const Line *> &header, const std::vector<const Line *> &body,
                const std::vector<double> &edges) {
  const size_t n = edges.size() - 1;
  std::vector<double> lo(n, HUGE_VAL), hi(n, -HUGE_VAL);
  for (const Line *l : body)
    for (const Word &w : l->words) {
      const size_t c = static_cast<size_t>(columnAt(edges, wordMid(w)));
      lo[c] = std::min(lo[c], w.x0);
      hi[c] = std::max(hi[c], w.x1);
    }
  const double h = lineHeightOf(body);
  const double minGap = minRiverWidth(h);
  size_t most = 0;
  for (const Line *l : header) {
    const auto pieces = fragments(*l, minGap);
    most = std::max(most, pieces.size());
    for (const auto &p : pieces) {
      bool over = false;
      for (size_t c = 0; c < n; ++c)
        if (lo[c] <= hi[c] && p.first < hi[c] + h && p.second > lo[c] - h)
          over = true;
      if (!over)
        return false;
    }
  }
  return most >= 2;
}

std::vector<char> rowColumns(const std::vector<const Line *> &row, const std::vector<double> &edges) {
  std::vector<char> f(edges.size() - 1, 0);
  for (const Line *l : row)
    for (const Word &w : l->words)
      f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
  return f;
}

// ---- Page state ----

struct PageWork {
  ZQPdfPage &page;
  const PageRules &rules;
  std::unordered_map<ZQPdfText *, std::vector<ZQPdfText *>> pieces; // texts cut into cells
  std::unordered_set<ZQPdfText *> placed;                           // texts given to new tables

  // Flow lines of the page: texts in no table, upright.
  std::vector<Line> flowLines() const {
    std::vector<ZQPdfText *> free;
    for (ZQPdfText *t : page.texts)
      if (t && !t->inTable && !placed.count(t))
        free.push_back(t);
    return makeLines(free);
  }

  // Something drawn inside the box that a table does not hold: slanted lines
  // or pictures cut from the drawing (a figure), or, for a table read from its
  // texts, a vertical rule through its rows. With the cells of a ruled table,
  // only pictures on its borders count, two or more (a cell may hold an icon,
  // a figure's arrowheads sit on its lines).
  bool drawingInside(double x0, double y0, double x1, double y1, bool verticalRules,
                     const ZQPdfTable *ruled = nullptr) const {
    int onBorders = 0;
    for (const ZQPdfImage *image : page.images) {
      if (!image || image->width <= 2 || image->height <= 2)
        continue;
      const double ix0 = image->x, ix1 = image->x + image->width;
      const double iy0 = image->y, iy1 = image->y + image->height;
      // A picture from border to border of a ruled grid shades cells.
      bool left = false, right = false, top = false, bottom = false;
      int cells = 0;
      if (ruled)
        for (const ZQPdfTableCell &c : ruled->cells) {
          left |= std::fabs(ix0 - c.x0) <= 2;
          right |= std::fabs(ix1 - c.x1) <= 2;
          top |= std::fabs(iy0 - c.y0) <= 2;
          bottom |= std::fabs(iy1 - c.y1) <= 2;
          if (!c.mergeNext && std::min(ix1 + 1, c.x1) - std::max(ix0 - 1, c.x0) > 0 &&
              std::min(iy1 + 1, c.y1) - std::max(iy0 - 1, c.y0) > 0)
            ++cells;
        }
      if ((left && right) || (top && bottom))
        continue;
      // A picture over much of the box, not behind all of it: a plot's curves.
      const double ox = std::min(x1, ix1) - std::max(x0, ix0), oy = std::min(y1, iy1) - std::max(y0, iy0);
      const bool behind = ix0 <= x0 + 2 && iy0 <= y0 + 2 && ix1 >= x1 - 2 && iy1 >= y1 - 2;
      if (ox > 0 && oy > 0 && ox * oy >= 0.25 * (x1 - x0) * (y1 - y0) && !behind)
        return true;
      // Otherwise only pictures inside the box count.
      if (ix0 < x0 - 2 || iy0 < y0 - 2 || ix1 > x1 + 2 || iy1 > y1 + 2)
        continue;
      if (!ruled || (cells >= 2 && ++onBorders >= 2))
        return true;
    }
    // Slanted lines, and curves away from the box's corners (a rounded
    // outline's corners are no plot).
    auto nearCorner = [&](double x, double y) {
      return std::min(x - x0, x1 - x) <= kCornerReach && std::min(y - y0, y1 - y) <= kCornerReach;
    };
    // A curve drawn as many short lines counts by its length: slanted pieces
    // as long together as the box's shorter side.
    int slanted = 0;
    double slantedLength = 0;
    for (const ZQPdfGraphicPath &path : page.graphicPaths)
      for (const ZQPdfPathSegment &seg : path.segments) {
        double ax = seg.x0, ay = seg.y0, bx = seg.x1, by = seg.y1;
        if (seg.kind == ZQPdfPathSegment::kCurve) {
          ax = seg.curvePoints[0], ay = seg.curvePoints[1], bx = seg.curvePoints[6], by = seg.curvePoints[7];
          if (nearCorner(ax, ay) || nearCorner(bx, by))
            continue;
        } else if (seg.kind != ZQPdfPathSegment::kLine) {
          continue;
        }
        const double dx = std::fabs(bx - ax), dy = std::fabs(by - ay);
        if (std::min(ax, bx) < x0 - 2 || std::max(ax, bx) > x1 + 2 || std::min(ay, by) < y0 - 2 ||
            std::max(ay, by) > y1 + 2)
          continue;
        if (dx > 2 && dy > 2)
          ++slanted;
        if (std::min(dx, dy) > 0.2 * std::max(dx, dy))
          slantedLength += std::hypot(dx, dy);
      }
    if (slanted >= 2 || slantedLength >= std::min(x1 - x0, y1 - y0))
      return true;
    if (!verticalRules)
      return false;
    for (const VRule &v : rules.vertical)
      if (v.x > x0 + kSideTolerance && v.x < x1 - kSideTolerance &&
          std::min(v.y1, y1) - std::max(v.y0, y0) > std::max(10.0, 0.3 * (y1 - y0)))
        return true;
    return false;
  }

  // A horizontal rule between y0 and y1 (exclusive) covering at least share
  // of [left, right]; its y, or NaN.
  double ruleBetween(double left, double right, double y0, double y1, double share) const {
    for (const HRule &h : rules.horizontal) {
      if (h.y <= y0 || h.y >= y1)
        continue;
      const double overlap = std::min(h.x1, right) - std::max(h.x0, left);
      if (overlap >= share * (right - left))
        return h.y;
    }
    return NAN;
  }
};

// The part of a line inside [left, right]; false when a word reaches over a side.
bool partInside(const Line &line, double left, double right, Line &out) {
  out = Line();
  out.baseline = line.baseline;
  out.top = HUGE_VAL;
  out.bottom = -HUGE_VAL;
  for (const Word &w : line.words) {
    if (w.x1 < left - kSideTolerance || w.x0 > right + kSideTolerance)
      continue;
    if (w.x0 < left - kSideTolerance || w.x1 > right + kSideTolerance)
      return false;
    out.words.push_back(w);
  }
  if (out.words.empty())
    return true;
  out.x0 = out.words.front().x0;
  out.x1 = out.words.back().x1;
  out.top = line.top;
  out.bottom = line.bottom;
  return true;
}

// Rows continuing a table downward from startY between left and right.
struct Continuation {
  std::vector<Line> lines;                        // the parts inside, top to bottom
  std::vector<std::vector<const Line *>> rows;    // grouped
  std::vector<double> edges;
  double bottom = 0;
};

// Reads the rows under a table's header or first rows: lines from startY down,
// inside [left, right], until a rule across the table, a wide gap, or a line
// that no longer lines up. With edges of more than one column (from rules)
// every line must keep within them; without, the columns come from the gaps
// through the rows and header lines may reach over them.
bool continueDown(const PageWork &work, double left, double right, double startY, std::vector<double> edges,
                  const std::vector<const Line *> &header, Continuation &out) {
  const std::vector<Line> flow = work.flowLines();
  const bool fixed = edges.size() > 2;
  double previousBottom = startY, previousBaseline = NAN, pitch = NAN;
  out.lines.clear();
  out.bottom = NAN;
  for (const Line &line : flow) {
    if (line.bottom <= startY + 1)
      continue;
    Line part;
    if (!partInside(line, left, right, part))
      break;
    if (part.words.empty())
      continue;
    const double h = std::max(part.height(), 1.0);
    // A rule between the last line and this one ends the table; right under
    // the last line it is its bottom rule.
    // (The table's own bottom rule lies within 2 of startY: grid positions are whole points.)
    const double rule =
        work.ruleBetween(left, right, std::max(previousBottom - 1, startY + 2), part.top + 1, kClosingRuleShare);
    if (!std::isnan(rule)) {
      if (!out.lines.empty() && rule - previousBottom <= 1.2 * h)
        out.bottom = rule;
      break;
    }
    if (out.lines.empty()) {
      if (part.top - startY > 1.2 * h + 4)
        break;
    } else {
      const double d = part.baseline - previousBaseline;
      const double limit = std::isnan(pitch) ? 2.0 * h : 1.5 * pitch;
      if (d > limit)
        break;
      pitch = std::isnan(pitch) ? d : std::min(pitch, d);
    }
    if (fixed && lineCrosses(edges, part))
      break;
    out.lines.push_back(part);
    previousBottom = part.bottom;
    previousBaseline = part.baseline;
  }
  if (out.lines.empty())
    return false;

  std::vector<const Line *> body = pointers(out.lines);
  if (!fixed) {
    // The longest run of lines from the top whose gaps give columns.
    size_t k = body.size();
    for (; k >= 2; --k) {
      std::vector<const Line *> prefix(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(k));
      edges = riverEdges(prefix, left, right);
      if (edges.size() >= 3)
        break;
    }
    if (k < 2)
      return false;
    if (k < body.size()) {
      body.resize(k);
      out.bottom = NAN;
    }
    if (!header.empty() && !headerFits(header, body, edges))
      return false;
  }
  out.edges = edges;
  out.rows = groupRows(body, rowStarts(body, edges));
  const size_t before = out.rows.size();
  dropTrailingSingles(out.rows, edges);
  if (out.rows.size() != before)
    out.bottom = NAN;
  if (out.rows.empty() || (!fixed && out.rows.size() < 3))
    return false;
  // Without rules for its columns, the first row must look like a row of
  // the table.
  if (!fixed && count(rowColumns(out.rows.front(), edges)) < 2)
    return false;
  if (!bodyReadsAsTable(out.rows, edges, fixed))
    return false;
  if (std::isnan(out.bottom))
    out.bottom = out.rows.back().back()->bottom + 1;
  return true;
}

// Appends the continuation's rows to the grid, under its last row.
void appendContinuation(Grid &g, const Continuation &cont) {
  for (size_t k = 0; k < cont.rows.size(); ++k) {
    const double bottom = k + 1 < cont.rows.size() ? rowBoundary(cont.rows[k], cont.rows[k + 1]) : cont.bottom;
    g.ys.push_back(bottom);
    appendRowCells(g, static_cast<int>(g.ys.size()) - 2, cont.rows[k]);
  }
}

// ---- Writing grids into tables ----

std::string joinWords(const ZQPdfText &t, const std::vector<int> &indexes, bool wide, std::wstring *wideOut) {
  std::string s;
  std::wstring w;
  for (size_t k = 0; k < indexes.size(); ++k) {
    const ZQPdfSubText &sub = t.words[static_cast<size_t>(indexes[k])];
    s += sub.text;
    w += sub.wideText;
    const bool last = k + 1 == indexes.size();
    if (!last && !sub.fontBreakAfter) {
      s += ' ';
      w += L' ';
    }
  }
  if (wide && wideOut)
    *wideOut = w;
  return s;
}

// A new text holding the given words of t.
ZQPdfText *pieceOf(const ZQPdfText &t, const std::vector<int> &indexes) {
  auto *p = new ZQPdfText(t);
  p->words.clear();
  double yMin = HUGE_VAL, yMax = -HUGE_VAL;
  for (int i : indexes) {
    const ZQPdfSubText &w = t.words[static_cast<size_t>(i)];
    p->words.push_back(w);
    if (w.yMax > w.yMin) {
      yMin = std::min(yMin, w.yMin);
      yMax = std::max(yMax, w.yMax);
    }
  }
  p->xMin = p->words.front().xMin;
  p->xMax = p->words.back().xMax;
  if (yMin < yMax) {
    p->yMin = std::min(t.yMin, yMin);
    p->yMax = std::max(t.yMax, yMax);
  }
  p->text = joinWords(t, indexes, true, &p->wideText);
  if (!p->words.empty()) {
    const ZQPdfSubText &first = p->words.front();
    p->fontName = first.fontName;
    p->bold = first.bold;
    p->italic = first.italic;
    p->color = first.color;
  }
  p->hasLinks = false;
  p->linkSpans.clear();
  p->inTable = true;
  return p;
}

// Writes the grid into the table: one cell record per grid cell (the parts of
// a cell over several rows each a record, as the ruled cells are), texts cut
// where their words fall into different cells.
void writeGrid(PageWork &work, ZQPdfTable &table, Grid &g) {
  // Which cells each text's words went to.
  std::vector<ZQPdfText *> order;
  std::unordered_map<ZQPdfText *, std::vector<std::pair<size_t, int>>> where; // (cell, word index)
  for (size_t c = 0; c < g.cells.size(); ++c)
    for (const Word &w : g.cells[c].words) {
      auto &list = where[w.text];
      if (list.empty())
        order.push_back(w.text);
      list.emplace_back(c, w.index);
    }
  std::vector<std::vector<ZQPdfText *>> cellTexts(g.cells.size());
  for (ZQPdfText *t : order) {
    auto &list = where[t];
    std::map<size_t, std::vector<int>> byCell;
    for (const auto &e : list)
      byCell[e.first].push_back(e.second);
    bool whole = byCell.size() == 1 || t->hasLinks || t->words.empty() || work.pieces.count(t);
    for (const auto &e : list)
      if (e.second < 0)
        whole = true;
    t->inTable = true;
    work.placed.insert(t);
    if (whole) {
      cellTexts[list.front().first].push_back(t);
      continue;
    }
    auto &made = work.pieces[t];
    for (auto &e : byCell) {
      std::sort(e.second.begin(), e.second.end());
      ZQPdfText *p = pieceOf(*t, e.second);
      made.push_back(p);
      cellTexts[e.first].push_back(p);
    }
  }

  table.cells.clear();
  for (size_t c = 0; c < g.cells.size(); ++c) {
    const GridCell &gc = g.cells[c];
    std::vector<ZQPdfText *> &texts = cellTexts[c];
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
    ZQPdfTableCell cell;
    cell.x0 = g.xs[static_cast<size_t>(gc.c0)];
    cell.x1 = g.xs[static_cast<size_t>(gc.c1)];
    cell.width = cell.x1 - cell.x0;
    cell.column = gc.c0 + 1;
    cell.columnSpan = gc.c1 - gc.c0;
    cell.rowSpan = gc.r1 - gc.r0;
    cell.texts = texts;
    cell.fillColor = gc.fillColor;
    cell.borderColor = gc.borderColor;
    cell.hasFill = gc.hasFill;
    for (int r = gc.r0; r < gc.r1; ++r) {
      cell.y0 = g.ys[static_cast<size_t>(r)];
      cell.y1 = g.ys[static_cast<size_t>(r) + 1];
      cell.height = cell.y1 - cell.y0;
      cell.row = r + 1;
      cell.mergeFirst = cell.rowSpan > 1 && r == gc.r0;
      cell.mergeNext = r > gc.r0;
      table.cells.push_back(cell);
    }
  }
  std::stable_sort(table.cells.begin(), table.cells.end(), [](const ZQPdfTableCell &a, const ZQPdfTableCell &b) {
    return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
  });
  table.x = g.xs.front();
  table.y = g.ys.front();
  table.width = g.xs.back() - g.xs.front();
  table.height = g.ys.back() - g.ys.front();
  table.rowCount = static_cast<int>(g.ys.size()) - 1;
  table.columnCount = static_cast<int>(g.xs.size()) - 1;
  table.isTable = true;
}

// The grid of a ruled table's cells; false when the cells do not lie on one grid.
bool gridOfTable(const ZQPdfTable &t, Grid &g) {
  g = Grid();
  auto addPosition = [](std::vector<double> &v, double p) {
    for (double q : v)
      if (std::fabs(q - p) < 0.5)
        return;
    v.push_back(p);
  };
  for (const ZQPdfTableCell &c : t.cells) {
    addPosition(g.xs, c.x0);
    addPosition(g.xs, c.x1);
    addPosition(g.ys, c.y0);
    addPosition(g.ys, c.y1);
  }
  std::sort(g.xs.begin(), g.xs.end());
  std::sort(g.ys.begin(), g.ys.end());
  auto index = [](const std::vector<double> &v, double p) {
    for (size_t i = 0; i < v.size(); ++i)
      if (std::fabs(v[i] - p) < 0.5)
        return static_cast<int>(i);
    return -1;
  };
  std::unordered_set<ZQPdfText *> seen;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    const ZQPdfTableCell &c = t.cells[i];
    if (c.mergeNext)
      continue;
    GridCell gc;
    gc.c0 = index(g.xs, c.x0);
    gc.c1 = index(g.xs, c.x1);
    gc.r0 = index(g.ys, c.y0);
    double bottom = c.y1;
    if (c.mergeFirst)
      for (size_t k = i + 1; k < t.cells.size(); ++k) {
        const ZQPdfTableCell &d = t.cells[k];
        if (d.mergeNext && std::fabs(d.x0 - c.x0) < 0.5 && std::fabs(d.x1 - c.x1) < 0.5 &&
            std::fabs(d.y0 - bottom) < 0.5)
          bottom = d.y1;
      }
    gc.r1 = index(g.ys, bottom);
    if (gc.c0 < 0 || gc.c1 <= gc.c0 || gc.r0 < 0 || gc.r1 <= gc.r0)
      return false;
    gc.fillColor = c.fillColor;
    gc.borderColor = c.borderColor;
    gc.hasFill = c.hasFill;
    for (ZQPdfText *text : c.texts)
      if (text && seen.insert(text).second)
        appendWords(text, gc.words);
    g.cells.push_back(std::move(gc));
  }
  return g.xs.size() >= 2 && g.ys.size() >= 2;
}

// Which cell covers each place of a grid, for finding the cell at a point.
class CellMap {
public:
  explicit CellMap(const Grid &g) : g_(g), columns_(g.xs.size() - 1) {
    owners_.assign((g.ys.size() - 1) * columns_, -1);
    for (size_t d = 0; d < g.cells.size(); ++d) {
      const GridCell &c = g.cells[d];
      for (int r = c.r0; r < c.r1; ++r)
        for (int k = c.c0; k < c.c1; ++k)
          owners_[static_cast<size_t>(r) * columns_ + static_cast<size_t>(k)] = static_cast<int>(d);
    }
  }
  // The cell holding the point, or -1.
  int at(double x, double y) const {
    if (!(x >= g_.xs.front() && x < g_.xs.back() && y >= g_.ys.front() && y < g_.ys.back()))
      return -1;
    const size_t k = static_cast<size_t>(std::upper_bound(g_.xs.begin(), g_.xs.end(), x) - g_.xs.begin()) - 1;
    const size_t r = static_cast<size_t>(std::upper_bound(g_.ys.begin(), g_.ys.end(), y) - g_.ys.begin()) - 1;
    return owners_[r * columns_ + k];
  }

private:
  const Grid &g_;
  size_t columns_;
  std::vector<int> owners_;
};

double textMiddle(const ZQPdfText *t) { return (t->yMin + t->yMax) * 0.5; }

// A cell for each place of the grid that no cell covers, 6 units or more
// each way (thinner ones lie between the lines of a double rule); true when any.
bool fillHoles(Grid &g) {
  const size_t columns = g.xs.size() - 1, rows = g.ys.size() - 1;
  std::vector<char> covered(rows * columns, 0);
  for (const GridCell &c : g.cells)
    for (int r = c.r0; r < c.r1; ++r)
      for (int k = c.c0; k < c.c1; ++k)
        covered[static_cast<size_t>(r) * columns + static_cast<size_t>(k)] = 1;
  bool any = false;
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k < columns; ++k) {
      if (covered[r * columns + k] || g.xs[k + 1] - g.xs[k] < 6 || g.ys[r + 1] - g.ys[r] < 6)
        continue;
      GridCell cell;
      cell.r0 = static_cast<int>(r);
      cell.r1 = cell.r0 + 1;
      cell.c0 = static_cast<int>(k);
      cell.c1 = cell.c0 + 1;
      if (!g.cells.empty())
        cell.borderColor = g.cells.front().borderColor;
      g.cells.push_back(cell);
      any = true;
    }
  return any;
}

// Moves each word to the cell holding its middle (across) and its text's
// middle (down): a text is placed by its top-left corner, which a tall glyph
// box or a line running over a border puts in the wrong cell. A text with
// links moves whole, by its own middle. True when any word changed cell.
bool settleWords(Grid &g) {
  bool moved = false;
  const CellMap map(g);
  std::vector<std::vector<Word>> next(g.cells.size());
  for (size_t c = 0; c < g.cells.size(); ++c) {
    for (const Word &w : g.cells[c].words) {
      if (turned(*w.text)) {
        next[c].push_back(w); // set sideways: its box says little of where it reads
        continue;
      }
      const bool whole = w.index < 0 || w.text->hasLinks;
      const double x = whole ? (w.text->xMin + w.text->xMax) * 0.5 : wordMid(w);
      const int found = map.at(x, textMiddle(w.text));
      const size_t target = found >= 0 ? static_cast<size_t>(found) : c;
      if (target != c)
        moved = true;
      next[target].push_back(w);
    }
  }
  for (size_t c = 0; c < g.cells.size(); ++c)
    g.cells[c].words.swap(next[c]);
  return moved;
}

// ---- Splitting ruled cells that hold aligned rows ----

// Splits each row of the grid whose cells hold several rows of text aligned
// in columns into those rows, and cells there that reach over several columns
// into those columns. The columns are the grid's (the rules above or below);
// a row that is one cell and whose lines do not keep within them takes its
// columns from the gaps through its lines. Rows of running text are left
// whole. True when any row was split.
bool splitAlignedCells(Grid &g) {
  bool changed = false;
  std::set<double> riverXs; // edges this made from gaps
  for (size_t r = 0; r + 1 < g.ys.size(); ++r) {
    // The row's cells; a cell reaching into it from other rows leaves it whole.
    std::vector<size_t> band;
    bool whole = true;
    std::vector<Word> words;
    for (size_t i = 0; i < g.cells.size(); ++i) {
      const GridCell &c = g.cells[i];
      if (c.r0 > static_cast<int>(r) || c.r1 <= static_cast<int>(r))
        continue;
      if (c.r1 - c.r0 != 1)
        whole = false;
      band.push_back(i);
      words.insert(words.end(), c.words.begin(), c.words.end());
    }
    if (!whole || band.empty() || words.size() < 2)
      continue;
    std::vector<Line> lines = linesOfWords(words);
    if (lines.size() < 2)
      continue;
    std::vector<const Line *> lp = pointers(lines);
    int c0 = g.cells[band.front()].c0, c1 = g.cells[band.front()].c1;
    for (size_t i : band) {
      c0 = std::min(c0, g.cells[i].c0);
      c1 = std::max(c1, g.cells[i].c1);
    }
    const double left = g.xs[static_cast<size_t>(c0)], right = g.xs[static_cast<size_t>(c1)];
    std::vector<double> edges(g.xs.begin() + c0, g.xs.begin() + c1 + 1);
    // Ruled columns hold when few lines reach over them (a long entry may run
    // into an empty neighbour).
    bool fromRules = edges.size() > 2;
    if (fromRules) {
      size_t crossing = 0;
      for (const Line *l : lp)
        crossing += lineCrosses(edges, *l) ? 1 : 0;
      fromRules = crossing * 4 <= lp.size();
    }
    if (!fromRules) {
      if (band.size() != 1)
        continue;
      edges = riverEdges(lp, left, right);
    }
    if (edges.size() < 3)
      continue;
    std::vector<std::vector<const Line *>> rows = groupRows(lp, rowStarts(lp, edges));
    // Rows of figures, not the wrapped labels of a header: two rows or more
    // with a figure, and two rows only when they fill three columns each.
    size_t withFigures = 0;
    for (const auto &row : rows)
      withFigures += hasFigure(row) ? 1 : 0;
    bool enough = rows.size() >= 3 && withFigures >= 2;
    if (rows.size() == 2) {
      enough = withFigures == 2;
      for (const auto &row : rows)
        if (count(filledColumns(*row.front(), edges)) < 3)
          enough = false;
    }
    if (!enough || !bodyReadsAsTable(rows, edges, fromRules) || readsAsProse(rows, edges))
      continue;

    // New edges, then the cells of each new row.
    std::vector<double> bounds;
    for (size_t k = 1; k < rows.size(); ++k)
      bounds.push_back(rowBoundary(rows[k - 1], rows[k]));
    for (double y : bounds)
      insertEdge(g.ys, g.cells, y, false);
    if (!fromRules)
      for (size_t e = 1; e + 1 < edges.size(); ++e) {
        insertEdge(g.xs, g.cells, edges[e], true);
        riverXs.insert(edges[e]);
      }
    std::vector<GridCell> parts;
    for (size_t i : band) {
      const GridCell &cell = g.cells[i];
      GridCell model = cell;
      model.words.clear();
      for (size_t k = 0; k < rows.size(); ++k) {
        const int top = cell.r0 + static_cast<int>(k), bottom = top + 1;
        for (int c = cell.c0; c < cell.c1; ++c) {
          GridCell part = model;
          part.r0 = top;
          part.r1 = bottom;
          part.c0 = c;
          part.c1 = c + 1;
          for (const Line *l : rows[k])
            for (const Word &w : l->words) {
              const double mid = wordMid(w);
              const bool inCell = std::find_if(cell.words.begin(), cell.words.end(), [&](const Word &o) {
                                    return o.text == w.text && o.index == w.index;
                                  }) != cell.words.end();
              if (inCell && (c == cell.c0 || mid >= g.xs[static_cast<size_t>(c)]) &&
                  (c + 1 == cell.c1 || mid < g.xs[static_cast<size_t>(c) + 1]))
                part.words.push_back(w);
            }
          parts.push_back(std::move(part));
        }
      }
    }
    std::vector<GridCell> kept;
    for (size_t i = 0; i < g.cells.size(); ++i)
      if (std::find(band.begin(), band.end(), i) == band.end())
        kept.push_back(std::move(g.cells[i]));
    kept.insert(kept.end(), parts.begin(), parts.end());
    g.cells.swap(kept);
    r += rows.size() - 1;
    changed = true;
  }
  if (riverXs.empty())
    return changed;
  // Cells of one row now reaching over edges made from gaps (a header over
  // the columns found in the rows under it) split where their words allow.
  std::vector<GridCell> out;
  for (GridCell &cell : g.cells) {
    bool spansRiver = false;
    for (int c = cell.c0 + 1; c < cell.c1; ++c)
      if (riverXs.count(g.xs[static_cast<size_t>(c)]))
        spansRiver = true;
    if (!spansRiver || cell.r1 - cell.r0 != 1) {
      out.push_back(std::move(cell));
      continue;
    }
    std::vector<Line> lines = linesOfWords(cell.words);
    Grid sub;
    sub.xs.assign(g.xs.begin() + cell.c0, g.xs.begin() + cell.c1 + 1);
    // Only the edges made from gaps divide it.
    std::vector<double> kept{sub.xs.front()};
    for (size_t e = 1; e + 1 < sub.xs.size(); ++e)
      if (riverXs.count(sub.xs[e]))
        kept.push_back(sub.xs[e]);
    kept.push_back(sub.xs.back());
    sub.xs = kept;
    sub.ys = {0, 1};
    const double gap = minRiverWidth(lineHeightOf(pointers(lines)));
    std::vector<Word> others; // the entries of the other rows under these columns
    for (const GridCell &o : g.cells)
      if (o.r0 != cell.r0 && o.c0 >= cell.c0 && o.c1 <= cell.c1)
        others.insert(others.end(), o.words.begin(), o.words.end());
    const Extents entries = columnExtents(sub.xs, others);
    appendRowCells(sub, 0, pointers(lines), &entries, gap);
    for (GridCell &s : sub.cells) {
      GridCell part = cell;
      part.words = s.words;
      // Back to the grid's columns.
      part.c0 = static_cast<int>(std::lower_bound(g.xs.begin(), g.xs.end(), sub.xs[static_cast<size_t>(s.c0)] - 0.01) -
                                 g.xs.begin());
      part.c1 = static_cast<int>(std::lower_bound(g.xs.begin(), g.xs.end(), sub.xs[static_cast<size_t>(s.c1)] - 0.01) -
                                 g.xs.begin());
      out.push_back(std::move(part));
    }
  }
  g.cells.swap(out);
  return true;
}

// ---- Tables open at their sides ----

// The horizontal rule at y (within 2) that reaches over [left, right], or null.
const HRule *ruleAcross(const PageRules &rules, double y, double left, double right) {
  for (const HRule &h : rules.horizontal)
    if (std::fabs(h.y - y) <= 2 && h.x0 <= left + 2 && h.x1 >= right - 2)
      return &h;
  return nullptr;
}

// A table whose rules across, above and under it, run on past its outer
// vertical rules has columns there too (the first and last columns of a table
// ruled only between its columns): a column of cells on each such side that
// holds text. True when the grid grew.
bool openSides(const PageWork &work, Grid &g) {
  const double left = g.xs.front(), right = g.xs.back(), top = g.ys.front(), bottom = g.ys.back();
  const HRule *over = ruleAcross(work.rules, top, left, right);
  const HRule *under = ruleAcross(work.rules, bottom, left, right);
  if (!over || !under)
    return false;
  auto holdsText = [&](double x0, double x1) {
    for (const ZQPdfText *t : work.page.texts) {
      if (!t || t->inTable || turned(*t))
        continue;
      const double x = (t->xMin + t->xMax) * 0.5, y = (t->yMin + t->yMax) * 0.5;
      if (x > x0 && x < x1 && y > top && y < bottom)
        return true;
    }
    return false;
  };
  bool grew = false;
  const int rows = static_cast<int>(g.ys.size()) - 1;
  const double newLeft = std::max(over->x0, under->x0), newRight = std::min(over->x1, under->x1);
  if (newLeft < left - 10 && holdsText(newLeft, left)) {
    insertEdge(g.xs, g.cells, newLeft, true);
    for (int r = 0; r < rows; ++r) {
      GridCell c;
      c.r0 = r;
      c.r1 = r + 1;
      c.c0 = 0;
      c.c1 = 1;
      c.borderColor = g.cells.empty() ? 0 : g.cells.front().borderColor;
      g.cells.push_back(c);
    }
    grew = true;
  }
  if (newRight > right + 10 && holdsText(right, newRight)) {
    g.xs.push_back(newRight);
    const int k = static_cast<int>(g.xs.size()) - 2;
    for (int r = 0; r < rows; ++r) {
      GridCell c;
      c.r0 = r;
      c.r1 = r + 1;
      c.c0 = k;
      c.c1 = k + 1;
      c.borderColor = g.cells.empty() ? 0 : g.cells.front().borderColor;
      g.cells.push_back(c);
    }
    grew = true;
  }
  return grew;
}

// ---- Tables read between rules and inside boxes ----

// Lines wholly inside a box (words within the sides); false when a line
// reaches over a side.
bool linesInside(const std::vector<Line> &flow, double left, double top, double right, double bottom,
                 std::vector<Line> &out) {
  out.clear();
  for (const Line &line : flow) {
    const double mid = (line.top + line.bottom) * 0.5;
    if (mid < top || mid > bottom)
      continue;
    Line part;
    if (!partInside(line, left, right, part))
      return false;
    if (!part.words.empty())
      out.push_back(part);
  }
  return true;
}

// A table read from the lines of a box or of the bands between rules: the
// first band (or the first row when there is one band) is the header, whose
// words may reach over the columns that the body rows' gaps give.
bool readBands(const std::vector<std::vector<Line>> &bands, const std::vector<double> &bandYs, double left,
               double right, Grid &g, double &headerBottom) {
  std::vector<const Line *> all, body, header;
  for (size_t b = 0; b < bands.size(); ++b)
    for (const Line &l : bands[b]) {
      all.push_back(&l);
      if (bands.size() >= 2 && b == 0)
        header.push_back(&l);
      else
        body.push_back(&l);
    }
  if (all.empty())
    return false;
  std::vector<double> edges;
  if (bands.size() == 1) {
    // One band: the header is its first row when its first line does not line up.
    edges = riverEdges(body, left, right);
    if (edges.size() < 3 && body.size() >= 3) {
      std::vector<const Line *> rest(body.begin() + 1, body.end());
      edges = riverEdges(rest, left, right);
      if (edges.size() >= 3) {
        header.push_back(body.front());
        body = rest;
      }
    }
  } else {
    if (header.size() > kMaxHeaderLines)
      return false;
    edges = riverEdges(body, left, right);
  }
  if (edges.size() < 3)
    return false;
  const double minGap = minRiverWidth(lineHeightOf(all));
  if (!header.empty() && !headerFits(header, body, edges))
    return false;

  g = Grid();
  g.xs = edges;
  g.ys = {bandYs.front()};
  std::vector<std::vector<const Line *>> bodyRows;
  if (!header.empty()) {
    const double hb = bands.size() >= 2 ? bandYs[1] : rowBoundary(header, {body.front()});
    g.ys.push_back(hb);
    const Extents entries = columnExtents(edges, body);
    appendRowCells(g, 0, header, &entries, minGap);
    headerBottom = hb;
  } else {
    headerBottom = bandYs.front();
  }
  // Body rows band by band; rows break at the rules between bands.
  size_t bandStart = header.empty() || bands.size() == 1 ? 0 : 1;
  for (size_t b = bandStart; b < bands.size(); ++b) {
    std::vector<const Line *> lines;
    for (const Line &l : bands[b])
      if (std::find(header.begin(), header.end(), &l) == header.end())
        lines.push_back(&l);
    if (lines.empty())
      continue;
    auto rows = groupRows(lines, rowStarts(lines, edges));
    for (size_t k = 0; k < rows.size(); ++k) {
      const double bottom = k + 1 < rows.size() ? rowBoundary(rows[k], rows[k + 1]) : bandYs[b + 1];
      g.ys.push_back(bottom);
      appendRowCells(g, static_cast<int>(g.ys.size()) - 2, rows[k]);
      bodyRows.push_back(rows[k]);
    }
  }
  if (bodyRows.empty())
    return false;
  // A last row of one entry is more likely a caption or note over the next rule.
  if (count(rowColumns(bodyRows.back(), edges)) < 2)
    return false;
  // Columns from the gaps of a row or two are chance (lines of code, a
  // rendered example under its source); a few aligned lines alone in a box
  // are more often a form's heading.
  if (bodyRows.size() < 3 || (bands.size() == 1 && header.empty() && bodyRows.size() < 4))
    return false;
  return bodyReadsAsTable(bodyRows, edges, false);
}

} // namespace

// ---- Public helpers ----

PageRules pageRules(const std::vector<GfxRuleRecord> &captured) {
  PageRules out;
  for (const GfxRuleRecord &r : captured) {
    if (!finite(r.x) || !finite(r.y) || !finite(r.width) || !finite(r.height))
      continue;
    const double x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
    const double y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
    if (r.kind == 2) {
      if (x1 - x0 >= y1 - y0)
        out.horizontal.push_back({x0, x1, (y0 + y1) * 0.5});
      else
        out.vertical.push_back({(x0 + x1) * 0.5, y0, y1});
    } else if (r.kind == 1) {
      out.horizontal.push_back({x0, x1, y0});
      out.horizontal.push_back({x0, x1, y1});
      out.vertical.push_back({x0, y0, y1});
      out.vertical.push_back({x1, y0, y1});
    }
  }
  joinPieces(
      out.horizontal, [](const HRule &h) { return h.y; }, [](const HRule &h) { return h.x0; },
      [](HRule &h) -> double & { return h.x1; });
  joinPieces(
      out.vertical, [](const VRule &v) { return v.x; }, [](const VRule &v) { return v.y0; },
      [](VRule &v) -> double & { return v.y1; });
  return out;
}

std::vector<Line> makeLines(const std::vector<ZQPdfText *> &texts, size_t *rotated) {
  std::vector<ZQPdfText *> upright;
  size_t sideways = 0;
  for (ZQPdfText *t : texts) {
    if (!t || !finite(t->xMin) || !finite(t->xMax) || !finite(t->yMin) || !finite(t->yMax) || !finite(t->baseline))
      continue;
    if (t->xMax - t->xMin < 0.5)
      continue; // a mark without width
    if (turned(*t)) {
      ++sideways;
      continue;
    }
    upright.push_back(t);
  }
  if (rotated)
    *rotated = sideways;
  auto baselineOf = [](const ZQPdfText *t) { return t->baseline != 0 ? t->baseline : t->yMax; };
  std::stable_sort(upright.begin(), upright.end(),
                   [&](const ZQPdfText *a, const ZQPdfText *b) { return baselineOf(a) < baselineOf(b); });
  std::vector<Line> lines;
  for (ZQPdfText *t : upright) {
    const double b = baselineOf(t);
    const double h = std::max(t->yMax - t->yMin, 1.0);
    if (lines.empty() || b - lines.back().baseline > std::max(1.0, 0.3 * std::min(h, lines.back().height()))) {
      Line l;
      l.baseline = b;
      l.top = t->yMin;
      l.bottom = t->yMax;
      lines.push_back(l);
    }
    Line &l = lines.back();
    l.top = std::min(l.top, t->yMin);
    l.bottom = std::max(l.bottom, t->yMax);
    appendWords(t, l.words);
  }
  for (Line &l : lines) {
    std::sort(l.words.begin(), l.words.end(), [](const Word &a, const Word &b) { return a.x0 < b.x0; });
    l.x0 = l.words.front().x0;
    l.x1 = l.x0;
    for (const Word &w : l.words)
      l.x1 = std::max(l.x1, w.x1);
  }
  return lines;
}

std::vector<std::pair<double, double>> rivers(const std::vector<const Line *> &lines, double left, double right,
                                              double minWidth) {
  std::vector<std::pair<double, double>> free{{left, right}};
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const Line *l : lines) {
    for (const Word &w : l->words) {
      lo = std::min(lo, w.x0);
      hi = std::max(hi, w.x1);
      std::vector<std::pair<double, double>> next;
      for (const auto &f : free) {
        if (w.x1 <= f.first || w.x0 >= f.second) {
          next.push_back(f);
          continue;
        }
        if (w.x0 - f.first >= minWidth)
          next.emplace_back(f.first, w.x0);
        if (f.second - w.x1 >= minWidth)
          next.emplace_back(w.x1, f.second);
      }
      free.swap(next);
    }
  }
  std::vector<std::pair<double, double>> out;
  for (const auto &f : free)
    if (f.first > lo && f.second < hi && f.second - f.first >= minWidth)
      out.push_back(f);
  return out;
}

std::vector<size_t> rowStarts(const std::vector<const Line *> &lines, const std::vector<double> &edges) {
  std::vector<size_t> starts;
  if (lines.empty())
    return starts;
  // Row gaps stand out when some line gaps are clearly wider than the narrowest.
  std::vector<double> gaps;
  for (size_t i = 1; i < lines.size(); ++i)
    gaps.push_back(lines[i]->baseline - lines[i - 1]->baseline);
  const double h = lineHeightOf(lines);
  const double narrow = gaps.empty() ? 0 : *std::min_element(gaps.begin(), gaps.end());
  const double wide = narrow + std::max(2.0, 0.2 * h);
  bool standOut = false;
  for (double d : gaps)
    if (d >= wide)
      standOut = true;

  std::vector<char> first;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<char> f = filledColumns(*lines[i], edges);
    bool carries = false;
    if (!starts.empty()) {
      bool subset = true;
      for (size_t c = 0; c < f.size(); ++c)
        if (f[c] && !first[c])
          subset = false;
      carries = subset && count(f) < count(first);
      if (carries) {
        if (standOut) {
          carries = gaps[i - 1] < wide;
        } else {
          // Its row's first filled column empty, or carried on in lower case
          // from a line that had words to wrap.
          const size_t lead = static_cast<size_t>(std::find(first.begin(), first.end(), 1) - first.begin());
          carries = lead >= f.size() || !f[lead] ||
                    (startsLowerCase(*lines[i], edges, lead) && wordsIn(*lines[i - 1], edges, lead) >= 2);
        }
      }
    }
    if (!carries) {
      starts.push_back(i);
      first = f;
    }
  }
  return starts;
}

void detectTextTables(ZQPdfPage &page, size_t firstTable, const PageRules &rules) {
  PageWork work{page, rules, {}, {}};
  const size_t ruledEnd = page.tables.size();

  // Ruled grids whose cells are nearly all empty (a chart's gridlines) or that
  // hold a figure's lines are no tables.
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &table = page.tables[t];
    if (!table.isTable)
      continue;
    size_t cells = 0, holding = 0;
    std::set<int> rowsOf, columnsOf;
    for (const ZQPdfTableCell &c : table.cells) {
      rowsOf.insert(c.row);
      columnsOf.insert(c.column);
      if (c.mergeNext)
        continue;
      ++cells;
      holding += c.texts.empty() ? 0 : 1;
    }
    // (A form's row or two of empty boxes to fill in stays a table.)
    const bool gridlines = holding * kMostlyEmpty < cells && rowsOf.size() >= 3 && columnsOf.size() >= 3;
    if (holding > 0 && !gridlines &&
        !work.drawingInside(table.x, table.y, table.x + table.width, table.y + table.height, false, &table))
      continue;
    for (ZQPdfTableCell &c : table.cells)
      for (ZQPdfText *text : c.texts)
        if (text)
          text->inTable = false;
    table.cells.clear();
    table.isTable = false;
    table.rowCount = table.columnCount = 0;
  }
  // Texts still named by a valid table stay placed.
  for (size_t t = firstTable; t < ruledEnd; ++t)
    for (ZQPdfTableCell &c : page.tables[t].cells)
      for (ZQPdfText *text : c.texts)
        if (text)
          text->inTable = true;

  // Ruled tables: words to the cells holding them, cells holding aligned
  // rows split, short tables continued downward.
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &table = page.tables[t];
    if (!table.isTable || table.cells.empty())
      continue;
    Grid g;
    if (!gridOfTable(table, g))
      continue;
    // Places of the grid that no cell covers (a corner the rules left open)
    // get a cell each; columns outside the outer rules, under and over rules
    // that run on past them, join the table.
    bool changed = fillHoles(g);
    changed |= openSides(work, g);
    // Texts of no cell whose middle lies in one (their top-left corner just
    // outside the table) join it.
    const CellMap map(g);
    for (ZQPdfText *t : page.texts) {
      if (!t || t->inTable || work.placed.count(t) || turned(*t))
        continue;
      const int c = map.at((t->xMin + t->xMax) * 0.5, textMiddle(t));
      if (c < 0)
        continue;
      appendWords(t, g.cells[static_cast<size_t>(c)].words);
      t->inTable = true;
      changed = true;
    }
    changed |= settleWords(g);
    changed |= splitAlignedCells(g);
    if (g.ys.size() <= 3) {
      Continuation cont;
      // The finest columns of the table's last row.
      std::vector<double> edges;
      for (const GridCell &c : g.cells)
        if (c.r1 + 1 == static_cast<int>(g.ys.size())) {
          edges.push_back(g.xs[static_cast<size_t>(c.c0)]);
          edges.push_back(g.xs[static_cast<size_t>(c.c1)]);
        }
      std::sort(edges.begin(), edges.end());
      edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
      if (edges.size() >= 3 && continueDown(work, g.xs.front(), g.xs.back(), g.ys.back(), g.xs, {}, cont)) {
        appendContinuation(g, cont);
        changed = true;
      }
    }
    if (!changed)
      continue;
    // The outline keeps its box; columns at open sides widen it, rows read
    // under it lengthen it.
    const double x = g.xs.front() < table.x - 2 ? g.xs.front() : table.x, y = table.y;
    const double right = std::max(table.x + table.width, g.xs.back() - 2 > table.x + table.width ? g.xs.back() : 0.0);
    const double bottom = table.y + table.height;
    writeGrid(work, table, g);
    table.x = x;
    table.y = y;
    table.width = right - x;
    table.height = std::max(bottom, g.ys.back()) - y;
  }

  // Outlines that were no tables: a box holding rows aligned in columns, or a
  // box round a header that rows under it line up with.
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &box = page.tables[t];
    if (box.isTable || box.width < 30 || box.height < 8)
      continue;
    const double top = box.y, bottom = box.y + box.height;
    double left = box.x, right = box.x + box.width;
    // Rules above and under it that run on past its sides over text widen it.
    Grid sides;
    sides.xs = {left, right};
    sides.ys = {top, bottom};
    sides.cells.push_back(GridCell());
    if (openSides(work, sides)) {
      left = sides.xs.front();
      right = sides.xs.back();
    }
    std::vector<Line> inside;
    if (!linesInside(work.flowLines(), left, top, right, bottom, inside) || inside.empty())
      continue;
    Grid g;
    double headerBottom = 0;
    const bool drawn = work.drawingInside(left, top, right, bottom, true);
    if (!drawn && readBands({inside}, {top, bottom}, left, right, g, headerBottom)) {
      writeGrid(work, box, g);
      continue;
    }
    // A header box: its rows one line, or lines that make one row.
    std::vector<const Line *> header = pointers(inside);
    std::vector<double> edges{left};
    for (const VRule &v : rules.vertical)
      if (v.x > left + 2 && v.x < right - 2 && v.y0 <= top + 0.3 * box.height &&
          v.y1 >= bottom - 0.3 * box.height)
        edges.push_back(v.x);
    edges.push_back(right);
    if (header.size() > kMaxHeaderLines)
      continue;
    Continuation cont;
    if (work.drawingInside(left, top, right, bottom, false) ||
        !continueDown(work, left, right, bottom, edges, header, cont) ||
        work.drawingInside(left, bottom, right, cont.bottom, true))
      continue;
    g = Grid();
    g.xs = cont.edges;
    g.ys = {top, bottom};
    std::vector<const Line *> below;
    for (const auto &row : cont.rows)
      below.insert(below.end(), row.begin(), row.end());
    const Extents entries = columnExtents(cont.edges, below);
    appendRowCells(g, 0, header, edges.size() <= 2 ? &entries : nullptr, minRiverWidth(lineHeightOf(header)));
    appendContinuation(g, cont);
    writeGrid(work, box, g);
  }

  // Tables between horizontal rules of one width: a header band, body bands;
  // or a header between two rules with the rows under it.
  std::vector<HRule> free;
  for (const HRule &h : rules.horizontal) {
    if (h.x1 - h.x0 < 40)
      continue;
    bool inTable = false;
    for (const ZQPdfTable &table : page.tables)
      if (table.isTable && h.y >= table.y - 2 && h.y <= table.y + table.height + 2 &&
          std::min(h.x1, table.x + table.width) - std::max(h.x0, table.x) > 0.5 * (h.x1 - h.x0))
        inTable = true;
    if (!inTable)
      free.push_back(h);
  }
  std::sort(free.begin(), free.end(), [](const HRule &a, const HRule &b) { return a.y < b.y; });
  std::vector<char> used(free.size(), 0);
  for (size_t i = 0; i < free.size(); ++i) {
    if (used[i])
      continue;
    const HRule top = free[i];
    const double tolerance = std::max(6.0, 0.03 * (top.x1 - top.x0));
    // The rules under it of the same width, in order.
    std::vector<size_t> stack{i};
    for (size_t j = i + 1; j < free.size(); ++j)
      if (!used[j] && std::fabs(free[j].x0 - top.x0) <= tolerance && std::fabs(free[j].x1 - top.x1) <= tolerance &&
          free[j].y > free[stack.back()].y + 2)
        stack.push_back(j);
    if (stack.size() < 2)
      continue;
    const std::vector<Line> flow = work.flowLines();
    const double left = top.x0, right = top.x1;
    // Bands from the top rule down while each holds lines and the whole reads
    // as a table; the longest that does wins.
    std::vector<std::vector<Line>> bands;
    std::vector<double> ys{top.y};
    Grid best;
    size_t bestEnd = 0;
    for (size_t k = 1; k < stack.size(); ++k) {
      const double y = free[stack[k]].y;
      std::vector<Line> inside;
      if (!linesInside(flow, left - kSideTolerance, ys.back(), right + kSideTolerance, y, inside) || inside.empty())
        break;
      bands.push_back(inside);
      ys.push_back(y);
      Grid g;
      double headerBottom = 0;
      if (readBands(bands, ys, left, right, g, headerBottom) &&
          !work.drawingInside(left, top.y, right, y, true)) {
        best = g;
        bestEnd = k;
      }
    }
    if (bestEnd > 0) {
      ZQPdfTable table;
      writeGrid(work, table, best);
      page.tables.push_back(table);
      for (size_t k = 0; k <= bestEnd; ++k)
        used[stack[k]] = 1;
      continue;
    }
    // Two rules round a header, rows under it. Two rules round a line that
    // nothing under it lines up with: a ruled line, whose lower rule opens no
    // table either.
    if (bands.empty())
      continue;
    std::vector<Line> &head = bands.front();
    if (head.size() > kMaxHeaderLines)
      continue;
    const double minGap = minRiverWidth(lineHeightOf(pointers(head)));
    int pieces = 0;
    for (const Line &l : head)
      pieces = std::max(pieces, static_cast<int>(fragments(l, minGap).size()));
    Continuation cont;
    const double headBottom = free[stack[1]].y;
    if (pieces < 2 || !continueDown(work, left, right, headBottom, {left, right}, pointers(head), cont) ||
        work.drawingInside(left, top.y, right, cont.bottom, true)) {
      used[stack[1]] = 1;
      continue;
    }
    Grid g;
    g.xs = cont.edges;
    g.ys = {top.y, headBottom};
    std::vector<const Line *> below;
    for (const auto &row : cont.rows)
      below.insert(below.end(), row.begin(), row.end());
    const Extents entries = columnExtents(cont.edges, below);
    appendRowCells(g, 0, pointers(head), &entries, minGap);
    appendContinuation(g, cont);
    ZQPdfTable table;
    writeGrid(work, table, g);
    page.tables.push_back(table);
    used[stack[0]] = used[stack[1]] = 1;
  }

  // Cut texts: the pieces take the places of the texts in the page's list.
  if (work.pieces.empty())
    return;
  std::vector<ZQPdfText *> texts;
  texts.reserve(page.texts.size());
  for (ZQPdfText *t : page.texts) {
    auto it = work.pieces.find(t);
    if (it == work.pieces.end()) {
      texts.push_back(t);
      continue;
    }
    texts.insert(texts.end(), it->second.begin(), it->second.end());
  }
  // A cut text still named by a cell of another table: that cell takes its pieces.
  for (ZQPdfTable &table : page.tables)
    for (ZQPdfTableCell &cell : table.cells) {
      std::vector<ZQPdfText *> named;
      bool replaced = false;
      for (ZQPdfText *t : cell.texts) {
        auto it = work.pieces.find(t);
        if (it == work.pieces.end()) {
          named.push_back(t);
          continue;
        }
        replaced = true;
        named.insert(named.end(), it->second.begin(), it->second.end());
      }
      if (replaced)
        cell.texts.swap(named);
    }
  page.texts.swap(texts);
  for (auto &e : work.pieces)
    delete e.first;
}

} // namespace tabletext
