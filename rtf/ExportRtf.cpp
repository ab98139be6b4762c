#include "ExportRtf.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ColumnLayout.h"
#include "LinkSafety.h"
#include "RtfDocument.h"
#include "WordFit.h"
#include "ZQPdf/ZQPdf.h"

namespace {

const double kPointsPerCm = 28.346;
// The smallest exact line height written for a line that shares its place with another.
const double kMinLinePoints = 1.0;
// Share by which a substituted font may set text wider than the PDF's.
const double kFontWidthSlack = 0.05;
// Lines of a paragraph: sizes within this of each other, points; a pitch within this
// share of the size, and within this many points of the paragraph's.
const double kSizeSlack = 0.5;
const double kMinPitch = 0.9;
const double kMaxPitch = 2.2;
const double kPitchSlack = 0.6;
// How far the lines after a paragraph's first may start from its left edge, points,
// and its first line at most this share of the width.
const double kEdgeSlack = 1.0;
const double kMaxFirstIndentShare = 0.4;
// Room kept on both sides of the width a paragraph's lines break at, points: the
// word processor's rounding must neither break a line earlier nor later.
const double kBreakRoom = 0.75;
// A line of a justified paragraph ends this close to its longest, points.
const double kJustifiedSlack = 1.0;
// A word processor sets the baseline of an exactly spaced line at this share of its height.
const double kBaselineShare = 0.8;
// Texts whose baselines lie within this share of their size share a line.
const double kSameLineShare = 0.35;
// A paragraph may start this much above the text written before it, points.
const double kGapSlack = 0.3;
// Widest single border RTF writes (twips).
const int kMaxBorderTwips = 75;
// Least share of its glyph box's height a line in a table cell is set at.
const double kShortestCellLine = 0.8;

float toCmF(double points) { return static_cast<float>(points / kPointsPerCm); }
double toCm(double points) { return points / kPointsPerCm; }

// A picture that reaches the paper's bottom or right edge (a page-sized background)
// makes word processors start another page: it ends half a point inside the page.
double extentOnPage(double start, double extent, double pageExtent) {
  const double room = pageExtent - 0.5 - start;
  return (pageExtent > 0 && room > 0 && extent > room) ? room : extent;
}
int toTwips(double points) { return truncateToInt(points * 20); }
// Font sizes go on the half-point grid, rounded: 10.92 pt is 22 half points.
int halfPoints(double points) { return roundToInt(points * 2); }
int toTwipsRounded(double points) { return truncateToInt(std::round(points * 20)); }

const ZQPdfColumnLayout &layoutOf(const ZQPdfPage *page, const ZQPdfText *t) {
  static const ZQPdfColumnLayout kNone;
  if (t->layoutIndex < 1 || t->layoutIndex > static_cast<int>(page->columnLayouts.size()))
    return kNone;
  return page->columnLayouts[t->layoutIndex - 1];
}

// "\sect..." opening one column layout as a section with its columns. Word
// processors differ on a margin set by a continuous section (LibreOffice keeps
// the first section's), so the first column starts at the page's edge and its
// paragraphs are indented from there.
// The columns alone ("\cols..."), for a layout that opens the page, whose section is
// already open: a section break there would leave an empty paragraph behind.
std::string sectionColumns(const ZQPdfColumnLayout &l, double pageWidth) {
  std::string out;
  int n = std::min(l.columnCount, int(kZQPdfMaxColumns));
  if (n < 2)
    return out;
  out = appendInt(out + "\\cols", n);
  out += "\\colsx0";
  for (int c = 1; c <= n; ++c) {
    double width;
    if (c == 1)
      width = l.columnLeft[1];
    else if (c == n)
      width = pageWidth - l.columnLeft[n - 1];
    else
      width = l.columnLeft[c] - l.columnLeft[c - 1];
    out = appendInt(out + "\\colno", c);
    out = appendInt(out + "\\colw", toTwips(width));
  }
  return out;
}

std::string sectionPrefix(const ZQPdfColumnLayout &l, double pageWidth) {
  return "\\sect\\sectd\\sbknone " + sectionColumns(l, pageWidth);
}

// What the next text needs to know of the flow text written before it.
struct PreviousText {
  bool hasText = false; // its UTF-8 text has characters
  double yMax = 0;
  double baseline = 0;
  int layoutIndex = 0;

  void set(const ZQPdfText *t) {
    hasText = !t->text.empty();
    yMax = t->yMax;
    baseline = t->baseline;
    layoutIndex = t->layoutIndex;
  }
};

// A text that reaches past its cell's side into the next cell of its row (a head wider
// than the figures under it, a line running on over right-aligned amounts) wraps in its
// cell and grows the row. A side two cells of a row share, along which the PDF draws no
// rule, moves in that row into the gap between their texts where there is one: a row of
// a Word table has cell edges of its own. Cells merged over rows keep theirs.
void fitOpenEdges(ZQPdfTable &table) {
  const double kSameEdge = 0.5, kRoom = 1;
  std::map<int, std::vector<size_t>> rows;
  for (size_t i = 0; i < table.cells.size(); ++i) {
    const ZQPdfTableCell &c = table.cells[i];
    if (!std::isfinite(c.x0) || !std::isfinite(c.x1))
      return;
    rows[c.row].push_back(i);
  }
  for (auto &entry : rows) {
    std::vector<size_t> &row = entry.second;
    std::stable_sort(row.begin(), row.end(),
                     [&](size_t a, size_t b) { return table.cells[a].x0 < table.cells[b].x0; });
    for (size_t k = 0; k + 1 < row.size(); ++k) {
      ZQPdfTableCell &a = table.cells[row[k]], &b = table.cells[row[k + 1]];
      const double e = a.x1;
      if (std::fabs(b.x0 - e) > kSameEdge || a.mergeFirst || a.mergeNext || b.mergeFirst || b.mergeNext ||
          tableRuleAlong(table, e, std::min(a.y0, b.y0), e, std::max(a.y1, b.y1)))
        continue;
      double left = -HUGE_VAL, right = HUGE_VAL;  // where the texts of each side reach
      for (const ZQPdfText *t : a.texts)
        if (t)
          left = std::max(left, t->xMax);
      for (const ZQPdfText *t : b.texts)
        if (t)
          right = std::min(right, t->xMin);
      if ((left <= e - kRoom && right >= e + kRoom) || !(right - left >= 2 * kRoom))
        continue;  // nothing reaches across, or no gap to move to
      const double moved = std::isfinite(left) && std::isfinite(right) ? (left + right) / 2
                           : std::isfinite(left)                          ? left + kRoom
                                                                          : right - kRoom;
      if (moved <= a.x0 + kRoom || moved >= b.x1 - kRoom)
        continue;
      a.x1 = b.x0 = moved;
      a.width = a.x1 - a.x0;
      b.width = b.x1 - b.x0;
    }
  }
}

// Font and colour numbers written while pages are still being read stand for the name
// or colour met n-th (from 0) as kProvisional + n; the numbers are put right when the
// document is written, once every name and colour of the model is known.
const int kProvisional = 1000000000;

class Exporter {
public:
  // provisional: pages are added while the model still grows.
  Exporter(ZQPdf *model, RtfDocument &doc, bool provisional = false)
      : model_(model), doc_(doc), provisional_(provisional) {}

  // The final numbers of the provisional ones, in order.
  std::vector<int> finalFontNumbers() const {
    std::vector<int> out;
    for (const std::string &name : fontsMet_)
      out.push_back(model_->fontIndex(name));
    return out;
  }
  std::vector<int> finalColorNumbers() const {
    std::vector<int> out;
    for (int color : colorsMet_)
      out.push_back(colorIndex(color));
    return out;
  }

  void setTables() {
    for (const ZQPdfPage *page : model_->pages)
      if (page)
        noteRuleColors(*page);
    doc_.setFontNames(std::vector<std::string>(model_->fontNames.begin(), model_->fontNames.end()));
    std::string colors;
    auto add = [&colors](int c) {
      colors = appendInt(colors + "\\red", c & 255);
      colors = appendInt(colors + "\\green", (c >> 8) & 255);
      colors = appendInt(colors + "\\blue", (c >> 16) & 255);
      colors += ";";
    };
    for (int c : model_->colors)
      add(c);
    colors += "\\red0\\green0\\blue255;";
    for (int c : ruleColors_)
      if (!model_->colors.count(c))
        add(c);
    doc_.setColorTable(colors);
  }

  void addPage(ZQPdfPage *page, bool first) {
    page_ = page;
    // Pages written while the model grows are released before the colour table is.
    if (provisional_)
      noteRuleColors(*page);
    doc_.addTextBlock();
    block_ = doc_.lastTextBlock();
    if (first) {
      doc_.setPaperWidth(toCmF(page->width));
      doc_.setPaperHeight(toCmF(page->height));
      doc_.setMarginTop(0);
      doc_.setMarginBottom(0);
      doc_.setMarginLeft(0);
      doc_.setMarginRight(0);
    } else {
      block_->setSectionHeader(toCmF(page->width), toCmF(page->height), 0, 0, 0, 0);
    }
    for (const ZQPdfImage *image : page->images)
      if (image)
        doc_.addPicture(image->pngPath, toCm(image->x), toCm(image->y),
                        toCm(extentOnPage(image->x, image->width, page->width)),
                        toCm(extentOnPage(image->y, image->height, page->height)));
    for (const ZQPdfGraphicPath &path : page->graphicPaths)
      addShape(path);

    bottom_ = 0;
    columnBottoms_.clear();
    sectionTop_ = 0;
    openingSection_ = false;
    lastPrefixedLayout_ = 0;
    findRightEdges();
    addFlowTexts();

    for (const ZQPdfText *t : page->frameTexts)
      if (t)
        addFrames(t);
    for (const ZQPdfTable &table : page->tables)
      addTable(table);
    // A page without flow text has no paragraph of its own: LibreOffice anchors the
    // table boxes of an empty paragraph ended by a section break in the next
    // section's first paragraph, a page further on. A paragraph mark one point high
    // ends the paragraph that holds them on their page.
    if (block_->paragraphs.empty() && !page->tables.empty()) {
      doc_.addTextBlock();
      addBlank(doc_.lastTextBlock(), -1 / kPointsPerCm, false);
      doc_.lastTextBlock()->lastParagraph()->pardPlain = true;
    }
  }

private:
  // The colours of the rules the page's tables are drawn with, for cell borders. Those
  // no text has follow the text colours and the blue at the end of the colour table,
  // so that the text colours keep their numbers.
  void noteRuleColors(const ZQPdfPage &page) {
    for (const ZQPdfTable &table : page.tables)
      for (const ZQPdfTableRule &rule : table.rules) {
        const int color = rule.color & 0xFFFFFF;
        if (color != 0 && std::find(ruleColors_.begin(), ruleColors_.end(), color) == ruleColors_.end())
          ruleColors_.push_back(color);
      }
  }

  // A colour's number in the colour table: a text colour's place among them, a rule
  // colour no text has after the blue entry, any other colour the blue entry's.
  int colorIndex(int color) const {
    const int texts = static_cast<int>(model_->colors.size());
    if (model_->colors.count(color))
      return model_->colorIndex(color);
    int after = texts + 1;
    for (int c : ruleColors_) {
      if (model_->colors.count(c))
        continue;
      if (c == color)
        return after;
      ++after;
    }
    return texts;
  }

  int fontNumber(const std::string &name) {
    if (!provisional_)
      return model_->fontIndex(name);
    auto it = fontIds_.find(name);
    if (it == fontIds_.end()) {
      it = fontIds_.emplace(name, static_cast<int>(fontsMet_.size())).first;
      fontsMet_.push_back(name);
    }
    return kProvisional + it->second;
  }

  // Colours are packed bytes, never below black: black is number 0 in any case (and a
  // run of number 0 writes no colour).
  int colorNumber(int color) {
    if (!provisional_)
      return colorIndex(color);
    if (color == 0)
      return 0;
    auto it = colorIds_.find(color);
    if (it == colorIds_.end()) {
      it = colorIds_.emplace(color, static_cast<int>(colorsMet_.size())).first;
      colorsMet_.push_back(color);
    }
    return kProvisional + it->second;
  }

  void addShape(const ZQPdfGraphicPath &path) {
    doc_.addShape();
    RtfShape *shape = doc_.lastShape();
    shape->kind = path.kind;
    shape->lineWidth = path.lineWidth;
    shape->red = path.red;
    shape->green = path.green;
    shape->blue = path.blue;
    for (const ZQPdfPathSegment &s : path.segments) {
      RtfShapeSegment seg;
      seg.x0 = s.x0;
      seg.y0 = s.y0;
      seg.x1 = s.x1;
      seg.y1 = s.y1;
      std::copy(s.curvePoints, s.curvePoints + 8, seg.curve);
      seg.kind = s.kind;
      seg.red = s.red;
      seg.green = s.green;
      seg.blue = s.blue;
      shape->segments.push_back(seg);
    }
  }

  void addBlank(RtfTextBlock *block, double lineSpacing, bool inTable) {
    block->addParagraph(std::wstring(), 0, 0, false, false, 0, false, false);
    RtfParagraph *p = block->lastParagraph();
    p->blank = true;
    p->lineSpacing = lineSpacing;
    if (inTable)
      p->setInTable(true);
  }

  // Blank paragraphs for a gap of at least 10 points: 10 points each while
  // 20 or more remain, then the remainder. Returns the gap left to the text
  // (below 10 points).
  double addGap(RtfTextBlock *block, double gap, bool inTable) {
    if (!(gap >= 0))
      return 0;
    while (gap >= 20) {
      addBlank(block, -10 / kPointsPerCm, inTable);
      gap -= 10;
    }
    if (gap >= 10) {
      addBlank(block, -gap / kPointsPerCm, inTable);
      return 0;
    }
    return gap;
  }

  // One run per word; returns the first run, or null for a text without words.
  RtfParagraph *addRuns(RtfTextBlock *block, const ZQPdfText *t, double lineSpacing, bool inTable) {
    RtfParagraph *first = nullptr;
    for (const ZQPdfSubText &w : t->words) {
      std::wstring text = w.wideText;
      if (!w.fontBreakAfter)
        text += L' ';
      block->addParagraph(text, fontNumber(w.fontName), halfPoints(w.fontSize), w.bold, w.italic,
                          colorNumber(w.color), false, false);
      RtfParagraph *run = block->lastParagraph();
      run->lineSpacing = lineSpacing;
      if (inTable)
        run->setInTable(true);
      if (w.linkIndex >= 0 && w.linkIndex < static_cast<int>(page_->links.size())) {
        const ZQPdfLink &link = page_->links[w.linkIndex];
        // Only a link to a known safe kind of target is made live; others stay plain text.
        if (link.kind == ZQPdfLink::kUri && uriIsSafeLink(link.uri)) {
          run->hyperlink = true;
          run->url = link.uri;
        }
      }
      if (!first)
        first = run;
    }
    return first;
  }

  // Texts of single-column layouts share one column, the page's.
  std::pair<int, int> columnKey(const ZQPdfText *t) const {
    if (layoutOf(page_, t).columnCount < 2)
      return {0, 0};
    return {t->layoutIndex, t->columnIndex};
  }

  // The right edge of the text of each column: the largest xMax of its texts.
  void findRightEdges() {
    rightEdges_.clear();
    for (const ZQPdfText *t : page_->texts) {
      if (!t)
        continue;
      auto key = columnKey(t);
      auto it = rightEdges_.find(key);
      if (it == rightEdges_.end())
        rightEdges_[key] = t->xMax;
      else
        it->second = std::max(it->second, t->xMax);
    }
  }

  // Right edge of the text's column in the document: the next column's left edge,
  // or the page's right edge.
  double columnRight(const ZQPdfColumnLayout &layout, const ZQPdfText *t) const {
    int n = std::min(layout.columnCount, int(kZQPdfMaxColumns));
    if (n >= 2 && t->columnIndex >= 0 && t->columnIndex + 1 < n)
      return layout.columnLeft[t->columnIndex + 1];
    return page_->width;
  }

  // A word as it is written, to be fitted to its place.
  static FitWord fitWordOf(const ZQPdfSubText &w) {
    FitWord f;
    f.text = w.wideText;
    f.family = w.fontName;
    f.bold = w.bold;
    f.italic = w.italic;
    f.size = halfPoints(w.fontSize) / 2.0;
    f.xMin = w.xMin;
    f.xMax = w.xMax;
    f.spaceAfter = !w.fontBreakAfter;
    f.turned = w.rotation % 2 != 0;
    return f;
  }

  static std::vector<FitWord> fitWords(const std::vector<const ZQPdfSubText *> &words) {
    std::vector<FitWord> fit;
    for (const ZQPdfSubText *w : words)
      fit.push_back(fitWordOf(*w));
    fitLine(fit);
    return fit;
  }

  // Sets the runs of a line's words (the runs from index from on, one per word) as
  // fitted. A gap that no space makes becomes a tab to a stop at the next word's place
  // (points from origin), held by the paragraph's first run; without one the space
  // spans the gap. Inside a right edge (a cell's), the words from a stop on end a point
  // and 5 % of their width inside it, where a face set wider still keeps them on the line.
  static void applyFit(RtfTextBlock *block, size_t from, const std::vector<FitWord> &fit, double origin,
                       RtfParagraph *paragraphFirst, double right = HUGE_VAL) {
    // Where a word after unmeasured ones may end as written: they may be set wider.
    double start = fit.empty() ? 0 : fit[0].xMin;
    bool unmeasured = false;
    for (size_t k = 0; k < fit.size() && from + k < block->paragraphs.size(); ++k) {
      RtfParagraph &run = *block->paragraphs[from + k];
      const FitWord &f = fit[k];
      run.fitted = f.measured;
      run.charScale = f.scale;
      run.charSpacing = f.spacing;
      run.spaceScale = f.spaceScale;
      run.spaceSpacing = f.spaceSpacing;
      // In a cell, a word no face here has is set no larger than an em for each of its
      // characters' share of its width in the PDF, so that the face a reader sets it in
      // (or its missing-glyph boxes) keeps it on its line: a flag drawn 14 points wide at
      // 27 points otherwise wraps, and the row grows.
      if (std::isfinite(right) && f.pdfWidth && !f.text.empty()) {
        const double cap = 2 * (f.xMax - f.xMin) / static_cast<double>(f.text.size());
        if (cap >= 2 && cap < run.size)
          run.size = static_cast<int>(cap);
      }
      unmeasured = unmeasured || !f.measured;
      if (!f.gapAfter || k + 1 >= fit.size() || from + k + 1 >= block->paragraphs.size())
        continue;
      const double rest = fit.back().xMax - fit[k + 1].xMin;
      const double stop = std::min(fit[k + 1].xMin, right - rest - endRoom(rest));
      if (!paragraphFirst || (unmeasured && !(stop >= f.xMax + 1 + kFontWidthSlack * (f.xMax - start)))) {
        continue;
      }
      if (!run.text.empty() && run.text.back() == L' ')
        run.text.pop_back();
      block->paragraphs[from + k + 1]->tabBefore = true;
      paragraphFirst->tabStops.push_back(toTwips(stop - origin));
      start = stop;
      unmeasured = false;
    }
  }

  static void fitRuns(RtfTextBlock *block, size_t from, const std::vector<const ZQPdfSubText *> &words,
                      double origin, RtfParagraph *paragraphFirst, double right = HUGE_VAL) {
    applyFit(block, from, fitWords(words), origin, paragraphFirst, right);
  }

  static bool allMeasured(const std::vector<FitWord> &fit) {
    return std::all_of(fit.begin(), fit.end(), [](const FitWord &f) { return f.measured; });
  }

  static std::vector<const ZQPdfSubText *> wordsOf(const ZQPdfText *t) {
    std::vector<const ZQPdfSubText *> out;
    for (const ZQPdfSubText &w : t->words)
      out.push_back(&w);
    return out;
  }

  // A line of flow text as it is written: one text, or texts that share a line
  // (separated by a gap, or raised or lowered a little), its words fitted to their places.
  struct FlowLine {
    const ZQPdfText *t = nullptr;        // the text with the most words: its place is the line's
    std::vector<const ZQPdfText *> texts; // the line's texts from left to right
    std::vector<FitWord> fit;
    bool measured = false; // every word has widths in its family
    bool pdfWidths = false; // a word measured by its width in the PDF: a reader's width is unknown
    bool tabbed = false;   // a gap that no space makes
    double x0 = 0;         // where the line starts, points
    double end = 0;        // where the last word ends as written, points
    double xMax = 0;       // where the line ends on the page, points
    double size = 0;       // largest word size as written, points
    double excess = 0;     // how much further Word sets the line's end than LibreOffice
  };

  // Consecutive lines written as one paragraph.
  struct FlowParagraph {
    size_t first = 0, last = 0; // its lines
    double left = 0;            // left edge of the lines after the first, points
    double pitch = 0;           // baseline to baseline, points
    double low = 0, high = 0;   // the lines fit up to low and break before high, points
    double right = 0;           // where its lines break, points
    bool justified = false;
  };

  FlowLine flowLine(std::vector<const ZQPdfText *> texts) const {
    FlowLine line;
    std::stable_sort(texts.begin(), texts.end(), [](const ZQPdfText *a, const ZQPdfText *b) { return a->xMin < b->xMin; });
    line.texts = texts;
    line.t = texts.front();
    for (const ZQPdfText *t : texts)
      if (t->words.size() > line.t->words.size())
        line.t = t;
    std::vector<const ZQPdfSubText *> words;
    for (const ZQPdfText *t : texts) {
      const std::vector<const ZQPdfSubText *> own = wordsOf(t);
      words.insert(words.end(), own.begin(), own.end());
    }
    line.fit = fitWords(words);
    line.measured = !line.fit.empty() && allMeasured(line.fit);
    line.pdfWidths = std::any_of(line.fit.begin(), line.fit.end(), [](const FitWord &f) { return f.pdfWidth; });
    line.tabbed = std::any_of(line.fit.begin(), line.fit.end(), [](const FitWord &f) { return f.gapAfter; });
    line.x0 = texts.front()->xMin;
    line.xMax = texts.back()->xMax;
    line.end = line.measured ? line.fit.back().start + line.fit.back().advance : line.xMax;
    for (const FitWord &f : line.fit) {
      line.size = std::max(line.size, f.size);
      line.excess += f.excess;
    }
    return line;
  }

  // Whether text t goes on the line of the texts before it: in their column, next to
  // them and not over them, its baseline within a third of its size of theirs.
  bool sharesLine(const std::vector<const ZQPdfText *> &line, const ZQPdfText *t) const {
    const ZQPdfText *first = line.front();
    if (t->words.empty() || first->words.empty() || t->columnBreak || columnKey(t) != columnKey(first))
      return false;
    if (t->layoutIndex != first->layoutIndex &&
        (layoutOf(page_, t).columnCount >= 2 || layoutOf(page_, first).columnCount >= 2))
      return false;
    const double size = std::max(t->words.front().fontSize, first->words.front().fontSize);
    if (!(std::fabs(t->baseline - first->baseline) <= kSameLineShare * size))
      return false;
    for (const ZQPdfText *u : line)
      if (u->words.empty() || (t->xMin < u->xMax - kEdgeSlack && u->xMin < t->xMax - kEdgeSlack))
        return false;
    return true;
  }

  // Left edge of the text's column as written: the page's edge for the first.
  static double columnOrigin(const ZQPdfColumnLayout &layout, const ZQPdfText *t) {
    return t->columnIndex > 0 && t->columnIndex < kZQPdfMaxColumns && layout.columnCount >= 2
               ? layout.columnLeft[t->columnIndex] : 0.0;
  }

  // Whether line i goes on the paragraph p, whose last line is the line before: both
  // fitted and in one column, at the paragraph's pitch and left edge, and the PDF broke
  // the line before where a word processor breaks it too: its words fit the
  // paragraph's width and the next word does not.
  bool joins(const std::vector<FlowLine> &lines, FlowParagraph &p, size_t i) const {
    const FlowLine &a = lines[p.last], &b = lines[i];
    if (!a.measured || !b.measured || a.tabbed || b.tabbed || !a.fit.back().spaceAfter || a.pdfWidths ||
        b.pdfWidths)
      return false;
    const ZQPdfText *ta = a.t, *tb = b.t;
    if (a.texts.size() > 1 || b.texts.size() > 1)
      return false;
    const ZQPdfColumnLayout &la = layoutOf(page_, ta), &lb = layoutOf(page_, tb);
    if (tb->columnBreak || columnKey(ta) != columnKey(tb) ||
        (ta->layoutIndex != tb->layoutIndex && (la.columnCount >= 2 || lb.columnCount >= 2)))
      return false;
    if (std::fabs(a.size - b.size) > kSizeSlack)
      return false;
    const double step = tb->baseline - ta->baseline;
    if (!(step >= kMinPitch * b.size && step <= kMaxPitch * b.size))
      return false;
    const bool single = p.first == p.last;
    if (!single && std::fabs(step - p.pitch) > kPitchSlack)
      return false;
    const double right = columnRight(lb, tb);
    double left = p.left;
    if (single) {
      left = b.x0;
      if (std::fabs(a.x0 - left) > kMaxFirstIndentShare * (right - left))
        return false;
    } else if (std::fabs(b.x0 - left) > kEdgeSlack) {
      return false;
    }
    if (b.x0 < columnOrigin(lb, tb) - kEdgeSlack)
      return false;
    // The next word would have gone past the column's text: the PDF broke the line for
    // want of room, not by a line break of its own (as code and verse do).
    const double reach = a.end + a.fit.back().space + b.fit.front().breakWidth;
    auto edge = rightEdges_.find(columnKey(tb));
    if (edge != rightEdges_.end() && reach < edge->second - kEdgeSlack)
      return false;
    const double low = std::max(p.low, b.end + b.excess);
    const double high = std::min({p.high, reach, right + kBreakRoom});
    if (high - low < 2 * kBreakRoom)
      return false;
    p.low = low;
    p.high = high;
    p.left = left;
    if (single)
      p.pitch = step;
    p.last = i;
    return true;
  }

  std::vector<FlowParagraph> paragraphsOf(const std::vector<FlowLine> &lines) const {
    std::vector<FlowParagraph> out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!out.empty() && joins(lines, out.back(), i))
        continue;
      FlowParagraph p;
      p.first = p.last = i;
      p.left = lines[i].x0;
      p.low = lines[i].end + lines[i].excess;
      p.high = std::numeric_limits<double>::infinity();
      out.push_back(p);
    }
    for (FlowParagraph &p : out) {
      const ZQPdfText *t = lines[p.first].t;
      const double edge = columnRight(layoutOf(page_, t), t);
      if (p.first == p.last) {
        // One line: the column's width, or room for the line where it reaches past it.
        p.right = std::max(edge, p.low + kBreakRoom);
        continue;
      }
      auto it = rightEdges_.find(columnKey(t));
      const double textEdge = it != rightEdges_.end() ? it->second : edge;
      p.right = std::clamp(textEdge, p.low + kBreakRoom, p.high - kBreakRoom);
      p.justified = true;
      for (size_t i = p.first; i < p.last; ++i)
        p.justified = p.justified && lines[i].end >= p.low - kJustifiedSlack;
    }
    return out;
  }

  // Writes the page's flow texts, paragraph by paragraph.
  void addFlowTexts() {
    std::vector<std::vector<const ZQPdfText *>> onLines;
    for (const ZQPdfText *t : page_->texts) {
      if (!t)
        continue;
      if (!onLines.empty() && sharesLine(onLines.back(), t))
        onLines.back().push_back(t);
      else
        onLines.push_back({t});
    }
    std::vector<FlowLine> lines;
    for (const auto &texts : onLines)
      lines.push_back(flowLine(texts));
    const std::vector<FlowParagraph> paragraphs = paragraphsOf(lines);
    for (size_t i = 0; i < paragraphs.size(); ++i)
      writeParagraph(lines, paragraphs[i], std::string(), i + 1 == paragraphs.size());
  }

  // The bottom of what is written of the page so far, points.
  double writtenBottom() const {
    double bottom = bottom_;
    for (double b : columnBottoms_)
      bottom = std::max(bottom, b);
    return bottom;
  }

  // Exact line height in twips that writes exactly as many twips.
  static double lineSpacingOf(int twips) { return -(twips + 0.25) / 567.0; }

  // A word the PDF broke at a line's end ("taki-" before "mata") is one word again in a
  // paragraph that flows: its hyphen becomes an optional one, shown only where a line
  // breaks there.
  static void joinBrokenWord(RtfParagraph &run, const FlowLine &next) {
    std::wstring &text = run.text;
    if (run.blank || run.hyperlink || next.fit.empty() || next.fit.front().text.empty() ||
        !std::iswalpha(static_cast<wint_t>(next.fit.front().text.front())))
      return;
    size_t end = text.size();
    if (end > 0 && text[end - 1] == L' ')
      --end;
    if (end < 2 || text[end - 1] != L'-' || !std::iswalpha(static_cast<wint_t>(text[end - 2])))
      return;
    text.resize(end - 1);
    text += L'\u00AD';
  }

  // Writes the lines of p as one paragraph. Every line is exactly the pitch tall, and a
  // word processor sets a line's baseline at four fifths of its height: the paragraph
  // starts that far above its first baseline, the space above it (or, at the top of a
  // column section, a blank line) reaching there from what is written above. A
  // paragraph whose first line lies closer to the text above is written as that line
  // and the rest. The page's last paragraph holds its pictures, shapes and tables,
  // which LibreOffice moves to the next page when space above it reaches down there:
  // its space is a blank line.
  void writeParagraph(const std::vector<FlowLine> &lines, FlowParagraph p, std::string prefix, bool lastOnPage) {
    const ZQPdfText *t0 = lines[p.first].t;
    bool hasWords = false;
    for (size_t i = p.first; i <= p.last; ++i)
      for (const ZQPdfText *t : lines[i].texts)
        hasWords = hasWords || !t->words.empty();
    if (!hasWords)
      return;
    const ZQPdfColumnLayout &layout = layoutOf(page_, t0);
    const int columns = std::min(layout.columnCount, int(kZQPdfMaxColumns));
    // One section per layout, opened at its first written text; single-column layouts
    // share the section of the page, or open one after columns.
    bool startsLayout = false;
    for (const ZQPdfText *t : lines[p.first].texts)
      startsLayout = startsLayout || (t->startsLayout && t->layoutIndex == t0->layoutIndex);
    if (startsLayout && t0->layoutIndex > lastPrefixedLayout_) {
      if (columns >= 2) {
        prefix = block_->paragraphs.empty() ? sectionColumns(layout, page_->width) + " "
                                            : sectionPrefix(layout, page_->width);
        sectionTop_ = writtenBottom();
        bottom_ = sectionTop_;
        columnBottoms_.assign(static_cast<size_t>(columns), sectionTop_);
        openingSection_ = true;
      } else if (!columnBottoms_.empty()) {
        prefix = sectionPrefix(layout, page_->width);
        bottom_ = writtenBottom();
        columnBottoms_.clear();
      }
    }
    for (size_t i = p.first; i <= p.last; ++i)
      for (const ZQPdfText *t : lines[i].texts)
        if (t->startsLayout)
          lastPrefixedLayout_ = std::max(lastPrefixedLayout_, t->layoutIndex);

    const size_t column = static_cast<size_t>(std::max(t0->columnIndex, 0));
    double &bottom = column < columnBottoms_.size() ? columnBottoms_[column] : bottom_;
    const size_t count = p.last - p.first + 1;
    const double firstBaseline = t0->baseline;
    double height = count >= 2 ? (lines[p.last].t->baseline - firstBaseline) / double(count - 1)
                               : std::max(t0->yMax - t0->yMin, kMinLinePoints);
    int heightTwips = std::max(toTwipsRounded(height), toTwipsRounded(kMinLinePoints));
    double top = firstBaseline - kBaselineShare * heightTwips / 20.0;
    if (top < bottom - kGapSlack) {
      if (count >= 2) {
        FlowParagraph head = p, rest = p;
        head.last = p.first;
        head.right = std::max(columnRight(layout, t0), lines[p.first].end + kBreakRoom);
        head.justified = false;
        rest.first = p.first + 1;
        writeParagraph(lines, head, prefix, false);
        writeParagraph(lines, rest, std::string(), lastOnPage);
        return;
      }
      // A line that shares its place with the text above (a sub- or superscript, a
      // tall bracket) takes what room is left to its baseline.
      heightTwips = std::max(toTwipsRounded((firstBaseline - bottom) / kBaselineShare), toTwipsRounded(kMinLinePoints));
      top = bottom;
    }
    int spaceTwips = std::max(0, toTwipsRounded(top - bottom));

    if (RtfParagraph *last = block_->lastParagraph())
      if (!last->blank)
        last->parAfter = true;
    // Space above the first paragraph of a column section is a blank line: word
    // processors differ on the space above a section's first paragraph.
    bool columnBreak = false;
    for (const ZQPdfText *t : lines[p.first].texts)
      columnBreak = columnBreak || t->columnBreak;
    if (((openingSection_ && column == 0) || lastOnPage) && spaceTwips > 0) {
      addBlank(block_, lineSpacingOf(spaceTwips), false);
      block_->lastParagraph()->pardPlain = true;
      block_->lastParagraph()->prefix = prefix;
      block_->lastParagraph()->columnBefore = columnBreak;
      prefix.clear();
      columnBreak = false;
      bottom += spaceTwips / 20.0;
      spaceTwips = 0;
    }
    openingSection_ = false;

    const double origin = columnOrigin(layout, t0);
    const double lineSpacing = lineSpacingOf(heightTwips);
    RtfParagraph *first = nullptr;
    for (size_t i = p.first; i <= p.last; ++i) {
      const size_t from = block_->paragraphs.size();
      RtfParagraph *run = nullptr;
      for (const ZQPdfText *t : lines[i].texts) {
        const size_t textFrom = block_->paragraphs.size();
        RtfParagraph *textRun = addRuns(block_, t, lineSpacing, false);
        if (!run)
          run = textRun;
        // Half-points a text above or below the line's baseline is raised.
        const int raise = truncateToInt(std::round((lines[i].t->baseline - t->baseline) * 2));
        for (size_t k = textFrom; k < block_->paragraphs.size(); ++k)
          block_->paragraphs[k]->raise = raise;
      }
      if (!run)
        continue;
      if (!first) {
        first = run;
        first->pardPlain = true;
        first->prefix = prefix;
        first->columnBefore = columnBreak;
        first->spaceBefore = spaceTwips;
        first->justified = p.justified;
        const double x0 = lines[i].x0;
        const double left = count >= 2 ? p.left : x0;
        first->indent = std::max(0.0f, toCmF(left - origin));
        if (count >= 2)
          first->firstIndent = toCmF(x0 - left);
        first->rightIndent = toCmF(columnRight(layout, t0) - p.right);
      }
      applyFit(block_, from, lines[i].fit, origin, count == 1 ? first : nullptr);
      if (i < p.last)
        joinBrokenWord(*block_->lastParagraph(), lines[i + 1]);
    }
    bottom += spaceTwips / 20.0 + double(count) * heightTwips / 20.0;
  }

  // Every word of a free upright text becomes a frame of its own; a line read
  // turned is one frame (addTurnedLineFrame). A turned word (a table's loose
  // one) reads in its direction. The box reaches past the word's end, as far as
  // an em per character and not past the page: a word processor breaks a word
  // that does not fit its box into letters.
  void addFrames(const ZQPdfText *t) {
    if (t->lineTurn() != 0) {
      addTurnedLineFrame(*t);
      return;
    }
    for (const ZQPdfSubText &w : t->words)
      addWordFrame(w, t->color);
  }

  // A line read up, down or upside down is one frame at its place: its words
  // with their spaces, set along the frame's flow as wide as the PDF has them.
  // Word processors do not all turn a frame's text half round (LibreOffice
  // leaves it upright), so an upside-down line is written upright in its box.
  // The frame reaches past the line's end by an em, or by an em per character
  // when a word is measured by its width in the PDF (a reader may set it wider).
  void addTurnedLineFrame(const ZQPdfText &t) {
    const ZQPdfText upright = t.uprightCopy();
    const std::vector<FitWord> fit = fitWords(wordsOf(&upright));
    RtfTextBlock line;
    double size = 0;
    size_t chars = 0;
    for (const ZQPdfSubText &w : upright.words) {
      std::wstring text = w.wideText;
      if (!w.fontBreakAfter)
        text += L' ';
      line.addParagraph(text, fontNumber(w.fontName), halfPoints(w.fontSize), w.bold, w.italic,
                        colorNumber(w.color), false, false);
      size = std::max(size, w.fontSize);
      chars += text.size();
    }
    if (line.paragraphs.empty())
      return;
    applyFit(&line, 0, fit, 0, nullptr);
    const double length = upright.xMax - upright.xMin;
    double room = static_cast<double>(chars) * size;
    if (allMeasured(fit) && std::none_of(fit.begin(), fit.end(), [](const FitWord &f) { return f.pdfWidth; }))
      room = std::max(length, fit.back().start + fit.back().advance - upright.xMin) + size;
    double x0 = t.xMin, y0 = t.yMin, x1 = t.xMax, y1 = t.yMax;
    const int turn = t.lineTurn();
    if (turn == 90)
      y1 = std::max(y1, std::min(y0 + room, page_->height));
    else if (turn == 270)
      y0 = std::min(y0, std::max(y1 - room, 0.0));
    else
      x1 = std::max(x1, std::min(x0 + room, page_->width));
    doc_.addTextFrame(toCm(x0), toCm(y0), toCm(x1 - x0), toCm(y1 - y0), std::move(line.paragraphs.front()));
    RtfTextFrame &frame = *doc_.textFrames.back();
    for (size_t k = 1; k < line.paragraphs.size(); ++k)
      frame.moreRuns.push_back(std::move(line.paragraphs[k]));
    frame.textFlow = turn == 90 ? 3 : turn == 270 ? 2 : 0;
  }

  void addWordFrame(const ZQPdfSubText &w, int color) {
    auto p = std::make_unique<RtfParagraph>();
    p->text = w.wideText;
    p->font = fontNumber(w.fontName);
    p->size = halfPoints(w.fontSize);
    p->bold = w.bold;
    p->italic = w.italic;
    p->color = colorNumber(color);
    double x0 = w.xMin, y0 = w.yMin, x1 = w.xMax, y1 = w.yMax;
    const double room = static_cast<double>(w.wideText.size()) * w.fontSize;
    int flow = 0;
    if (w.rotation == 1) {
      flow = 3;
      y1 = std::max(y1, std::min(y0 + room, page_->height));
    } else if (w.rotation == 3) {
      flow = 2;
      y0 = std::min(y0, std::max(y1 - room, 0.0));
    } else if (w.rotation == 0) {
      x1 = std::max(x1, std::min(x0 + room, page_->width));
    }
    doc_.addTextFrame(toCm(x0), toCm(y0), toCm(x1 - x0), toCm(y1 - y0), std::move(p));
    doc_.textFrames.back()->textFlow = flow;
  }

  // A text line that runs across cells (a row of figures read as one line)
  // would wrap inside its cell and overflow the table's frame: each word goes
  // to the cell of its row that holds its middle. The later parts of a cell
  // split at a grid line share its texts: only the first part writes them.
  // A text held by a cell spanning rows and by a cell of a lower row is
  // written once, in the cell that holds its baseline. A word below the first
  // part of a split cell whose lower part is left out has no cell to go to: it
  // goes to loose (with its text's colour), to be placed on the page by itself.
  static std::vector<std::vector<ZQPdfText>> textsByCell(const ZQPdfTable &table,
                                                         std::vector<std::pair<ZQPdfSubText, int>> &loose) {
    std::vector<std::vector<ZQPdfText>> out(table.cells.size());
    std::set<std::pair<const ZQPdfText *, size_t>> placed;
    const size_t none = table.cells.size();
    // True when the split cell own has a written part at this baseline.
    auto partHolds = [&](size_t own, double baseline) {
      const ZQPdfTableCell &c = table.cells[own];
      for (size_t k = own + 1; k < table.cells.size(); ++k) {
        const ZQPdfTableCell &d = table.cells[k];
        if (d.mergeNext && std::fabs(d.x0 - c.x0) < 1 && std::fabs(d.x1 - c.x1) < 1 && d.y0 <= baseline &&
            baseline <= d.y1)
          return !overlapsRow(table, k);
      }
      return false;
    };
    auto cellOf = [&](size_t own, const ZQPdfSubText &w, double baseline) {
      double mid = (w.xMin + w.xMax) / 2;
      const ZQPdfTableCell &c = table.cells[own];
      if (c.x0 <= mid && mid <= c.x1 && (!c.mergeFirst || baseline <= c.y1))
        return own;
      for (size_t k = 0; k < table.cells.size(); ++k) {
        const ZQPdfTableCell &d = table.cells[k];
        if (!d.mergeNext && d.x0 <= mid && mid < d.x1 && d.y0 <= baseline && baseline <= d.y1)
          return k;
      }
      if (c.mergeFirst && baseline > c.y1 && !partHolds(own, baseline))
        return none;
      return own;
    };
    for (size_t i = 0; i < table.cells.size(); ++i) {
      if (table.cells[i].mergeNext)
        continue;
      for (const ZQPdfText *ct : table.cells[i].texts) {
        if (!ct)
          continue;
        size_t current = table.cells.size();
        for (size_t n = 0; n < ct->words.size(); ++n) {
          const ZQPdfSubText &w = ct->words[n];
          if (!placed.insert({ct, n}).second)
            continue;
          size_t k = cellOf(i, w, ct->baseline);
          if (k == none) {
            loose.emplace_back(w, ct->color);
            current = none;
            continue;
          }
          if (k != current) {
            ZQPdfText piece = *ct;
            piece.words.clear();
            piece.text.clear();
            piece.wideText.clear();
            piece.xMin = w.xMin;
            out[k].push_back(piece);
            current = k;
          }
          ZQPdfText &piece = out[k].back();
          piece.words.push_back(w);
          piece.xMax = w.xMax;
          piece.text += w.text;
          piece.wideText += w.wideText;
        }
        if (ct->words.empty())
          out[i].push_back(*ct);
      }
    }
    for (std::vector<ZQPdfText> &texts : out)
      std::stable_sort(texts.begin(), texts.end(), compareTextsByPosition);
    return out;
  }

  // True when the later part of a split cell covers another cell of its row:
  // a row's cells must follow each other from left to right.
  static bool overlapsRow(const ZQPdfTable &table, size_t i) {
    const ZQPdfTableCell &c = table.cells[i];
    if (!c.mergeNext)
      return false;
    for (size_t k = 0; k < table.cells.size(); ++k) {
      const ZQPdfTableCell &d = table.cells[k];
      if (k != i && d.row == c.row && !d.mergeNext && d.x0 < c.x1 - 1 && c.x0 < d.x1 - 1)
        return true;
    }
    return false;
  }

  void addTable(const ZQPdfTable &detected) {
    // A cell's text wraps where it is wider than its cell, and its row grows: open
    // column edges move to where the texts leave room.
    ZQPdfTable table = detected;
    fitOpenEdges(table);
    std::vector<std::pair<ZQPdfSubText, int>> loose;
    const std::vector<std::vector<ZQPdfText>> cellTexts = textsByCell(table, loose);
    for (const auto &word : loose)
      addWordFrame(word.first, word.second);
    int left = toTwips(table.x);
    doc_.addTable(left, toTwips(table.y), toTwips(table.x + table.width), toTwips(table.y + table.height));
    RtfTable *rtfTable = doc_.lastTable();
    int row = 0;
    std::vector<ZQPdfTableSide> drawn;
    // Top and bottom of each row's cells, in points.
    std::vector<std::pair<double, double>> rowSpans;
    double rowRight = table.x; // right edge of the row's last written cell
    for (size_t i = 0; i < table.cells.size(); ++i) {
      const ZQPdfTableCell &cell = table.cells[i];
      if (cell.row > row || !rtfTable->lastRow()) {
        rtfTable->addRow();
        rowSpans.emplace_back(cell.y0, cell.y1);
        row = std::max(row, cell.row);
      }
      if (overlapsRow(table, i))
        continue;
      rowSpans.back().first = std::min(rowSpans.back().first, cell.y0);
      rowSpans.back().second = std::max(rowSpans.back().second, cell.y1);
      RtfRow *rtfRow = rtfTable->lastRow();
      // A cell starts where the row's cell before it ends (the table's left edge for
      // the first): its texts are placed from there.
      ZQPdfTableCell placed = cell;
      placed.x0 = rtfRow->cells.empty() ? table.x : rowRight;
      rowRight = cell.x1;
      float cellx = static_cast<float>(truncateToInt(cell.x1 * 20 - left));
      rtfRow->addCell(cell.mergeFirst, cell.mergeNext, cellx, 3, static_cast<float>(cell.width * 20));
      setBorders(*rtfRow->lastCell(), table, placed.x0, cell.y0, cell.x1, cell.y1, drawn);
      addCellTexts(rtfRow->lastCell(), placed, cellTexts[i], rowBorderWidth(table, cell.y0));
    }
    addRulesOffTheGrid(table, drawn);
    // Each row is at least as tall as on the page, up to the next row's top:
    // rows sized by their text alone would drift up row after row.
    for (size_t r = 0; r < rowSpans.size(); ++r) {
      double bottom = r + 1 < rowSpans.size() ? rowSpans[r + 1].first : rowSpans[r].second;
      double height = bottom - rowSpans[r].first;
      if (height > 0)
        rtfTable->rows[r]->height = toTwips(height);
    }
  }

  // The width of the border a rule of the PDF is written as, twips.
  static int borderTwips(const ZQPdfTableRule &rule) { return std::clamp(toTwipsRounded(rule.width), 1, kMaxBorderTwips); }

  // A cell's sides are drawn where the PDF draws a rule along them, with its width
  // and colour; a side the PDF leaves open has no border. Drawn sides are added to drawn.
  void setBorders(RtfCell &cell, const ZQPdfTable &table, double x0, double y0, double x1, double y1,
                  std::vector<ZQPdfTableSide> &drawn) {
    const double sides[4][4] = {{x0, y0, x0, y1}, {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}};
    for (int side = RtfCell::kLeft; side <= RtfCell::kBottom; ++side) {
      const double *s = sides[side];
      const ZQPdfTableRule *rule = tableRuleAlong(table, s[0], s[1], s[2], s[3]);
      RtfBorder &border = cell.borders[side];
      border.drawn = rule != nullptr;
      if (!rule)
        continue;
      const bool across = side == RtfCell::kTop || side == RtfCell::kBottom;
      drawn.push_back(across ? ZQPdfTableSide{true, s[1], s[0], s[2]} : ZQPdfTableSide{false, s[0], s[1], s[3]});
      border.width = borderTwips(*rule);
      const int color = rule->color & 0xFFFFFF;
      border.color = color == 0 ? -1 : colorNumber(color);
    }
  }

  // Room a cell text of this width (points) keeps before the cell's right edge:
  // a point, and the share by which a substituted font may set it wider.
  static double endRoom(double width) { return 1 + kFontWidthSlack * std::max(width, 0.0); }

  // A cell text's indent from the cell's left edge, kept small enough for the
  // text to end its room inside the cell (right-aligned figures otherwise wrap).
  static double cellIndent(const ZQPdfText &ct, const ZQPdfTableCell &cell) {
    double indent = ct.xMin - cell.x0;
    double room = (cell.x1 - cell.x0) - (ct.xMax - ct.xMin) - endRoom(ct.xMax - ct.xMin);
    return std::min(indent, std::max(room, 0.0));
  }

  // Stretches of the table's rules that no cell side draws are drawn as lines where
  // the PDF has them.
  void addRulesOffTheGrid(const ZQPdfTable &table, const std::vector<ZQPdfTableSide> &drawn) {
    for (const ZQPdfTableRule &r : tableRulesOffSides(table, drawn)) {
      doc_.addShape();
      RtfShape *shape = doc_.lastShape();
      shape->kind = 0;
      shape->lineWidth = r.width > 0 ? r.width : 0.5;
      shape->red = r.color & 255;
      shape->green = (r.color >> 8) & 255;
      shape->blue = (r.color >> 16) & 255;
      RtfShapeSegment seg;
      seg.x0 = r.x0;
      seg.y0 = r.y0;
      seg.x1 = r.x1;
      seg.y1 = r.y1;
      seg.red = shape->red;
      seg.green = shape->green;
      seg.blue = shape->blue;
      shape->segments.push_back(seg);
    }
  }

  // The widest border drawn on the line a row starts at, points: the top sides of its
  // cells and the bottom sides of the cells above meet there, and the widest of them
  // takes its width from every cell of the row.
  static double rowBorderWidth(const ZQPdfTable &table, double y) {
    double width = 0;
    for (const ZQPdfTableRule &r : table.rules)
      if (r.x1 - r.x0 > r.y1 - r.y0 && std::fabs(r.y0 - y) <= tableRuleReach(r))
        width = std::max(width, borderTwips(r) / 20.0);
    return width;
  }

  void addCellTexts(RtfCell *rtfCell, const ZQPdfTableCell &cell, const std::vector<ZQPdfText> &texts,
                    double rowBorder) {
    PreviousText previous;
    bool firstText = true;
    double bottom = 0;
    RtfParagraph *lastRun = nullptr;
    RtfParagraph *lineFirst = nullptr; // first run of the paragraph being written
    // A cell of one row keeps its lines within the row: lines set tighter than
    // their glyph boxes would otherwise make the row taller than on the page,
    // and every row under it would move down. A line keeps most of its glyph
    // box's height though: set exactly, a shorter line cuts its glyphs off.
    // written is how far down the cell the lines so far reach.
    double written = cell.y0;
    // A row is as tall as the border over it and its cells' lines.
    const RtfBorder &top = rtfCell->borders[RtfCell::kTop];
    const double topBorder = std::max(rowBorder, top.drawn ? top.width / 20.0 : 0);
    // The least height the lines after each text take: an earlier line leaves them
    // that much of the row (the space over a cell's first line is what gives way).
    std::vector<double> laterLines(texts.size() + 1, 0);
    for (size_t i = texts.size(); i-- > 1;) {
      const bool newLine = std::fabs(std::trunc(texts[i - 1].baseline - texts[i].baseline)) >= 2;
      laterLines[i] = laterLines[i + 1] +
                      (newLine ? std::max(kMinLinePoints, kShortestCellLine * (texts[i].yMax - texts[i].yMin)) : 0);
    }
    size_t current = 0;  // the text being written
    auto fit = [&](double lineHeight, double glyphHeight) {
      if (cell.mergeFirst)
        return lineHeight;
      const double room = cell.y1 - topBorder - written - laterLines[current + 1];
      const double least = std::min(lineHeight, kShortestCellLine * glyphHeight);
      return std::max({kMinLinePoints, std::min(lineHeight, room), least});
    };
    // The words of the line being written and the index of their first run.
    std::vector<const ZQPdfSubText *> lineWords;
    size_t lineFrom = 0;
    auto fitLineRuns = [&]() {
      if (!lineWords.empty())
        fitRuns(rtfCell, lineFrom, lineWords, cell.x0, lineFirst, cell.x1);
      lineWords.clear();
    };
    for (; current < texts.size(); ++current) {
      const ZQPdfText *ct = &texts[current];
      double height = ct->yMax - ct->yMin;
      if (firstText) {
        // The cell's top border takes its width from the row before the text.
        double gap = std::max(0.0, ct->yMin - cell.y0 - topBorder);
        while (gap >= 20) {
          addBlank(rtfCell, -10 / kPointsPerCm, true);
          gap -= 10;
          written += 10;
        }
        float indent = std::max(0.0f, toCmF(cellIndent(*ct, cell)));
        const double lineHeight = fit(gap + height, height);
        written += lineHeight;
        float spacing = static_cast<float>(-lineHeight / kPointsPerCm);
        lineFrom = rtfCell->paragraphs.size();
        if (RtfParagraph *first = addRuns(rtfCell, ct, spacing, true)) {
          first->pardPlain = true;
          first->indent = indent;
          lineFirst = first;
        }
        bottom = ct->yMax;
        firstText = false;
      } else {
        double newBottom = ct->yMax;
        if (ct->layoutIndex == previous.layoutIndex) {
          newBottom = std::max(ct->yMax, bottom);
          bottom = previous.yMax;
        }
        if (std::fabs(std::trunc(previous.baseline - ct->baseline)) < 2) {
          double spacing = lastRun ? lastRun->lineSpacing : 0;
          if (RtfParagraph *first = addRuns(rtfCell, ct, spacing, true))
            first->pardPlain = false;
        } else {
          fitLineRuns();
          if (lastRun)
            lastRun->parAfter = true;
          const double gap = ct->yMin - bottom;
          double rest = addGap(rtfCell, gap, true);
          if (gap >= 0)
            written += gap - rest;
          float indent = toCmF(cellIndent(*ct, cell));
          double lineHeight = height + rest;
          // A line that starts above the one before ends adds only what reaches below
          // it: tightly set lines otherwise push the cell's later lines down.
          if (gap < 0)
            lineHeight = std::max(height + gap, kMinLinePoints);
          lineHeight = fit(lineHeight, height);
          written += lineHeight;
          double spacing = -lineHeight / kPointsPerCm;
          lineFrom = rtfCell->paragraphs.size();
          if (RtfParagraph *first = addRuns(rtfCell, ct, spacing, true)) {
            first->pardPlain = true;
            if (indent > 0)
              first->indent = indent;
            lineFirst = first;
          }
        }
        bottom = newBottom;
      }
      for (const ZQPdfSubText &w : ct->words)
        lineWords.push_back(&w);
      lastRun = rtfCell->lastParagraph();
      previous.set(ct);
    }
    fitLineRuns();
  }

  ZQPdf *model_;
  RtfDocument &doc_;
  ZQPdfPage *page_ = nullptr;
  RtfTextBlock *block_ = nullptr;
  // Where the page's flow text written so far ends, points from the page's top: in
  // the single-column part, and in each column of an open column section.
  double bottom_ = 0;
  std::vector<double> columnBottoms_;
  double sectionTop_ = 0;       // top of the open column section
  bool openingSection_ = false; // no paragraph of the column section written yet
  int lastPrefixedLayout_ = 0;
  std::map<std::pair<int, int>, double> rightEdges_;
  bool provisional_;
  std::map<std::string, int> fontIds_;
  std::vector<std::string> fontsMet_;
  std::map<int, int> colorIds_;
  std::vector<int> colorsMet_;
  std::vector<int> ruleColors_;  // colours of tables' rules, in the order met
};

}  // namespace

void buildRtfDocument(ZQPdf *model, RtfDocument &doc) {
  if (!model)
    return;
  Exporter exporter(model, doc);
  exporter.setTables();
  for (ZQPdfPage *page : model->pages)
    analyzePageColumns(page);
  bool first = true;
  for (ZQPdfPage *page : model->pages) {
    if (!page)
      continue;
    exporter.addPage(page, first);
    first = false;
  }
}

int exportRtf(ZQPdf *model) {
  if (!model)
    return -1;
  FILE *file = std::fopen(model->outputPath.c_str(), "w+");
  if (!file) {
    platform::noteWriteFailure(model->outputPath, errno);
    return -1;
  }
  auto write = [file](const std::string &piece) {
    return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  };
  // Each page is written as soon as it is built and then released: the paper
  // size of the header comes from the first page.
  RtfDocument doc;
  Exporter exporter(model, doc);
  exporter.setTables();
  bool ok = true;
  bool headerWritten = false;
  for (ZQPdfPage *page : model->pages) {
    if (!page)
      continue;
    analyzePageColumns(page);
    exporter.addPage(page, !headerWritten);
    if (!headerWritten) {
      ok = write(doc.headerRtf());
      headerWritten = true;
    }
    ok = ok && doc.emitElements(write);
    doc.clearElements();
    page->releaseContents();
    if (!ok)
      break;
  }
  if (ok && !headerWritten)
    ok = write(doc.headerRtf());
  ok = ok && write("}");
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok)
    platform::noteWriteFailure(model->outputPath, errno);
  return ok ? 0 : -1;
}

namespace {

// Copies RTF text to out, putting final numbers in place of the provisional font
// ("\f") and colour ("\cf") numbers. The text is read in pieces; the last bytes of a
// piece wait for the next one, so a control word is never cut.
bool copyResolvingNumbers(FILE *in, const std::function<bool(const std::string &)> &out,
                          const std::vector<int> &fonts, const std::vector<int> &colors) {
  const size_t kPiece = 1 << 16;
  const size_t kTail = 64;  // longer than any control word with its number
  std::string pending;
  std::string done;
  std::vector<char> buffer(kPiece);
  bool atEnd = false;
  while (!atEnd) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got < buffer.size()) {
      if (std::ferror(in))
        return false;
      atEnd = true;
    }
    pending.append(buffer.data(), got);
    const char *p = pending.data();
    const size_t n = pending.size();
    size_t i = 0;
    while (i < n && (atEnd || n - i > kTail)) {
      const char *slash = static_cast<const char *>(std::memchr(p + i, '\\', n - i));
      const size_t at = slash ? static_cast<size_t>(slash - p) : n;
      if (at > i) {
        done.append(p + i, at - i);
        i = at;
        continue;
      }
      // A control word: a backslash, letters, then perhaps digits.
      size_t j = i + 1;
      while (j < n && std::isalpha(static_cast<unsigned char>(p[j])))
        ++j;
      if (j == i + 1) {  // a control symbol such as an escaped backslash
        done.append(p + i, std::min<size_t>(2, n - i));
        i += std::min<size_t>(2, n - i);
        continue;
      }
      size_t k = j;
      while (k < n && k - j < 10 && std::isdigit(static_cast<unsigned char>(p[k])))
        ++k;
      done.append(p + i, j - i);
      const std::string word(p + i + 1, j - i - 1);
      const std::vector<int> *numbers = word == "f" ? &fonts : word == "cf" || word == "brdrcf" ? &colors : nullptr;
      const long value = k > j ? std::strtol(std::string(p + j, k - j).c_str(), nullptr, 10) : -1;
      if (numbers && value >= kProvisional &&
          static_cast<size_t>(value - kProvisional) < numbers->size())
        done += std::to_string((*numbers)[static_cast<size_t>(value - kProvisional)]);
      else
        done.append(p + j, k - j);
      i = k;
    }
    pending.erase(0, i);
    if (!done.empty() && !out(done))
      return false;
    done.clear();
  }
  return pending.empty() || out(pending);
}

}  // namespace

struct RtfPageWriter::State {
  State(ZQPdf *m, const std::string &path) : model(m), bodyPath(path), exporter(m, doc, true) {}

  ZQPdf *model;
  std::string bodyPath;
  FILE *body = nullptr;
  RtfDocument doc;
  Exporter exporter;
  size_t next = 0;      // the first page of the model not written yet
  bool first = true;    // no page written yet
  bool ok = true;
};

RtfPageWriter::RtfPageWriter(ZQPdf *model, const std::string &bodyPath)
    : state_(std::make_unique<State>(model, bodyPath)) {
  if (model && !bodyPath.empty())
    state_->body = std::fopen(bodyPath.c_str(), "w+b");
}

RtfPageWriter::~RtfPageWriter() {
  if (state_->body) {
    std::fclose(state_->body);
    std::remove(state_->bodyPath.c_str());
  }
}

bool RtfPageWriter::writeNewPages() {
  State &s = *state_;
  if (!s.body)
    return false;
  auto write = [&s](const std::string &piece) {
    return std::fwrite(piece.data(), 1, piece.size(), s.body) == piece.size();
  };
  while (s.next < s.model->pages.size()) {
    ZQPdfPage *page = s.model->pages[s.next++];
    if (!page)
      continue;
    analyzePageColumns(page);
    s.exporter.addPage(page, s.first);
    s.first = false;
    if (!s.doc.emitElements(write) && s.ok) {
      s.ok = false;
      platform::noteWriteFailure(s.bodyPath, errno);
    }
    s.doc.clearElements();
    page->releaseContents();
  }
  return s.ok;
}

int RtfPageWriter::finish(const std::function<bool()> &stop) {
  State &s = *state_;
  if (!s.model)
    return -1;
  if (!s.body)  // no body file: the whole model is still there
    return exportRtf(s.model);
  writeNewPages();
  if (!s.ok)
    return -1;
  if (std::fflush(s.body) != 0 || std::fseek(s.body, 0, SEEK_SET) != 0) {
    platform::noteWriteFailure(s.bodyPath, errno);
    return -1;
  }
  FILE *file = std::fopen(s.model->outputPath.c_str(), "w+");
  if (!file) {
    platform::noteWriteFailure(s.model->outputPath, errno);
    return -1;
  }
  bool stopped = false;
  auto write = [file, &stop, &stopped](const std::string &piece) {
    if (stop && stop()) {
      stopped = true;
      return false;
    }
    return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  };
  s.exporter.setTables();
  bool ok = write(s.doc.headerRtf()) &&
            copyResolvingNumbers(s.body, write, s.exporter.finalFontNumbers(),
                                 s.exporter.finalColorNumbers()) &&
            write("}");
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok && !stopped)
    platform::noteWriteFailure(s.model->outputPath, errno);
  return ok && !stopped ? 0 : -1;
}
