#include "WordRuns.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "LinkSafety.h"
#include "OfficeTextRuns.h"
#include "RtfDocument.h"
#include "ZQPdf/ZQPdf.h"

namespace wordexport {

namespace {

// Font and colour numbers written while pages are still being read stand for the name
// or colour met n-th (from 0) as kProvisional + n; the numbers are put right when the
// document is written, once every name and colour of the model is known.
const int kProvisional = 1000000000;

// A word as it is written, to be fitted to its place.
FitWord fitWordOf(const ZQPdfSubText &w) {
  FitWord f;
  f.text = writtenText(w);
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

}  // namespace

std::wstring writtenText(const ZQPdfSubText &w) {
  if (w.fontName != "Symbol")
    return w.wideText;
  std::wstring text = w.wideText;
  for (wchar_t &c : text)
    c = symbolCharacter(w.fontName, c);
  return text;
}

std::vector<FitWord> fitWords(const std::vector<const ZQPdfSubText *> &words) {
  std::vector<FitWord> fit;
  for (const ZQPdfSubText *w : words)
    fit.push_back(fitWordOf(*w));
  fitLine(fit);
  return fit;
}

void applyFit(RtfTextBlock *block, size_t from, const std::vector<FitWord> &fit, double origin,
              RtfParagraph *paragraphFirst, double right) {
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

void fitRuns(RtfTextBlock *block, size_t from, const std::vector<const ZQPdfSubText *> &words, double origin,
             RtfParagraph *paragraphFirst, double right) {
  applyFit(block, from, fitWords(words), origin, paragraphFirst, right);
}

bool allMeasured(const std::vector<FitWord> &fit) {
  return std::all_of(fit.begin(), fit.end(), [](const FitWord &f) { return f.measured; });
}

std::vector<const ZQPdfSubText *> wordsOf(const ZQPdfText *t) {
  std::vector<const ZQPdfSubText *> out;
  for (const ZQPdfSubText &w : t->words)
    out.push_back(&w);
  return out;
}

void keepOnPage(double &start, double &end, double extent) {
  if (!(extent > 0))
    return;
  const double length = std::isfinite(end - start) ? std::clamp(end - start, 0.0, extent) : extent;
  start = std::isfinite(start) ? std::clamp(start, 0.0, extent - length) : 0.0;
  end = start + length;
}

double endRoom(double width) { return 1 + kFontWidthSlack * std::max(width, 0.0); }

WordRuns::WordRuns(ZQPdf *model, RtfDocument &doc, bool provisional)
    : model_(model), doc_(doc), provisional_(provisional) {}

std::vector<int> WordRuns::finalFontNumbers() const {
  std::vector<int> out;
  for (const std::string &name : fontsMet_)
    out.push_back(model_->fontIndex(name));
  return out;
}

std::vector<int> WordRuns::finalColorNumbers() const {
  std::vector<int> out;
  for (int color : colorsMet_)
    out.push_back(colorIndex(color));
  return out;
}

void WordRuns::setTables() {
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

// The colours of the rules the page's tables are drawn with, for cell borders. Those
// no text has follow the text colours and the blue at the end of the colour table,
// so that the text colours keep their numbers.
void WordRuns::noteRuleColors(const ZQPdfPage &page) {
  for (const ZQPdfTable &table : page.tables)
    for (const ZQPdfTableRule &rule : table.rules) {
      const int color = rule.color & 0xFFFFFF;
      if (color != 0 && std::find(ruleColors_.begin(), ruleColors_.end(), color) == ruleColors_.end())
        ruleColors_.push_back(color);
    }
}

// A colour's number in the colour table: a text colour's place among them, a rule
// colour no text has after the blue entry, any other colour the blue entry's.
int WordRuns::colorIndex(int color) const {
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

int WordRuns::fontNumber(const std::string &name) {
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
int WordRuns::colorNumber(int color) {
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

void WordRuns::addBlank(RtfTextBlock *block, double lineSpacing, bool inTable) {
  block->addParagraph(std::wstring(), 0, 0, false, false, 0, false, false);
  RtfParagraph *p = block->lastParagraph();
  p->blank = true;
  p->lineSpacing = lineSpacing;
  if (inTable)
    p->setInTable(true);
}

double WordRuns::addGap(RtfTextBlock *block, double gap, bool inTable) {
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

RtfParagraph *WordRuns::addRuns(RtfTextBlock *block, const ZQPdfText *t, double lineSpacing, bool inTable) {
  RtfParagraph *first = nullptr;
  const int rightToLeftLine = isRightToLeftLine(*t) ? ++rightToLeftLines_ : 0;
  for (const ZQPdfSubText &w : t->words) {
    std::wstring text = readingOrder(writtenText(w));
    if (!w.fontBreakAfter)
      text += L' ';
    block->addParagraph(text, fontNumber(w.fontName), halfPoints(w.fontSize), w.bold, w.italic,
                        colorNumber(w.color), false, false);
    RtfParagraph *run = block->lastParagraph();
    run->hidden = w.hidden;
    // A word raised or lowered on the text's baseline (a note mark) keeps its place.
    if (t->lineTurn() == 0)
      run->raise = halfPoints(wordRise(w, t->baseline));
    run->lineSpacing = lineSpacing;
    run->rightToLeftLine = rightToLeftLine;
    run->leftToRightWord = std::none_of(w.wideText.begin(), w.wideText.end(), isRightToLeftLetter);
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

void WordRuns::addWordFrame(const ZQPdfSubText &w, int color) {
  auto p = std::make_unique<RtfParagraph>();
  p->text = readingOrder(writtenText(w));
  p->font = fontNumber(w.fontName);
  p->size = halfPoints(w.fontSize);
  p->bold = w.bold;
  p->italic = w.italic;
  p->hidden = w.hidden;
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
  keepOnPage(x0, x1, page_->width);
  keepOnPage(y0, y1, page_->height);
  doc_.addTextFrame(toCm(x0), toCm(y0), toCm(x1 - x0), toCm(y1 - y0), std::move(p));
  doc_.textFrames.back()->textFlow = flow;
}

}  // namespace wordexport
