// Word writer: the in-memory RTF document and its file writer.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RtfFrame.h"
#include "RtfPicture.h"
#include "RtfShape.h"
#include "RtfTable.h"
#include "RtfText.h"

class RtfDocument {
public:
  // Element type codes of elementOrder.
  enum { TextBlockType = 1, PictureType = 2, ShapeType = 3, TableType = 4, TextFrameType = 5 };

  std::vector<std::unique_ptr<RtfTextBlock>> textBlocks;
  std::vector<std::unique_ptr<RtfPicture>> pictures;
  std::vector<std::unique_ptr<RtfTable>> tables;
  std::vector<std::unique_ptr<RtfShape>> shapes;
  // (1-based index in the list of its type, type code), in the order added.
  std::vector<std::pair<int, int>> elementOrder;
  std::vector<std::unique_ptr<RtfTextFrame>> textFrames;
  // Font names (UTF-8); the n-th name is font number n.
  std::vector<std::string> fontList;
  std::string colorTable; // body of \colortbl, written unchanged
  float paperWidth = 0;   // cm; 0 or less: A4
  float paperHeight = 0;
  float marginLeft = 0;   // cm
  float marginRight = 0;
  float marginTop = 0;
  float marginBottom = 0;
  int gutter = 0;
  std::string caption;
  int defaultTab = 0;
  int verticalSections = 0;

  // Each adder returns the count of its type after the call.
  int addTextBlock();
  RtfTextBlock *lastTextBlock();
  int addPicture(const std::string &pngPath, double x, double y, double width, double height);
  int addShape();
  RtfShape *lastShape();
  int addTable(int left, int top, int right, int bottom);
  RtfTable *lastTable();
  // The frame owns the paragraph.
  int addTextFrame(double left, double top, double width, double height,
                   std::unique_ptr<RtfParagraph> paragraph);

  // Names separated by ";" (empty names skipped). A name that itself holds a
  // ";" must be given through setFontNames.
  void setFontList(const std::string &list);
  // One entry per font number, kept as given.
  void setFontNames(const std::vector<std::string> &names);
  void setColorTable(const std::string &body) { colorTable = body; }
  void setPaperWidth(float cm) { paperWidth = cm; }
  void setPaperHeight(float cm) { paperHeight = cm; }
  void setMarginLeft(float cm) { marginLeft = cm; }
  void setMarginRight(float cm) { marginRight = cm; }
  void setMarginTop(float cm) { marginTop = cm; }
  void setMarginBottom(float cm) { marginBottom = cm; }

  // The file's opening: font and colour tables, style sheet and page set-up.
  std::string headerRtf() const;
  // Hands the RTF text of each element to out in the order added; stops when out returns false.
  bool emitElements(const std::function<bool(const std::string &)> &out) const;
  // Drops every element and frees their storage; tables and page set-up stay.
  void clearElements();
  // The whole file's RTF text.
  std::string toRtf() const;
  // Writes the file element by element (the whole text is never held at once); false when
  // it cannot be created, written or closed.
  bool writeToFile(const std::string &path) const;

private:
  // Hands the file's RTF text to out in pieces, in order; stops when out returns false.
  bool emitRtf(const std::function<bool(const std::string &)> &out) const;
};
