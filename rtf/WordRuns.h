// Word writer: what a page's flow text and its tables share: units, the document's
// font and colour numbers, and runs of words set as wide as the PDF has them.
#pragma once
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "NumberFormat.h"
#include "RtfText.h"
#include "WordFit.h"

class RtfDocument;
class RtfParagraph;
class RtfTextBlock;
class ZQPdf;
class ZQPdfPage;
class ZQPdfText;
class ZQPdfSubText;

namespace wordexport {

const double kPointsPerCm = 28.346;
// The smallest exact line height written for a line that shares its place with another.
const double kMinLinePoints = 1.0;
// Share by which a substituted font may set text wider than the PDF's.
const double kFontWidthSlack = 0.05;

inline float toCmF(double points) { return static_cast<float>(points / kPointsPerCm); }
inline double toCm(double points) { return points / kPointsPerCm; }
inline int toTwips(double points) { return truncateToInt(points * 20); }
// Font sizes go on the half-point grid, rounded: 10.92 pt is 22 half points; none
// larger than a word processor takes.
inline int halfPoints(double points) { return std::min(roundToInt(points * 2), kMaxRtfFontSize); }
inline int toTwipsRounded(double points) { return truncateToInt(std::round(points * 20)); }

// The characters a word is written with: a Symbol word's codes as the
// characters they stand for (symbolCharacter), which a reader without Symbol
// draws too; the word's own otherwise.
std::wstring writtenText(const ZQPdfSubText &w);
// The words as written, fitted to their places (fitLine).
std::vector<FitWord> fitWords(const std::vector<const ZQPdfSubText *> &words);
// Sets the runs of a line's words (the runs from index from on, one per word) as
// fitted. A gap that no space makes becomes a tab to a stop at the next word's place
// (points from origin), held by the paragraph's first run; without one the space
// spans the gap. Inside a right edge (a cell's), the words from a stop on end a point
// and 5 % of their width inside it, where a face set wider still keeps them on the line.
void applyFit(RtfTextBlock *block, size_t from, const std::vector<FitWord> &fit, double origin,
              RtfParagraph *paragraphFirst, double right = HUGE_VAL);
// applyFit of the words as fitWords sets them.
void fitRuns(RtfTextBlock *block, size_t from, const std::vector<const ZQPdfSubText *> &words, double origin,
             RtfParagraph *paragraphFirst, double right = HUGE_VAL);
bool allMeasured(const std::vector<FitWord> &fit);
std::vector<const ZQPdfSubText *> wordsOf(const ZQPdfText *t);
// Moves the span [start, end] onto [0, extent], as long as it was or as the extent:
// a frame stays on its page.
void keepOnPage(double &start, double &end, double extent);
// Room a text of this width (points) keeps before a right edge it must not pass:
// a point, and the share by which a substituted font may set it wider.
double endRoom(double width);

// The document's font and colour numbers and the runs of one page's words. With
// provisional numbers, pages are added while the model still grows, and the numbers
// are put right when the document is written (finalFontNumbers, finalColorNumbers).
class WordRuns {
public:
  WordRuns(ZQPdf *model, RtfDocument &doc, bool provisional);

  // The document's font list and colour table: the model's fonts and text colours,
  // then the colours of the tables' rules.
  void setTables();
  // The final numbers of the provisional ones, in order.
  std::vector<int> finalFontNumbers() const;
  std::vector<int> finalColorNumbers() const;

  int fontNumber(const std::string &name);
  int colorNumber(int color);

  // A blank paragraph of this exact line spacing (negative, cm).
  void addBlank(RtfTextBlock *block, double lineSpacing, bool inTable);
  // Blank paragraphs for a gap of at least 10 points: 10 points each while
  // 20 or more remain, then the remainder. Returns the gap left to the text
  // (below 10 points).
  double addGap(RtfTextBlock *block, double gap, bool inTable);
  // One run per word; returns the first run, or null for a text without words.
  RtfParagraph *addRuns(RtfTextBlock *block, const ZQPdfText *t, double lineSpacing, bool inTable);
  // A word placed on the page in a frame of its own, in the given colour.
  void addWordFrame(const ZQPdfSubText &w, int color);

  RtfDocument &document() { return doc_; }
  const ZQPdfPage *page() const { return page_; }

protected:
  // The colours of the rules the page's tables are drawn with, for cell borders.
  void noteRuleColors(const ZQPdfPage &page);

  ZQPdf *model_;
  RtfDocument &doc_;
  ZQPdfPage *page_ = nullptr;
  bool provisional_;

private:
  int colorIndex(int color) const;

  std::map<std::string, int> fontIds_;
  std::vector<std::string> fontsMet_;
  std::map<int, int> colorIds_;
  std::vector<int> colorsMet_;
  std::vector<int> ruleColors_; // colours of tables' rules, in the order met
  int rightToLeftLines_ = 0;    // lines read right to left so far
};

}  // namespace wordexport
