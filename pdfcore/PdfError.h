// Error reporting of the interpretation layer, and the set-up of the PDF library.
#pragma once

namespace pdfcore {

// Reports are silenced while either switch is on; both are read on any thread.
// setErrQuiet: the process's own switch (tools and tests that want no reports).
// setSettingsQuiet: the published settings object's errQuiet, set only by publishing it
// or changing the published object (off while no object is published).
void setErrQuiet(bool quiet);
void setSettingsQuiet(bool quiet);
bool errQuiet();

// Reports a problem on standard error as "Error (pos): message" or, with pos < 0,
// "Error: message"; printf-style format. Nothing is printed while quiet.
void error(long long pos, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Creates poppler's process-wide settings once and routes poppler's own reports
// through the format above. Safe to call from any thread, any number of times.
void initPdfLibrary();

}  // namespace pdfcore
