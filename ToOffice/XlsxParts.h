// Excel writer: the workbook parts both modes share, the text conversions of
// cell texts and cell references.
#pragma once
#include <string>
#include <vector>

struct OfficeTableBlock;

// A font of the Excel writer: face name, size in points, colour r | g<<8 | b<<16.
struct XlsxFont {
  std::string face;
  int size = 0;
  int color = 0;

  bool operator==(const XlsxFont &other) const {
    return size == other.size && color == other.color && face == other.face;
  }
  bool operator!=(const XlsxFont &other) const { return !(*this == other); }
  // Size ascending, then colour as an unsigned number, then face name byte-wise.
  bool operator<(const XlsxFont &other) const;
  // The workbook's built-in font 0, never collected: "宋体", 11 points, black.
  bool isDefault() const;
};

extern const char *const kXlsxDefaultFace; // "宋体"

// The part writers: each writes one part file (truncating it); a file that
// cannot be written is noted (platform::noteWriteFailure) and the package is not made.
void writeXlsxContentTypes(const std::string &path, int sheetCount);
void writeXlsxWorkbook(const std::string &path, int sheetCount);
void writeXlsxPackageRels(const std::string &path);
void writeXlsxWorkbookRels(const std::string &path, int sheetCount);
void writeXlsxAppProps(const std::string &path, int sheetCount);

// Writes text to a file opened with truncation, every write checked; false (and the
// failure noted) when it could not all be written.
bool writeXlsxPartFile(const std::string &path, const std::string &text);

// Worksheets written before the workbook's fonts and shared strings are all known
// carry provisional numbers, the order in which fonts and texts were first met. This
// rewrites the worksheet file at path with the final ones: in every cell element
// (<c r="..." s="S" t="s"><v>V</v></c>, s optional) S becomes fontNumbers[S] and V
// stringNumbers[V]; a number without an entry stays. False when the file cannot be
// read or written.
bool resolveXlsxSheetNumbers(const std::string &path, const std::vector<int> &fontNumbers,
                             const std::vector<int> &stringNumbers);

// The styles part from the end of its font list on: fills, borders, the cell formats of the
// default font and of fontCount collected fonts (font numbers 2 on), with rightToLeft the
// same again read right to left (xlsxRightToLeftStyle), cell styles.
std::string xlsxStylesAfterFonts(int fontCount, bool rightToLeft = false);
// The cell format of a font's cell format number read right to left.
int xlsxRightToLeftStyle(int style, int fontCount);

// Runs of blanks (space, tab, line feed, carriage return) as one space, none
// at the ends.
std::string collapseBlanks(const std::string &text);
// Element text of a cell: collapseBlanks, then "&", "<", ">" as entities, and
// control characters that XML 1.0 forbids dropped.
std::string escapeXmlCellText(const std::string &text);
// A wide text as UTF-8 passed through escapeXmlCellText.
std::string wideToXmlText(const std::wstring &wideText);
// The texts of a table's block in reading order: a space between texts apart
// on the page, nothing between pieces of one word; runs of blanks as one
// space, the ends trimmed. A block read right to left (tableBlockReadsRightToLeft)
// has each line from its right end. Both Excel modes write a table cell so.
std::string tableBlockText(const OfficeTableBlock &block);
// Whether a table's block reads right to left, its texts taken as one line.
bool tableBlockReadsRightToLeft(const OfficeTableBlock &block);
// The text up to its first zero byte, decoded and re-encoded as UTF-8 (invalid
// sequences become U+FFFD).
std::string reencodeMultibyte(const std::string &text);
// Attribute value: "&", "<", ">" and '"' as entities, forbidden controls dropped.
std::string xlsxAttributeText(const std::string &text);

// Column letters of a 1-based column ("A", ..., "Z", "AA", ...); "" below 1.
std::string columnName(int column);
// "A" to "Z" for 1 to 26, "" otherwise.
std::string columnLetter(int column);
// The last run of digits in a cell reference as a number; 0 without digits.
int cellRefRow(const std::string &reference);
// columnName(column) followed by the row number.
std::string cellRef(int column, int row);
