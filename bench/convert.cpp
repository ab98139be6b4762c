// Converts one PDF through the conversion driver, for timing and memory measurements.
// Usage: bench_convert <format: 0 text, 1 word> <source.pdf> <destination>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExportWord.h"
#include "TextConvert.h"

namespace {

void setField(wchar_t *field, const std::string &utf8) {
  std::wstring w = Utf8ToWide(utf8);
  size_t n = w.size() < 1023 ? w.size() : 1023;
  for (size_t i = 0; i < n; ++i) field[i] = w[i];
  field[n] = L'\0';
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <0 text|1 word> <source.pdf> <destination>\n", argv[0]);
    return 2;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  EXP_WORD_PARAM param;
  param.nFormat = std::atoi(argv[1]);
  setField(param.wszSrcPath, argv[2]);
  setField(param.wszDstPath, argv[3]);
  ExportWord driver;
  auto start = std::chrono::steady_clock::now();
  int ok = driver.DllExportWord(&param);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%s %s: %s in %.3f s\n", argv[1], argv[2], ok == 1 ? "done" : "FAILED", seconds);
  return ok == 1 ? 0 : 1;
}
