// Words and lines of a page for the table stages: the page's rules, texts
// into lines of words, and the small measures the stages read them by.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>
#include <unordered_set>

#include "LayoutTableStages.h"

using pdfcore::GfxRuleRecord;

namespace tabletext {

namespace {

// Pieces of rules lying on one line within this (points) join ...
constexpr double kJoinLine = 1;
// ... when the gap between them is at most this (points), as dotted rules and
// per-cell borders leave.
constexpr double kJoinGap = 4;
// A line of text gathers texts whose baselines lie within this share of the
// smaller height (and at least kSameLineMin points).
constexpr double kSameLineShare = 0.3;
constexpr double kSameLineMin = 1.0;
// A text narrower than this (points) is a mark without width.
constexpr double kMinTextWidth = 0.5;
// Kinds of the captured rectangles: an outlined box, a bar (a rule).
enum { kOutlined = 1, kBar = 2, kFilled = 3 };
// White bars are checked against coloured fills up to this many pairs.
constexpr size_t kMaxInvisibleChecks = 4000000;

// Joins pieces of rules lying on one line that meet or nearly meet.
template <typename Rule, typename Key, typename Lo, typename Hi>
void joinPieces(std::vector<Rule> &rules, Key key, Lo lo, Hi hi) {
  std::sort(rules.begin(), rules.end(), [&](const Rule &a, const Rule &b) {
    return key(a) != key(b) ? key(a) < key(b) : lo(a) < lo(b);
  });
  std::vector<Rule> out;
  for (Rule r : rules) {
    if (!out.empty() && std::fabs(key(out.back()) - key(r)) <= kJoinLine && lo(r) <= hi(out.back()) + kJoinGap) {
      hi(out.back()) = std::max(hi(out.back()), hi(r));
      continue;
    }
    out.push_back(r);
  }
  rules.swap(out);
}

} // namespace

double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool finite(double v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }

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
    h.push_back(std::max(l->height(), kMinLineHeight));
  return std::max(median(h), kMinLineHeight);
}

double minRiverWidth(double lineHeight) { return std::max(kMinRiverPoints, kMinRiverShare * lineHeight); }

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

std::wstring wordText(const Word &w) {
  return w.index >= 0 ? w.text->words[static_cast<size_t>(w.index)].wideText : w.text->wideText;
}

std::vector<char> rowColumns(const std::vector<const Line *> &row, const std::vector<double> &edges) {
  std::vector<char> f(edges.size() - 1, 0);
  for (const Line *l : row)
    for (const Word &w : l->words)
      f[static_cast<size_t>(columnAt(edges, wordMid(w)))] = 1;
  return f;
}

namespace {

bool whiteLine(const GfxRuleRecord &r) { return r.lineRed == 255 && r.lineGreen == 255 && r.lineBlue == 255; }

} // namespace

std::vector<char> invisibleBars(const std::vector<GfxRuleRecord> &captured) {
  std::vector<char> invisible(captured.size(), 0);
  std::vector<const GfxRuleRecord *> fills;
  size_t bars = 0;
  for (const GfxRuleRecord &r : captured) {
    if (r.kind == kFilled && !(r.fillRed == 255 && r.fillGreen == 255 && r.fillBlue == 255))
      fills.push_back(&r);
    else if (r.kind == kBar && whiteLine(r))
      ++bars;
  }
  if (bars == 0 || bars * fills.size() > kMaxInvisibleChecks)
    return invisible;
  for (size_t i = 0; i < captured.size(); ++i) {
    const GfxRuleRecord &r = captured[i];
    if (r.kind != kBar || !whiteLine(r))
      continue;
    const double mx = r.x + r.width * 0.5, my = r.y + r.height * 0.5;
    invisible[i] = std::none_of(fills.begin(), fills.end(), [&](const GfxRuleRecord *f) {
      return std::min(f->x, f->x + f->width) <= mx && mx <= std::max(f->x, f->x + f->width) &&
             std::min(f->y, f->y + f->height) <= my && my <= std::max(f->y, f->y + f->height);
    });
  }
  return invisible;
}

PageRules pageRules(const std::vector<GfxRuleRecord> &captured, const std::vector<char> &invisible) {
  PageRules out;
  for (size_t i = 0; i < captured.size(); ++i) {
    const GfxRuleRecord &r = captured[i];
    if (!finite(r.x) || !finite(r.y) || !finite(r.width) || !finite(r.height) || invisible[i])
      continue;
    const double x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
    const double y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
    if (r.kind == kBar || r.kind == kOutlined)
      out.drawn.push_back({x0, y0, x1, y1, r.kind == kOutlined});
    if (r.kind == kBar) {
      if (x1 - x0 >= y1 - y0)
        out.horizontal.push_back({x0, x1, (y0 + y1) * 0.5});
      else
        out.vertical.push_back({(x0 + x1) * 0.5, y0, y1});
    } else if (r.kind == kOutlined) {
      out.horizontal.push_back({x0, x1, y0});
      out.horizontal.push_back({x0, x1, y1});
      out.vertical.push_back({x0, y0, y1});
      out.vertical.push_back({x1, y0, y1});
    } else if (r.kind == kFilled && x1 > x0 && y1 > y0) {
      out.fills.push_back({x0, y0, x1, y1, (r.fillRed & 0xff) | (r.fillGreen & 0xff) << 8 | (r.fillBlue & 0xff) << 16});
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
    if (t->xMax - t->xMin < kMinTextWidth)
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
    const double h = std::max(t->yMax - t->yMin, kMinLineHeight);
    if (lines.empty() || b - lines.back().baseline > std::max(kSameLineMin, kSameLineShare * std::min(h, lines.back().height()))) {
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

std::vector<Line> PageWork::flowLines() const {
  std::vector<ZQPdfText *> free;
  for (ZQPdfText *t : page.texts)
    if (t && !t->inTable && !placed.count(t))
      free.push_back(t);
  return makeLines(free);
}

} // namespace tabletext
