// Whether a stroke far wider than a box paints the whole box, so that the box can be
// filled in its place: a line wider than the page crosses it with every piece, and
// drawing those pieces one by one costs their number times the page's rows.
#pragma once

#include <vector>

namespace pdfcore {

struct StrokeStyle {
  double halfWidth = 0;
  int cap = 0;   // 0 butt, 1 round, 2 projecting square
  int join = 0;  // 0 miter, 1 round, 2 bevel
  double miterLimit = 10;
};

// The straight pieces of a stroked path, one polyline a subpath.
class StrokeLines {
public:
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  // Ends the current subpath as closed: its last point joins its first.
  void close();

  struct Subpath {
    std::vector<double> xy;  // x0, y0, x1, y1, ...
    bool closed = false;
  };
  std::vector<Subpath> subpaths;
};

// True when the stroke of lines in style is shown to cover every point of box, a convex
// polygon given by its corners in order (x0, y0, x1, y1, ...). Only a line wider than
// twice the distance across the box and the path can be: each point of the box is then
// reached by the piece or the join nearest to it, unless that is an end without a cap or
// a join cut short (a bevel, or a miter past its limit, that does not reach across). Runs
// between such joins are looked at one by one, and a run's uncapped ends are ruled out
// from the directions of its pieces. False says only that this was not shown.
bool strokeCoversBox(const StrokeLines &lines, const StrokeStyle &style, const std::vector<double> &box);

}  // namespace pdfcore
