// Word writer: the page model written as one RTF document.
#pragma once

class RtfDocument;
class ZQPdf;

// Fills an empty document from the model: font and colour tables, then every
// page after the column analysis of all pages (which changes the model).
void buildRtfDocument(ZQPdf *model, RtfDocument &doc);

// Analyses the columns of every page (this changes the page model), builds
// the RTF document and writes it to model->outputPath. Returns 0 when the
// file was written, -1 when it could not be (or model is null).
int exportRtf(ZQPdf *model);
