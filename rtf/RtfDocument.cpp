/*
 * RtfDocument keeps text blocks, pictures, shapes, tables and text frames in one vector per kind,
 * and elementOrder records each addition as a 1-based position within its kind plus its kind, so
 * output follows the order of addition across kinds. emitRtf passes the header, then each
 * element's RTF, then the closing brace, to a callback that can stop the output by returning
 * false. toRtf gathers the pieces into a string, and writeToFile streams them to a file.
 * clearElements releases the elements but leaves the font list, colour table and page settings, so
 * the header can still be written afterwards.
 */
#include "RtfDocument.h"

#include <cerrno>
#include <cstdio>

namespace {

// Put into the header unchanged, right after the colour table.
const char kStyleSheet[] =
    "{\\stylesheet{\\qj \\li0\\ri0\\nowidctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0"
    "\\lin0\\itap0 \\fs21\\lang1033\\langfe2052\\kerning2\\loch\\f0\\hich\\af0\\dbch\\af13"
    "\\cgrid\\langnp1033\\langfenp2052 \\snext0 Normal;}{\\*\\cs10 \\additive \\ssemihidden "
    "Default Paragraph Font;}{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108"
    "\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3\\tscellwidthfts0\\tsvertalt\\tsbrdrt"
    "\\tsbrdrl\\tsbrdrb\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr\\tsbrdrh\\tsbrdrv \\ql \\li0\\ri0"
    "\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs20\\lang1024"
    "\\langfe1024\\loch\\f0\\hich\\af0\\dbch\\af13\\cgrid\\langnp1024\\langfenp1024 \\snext11 "
    "\\ssemihidden Normal Table;}}{\\*\\latentstyles\\lsdstimax156\\lsdlockeddef0}"
    "{\\*\\rsidtbl \\rsid1253251\\rsid4549699\\rsid7946024\\rsid9982639\\rsid13385291}";

// Appended unchanged as the last piece of the header, after the page settings.
const char kCompatibility[] =
    "\\pgbrdrhead\\pgbrdrfoot\\pgbrdrsnap\\splytwnine\\ftnlytwnine\\htmautsp\\useltbaln"
    "\\alntblind\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell"
    "\\allowfieldendsel\\wrppunct\\asianbrkrule\\rsidroot10699452\\newtblstyruls"
    "\\nogrowautofit ";

// A font name as font-table text: escaped like run text, and ";" (which
// would end the name for a reader) as a hex character.
std::string fontTableName(const std::string &name) {
  std::string out;
  // The scan runs over the already escaped text, so any ';' that escaping leaves becomes the hex
  // form: "A;B" gives "A\'3bB" when escaping leaves those characters alone.
  for (char c : escapeRtfUtf8(name)) {
    if (c == ';')
      out += "\\'3b";
    else
      out += c;
  }
  return out;
}

// A positive cm value is scaled and truncated toward zero; zero, negative or NaN values write 0.
void appendMargin(std::string &out, const char *word, float cm) {
  out += word;
  if (cm > 0)
    out += std::to_string(truncateToInt(static_cast<double>(cm) * 567.8233438485804));
  else
    out += '0';
}

}  // namespace

// Returns the new count, which is both the 1-based position stored in elementOrder and the block's
// index plus one.
int RtfDocument::addTextBlock() {
  textBlocks.push_back(std::make_unique<RtfTextBlock>());
  int count = static_cast<int>(textBlocks.size());
  elementOrder.emplace_back(count, TextBlockType);
  return count;
}

// Null when no block was added or after clearElements.
RtfTextBlock *RtfDocument::lastTextBlock() {
  return textBlocks.empty() ? nullptr : textBlocks.back().get();
}

int RtfDocument::addPicture(const std::string &pngPath, double x, double y, double width,
                            double height) {
  pictures.push_back(std::make_unique<RtfPicture>(pngPath, x, y, width, height));
  int count = static_cast<int>(pictures.size());
  elementOrder.emplace_back(count, PictureType);
  return count;
}

int RtfDocument::addShape() {
  shapes.push_back(std::make_unique<RtfShape>());
  int count = static_cast<int>(shapes.size());
  elementOrder.emplace_back(count, ShapeType);
  return count;
}

RtfShape *RtfDocument::lastShape() { return shapes.empty() ? nullptr : shapes.back().get(); }

int RtfDocument::addTable(int left, int top, int right, int bottom) {
  tables.push_back(std::make_unique<RtfTable>(left, top, right, bottom));
  int count = static_cast<int>(tables.size());
  elementOrder.emplace_back(count, TableType);
  return count;
}

RtfTable *RtfDocument::lastTable() { return tables.empty() ? nullptr : tables.back().get(); }

int RtfDocument::addTextFrame(double left, double top, double width, double height,
                              std::unique_ptr<RtfParagraph> paragraph) {
  textFrames.push_back(
      std::make_unique<RtfTextFrame>(left, top, width, height, std::move(paragraph)));
  int count = static_cast<int>(textFrames.size());
  elementOrder.emplace_back(count, TextFrameType);
  return count;
}

// Splits on ';' and drops empty pieces: "A;;B;" gives {"A","B"}, and "" gives an empty list. The
// <= test lets a last piece with no trailing ';' be taken.
void RtfDocument::setFontList(const std::string &list) {
  fontList.clear();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) fontList.push_back(list.substr(start, end - start));
    start = end + 1;
  }
}

void RtfDocument::setFontNames(const std::vector<std::string> &names) { fontList = names; }

// The position k in fontList becomes the \f number, so the list's order fixes the font numbers the
// elements use. colorTable is inserted verbatim.
std::string RtfDocument::headerRtf() const {
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
  for (size_t k = 0; k < fontList.size(); ++k) {
    out += "{\\f";
    out += std::to_string(k);
    out += ' ';
    out += fontTableName(fontList[k]);
    out += '}';
  }
  out += "}{\\colortbl";
  out += colorTable;
  out += '}';
  out += kStyleSheet;
  out += "{\\*\\generator Msftedit 5.41.21.2500;}";

  out += "\\paperw";
  // A positive width is scaled and truncated: 21 gives 21 * 567 = 11907. Otherwise the fixed
  // default is written.
  out += paperWidth > 0 ? std::to_string(truncateToInt(paperWidth * 567.0f)) : "11906";
  out += "\\paperh";
  out += paperHeight > 0 ? std::to_string(truncateToInt(paperHeight * 567.0f)) : "16838";
  appendMargin(out, "\\margl", marginLeft);
  appendMargin(out, "\\margr", marginRight);
  appendMargin(out, "\\margt", marginTop);
  appendMargin(out, "\\margb", marginBottom);
  out += "\\gutter0\\deftab420";
  out += "\\ftnbj\\aenddoc\\hyphcaps0\\formshade\\horzsect\\viewkind1\\viewscale100";
  out += kCompatibility;
  return out;
}

bool RtfDocument::emitElements(const std::function<bool(const std::string &)> &emit) const {
  std::string out;
  for (const auto &entry : elementOrder) {
    // Position 0 wraps this index to the largest size_t, so each case tests entry.first >= 1
    // before using it.
    const size_t index = static_cast<size_t>(entry.first) - 1;
    switch (entry.second) {
    case TextBlockType:
      if (entry.first >= 1 && index < textBlocks.size()) out = textBlocks[index]->toRtf();
      break;
    case PictureType:
      if (entry.first >= 1 && index < pictures.size()) out = pictures[index]->toRtf();
      break;
    case ShapeType:
      if (entry.first >= 1 && index < shapes.size()) out = shapes[index]->toRtf();
      break;
    case TableType:
      if (entry.first >= 1 && index < tables.size()) out = tables[index]->toRtf();
      break;
    case TextFrameType:
      if (entry.first >= 1 && index < textFrames.size()) out = textFrames[index]->toRtf();
      break;
    // An unknown kind is skipped without a call to emit.
    default:
      continue;
    }
    // An out-of-range entry leaves out empty, and emit is still called with an empty string. The
    // first false from emit stops the loop and drops the remaining elements.
    if (!emit(out)) return false;
    out.clear();
  }
  return true;
}

void RtfDocument::clearElements() {
  // Swapping with empty vectors frees the capacity as well as the elements.
  std::vector<std::unique_ptr<RtfTextBlock>>().swap(textBlocks);
  std::vector<std::unique_ptr<RtfPicture>>().swap(pictures);
  std::vector<std::unique_ptr<RtfTable>>().swap(tables);
  std::vector<std::unique_ptr<RtfShape>>().swap(shapes);
  std::vector<std::unique_ptr<RtfTextFrame>>().swap(textFrames);
  std::vector<std::pair<int, int>>().swap(elementOrder);
}

bool RtfDocument::emitRtf(const std::function<bool(const std::string &)> &emit) const {
  // Short-circuits: the closing brace is sent only when the header and every element were
  // accepted.
  return emit(headerRtf()) && emitElements(emit) && emit("}");
}

std::string RtfDocument::toRtf() const {
  std::string text;
  // The collector always returns true, so the result is not checked.
  emitRtf([&text](const std::string &piece) {
    text += piece;
    return true;
  });
  return text;
}

bool RtfDocument::writeToFile(const std::string &path) const {
  // "w+" truncates an existing file.
  FILE *file = std::fopen(path.c_str(), "w+");
  if (!file) return false;
  bool ok = emitRtf([file](const std::string &piece) {
    return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  });
  // fflush and fclose are evaluated before ok, so they run even after a failed write. The result
  // is false if any write, the flush or the close failed.
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}
