// Time to compose and write a large Word document: many runs, tables and
// pictures. Usage: bench_rtf_writer [pages] [output folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RtfDocument.h"

int main(int argc, char **argv) {
  // A count that is not a number reads as 0 pages.
  int pages = argc > 1 ? std::atoi(argv[1]) : 200;
  std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::string png = folder + "/bench_rtf_picture.png";
  std::string out = folder + "/bench_rtf_output.doc";

  // A 256 KiB stand-in for a picture file.
  if (FILE *f = std::fopen(png.c_str(), "wb")) {
    std::string bytes(256 * 1024, '\0');
    // Fills the picture file with a pattern that repeats every 256 bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  auto start = std::chrono::steady_clock::now();
  RtfDocument doc;
  doc.setFontNames({"Times New Roman", "Arial", "\xE5\xAE\x8B\xE4\xBD\x93"});
  doc.setColorTable("\\red0\\green0\\blue0;\\red0\\green0\\blue255;");
  for (int p = 0; p < pages; ++p) {
    doc.addTextBlock();
    RtfTextBlock *block = doc.lastTextBlock();
    // Only the blocks after the first start a section.
    if (p > 0) block->setSectionHeader(21, 29.7f, 0, 0, 0, 0);
    for (int w = 0; w < 500; ++w) {
      // Every seventh paragraph, starting with the first, uses the second text instead of "word ".
      block->addParagraph(w % 7 ? L"word " : L"\x4E2D\x6587 ", w % 3, 24, false, false, 0,
                          false, w % 50 == 0);
      block->lastParagraph()->lineSpacing = -14 / 28.346;
      // Every fiftieth paragraph gets a link, matching the true passed as the last argument above.
      if (w % 50 == 0) block->lastParagraph()->url = "http://example.org/page";
    }
    doc.addPicture(png, 2, 2, 5, 5);
    doc.addTable(1000, 1000, 9000, 5000);
    for (int r = 0; r < 10; ++r) {
      doc.lastTable()->addRow();
      for (int c = 0; c < 5; ++c) {
        doc.lastTable()->lastRow()->addCell(false, false, 1600.0f * (c + 1), 3, 1600.0f);
        doc.lastTable()->lastRow()->lastCell()->addParagraph(L"cell", 0, 20, false, false, 0,
                                                            true, false);
      }
    }
  }
  // The time is split at this point: building the document apart from composing and writing it.
  auto built = std::chrono::steady_clock::now();
  bool ok = doc.writeToFile(out);
  auto written = std::chrono::steady_clock::now();

  // The file is opened again only to read its size, which stays 0 when it cannot be opened.
  FILE *f = std::fopen(out.c_str(), "rb");
  long size = 0;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  using ms = std::chrono::duration<double, std::milli>;
  std::printf("pages %d: build %.1f ms, compose and write %.1f ms, %ld bytes, %s\n", pages,
              ms(built - start).count(), ms(written - built).count(), size, ok ? "ok" : "FAILED");
  // Both files are removed whatever the outcome, so repeated runs leave nothing behind.
  std::remove(png.c_str());
  std::remove(out.c_str());
  return ok ? 0 : 1;
}
