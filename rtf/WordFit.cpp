#include "WordFit.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "FontMetrics.h"

namespace {

// A word within this share of its width takes character spacing alone.
const double kSpacingOnlyShare = 0.04;
// Most spacing after a character, in ems: wider spacing reads as gaps between letters.
const double kMaxSpacingEm = 0.05;
// Spacing, in ems, that a word may take to keep the scaling of the line.
const double kLineScaleSpacingEm = 0.025;
// Bounds of the character scaling, percent: beyond them a face no longer looks like text.
const int kMinScale = 75;
const int kMaxScale = 140;
// A word that the written face sets much wider than the PDF is narrowed further, down to
// this, rather than pushing the line past its place.
const int kLeastScale = 1;
// Width of the space, in ems, of a word measured by its width in the PDF.
const double kPdfSpaceEm = 0.25;
// A space is set no narrower than this share of itself, percent.
const int kMinSpaceScale = 10;
// How many percent below the scaling a word or space may be set to one that both word
// processors set alike.
const int kScaleSearch = 4;
// A scaling is set alike when the two widths differ by at most this share.
const double kScaleAgreement = 0.001;
// A gap between words is a tab's when it is wider than this many spaces and a point.
const double kTabGapSpaces = 3.0;
// ... and this many times as wide as the line's usual gap.
const double kTabGapUsualGaps = 2.5;
// ... or wider than this many ems, which no justified line spreads its spaces to
// (figures in evenly spaced columns).
const double kTabGapEms = 2.0;
// Most spacing of a space between words of a line that spreads its gaps, in ems.
const double kMaxSpreadEms = 10.0;

// Spacing is a whole number of twips.
int toTwips(double points) { return static_cast<int>(std::lround(points * 20)); }

// The scaling LibreOffice sets: it scales the font's height in twips and drops the
// fraction, so a scaled word comes out a little narrower than Word sets it.
double setScale(int scale, double size) {
  const long twips = std::lround(size * 20);
  if (scale == 100 || twips <= 0)
    return scale / 100.0;
  return static_cast<double>((twips * scale) / 100) / static_cast<double>(twips);
}

// Width (points) LibreOffice sets a run of natural width (points, unscaled) at scale:
// a whole number of twips.
double setWidth(double natural, int scale, double size) {
  return std::floor(natural * setScale(scale, size) * 20 + 0.5) / 20;
}

// The scaling at or a little below scale (not below least) that both word processors set
// alike, or scale itself when there is none.
int agreedScale(int scale, int least, double size) {
  for (int s = scale; s >= std::max(least, scale - kScaleSearch); --s)
    if (s / 100.0 - setScale(s, size) <= kScaleAgreement * s / 100.0)
      return s;
  return scale;
}

// Characters after which a word processor may break a line inside a word: taken
// broadly, any but letters, digits and opening brackets and quotes.
bool breaksAfter(wchar_t c) {
  if (std::iswalnum(static_cast<wint_t>(c)))
    return false;
  switch (c) {
  case L'(': case L'[': case L'{': case L'<': case L'"': case L'\'':
  case 0x2018: case 0x201C: case 0x00AB: case 0x00BF: case 0x00A1:
    return false;
  default:
    return true;
  }
}

// Characters before which a word processor may break a line inside a word.
bool breaksBefore(wchar_t c) { return c == 0x2014 || c == 0x2E3A || c == 0x2E3B; }

struct Setting {
  int scale = 100;
  int spacing = 0;
};

// Spacing per character (twips, not below 0) that sets natural (points, unscaled) to
// target at scale, at most kMaxSpacingEm.
int spacingFor(double target, double natural, int scale, size_t chars, double size) {
  const int most = std::max(0, toTwips(kMaxSpacingEm * size));
  const int spacing = toTwips((target - setWidth(natural, scale, size)) / static_cast<double>(chars));
  return std::clamp(spacing, 0, most);
}

// Word processors differ on spacing below 0 after a run's last character (LibreOffice
// leaves it out): a word set narrower is scaled down to just below its width and
// spaced up to it.
Setting settingFor(double target, double natural, size_t chars, double size, int lineScale, bool narrowFully) {
  Setting s;
  const double ratio = target / natural;
  if (ratio >= 1 && ratio - 1 <= kSpacingOnlyShare &&
      (target - natural) / static_cast<double>(chars) <= kMaxSpacingEm * size) {
    s.spacing = spacingFor(target, natural, 100, chars, size);
    return s;
  }
  // The line's scaling when a little spacing makes up the rest, so that the words of a
  // line look alike; else the word's own.
  const double rest = (target - setWidth(natural, lineScale, size)) / static_cast<double>(chars);
  if (rest >= 0 && rest <= kLineScaleSpacingEm * size) {
    s.scale = lineScale;
  } else {
    const long fit = static_cast<long>(std::floor(100.0 * ratio));
    const int least = narrowFully && fit < kMinScale ? kLeastScale : kMinScale;
    const long own = std::clamp<long>(fit, least, kMaxScale);
    s.scale = agreedScale(static_cast<int>(own), least, size);
  }
  s.spacing = spacingFor(target, natural, s.scale, chars, size);
  return s;
}

// Sets the space after w (natural width, unscaled) to target: at the word's scaling and
// wider, or at its own smaller scaling. The space of a tab's gap, set where no tab stop
// can be, is spaced no wider than the ems from which a gap is a tab's; any other no
// wider than a line spreads its gaps.
void setSpace(FitWord &w, double target, double natural) {
  w.spaceScale = w.scale;
  if (target < natural * setScale(w.scale, w.size)) {
    const long scale = std::clamp<long>(static_cast<long>(std::floor(100.0 * target / natural)), kMinSpaceScale, w.scale);
    w.spaceScale = agreedScale(static_cast<int>(scale), kMinSpaceScale, w.size);
  }
  const double scaled = setWidth(natural, w.spaceScale, w.size);
  const double mostEms = w.gapAfter ? kTabGapEms : kMaxSpreadEms;
  w.spaceSpacing = std::clamp(toTwips(target - scaled), 0, toTwips(mostEms * w.size));
  w.space = scaled + w.spaceSpacing / 20.0;
}

}  // namespace

bool isTabGap(double gap, double spaceWidth) { return gap > kTabGapSpaces * spaceWidth + 1.0; }

void fitLine(std::vector<FitWord> &words) {
  const size_t n = words.size();
  std::vector<double> natural(n, 0), naturalSpace(n, 0);
  // The line's scaling: the PDF's width of its measured words against their natural width.
  double pdfWidth = 0, naturalWidth = 0;
  double size = 0;
  for (size_t k = 0; k < n; ++k) {
    FitWord &w = words[k];
    w.pdfWidth = false;
    w.measured = !w.text.empty() && w.size > 0 &&
                 FontMetrics::measure(w.family, w.bold, w.italic, w.size, w.text, natural[k]) &&
                 FontMetrics::measure(w.family, w.bold, w.italic, w.size, L" ", naturalSpace[k]) && natural[k] > 0;
    if (!w.measured && !w.text.empty() && w.size > 0 && w.xMax > w.xMin) {
      natural[k] = w.xMax - w.xMin;
      if (!FontMetrics::measure(w.family, w.bold, w.italic, w.size, L" ", naturalSpace[k]))
        naturalSpace[k] = kPdfSpaceEm * w.size;
      w.measured = w.pdfWidth = true;
    }
    if (w.measured && !w.pdfWidth) {
      pdfWidth += w.xMax - w.xMin;
      naturalWidth += natural[k];
      size = std::max(size, w.size);
    }
  }
  int lineScale = 100;
  if (naturalWidth > 0) {
    const long scale = std::clamp<long>(std::lround(100.0 * pdfWidth / naturalWidth), kMinScale, kMaxScale);
    lineScale = agreedScale(static_cast<int>(scale), kMinScale, size);
  }

  // The line's usual gap between words: a justified line spreads all its gaps alike and
  // a sentence's end a little more, which no tab is for.
  std::vector<double> gaps;
  for (size_t k = 0; k + 1 < n; ++k)
    if (words[k].spaceAfter)
      gaps.push_back(words[k + 1].xMin - words[k].xMax);
  double usualGap = 0;
  if (gaps.size() >= 3) {
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    usualGap = gaps[gaps.size() / 2];
  }

  double pos = n ? words[0].xMin : 0; // where the word being fitted starts as written
  for (size_t k = 0; k < n; ++k) {
    FitWord &w = words[k];
    const FitWord *next = k + 1 < n ? &words[k + 1] : nullptr;
    w.scale = 100;
    w.spacing = 0;
    w.spaceSpacing = 0;
    w.spaceScale = 100;
    w.excess = 0;
    w.hyphen = 0;
    w.start = pos;
    const double spaceEstimate = w.measured ? naturalSpace[k] : 0.25 * w.size;
    // A gap that no space makes is a tab's: several spaces wide and, in a line that
    // spreads its gaps, well over its usual gap or ems wide. Next to a word without
    // widths (a symbol the family lacks) the tab is what keeps the words after it in place.
    // A word with nothing to show needs no tab.
    const bool blankNext =
        next && std::all_of(next->text.begin(), next->text.end(), [](wchar_t c) { return c <= L' '; });
    const double gap = next ? next->xMin - w.xMax : 0;
    const bool unmeasuredNext = !w.measured || (next && !next->measured);
    w.gapAfter = next && !blankNext && w.spaceAfter && isTabGap(gap, spaceEstimate) &&
                 (unmeasuredNext || gap > kTabGapUsualGaps * usualGap || gap > kTabGapEms * w.size);
    if (!w.measured) {
      w.advance = w.xMax - w.xMin;
      w.space = w.spaceAfter ? spaceEstimate : 0;
      w.breakWidth = w.advance;
      if (next)
        pos = next->xMin;
      continue;
    }
    const size_t chars = w.text.size();
    // A word glued to the next one reaches to its start.
    const double end = (next && !w.spaceAfter) ? next->xMin : w.xMax;
    const Setting s = settingFor(end - pos, natural[k], chars, w.size, lineScale, !w.turned);
    w.scale = s.scale;
    w.spacing = s.spacing;
    w.advance = setWidth(natural[k], s.scale, w.size) + static_cast<double>(chars) * s.spacing / 20.0;
    w.excess = std::max(0.0, natural[k] * s.scale / 100.0 - setWidth(natural[k], s.scale, w.size));
    w.breakWidth = w.advance;
    // The first place a line may break inside the word: before character c.
    for (size_t c = 1; c < chars; ++c) {
      if (!breaksAfter(w.text[c - 1]) && !breaksBefore(w.text[c]))
        continue;
      double prefix = natural[k] * static_cast<double>(c) / static_cast<double>(chars);
      if (w.pdfWidth || FontMetrics::measure(w.family, w.bold, w.italic, w.size, w.text.substr(0, c), prefix))
        w.breakWidth = setWidth(prefix, s.scale, w.size) + static_cast<double>(c) * s.spacing / 20.0;
      break;
    }
    if (chars >= 2 && w.text[chars - 1] == L'-' && std::iswalpha(static_cast<wint_t>(w.text[chars - 2]))) {
      double stem = natural[k] * static_cast<double>(chars - 1) / static_cast<double>(chars);
      if (w.pdfWidth || FontMetrics::measure(w.family, w.bold, w.italic, w.size, w.text.substr(0, chars - 1), stem))
        w.hyphen = std::max(0.0, w.advance - setWidth(stem, s.scale, w.size) -
                                     static_cast<double>(chars - 1) * s.spacing / 20.0);
    }
    w.spaceScale = w.scale;
    w.spaceSpacing = w.spacing;
    w.space = w.spaceAfter ? setWidth(naturalSpace[k], s.scale, w.size) + w.spacing / 20.0 : 0;
    if (!next) {
      pos += w.advance + w.space;
      continue;
    }
    if (!w.spaceAfter) {
      pos += w.advance;
      continue;
    }
    // The space takes up what the word's whole twips left over: spaced wider, or
    // scaled narrower (down to a tenth of itself, so that the words stay apart). A gap
    // for a tab gets the same space, for where no tab stop can be set.
    // A word with nothing to show keeps its place in the text but needs none on the line.
    const double target = next->xMin - (pos + w.advance);
    setSpace(w, target, naturalSpace[k]);
    w.excess += std::max(0.0, naturalSpace[k] * w.spaceScale / 100.0 - setWidth(naturalSpace[k], w.spaceScale, w.size));
    pos = w.gapAfter ? next->xMin : pos + w.advance + w.space;
  }
}
