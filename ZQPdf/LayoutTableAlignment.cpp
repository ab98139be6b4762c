// Table stage: tables from text alignment. Rows from baselines, columns from
// the gaps that run through every row; tables read inside outlined boxes and
// between horizontal rules of one width, and the tests that tell them from
// prose, lists and lines of code.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <cwctype>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// Words of a line this far apart (points) or more may stand in two columns
// (partColumnsUnderHead).
constexpr double kMinWordGap = 0.5;
// A list item's label is at most this many characters ("(iv)." and shorter).
constexpr size_t kMaxListLabel = 5;
// A line number of a listing has at most this many digits.
constexpr size_t kMaxLineNumberDigits = 5;
// A column of running text holds more than this many words a line (median).
constexpr double kProseWordsPerLine = 3;
// A column edge from gaps needs words of this many lines, out of
// kManyLines or more (else of kFewLinesReach lines).
constexpr int kManyLinesReach = 3;
constexpr int kFewLinesReach = 2;
constexpr size_t kManyLines = 8;
// A body read from gaps fills at least this share of its row and column places.
constexpr double kMinFilledShare = 0.4;
// Row gaps stand out from line gaps when wider than the narrowest by this
// (points) or this share of the line height, whichever is more.
constexpr double kRowGapPoints = 2.0;
constexpr double kRowGapShare = 0.2;
constexpr size_t kMaxLineGapsPerRowGap = 3;
// Rules between which a table is read are at least this long (points) ...
constexpr double kMinBandRule = 40;
// ... and end within this (points) or share of their length of each other.
constexpr double kSameWidthPoints = 6.0;
constexpr double kSameWidthShare = 0.03;
// A rule at most this far (points) under a line's baseline, its ends within
// kUnderlineEnds of the line's words, underlines them.
constexpr double kUnderlineDrop = 3.0;
constexpr double kUnderlineEnds = 1.5;
// A rule lies in a table found before when within this (points) of its box
// and more than this share of it overlaps the table.
constexpr double kInTableReach = 2;
constexpr double kInTableShare = 0.5;
// A header band over a longer body band holds at most this many lines.
constexpr size_t kMaxBandHeaderLines = 8;
// Pieces of a rule lie on one line within this (points), at most kPieceGap
// apart, kMinPieces or more of them.
constexpr double kPieceLine = 1.0;
constexpr double kPieceGap = 12.0;
constexpr size_t kMinPieces = 3;
// Rules of a stack lie more than this (points) apart.
constexpr double kMinBandHeight = 2;
// An outline smaller than this (points) holds no table.
constexpr double kMinBoxWidth = 30;
constexpr double kMinBoxHeight = 8;
// Rows read from gaps: at least this many; a box of one band without a
// header needs kMinBoxRows.
constexpr size_t kMinBodyRows = 3;
constexpr size_t kMinBoxRows = 4;
// A box of one band tries its first line as a header when it holds at least
// this many lines.
constexpr size_t kMinHeaderRowLines = 3;
// A box may hold this many lines of notes under its table, each at most this
// many of its line heights under the line above.
constexpr size_t kMaxBoxNotes = 2;
constexpr double kMaxNoteGap = 1.5;
// A box whose rows leave this much of it (points) under its ruled cells free
// holds more than those cells.
constexpr double kFreeUnderCells = 10.0;

// A list item's label: a bullet, or a short number or letter closed by ")" or
// "." ("2.", "b)", "(iv)").
bool isListMarker(const std::wstring &t) {
  if (t.size() == 1)
    return t[0] == L'\x2022' || t[0] == L'\x00b7' || t[0] == L'\x25e6' || t[0] == L'\x25aa' || t[0] == L'\x2013' ||
           t[0] == L'-' || t[0] == L'*';
  if (t.size() < 2 || t.size() > kMaxListLabel || (t.back() != L')' && t.back() != L'.'))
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
      bool digits = first.size() <= kMaxLineNumberDigits;
      for (wchar_t ch : first)
        digits = digits && ch >= L'0' && ch <= L'9';
      const long n = digits ? std::stol(first) : -1;
      numbered = numbered && digits && (previous < 0 || n == previous + 1);
      previous = n;
    }
  return labels >= 2 && (markers || numbered || terms);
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

} // namespace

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
    if (!c.empty() && median(c) <= kProseWordsPerLine)
      return false;
  return true;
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
  const int enough = lines.size() >= kManyLines ? kManyLinesReach : kFewLinesReach;
  for (size_t c = 0; c + 1 < edges.size() && edges.size() >= kMinColumnEdges;) {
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

void partColumnsUnderHead(std::vector<double> &edges, const Line &head, const std::vector<const Line *> &body) {
  if (body.empty())
    return;
  const double h = lineHeightOf(body);
  const auto pieces = fragments(head, minRiverWidth(std::max(head.height(), kMinLineHeight)));
  const int enough = body.size() >= kManyLines ? kManyLinesReach : kFewLinesReach;
  for (size_t p = 0; p + 1 < pieces.size(); ++p) {
    const auto &a = pieces[p], &b = pieces[p + 1];
    const int c = columnAt(edges, (a.first + a.second) * 0.5);
    if (c != columnAt(edges, (b.first + b.second) * 0.5))
      continue;
    // The stretches between the two pieces that no word of the column covers.
    std::vector<std::pair<double, double>> free{{a.second, b.first}};
    for (const Line *l : body)
      for (const Word &w : l->words) {
        if (columnAt(edges, wordMid(w)) != c)
          continue;
        std::vector<std::pair<double, double>> next;
        for (const auto &f : free) {
          if (w.x1 <= f.first || w.x0 >= f.second) {
            next.push_back(f);
            continue;
          }
          if (w.x0 > f.first)
            next.emplace_back(f.first, w.x0);
          if (w.x1 < f.second)
            next.emplace_back(w.x1, f.second);
        }
        free.swap(next);
      }
    const auto widest = std::max_element(free.begin(), free.end(), [](const auto &x, const auto &y) {
      return x.second - x.first < y.second - y.first;
    });
    if (widest == free.end() || widest->second - widest->first < kMinWordGap)
      continue;
    const double x = (widest->first + widest->second) * 0.5;
    // Entries on both sides, in enough lines, each side under its piece.
    int leftLines = 0, rightLines = 0;
    std::pair<double, double> leftSpan{HUGE_VAL, -HUGE_VAL}, rightSpan{HUGE_VAL, -HUGE_VAL};
    for (const Line *l : body) {
      bool onLeft = false, onRight = false;
      for (const Word &w : l->words) {
        if (columnAt(edges, wordMid(w)) != c)
          continue;
        auto &span = w.x1 <= x ? leftSpan : rightSpan;
        (w.x1 <= x ? onLeft : onRight) = true;
        span = {std::min(span.first, w.x0), std::max(span.second, w.x1)};
      }
      leftLines += onLeft ? 1 : 0;
      rightLines += onRight ? 1 : 0;
    }
    if (leftLines < enough || rightLines < enough || !(a.first < leftSpan.second + h && a.second > leftSpan.first - h) ||
        !(b.first < rightSpan.second + h && b.second > rightSpan.first - h))
      continue;
    edges.insert(edges.begin() + c + 1, x);
  }
}

// The body rows of lines read with the edges pass as a table: enough rows,
// columns filled, not running text. Edges from gaps (not from rules) ask more.
// When not, reason (when given) says why.
bool bodyReadsAsTable(const std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges,
                      bool edgesFromRules, const char **reason) {
  const char *unused = nullptr;
  const char *&why = reason ? *reason : unused;
  if (edges.size() < kMinColumnEdges || rows.empty()) {
    why = "fewer than two columns";
    return false;
  }
  int multi = 0;
  for (const auto &row : rows) {
    std::vector<char> f(edges.size() - 1, 0);
    for (const Line *l : row)
      for (const Word &w : l->words)
        f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
    if (count(f) >= kMinFilledColumns)
      ++multi;
  }
  if (multi * 2 < static_cast<int>(rows.size()) || (!edgesFromRules && multi < 2)) {
    why = "fewer than half its rows fill two columns";
    return false;
  }
  if (edgesFromRules)
    return true;
  if (readsAsProse(rows, edges)) {
    why = "reads as prose";
    return false;
  }
  if (filledShare(rows, edges) < kMinFilledShare) {
    why = "text in too few of its row and column places";
    return false;
  }
  if (isMarkedList(rows, edges)) {
    why = "a list: bullets, line numbers or terms in its first column";
    return false;
  }
  return true;
}

// Drops trailing rows that fill one column only (notes under a table).
void dropTrailingSingles(std::vector<std::vector<const Line *>> &rows, const std::vector<double> &edges) {
  while (!rows.empty()) {
    std::vector<char> f(edges.size() - 1, 0);
    for (const Line *l : rows.back())
      for (const Word &w : l->words)
        f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
    if (count(f) >= kMinFilledColumns)
      break;
    rows.pop_back();
  }
}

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
  const double wide = narrow + std::max(kRowGapPoints, kRowGapShare * h);
  // They mark rows when there is one for every kMaxLineGapsPerRowGap line
  // gaps or fewer: a blank line between groups of one-line rows marks none.
  size_t wideGaps = 0;
  for (double d : gaps)
    wideGaps += d >= wide ? 1 : 0;
  const bool standOut = wideGaps > 0 && (gaps.size() - wideGaps) <= kMaxLineGapsPerRowGap * wideGaps;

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

namespace {

// Header and body lines of the bands and the columns of the body: the first
// band (or the first row when there is one band) is the header. False (with
// the reason) when there are no columns or the header does not fit them.
bool splitHeader(const std::vector<std::vector<Line>> &bands, double left, double right,
                 std::vector<const Line *> &all, std::vector<const Line *> &body,
                 std::vector<const Line *> &header, std::vector<double> &edges, const char *&reason) {
  for (size_t b = 0; b < bands.size(); ++b)
    for (const Line &l : bands[b]) {
      all.push_back(&l);
      if (bands.size() >= 2 && b == 0)
        header.push_back(&l);
      else
        body.push_back(&l);
    }
  if (all.empty()) {
    reason = "no lines";
    return false;
  }
  if (bands.size() == 1) {
    // One band: the header is its first row when its first line does not line up.
    edges = riverEdges(body, left, right);
    if (edges.size() < kMinColumnEdges && body.size() >= kMinHeaderRowLines) {
      std::vector<const Line *> rest(body.begin() + 1, body.end());
      edges = riverEdges(rest, left, right);
      if (edges.size() >= kMinColumnEdges) {
        header.push_back(body.front());
        body = rest;
      }
    }
  } else {
    if (header.size() > (body.size() > header.size() ? kMaxBandHeaderLines : kMaxHeaderLines)) {
      reason = "too many lines in the header band";
      return false;
    }
    edges = riverEdges(body, left, right);
  }
  if (!header.empty())
    partColumnsUnderHead(edges, *header.back(), body);
  if (edges.size() < kMinColumnEdges) {
    reason = "no gaps run through its lines to make columns";
    return false;
  }
  if (!header.empty() && !headerFits(header, body, edges)) {
    reason = "the header does not stand over the columns";
    return false;
  }
  return true;
}

// Body rows band by band into the grid; rows break at the rules between bands.
void appendBandRows(Grid &g, const std::vector<std::vector<Line>> &bands, const std::vector<double> &bandYs,
                    const std::vector<const Line *> &header, const std::vector<double> &edges,
                    std::vector<std::vector<const Line *>> &bodyRows) {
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
}

// A table read from the lines of a box or of the bands between rules: the
// header's words may reach over the columns that the body rows' gaps give.
// False (with the reason) when it does not read as a table.
bool readBands(const std::vector<std::vector<Line>> &bands, const std::vector<double> &bandYs, double left,
               double right, const PageRules &rules, Grid &g, const char *&reason) {
  std::vector<const Line *> all, body, header;
  std::vector<double> edges;
  if (!splitHeader(bands, left, right, all, body, header, edges, reason))
    return false;
  const double minGap = minRiverWidth(lineHeightOf(all));
  g = Grid();
  g.xs = edges;
  g.ys = {bandYs.front()};
  if (!header.empty()) {
    const double hb = bands.size() >= 2 ? bandYs[1] : rowBoundary(header, {body.front()});
    const Extents entries = columnExtents(edges, body);
    appendHeadRows(g, hb, header, &entries, minGap, &rules);
  }
  std::vector<std::vector<const Line *>> bodyRows;
  appendBandRows(g, bands, bandYs, header, edges, bodyRows);
  if (bodyRows.empty()) {
    reason = "no body rows";
    return false;
  }
  // A last row of one entry is more likely a caption or note over the next rule.
  if (count(rowColumns(bodyRows.back(), edges)) < kMinFilledColumns) {
    reason = "its last row is one entry (a caption or note)";
    return false;
  }
  // Columns from the gaps of a row or two are chance (lines of code, a
  // rendered example under its source); a few aligned lines alone in a box
  // are more often a form's heading.
  if (bodyRows.size() < kMinBodyRows || (bands.size() == 1 && header.empty() && bodyRows.size() < kMinBoxRows)) {
    reason = "too few body rows";
    return false;
  }
  return bodyReadsAsTable(bodyRows, edges, false, &reason);
}

// The table of a box's lines (readBands with the box as one band); lines of
// one piece at its foot (a source or a note set inside the box) are left out
// when the lines over them read as a table.
bool readBox(const std::vector<Line> &inside, double left, double top, double right, double bottom,
             const PageRules &rules, Grid &g, const char *&reason) {
  if (readBands({inside}, {top, bottom}, left, right, rules, g, reason))
    return true;
  std::vector<Line> lines = inside;
  for (size_t notes = 0; notes < kMaxBoxNotes && lines.size() > kMinBoxRows; ++notes) {
    const Line &last = lines.back(), &above = lines[lines.size() - 2];
    const double h = std::max(last.height(), 1.0);
    if (fragments(last, minRiverWidth(h)).size() != 1 || last.top - above.bottom > kMaxNoteGap * h)
      return false;
    const double foot = (above.bottom + last.top) * 0.5;
    lines.pop_back();
    const char *why = "";
    if (readBands({lines}, {top, foot}, left, right, rules, g, why))
      return true;
  }
  return false;
}

// The box widened by rules above and under it that run on past its sides
// over text.
void widenBySides(const PageWork &work, double top, double bottom, double &left, double &right) {
  Grid sides;
  sides.xs = {left, right};
  sides.ys = {top, bottom};
  sides.cells.push_back(GridCell());
  if (openSides(work, sides)) {
    left = sides.xs.front();
    right = sides.xs.back();
  }
}

// An outline that was no table: rows aligned in columns inside it, or a
// header that rows under it line up with.
void readOutlinedBox(PageWork &work, ZQPdfTable &box) {
  const double top = box.y, bottom = box.y + box.height;
  double left = box.x, right = box.x + box.width;
  widenBySides(work, top, bottom, left, right);
  std::vector<Line> inside;
  const bool within = linesInside(work.flowLines(), left, top, right, bottom, inside);
  if (!within || inside.empty()) {
    work.note(kStageAlignment, left, top, right, bottom, false,
              !within ? "a line runs over its sides" : "outline without text");
    return;
  }
  Grid g;
  const char *reason = "";
  const bool drawn = work.drawingInside(left, top, right, bottom, false, nullptr, &reason);
  if (!drawn && readBox(inside, left, top, right, bottom, work.rules, g, reason) &&
      work.rulesOnColumnGaps(g, &reason)) {
    writeGrid(work, box, g);
    work.note(kStageAlignment, left, top, right, bottom, true, "outline holding rows aligned in columns");
    return;
  }
  work.note(kStageAlignment, left, top, right, bottom, false, reason);
  continueHeaderBox(work, box, left, top, right, bottom, inside);
}

// A rule just under a line's baseline running from one of its words to
// another: an underline.
bool underlinesText(const std::vector<Line> &lines, const HRule &h) {
  for (const Line &l : lines) {
    if (h.y < l.baseline || h.y > l.baseline + kUnderlineDrop)
      continue;
    bool starts = false, ends = false;
    for (const Word &w : l.words) {
      starts |= std::fabs(w.x0 - h.x0) <= kUnderlineEnds;
      ends |= std::fabs(w.x1 - h.x1) <= kUnderlineEnds;
    }
    if (starts && ends)
      return true;
  }
  return false;
}

// Rules across a table drawn as pieces a small gap apart (one under each
// column head), three or more on one line, joined into one rule.
std::vector<HRule> joinedPieces(const std::vector<HRule> &rules) {
  std::vector<HRule> sorted = rules, out;
  std::sort(sorted.begin(), sorted.end(),
            [](const HRule &a, const HRule &b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i + 1;
    HRule run = sorted[i];
    while (j < sorted.size() && std::fabs(sorted[j].y - run.y) <= kPieceLine && sorted[j].x0 > run.x1 &&
           sorted[j].x0 - run.x1 <= kPieceGap) {
      run.x1 = std::max(run.x1, sorted[j].x1);
      ++j;
    }
    if (j - i >= kMinPieces) {
      out.push_back(run);
    } else {
      for (size_t k = i; k < j; ++k)
        out.push_back(sorted[k]);
    }
    i = j;
  }
  return out;
}

// Rules long enough to bound a table that lie in no table found so far, top
// to bottom. Underlines (of links in a listing, say) bound none.
std::vector<HRule> freeRules(const PageWork &work) {
  std::vector<HRule> free;
  const std::vector<Line> flow = work.flowLines();
  for (const HRule &h : joinedPieces(work.rules.horizontal)) {
    if (h.x1 - h.x0 < kMinBandRule || underlinesText(flow, h))
      continue;
    bool inTable = false;
    for (const ZQPdfTable &table : work.page.tables)
      if (table.isTable && h.y >= table.y - kInTableReach && h.y <= table.y + table.height + kInTableReach &&
          std::min(h.x1, table.x + table.width) - std::max(h.x0, table.x) > kInTableShare * (h.x1 - h.x0))
        inTable = true;
    if (!inTable)
      free.push_back(h);
  }
  std::sort(free.begin(), free.end(), [](const HRule &a, const HRule &b) { return a.y < b.y; });
  return free;
}

// The rules from free[i] down of the same width, in order.
std::vector<size_t> ruleStack(const std::vector<HRule> &free, const std::vector<char> &used, size_t i) {
  const HRule &top = free[i];
  const double tolerance = std::max(kSameWidthPoints, kSameWidthShare * (top.x1 - top.x0));
  std::vector<size_t> stack{i};
  for (size_t j = i + 1; j < free.size(); ++j)
    if (!used[j] && std::fabs(free[j].x0 - top.x0) <= tolerance && std::fabs(free[j].x1 - top.x1) <= tolerance &&
        free[j].y > free[stack.back()].y + kMinBandHeight)
      stack.push_back(j);
  return stack;
}

// A band of lines of one piece each, one of which runs over an edge between
// the columns read above it: the notes under a table and the title of the next.
bool notesBetweenTables(const std::vector<Line> &band, const std::vector<double> &edges) {
  bool over = false;
  for (const Line &l : band) {
    const auto pieces = fragments(l, minRiverWidth(std::max(l.height(), kMinLineHeight)));
    if (pieces.size() != 1)
      return false;
    for (size_t e = 1; e + 1 < edges.size(); ++e)
      over |= pieces.front().first < edges[e] - kCrossTolerance && pieces.front().second > edges[e] + kCrossTolerance;
  }
  return over;
}

// Bands from the top rule of the stack down while each holds lines, up to a
// band of notes under the table read so far; the longest run that reads as a
// table goes to best (bestEnd its last rule, 0 for none).
void readStack(const PageWork &work, const std::vector<HRule> &free, const std::vector<size_t> &stack,
               std::vector<std::vector<Line>> &bands, Grid &best, size_t &bestEnd, const char *&reason) {
  const HRule top = free[stack.front()];
  const std::vector<Line> flow = work.flowLines();
  const double left = top.x0, right = top.x1;
  std::vector<double> ys{top.y};
  bestEnd = 0;
  for (size_t k = 1; k < stack.size(); ++k) {
    const double y = free[stack[k]].y;
    std::vector<Line> inside;
    if (!linesInside(flow, left - kSideTolerance, ys.back(), right + kSideTolerance, y, inside) || inside.empty() ||
        (bestEnd > 0 && notesBetweenTables(inside, best.xs)))
      break;
    bands.push_back(inside);
    ys.push_back(y);
    Grid g;
    const char *why = "";
    if (readBands(bands, ys, left, right, work.rules, g, why) &&
        !work.drawingInside(left, top.y, right, y, false, nullptr, &why) && work.rulesOnColumnGaps(g, &why)) {
      best = g;
      bestEnd = k;
    } else if (bestEnd == 0) {
      reason = why;
    }
  }
}

// Valid tables lying inside the rules from top down to the rule at bottom,
// at their head (no free line above them there), whose texts are all whole
// (none cut into cells): a ruled box round some columns' heads, perhaps
// continued by a row or more.
std::vector<size_t> tablesAtHead(const PageWork &work, const HRule &top, double bottom) {
  std::vector<size_t> found;
  const std::vector<Line> flow = work.flowLines();
  const std::unordered_set<const ZQPdfText *> own(work.page.texts.begin(), work.page.texts.end());
  for (size_t t = 0; t < work.page.tables.size(); ++t) {
    const ZQPdfTable &table = work.page.tables[t];
    if (!table.isTable || table.x < top.x0 - kSideTolerance || table.x + table.width > top.x1 + kSideTolerance ||
        table.y < top.y - kSideTolerance || table.y + table.height > bottom + kSideTolerance)
      continue;
    bool whole = true;
    for (const ZQPdfTableCell &c : table.cells)
      for (const ZQPdfText *text : c.texts)
        whole &= text && own.count(text) && !work.pieces.count(const_cast<ZQPdfText *>(text));
    bool atHead = true;
    for (const Line &l : flow)
      atHead &= !(l.top > top.y && l.bottom < table.y && l.x1 > top.x0 && l.x0 < top.x1);
    if (whole && atHead)
      found.push_back(t);
  }
  return found;
}

// Texts of the tables given back to the page's flow; returns what to put
// back with restoreTexts.
std::vector<std::pair<ZQPdfText *, bool>> releaseTexts(PageWork &work, const std::vector<size_t> &tables) {
  std::vector<std::pair<ZQPdfText *, bool>> was;
  for (size_t t : tables)
    for (const ZQPdfTableCell &c : work.page.tables[t].cells)
      for (ZQPdfText *text : c.texts) {
        was.emplace_back(text, work.placed.count(text) > 0);
        text->inTable = false;
        work.placed.erase(text);
      }
  return was;
}

void restoreTexts(PageWork &work, const std::vector<std::pair<ZQPdfText *, bool>> &was) {
  for (const auto &w : was) {
    w.first->inTable = true;
    if (w.second)
      work.placed.insert(w.first);
  }
}

} // namespace

bool readsAsBoxOfRows(PageWork &work, const ZQPdfTable &table) {
  double cellsBottom = -HUGE_VAL;
  for (const ZQPdfTableCell &c : table.cells)
    cellsBottom = std::max(cellsBottom, c.y1);
  const double left = table.x, top = table.y, right = table.x + table.width, bottom = table.y + table.height;
  if (!(bottom - cellsBottom > kFreeUnderCells))
    return false;
  std::vector<ZQPdfText *> own;
  for (const ZQPdfTableCell &c : table.cells)
    for (ZQPdfText *t : c.texts)
      if (t && t->inTable)
        own.push_back(t);
  // The cells hold a header: a few lines.
  if (makeLines(own).size() > kMaxHeaderLines)
    return false;
  for (ZQPdfText *t : own)
    t->inTable = false;
  std::vector<Line> inside;
  Grid g;
  const char *reason = "";
  const bool reads = linesInside(work.flowLines(), left, top, right, bottom, inside) && !inside.empty() &&
                     !work.drawingInside(left, top, right, bottom, false) &&
                     readBox(inside, left, top, right, bottom, work.rules, g, reason) &&
                     work.rulesOnColumnGaps(g, &reason);
  if (!reads)
    for (ZQPdfText *t : own)
      t->inTable = true;
  return reads;
}

void readOutlinedBoxes(PageWork &work, size_t firstTable, size_t ruledEnd) {
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &box = work.page.tables[t];
    if (box.isTable)
      continue;
    if (box.width < kMinBoxWidth || box.height < kMinBoxHeight) {
      work.note(kStageAlignment, box.x, box.y, box.x + box.width, box.y + box.height, false,
                "outline too small for a table");
      continue;
    }
    readOutlinedBox(work, box);
  }
}

void readBetweenRules(PageWork &work) {
  const std::vector<HRule> free = freeRules(work);
  std::vector<char> used(free.size(), 0);
  for (size_t i = 0; i < free.size(); ++i) {
    if (used[i])
      continue;
    const std::vector<size_t> stack = ruleStack(free, used, i);
    if (stack.size() < 2)
      continue;
    const HRule top = free[i];
    std::vector<std::vector<Line>> bands;
    Grid best;
    size_t bestEnd = 0;
    const char *reason = "no lines between the rules";
    readStack(work, free, stack, bands, best, bestEnd, reason);
    // A ruled box round the heads of some columns at the top: read again with
    // its texts, and the rows take it in when they still read as a table.
    const std::vector<size_t> boxes =
        bestEnd > 0 ? tablesAtHead(work, top, free[stack[bestEnd]].y) : std::vector<size_t>();
    if (!boxes.empty()) {
      const auto was = releaseTexts(work, boxes);
      std::vector<std::vector<Line>> withHead;
      Grid whole;
      size_t wholeEnd = 0;
      const char *why = "";
      readStack(work, free, stack, withHead, whole, wholeEnd, why);
      if (wholeEnd < bestEnd) {
        restoreTexts(work, was);
      } else {
        best = whole;
        bestEnd = wholeEnd;
        for (size_t t : boxes) {
          ZQPdfTable &inner = work.page.tables[t];
          work.note(kStageAlignment, inner.x, inner.y, inner.x + inner.width, inner.y + inner.height, false,
                    "a box at the head of rows read between rules, taken into their table");
          inner.cells.clear();
          inner.isTable = false;
          inner.rowCount = inner.columnCount = 0;
        }
      }
    }
    if (bestEnd > 0) {
      ZQPdfTable table;
      writeGrid(work, table, best);
      work.page.tables.push_back(table);
      for (size_t k = 0; k <= bestEnd; ++k)
        used[stack[k]] = 1;
      work.note(kStageAlignment, table.x, table.y, table.x + table.width, table.y + table.height, true,
                "rows between rules of one width aligned in columns");
      continue;
    }
    if (bands.empty())
      continue;
    work.note(kStageAlignment, top.x0, top.y, top.x1, free[stack.back()].y, false, reason);
    // Two rules round a header, rows under it. Two rules round a line that
    // nothing under it lines up with: a ruled line, whose lower rule opens no
    // table either.
    const std::vector<Line> &head = bands.front();
    if (head.size() > kMaxHeaderLines) {
      work.note(kStageHeaders, top.x0, top.y, top.x1, free[stack[1]].y, false,
                "too many lines between the rules for a header");
      continue;
    }
    if (continueRuledHeader(work, top, free[stack[1]].y, head))
      used[stack[0]] = used[stack[1]] = 1;
    else
      used[stack[1]] = 1;
  }
}

} // namespace tabletext

