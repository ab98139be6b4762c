// Every page of every corpus PDF, and damaged copies of them, run through the
// interpreter without crashing or hanging.
#include "InterpTestSupport.h"

#include <filesystem>
#include <random>

using namespace interptest;

namespace {

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  const std::string root = testsupport::corpusPath("");
  if (!std::filesystem::exists(root)) return files;
  for (const auto &e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs every page (at most maxPages) on a capturing device at the graphics pass resolution.
int runAllPages(const std::string &path, int maxPages) {
  TestDoc doc(path, true);
  if (!doc.ok()) return 0;
  const int n = std::min(doc.doc()->getNumPages(), maxPages);
  for (int i = 1; i <= n; ++i) {
    SettingsScope scope;
    RecordingDev dev;
    dev.captureGraphics = 1;
    doc.run(&dev, i, 100);
    EXPECT_EQ(dev.count("saveState"), dev.count("restoreState")) << path << " page " << i;
    for (size_t k = 0; k < scope.settings.capturedPaths.size(); ++k)
      EXPECT_EQ(scope.settings.capturedPaths[k].order, int(k));
  }
  return n;
}

TEST(Corpus, EveryPageRuns) {
  pdfcore::setErrQuiet(true);
  int pages = 0;
  const auto files = corpusFiles();
  for (const std::string &f : files) pages += runAllPages(f, 1 << 30);
  pdfcore::setErrQuiet(false);
  EXPECT_GT(files.size(), 10u);
  EXPECT_GT(pages, 20);
}

TEST(Corpus, DamagedCopiesRun) {
  pdfcore::setErrQuiet(true);
  testsupport::TempDir dir;
  std::mt19937 rng(1234);
  for (const std::string &f : corpusFiles()) {
    const std::string bytes = testsupport::readFile(f);
    if (bytes.size() < 64) continue;
    // Truncated in the middle: the document is rebuilt from what is left.
    const std::string cut = dir.file("cut.pdf");
    testsupport::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    runAllPages(cut, 3);
    // Bytes flipped all over the file.
    std::string flipped = bytes;
    for (int k = 0; k < 40; ++k) flipped[rng() % flipped.size()] ^= static_cast<char>(1 + rng() % 255);
    const std::string flip = dir.file("flip.pdf");
    testsupport::writeFile(flip, flipped);
    runAllPages(flip, 3);
  }
  pdfcore::setErrQuiet(false);
}

}  // namespace
