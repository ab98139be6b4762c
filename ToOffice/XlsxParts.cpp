/*
 * Builds the shared XML parts of an xlsx package as strings and writes each one to its own file,
 * and supplies the text conversions and cell-reference helpers that the worksheet writers use. The
 * part writers agree on one numbering: sheet n is named Sheet<n>, has relationship rId<n> and
 * lives at worksheets/sheet<n>.xml, and the theme, styles and shared strings take the relationship
 * ids after the last sheet. Cell text goes through escapeXmlCellText or wideToXmlText, and
 * attribute text through xlsxAttributeText, which drop the characters XML 1.0 forbids before
 * escaping. Worksheets written with provisional style and string numbers are rewritten in place by
 * resolveXlsxSheetNumbers once the final numbers are known. The style numbers index the cell
 * formats that xlsxStylesAfterFonts lays out.
 */
#include "XlsxParts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "CheckedFile.h"
#include "NumberFormat.h"
#include "OfficePackage.h"
#include "OfficeTableGrid.h"
#include "TextConvert.h"
#include "ZQPdf.h"

const char *const kXlsxDefaultFace = "\xE5\xAE\x8B\xE4\xBD\x93"; // 宋体

namespace {

const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const char kContentTypesNs[] = "\"http://schemas.openxmlformats.org/package/2006/content-types\"";
const char kPackageRelsNs[] = "\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const char kMainNs[] = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const char kDocRelsNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const char kExtendedNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"";
const char kVtNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"";
const char kDocRelType[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char kCoreRelType[] =
    "\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\"";

// Relationship type URI of the officeDocument family, quoted.
std::string docRelType(const char *name) { return std::string(kDocRelType) + name + "\""; }

// Characters XML 1.0 does not allow anywhere, even as references.
bool forbiddenInXml(wchar_t c) {
  // Below 0x20 only tab, line feed and carriage return are allowed, so a character such as 0x01 or
  // 0x1F is dropped by the callers.
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  return c == 0xFFFE || c == 0xFFFF;
}

// This is the byte-wise form of the control-character rule. Bytes of 0x80 and above pass, so the
// lead and continuation bytes of UTF-8 sequences are never cut.
bool forbiddenByte(unsigned char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

}  // namespace

bool XlsxFont::operator<(const XlsxFont &other) const {
  if (size != other.size) return size < other.size;
  // Casting to unsigned makes a colour of -1 sort after every non-negative colour: 0xFFFFFFFF is
  // greater than 0x00FFFFFF. This keeps a strict weak ordering for std::set<XlsxFont>.
  if (color != other.color) return static_cast<unsigned>(color) < static_cast<unsigned>(other.color);
  return face < other.face;
}

// All three fields must match exactly. A font with colour -1 or any size other than 11 is not the
// default, even in the default face.
bool XlsxFont::isDefault() const { return size == 11 && color == 0 && face == kXlsxDefaultFace; }

bool writeXlsxPartFile(const std::string &path, const std::string &text) { return platform::writeBytes(text, path); }

namespace {

// The text of digits at from (up to the first non-digit) given through numbers;
// the digits themselves when they name no entry. `end` is set past them.
std::string renumber(const std::string &text, size_t from, const std::vector<int> &numbers, size_t &end) {
  // If no digit follows, end stays at from. The caller then copies nothing extra, and the empty
  // substring is returned.
  end = from;
  long long value = 0;
  // At most 10 digits are read, so value stays below 10^10 and cannot overflow a long long. An
  // 11th digit is left in the text after end.
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - from < 10)
    value = value * 10 + (text[end++] - '0');
  // A number that is too large for the table is kept as written. For example, digits "12" with a
  // table of 5 entries return "12".
  if (end == from || value >= static_cast<long long>(numbers.size())) return text.substr(from, end - from);
  return appendInt(std::string(), numbers[static_cast<size_t>(value)]);
}

}  // namespace

bool resolveXlsxSheetNumbers(const std::string &path, const std::vector<int> &fontNumbers,
                             const std::vector<int> &stringNumbers) {
  std::string text;
  {
    // A part that cannot be read back is a part of the workbook that is not written.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      platform::noteWriteFailure(path, errno != 0 ? errno : EIO);
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file while reading it whole is not an error. Only badbit, a real
    // read failure, counts.
    if (in.bad()) {
      platform::noteWriteFailure(path, errno != 0 ? errno : EIO);
      return false;
    }
  }
  static const std::string kCell = "<c r=\"", kStyle = " s=\"", kShared = " t=\"s\">", kValue = "<v>";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  // Each pass copies the text before the next "<c r=\"" unchanged, then rewrites that cell's start
  // tag and, for a shared string, its value.
  for (size_t cell; (cell = text.find(kCell, i)) != std::string::npos;) {
    const size_t tagEnd = text.find('>', cell);
    if (tagEnd == std::string::npos) break;
    out.append(text, i, cell - i);
    i = cell;
    // The search for s=" is limited to this start tag, so an s attribute of a later element is
    // never taken for this cell.
    const size_t style = std::string_view(text).substr(cell, tagEnd - cell).find(kStyle);
    if (style != std::string_view::npos) {
      const size_t digits = cell + style + kStyle.size();
      out.append(text, i, digits - i);
      // Worked example: in <c r="B2" s="3" t="s"> with fontNumbers[3] = 7, the text up to s=" is
      // copied, then "7" replaces "3". i moves past the old digits so that the rest of the tag
      // follows.
      out += renumber(text, digits, fontNumbers, i);
    }
    out.append(text, i, tagEnd + 1 - i);
    i = tagEnd + 1;
    // A cell counts as a shared string only when its start tag ends exactly in ` t="s">`, so t
    // must be the last attribute. The length check keeps the comparison inside this tag.
    const bool shared = i - cell >= kShared.size() && text.compare(i - kShared.size(), kShared.size(), kShared) == 0;
    // The value is renumbered only when <v> directly follows the tag. For example, <v>5</v> with
    // stringNumbers[5] = 0 becomes <v>0</v>.
    if (shared && text.compare(i, kValue.size(), kValue) == 0) {
      out += kValue;
      out += renumber(text, i + kValue.size(), stringNumbers, i);
    }
  }
  out.append(text, i, std::string::npos);
  // The rebuilt text replaces the whole file, so an error while writing it leaves the worksheet in
  // whatever state the failed write left.
  return writeXlsxPartFile(path, out);
}

void writeXlsxContentTypes(const std::string &path, int sheetCount) {
  std::string s = kXmlDecl;
  s += "\n<Types xmlns=";
  s += kContentTypesNs;
  s += ">\n";
  s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\" "
       "PartName=\"/xl/theme/theme1.xml\"/>\n";
  s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\" "
       "PartName=\"/xl/styles.xml\"/>\n";
  s += "<Default ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" Extension=\"rels\"/>\n";
  s += "<Default ContentType=\"application/xml\" Extension=\"xml\"/>\n";
  s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"\n\t "
       "PartName=\"/xl/workbook.xml\"/>\n";
  s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\" "
       "PartName=\"/docProps/app.xml\"/>\n";
  // There is one Override per sheet, sheet1.xml to sheet<N>.xml, matching the targets that
  // writeXlsxWorkbookRels gives rId1 to rId<N>. With sheetCount 0 or less, no sheet is listed.
  for (int n = 1; n <= sheetCount; ++n) {
    s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"\n\t "
         "PartName=\"/xl/worksheets/sheet";
    s = appendInt(s, n);
    s += ".xml\"/>\n";
  }
  s += "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"\n\t "
       "PartName=\"/xl/sharedStrings.xml\"/>\n";
  s += "<Override ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"\n\t "
       "PartName=\"/docProps/core.xml\"/>\n";
  s += "</Types>";
  writeXlsxPartFile(path, reencodeMultibyte(s));
}

void writeXlsxWorkbook(const std::string &path, int sheetCount) {
  std::string s = kXmlDecl;
  s += "\t\t\t\t\t<workbook xmlns=";
  s += kMainNs;
  s += " \t\t\t\t\txmlns:r=";
  s += kDocRelsNs;
  s += ">";
  s += "\t\t\t\t\t<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
       "\t\t\t\t\t<workbookPr filterPrivacy=\"1\" defaultThemeVersion=\"124226\"/><bookViews>"
       "\t\t\t\t\t<workbookView xWindow=\"0\" yWindow=\"90\" windowWidth=\"19200\" windowHeight=\"11640\"/>"
       "</bookViews>";
  s += "<sheets>";
  // Sheet n gets the name "Sheet<n>", sheetId n and r:id rId<n>. That id must resolve in the
  // workbook relationships to worksheets/sheet<n>.xml.
  for (int n = 1; n <= sheetCount; ++n) {
    s = appendInt(s + "<sheet name=\"Sheet", n);
    s = appendInt(s + "\" sheetId=\"", n);
    s = appendInt(s + "\" r:id=\"rId", n);
    s += "\"/>";
  }
  s += "</sheets><calcPr calcId=\"124519\"/></workbook>";
  writeXlsxPartFile(path, reencodeMultibyte(s));
}

void writeXlsxPackageRels(const std::string &path) {
  std::string s = kXmlDecl;
  s += "<Relationships xmlns=";
  s += kPackageRelsNs;
  s += ">";
  // The package-level ids rId1 to rId3 are separate from the workbook's own ids. rId1 points at
  // the workbook, the start of the package.
  s += "<Relationship Id=\"rId3\" Type=" + docRelType("extended-properties") +
       " \t\t\t\tTarget=\"docProps/app.xml\"/>";
  s += "<Relationship Id=\"rId2\" Type=" + std::string(kCoreRelType) + " \t\t\t\tTarget=\"docProps/core.xml\"/>";
  s += "<Relationship Id=\"rId1\" Type=" + docRelType("officeDocument") +
       " \t\t\t\tTarget=\"xl/workbook.xml\"/></Relationships>";
  writeXlsxPartFile(path, reencodeMultibyte(s));
}

void writeXlsxWorkbookRels(const std::string &path, int sheetCount) {
  std::ostringstream out;
  out << kXmlDecl << "<Relationships xmlns=" << kPackageRelsNs << ">";
  for (int n = 1; n <= sheetCount; ++n) {
    out << "<Relationship Id=\"rId" << n << "\"\nType=" << docRelType("worksheet")
        << " Target=\"worksheets/sheet" << n << ".xml\"/>";
  }
  // The theme, styles and shared strings follow the last sheet id. For example, 3 sheets put the
  // theme at rId4, styles at rId5 and shared strings at rId6. With no sheets they start at rId1,
  // so no id is used twice.
  const int k = sheetCount > 0 ? sheetCount + 1 : 1;
  out << "<Relationship Id=\"rId" << k << "\" Type=" << docRelType("theme") << " Target=\"theme/theme1.xml\"/>";
  out << "<Relationship Id=\"rId" << k + 1 << "\" Type=" << docRelType("styles") << " Target=\"styles.xml\"/>";
  out << "<Relationship Id=\"rId" << k + 2 << "\" Type=" << docRelType("sharedStrings")
      << " Target=\"sharedStrings.xml\"/>";
  out << "</Relationships>";
  writeXlsxPartFile(path, out.str());
}

void writeXlsxAppProps(const std::string &path, int sheetCount) {
  std::string s = kXmlDecl;
  s += "<Properties xmlns=";
  s += kExtendedNs;
  s += " xmlns:vt=";
  s += kVtNs;
  s += ">";
  s += "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
       "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>"
       "\xE5\xB7\xA5\xE4\xBD\x9C\xE8\xA1\xA8" // 工作表
       "</vt:lpstr></vt:variant>";
  s = appendInt(s + "<vt:variant><vt:i4>", sheetCount);
  s += "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts>";
  s = appendInt(s + "<vt:vector size=\"", sheetCount);
  s += "\" baseType=\"lpstr\">";
  for (int n = 1; n <= sheetCount; ++n) s = appendInt(s + "<vt:lpstr>Sheet", n) + "</vt:lpstr>";
  s += "</vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
       "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>";
  writeXlsxPartFile(path, s);
}

// The flag only remembers that blanks were seen, and the space is written before the next
// non-blank character. This drops leading blanks, because out is still empty, and trailing ones,
// because no character follows. For example, "  a \t b  " becomes "a b".
std::string collapseBlanks(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string escapeXmlCellText(const std::string &text) {
  std::string allowed;
  allowed.reserve(text.size());
  // Forbidden control bytes are removed before blanks are collapsed, so blanks on both sides of a
  // removed byte merge into one space.
  for (char ch : text)
    if (!forbiddenByte(static_cast<unsigned char>(ch))) allowed += ch;
  std::string out;
  out.reserve(allowed.size());
  for (char ch : collapseBlanks(allowed)) {
    // Quotes are left as they are because this text is element content. Attribute values go
    // through xlsxAttributeText instead.
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += ch; break;
    }
  }
  return out;
}

std::string xlsxAttributeText(const std::string &text) {
  std::string out;
  // The text is decoded to wide characters so that the two-byte-wide forbidden values U+FFFE and
  // U+FFFF can be seen. Each kept character is encoded back to UTF-8 on its own.
  for (wchar_t c : Utf8ToWide(text)) {
    if (forbiddenInXml(c)) continue;
    switch (c) {
      case L'&': out += "&amp;"; break;
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      case L'"': out += "&quot;"; break;
      default: AppendUtf8(out, static_cast<unsigned>(c)); break;
    }
  }
  return out;
}

std::string wideToXmlText(const std::wstring &wideText) {
  std::wstring kept;
  kept.reserve(wideText.size());
  for (wchar_t c : wideText) {
    // A zero character ends the text, as in a fixed buffer terminated by zero. Anything after it
    // is ignored.
    if (c == 0) break;
    if (!forbiddenInXml(c)) kept += c;
  }
  // Control characters are already gone here, so escapeXmlCellText only collapses blanks and
  // escapes &, < and >.
  return escapeXmlCellText(WideToUtf8(kept));
}

std::string reencodeMultibyte(const std::string &text) {
  // find returns npos when the text has no zero byte, so substr then keeps the whole text.
  const std::string head = text.substr(0, text.find('\0'));
  return WideToUtf8(Utf8ToWide(head));
}

std::string columnLetter(int column) {
  if (column < 1 || column > 26) return std::string();
  return std::string(1, static_cast<char>('A' + column - 1));
}

// The columns count in base 26 with no zero digit; subtracting 1 before each step makes Z follow
// Y. For example, 28 gives r = 1 ('B') and then column 1, r = 0 ('A'), so "AB". 26 gives "Z", and
// 702 gives "ZZ".
std::string columnName(int column) {
  std::string name;
  while (column >= 1) {
    const int r = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + r));
    column = (column - 1) / 26;
  }
  return name;
}

int cellRefRow(const std::string &reference) {
  int last = 0;
  bool inNumber = false;
  long long value = 0;
  for (char c : reference) {
    if (c >= '0' && c <= '9') {
      // Each new run of digits starts again from 0, so only the last run is returned. For example,
      // "AB12" gives 12 and "A1B23" gives 23.
      if (!inNumber) value = 0;
      inNumber = true;
      // Once value passes INT_MAX it stops growing. Because value is at most INT_MAX before each
      // multiply, value*10+9 always fits a long long, and the result is clamped to INT_MAX.
      if (value <= INT_MAX) value = value * 10 + (c - '0');
      last = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    } else {
      inNumber = false;
    }
  }
  return last;
}

std::string cellRef(int column, int row) { return appendInt(columnName(column), row); }

// The right-to-left block begins after the fontCount + 1 formats of the first pass. For example,
// with 3 fonts, formats 0 to 3 read left to right and 4 to 7 right to left, so style 2 maps to 3 +
// 1 + 2 = 6.
int xlsxRightToLeftStyle(int style, int fontCount) { return fontCount + 1 + style; }

std::string xlsxStylesAfterFonts(int fontCount, bool rightToLeft) {
  std::string s =
      "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
      "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"><alignment vertical=\"center\"/></xf></cellStyleXfs>";
  // Each pass of the loop below writes 1 + fontCount formats, so the count is doubled only when
  // the second, right-to-left pass runs.
  s = appendInt(s + "<cellXfs count=\"", (fontCount + 1) * (rightToLeft ? 2 : 1)) + "\">";
  for (const char *order : {"", " readingOrder=\"2\""}) {
    s += std::string("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment vertical=\"center\"") +
         order + "/></xf>";
    // Format n, from 1 to fontCount, uses fontId n + 1. Format 0 uses fontId 0, which lines up
    // with the provisional style numbers resolved later.
    for (int fontId = 2; fontId <= fontCount + 1; ++fontId) {
      s = appendInt(s + "<xf numFmtId=\"0\" fontId=\"", fontId);
      s += std::string("\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"><alignment vertical=\"center\"") + order +
           "/></xf>";
    }
    // Without rightToLeft, the loop stops after the plain pass, so the readingOrder="2" formats
    // are never written.
    if (!rightToLeft) break;
  }
  s += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"\xE5\xB8\xB8\xE8\xA7\x84\" xfId=\"0\" builtinId=\"0\"/>"
       "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
       "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
  return s;
}

bool tableBlockReadsRightToLeft(const OfficeTableBlock &block) {
  return isRightToLeftLine(std::vector<const ZQPdfText *>(block.texts.begin(), block.texts.end()));
}

std::string tableBlockText(const OfficeTableBlock &block) {
  std::vector<const ZQPdfText *> texts;
  // Null entries are left out before sorting, so the comparator and the joining loop never
  // dereference null.
  for (const ZQPdfText *t : block.texts)
    if (t) texts.push_back(t);
  // stable_sort keeps texts that compare equal in their block order.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
  const bool rightToLeft = tableBlockReadsRightToLeft(block);
  std::map<const ZQPdfText *, std::string> written;
  if (rightToLeft) {
    // Each line from its right end.
    std::vector<const ZQPdfText *> ordered;
    for (size_t from = 0; from < texts.size();) {
      size_t to = from + 1;
      while (to < texts.size() && std::fabs(texts[to]->baseline - texts[to - 1]->baseline) < 3) ++to;
      const std::vector<const ZQPdfText *> line(texts.begin() + static_cast<long>(from), texts.begin() + static_cast<long>(to));
      // rightToLeftTexts gives one string per text of the line, by index. rightToLeftOrder gives
      // the indices in reading order, so both are matched through line[k].
      const std::vector<std::wstring> lineTexts = rightToLeftTexts(line);
      for (size_t k = 0; k < line.size(); ++k) written[line[k]] = WideToUtf8(lineTexts[k]);
      for (size_t k : rightToLeftOrder(line)) ordered.push_back(line[k]);
      from = to;
    }
    texts = std::move(ordered);
  }
  std::string joined;
  const ZQPdfText *previous = nullptr;
  for (const ZQPdfText *t : texts) {
    // Line membership is tested again on the reordered sequence, against the text just written.
    const bool sameLine = previous && std::fabs(t->baseline - previous->baseline) < 3;
    // Read right to left, the text before stands on the right.
    const bool continues = sameLine && (rightToLeft && previous->xMin > t->xMin ? textContinues(*t, *previous)
                                                                                : textContinues(*previous, *t));
    if (previous && !continues) joined += ' ';
    // The written map is filled only in the right-to-left case, and texts read left to right use
    // their own text.
    joined += rightToLeft ? written[t] : t->text;
    previous = t;
  }
  // The spaces added between texts may double with blanks inside the texts, and collapseBlanks
  // merges them and trims the ends.
  return collapseBlanks(joined);
}
