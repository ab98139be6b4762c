// Text layout of one page: characters into words (with font-change breaks),
// words into blocks and lines, reading order, physical-layout fragments with
// column numbers, and their emission into the page model and the text file.
//
// Coordinates are device coordinates of the text pass (one unit per point,
// y growing downwards). The layout reads the graphics state through the plain
// records TextLayoutState and TextLayoutFontDesc, which the text device fills;
// so it can be driven by synthetic characters as well.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class GfxFont;  // poppler's font (global namespace)
class ZQPdfPage;

namespace pdfcore {

struct FontFacts;

// The written font family, bold and italic of a PDF font.
struct TextLayoutFontStyle {
  std::string family;
  bool bold = false;
  bool italic = false;
};
// From the font's name (null: no name) alone.
TextLayoutFontStyle fontStyleOf(const std::string *name);
// From its name and what the font says of its face (null: nothing). A name of
// the known families keeps that family; any other font is written as Times
// New Roman, Arial or Courier New by the class of its face.
TextLayoutFontStyle fontStyleOf(const std::string *name, const FontFacts *facts);

// ---------------------------------------------------------------------------
// Output encoding

// The encoding the layout writes text in (the settings' text encoding map).
class TextLayoutEncoder {
public:
  virtual ~TextLayoutEncoder();
  // True when the output is itself a Unicode form (one column per character).
  virtual bool isUnicode() const = 0;
  // Writes the bytes of u to buf (at least 8 bytes, the first 8 cleared) and
  // returns their count; 0 when u cannot be encoded.
  virtual int mapUnicode(unsigned int u, char *buf, int bufSize) const = 0;
};

// UTF-8 output (the encoding the conversion always selects).
class TextLayoutUtf8Encoder : public TextLayoutEncoder {
public:
  bool isUnicode() const override { return true; }
  int mapUnicode(unsigned int u, char *buf, int bufSize) const override;
};

// Strong direction types: L (left to right) and R (right to left: Hebrew,
// Arabic, Syriac, Thaana, NKo and their presentation forms). Digits,
// punctuation, spaces and marks are neither.
bool unicodeTypeL(unsigned int u);
bool unicodeTypeR(unsigned int u);
// Digits and the signs read with them (separators, plus and minus, percent and
// currency signs, super- and subscript digits, the Arabic number signs and
// separators): inside right-to-left text they keep their order, left to right.
// None is of type R. The Arabic comma and percent sign are not among them: they
// read with the right-to-left letters.
bool unicodeNumeric(unsigned int u);

// ---------------------------------------------------------------------------
// What the layout reads of fonts and of the graphics state

struct TextLayoutFontDesc {
  const ::GfxFont *font = nullptr;  // identity only; not owned; null = no font
  bool hasName = false;
  std::string name;  // base font name as written (subset prefix included)
  // What the font says of its face beside its name; not owned (it lives as
  // long as the font); null when unknown.
  const FontFacts *facts = nullptr;
  double ascent = 0.95, descent = -0.35;  // of the PDF font (text space units)
  bool isType3 = false;
  double fontMatrix[6] = {1, 0, 0, 1, 0, 0};
  // Type 3 only: glyph width of the reference code divided by 0.6 ("m") or 0.5;
  // 0 when the font has no usable glyph.
  double type3SizeFactor = 0;
};

// Describes a poppler font (null gives the no-font description).
TextLayoutFontDesc describeFont(const ::GfxFont *font);
// The Type 3 size factor from the 256 glyph names (null for none) and widths
// of an 8-bit encoding.
double type3SizeFactor(const char *const names[256], const double widths[256]);

struct TextLayoutState {
  double ctm[6] = {1, 0, 0, 1, 0, 0};
  double textMat[6] = {1, 0, 0, 1, 0, 0};
  double charSpace = 0, wordSpace = 0;
  double horizScaling = 1;           // fraction (1 = 100 %)
  double fontTransMat[4] = {1, 0, 0, 1};
  double transformedFontSize = 0;
  int render = 0;                    // text render mode
  // Modes 3 (neither filled nor stroked) and 7 (clip only) paint no glyph.
  bool paintsNothing() const { return (render & 3) == 3; }
  double fillRGB[3] = {0, 0, 0};     // 0..1
  double strokeRGB[3] = {0, 0, 0};   // 0..1
  const TextLayoutFontDesc *font = nullptr;  // not owned; null = no font
};

// ---------------------------------------------------------------------------
// Fonts and words

class TextLayoutFont {
public:
  explicit TextLayoutFont(const TextLayoutFontDesc *desc);
  bool sameFont(const TextLayoutState &state) const;

  const ::GfxFont *gfxFont = nullptr;  // not owned
  std::unique_ptr<std::string> name;   // null when the font has no name
  TextLayoutFontStyle style;           // how its text is written
};

class TextLayoutWord {
public:
  TextLayoutWord(const TextLayoutState &state, int rotation, double x, double y,
                 int charPos, TextLayoutFont *font, double fontSize);

  // One character at device position (x, y) with device advance (dx, dy).
  void appendChar(double x, double y, double dx, double dy, unsigned int u);
  // Appends another word (box union, text, edges, byte count).
  void absorb(const TextLayoutWord &other);
  double gapTo(const TextLayoutWord &other) const;
  int compareAlong(const TextLayoutWord &other) const;
  int length() const { return static_cast<int>(text.size()); }
  // The word's text through the encoder (empty without one).
  std::string encodedText(const TextLayoutEncoder *map) const;
  double farEdge() const { return edges.back(); }

  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double baseline = 0;
  int fontBreakAfter = 0;
  int rotation = 0;
  std::vector<unsigned int> text;
  std::vector<double> edges;  // one more than text once it holds a character
  int charPos = 0, charLen = 0;
  TextLayoutFont *font = nullptr;  // not owned
  double fontSize = 0;
  bool spaceAfter = false;
  // The word was ended by a drawn space character.
  bool spaceDrawnAfter = false;
  // Its glyphs do not advance along its direction: against it (a mirrored
  // text matrix, as a flipped Type 3 font gives) or well off its axis (text set
  // at a slant).
  bool offAxis = false;
  double colorR = 0, colorG = 0, colorB = 0;
  // Drawn in a render mode that paints nothing (text kept out of sight: the
  // text layer over a scan); set for the whole word.
  bool hidden = false;
};

// Words of one rotation, bucketed by baseline (4 units per bucket); each
// bucket sorted along the primary axis.
class TextLayoutWordPool {
public:
  using Bucket = std::vector<std::unique_ptr<TextLayoutWord>>;

  void insertWord(std::unique_ptr<TextLayoutWord> word);
  // Bucket index of a baseline, clamped to [minIndex, maxIndex].
  int baseIndexOf(double baseline) const;
  bool empty() const { return count_ == 0; }
  Bucket &bucket(int index) { return buckets_[static_cast<size_t>(index - minIndex)]; }
  // Takes word number pos of a bucket out of the pool.
  std::unique_ptr<TextLayoutWord> remove(int index, size_t pos);

  int minIndex = 0, maxIndex = -1;

private:
  std::vector<Bucket> buckets_;
  size_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Lines, blocks and fragments

class TextLayoutBlock;

class TextLayoutLine {
public:
  TextLayoutLine(TextLayoutBlock *block, int rotation, double baseline);
  void appendWord(std::unique_ptr<TextLayoutWord> word);
  void joinWords(const TextLayoutEncoder *map);
  double gapTo(const TextLayoutLine &other) const;
  int compareAlong(const TextLayoutLine &other) const;
  int compareAcross(const TextLayoutLine &other) const;
  int compareRows(const TextLayoutLine &other) const;
  int compareColumns(const TextLayoutLine &other) const;

  TextLayoutBlock *block;
  int rotation;
  double xMin = 0, xMax = -1, yMin = 0, yMax = -1;
  double baseline;
  std::vector<std::unique_ptr<TextLayoutWord>> words;
  std::vector<unsigned int> text;
  std::vector<double> edges;
  std::vector<int> columns;
  int length = 0;
  int convertedLength = 0;
};

class TextLayoutPage;

class TextLayoutBlock {
public:
  TextLayoutBlock(TextLayoutPage *page, int rotation);
  void appendWord(std::unique_ptr<TextLayoutWord> word);
  void buildLines(const TextLayoutEncoder *map);
  int compareColumnOrder(const TextLayoutBlock &other) const;
  int compareRowOrder(const TextLayoutBlock &other) const;

  TextLayoutPage *page;
  int rotation;
  double xMin = 0, xMax = -1, yMin = 0, yMax = -1;
  TextLayoutWordPool pool;
  std::vector<std::unique_ptr<TextLayoutLine>> lines;  // in compareRows order
  int lineCount = 0, charCount = 0;
  int column = 0, columnCount = 0;
};

struct TextLayoutLineFragment {
  void computeBounds();
  // Row order by the page's primary rotation (0.01 tolerance on the first key).
  int compareRowOrder(const TextLayoutLineFragment &other, int primaryRotation) const;

  TextLayoutLine *line = nullptr;
  int start = 0, length = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0, baseline = 0;
  int column = 0;
};

// Receives every run of output text: (stream, bytes, byte count).
using TextOutputFunc = void (*)(void *stream, const char *text, int len);

// ---------------------------------------------------------------------------
// The page

class TextLayoutPage {
public:
  explicit TextLayoutPage(int rawOrder);
  ~TextLayoutPage();
  TextLayoutPage(const TextLayoutPage &) = delete;
  TextLayoutPage &operator=(const TextLayoutPage &) = delete;

  void reset();
  void selectFont(const TextLayoutState &state);
  // One drawn character: origin and advance in user space, the code's byte
  // count and its Unicode values.
  void appendChar(const TextLayoutState &state, double x, double y, double dx, double dy,
                  unsigned int code, int nBytes, const unsigned int *u, int uLen);
  void closeWord();
  void buildLayout(const TextLayoutEncoder *map);
  // Fills currentPage (its texts only with fillPageModel) and writes the plain text
  // (physical layout).
  void emitPage(void *stream, TextOutputFunc outputFunction, int physicalLayout,
                const TextLayoutEncoder *map);
  // Appends the encoded characters (bidi-ordered for Unicode maps: digits and
  // letters of left-to-right scripts keep their order inside right-to-left
  // text); returns the number of output columns.
  int encodeFragment(const unsigned int *text, int count, const TextLayoutEncoder *map,
                     std::string &out) const;

  // The words filed so far for one rotation (before buildLayout).
  TextLayoutWordPool &pool(int rotation) { return *pools[rotation]; }

  ZQPdfPage *currentPage = nullptr;  // not owned
  double pageWidth = 0, pageHeight = 0;
  int rawOrder;
  bool keepTinyChars = false;  // the settings' keep-tiny-characters flag
  bool fillPageModel = true;   // emitPage adds the page's texts to currentPage
  std::unique_ptr<TextLayoutWord> currentWord;
  int charPos = 0;
  TextLayoutFont *currentFont = nullptr;
  double currentFontSize = 0;
  int type3Depth = 0;
  int tinyCharCount = 0;
  bool lastCharOverlap = false;
  // The word stored last (not owned: its pool holds it until the layout).
  const TextLayoutWord *lastStoredWord = nullptr;
  // A word being drawn a second time over itself, and the index of the
  // character the copy is expected to reach next.
  const TextLayoutWord *overdrawnWord = nullptr;
  int overdrawnNext = 0;
  std::unique_ptr<TextLayoutWordPool> pools[4];
  std::vector<std::unique_ptr<TextLayoutBlock>> blocks;  // row order after buildLayout
  int blockCount = 0;
  int primaryRotation = -1;
  bool primaryLeftToRight = true;
  std::vector<std::unique_ptr<TextLayoutFont>> fonts;

private:
  void openWord(const TextLayoutState &state, double x, double y);
  // Joins an accent or combining mark drawn over a letter to that letter
  // (either drawn first); true when the character was taken.
  bool attachMark(const TextLayoutState &state, double x, double y, double x1, double y1,
                  double w1, double h1, unsigned int u, int nBytes);
  // True for a character that repeats, at the same spot, one of the open
  // word or of the word stored last (text drawn twice to look bold).
  // hidden: the character paints nothing; a visible one repeats only visible ones.
  bool repeatsDrawnChar(double x1, double y1, unsigned int u, bool hidden);
};

// The combining form of an accent (a spacing accent or a combining mark),
// 0 for any other character.
unsigned int combiningMarkOf(unsigned int u);

// ---------------------------------------------------------------------------
// Font families and the plain-text file

// Packs a 0..1 colour as r | g << 8 | b << 16.
int packColor(double r, double g, double b);

// Converts with iconv; the number of bytes produced (a sequence that cannot be
// converted ends the conversion), or -1 when the converter cannot be opened.
int convertCharset(const char *from, const char *to, const char *input, int inLength,
                   char *output, int outCapacity);

// The plain-text file: UTF-16 high byte first with one byte-order mark at its
// start. Writes only while the conversion's output format is plain text.
struct TextOutputStream {
  FILE *file = nullptr;
  bool markWritten = false;  // the file already starts with FE FF
  std::string buffer;        // the UTF-16 bytes of the run being written
  int error = 0;             // errno of the first write that fell short; nothing is written after it
};
void writeTextChunk(void *stream, const char *text, int len);

}  // namespace pdfcore
