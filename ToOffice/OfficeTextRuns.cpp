#include "OfficeTextRuns.h"

#include <algorithm>
#include <cmath>

#include "FontMetrics.h"
#include "ZQPdfText.h"

namespace {

struct CharStyle {
  std::string family;
  bool bold = false;
  bool italic = false;
  double size = 0;
  int color = 0;
  bool operator==(const CharStyle &o) const {
    return family == o.family && bold == o.bold && italic == o.italic && size == o.size && color == o.color;
  }
};

}  // namespace

bool isSymbolFamily(const std::string &family) {
  return family == "Symbol" || family == "Webdings" || family == "Wingdings" || family == "Wingdings 2" ||
         family == "Wingdings 3";
}

OfficeTextRun lineStyle(const ZQPdfText &text) {
  OfficeTextRun run;
  run.family = text.fontName;
  run.bold = text.bold;
  run.italic = text.italic;
  run.size = text.exactFontSize();
  run.color = text.color;
  return run;
}

std::vector<OfficeTextRun> officeTextRuns(const ZQPdfText &text) {
  // A line cut at links is written as its spans give it.
  std::wstring chars;
  if (text.hasLinks) {
    for (const ZQPdfTextSpan &span : text.linkSpans) chars += span.text;
  } else {
    chars = text.wideText;
  }
  std::vector<OfficeTextRun> runs;
  if (chars.empty()) return runs;

  // The style of every character: the line's, then each word's from where it
  // is found on.
  std::vector<CharStyle> styles;
  styles.push_back({text.fontName, text.bold, text.italic, text.exactFontSize(), text.color});
  std::vector<size_t> styleAt(chars.size(), 0);
  size_t from = 0;
  for (const ZQPdfSubText &w : text.words) {
    if (w.wideText.empty()) continue;
    const size_t at = chars.find(w.wideText, from);
    if (at == std::wstring::npos) continue;
    CharStyle s{w.fontName, w.bold, w.italic, w.fontSize, w.color};
    if (isSymbolFamily(s.family)) s.family = text.fontName;
    if (!std::isfinite(s.size) || s.size <= 0) s.size = styles[0].size;
    if (!(s == styles.back())) styles.push_back(s);
    std::fill(styleAt.begin() + static_cast<long>(at), styleAt.end(), styles.size() - 1);
    from = at + w.wideText.size();
  }

  // Link spans follow one another along the text.
  std::vector<int> linkAt(chars.size(), -1);
  if (text.hasLinks) {
    size_t pos = 0;
    for (size_t k = 0; k < text.linkSpans.size() && pos < chars.size(); ++k) {
      const size_t end = std::min(chars.size(), pos + text.linkSpans[k].text.size());
      if (text.linkSpans[k].isLink)
        std::fill(linkAt.begin() + static_cast<long>(pos), linkAt.begin() + static_cast<long>(end), static_cast<int>(k));
      pos = end;
    }
  }

  for (size_t i = 0; i < chars.size();) {
    size_t j = i + 1;
    while (j < chars.size() && styleAt[j] == styleAt[i] && linkAt[j] == linkAt[i]) ++j;
    const CharStyle &s = styles[styleAt[i]];
    OfficeTextRun run;
    run.text = chars.substr(i, j - i);
    run.family = s.family;
    run.bold = s.bold;
    run.italic = s.italic;
    run.size = s.size;
    run.color = s.color;
    if (linkAt[i] >= 0) {
      run.isLink = true;
      run.url = text.linkSpans[static_cast<size_t>(linkAt[i])].url;
    }
    runs.push_back(std::move(run));
    i = j;
  }
  return runs;
}

namespace {

// A place the fitted line keeps: a word's start.
struct Anchor {
  size_t at;      // character index
  double target;  // points from the line's start
};

// The spacing of a stretch of characters: one for its letters, one for its
// spaces.
struct StretchSpacing {
  double letters = 0, spaces = 0;
};

}  // namespace

bool fitRunsToLine(const ZQPdfText &text, std::vector<OfficeTextRun> &runs, double tolerance) {
  // Natural position of every character (and of the end), which are spaces,
  // and how many spaces come before each.
  std::vector<double> before;
  std::vector<bool> space;
  std::vector<size_t> spacesBefore{0};
  std::wstring chars;
  double x = 0, size = 0;
  std::wstring one(1, L' ');
  for (const OfficeTextRun &run : runs) {
    if (!FontMetrics::hasMetrics(run.family)) return false;
    for (wchar_t c : run.text) {
      one[0] = c;
      // A character the face lacks (a symbol of a font without its Unicode
      // value) is taken as half an em; the word after it keeps its place.
      double w = 0.5 * run.size;
      FontMetrics::measure(run.family, run.bold, run.italic, run.size, one, w, false);
      before.push_back(x);
      space.push_back(c == L' ' || c == 0xA0);
      spacesBefore.push_back(spacesBefore.back() + (space.back() ? 1 : 0));
      x += w;
    }
    chars += run.text;
    size = std::max(size, run.size);
  }
  const size_t count = chars.size();
  const double width = text.xMax - text.xMin;
  if (count < 2 || !std::isfinite(width) || !std::isfinite(x) || !(size > 0)) return false;
  before.push_back(x);

  // The places to keep: where each word the characters hold starts, and the
  // line's end; each further on than the one before.
  std::vector<Anchor> anchors{{0, 0}};
  size_t from = 0;
  for (const ZQPdfSubText &w : text.words) {
    if (w.wideText.empty()) continue;
    const size_t at = chars.find(w.wideText, from);
    if (at == std::wstring::npos) continue;
    from = at + w.wideText.size();
    const double target = w.xMin - text.xMin;
    if (at > anchors.back().at && std::isfinite(target) && target > anchors.back().target && target < width)
      anchors.push_back({at, target});
  }
  anchors.push_back({count, width});

  // Letters move apart by no more than 0.08 em, which does not show as
  // spacing (a tenth parts words for readers and text extraction), and closer
  // by no more than a tenth; the spaces take the rest of the room, from a
  // quarter of an em closer to 50 ems apart (a gap a tab would have made).
  const double lettersLow = -0.1 * size, lettersHigh = 0.08 * size;
  const double spacesLow = -0.25 * size, spacesHigh = 50 * size;
  // The spacing that takes a stretch from anchor a (its first character at
  // `placed`) to anchor e.
  auto spacingFor = [&](const Anchor &a, const Anchor &e, double placed) {
    const double natural = before[e.at] - before[a.at];
    const double spaces = static_cast<double>(spacesBefore[e.at] - spacesBefore[a.at]);
    const double letters = static_cast<double>(e.at - a.at) - spaces;
    const double room = e.target - placed - natural;
    const double uniform = room / (letters + spaces);
    StretchSpacing s;
    s.letters = s.spaces = std::min(lettersHigh, std::max(lettersLow, uniform));
    if (spaces > 0 && s.letters != uniform)
      s.spaces = std::min(spacesHigh, std::max(spacesLow, (room - s.letters * letters) / spaces));
    return s;
  };
  // Where the character `at` lands in a stretch starting at anchor a.
  auto landing = [&](const Anchor &a, size_t at, double placed, const StretchSpacing &s) {
    const double spaces = static_cast<double>(spacesBefore[at] - spacesBefore[a.at]);
    const double letters = static_cast<double>(at - a.at) - spaces;
    return placed + before[at] - before[a.at] + letters * s.letters + spaces * s.spaces;
  };

  // Greedy: each stretch reaches as far as one spacing keeps every anchor it
  // passes within the tolerance.
  std::vector<double> spacingAt(count, 0);
  double placed = 0;
  for (size_t k = 0; k + 1 < anchors.size();) {
    const Anchor &a = anchors[k];
    size_t best = k + 1;
    StretchSpacing bestSpacing = spacingFor(a, anchors[k + 1], placed);
    for (size_t e = k + 2; e < anchors.size(); ++e) {
      const StretchSpacing s = spacingFor(a, anchors[e], placed);
      bool fits = true;
      for (size_t m = k + 1; m < e && fits; ++m)
        fits = std::fabs(landing(a, anchors[m].at, placed, s) - anchors[m].target) <= tolerance;
      if (!fits) break;
      best = e;
      bestSpacing = s;
    }
    // In hundredths of a point, as the writers give it.
    bestSpacing.letters = std::round(bestSpacing.letters * 100) / 100;
    bestSpacing.spaces = std::round(bestSpacing.spaces * 100) / 100;
    for (size_t c = a.at; c < anchors[best].at; ++c) spacingAt[c] = space[c] ? bestSpacing.spaces : bestSpacing.letters;
    placed = landing(a, anchors[best].at, placed, bestSpacing);
    k = best;
  }

  // The runs cut where the spacing changes.
  std::vector<OfficeTextRun> fitted;
  size_t c = 0;
  for (const OfficeTextRun &run : runs) {
    const size_t end = c + run.text.size();
    for (size_t i = c; i < end;) {
      size_t j = i + 1;
      while (j < end && spacingAt[j] == spacingAt[i]) ++j;
      OfficeTextRun piece = run;
      piece.text = run.text.substr(i - c, j - i);
      piece.spacing = spacingAt[i];
      fitted.push_back(std::move(piece));
      i = j;
    }
    c = end;
  }
  runs = std::move(fitted);
  return true;
}
