// Converts one PDF through the conversion driver, for timing and memory measurements.
// Usage: bench_convert <format> <source.pdf> <destination> [options]
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExportWord.h"
#include "PageList.h"
#include "TextConvert.h"

namespace {

// A printf format whose one %s takes the program name; usage() prints it after the reason for the
// failure, if there is one.
const char kUsage[] =
    "usage: %s <format> <source.pdf> <destination> [options]\n"
    "  format: 0 text, 1 word, 2 excel, 3 powerpoint, 4 html, 5 image (or the name)\n"
    "options:\n"
    "  --pages LIST            pages to convert, e.g. 2-4,7 (default: all); every page\n"
    "                          named must be in the file\n"
    "  --owner-password PW     owner password (at most 32 bytes)\n"
    "  --user-password PW      user password (at most 32 bytes)\n"
    "  --excel table|page      one worksheet per table (default) or per page\n"
    "  --dpi N                 page-image resolution, 1-2400 (default 72)\n"
    "  --image jpeg|tiff|png   page-image type (default jpeg)\n"
    "  --cancel-after S        press Cancel S seconds after the conversion starts (a decimal\n"
    "                          number); prints how long the conversion took to end after it\n"
    "Nothing that exists is replaced: when the destination (for html and image the folder\n"
    "title_html or title_image beside it) is taken, \"(n)\" is added to its name.\n";

// Converts to wide characters first, so the limit counts converted characters, not UTF-8 bytes.
// With a capacity of 1024, at most 1023 fit beside the terminating null. When the text is too
// long, the field is left untouched.
bool setField(wchar_t *field, size_t capacity, const std::string &utf8) {
  std::wstring w = Utf8ToWide(utf8);
  if (w.size() >= capacity) return false;
  for (size_t i = 0; i < w.size(); ++i) field[i] = w[i];
  field[w.size()] = L'\0';
  return true;
}

// The value must be at least one byte shorter than the field, because the copy includes its
// terminating null.
bool setPassword(char *field, size_t capacity, const std::string &value) {
  if (value.size() >= capacity) return false;
  std::memcpy(field, value.c_str(), value.size() + 1);
  return true;
}

// A whole decimal number in [low, high].
bool parseInt(const std::string &text, int low, int high, int *out) {
  // Capping the length at nine digits keeps atoi within int: 999999999 is below 2^31-1. Signs and
  // spaces are rejected, and leading zeros pass, so "007" reads as 7.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int v = std::atoi(text.c_str());
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// A name yields its position in names, which is stored directly as the format code. The list must
// therefore stay in the order of the numeric codes that kUsage gives.
bool parseFormat(const std::string &text, int *out) {
  static const char *const names[] = {"text", "word", "excel", "powerpoint", "html", "image"};
  for (int i = 0; i < 6; ++i)
    if (text == names[i]) {
      *out = i;
      return true;
    }
  return parseInt(text, kFormatText, kFormatImage, out);
}

// Stores the position of the matching name. On no match, out keeps whatever it held before.
bool parseChoice(const std::string &text, const char *const *names, int count, int *out) {
  for (int i = 0; i < count; ++i)
    if (text == names[i]) {
      *out = i;
      return true;
    }
  return false;
}

// Cancels once its seconds have passed since start().
class CancellingHost : public ExportWordHost {
public:
  // start() must come before the driver polls, since sinceCancel() measures from start_.
  explicit CancellingHost(double seconds) : seconds_(seconds) {}
  void start() { start_ = std::chrono::steady_clock::now(); }
  // Seconds from the cancel to now.
  double sinceCancel() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() - seconds_;
  }
  void UpDateTabView(int) override {}
  // Once the deadline passes, every later poll requests a cancel. With seconds_ 2.5, a poll at 3.0
  // s gives 0.5, so it cancels.
  bool isCancelRequested() override { return sinceCancel() >= 0; }

private:
  double seconds_;
  std::chrono::steady_clock::time_point start_;
};

// Returns 2 for bad usage, apart from the 1 that main returns for a failed conversion.
int usage(const char *program, const std::string &why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::fprintf(stderr, kUsage, program);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const char *program = argv[0];
  if (argc < 4) return usage(program, "");
  // The window sets "C.UTF-8" for everything; a process starts in "C", whose other
  // categories are those of "C.UTF-8": only the character type is loaded.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // The last argument, 0, keeps any QUORBEL_RESOURCES already in the environment; the build path
  // is only a default.
  setenv("QUORBEL_RESOURCES", QUORBEL_BUILD_RESOURCES, 0);
  EXP_WORD_PARAM param;
  std::string pages;
  double cancelAfter = -1;
  if (!parseFormat(argv[1], &param.nFormat)) return usage(program, std::string("unknown format ") + argv[1]);
  if (!setField(param.wszSrcPath, 1024, argv[2]) || !setField(param.wszDstPath, 1024, argv[3]))
    return usage(program, "path too long");
  // Options come in pairs of a name and its value. A name with no value after it is rejected.
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage(program, "missing value for " + option);
    const std::string value = argv[i + 1];
    bool ok = false;
    if (option == "--pages") {
      pages = value;
      // The list is only checked for emptiness here; it is checked against the page count after
      // parsing.
      ok = !value.empty();
    } else if (option == "--owner-password") {
      ok = setPassword(param.szOwnerPw, sizeof param.szOwnerPw, value);
    } else if (option == "--user-password") {
      ok = setPassword(param.szUserPw, sizeof param.szUserPw, value);
    } else if (option == "--excel") {
      static const char *const modes[] = {"table", "page"};
      ok = parseChoice(value, modes, 2, &param.nExcelFormat);
    } else if (option == "--dpi") {
      ok = parseInt(value, 1, 2400, &param.nDpi);
    } else if (option == "--cancel-after") {
      char *end = nullptr;
      cancelAfter = std::strtod(value.c_str(), &end);
      // The end pointer must reach the terminator, so "2s" is rejected. "nan" fails the
      // comparisons, and so is rejected too.
      ok = !value.empty() && end && *end == '\0' && cancelAfter >= 0 && cancelAfter <= 1e6;
    } else if (option == "--image") {
      static const char *const types[] = {"jpeg", "tiff", "png"};
      ok = parseChoice(value, types, 3, &param.nImageType);
    } else {
      return usage(program, "unknown option " + option);
    }
    if (!ok) return usage(program, "bad value for " + option);
  }
  CancellingHost host(cancelAfter);
  // The host is built in every case, but only handed to the driver when a cancel time was given.
  ExportWord driver(cancelAfter >= 0 ? &host : nullptr);
  // The page list is read as the window's page-range sheet reads it, against the file's
  // page count; a file that does not open is left to the conversion to report.
  if (!pages.empty()) {
    const int pageCount = driver.getNumPages(&param);
    // checkPageList both validates the list and, on success, writes the range into param.strRange.
    if (pageCount > 0 && !checkPageList(pages, pageCount, &param.strRange)) {
      std::fprintf(stderr, "%s %s: FAILED\nbecause the page list \"%s\" is not a list of pages of the file, "
                   "which has %d %s\n", argv[1], argv[2], pages.c_str(), pageCount, pageCount == 1 ? "page" : "pages");
      return 1;
    }
    // When the page count is unknown, the raw list goes through unchecked, and the conversion
    // reports the file's failure.
    if (pageCount <= 0) param.strRange = pages;
  }
  auto start = std::chrono::steady_clock::now();
  // The cancel deadline counts from here, so the page-count query above does not eat into it.
  host.start();
  int ok = driver.DllExportWord(&param);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failure counts as a cancel only when a cancel time was given, its deadline has passed, and
  // the driver reports no failure reason. A failure with a reason stays FAILED.
  const bool cancelled = ok != 1 && cancelAfter >= 0 && host.sinceCancel() >= 0 && driver.failureReason().empty();
  std::fprintf(stderr, "%s %s: %s in %.3f s\n", argv[1], argv[2], ok == 1 ? "done" : cancelled ? "CANCELLED" : "FAILED",
               seconds);
  // sinceCancel() reads the clock again, so this figure can run slightly past the timing printed
  // above.
  if (cancelled) std::fprintf(stderr, "ended %.3f s after the cancel\n", host.sinceCancel());
  if (!driver.outputWritten().empty()) std::fprintf(stderr, "written: %s\n", driver.outputWritten().c_str());
  if (ok != 1 && !driver.failureReason().empty()) std::fprintf(stderr, "because %s\n", driver.failureReason().c_str());
  // Exits 0 only when DllExportWord returned 1.
  return ok == 1 ? 0 : 1;
}
