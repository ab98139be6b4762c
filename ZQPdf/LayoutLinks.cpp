#include "LayoutLinks.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ZQPdf.h"

namespace {

// A text covered this far across is covered whole.
const double kWhole = 0.95;

bool isFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Where each character of a text stands along its line, as far as its words
// tell: the glyphs' own edges, or a word's box shared evenly among its
// characters where the edges are not known. A text whose words are not found
// in its characters shares its own box so.
class TextGlyphs {
public:
  explicit TextGlyphs(ZQPdfText &t) : text(&t) {
    const size_t n = t.wideText.size();
    from.assign(n, 0);
    to.assign(n, 0);
    known.assign(n, 0);
    link.assign(n, -1);
    alongY = !t.words.empty() && t.words.front().rotation % 2 != 0;
    across0 = alongY ? t.xMin : t.yMin;
    across1 = alongY ? t.xMax : t.yMax;
    size_t at = 0;
    bool found = false;
    wordAt.assign(t.words.size(), std::wstring::npos);
    for (size_t k = 0; k < t.words.size(); ++k) {
      const ZQPdfSubText &w = t.words[k];
      if (w.wideText.empty())
        continue;
      const size_t p = t.wideText.find(w.wideText, at);
      if (p == std::wstring::npos)
        continue;
      found = true;
      wordAt[k] = p;
      at = p + w.wideText.size();
      const size_t m = w.wideText.size();
      if (w.edges.size() == m + 1 &&
          std::all_of(w.edges.begin(), w.edges.end(), [](double e) { return std::isfinite(e); })) {
        for (size_t i = 0; i < m; ++i)
          place(p + i, w.edges[i], w.edges[i + 1]);
      } else {
        spread(p, m, alongY ? w.yMin : w.xMin, alongY ? w.yMax : w.xMax);
      }
    }
    if (!found)
      spread(0, n, alongY ? t.yMin : t.xMin, alongY ? t.yMax : t.xMax);
  }

  // The share of the text's height (its width when it reads up or down) that
  // the box covers.
  double coveredBy(const ZQPdfLink &l) const {
    const double a0 = acrossFrom(l), a1 = acrossTo(l);
    const double height = across1 - across0;
    if (!(height > 0))
      return middleIn(l) ? 1 : 0;
    const double overlap = std::min(a1, across1) - std::max(a0, across0);
    return overlap > 0 ? overlap / height : 0;
  }
  // Whether the middle of the text's box across the line lies in the box.
  bool middleIn(const ZQPdfLink &l) const {
    const double middle = (across0 + across1) / 2;
    return acrossFrom(l) <= middle && middle <= acrossTo(l);
  }
  // Whether its baseline lies inside the box.
  bool baselineIn(const ZQPdfLink &l) const {
    return acrossFrom(l) < text->baseline && text->baseline < acrossTo(l);
  }

  // Whether the middle of character i lies within the box along the line.
  bool inside(size_t i, const ZQPdfLink &l) const {
    if (!known[i])
      return false;
    const double middle = (from[i] + to[i]) / 2;
    const double b0 = alongY ? l.yTop : l.x0, b1 = alongY ? l.yBottom : l.x1;
    return b0 <= middle && middle <= b1;
  }

  bool reaches(const ZQPdfLink &l) const {
    for (size_t i = 0; i < known.size(); ++i)
      if (inside(i, l))
        return true;
    return false;
  }

  // Gives the link to the characters it holds that no link holds yet.
  void take(const ZQPdfLink &l, int index) {
    for (size_t i = 0; i < known.size(); ++i)
      if (link[i] < 0 && inside(i, l) && !std::iswspace(static_cast<wint_t>(text->wideText[i])))
        link[i] = index;
    taken = true;
  }

  // Writes the text's spans and its words' links: a space, or a character
  // whose place is not known, is inside a link only between characters of
  // that link.
  void write(const std::vector<ZQPdfLink> &links) {
    if (!taken)
      return;
    const std::wstring &chars = text->wideText;
    const size_t n = chars.size();
    auto placed = [&](size_t i) { return known[i] && !std::iswspace(static_cast<wint_t>(chars[i])); };
    std::vector<int> before(n, -1);
    int last = -1;
    for (size_t i = 0; i < n; ++i) {
      before[i] = last;
      if (placed(i))
        last = link[i];
    }
    last = -1;
    for (size_t i = n; i-- > 0;) {
      if (placed(i)) {
        last = link[i];
        continue;
      }
      link[i] = before[i] >= 0 && before[i] == last ? last : -1;
    }
    if (std::none_of(link.begin(), link.end(), [](int k) { return k >= 0; }))
      return;
    text->linkSpans.clear();
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && link[j] == link[i])
        ++j;
      ZQPdfTextSpan span;
      span.isLink = link[i] >= 0 ? 1 : 0;
      span.text = chars.substr(i, j - i);
      if (span.isLink)
        span.url = links[static_cast<size_t>(link[i])].uri;
      text->linkSpans.push_back(std::move(span));
      i = j;
    }
    text->hasLinks = true;
    // A word takes the link of its middle character, so that the writers
    // that write whole words agree with the spans.
    for (size_t k = 0; k < text->words.size(); ++k) {
      ZQPdfSubText &w = text->words[k];
      if (wordAt[k] == std::wstring::npos)
        continue;
      w.linkIndex = link[wordAt[k] + w.wideText.size() / 2];
    }
  }

  double acrossFrom(const ZQPdfLink &l) const { return alongY ? l.x0 : l.yTop; }
  double acrossTo(const ZQPdfLink &l) const { return alongY ? l.x1 : l.yBottom; }

  ZQPdfText *text;
  bool alongY = false;
  double across0 = 0, across1 = 0;

private:
  void place(size_t i, double a, double b) {
    from[i] = std::min(a, b);
    to[i] = std::max(a, b);
    known[i] = 1;
  }
  void spread(size_t at, size_t count, double a, double b) {
    if (count == 0 || !std::isfinite(a) || !std::isfinite(b))
      return;
    const double step = (b - a) / static_cast<double>(count);
    for (size_t i = 0; i < count; ++i)
      place(at + i, a + step * static_cast<double>(i), a + step * static_cast<double>(i + 1));
  }

  std::vector<double> from, to;
  std::vector<char> known;
  std::vector<int> link;
  std::vector<size_t> wordAt;
  bool taken = false;
};

// The texts of one direction (along x or along y) by the start of their
// extent across the line, each with the largest end across of it and those
// before it, so that the texts a box meets across are found without
// visiting all of them.
class AcrossIndex {
public:
  void add(TextGlyphs *g) { items_.push_back(g); }
  void build() {
    std::sort(items_.begin(), items_.end(),
              [](const TextGlyphs *a, const TextGlyphs *b) { return a->across0 < b->across0; });
    reach_.resize(items_.size());
    double most = -HUGE_VAL;
    for (size_t i = 0; i < items_.size(); ++i) {
      most = std::max(most, items_[i]->across1);
      reach_[i] = most;
    }
  }
  // Every text whose extent across meets [a0, a1].
  template <class F> void meet(double a0, double a1, F &&visit) const {
    size_t end = static_cast<size_t>(
        std::upper_bound(items_.begin(), items_.end(), a1,
                         [](double v, const TextGlyphs *g) { return v < g->across0; }) -
        items_.begin());
    for (size_t i = end; i-- > 0 && reach_[i] >= a0;)
      visit(*items_[i]);
  }

private:
  std::vector<TextGlyphs *> items_;
  std::vector<double> reach_;
};

// Puts the page's URI links onto the texts they cover. Of the texts that a
// link holds the middle of a glyph of along the line, those whose middle
// across the line lies inside it (or, when there are none, whose baseline
// does) are its texts: the one it covers most, and any it covers whole. On
// each, the link takes the glyphs whose middles lie inside it.
void applyLinks(const std::vector<ZQPdfLink> &links, const std::vector<ZQPdfText *> &texts) {
  if (std::none_of(links.begin(), links.end(), [](const ZQPdfLink &l) { return l.kind == ZQPdfLink::kUri; }))
    return;
  std::vector<TextGlyphs> glyphs;
  glyphs.reserve(texts.size());
  for (ZQPdfText *t : texts)
    if (t && !t->wideText.empty() && isFinite(t->xMin, t->xMax, t->yMin, t->yMax))
      glyphs.emplace_back(*t);
  AcrossIndex alongX, alongY;
  for (TextGlyphs &g : glyphs)
    (g.alongY ? alongY : alongX).add(&g);
  alongX.build();
  alongY.build();

  std::vector<std::pair<double, TextGlyphs *>> met;
  for (size_t k = 0; k < links.size(); ++k) {
    const ZQPdfLink &l = links[k];
    if (l.kind != ZQPdfLink::kUri || !isFinite(l.x0, l.x1, l.yTop, l.yBottom))
      continue;
    met.clear();
    bool middles = false;
    auto visit = [&](TextGlyphs &g) {
      const bool middle = g.middleIn(l);
      if ((middle || (!middles && g.baselineIn(l))) && g.reaches(l)) {
        if (middle && !middles) {
          met.clear();
          middles = true;
        }
        met.push_back({g.coveredBy(l), &g});
      }
    };
    alongX.meet(l.yTop, l.yBottom, visit);
    alongY.meet(l.x0, l.x1, visit);
    double most = 0;
    for (const auto &m : met)
      most = std::max(most, m.first);
    for (const auto &m : met)
      if (m.first == most || m.first >= kWhole)
        m.second->take(l, static_cast<int>(k));
  }
  for (TextGlyphs &g : glyphs)
    g.write(links);
}

// Glyph edges are read by this pass only.
void releaseEdges(const std::vector<ZQPdfText *> &texts) {
  for (ZQPdfText *t : texts)
    if (t)
      for (ZQPdfSubText &w : t->words)
        std::vector<double>().swap(w.edges);
}

} // namespace

void splitRunsAtLinks(ZQPdf *model, int pageIndex) {
  if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size())
    return;
  ZQPdfPage *page = model->pages[static_cast<size_t>(pageIndex)];
  if (!page)
    return;
  // Of texts equivalent in position order with the same characters (a text drawn
  // twice) the first in page order survives. Other texts at one place stay:
  // turned lines on one vertical line share baseline and left edge. The page keeps its
  // texts in reading order, as the text pass made it: row order would mix the columns of
  // a many-column page.
  std::vector<ZQPdfText *> list;
  list.reserve(page->texts.size());
  std::unordered_set<ZQPdfText *> seen;
  for (ZQPdfText *t : page->texts)
    if (t && seen.insert(t).second)
      list.push_back(t);
  std::stable_sort(list.begin(), list.end(), [](const ZQPdfText *a, const ZQPdfText *b) {
    return compareTextsByPosition(*a, *b);
  });
  std::vector<ZQPdfText *> ordered;
  ordered.reserve(list.size());
  std::unordered_set<ZQPdfText *> dropped;
  for (ZQPdfText *t : list) {
    bool copy = false;
    // Equivalent texts stand together in the sorted list.
    for (size_t k = ordered.size(); k-- > 0 && !compareTextsByPosition(*ordered[k], *t);)
      if (ordered[k]->wideText == t->wideText) {
        copy = true;
        break;
      }
    if (copy)
      dropped.insert(t);
    else
      ordered.push_back(t);
  }
  std::vector<ZQPdfText *> kept;
  kept.reserve(ordered.size());
  for (ZQPdfText *t : page->texts)
    if (t && seen.erase(t) && !dropped.count(t)) kept.push_back(t);
  for (ZQPdfText *t : dropped) delete t;
  page->texts = std::move(kept);

  // Text kept out of sight (a scan's text layer) takes its links too.
  std::vector<ZQPdfText *> linked = ordered;
  linked.insert(linked.end(), page->hiddenTexts.begin(), page->hiddenTexts.end());
  applyLinks(page->links, linked);
  releaseEdges(linked);
}
