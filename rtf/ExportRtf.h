// Word writer: the page model written as one RTF document.
#pragma once
#include <functional>
#include <memory>
#include <string>

class RtfDocument;
class ZQPdf;

// Fills an empty document from the model: font and colour tables, then every
// page after the column analysis of all pages (which changes the model).
void buildRtfDocument(ZQPdf *model, RtfDocument &doc);

// Writes the model to model->outputPath as one RTF document, page by page:
// each page's columns are analysed, its part of the document is built and
// written, and the page's contents are released (its size stays). Returns 0
// when the file was written, -1 when it could not be (or model is null).
int exportRtf(ZQPdf *model);

// Writes the model's Word document while the pages are still being read: each page's
// part goes to a body file as soon as writeNewPages sees the page (its columns
// analysed, as exportRtf does), and the page's contents are released. The font and
// colour numbers, known only once every page has been read, are put in when finish
// writes model->outputPath: the output is the file exportRtf would write.
class RtfPageWriter {
public:
  // bodyPath: a file of the conversion's work folder, removed with the writer.
  RtfPageWriter(ZQPdf *model, const std::string &bodyPath);
  ~RtfPageWriter();
  RtfPageWriter(const RtfPageWriter &) = delete;
  RtfPageWriter &operator=(const RtfPageWriter &) = delete;

  // Writes the model's pages not written yet; false once anything could not be
  // written, or when the body file could not be made (the pages then stay whole).
  bool writeNewPages();
  // Writes the pages left and the document; 0 when it was written, -1 otherwise.
  // Without a body file the whole model is written as exportRtf does. stop, when given,
  // is asked between pieces of the document: true ends the writing (-1, and no write
  // failure is noted).
  int finish(const std::function<bool()> &stop = nullptr);

private:
  struct State;
  std::unique_ptr<State> state_;
};
