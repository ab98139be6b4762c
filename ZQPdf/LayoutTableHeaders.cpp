// Table stage: continuing headers. Short ruled tables, boxes round a header
// and headers between two rules continue downward through the rows under
// them that line up with their columns.
#include <algorithm>
#include <cmath>
#include <map>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// A rule covering less than this share of a table's width does not close it.
constexpr double kClosingRuleShare = 0.5;
// The first line under a table lies at most this many line heights (plus
// kFirstLineSlack points) below it.
constexpr double kFirstLineGap = 1.2;
constexpr double kFirstLineSlack = 4;
// A rule opening the rows lies at most this many line heights (plus
// kFirstLineSlack points) below the table.
constexpr double kOpeningRuleGap = 2.0;
// A rule at most this many line heights under the last line is the table's
// bottom rule.
constexpr double kBottomRuleGap = 1.2;
// Lines follow each other at most this many line heights apart until a
// pitch is known, then at most this many pitches.
constexpr double kFirstPitchLimit = 2.0;
constexpr double kPitchLimit = 1.5;
// Rules closer than this (points) to where the table starts are its own
// bottom rule (grid positions are whole points); a line's top or bottom
// within 1 point touches a rule.
constexpr double kOwnRuleReach = 2;
constexpr double kTouch = 1;
// Rows read from gaps, not rules, need at least this many rows.
constexpr size_t kMinGapRows = 3;
// A vertical rule in a header box divides its columns when it lies this far
// (points) inside the sides and reaches this share of the box's height from
// top and bottom.
constexpr double kHeaderRuleInset = 2;
constexpr double kHeaderRuleReach = 0.3;
// A header over columns from gaps reaches this many line heights past the
// entries under it.
constexpr double kHeaderOverhang = 1.0;
// A rule lies on a line of a head within this (points); it parts two rows of
// a head when it runs along this share of a column or more, and it rules a
// cell's side when it runs along this share of it.
constexpr double kHeadRuleReach = 2;
constexpr double kHeadRuleShare = 0.5;
// Rules of a head this close (points) are one.
constexpr double kSameHeadRule = 1;

// The lines from startY down, inside [left, right], until a rule across the
// table, a wide gap, or (with fixed edges) a line crossing them.
void collectLinesBelow(const PageWork &work, double left, double right, double startY,
                       const std::vector<double> &edges, bool fixed, bool openAllowed, Continuation &out) {
  const std::vector<Line> flow = work.flowLines();
  double previousBottom = startY, previousBaseline = NAN, pitch = NAN;
  out.lines.clear();
  out.bottom = NAN;
  out.opened = false;
  for (const Line &line : flow) {
    if (line.bottom <= startY + kTouch)
      continue;
    Line part;
    if (!partInside(line, left, right, part))
      break;
    if (part.words.empty())
      continue;
    const double h = std::max(part.height(), kMinLineHeight);
    // A rule between the last line and this one ends the table; right under
    // the last line it is its bottom rule.
    const double from = std::max(previousBottom - kTouch, (out.opened ? out.openedAt : startY) + kOwnRuleReach);
    const double rule = work.ruleBetween(left, right, from, part.top + kTouch, kClosingRuleShare);
    if (!std::isnan(rule)) {
      // A rule a gap under the table opens the rows that follow it, when a
      // rule closes them too (a header ruled apart from its body).
      if (openAllowed && out.lines.empty() && !out.opened && rule - startY <= kOpeningRuleGap * h + kFirstLineSlack &&
          std::isnan(work.ruleBetween(left, right, rule + kOwnRuleReach, part.top + kTouch, kClosingRuleShare))) {
        out.opened = true;
        out.openedAt = rule;
      } else {
        if (!out.lines.empty() && rule - previousBottom <= kBottomRuleGap * h)
          out.bottom = rule;
        break;
      }
    }
    if (out.lines.empty()) {
      if (part.top - (out.opened ? out.openedAt : startY) > kFirstLineGap * h + kFirstLineSlack)
        break;
    } else {
      const double d = part.baseline - previousBaseline;
      const double limit = std::isnan(pitch) ? kFirstPitchLimit * h : kPitchLimit * pitch;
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
}

// Without fixed edges: the longest run of lines from the top whose gaps give
// columns; false when there is none of two lines or the header does not fit.
bool columnsFromGaps(std::vector<const Line *> &body, double left, double right,
                     const std::vector<const Line *> &header, std::vector<double> &edges, Continuation &out) {
  size_t k = body.size();
  for (; k >= 2; --k) {
    std::vector<const Line *> prefix(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(k));
    edges = riverEdges(prefix, left, right);
    if (edges.size() >= kMinColumnEdges)
      break;
  }
  if (k < 2)
    return false;
  if (k < body.size()) {
    body.resize(k);
    out.bottom = NAN;
  }
  return header.empty() || headerFits(header, body, edges);
}

// The header's lines and the rows under it as one grid: the header a row of
// cells over the columns its pieces stand over, then the rows.
Grid headerGrid(double top, double headerBottom, const std::vector<const Line *> &header, const Continuation &cont,
                bool byEntries, double minGap, const PageRules &rules) {
  Grid g;
  g.xs = cont.edges;
  g.ys = {top};
  std::vector<const Line *> below;
  for (const auto &row : cont.rows)
    below.insert(below.end(), row.begin(), row.end());
  const Extents entries = columnExtents(cont.edges, below);
  appendHeadRows(g, headerBottom, header, byEntries ? &entries : nullptr, minGap, &rules);
  appendContinuation(g, cont);
  return g;
}

// The rules drawn between the lines of a head from top to bottom, each along
// half a column or more: where its rows part (a rule under heads over groups
// of columns). Top to bottom.
// With fill edges, an edge parts them too where no word of a line reaches
// over it (a line may run past it beside the stretch the colour changes along).
std::vector<double> headRowRules(const std::vector<const Line *> &head, double top, double bottom,
                                 const std::vector<double> &xs, const PageRules &rules,
                                 const std::vector<HRule> *fillEdges) {
  std::vector<double> ys;
  auto consider = [&](const HRule &h, bool byWords) {
    if (!(h.y > top + kTouch && h.y < bottom - kTouch))
      return;
    bool crosses = false, above = false, below = false;
    for (const Line *l : head) {
      if (h.y > l->top + kTouch && h.y < l->bottom - kTouch) {
        if (!byWords)
          crosses = true;
        for (const Word &w : l->words)
          crosses |= w.x1 > h.x0 && w.x0 < h.x1;
      }
      ((l->top + l->bottom) * 0.5 < h.y ? above : below) = true;
    }
    bool alongColumn = false;
    for (size_t c = 0; c + 1 < xs.size(); ++c)
      alongColumn |= std::min(h.x1, xs[c + 1]) - std::max(h.x0, xs[c]) >= kHeadRuleShare * (xs[c + 1] - xs[c]);
    if (!crosses && above && below && alongColumn)
      ys.push_back(h.y);
  };
  for (const HRule &h : rules.horizontal)
    consider(h, false);
  if (fillEdges)
    for (const HRule &h : *fillEdges)
      consider(h, true);
  std::sort(ys.begin(), ys.end());
  std::vector<double> kept;
  for (double y : ys)
    if (kept.empty() || y - kept.back() > kSameHeadRule)
      kept.push_back(y);
  return kept;
}

// A rule (or a fill edge) at y along half of [x0, x1] or more.
bool ruledAlong(const PageRules &rules, const std::vector<HRule> *fillEdges, double y, double x0, double x1) {
  auto along = [&](const HRule &h) {
    return std::fabs(h.y - y) <= kHeadRuleReach && std::min(h.x1, x1) - std::max(h.x0, x0) >= kHeadRuleShare * (x1 - x0);
  };
  return std::any_of(rules.horizontal.begin(), rules.horizontal.end(), along) ||
         (fillEdges && std::any_of(fillEdges->begin(), fillEdges->end(), along));
}

// The top of a word's glyphs: its own box's, or its text's.
double wordTop(const Word &w) {
  if (w.index >= 0 && static_cast<size_t>(w.index) < w.text->words.size())
    return w.text->words[static_cast<size_t>(w.index)].yMin;
  return w.text->yMin;
}

// Head cells reach down through the rows from firstRow on where no rule parts
// them from the empty cells under them: a head beside a row of heads under a
// group head is as high as both rows. parts[k] lies under row firstRow + k.
void reachDown(Grid &g, int firstRow, const std::vector<double> &parts, const PageRules &rules,
               const std::vector<HRule> *fillEdges) {
  for (size_t k = 0; k < parts.size(); ++k) {
    const int lower = firstRow + static_cast<int>(k) + 1;
    for (size_t i = 0; i < g.cells.size(); ++i) {
      const GridCell &c = g.cells[i];
      if (c.r1 != lower || c.r0 < firstRow || c.words.empty())
        continue;
      std::vector<size_t> under;
      bool open =
          !ruledAlong(rules, fillEdges, parts[k], g.xs[static_cast<size_t>(c.c0)], g.xs[static_cast<size_t>(c.c1)]);
      for (size_t j = 0; j < g.cells.size() && open; ++j) {
        const GridCell &d = g.cells[j];
        if (d.r0 != lower || d.c0 >= c.c1 || d.c1 <= c.c0)
          continue;
        open = d.c0 >= c.c0 && d.c1 <= c.c1 && d.r1 == lower + 1 && d.words.empty();
        under.push_back(j);
      }
      if (!open || under.empty())
        continue;
      g.cells[i].r1 = lower + 1;
      for (size_t j = under.size(); j-- > 0;) {
        g.cells.erase(g.cells.begin() + static_cast<std::ptrdiff_t>(under[j]));
        if (under[j] < i)
          --i;
      }
    }
  }
}

// Head cells whose words reach up over the part above their row take the empty
// cells over them where no rule or fill edge parts them: a head set between two
// rows of heads beside a column whose head rows the fills part.
void reachUp(Grid &g, int firstRow, const std::vector<double> &parts, const PageRules &rules,
             const std::vector<HRule> *fillEdges) {
  for (size_t k = 0; k < parts.size(); ++k) {
    const int lower = firstRow + static_cast<int>(k) + 1;
    for (size_t i = 0; i < g.cells.size(); ++i) {
      const GridCell &c = g.cells[i];
      if (c.r0 != lower || c.words.empty())
        continue;
      double top = HUGE_VAL;
      for (const Word &w : c.words)
        top = std::min(top, wordTop(w));
      if (!(top < parts[k] - kTouch) ||
          ruledAlong(rules, fillEdges, parts[k], g.xs[static_cast<size_t>(c.c0)], g.xs[static_cast<size_t>(c.c1)]))
        continue;
      std::vector<size_t> over;
      bool open = true;
      for (size_t j = 0; j < g.cells.size() && open; ++j) {
        const GridCell &d = g.cells[j];
        if (d.r1 != lower || d.c0 >= c.c1 || d.c1 <= c.c0)
          continue;
        open = d.c0 >= c.c0 && d.c1 <= c.c1 && d.r0 == lower - 1 && d.words.empty();
        over.push_back(j);
      }
      if (!open || over.empty())
        continue;
      g.cells[i].r0 = lower - 1;
      for (size_t j = over.size(); j-- > 0;) {
        g.cells.erase(g.cells.begin() + static_cast<std::ptrdiff_t>(over[j]));
        if (over[j] < i)
          --i;
      }
    }
  }
}

} // namespace

void appendHeadRows(Grid &g, double bottom, const std::vector<const Line *> &head, const Extents *entries,
                    double minGap, const PageRules *rules, const std::vector<HRule> *fillEdges) {
  const double top = g.ys.back();
  const int firstRow = static_cast<int>(g.ys.size()) - 1;
  const std::vector<double> ruled =
      rules ? headRowRules(head, top, bottom, g.xs, *rules, fillEdges) : std::vector<double>();
  // The lines of each row, by the number of rules over their middles: lines in
  // baseline order can step back up (boxes of two faces on either side of their
  // baselines). The last rule over a row parts it from the row above.
  std::map<size_t, std::vector<const Line *>> byRules;
  for (const Line *l : head) {
    const double mid = (l->top + l->bottom) * 0.5;
    byRules[static_cast<size_t>(std::lower_bound(ruled.begin(), ruled.end(), mid) - ruled.begin())].push_back(l);
  }
  std::vector<std::vector<const Line *>> rows;
  std::vector<double> parts;
  for (auto &[k, lines] : byRules) {
    if (!rows.empty())
      parts.push_back(ruled[k - 1]);
    rows.push_back(std::move(lines));
  }
  if (rows.size() <= 1) {
    g.ys.push_back(bottom);
    appendRowCells(g, firstRow, head, entries, minGap);
    return;
  }
  // From the lowest row up: a row's pieces go over the columns whose entries
  // they stand over, those of the rows under it included (a group head stands
  // over the heads under it), and the heads of two cells side by side under a
  // row part the gap between their columns in its middle (a group head centred
  // over them reaches over both).
  std::vector<std::vector<GridCell>> cells(rows.size());
  Extents under = entries ? *entries : Extents();
  for (size_t k = rows.size(); k-- > 0;) {
    Grid row;
    row.xs = g.xs;
    row.ys = {0, 1};
    appendRowCells(row, 0, rows[k], entries ? &under : nullptr, minGap);
    cells[k] = row.cells;
    if (!entries)
      continue;
    std::vector<int> headed(under.size(), -1); // the cell of the row over each column, when it has words
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const GridCell &c = row.cells[i];
      if (c.words.empty())
        continue;
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (const Word &w : c.words) {
        lo = std::min(lo, w.x0);
        hi = std::max(hi, w.x1);
      }
      for (int col = c.c0; col < c.c1; ++col) {
        auto &e = under[static_cast<size_t>(col)];
        e = {std::min(e.first, lo), std::max(e.second, hi)};
        headed[static_cast<size_t>(col)] = static_cast<int>(i);
      }
    }
    for (size_t col = 0; col + 1 < under.size(); ++col) {
      auto &left = under[col], &right = under[col + 1];
      if (headed[col] < 0 || headed[col + 1] < 0 || headed[col] == headed[col + 1] || !(left.second < right.first))
        continue;
      left.second = right.first = (left.second + right.first) * 0.5;
    }
  }
  for (size_t k = 0; k < rows.size(); ++k) {
    g.ys.push_back(k < parts.size() ? parts[k] : bottom);
    for (GridCell &c : cells[k]) {
      c.r0 = firstRow + static_cast<int>(k);
      c.r1 = c.r0 + 1;
      g.cells.push_back(std::move(c));
    }
  }
  reachDown(g, firstRow, parts, *rules, fillEdges);
  if (fillEdges)
    reachUp(g, firstRow, parts, *rules, fillEdges);
}

double PageWork::ruleBetween(double left, double right, double y0, double y1, double share) const {
  for (const HRule &h : rules.horizontal) {
    if (h.y <= y0 || h.y >= y1)
      continue;
    const double overlap = std::min(h.x1, right) - std::max(h.x0, left);
    if (overlap >= share * (right - left))
      return h.y;
  }
  return NAN;
}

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
  auto overAColumn = [&](const std::pair<double, double> &p) {
    for (size_t c = 0; c < n; ++c)
      if (lo[c] <= hi[c] && p.first < hi[c] + kHeaderOverhang * h && p.second > lo[c] - kHeaderOverhang * h)
        return true;
    return false;
  };
  size_t most = 0;
  bool fits = true;
  for (const Line *l : header) {
    const auto pieces = fragments(*l, minGap);
    most = std::max(most, pieces.size());
    fits = fits && std::all_of(pieces.begin(), pieces.end(), overAColumn);
  }
  return fits && most >= 2;
}

// Reads the rows under a table's header or first rows: lines from startY down,
// inside [left, right], until a rule across the table, a wide gap, or a line
// that no longer lines up. With edges of more than one column (from rules)
// every line must keep within them; without, the columns come from the gaps
// through the rows and header lines may reach over them.
bool continueDown(const PageWork &work, double left, double right, double startY, std::vector<double> edges,
                  const std::vector<const Line *> &header, Continuation &out, const char **reason, bool openAllowed) {
  const char *unused = nullptr;
  const char *&why = reason ? *reason : unused;
  const bool fixed = edges.size() >= kMinColumnEdges;
  collectLinesBelow(work, left, right, startY, edges, fixed, openAllowed, out);
  if (out.lines.empty()) {
    why = "no lines under it";
    return false;
  }
  std::vector<const Line *> body = pointers(out.lines);
  if (!fixed && !columnsFromGaps(body, left, right, header, edges, out)) {
    why = "the lines under it give no columns that the header fits";
    return false;
  }
  out.edges = edges;
  out.rows = groupRows(body, rowStarts(body, edges));
  const size_t before = out.rows.size();
  dropTrailingSingles(out.rows, edges);
  if (out.rows.size() != before)
    out.bottom = NAN;
  if (out.rows.empty() || (!fixed && out.rows.size() < kMinGapRows)) {
    why = "too few rows under it";
    return false;
  }
  // Without rules for its columns, the first row must look like a row of
  // the table.
  if (!fixed && count(rowColumns(out.rows.front(), edges)) < kMinFilledColumns) {
    why = "the first row under it fills one column";
    return false;
  }
  // Rows that a rule opens apart from the table are its own only between
  // that rule and a closing one, and read as a table without its edges too.
  if (out.opened && std::isnan(out.bottom)) {
    why = "rows opened by a rule under it, no rule closing them";
    return false;
  }
  if (!bodyReadsAsTable(out.rows, edges, fixed && !out.opened, reason))
    return false;
  if (std::isnan(out.bottom))
    out.bottom = out.rows.back().back()->bottom + kTouch;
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

bool continueShortTable(const PageWork &work, Grid &g) {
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
  if (edges.size() < kMinColumnEdges)
    return false;
  const char *reason = "";
  const bool grew = continueDown(work, g.xs.front(), g.xs.back(), g.ys.back(), g.xs, {}, cont, &reason, true);
  work.note(kStageHeaders, g.xs.front(), g.ys.back(), g.xs.back(), grew ? cont.bottom : g.ys.back(), grew,
            grew ? "rows under a short ruled table line up with its columns" : reason);
  if (!grew)
    return false;
  appendContinuation(g, cont);
  return true;
}

bool continueHeaderBox(PageWork &work, ZQPdfTable &box, double left, double top, double right, double bottom,
                       const std::vector<Line> &inside) {
  // A header box: its rows one line, or lines that make one row.
  std::vector<const Line *> header = pointers(inside);
  std::vector<double> edges{left};
  for (const VRule &v : work.rules.vertical)
    if (v.x > left + kHeaderRuleInset && v.x < right - kHeaderRuleInset &&
        v.y0 <= top + kHeaderRuleReach * box.height && v.y1 >= bottom - kHeaderRuleReach * box.height)
      edges.push_back(v.x);
  edges.push_back(right);
  if (header.size() > kMaxHeaderLines) {
    work.note(kStageHeaders, left, top, right, bottom, false, "box holds too many lines for a header");
    return false;
  }
  Continuation cont;
  const char *reason = "";
  Grid g;
  bool read = !work.drawingInside(left, top, right, bottom, false, nullptr, &reason) &&
              continueDown(work, left, right, bottom, edges, header, cont, &reason) &&
              !work.drawingInside(left, bottom, right, cont.bottom, false, nullptr, &reason);
  if (read) {
    g = headerGrid(top, bottom, header, cont, edges.size() < kMinColumnEdges, minRiverWidth(lineHeightOf(header)),
                   work.rules);
    read = work.rulesOnColumnGaps(g, &reason);
  }
  if (!read) {
    work.note(kStageHeaders, left, top, right, bottom, false, reason);
    return false;
  }
  writeGrid(work, box, g);
  work.note(kStageHeaders, box.x, box.y, box.x + box.width, box.y + box.height, true,
            "header box, rows under it line up with it");
  return true;
}

bool joinHeadAbove(PageWork &work, Grid &g) {
  if (g.xs.size() < kMinColumnEdges || g.ys.size() < 2)
    return false;
  const double left = g.xs.front(), right = g.xs.back(), top = g.ys.front();
  // The table's top ruled across it, and the nearest rule across it above.
  bool topRuled = false;
  double over = -HUGE_VAL;
  for (const HRule &h : work.rules.horizontal) {
    if (h.x0 > left + kHeadRuleReach || h.x1 < right - kHeadRuleReach)
      continue;
    if (std::fabs(h.y - top) <= kHeadRuleReach)
      topRuled = true;
    else if (h.y < top - kOwnRuleReach)
      over = std::max(over, h.y);
  }
  if (!topRuled || !std::isfinite(over))
    return false;
  std::vector<Line> head;
  if (!linesInside(work.flowLines(), left, over, right, top, head) || head.empty() || head.size() > kMaxHeaderLines)
    return false;
  const std::vector<const Line *> lines = pointers(head);
  const double h = lineHeightOf(lines);
  const char *reason = "";
  // The lines fill the band: no wide gap over, between or under them.
  double reached = over;
  for (const Line &l : head) {
    if (l.top - reached > kFirstLineGap * h + kFirstLineSlack)
      reason = "a wide gap in the lines over it";
    reached = l.bottom;
  }
  if (top - reached > kFirstLineGap * h + kFirstLineSlack)
    reason = "a wide gap in the lines over it";
  // Its pieces stand over the columns, some line in two pieces or more.
  std::vector<Word> body;
  for (const GridCell &c : g.cells)
    body.insert(body.end(), c.words.begin(), c.words.end());
  const Extents entries = columnExtents(g.xs, body);
  const double minGap = minRiverWidth(h);
  size_t most = 0;
  for (const Line &l : head) {
    const auto pieces = fragments(l, minGap);
    most = std::max(most, pieces.size());
    for (const auto &p : pieces) {
      bool stands = false;
      for (const auto &e : entries)
        stands |= e.first <= e.second && p.first < e.second + kHeaderOverhang * h &&
                  p.second > e.first - kHeaderOverhang * h;
      if (!stands)
        reason = "a piece of the lines over it stands over no column";
    }
  }
  if (most < 2)
    reason = "the lines over it are one piece each (a caption)";
  if (*reason || work.drawingInside(left, over, right, top, false, nullptr, &reason)) {
    work.note(kStageHeaders, left, over, right, top, false, reason);
    return false;
  }
  // The head over the grid's columns: a piece inside a column stands over it, one
  // that reaches past the edge between two columns over both.
  Extents areas;
  for (size_t c = 0; c + 1 < g.xs.size(); ++c)
    areas.emplace_back(g.xs[c] + kCrossTolerance, g.xs[c + 1] - kCrossTolerance);
  Grid above;
  above.xs = g.xs;
  above.ys = {over};
  appendHeadRows(above, top, lines, &areas, minGap, &work.rules);
  const int rows = static_cast<int>(above.ys.size()) - 1;
  // Heads of two cells of a row or more: a title over the table is one.
  bool heads = false;
  for (int r = 0; r < rows && !heads; ++r) {
    int filled = 0;
    for (const GridCell &c : above.cells)
      filled += c.r0 == r && !c.words.empty() ? 1 : 0;
    heads = filled >= 2;
  }
  if (!heads) {
    work.note(kStageHeaders, left, over, right, top, false, "the lines over it fill one cell (a title)");
    return false;
  }
  const int border = g.cells.empty() ? 0 : g.cells.front().borderColor;
  for (GridCell &c : g.cells) {
    c.r0 += rows;
    c.r1 += rows;
  }
  for (GridCell &c : above.cells)
    c.borderColor = border;
  g.ys.insert(g.ys.begin(), above.ys.begin(), above.ys.end() - 1);
  g.cells.insert(g.cells.begin(), above.cells.begin(), above.cells.end());
  work.note(kStageHeaders, left, over, right, top, true, "a head ruled off over the table's columns");
  return true;
}

bool continueRuledHeader(PageWork &work, const HRule &top, double headBottom, const std::vector<Line> &head) {
  const double left = top.x0, right = top.x1;
  const double minGap = minRiverWidth(lineHeightOf(pointers(head)));
  int pieces = 0;
  for (const Line &l : head)
    pieces = std::max(pieces, static_cast<int>(fragments(l, minGap).size()));
  Continuation cont;
  const char *reason = "";
  if (pieces < 2) {
    work.note(kStageHeaders, left, top.y, right, headBottom, false, "a ruled line of one piece, no header");
    return false;
  }
  Grid g;
  bool read = continueDown(work, left, right, headBottom, {left, right}, pointers(head), cont, &reason) &&
              !work.drawingInside(left, top.y, right, cont.bottom, false, nullptr, &reason);
  if (read) {
    g = headerGrid(top.y, headBottom, pointers(head), cont, true, minGap, work.rules);
    read = work.rulesOnColumnGaps(g, &reason);
  }
  if (!read) {
    work.note(kStageHeaders, left, top.y, right, headBottom, false, reason);
    return false;
  }
  ZQPdfTable table;
  writeGrid(work, table, g);
  work.page.tables.push_back(table);
  work.note(kStageHeaders, table.x, table.y, table.x + table.width, table.y + table.height, true,
            "header between two rules, rows under it line up with it");
  return true;
}

} // namespace tabletext
