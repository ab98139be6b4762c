#include "PdfError.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>

namespace pdfcore {

static std::atomic<bool> quietFlag{false};
static std::atomic<bool> settingsQuietFlag{false};

void setErrQuiet(bool quiet) { quietFlag.store(quiet, std::memory_order_relaxed); }
void setSettingsQuiet(bool quiet) { settingsQuietFlag.store(quiet, std::memory_order_relaxed); }
bool errQuiet() {
  return quietFlag.load(std::memory_order_relaxed) || settingsQuietFlag.load(std::memory_order_relaxed);
}

static void writeReport(long long pos, const char *msg) {
  // One fprintf per report, so reports from two threads do not interleave mid-line.
  if (pos >= 0)
    fprintf(stderr, "Error (%lld): %s\n", pos, msg);
  else
    fprintf(stderr, "Error: %s\n", msg);
  fflush(stderr);
}

void error(long long pos, const char *fmt, ...) {
  if (errQuiet()) return;
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    writeReport(pos, buf);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, fmt);
  vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  writeReport(pos, big.c_str());
}

static void popplerReport(ErrorCategory, Goffset pos, const char *msg) {
  if (errQuiet()) return;
  writeReport(static_cast<long long>(pos), msg ? msg : "");
}

void initPdfLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(popplerReport);
  });
}

}  // namespace pdfcore
