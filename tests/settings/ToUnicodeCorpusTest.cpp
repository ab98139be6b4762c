// ToUnicode CMaps written by other tools, taken from the corpus PDFs.
#include <gtest/gtest.h>

#include <filesystem>

#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include "CharToUnicodeMap.h"
#include "PdfError.h"
#include "TestSupport.h"

namespace {

struct FoundCMap {
  std::string where;
  std::string text;
  int nBits;
};

// Every font's ToUnicode stream of a PDF, decoded.
std::vector<FoundCMap> toUnicodeStreams(const std::string &path) {
  std::vector<FoundCMap> found;
  PDFDoc doc(std::make_unique<GooString>(path));
  if (!doc.isOk()) return found;
  XRef *xref = doc.getXRef();
  for (int num = 1; num < xref->getNumObjects(); ++num) {
    XRefEntry *entry = xref->getEntry(num, false);
    if (!entry || entry->type == xrefEntryFree) continue;
    Object font = xref->fetch(num, entry->gen);
    if (!font.isDict() || !font.dictIs("Font")) continue;
    Object stream = font.dictLookup("ToUnicode");
    if (!stream.isStream()) continue;
    Object subtype = font.dictLookup("Subtype");
    FoundCMap cmap;
    cmap.where = path + " object " + std::to_string(num);
    cmap.nBits = subtype.isName("Type0") ? 16 : 8;
    stream.getStream()->fillString(cmap.text);
    found.push_back(std::move(cmap));
  }
  return found;
}

}  // namespace

TEST(ToUnicodeCorpus, StreamsOfOtherToolsParseCleanly) {
  pdfcore::initPdfLibrary();
  pdfcore::setErrQuiet(false);
  std::vector<std::string> pdfs;
  for (const char *folder : {"sample-files", "realworld"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(testsupport::corpusPath(folder), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".pdf" && it->path().string().find("password") == std::string::npos &&
          it->path().string().find("malformed") == std::string::npos)
        pdfs.push_back(it->path().string());
  }
  int parsed = 0;
  for (const std::string &pdf : pdfs) {
    testing::internal::CaptureStderr();
    std::vector<FoundCMap> cmaps = toUnicodeStreams(pdf);
    testing::internal::GetCapturedStderr();  // poppler's own remarks on odd files
    for (const FoundCMap &c : cmaps) {
      SCOPED_TRACE(c.where);
      testing::internal::CaptureStderr();
      auto map = pdfcore::CharToUnicodeMap::parseCMap(c.text, c.nBits, nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      ASSERT_TRUE(map);
      // Each stream maps something, and what it maps is real text.
      int mapped = 0;
      for (unsigned int code = 0; code < map->getLength(); ++code) {
        unsigned int u[8];
        int n = map->mapToUnicode(code, u, 8);
        for (int i = 0; i < n; ++i) {
          EXPECT_LE(u[i], 0x10FFFFu);
          EXPECT_FALSE(u[i] >= 0xD800 && u[i] <= 0xDFFF) << "code " << code;
        }
        mapped += n > 0;
      }
      EXPECT_GT(mapped, 0);
      ++parsed;
    }
  }
  EXPECT_GT(parsed, 5) << "the corpus holds fonts with ToUnicode maps";
}
