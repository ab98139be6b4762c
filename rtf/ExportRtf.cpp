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
#include "WordRuns.h"
#include "WordTables.h"
#include "ZQPdf/ZQPdf.h"

using namespace wordexport;

namespace {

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
// The width a paragraph keeps on the page when the PDF sets it past the page's
// right edge, points.
const double kMinParagraphWidth = 36;
// A word processor sets the baseline of an exactly spaced line at this share of its height.
const double kBaselineShare = 0.8;
// Texts whose baselines lie within this share of their size share a line.
const double kSameLineShare = 0.35;
// A paragraph may start this much above the text written before it, points.
const double kGapSlack = 0.3;
// A picture that reaches the paper's bottom or right edge (a page-sized background)
// makes word processors start another page: it ends half a point inside the page.
double extentOnPage(double start, double extent, double pageExtent) {
  const double room = pageExtent - 0.5 - start;
  return (pageExtent > 0 && room > 0 && extent > room) ? room : extent;
}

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

// Font and colour numbers written while pages are still being read stand for the name
// or colour met n-th (from 0) as kProvisional + n; the numbers are put right when the
// document is written, once every name and colour of the model is known.
const int kProvisional = 1000000000;

// Writes the pages of the model into the document.
class Exporter : public WordRuns {
public:
  // provisional: pages are added while the model still grows.
  Exporter(ZQPdf *model, RtfDocument &doc, bool provisional = false) : WordRuns(model, doc, provisional) {}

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
    bottom_ = 0;
    columnBottoms_.clear();
    sectionTop_ = 0;
    openingSection_ = false;
    lastPrefixedLayout_ = 0;
    findRightEdges();
    findFlowTables();
    addFlowTexts();

    // After the flow, its tables among it: the page's last paragraph holds them.
    for (const ZQPdfImage *image : page->images)
      if (image)
        doc_.addPicture(image->pngPath, toCm(image->x), toCm(image->y),
                        toCm(extentOnPage(image->x, image->width, page->width)),
                        toCm(extentOnPage(image->y, image->height, page->height)));
    for (const ZQPdfGraphicPath &path : page->graphicPaths)
      addShape(path);

    for (const ZQPdfText *t : page->frameTexts)
      if (t)
        addFrames(t);
    for (const ZQPdfTable &table : page->tables)
      if (std::find(flowTables_.begin(), flowTables_.end(), &table) == flowTables_.end())
        addWordTable(*this, table);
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
  void addShape(const ZQPdfGraphicPath &path) {
    doc_.addShape();
    RtfShape *shape = doc_.lastShape();
    shape->kind = path.kind;
    shape->lineWidth = path.lineWidth;
    shape->lineStyle = path.lineStyle;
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

  // The tables written in the flow, top to bottom: those within the page beside which no
  // text and no other table lies and in which no picture lies, below any text set in
  // columns. The others float in boxes.
  void findFlowTables() {
    flowTables_.clear();
    nextFlowTable_ = 0;
    const double kSlack = 1;
    auto across = [&](double top, double bottom, double y0, double y1) {
      return y0 < bottom - kSlack && top + kSlack < y1;
    };
    double columnsEnd = -HUGE_VAL;
    for (const ZQPdfText *t : page_->texts)
      if (t && layoutOf(page_, t).columnCount >= 2)
        columnsEnd = std::max(columnsEnd, t->yMax);
    for (const ZQPdfTable &table : page_->tables) {
      const double top = table.y, bottom = table.y + table.height;
      if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(table.x) || !(table.height > 0) ||
          top < 0 || bottom > page_->height || table.cells.empty() || !(top > columnsEnd - kSlack))
        continue;
      bool beside = false;
      for (const auto *texts : {&page_->texts, &page_->hiddenTexts})
        for (const ZQPdfText *t : *texts)
          beside = beside || (t && across(top, bottom, t->yMin, t->yMax));
      for (const ZQPdfTable &other : page_->tables)
        beside = beside || (&other != &table && across(top, bottom, other.y, other.y + other.height));
      // A picture in it (its cells' shading) stays where the page has it: the table stays
      // with it. A picture mostly outside it (the page's background) does not count.
      for (const ZQPdfImage *image : page_->images) {
        if (!image) continue;
        const double w = std::min(image->x + image->width, table.x + table.width) - std::max(image->x, table.x);
        const double h = std::min(image->y + image->height, bottom) - std::max(image->y, top);
        beside = beside || (w > kSlack && h > kSlack && 2 * w * h > image->width * image->height);
      }
      if (!beside)
        flowTables_.push_back(&table);
    }
    std::stable_sort(flowTables_.begin(), flowTables_.end(),
                     [](const ZQPdfTable *a, const ZQPdfTable *b) { return a->y < b->y; });
  }

  // Writes the flow tables whose tops lie above `before` after what is written, each
  // after a blank line reaching down to it; the text after it goes on in a block of its own.
  void addFlowTables(double before) {
    for (; nextFlowTable_ < flowTables_.size() && flowTables_[nextFlowTable_]->y < before; ++nextFlowTable_) {
      const ZQPdfTable &table = *flowTables_[nextFlowTable_];
      if (RtfParagraph *last = block_->lastParagraph())
        if (!last->blank)
          last->parAfter = true;
      // Below columns, a section of one column opens with the blank line.
      std::string prefix;
      if (!columnBottoms_.empty()) {
        prefix = sectionPrefix(ZQPdfColumnLayout(), page_->width);
        bottom_ = writtenBottom();
        columnBottoms_.clear();
      }
      const int spaceTwips = toTwipsRounded(table.y - bottom_);
      if (spaceTwips > 0 || !prefix.empty()) {
        const int blankTwips = std::max(spaceTwips, toTwipsRounded(kMinLinePoints));
        addBlank(block_, lineSpacingOf(blankTwips), false);
        block_->lastParagraph()->pardPlain = true;
        block_->lastParagraph()->prefix = prefix;
        bottom_ += blankTwips / 20.0;
      }
      const size_t tables = doc_.tables.size();
      addWordTable(*this, table, true);
      // The flow goes on under the table's bottom border, which LibreOffice sets half
      // under the table's edge.
      double below = 0;
      if (doc_.tables.size() > tables && !doc_.lastTable()->rows.empty())
        below = doc_.lastTable()->rows.back()->bottomBorder() / 40.0;
      bottom_ = std::max(bottom_, table.y + table.height + below);
      doc_.addTextBlock();
      block_ = doc_.lastTextBlock();
    }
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
    std::vector<size_t> keptHyphens; // lines whose broken word keeps its hyphen when joined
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
    double high = std::min({p.high, reach, right + kBreakRoom});
    // A word broken at its hyphen is written whole. With an optional hyphen the line
    // breaks there only where the word without it does not fit; a hyphen kept breaks
    // after itself. A word that would have fitted the PDF's line without its hyphen
    // keeps it: it is a compound's.
    bool keepHyphen = false;
    if (brokenAtHyphen(a, b)) {
      const double whole = a.end - a.fit.back().hyphen + b.fit.front().breakWidth;
      keepHyphen = edge != rightEdges_.end() && whole < edge->second - kEdgeSlack;
      if (!keepHyphen) {
        high = std::min({p.high, whole, right + kBreakRoom});
        keepHyphen = high - low < 2 * kBreakRoom;
      }
      if (keepHyphen)
        high = std::min({p.high, a.end + b.fit.front().breakWidth, right + kBreakRoom});
    }
    if (high - low < 2 * kBreakRoom)
      return false;
    if (keepHyphen)
      p.keptHyphens.push_back(p.last);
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
    // A page whose text is all out of sight (a scan's text layer) writes it the way
    // hidden text is written beside visible text: as flow, its space above, blank lines
    // and column breaks would take room that pushes the page's pictures onto a later page.
    const bool allHidden = std::none_of(page_->texts.begin(), page_->texts.end(),
                                        [](const ZQPdfText *t) { return t && !t->hidden; });
    std::vector<const ZQPdfText *> hidden(page_->hiddenTexts.begin(), page_->hiddenTexts.end());
    if (allHidden)
      hidden.insert(hidden.end(), page_->texts.begin(), page_->texts.end());
    std::vector<std::vector<const ZQPdfText *>> onLines;
    for (const ZQPdfText *t : page_->texts) {
      if (!t || allHidden)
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
    hidden.erase(std::remove(hidden.begin(), hidden.end(), nullptr), hidden.end());
    std::stable_sort(hidden.begin(), hidden.end(), [](const ZQPdfText *a, const ZQPdfText *b) {
      return compareTextsByPosition(*a, *b);
    });
    size_t nextHidden = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      const double baseline = lines[paragraphs[i].first].t->baseline;
      if (nextFlowTable_ < flowTables_.size() && flowTables_[nextFlowTable_]->y < baseline) {
        nextHidden = addHiddenTexts(hidden, nextHidden, flowTables_[nextFlowTable_]->y);
        addFlowTables(baseline);
      }
      if (i > 0)
        nextHidden = addHiddenTexts(hidden, nextHidden, baseline);
      writeParagraph(lines, paragraphs[i], std::string(), i + 1 == paragraphs.size());
    }
    if (nextFlowTable_ < flowTables_.size()) {
      nextHidden = addHiddenTexts(hidden, nextHidden, flowTables_[nextFlowTable_]->y);
      addFlowTables(HUGE_VAL);
    }
    addHiddenTexts(hidden, nextHidden, HUGE_VAL);
    if (endsOutOfSight() || (endsRightToLeft() && anchorsObjects())) {
      // An empty paragraph a point high holds them.
      if (RtfParagraph *last = block_->lastParagraph())
        if (!last->blank)
          last->parAfter = true;
      block_->addParagraph(std::wstring(), 0, 0, false, false, 0, false, false);
      block_->lastParagraph()->pardPlain = true;
      block_->lastParagraph()->lineSpacing = lineSpacingOf(toTwipsRounded(kMinLinePoints));
    }
  }

  // Writes the hidden texts from `from` on whose baselines lie above `before`, the texts of
  // each line as a paragraph of hidden text ended by a hidden mark, which takes no room:
  // Word joins it to the next paragraph, LibreOffice leaves it out. Returns the first text
  // not written.
  size_t addHiddenTexts(const std::vector<const ZQPdfText *> &hidden, size_t from, double before) {
    size_t end = from;
    const ZQPdfText *previous = nullptr;
    for (; end < hidden.size() && (hidden[end]->baseline < before || !std::isfinite(hidden[end]->baseline)); ++end) {
      RtfParagraph *last = block_->lastParagraph();
      const size_t first = block_->paragraphs.size();
      addRuns(block_, hidden[end], lineSpacingOf(toTwipsRounded(kMinLinePoints)), false);
      if (block_->paragraphs.size() == first)
        continue;
      if (previous && last && onOneLine(*previous, *hidden[end])) {
        last->parAfter = false;
        if (last->text.empty() || last->text.back() != L' ')
          last->text += L' ';
      } else {
        if (last && !last->blank)
          last->parAfter = true;
        block_->paragraphs[first]->pardPlain = true;
      }
      block_->lastParagraph()->parAfter = true;
      previous = hidden[end];
    }
    return end;
  }

  // Whether two texts with words lie on one line: baselines within a third of the size.
  static bool onOneLine(const ZQPdfText &a, const ZQPdfText &b) {
    if (a.words.empty() || b.words.empty())
      return false;
    const double size = std::max(a.words.front().fontSize, b.words.front().fontSize);
    return std::fabs(a.baseline - b.baseline) <= kSameLineShare * size;
  }

  // Whether the page's flow ends in a paragraph of hidden text alone, or has none: the
  // page's pictures, shapes and tables go with its last paragraph, and LibreOffice leaves
  // them out with it.
  bool endsOutOfSight() const {
    const auto &runs = block_->paragraphs;
    if (runs.empty() || runs.back()->blank)
      return false;
    for (size_t k = runs.size(); k-- > 0;) {
      const RtfParagraph &run = *runs[k];
      if (k + 1 < runs.size() && (run.blank || run.parAfter))
        break;
      if (!run.hidden)
        return false;
    }
    return true;
  }

  // Whether the page's flow ends in a right-to-left paragraph: LibreOffice places the
  // pictures, shapes and boxes it holds as if the page ran from the right (a page's
  // rules and tables land elsewhere or not at all).
  bool endsRightToLeft() const {
    const RtfParagraph *last = block_->paragraphs.empty() ? nullptr : block_->paragraphs.back().get();
    return last && !last->blank && last->rightToLeftLine != 0;
  }

  // Whether the page has pictures, shapes, frames or boxed tables for its last paragraph.
  bool anchorsObjects() const {
    return !page_->images.empty() || !page_->graphicPaths.empty() || !page_->frameTexts.empty() ||
           page_->tables.size() > flowTables_.size();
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
  // breaks there, or stays (a compound, "non-" before "cancer"), without the space.
  static void joinBrokenWord(RtfParagraph &run, const FlowLine &next, bool keepHyphen) {
    std::wstring &text = run.text;
    if (run.blank || run.hyperlink || next.fit.empty() || next.fit.front().text.empty() ||
        !std::iswalpha(static_cast<wint_t>(next.fit.front().text.front())))
      return;
    size_t end = text.size();
    if (end > 0 && text[end - 1] == L' ')
      --end;
    if (end < 2 || text[end - 1] != L'-' || !std::iswalpha(static_cast<wint_t>(text[end - 2])))
      return;
    if (keepHyphen) {
      text.resize(end);
      return;
    }
    text.resize(end - 1);
    text += L'\u00AD';
  }

  // Whether line a ends in a word broken at its hyphen that line b goes on with.
  static bool brokenAtHyphen(const FlowLine &a, const FlowLine &b) {
    return !a.fit.empty() && a.fit.back().hyphen > 0 && !b.fit.empty() && !b.fit.front().text.empty() &&
           std::iswalpha(static_cast<wint_t>(b.fit.front().text.front()));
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
          block_->paragraphs[k]->raise += raise;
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
        // The paragraph's lines stay on the page: word processors take no indent far
        // past it.
        const double x0 = lines[i].x0;
        const double left = count >= 2 ? p.left : x0;
        const double right = columnRight(layout, t0);
        const double room = std::max(page_->width - origin - kMinParagraphWidth, 0.0);
        const double leftIndent = std::min(std::max(left - origin, 0.0), room);
        first->indent = toCmF(leftIndent);
        if (count >= 2)
          first->firstIndent = toCmF(std::min(std::max(x0 - origin, 0.0), room) - leftIndent);
        const double narrowest = std::min(kMinParagraphWidth, std::max(p.right - left, 1.0));
        const double lineLeft = origin + leftIndent;
        const double lineRight = std::isfinite(p.right) ? p.right : page_->width;
        first->rightIndent =
            toCmF(right - std::min(std::max(lineRight, lineLeft + narrowest), std::max(page_->width, lineLeft + narrowest)));
      }
      applyFit(block_, from, lines[i].fit, origin, count == 1 ? first : nullptr);
      if (i < p.last)
        joinBrokenWord(*block_->lastParagraph(), lines[i + 1],
                       std::find(p.keptHyphens.begin(), p.keptHyphens.end(), i) != p.keptHyphens.end());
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
      std::wstring text = readingOrder(writtenText(w));
      if (!w.fontBreakAfter)
        text += L' ';
      line.addParagraph(text, fontNumber(w.fontName), halfPoints(w.fontSize), w.bold, w.italic,
                        colorNumber(w.color), false, false);
      line.lastParagraph()->hidden = w.hidden;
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
    keepOnPage(x0, x1, page_->width);
    keepOnPage(y0, y1, page_->height);
    doc_.addTextFrame(toCm(x0), toCm(y0), toCm(x1 - x0), toCm(y1 - y0), std::move(line.paragraphs.front()));
    RtfTextFrame &frame = *doc_.textFrames.back();
    for (size_t k = 1; k < line.paragraphs.size(); ++k)
      frame.moreRuns.push_back(std::move(line.paragraphs[k]));
    frame.textFlow = turn == 90 ? 3 : turn == 270 ? 2 : 0;
  }

  RtfTextBlock *block_ = nullptr;
  // Where the page's flow text written so far ends, points from the page's top: in
  // the single-column part, and in each column of an open column section.
  double bottom_ = 0;
  std::vector<double> columnBottoms_;
  double sectionTop_ = 0;       // top of the open column section
  bool openingSection_ = false; // no paragraph of the column section written yet
  int lastPrefixedLayout_ = 0;
  std::map<std::pair<int, int>, double> rightEdges_;
  std::vector<const ZQPdfTable *> flowTables_; // tables written in the flow, top to bottom
  size_t nextFlowTable_ = 0;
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
      const std::vector<int> *numbers = word == "f" || word == "af" ? &fonts : word == "cf" || word == "brdrcf" ? &colors : nullptr;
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
