#include "ExportRtf.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ColumnLayout.h"
#include "LinkSafety.h"
#include "RtfDocument.h"
#include "ZQPdf/ZQPdf.h"

namespace {

const double kPointsPerCm = 28.346;
// The smallest exact line height written for a line that shares its place with another.
const double kMinLinePoints = 1.0;
// How far left of its column's text edge a line may end and still count as full.
const double kFullLineSlack = 5.0;
// Room left past the end of a spread line, in points.
const double kLineEndRoom = 2.0;
// Fewest words of a line that is spread: short lines are seldom justified.
const size_t kFullLineWords = 5;
// Share by which a substituted font may set text wider than the PDF's.
const double kFontWidthSlack = 0.05;
// Width of the cells' borders (15 twips).
const double kCellBorderPoints = 0.75;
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
std::string sectionPrefix(const ZQPdfColumnLayout &l, double pageWidth) {
  std::string out = "\\sect\\sectd\\sbknone ";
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
      out.push_back(model_->colorIndex(color));
    return out;
  }

  void setTables() {
    doc_.setFontNames(std::vector<std::string>(model_->fontNames.begin(), model_->fontNames.end()));
    std::string colors;
    for (int c : model_->colors) {
      colors = appendInt(colors + "\\red", c & 255);
      colors = appendInt(colors + "\\green", (c >> 8) & 255);
      colors = appendInt(colors + "\\blue", (c >> 16) & 255);
      colors += ";";
    }
    colors += "\\red0\\green0\\blue255;";
    doc_.setColorTable(colors);
  }

  void addPage(ZQPdfPage *page, bool first) {
    page_ = page;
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
    lineEnded_ = false;
    latestFirstRun_ = nullptr;
    lastPrefixedLayout_ = 0;
    previousOnPage_ = false;
    findRightEdges();
    for (size_t i = 0; i < page->texts.size(); ++i)
      if (page->texts[i])
        addFlowText(page->texts[i], i + 1 < page->texts.size() ? page->texts[i + 1] : nullptr);

    for (const ZQPdfText *t : page->frameTexts)
      if (t)
        addFrames(t);
    for (const ZQPdfTable &table : page->tables)
      addTable(table);
  }

private:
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
      return model_->colorIndex(color);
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

  // A line that reaches its column's right edge and goes on in the line right below
  // it is justified in the PDF: it is written as a line of its own spread from its
  // left to its right end, so that the word processor's fonts, narrower or wider,
  // keep the PDF's line breaks and word places.
  bool isFullLine(const ZQPdfText *t, const ZQPdfText *next) const {
    if (!next || next->columnBreak || columnKey(next) != columnKey(t) || t->words.size() < kFullLineWords)
      return false;
    const double height = t->yMax - t->yMin;
    const double step = next->baseline - t->baseline;
    if (!(step >= 0.8 * height && step < 2 * height && std::fabs(next->xMin - t->xMin) < 3 * height))
      return false;
    auto it = rightEdges_.find(columnKey(t));
    return it != rightEdges_.end() && t->xMax >= it->second - kFullLineSlack;
  }

  // Puts the words of a line that is a paragraph of its own at tab stops where the
  // PDF has them (points from origin, its column's left edge), when every word after
  // a space can take one clear of the text before it, even set a little wider; the
  // line is then left-aligned over the whole column. Otherwise changes nothing.
  void tabLine(size_t from, const ZQPdfText *t, double origin) {
    std::vector<std::pair<size_t, int>> stops; // run index, stop in twips
    double start = 0, end = 0;
    for (size_t k = 0; k < t->words.size(); ++k) {
      const size_t index = from + k;
      if (index >= block_->paragraphs.size())
        return;
      const ZQPdfSubText &w = t->words[k];
      const double x = w.xMin - origin;
      if (k == 0) {
        start = x;
      } else {
        const RtfParagraph *previous = block_->paragraphs[index - 1].get();
        if (!previous->text.empty() && previous->text.back() == L' ') {
          if (!(x >= end + 1 + kFontWidthSlack * (end - start)))
            return;
          stops.emplace_back(index, toTwips(x));
          start = x;
        }
      }
      end = x + (w.xMax - w.xMin);
    }
    if (stops.empty())
      return;
    RtfParagraph *first = block_->paragraphs[from].get();
    for (const auto &stop : stops) {
      block_->paragraphs[stop.first - 1]->text.pop_back();
      block_->paragraphs[stop.first]->tabBefore = true;
      first->tabStops.push_back(stop.second);
    }
    for (size_t i = from; i < block_->paragraphs.size(); ++i) {
      block_->paragraphs[i]->distributed = false;
      block_->paragraphs[i]->rightIndent = 0;
    }
  }

  void addFlowText(const ZQPdfText *t, const ZQPdfText *next) {
    const ZQPdfColumnLayout &layout = layoutOf(page_, t);
    double height = t->yMax - t->yMin;
    RtfParagraph *first = nullptr;
    // The text opens a paragraph of its own: the first of all, or after a paragraph mark.
    const bool startsParagraph = !previous_.hasText || t->blockStart || lineEnded_;
    if (!previous_.hasText) {
      double gap = t->yMin;
      while (gap >= 20) {
        addBlank(block_, -10 / kPointsPerCm, false);
        gap -= 10;
      }
      if (gap > 0) {
        addBlank(block_, -gap / kPointsPerCm, false);
        gap = 0;
      }
      double indentPoints = t->xMin;
      float indent = std::max(0.0f, toCmF(indentPoints));
      float spacing = static_cast<float>(-(gap + static_cast<float>(height)) / kPointsPerCm);
      first = addRuns(block_, t, spacing, false);
      if (first) {
        first->pardPlain = true;
        first->indent = indent;
      }
      bottom_ = t->yMax;
    } else {
      double newBottom = t->yMax;
      const bool sameLayout = previousOnPage_ && t->layoutIndex == previous_.layoutIndex;
      if (sameLayout) {
        newBottom = std::max(t->yMax, bottom_);
        bottom_ = previous_.yMax;
      }
      double spacing;
      float indent = 0;
      if (!t->blockStart && lineEnded_) {
        double indentPoints = t->xMin;
        if (t->columnIndex > 0 && t->columnIndex < kZQPdfMaxColumns)
          indentPoints = t->xMin - layout.columnLeft[t->columnIndex];
        indent = toCmF(indentPoints);
        spacing = latestFirstRun_ ? latestFirstRun_->lineSpacing : -height / kPointsPerCm;
      } else if (t->blockStart) {
        if (RtfParagraph *last = block_->lastParagraph())
          last->parAfter = true;
        double rest = addGap(block_, t->yMin - bottom_, false);
        double indentPoints = t->xMin;
        if (t->columnIndex > 0 && t->columnIndex < kZQPdfMaxColumns)
          indentPoints = t->xMin - layout.columnLeft[t->columnIndex];
        indent = toCmF(indentPoints);
        spacing = -(rest + height) / kPointsPerCm;
        // A text that starts above the bottom mark shares its line with the text before
        // (a sub- or superscript, a tall bracket): its line only adds what reaches below
        // the mark, so such lines do not push the page's text onto another page.
        const double overlap = bottom_ - t->yMin;
        if (overlap > 0 && sameLayout && !t->columnBreak)
          spacing = -std::max(height - overlap, kMinLinePoints) / kPointsPerCm;
      } else {
        spacing = latestFirstRun_ ? latestFirstRun_->lineSpacing : -height / kPointsPerCm;
      }
      first = addRuns(block_, t, spacing, false);
      if (first) {
        first->pardPlain = true;
        first->indent = indent;
        first->columnBefore = t->columnBreak;
      }
      bottom_ = newBottom;
    }
    lineEnded_ = false;
    if (first && isFullLine(t, next)) {
      // A little room past the line's end: rounding must not push its last word onto
      // a line of its own.
      const float right = std::max(0.0f, toCmF(columnRight(layout, t) - t->xMax - kLineEndRoom));
      for (auto run = block_->paragraphs.rbegin(); run != block_->paragraphs.rend(); ++run) {
        (*run)->distributed = true;
        (*run)->rightIndent = right;
        if (run->get() == first)
          break;
      }
      block_->lastParagraph()->parAfter = true;
      lineEnded_ = true;
      const double origin = t->columnIndex > 0 && t->columnIndex < kZQPdfMaxColumns
                                ? layout.columnLeft[t->columnIndex] : 0.0;
      // The text's runs, one per word, end the block.
      const size_t from = block_->paragraphs.size() - t->words.size();
      if (startsParagraph && first == block_->paragraphs[from].get() && t->xMin >= origin)
        tabLine(from, t, origin);
    }
    if (first) {
      latestFirstRun_ = first;
      // One section per layout, opened at the first run of its first text.
      if (t->startsLayout && t->layoutIndex > lastPrefixedLayout_) {
        first->prefix = sectionPrefix(layout, page_->width);
        lastPrefixedLayout_ = t->layoutIndex;
      }
    }
    previous_.set(t);
    previousOnPage_ = true;
  }

  // Every word of a free text becomes a frame of its own. A turned word reads in
  // its direction. The box reaches past the word's end, as far as an em per
  // character and not past the page: a word processor breaks a word that does
  // not fit its box into letters.
  void addFrames(const ZQPdfText *t) {
    for (const ZQPdfSubText &w : t->words)
      addWordFrame(w, t->color);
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

  void addTable(const ZQPdfTable &table) {
    std::vector<std::pair<ZQPdfSubText, int>> loose;
    const std::vector<std::vector<ZQPdfText>> cellTexts = textsByCell(table, loose);
    for (const auto &word : loose)
      addWordFrame(word.first, word.second);
    int left = toTwips(table.x);
    doc_.addTable(left, toTwips(table.y), toTwips(table.x + table.width), toTwips(table.y + table.height));
    RtfTable *rtfTable = doc_.lastTable();
    int row = 0;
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
      addCellTexts(rtfRow->lastCell(), placed, cellTexts[i]);
    }
    // Each row is at least as tall as on the page, up to the next row's top:
    // rows sized by their text alone would drift up row after row.
    for (size_t r = 0; r < rowSpans.size(); ++r) {
      double bottom = r + 1 < rowSpans.size() ? rowSpans[r + 1].first : rowSpans[r].second;
      double height = bottom - rowSpans[r].first;
      if (height > 0)
        rtfTable->rows[r]->height = toTwips(height);
    }
  }

  // Where the words of a cell's line stand, in points from the cell's left edge.
  struct LinePlace {
    double shift = 0; // the PDF's place less the written place of the words that flow on
    double end = 0;   // the written end of the line's last word, by the PDF's widths
    double start = 0; // where the text flowing up to end starts: the last stop or the indent
  };

  // Puts the words of a cell's text, from the run at index from on, at tab stops
  // where the PDF has them, so that the word processor's font, narrower or wider,
  // does not move them along the line. The stops go to the paragraph's first run.
  // A word keeps its space and flows on when it is glued to the word before or when
  // its stop would not lie clear of the text before, even set a little wider: a tab
  // that the text before has passed jumps to the next stop, which is another word's.
  static void tabWords(RtfCell *rtfCell, size_t from, const ZQPdfText &ct, const ZQPdfTableCell &cell,
                       RtfParagraph *lineFirst, LinePlace &line) {
    const double cellWidth = cell.x1 - cell.x0;
    for (size_t k = 0; k < ct.words.size() && from + k < rtfCell->paragraphs.size(); ++k) {
      const size_t index = from + k;
      RtfParagraph *run = rtfCell->paragraphs[index].get();
      const ZQPdfSubText &w = ct.words[k];
      const double width = w.xMax - w.xMin;
      if (!lineFirst || run == lineFirst || index == 0) {
        if (run == lineFirst) {
          line.shift = w.xMin - cell.x0 - lineFirst->indent * kPointsPerCm;
          line.start = lineFirst->indent * kPointsPerCm;
        }
        line.end = w.xMin - cell.x0 - line.shift + width;
        continue;
      }
      RtfParagraph *previous = rtfCell->paragraphs[index - 1].get();
      // The rest of the line must still fit in the cell (as for the indent).
      const double stop = std::min(w.xMin - cell.x0, cellWidth - (ct.xMax - w.xMin) - endRoom(ct.xMax - w.xMin));
      // The substituted font may set the text before a tenth wider than the PDF.
      const double clear = line.end + 1 + kFontWidthSlack * (line.end - line.start);
      if (previous->blank || previous->text.empty() || previous->text.back() != L' ' || !(stop >= clear)) {
        line.end = w.xMin - cell.x0 - line.shift + width;
        continue;
      }
      previous->text.pop_back();
      run->tabBefore = true;
      lineFirst->tabStops.push_back(toTwips(stop));
      line.shift = w.xMin - cell.x0 - stop;
      line.start = stop;
      line.end = stop + width;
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

  void addCellTexts(RtfCell *rtfCell, const ZQPdfTableCell &cell, const std::vector<ZQPdfText> &texts) {
    PreviousText previous;
    bool firstText = true;
    double bottom = 0;
    RtfParagraph *lastRun = nullptr;
    RtfParagraph *lineFirst = nullptr; // first run of the paragraph being written
    LinePlace line;
    // A cell of one row keeps its lines within the row: lines set tighter than
    // their glyph boxes would otherwise make the row taller than on the page,
    // and every row under it would move down. A line keeps most of its glyph
    // box's height though: set exactly, a shorter line cuts its glyphs off.
    // written is how far down the cell the lines so far reach.
    double written = cell.y0;
    auto fit = [&](double lineHeight, double glyphHeight) {
      if (cell.mergeFirst)
        return lineHeight;
      const double room = cell.y1 - kCellBorderPoints - written;
      const double least = std::min(lineHeight, kShortestCellLine * glyphHeight);
      return std::max({kMinLinePoints, std::min(lineHeight, room), least});
    };
    for (const ZQPdfText &text : texts) {
      const ZQPdfText *ct = &text;
      double height = ct->yMax - ct->yMin;
      const size_t from = rtfCell->paragraphs.size();
      if (firstText) {
        // The cell's top border takes its width from the row before the text.
        double gap = std::max(0.0, ct->yMin - cell.y0 - kCellBorderPoints);
        while (gap >= 20) {
          addBlank(rtfCell, -10 / kPointsPerCm, true);
          gap -= 10;
          written += 10;
        }
        float indent = std::max(0.0f, toCmF(cellIndent(*ct, cell)));
        const double lineHeight = fit(gap + height, height);
        written += lineHeight;
        float spacing = static_cast<float>(-lineHeight / kPointsPerCm);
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
          if (RtfParagraph *first = addRuns(rtfCell, ct, spacing, true)) {
            first->pardPlain = true;
            if (indent > 0)
              first->indent = indent;
            lineFirst = first;
          }
        }
        bottom = newBottom;
      }
      tabWords(rtfCell, from, *ct, cell, lineFirst, line);
      lastRun = rtfCell->lastParagraph();
      previous.set(ct);
    }
  }

  ZQPdf *model_;
  RtfDocument &doc_;
  ZQPdfPage *page_ = nullptr;
  RtfTextBlock *block_ = nullptr;
  PreviousText previous_;     // spans pages
  bool previousOnPage_ = false;
  double bottom_ = 0;
  RtfParagraph *latestFirstRun_ = nullptr;
  int lastPrefixedLayout_ = 0;
  bool lineEnded_ = false; // the text written last ended its own paragraph
  std::map<std::pair<int, int>, double> rightEdges_;
  bool provisional_;
  std::map<std::string, int> fontIds_;
  std::vector<std::string> fontsMet_;
  std::map<int, int> colorIds_;
  std::vector<int> colorsMet_;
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
      const std::vector<int> *numbers = word == "f" ? &fonts : word == "cf" ? &colors : nullptr;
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

int RtfPageWriter::finish() {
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
  auto write = [file](const std::string &piece) {
    return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  };
  s.exporter.setTables();
  bool ok = write(s.doc.headerRtf()) &&
            copyResolvingNumbers(s.body, write, s.exporter.finalFontNumbers(),
                                 s.exporter.finalColorNumbers()) &&
            write("}");
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok)
    platform::noteWriteFailure(s.model->outputPath, errno);
  return ok ? 0 : -1;
}
