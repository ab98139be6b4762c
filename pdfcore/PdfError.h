// Error reporting of the interpretation layer, and the set-up of the PDF library.
#pragma once

namespace pdfcore {

// The quiet switch: read on any thread, also while no settings object exists.
void setErrQuiet(bool quiet);
bool errQuiet();

// Reports a problem on standard error as "Error (pos): message" or, with pos < 0,
// "Error: message"; printf-style format. Nothing is printed while quiet.
void error(long long pos, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Creates poppler's process-wide settings once and routes poppler's own reports
// through the format above. Safe to call from any thread, any number of times.
void initPdfLibrary();

}  // namespace pdfcore
