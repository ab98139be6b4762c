#include "LayoutLinks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "ZQPdf.h"

namespace {

// Stands for a character count that lies beyond the end of any text: counts
// of quotients that are not finite or too large to be a character index.
const long long kBeyond = 1LL << 40;

// Character count of a quotient: its integer part, plus one when the fraction
// is greater than 0.15.
long long countPast015(double q) {
  if (!std::isfinite(q) || std::fabs(q) > 1e9)
    return kBeyond;
  double whole = std::trunc(q);
  long long count = static_cast<long long>(whole);
  if (q - whole > 0.15)
    ++count;
  return count;
}

// Integer part of a quotient, with the same bound.
long long countTruncated(double q) {
  if (!std::isfinite(q) || std::fabs(q) > 1e9)
    return kBeyond;
  return static_cast<long long>(std::trunc(q));
}

long long addCounts(long long a, long long b) {
  if (a >= kBeyond || b >= kBeyond)
    return kBeyond;
  return a + b;
}

bool isFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

class LinkRuns {
public:
  explicit LinkRuns(std::vector<ZQPdfText *> &list) : list_(list) {}

  // Applies one URI link, the entry `index` of the page's links; false once a
  // portion started beyond its text's end.
  bool apply(const ZQPdfLink &link, int index) {
    linkIndex_ = index;
    return apply(link);
  }
  // Writes the current text's remainder if characters are pending.
  void finish() {
    if (pending_)
      writeRemainder();
    pending_ = false;
  }
  // Gives each word of a cut text the index of the link whose span holds the
  // middle of the word's characters, so that word-based writers agree with the spans.
  void markWords() const;

private:
  struct LinkRange {
    long long start, end;
    int index;
  };
  bool apply(const ZQPdfLink &link);

  // Appends characters [start, end) of chars to the text as one span. A
  // portion ending beyond the characters or before its start runs to the end.
  bool appendSpan(ZQPdfText &text, const std::wstring &chars, long long start, long long end,
                  bool isLink, const std::string &url) {
    long long n = static_cast<long long>(chars.size());
    if (start < 0)
      start = 0;
    if (start >= n)
      return false;
    if (end > n || end < start)
      end = n;
    ZQPdfTextSpan span;
    span.isLink = isLink ? 1 : 0;
    span.text = chars.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    if (isLink) {
      span.url = url;
      ranges_[&text].push_back({start, end, linkIndex_});
    }
    text.linkSpans.push_back(std::move(span));
    text.hasLinks = true;
    return true;
  }

  void writeRemainder() {
    if (current_ < 0)
      return;
    long long n = static_cast<long long>(chars_.size());
    if (position_ < n - 1)
      appendSpan(*list_[static_cast<size_t>(current_)], chars_, position_, n, false, std::string());
  }

  void makeCurrent(long i, const ZQPdfText &t, double w) {
    current_ = i;
    chars_ = t.wideText;
    charWidth_ = w;
  }

  std::vector<ZQPdfText *> &list_;
  long current_ = -1;
  std::wstring chars_;
  long long position_ = 0;
  double charWidth_ = 0.0;
  bool pending_ = false;
  size_t searchStart_ = 0;
  int linkIndex_ = -1;
  std::unordered_map<ZQPdfText *, std::vector<LinkRange>> ranges_;
};

void LinkRuns::markWords() const {
  for (const auto &entry : ranges_) {
    ZQPdfText &t = *entry.first;
    size_t from = 0;
    for (ZQPdfSubText &w : t.words) {
      if (w.wideText.empty())
        continue;
      size_t at = t.wideText.find(w.wideText, from);
      if (at == std::wstring::npos)
        continue;
      from = at + w.wideText.size();
      long long mid = static_cast<long long>(at + w.wideText.size() / 2);
      for (const LinkRange &r : entry.second)
        if (r.start <= mid && mid < r.end)
          w.linkIndex = r.index;
    }
  }
}

bool LinkRuns::apply(const ZQPdfLink &link) {
  if (link.kind != ZQPdfLink::kUri)
    return true;
  if (!isFinite(link.x0, link.x1, link.yTop, link.yBottom))
    return true;
  const double ax = std::trunc(link.x0);
  const double bx = std::trunc(link.x1);
  const std::string &url = link.uri;
  for (size_t i = searchStart_; i < list_.size(); ++i) {
    ZQPdfText &t = *list_[i];
    if (t.wideText.empty() || !isFinite(t.xMin, t.xMax, t.baseline, 0.0))
      continue;
    if (!(link.yTop < t.baseline && t.baseline < link.yBottom))
      continue;
    // Only text inside the box is linked: a box that ends left of the text
    // or starts right of it is not this text's link.
    if (!(link.x1 > t.xMin && link.x0 < t.xMax))
      continue;
    const std::wstring &chars = t.wideText;
    const double tx0 = std::trunc(t.xMin);
    const double tx1 = std::trunc(t.xMax);
    const long long n = static_cast<long long>(chars.size());
    const double w = (t.xMax - t.xMin) / static_cast<double>(n);
    const bool reachesEnd = bx >= tx1 || tx1 - bx < 3;
    const bool isCurrent = current_ == static_cast<long>(i);

    if (ax > tx0) {
      if (ax >= tx1)
        continue;
      if (reachesEnd && !isCurrent) {
        if (ax - tx0 < 4) {
          if (!appendSpan(t, chars, 0, n, true, url))
            return false;
        } else {
          charWidth_ = w;
          long long k = countPast015((t.xMax - link.x0) / w);
          long long cut = k >= kBeyond ? -kBeyond : n - k;
          if (!appendSpan(t, chars, 0, cut, false, std::string()) ||
              !appendSpan(t, chars, cut, n, true, url))
            return false;
        }
        searchStart_ = i + 1;
        return true;
      }
      if (reachesEnd) {
        long long k = countTruncated((t.xMax - link.x0) / charWidth_);
        long long cut = k >= kBeyond ? -kBeyond : n - k;
        if (!appendSpan(t, chars, position_, cut, false, std::string()) ||
            !appendSpan(t, chars, cut, n, true, url))
          return false;
        pending_ = false;
        searchStart_ = i + 1;
        return true;
      }
      if (!pending_ || !isCurrent) {
        if (pending_)
          writeRemainder();
        pending_ = false;
        makeCurrent(static_cast<long>(i), t, w);
        long long s = countPast015((link.x0 - t.xMin) / w);
        long long m = countPast015((link.x1 - link.x0) / w);
        long long e = addCounts(s, m);
        if (!appendSpan(t, chars, 0, s, false, std::string()) ||
            !appendSpan(t, chars, s, e, true, url))
          return false;
        position_ = e;
        pending_ = true;
        searchStart_ = i;
        return true;
      }
      long long s = countPast015((link.x0 - t.xMin) / charWidth_);
      long long m = countPast015((link.x1 - link.x0) / charWidth_);
      long long e = addCounts(s, m);
      if (!appendSpan(t, chars, position_, s, false, std::string()) ||
          !appendSpan(t, chars, s, e, true, url))
        return false;
      position_ = e;
      return true;
    }

    if (reachesEnd) {
      if (!appendSpan(t, chars, 0, n, true, url))
        return false;
      searchStart_ = i + 1;
      return true;
    }
    if (isCurrent)
      continue;
    if (pending_)
      writeRemainder();
    pending_ = false;
    makeCurrent(static_cast<long>(i), t, w);
    long long k = countPast015((link.x1 - t.xMin) / w);
    if (k <= 0)
      continue;
    if (!appendSpan(t, chars, 0, k, true, url))
      return false;
    position_ = k;
    pending_ = true;
    searchStart_ = i;
    return true;
  }
  return true;
}

} // namespace

void splitRunsAtLinks(ZQPdf *model, int pageIndex) {
  if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size())
    return;
  ZQPdfPage *page = model->pages[static_cast<size_t>(pageIndex)];
  if (!page)
    return;

  // Links are matched in position order; of equivalent texts with the same characters
  // (a text drawn twice) the first in page order survives. Other texts at one place stay:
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

  LinkRuns runs(ordered);
  bool complete = true;
  for (size_t i = 0; i < page->links.size(); ++i) {
    if (!runs.apply(page->links[i], static_cast<int>(i))) {
      complete = false;
      break;
    }
  }
  if (complete)
    runs.finish();
  runs.markWords();
}
