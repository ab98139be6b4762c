/*
 * Builds a one-page PDF of justified prose in three columns, each set in Helvetica under its own
 * font resource. Each font's ToUnicode maps code 32 to a different Unicode value. column fills
 * lines greedily from a word cursor that is shared across the columns. The Widths arrays come from
 * the same FontMetrics measure, so the line breaks agree with the drawn widths.
 */
#include "TestSupport.h"

#include <string>
#include <vector>

#include "FontMetrics.h"

namespace testsupport {

namespace {

const char *const kProse[] = {
    "The", "survey", "covered", "a", "sample", "of", "55,000", "U.S.", "housing", "units,", "including", "those",
    "vacant", "at", "the", "time", "of", "the", "visit,", "and", "asked", "each", "household", "about", "its",
    "costs,", "its", "income", "and", "the", "state", "of", "the", "building", "in", "which", "it", "lives."};
// This is the number of entries in kProse, which the word cursor wraps around modulo.
const size_t kProseWords = sizeof kProse / sizeof kProse[0];

// Width of a code at size 1000 in Helvetica, as Arial (the same widths) gives it.
int glyphWidth(char c) {
  double w = 0;
  FontMetrics::measure("Arial", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), w);
  // The width is rounded to the nearest integer so it can be written into a /Widths array.
  return static_cast<int>(w + 0.5);
}

// Lines set from the prose between left and right, each justified by word spacing but the
// last, which keeps minTw; the space code is the only code 32, so Tw widens it whatever it
// maps to.
std::string column(const std::string &font, double size, double left, double right, double top, double leading,
                   size_t lines, size_t &next, double minTw = 0) {
  auto width = [&](const std::string &s) {
    double w = 0;
    for (char c : s) w += glyphWidth(c) * size / 1000;
    return w;
  };
  std::string content;
  for (size_t line = 0; line < lines; ++line) {
    std::string text;
    int spaces = 0;
    for (;;) {
      const std::string word = kProse[next % kProseWords];
      const std::string longer = text.empty() ? word : text + " " + word;
      // A word is refused only when the line already has text, so a word wider than the column
      // still gets a line to itself. The term (spaces+1)*minTw reserves the minimum word spacing
      // for the extra gap.
      if (!text.empty() && width(longer) + (spaces + 1) * minTw > right - left) break;
      spaces += text.empty() ? 0 : 1;
      text = longer;
      ++next;
    }
    // The spare width is shared out over the gaps. For example, a 468-point column holding 440
    // points of text across 4 spaces gives Tw 7. The last line, and any one-word line, keeps minTw
    // instead.
    const double tw = line + 1 == lines || spaces == 0 ? minTw : (right - left - width(text)) / spaces;
    content += "BT /" + font + " " + std::to_string(size) + " Tf " + std::to_string(tw) + " Tw " +
               std::to_string(left) + " " + std::to_string(top - line * leading) + " Td (" + text + ") Tj ET\n";
  }
  return content;
}

std::string toUnicodeOfSpace(const std::string &code) {
  return streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                          "/CMapName /Space-UCS def /CMapType 2 def 1 begincodespacerange <00> <FF> "
                          "endcodespacerange 1 beginbfchar <20> <" + code + "> endbfchar endcmap "
                          "CMapName currentdict /CMap defineresource pop end end");
}

}  // namespace

std::string spaceGlyphPdf() {
  size_t next = 0;
  TestPage page;
  page.content = column("F1", 10, 72, 540, 720, 12.5, 8, next) + column("F2", 9, 72, 296, 600, 11, 14, next) +
                 column("F3", 9, 316, 540, 600, 11, 14, next, 1.5);
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += std::to_string(glyphWidth(static_cast<char>(c))) + " ";
  // Each font sits at object first+2i, and its ToUnicode CMap follows at first+2i+1.
  const int first = firstExtraObject(1);
  std::vector<std::string> objects;
  std::string fonts;
  const char *const codes[] = {"0009", "00A0", "000C"};
  for (int i = 0; i < 3; ++i) {
    const int font = first + 2 * i;
    // The resource names /F1 to /F3 must match the font names that column wrote into the content.
    fonts += "/F" + std::to_string(i + 1) + " " + std::to_string(font) + " 0 R ";
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" +
                      widths + "] /Encoding /WinAnsiEncoding /ToUnicode " + std::to_string(font + 1) + " 0 R >>");
    objects.push_back(toUnicodeOfSpace(codes[i]));
  }
  page.resources = "<< /Font << " + fonts + ">> >>";
  return buildPdf({page}, objects);
}

}  // namespace testsupport
