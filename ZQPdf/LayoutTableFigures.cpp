// Table stage: rejecting figures and chart grids. A ruled grid whose cells are
// nearly all empty is a chart's gridlines; a box with pictures, slanted lines
// or curves drawn inside it is a figure, not a table; a box whose texts are
// all a chart's (legend labels beside swatches, values on bars) is a chart.
#include <algorithm>
#include <cmath>
#include <set>

#include "LayoutTableStages.h"

namespace tabletext {

namespace {

// A ruled grid with text in fewer than one cell in this many (and at least
// kMinChartLines rows and columns) is no table.
constexpr size_t kMostlyEmpty = 5;
constexpr size_t kMinChartLines = 3;
// A plot's frame round its legend: the one cell holding every text covers
// less than this share of the grid, which is at least kLegendHeights times as
// high and kLegendWidths times as wide as that cell.
constexpr double kLegendShare = 0.1;
constexpr double kLegendHeights = 3.0;
constexpr double kLegendWidths = 2.0;
// A chart's legend: a swatch (a picture at most this on either side, points)
// ends at most kSwatchGap left of each label, beside its middle.
constexpr double kSwatchSide = 24.0;
constexpr double kSwatchGap = 12.0;
// A curve ending this near a box's corner (points, on both axes) may round it.
constexpr double kCornerReach = 12.0;
// Pictures this small (points, either side) are marks, not figures.
constexpr double kMinPictureSide = 2;
// A picture's side lies on a cell's border within this (points), and inside a
// box when at most this far outside it.
constexpr double kBorderReach = 2;
// A picture over at least this share of the box, not behind all of it, is a
// plot's curves.
constexpr double kPlotShare = 0.25;
// With the cells of a ruled table, pictures count when they overlap at least
// this many cells (touching counts: a figure's parts may end on a cell's
// corner), and the box is a figure from this many such pictures.
constexpr int kMinPictureCells = 2;
constexpr int kMinBorderPictures = 2;
// A line slants when it moves more than this (points) both ways; two such
// lines make a figure.
constexpr double kSlantedMove = 2;
constexpr int kMinSlanted = 2;
// A piece counts to a curve's length when its shorter move is more than this
// share of its longer.
constexpr double kCurveSlope = 0.2;
// A vertical rule through a table read from texts runs over at least this
// (points) or this share of its height, whichever is more.
constexpr double kMinRuleRun = 10.0;
constexpr double kMinRuleShare = 0.3;

// A cell's fill may reach over its bars, and its picture is cut at whole
// points: a cell edge within this (points: two, and one for the cutting) of a
// picture's side is that side's edge.
constexpr double kShadingReach = 3.0;

// The picture shades cells of the ruled table: it covers one cell or several
// whole, each of its sides on a cell edge.
bool shadesCells(const ZQPdfTable &ruled, double x0, double y0, double x1, double y1) {
  bool left = false, right = false, top = false, bottom = false;
  for (const ZQPdfTableCell &c : ruled.cells) {
    left |= std::fabs(x0 - c.x0) <= kShadingReach;
    right |= std::fabs(x1 - c.x1) <= kShadingReach;
    top |= std::fabs(y0 - c.y0) <= kShadingReach;
    bottom |= std::fabs(y1 - c.y1) <= kShadingReach;
  }
  return left && right && top && bottom;
}

// A fill cut at whole points may end this far (points) past where it was drawn.
constexpr double kCutSlack = 1.0;

// The picture shades a line of a cell: inside the cell across, off both its
// sides (the cell's padding), and down within it, less high than the cell (a
// fill from the cell's top or to its bottom may reach past it by the cut). It
// overlaps that cell alone, touching the rows above and under it.
bool shadesLine(const ZQPdfTable &ruled, double x0, double y0, double x1, double y1) {
  for (const ZQPdfTableCell &c : ruled.cells)
    if (!c.mergeNext && x0 > c.x0 + kCutSlack && x1 < c.x1 - kCutSlack && y0 >= c.y0 - kCutSlack &&
        y1 <= c.y1 + kCutSlack && y1 - y0 < c.y1 - c.y0)
      return true;
  return false;
}

// A horizontal rule at y (within kShadingReach) reaching over [x0, x1].
bool ruleAlong(const PageRules &rules, double y, double x0, double x1) {
  for (const HRule &h : rules.horizontal)
    if (std::fabs(h.y - y) <= kShadingReach && h.x0 <= x0 + kShadingReach && h.x1 >= x1 - kShadingReach)
      return true;
  return false;
}

// A picture inside the box or over much of it, not shading cells of the
// ruled table nor a band between two rules (a row's fill); reason says which.
bool pictureInside(const ZQPdfPage &page, const PageRules &rules, double x0, double y0, double x1, double y1,
                   const ZQPdfTable *ruled, const char *&reason) {
  int onBorders = 0;
  for (const ZQPdfImage *image : page.images) {
    if (!image || image->width <= kMinPictureSide || image->height <= kMinPictureSide)
      continue;
    const double ix0 = image->x, ix1 = image->x + image->width;
    const double iy0 = image->y, iy1 = image->y + image->height;
    // A picture from border to border of a ruled grid shades cells.
    bool left = false, right = false, top = false, bottom = false;
    int cells = 0;
    if (ruled)
      for (const ZQPdfTableCell &c : ruled->cells) {
        left |= std::fabs(ix0 - c.x0) <= kBorderReach;
        right |= std::fabs(ix1 - c.x1) <= kBorderReach;
        top |= std::fabs(iy0 - c.y0) <= kBorderReach;
        bottom |= std::fabs(iy1 - c.y1) <= kBorderReach;
        if (!c.mergeNext && std::min(ix1 + 1, c.x1) - std::max(ix0 - 1, c.x0) > 0 &&
            std::min(iy1 + 1, c.y1) - std::max(iy0 - 1, c.y0) > 0)
          ++cells;
      }
    if (ruled && shadesLine(*ruled, ix0, iy0, ix1, iy1))
      cells = 1;
    if ((left && right) || (top && bottom))
      continue;
    // A picture over much of the box, not behind all of it: a plot's curves.
    const double ox = std::min(x1, ix1) - std::max(x0, ix0), oy = std::min(y1, iy1) - std::max(y0, iy0);
    const bool behind = ix0 <= x0 + kBorderReach && iy0 <= y0 + kBorderReach && ix1 >= x1 - kBorderReach &&
                        iy1 >= y1 - kBorderReach;
    if (ox > 0 && oy > 0 && ox * oy >= kPlotShare * (x1 - x0) * (y1 - y0) && !behind) {
      reason = "a picture over much of it (a plot)";
      return true;
    }
    // Otherwise only pictures inside the box count, and not those shading cells.
    if (ix0 < x0 - kBorderReach || iy0 < y0 - kBorderReach || ix1 > x1 + kBorderReach || iy1 > y1 + kBorderReach ||
        (ruled && shadesCells(*ruled, ix0, iy0, ix1, iy1)))
      continue;
    if (!ruled && ruleAlong(rules, iy0, ix0, ix1) && ruleAlong(rules, iy1, ix0, ix1))
      continue;
    if (!ruled) {
      reason = "a picture inside it";
      return true;
    }
    if (cells >= kMinPictureCells && ++onBorders >= kMinBorderPictures) {
      reason = "pictures on its borders, two or more";
      return true;
    }
  }
  return false;
}

// Slanted lines, and curves away from the box's corners (a rounded outline's
// corners are no plot). A curve drawn as many short lines counts by its
// length: slanted pieces as long together as the box's shorter side.
bool slantedInside(const ZQPdfPage &page, double x0, double y0, double x1, double y1, const char *&reason) {
  auto nearCorner = [&](double x, double y) {
    return std::min(x - x0, x1 - x) <= kCornerReach && std::min(y - y0, y1 - y) <= kCornerReach;
  };
  int slanted = 0;
  double slantedLength = 0;
  for (const ZQPdfGraphicPath &path : page.graphicPaths)
    for (const ZQPdfPathSegment &seg : path.segments) {
      double ax = seg.x0, ay = seg.y0, bx = seg.x1, by = seg.y1;
      if (seg.kind == ZQPdfPathSegment::kCurve) {
        ax = seg.curvePoints[0], ay = seg.curvePoints[1], bx = seg.curvePoints[6], by = seg.curvePoints[7];
        if (nearCorner(ax, ay) || nearCorner(bx, by))
          continue;
      } else if (seg.kind != ZQPdfPathSegment::kLine) {
        continue;
      }
      const double dx = std::fabs(bx - ax), dy = std::fabs(by - ay);
      if (std::min(ax, bx) < x0 - kBorderReach || std::max(ax, bx) > x1 + kBorderReach ||
          std::min(ay, by) < y0 - kBorderReach || std::max(ay, by) > y1 + kBorderReach)
        continue;
      if (dx > kSlantedMove && dy > kSlantedMove)
        ++slanted;
      if (std::min(dx, dy) > kCurveSlope * std::max(dx, dy))
        slantedLength += std::hypot(dx, dy);
    }
  if (slanted >= kMinSlanted) {
    reason = "slanted lines inside it (a figure)";
    return true;
  }
  if (slantedLength >= std::min(x1 - x0, y1 - y0)) {
    reason = "curves inside it (a figure)";
    return true;
  }
  return false;
}

// A ruled table's grid is gridlines: text in hardly any cell of three rows
// and columns or more. (A form's row or two of empty boxes to fill in stays
// a table.) Sets holding to the cells with text.
bool chartGridlines(const ZQPdfTable &table, size_t &holding) {
  size_t cells = 0;
  holding = 0;
  std::set<int> rowsOf, columnsOf;
  for (const ZQPdfTableCell &c : table.cells) {
    rowsOf.insert(c.row);
    columnsOf.insert(c.column);
    if (c.mergeNext)
      continue;
    ++cells;
    holding += c.texts.empty() ? 0 : 1;
  }
  return holding * kMostlyEmpty < cells && rowsOf.size() >= kMinChartLines && columnsOf.size() >= kMinChartLines;
}

// Every text of the ruled grid in one small cell of a large box: a plot's
// frame round its legend. (A form's label beside its boxes stays a table.)
bool legendFrame(const ZQPdfTable &table) {
  size_t cells = 0;
  std::set<const ZQPdfText *> held;
  const ZQPdfTableCell *smallest = nullptr; // the smallest cell round the texts it holds
  auto area = [](const ZQPdfTableCell &c) { return (c.x1 - c.x0) * (c.y1 - c.y0); };
  for (const ZQPdfTableCell &c : table.cells) {
    if (c.mergeNext)
      continue;
    ++cells;
    held.insert(c.texts.begin(), c.texts.end());
    // (The first part of a merged cell may name texts lying in its other parts.)
    const bool around = !c.texts.empty() && std::all_of(c.texts.begin(), c.texts.end(), [&c](const ZQPdfText *t) {
      const double x = t ? (t->xMin + t->xMax) * 0.5 : -1, y = t ? (t->yMin + t->yMax) * 0.5 : -1;
      return t && c.x0 <= x && x <= c.x1 && c.y0 <= y && y <= c.y1;
    });
    if (around && (!smallest || area(c) < area(*smallest)))
      smallest = &c;
  }
  return smallest && cells >= 2 && held.size() == smallest->texts.size() &&
         area(*smallest) < kLegendShare * table.width * table.height &&
         table.height >= kLegendHeights * (smallest->y1 - smallest->y0) &&
         table.width >= kLegendWidths * (smallest->x1 - smallest->x0);
}

// A picture drawn in the grid, no cell's shading: one inside the box (a
// swatch), or, for a bar, one inside it along one side at least and not from
// border to border of its cells either way (a bar may run past the frame).
bool drawnInGrid(const ZQPdfTable &table, const ZQPdfImage &image, bool bar) {
  const double ix0 = image.x, ix1 = image.x + image.width, iy0 = image.y, iy1 = image.y + image.height;
  const bool acrossInside = ix0 >= table.x - kBorderReach && ix1 <= table.x + table.width + kBorderReach;
  const bool downInside = iy0 >= table.y - kBorderReach && iy1 <= table.y + table.height + kBorderReach;
  if (image.width <= kMinPictureSide || image.height <= kMinPictureSide || !(bar ? acrossInside || downInside
                                                                                 : acrossInside && downInside) ||
      shadesCells(table, ix0, iy0, ix1, iy1))
    return false;
  if (!bar)
    return true;
  bool left = false, right = false, top = false, bottom = false;
  for (const ZQPdfTableCell &c : table.cells) {
    left |= std::fabs(ix0 - c.x0) <= kBorderReach;
    right |= std::fabs(ix1 - c.x1) <= kBorderReach;
    top |= std::fabs(iy0 - c.y0) <= kBorderReach;
    bottom |= std::fabs(iy1 - c.y1) <= kBorderReach;
  }
  return !(left && right) && !(top && bottom);
}

// Two texts or more, each a chart's: a label with its own swatch just left of
// it (a small picture, no cell's shading), or a value on its own bar. A key
// table's rows hold more than a swatch and a label. Sets reason.
bool chartLabels(const ZQPdfPage &page, const ZQPdfTable &table, const char *&reason) {
  std::set<const ZQPdfText *> held;
  for (const ZQPdfTableCell &c : table.cells)
    for (const ZQPdfText *t : c.texts)
      if (t)
        held.insert(t);
  if (held.size() < 2)
    return false;
  std::set<const ZQPdfImage *> used;
  size_t onBars = 0;
  for (const ZQPdfText *t : held) {
    const double middle = (t->yMin + t->yMax) * 0.5;
    const ZQPdfImage *found = nullptr;
    for (const ZQPdfImage *image : page.images)
      if (image && !found && !used.count(image) && image->width <= kSwatchSide && image->height <= kSwatchSide &&
          image->x + image->width <= t->xMin + kBorderReach && image->x + image->width >= t->xMin - kSwatchGap &&
          image->y <= middle && middle <= image->y + image->height && drawnInGrid(table, *image, false))
        found = image;
    if (!found)
      for (const ZQPdfImage *image : page.images)
        if (image && !found && !used.count(image) && image->x <= t->xMin + kBorderReach &&
            t->xMax <= image->x + image->width + kBorderReach && image->y <= t->yMin + kBorderReach &&
            t->yMax <= image->y + image->height + kBorderReach && drawnInGrid(table, *image, true))
          found = image, ++onBars;
    if (!found)
      return false;
    used.insert(found);
  }
  reason = onBars == 0              ? "a chart's legend: a swatch and a label per row"
           : onBars == held.size() ? "a chart's frame: every text on a bar of its own"
                                   : "a chart: every text beside its swatch or on its bar";
  return true;
}

// The vertical rule lies inside the box, off its sides, and runs through
// its rows.
bool runsThrough(const VRule &v, double x0, double y0, double x1, double y1) {
  return v.x > x0 + kSideTolerance && v.x < x1 - kSideTolerance &&
         std::min(v.y1, y1) - std::max(v.y0, y0) > std::max(kMinRuleRun, kMinRuleShare * (y1 - y0));
}

} // namespace

bool PageWork::drawingInside(double x0, double y0, double x1, double y1, bool verticalRules, const ZQPdfTable *ruled,
                             const char **reason) const {
  const char *unused = nullptr;
  const char *&why = reason ? *reason : unused;
  if (pictureInside(page, rules, x0, y0, x1, y1, ruled, why) || slantedInside(page, x0, y0, x1, y1, why))
    return true;
  if (!verticalRules)
    return false;
  for (const VRule &v : rules.vertical)
    if (runsThrough(v, x0, y0, x1, y1)) {
      why = "a vertical rule runs through its rows";
      return true;
    }
  return false;
}

bool PageWork::rulesOnColumnGaps(Grid &g, const char **reason) const {
  if (g.xs.size() < 2 || g.ys.size() < 2)
    return true;
  const double x0 = g.xs.front(), x1 = g.xs.back(), y0 = g.ys.front(), y1 = g.ys.back();
  // Where each column's entries lie, from the cells of one column.
  std::vector<Word> single;
  for (const GridCell &c : g.cells)
    if (c.c1 - c.c0 == 1)
      single.insert(single.end(), c.words.begin(), c.words.end());
  const Extents entries = columnExtents(g.xs, single);
  for (const VRule &v : rules.vertical) {
    if (!runsThrough(v, x0, y0, x1, y1))
      continue;
    bool crosses = false;
    for (const GridCell &c : g.cells) {
      const double top = g.ys[static_cast<size_t>(c.r0)], bottom = g.ys[static_cast<size_t>(c.r1)];
      if (std::min(v.y1, bottom) <= std::max(v.y0, top))
        continue;
      for (const Word &w : c.words)
        crosses |= v.x > w.x0 + kCrossTolerance && v.x < w.x1 - kCrossTolerance;
    }
    // The gap it stands in: between the entries of two neighbouring columns.
    size_t edge = 0;
    for (size_t k = 1; !crosses && edge == 0 && k + 1 < g.xs.size(); ++k) {
      const auto &before = entries[k - 1], &after = entries[k];
      if (before.first <= before.second && after.first <= after.second &&
          before.second <= v.x + kCrossTolerance && v.x - kCrossTolerance <= after.first)
        edge = k;
    }
    if (edge == 0) {
      if (reason)
        *reason = "a vertical rule runs through its rows";
      return false;
    }
    g.xs[edge] = v.x;
  }
  return true;
}

void dropRuledTable(ZQPdfTable &table) {
  for (ZQPdfTableCell &c : table.cells)
    for (ZQPdfText *text : c.texts)
      if (text)
        text->inTable = false;
  table.cells.clear();
  table.isTable = false;
  table.rowCount = table.columnCount = 0;
}

void dropFigureGrids(PageWork &work, size_t firstTable, size_t ruledEnd) {
  ZQPdfPage &page = work.page;
  for (size_t t = firstTable; t < ruledEnd; ++t) {
    ZQPdfTable &table = page.tables[t];
    if (!table.isTable)
      continue;
    const double x1 = table.x + table.width, y1 = table.y + table.height;
    size_t holding = 0;
    const bool gridlines = chartGridlines(table, holding);
    const bool legend = holding > 0 && !gridlines && legendFrame(table);
    const char *reason = "";
    const bool chart = holding > 0 && !gridlines && !legend && chartLabels(page, table, reason);
    if (holding > 0 && !gridlines && !legend && !chart &&
        !work.drawingInside(table.x, table.y, x1, y1, false, &table, &reason)) {
      if (!readsAsBoxOfRows(work, table))
        continue;
      reason = "cells over its top alone, its lines read as rows";
    }
    if (holding == 0)
      reason = "no text in any cell";
    else if (gridlines)
      reason = "text in hardly any cell (a chart's gridlines)";
    else if (legend)
      reason = "every text in one small cell (a plot's frame round its legend)";
    work.note(kStageFigures, table.x, table.y, x1, y1, false, reason);
    dropRuledTable(table);
  }
  // Texts still named by a valid table stay placed.
  for (size_t t = firstTable; t < ruledEnd; ++t)
    for (ZQPdfTableCell &c : page.tables[t].cells)
      for (ZQPdfText *text : c.texts)
        if (text)
          text->inTable = true;
}

} // namespace tabletext
