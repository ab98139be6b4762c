// Dash patterns as strokes are drawn with them: a PDF dash array bounded and reduced once,
// then, for each stroke, the dashes it paints.
#pragma once

#include <cstddef>
#include <vector>

namespace pdfcore {

// The most dash lengths a pattern keeps.
constexpr std::size_t kMostDashLengths = 16;

// A dash pattern: lengths (dashes at even places, gaps at odd; an odd count repeats with
// dashes and gaps swapped) and where the stroke starts in them, within one period.
struct GfxDashPattern {
  std::vector<double> lengths;  // empty: solid
  double phase = 0;
  bool paints = true;  // false: the stroke paints nothing
};

// The whole period of the lengths: their sum, twice it for an odd count; 0 when a length is
// below zero or no number, or the sum is none.
double dashPeriod(const std::vector<double> &lengths);

// The phase within [0, period): the remainder of the division, exact; 0 for a phase or
// period that is no finite number.
double reducedDashPhase(double phase, double period);

// A dash array as kept: solid when it has no period (a length below zero or no number, all
// zero); past kMostDashLengths lengths, their mean dash and gap; the phase reduced.
GfxDashPattern keptDashPattern(const std::vector<double> &dash, double phase);

// The dashes a kept pattern paints when dashes and gaps shorter than `least` paint nothing:
// such a gap joins the dashes beside it, and such a dash with butt ends (capStyle 0) joins
// the gaps; a zero dash of round or square ends is a dot. A pattern left without gaps is
// solid, one without dashes paints nothing.
GfxDashPattern paintedDashPattern(const GfxDashPattern &kept, double least, int capStyle);

}  // namespace pdfcore
