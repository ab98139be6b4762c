// Word writer: a run of text, or a line of runs, placed at a fixed position on the page.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "RtfText.h"

class RtfTextFrame {
public:
  // A null paragraph is replaced by an empty run, so the frame always has one.
  RtfTextFrame(double left, double top, double width, double height,
               std::unique_ptr<RtfParagraph> paragraph);

  double left;   // cm from the page's left edge
  double top;    // cm from the page's top edge
  double width;  // cm
  double height; // cm
  std::unique_ptr<RtfParagraph> paragraph;
  // Runs that follow the first on its line (a line of several words).
  std::vector<std::unique_ptr<RtfParagraph>> moreRuns;
  // Direction of the text in the box (the drawing format's text flow): 0 across,
  // 2 bottom to top, 3 top to bottom.
  int textFlow = 0;

  std::string toRtf() const;
};
