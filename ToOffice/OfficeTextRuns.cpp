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
  double rise = 0;
  bool operator==(const CharStyle &o) const {
    return family == o.family && bold == o.bold && italic == o.italic && size == o.size && color == o.color &&
           hidden == o.hidden && rise == o.rise;
  }
};

}  // namespace

bool isSymbolFamily(const std::string &family) {
  return family == "Symbol" || family == "Webdings" || family == "Wingdings" || family == "Wingdings 2" ||
         family == "Wingdings 3";
}

namespace {

// Symbol's codes 0x20-0xFE as standard characters; 0 where it has none.
const char16_t kSymbolCharacters[0xFF - 0x20] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D,
    0x22A5, 0x005F,
    // 0x60: the radical's extender has no character of its own
    0, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D,
    0x223C, 0,
    // 0x80, 0x90: none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0,
    0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1,
    0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,
};

// Wingdings' bullet shapes: those of Word's bullet list (a small square, a
// diamond of four, an arrowhead, a check mark, a shadowed box) and the round
// and square black dots.
struct DingbatRow {
  unsigned char code;
  char16_t character;
};
const DingbatRow kWingdingsBullets[] = {
    {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x71, 0x2751}, {0x76, 0x2756},
    {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2714},
};

}  // namespace

wchar_t symbolCharacter(const std::string &family, wchar_t code) {
  const unsigned long c = static_cast<unsigned long>(code);
  if (c < 0xF020 || c > 0xF0FE) return code;
  const unsigned char byte = static_cast<unsigned char>(c - 0xF000);
  if (family == "Symbol") {
    const char16_t shown = kSymbolCharacters[byte - 0x20];
    return shown ? static_cast<wchar_t>(shown) : code;
  }
  if (family == "Wingdings") {
    for (const DingbatRow &row : kWingdingsBullets)
      if (row.code == byte) return static_cast<wchar_t>(row.character);
  }
  return code;
}

namespace {

// The characters of `chars` from `at` on, `count` of them, as a reader of a
// word in `family` shows them.
void showSymbols(std::wstring &chars, size_t at, size_t count, const std::string &family) {
  for (size_t k = at; k < at + count && k < chars.size(); ++k) chars[k] = symbolCharacter(family, chars[k]);
}

}  // namespace

std::wstring shownCharacters(const ZQPdfText &text) {
  std::wstring chars = text.wideText;
  size_t from = 0;
  for (const ZQPdfSubText &w : text.words) {
    if (w.wideText.empty()) continue;
    const size_t at = chars.find(w.wideText, from);
    if (at == std::wstring::npos) continue;
    if (isSymbolFamily(w.fontName)) showSymbols(chars, at, w.wideText.size(), w.fontName);
    from = at + w.wideText.size();
  }
  return chars;
}

bool writeRightToLeft(ZQPdfText &line) {
  if (!isRightToLeftLine(line)) return false;
  const std::wstring text = rightToLeftText(line.wideText);
  if (text == line.wideText) return true;
  if (line.hasLinks) return false;
  line.wideText = text;
  return true;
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
  const double baseline = text.mainBaseline();
  size_t from = 0;
  for (const ZQPdfSubText &w : text.words) {
    if (w.wideText.empty()) continue;
    const size_t at = chars.find(w.wideText, from);
    if (at == std::wstring::npos) continue;
    CharStyle s{w.fontName, w.bold, w.italic, w.fontSize, w.color, w.hidden, wordRise(w, baseline)};
    if (isSymbolFamily(s.family)) {
      showSymbols(chars, at, w.wideText.size(), s.family);
      s.family = text.fontName;
    }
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
    run.rise = s.rise;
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
         a.color == b.color && a.hidden == b.hidden && a.rise == b.rise && a.isLink == b.isLink && a.url == b.url &&
         a.spacing == b.spacing;
}

}  // namespace

namespace {

bool isEmbeddingMark(wchar_t c) { return c >= 0x202A && c <= 0x202E; }

// The places a line set right to left keeps, from its right end: each word
// with right-to-left letters where its reading starts, at its right end; after
// each run of words without them (read left to right, in an embedding that may
// hold the signs beside them too), where the line goes on, at the run's left
// end. Each further on than the one before.
void rightToLeftAnchors(const ZQPdfText &text, const std::wstring &chars, double width, std::vector<Anchor> &anchors) {
  std::wstring plain;  // the characters without marks
  std::vector<size_t> index;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (isEmbeddingMark(chars[i])) continue;
    plain += chars[i];
    index.push_back(i);
  }
  auto leftToRight = [](const ZQPdfSubText &w) {
    return std::none_of(w.wideText.begin(), w.wideText.end(), isRightToLeftLetter);
  };
  const std::vector<ZQPdfSubText> &words = text.words;
  size_t from = 0;
  for (size_t k = words.size(); k-- > 0;) {
    size_t first = k;
    const bool latin = leftToRight(words[k]);
    if (latin)
      while (first > 0 && leftToRight(words[first - 1])) --first;
    std::wstring start = latin ? words[first].wideText : readingOrder(words[k].wideText);
    start.erase(std::remove_if(start.begin(), start.end(), isEmbeddingMark), start.end());
    const size_t at = start.empty() ? std::wstring::npos : plain.find(start, from);
    if (at != std::wstring::npos) {
      size_t end = at + start.size();
      for (size_t m = first + 1; latin && m <= k; ++m) {
        const size_t next = words[m].wideText.empty() ? std::wstring::npos : plain.find(words[m].wideText, end);
        if (next != std::wstring::npos) end = next + words[m].wideText.size();
      }
      from = end;
      size_t place = index[at];
      double target = text.xMax - words[k].xMax;
      if (latin) {
        const size_t close = chars.find(L'\u202C', place);
        place = close == std::wstring::npos ? chars.size() : close + 1;
        target = text.xMax - words[first].xMin;
      }
      if (place < chars.size() && place > anchors.back().at && std::isfinite(target) &&
          target > anchors.back().target && target < width)
        anchors.push_back({place, target});
    }
    k = first;
  }
}

}  // namespace

bool fitRunsToLine(const ZQPdfText &text, std::vector<OfficeTextRun> &runs, double tolerance, RunReader reader,
                   bool rightToLeft) {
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
      if (isEmbeddingMark(one[0]))
        w = 0;
      else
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
  if (rightToLeft) {
    rightToLeftAnchors(text, chars, width, anchors);
  } else {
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
