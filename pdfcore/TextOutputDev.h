// The output device of the text pass: lays out the characters of every page
// into the device's page model and writes the plain-text file.
//
// Use (one device per PDF file, conversion thread only):
//   TextOutputDev dev(path, 1, 0, 0);      // creates or empties the file at once
//   if (!dev.isOk()) ...                   // the file could not be opened
//   doc.displayPage(&dev, n, 72, 72, ...); // startPage, updateFont, drawChar ..., endPage
//   dev.pageModel                          // pages, texts and words so far
//   dev.closeFile()                        // false when the text did not all reach the disk
// The file is closed when the device is destroyed, if closeFile was not called.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdfcore/OutputDev.h"
#include "pdfcore/TextLayout.h"

namespace pdfcore {

class TextOutputDev : public OutputDev {
public:
  // fileName "-" writes to standard output; null or empty gives no text file
  // (the page model is filled all the same). append opens an existing file for
  // appending, else it is created or emptied.
  TextOutputDev(const char *fileName, int physicalLayout, int rawOrder, int append);
  ~TextOutputDev() override;

  // False when the text file could not be opened; convert no page then.
  bool isOk() const { return ok; }
  // errno of the first write to the text file that fell short (nothing is written
  // after it), of the failed open, or of closeFile; 0 while all went well.
  int writeError() const { return writeError_ ? writeError_ : outputStream ? outputStream->error : 0; }
  // Flushes the text file to the disk and closes it; false (see writeError) when
  // any of its text could not be written. Later pages write nothing.
  bool closeFile();
  // Where the writers put their document (stored in the page model).
  void setOutputPath(const std::string &path);

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return false; }
  bool needNonText() override { return true; }
  bool needGraphics() override { return false; }

  // Appends a page of the state's size to the page model and starts its layout.
  void startPage(int pageNum, GfxGraphicsState *state) override;
  // Lays the page out, fills the page-model page and writes its text.
  void endPage() override;
  void updateFont(GfxGraphicsState *state) override;
  void beginString(GfxGraphicsState *state, const GooString *s) override {}
  void endString(GfxGraphicsState *state) override {}
  // One character: origin (x, y) and advance (dx, dy) in user space, the
  // advance including character and word spacing.
  void drawChar(GfxGraphicsState *state, double x, double y, double dx, double dy, double originX,
                double originY, CharCode code, int nBytes, const Unicode *u, int uLen) override;

  // The glyphs of a span with replacement text are not laid out: the text is,
  // spread over the run they cover (nothing for an empty text).
  void beginActualText(GfxGraphicsState *state, const std::vector<Unicode> &text) override;
  void endActualText(GfxGraphicsState *state) override;

  // The layout of the current page (null when the file could not be opened).
  TextLayoutPage *getLayoutPage() { return layoutPage.get(); }

  // For plain-text output (the settings' export format 0) nothing reads the
  // page model's texts, so each page's texts and layout are released once its
  // text is written; the pages themselves (size, links) stay. Set this to keep
  // them anyway.
  bool keepPageTexts = false;

  // Characters one page lays out, far above any real page; past it the rest of the
  // page's text is dropped and reported. Tests lower it.
  static size_t pageCharBudget;
  // Whether the current (last) page's text went past the budget.
  bool pageTextDropped() const { return budgetSpent; }

private:
  bool releasesPageTexts() const;
  // Spends n characters of the page's budget; false (reported once a page) when they
  // do not fit.
  bool spendChars(size_t n);
  TextLayoutState captureState(GfxGraphicsState *state);

  TextOutputFunc outputFunction = nullptr;
  std::unique_ptr<TextOutputStream> outputStream;
  bool needClose = false;
  int writeError_ = 0;
  std::unique_ptr<TextLayoutPage> layoutPage;
  int physicalLayout;
  int rawOrder;
  bool ok = true;
  int pageNumber = 0;
  size_t pageChars = 0;
  bool budgetSpent = false;

  // The current font as the layout sees it; fonts seen on the page stay
  // alive until the page ends, so their addresses remain distinct.
  TextLayoutFontDesc fontDesc;
  std::vector<std::shared_ptr<::GfxFont>> pageFonts;

  // The open replacement-text span: nesting depth, its text, and the run of
  // glyphs drawn in it (state and origin of the first, advance to the end of
  // the last, byte count).
  struct ActualTextSpan {
    int depth = 0;
    std::vector<unsigned int> text;
    bool drawn = false;
    TextLayoutFontDesc font;
    TextLayoutState state;
    double x = 0, y = 0, endX = 0, endY = 0;
    int bytes = 0;
  };
  ActualTextSpan actualText;
  void flushActualText(GfxGraphicsState *state);
};

}  // namespace pdfcore
