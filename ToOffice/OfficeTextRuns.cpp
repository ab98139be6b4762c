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
  bool hidden = false;
  bool operator==(const CharStyle &o) const {
    return family == o.family && bold == o.bold && italic == o.italic && size == o.size && color == o.color &&
           hidden == o.hidden;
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
  run.hidden = text.hidden;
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
  styles.push_back({text.fontName, text.bold, text.italic, text.exactFontSize(), text.color, text.hidden});
  std::vector<size_t> styleAt(chars.size(), 0);
  size_t from = 0;
  for (const ZQPdfSubText &w : text.words) {
    if (w.wideText.empty()) continue;
    const size_t at = chars.find(w.wideText, from);
    if (at == std::wstring::npos) continue;
    CharStyle s{w.fontName, w.bold, w.italic, w.fontSize, w.color, w.hidden};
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
    run.hidden = s.hidden;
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

// Whether LibreOffice sets two runs side by side as one: of one style, link
// and spacing.
bool sameRun(const OfficeTextRun &a, const OfficeTextRun &b) {
  return a.family == b.family && a.bold == b.bold && a.italic == b.italic && a.size == b.size &&
         a.color == b.color && a.hidden == b.hidden && a.isLink == b.isLink && a.url == b.url && a.spacing == b.spacing;
}

}  // namespace

bool fitRunsToLine(const ZQPdfText &text, std::vector<OfficeTextRun> &runs, double tolerance, RunReader reader) {
  // The standard families are set in faces of the PDF's widths, whose lines
  // take spacing of some hundredths of a point, below what LibreOffice's
  // rounding (to hundredths of a millimetre) tells apart: they are fitted as
  // for a browser. A line in another family is fitted for LibreOffice in the
  // face it is set in here, which must hold the family's characters.
  const bool standard = inStandardFamilies(runs);
  if (!standard && reader != RunReader::kLibreOffice) return false;
  const bool office = !standard;
  // Natural position of every character (and of the end), which are spaces,
  // and how many spaces come before each; which characters end a run, and
  // how many run ends come before each.
  std::vector<double> before;
  std::vector<bool> space;
  std::vector<size_t> spacesBefore{0}, endsBefore{0};
  std::vector<bool> runEnd;
  std::wstring chars;
  double x = 0, size = 0;
  std::wstring one(1, L' ');
  for (const OfficeTextRun &run : runs) {
    double measured = 0;
    if (!FontMetrics::hasMetrics(run.family) &&
        (!FontMetrics::hasFace(run.family, run.bold, run.italic) ||
         !FontMetrics::measure(run.family, run.bold, run.italic, run.size, run.text, measured, false)))
      return false;
    for (size_t i = 0; i < run.text.size(); ++i) {
      one[0] = run.text[i];
      // A character the face lacks (a symbol of a font without its Unicode
      // value) is taken as half an em; the word after it keeps its place.
      double w = 0.5 * run.size;
      FontMetrics::measure(run.family, run.bold, run.italic, run.size, one, w, false);
      before.push_back(x);
      space.push_back(one[0] == L' ' || one[0] == 0xA0);
      spacesBefore.push_back(spacesBefore.back() + (space.back() ? 1 : 0));
      runEnd.push_back(i + 1 == run.text.size());
      endsBefore.push_back(endsBefore.back() + (runEnd.back() ? 1 : 0));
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
  // In hundredths of a point, as the writers give it.
  auto rounded = [](double spacing) { return std::round(spacing * 100) / 100; };
  // The characters from `first` up to `end` that LibreOffice gives no spacing
  // below nothing: those that end a run, and with `last` the one before `end`,
  // where the stretch ends and the next spacing starts.
  auto unspaced = [&](size_t first, size_t end, bool last) {
    if (!office || end <= first) return size_t(0);
    return endsBefore[end] - endsBefore[first] + (last && !runEnd[end - 1] ? 1 : 0);
  };
  // The spacing that takes a stretch from anchor a (its first character at
  // `placed`) to anchor e.
  auto spacingFor = [&](const Anchor &a, const Anchor &e, double placed) {
    const double natural = before[e.at] - before[a.at];
    const double spaces = static_cast<double>(spacesBefore[e.at] - spacesBefore[a.at]);
    const double letters = static_cast<double>(e.at - a.at) - spaces;
    const double room = e.target - placed - natural;
    double uniform = room / (letters + spaces);
    StretchSpacing s;
    if (office && uniform < 0) {
      // Closer: one spacing for letters and spaces alike, on the characters
      // that take it; a space of another spacing than the letters beside it
      // would take none.
      const double spaced = letters + spaces - static_cast<double>(unspaced(a.at, e.at, true));
      uniform = spaced > 0 ? room / spaced : 0;
      s.letters = s.spaces = std::max(lettersLow, uniform);
      return s;
    }
    s.letters = s.spaces = std::min(lettersHigh, std::max(lettersLow, uniform));
    if (spaces > 0 && s.letters != uniform)
      s.spaces = std::min(spacesHigh, std::max(spacesLow, (room - s.letters * letters) / spaces));
    return s;
  };
  // Where the character `at` lands in a stretch starting at anchor a; with
  // `last`, `at` is where the stretch ends.
  auto landing = [&](const Anchor &a, size_t at, double placed, const StretchSpacing &s, bool last) {
    const double spaces = static_cast<double>(spacesBefore[at] - spacesBefore[a.at]);
    const double letters = static_cast<double>(at - a.at) - spaces;
    if (office && s.letters < 0) {
      const double spaced = letters + spaces - static_cast<double>(unspaced(a.at, at, last));
      return placed + before[at] - before[a.at] + spaced * s.letters;
    }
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
        fits = std::fabs(landing(a, anchors[m].at, placed, s, false) - anchors[m].target) <= tolerance;
      if (!fits) break;
      best = e;
      bestSpacing = s;
    }
    bestSpacing.letters = rounded(bestSpacing.letters);
    bestSpacing.spaces = rounded(bestSpacing.spaces);
    // For LibreOffice a stretch of the spacing below nothing of the one before
    // is one run with it, whose last character then takes the spacing: kept
    // so where that spacing sets the stretch from there too, else kept apart
    // by a step LibreOffice tells from it (it takes hundredths of a
    // millimetre) nearer nothing.
    const double prior = office && a.at > 0 && !runEnd[a.at - 1] ? spacingAt[a.at - 1] : 0;
    if (prior < 0 && bestSpacing.letters == prior && bestSpacing.spaces == prior) {
      StretchSpacing joined = spacingFor(a, anchors[best], placed + prior);
      joined.letters = rounded(joined.letters);
      joined.spaces = rounded(joined.spaces);
      if (joined.letters == prior && joined.spaces == prior)
        placed += prior;
      else
        bestSpacing.letters = bestSpacing.spaces = rounded(prior + 0.03);
    }
    for (size_t c = a.at; c < anchors[best].at; ++c) spacingAt[c] = space[c] ? bestSpacing.spaces : bestSpacing.letters;
    placed = landing(a, anchors[best].at, placed, bestSpacing, true);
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

bool inStandardFamilies(const std::vector<OfficeTextRun> &runs) {
  for (const OfficeTextRun &run : runs)
    if (!FontMetrics::hasMetrics(run.family)) return false;
  return true;
}

double runsWidth(const std::vector<OfficeTextRun> &runs, RunReader reader) {
  const bool office = reader == RunReader::kLibreOffice && !inStandardFamilies(runs);
  double total = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const OfficeTextRun &run = runs[r];
    double width = 0;
    if (!FontMetrics::measure(run.family, run.bold, run.italic, run.size, run.text, width))
      width = run.size * static_cast<double>(run.text.size());
    if (!std::isfinite(width)) continue;
    double spaced = static_cast<double>(run.text.size());
    if (office && run.spacing < 0 && !run.text.empty() &&
        !(r + 1 < runs.size() && sameRun(run, runs[r + 1])))
      spaced -= 1;
    total += width + run.spacing * spaced;
  }
  return total;
}
