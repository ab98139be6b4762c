/*
 * Writes a text frame as an RTF drawing shape: a box with no fill or line, no inner margins,
 * behind the text and placed relative to the page. Its text is the owned paragraph followed by any
 * extra runs. The constructor makes sure a paragraph exists, so toRtf can use it without a check.
 */
#include "RtfFrame.h"

RtfTextFrame::RtfTextFrame(double left, double top, double width, double height,
                           std::unique_ptr<RtfParagraph> paragraph)
    : left(left), top(top), width(width), height(height), paragraph(std::move(paragraph)) {
  // A null argument becomes a default paragraph, so toRtf never dereferences null.
  if (!this->paragraph) this->paragraph = std::make_unique<RtfParagraph>();
}

std::string RtfTextFrame::toRtf() const {
  // Centimetres become twips at 567 per cm; right and bottom are the edge plus the size, e.g. left
  // 2 cm and width 3 cm give shpleft 1134 and shpright 2835.
  int l = truncateToInt(left * 567.0);
  int t = truncateToInt(top * 567.0);
  int r = addClamped(l, truncateToInt(width * 567.0));
  int b = addClamped(t, truncateToInt(height * 567.0));
  std::string out = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(l) + "\\shptop" +
                    std::to_string(t) + "\\shpright" + std::to_string(r) + "\\shpbottom" +
                    std::to_string(b);
  out += "\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\\shpbxpage\\shpbypage\n";
  out += "{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 0}}"
         "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
         "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}"
         "{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}"
         "{\\sp{\\sn fBehindDocument}{\\sv 1}}";
  // Flow 0 writes no property, leaving the reader's default.
  if (textFlow != 0) out += "{\\sp{\\sn txflTextFlow}{\\sv " + std::to_string(textFlow) + "}}";
  out += "{\\shptxt";
  out += paragraph->toRtf();
  for (const auto &run : moreRuns)
    if (run) out += run->toRtf();
  out += "}}}\n";
  return out;
}
