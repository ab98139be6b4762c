// Word documents written from real PDFs, read back by LibreOffice: the words come through in
// reading order and in their places on the page, links stay links, and the page count and
// paper size match the source.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportWord.h"
#include "FontMetrics.h"
#include "TestSupport.h"
#include "TextConvert.h"

using testsupport::BoxWord;
using testsupport::capture;
using testsupport::pageWords;
using testsupport::TempDir;

namespace {

// Lowest shares measured on these files (LibreOffice 7.4, poppler 22.12), a little under the
// figures seen so that a real loss shows and small differences in tools do not.
struct Case {
  const char *corpus;
  double minWordsText;  // share of the PDF's words in LibreOffice's plain-text export
  double minWordsPdf;   // share of the PDF's words in the PDF LibreOffice prints of the document
  double minLinesFound; // share of the PDF's lines found whole in the text export
  double minInOrder;    // share of the found lines that keep the PDF's order
};

const Case kCases[] = {
    {"sample-files/001-trivial/minimal-document.pdf", 1.0, 1.0, 0.99, 1.0},
    {"sample-files/002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf", 1.0, 1.0, 0.99, 1.0},
    {"sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf", 1.0, 1.0, 0.99, 1.0},
    // Footnote marks stand as words of their own ("750 1"), where pdftotext glues them to the
    // number before ("7501"): three words of 183. The ruled table of countries is a table in a
    // text box, which LibreOffice's text export leaves out (measured 0.809); the printed PDF
    // keeps its words.
    {"sample-files/011-google-doc-document/google-doc-document.pdf", 0.78, 0.97, 0.99, 1.0},
    // Two columns. The first lines of the right column share a baseline with the heading
    // "Abstract" of the left one and come before the abstract's text, as pdftotext puts them too,
    // which leaves about one line in nine out of the PDF's order (measured 0.883). The table of
    // countries, ruled above and under its header and at its foot, is a table in a text box,
    // left out of the text export (measured 0.957); the printed PDF keeps its words.
    {"sample-files/026-latex-multicolumn/multicolumn.pdf", 0.95, 1.0, 0.98, 0.85},
    // Three columns on 15 pages. The rotated margin note on every page ("jbell on ... with
    // PROPOSALS") is written as turned text frames, which LibreOffice's text export leaves
    // out (its printed PDF has them); a bold
    // small-type word followed by body text loses its space ("ADDRESSESsection"); graphic
    // reference lines differ. Measured: 0.988 of words (0.986 in the printed PDF), 0.985 of
    // lines found, 0.863 in order: on page 1 the top of the second column comes before the
    // first column's text, run-in labels ("AGENCY:", "SUMMARY:") follow the words of their
    // line, and running heads and footers sit elsewhere than in pdftotext's order.
    {"realworld/federal-register-2020-17221.pdf", 0.97, 0.97, 0.96, 0.82},
    // The two ruled tables are tables in text boxes, left out of the text export (measured
    // 0.373); every word is in the printed PDF.
    {"realworld/issue-33-lorem-ipsum.pdf", 0.35, 1.0, 0.99, 1.0},
    {"realworld/scotus-transcript-p1.pdf", 1.0, 1.0, 0.99, 1.0},
};

// Files on which the words' places are measured, as a set: words of the PDF found on the same
// page of LibreOffice's print, and the shares within 10 and 2 points of their place once each
// page's median shift is taken off (a font with another ascent moves every word alike).
const char *const kPlacedFiles[] = {
    "realworld/federal-register-2020-17221.pdf",
    "realworld/issue-33-lorem-ipsum.pdf",
    "realworld/nics-background-checks-2015-11.pdf",
    "sample-files/026-latex-multicolumn/multicolumn.pdf",
    "sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf",
};
// Measured mean (LibreOffice 7.4, poppler 22.12): found 0.999, within 10 pt 0.998, within 2 pt
// 0.970. Words not found, all on the federal register's pages: run-in labels and small capitals
// drawn in one font at two sizes ("AGENCY" and its larger ":", "E" and "STIMATED"), which
// pdftotext splits at the change of size and the text pass keeps as one word. Each word and its
// space are set as wide as in the PDF, so lines break where the PDF's do.
const double kMinPlacedFound = 0.99;
const double kMinWithin10 = 0.90;
const double kMinWithin2 = 0.60;

// A file whose text is a URI link.
const char kLinkFile[] = "sample-files/016-libre-office-link/libre-office-link.pdf";

// A hand-written page: a ruled table whose cells hold three lines each, a margin note turned
// to read upwards, and two turned references on one vertical line at the right edge.
const char kTurnedAndRuledFile[] = "turned-and-ruled.pdf";

std::string turnedAndRuledPdf() {
  testsupport::TestPage page;
  page.width = 300;
  page.height = 200;
  page.content =
      "0 0 0 RG 0.75 w 40 60 m 200 60 l S 40 120 m 200 120 l S "
      "40 60 m 40 120 l S 120 60 m 120 120 l S 200 60 m 200 120 l S "
      "BT /F1 7 Tf 1 0 0 1 50 108 Tm (Colorado) Tj 1 0 0 1 50 100 Tm (Connecticut) Tj "
      "1 0 0 1 50 92 Tm (District of Columbia) Tj 1 0 0 1 170 108 Tm (4,144) Tj "
      "1 0 0 1 170 100 Tm (9,631) Tj 1 0 0 1 163 92 Tm (264,140) Tj "
      "/F1 1 Tf 0 5 -5 0 22 18 Tm (jbell on DSKJLSW7X2PROD with PROPOSALS) Tj "
      "0 4 -4 0 290 18 Tm [(EP06AU20.014</GPH>) -1000 (EP06AU20.015</GPH>)] TJ ET";
  return testsupport::buildPdf({page});
}

// A hand-written page of two justified paragraphs in fonts the PDF does not embed: one in
// Verdana, which has no standard metrics (its widths a little narrower than the face a
// reader sets it in), and one in Times (not embedded either) whose lines hold "\u2265$75,000", the sign from the
// Symbol font.
const char kFacesFile[] = "faces-without-standard-metrics.pdf";
const size_t kFacesLines = 20;

std::string facesPdf() {
  const char *const prose[] = {"Households", "earning", "more", "than", "those", "earning", "less", "reported",
                               "higher", "rates", "of", "participation,", "and", "the", "survey", "weights",
                               "were", "adjusted", "to", "the", "population", "totals", "of", "each", "region."};
  std::string widths, timesWidths;
  for (int c = 32; c <= 126; ++c) {
    double w = 0, times = 0;
    FontMetrics::measure("Verdana", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), w);
    FontMetrics::measure("Times New Roman", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), times);
    widths += std::to_string(static_cast<int>(w * 0.97)) + " ";
    timesWidths += std::to_string(times) + " ";
  }
  // Width of text at size, points: Verdana by the widths above, Times by Liberation Serif's
  // (the same as Times'), the sign by Symbol's.
  auto width = [&](const std::string &text, int font, double size) {
    double w = 0;
    if (font == 3) return 0.549 * size;
    if (font == 1)
      for (char c : text) {
        double one = 0;
        FontMetrics::measure("Verdana", false, false, 1000, std::wstring(1, static_cast<wchar_t>(c)), one);
        w += static_cast<int>(one * 0.97) * size / 1000;
      }
    else
      FontMetrics::measure("Times New Roman", false, false, size, std::wstring(text.begin(), text.end()), w);
    return w;
  };
  std::string content;
  const double left = 72, right = 400;
  double y = 720;
  size_t next = 0;
  for (int font : {1, 2}) {
    const double size = font == 1 ? 9 : 10;
    for (size_t line = 0; line < kFacesLines / 2; ++line) {
      // Segments of the line (font, text); a word is followed by a space but at the line's end.
      std::vector<std::pair<int, std::string>> segments;
      double used = 0;
      int spaces = 0;
      for (;;) {
        const bool sign = font == 2 && next % 5 == 2;
        const std::string word = sign ? "$75,000" : prose[next % 25];
        const double w = width(word, font, size) + (sign ? width("", 3, size) : 0);
        const double space = width(" ", font, size);
        if (!segments.empty() && used + space + w > right - left) break;
        if (!segments.empty()) {
          segments.back().second += " ";
          used += space;
          ++spaces;
        }
        if (sign) segments.push_back({3, "\\263"});
        segments.push_back({font, word});
        used += w;
        ++next;
      }
      const bool last = line + 1 == kFacesLines / 2;
      const double tw = last || spaces == 0 ? 0 : (right - left - used) / spaces;
      content += "BT " + std::to_string(tw) + " Tw " + std::to_string(left) + " " + std::to_string(y) + " Td ";
      for (const auto &segment : segments)
        content += "/F" + std::to_string(segment.first) + " " + std::to_string(size) + " Tf (" + segment.second +
                   ") Tj ";
      content += "ET\n";
      y -= size * 1.25;
    }
    y -= 12;
  }
  testsupport::TestPage page;
  page.content = content;
  // Times with the ascent and descent of the face a reader sets it in, as a word's box in
  // the PDF's text reaches from them.
  page.resources = "<< /Font << /F1 5 0 R /F2 7 0 R /F3 << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> >> >>";
  return testsupport::buildPdf(
      {page}, {"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FirstChar 32 /LastChar 126 /Widths [" + widths +
                   "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
               "<< /Type /FontDescriptor /FontName /Verdana /Flags 32 /FontBBox [-50 -210 1450 1000] /ItalicAngle 0 "
               "/Ascent 1005 /Descent -210 /CapHeight 727 /StemV 90 >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRomanPSMT /FirstChar 32 /LastChar 126 /Widths [" +
                   timesWidths + "] /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
               "<< /Type /FontDescriptor /FontName /TimesNewRomanPSMT /Flags 34 /FontBBox [-570 -216 2000 891] "
               "/ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 662 /StemV 80 >>"});
}

// Tables as documents draw them (testsupport::tablePagesPdf): pages filled by a ruled table,
// rows of one to three lines, a table of three rules, rows of small print.
const std::pair<const char *, testsupport::TableForm> kTableFiles[] = {
    {"table-page-high.pdf", testsupport::TableForm::PageHigh},
    {"table-unequal-rows.pdf", testsupport::TableForm::UnequalRows},
    {"table-three-rules.pdf", testsupport::TableForm::ThreeRules},
    {"table-small-text.pdf", testsupport::TableForm::SmallText},
    {"table-grouped-heads.pdf", testsupport::TableForm::GroupedHeads},
};
// The table whose heads span columns, read back from LibreOffice's .docx by python-docx.
const char kGroupedHeadsFile[] = "table-grouped-heads.pdf";
// testsupport::TableForm::CroppedNearFoot: a ruled table two points above a crop box's foot.
const char kCroppedTableFile[] = "table-cropped-near-foot.pdf";

// testsupport::spaceGlyphPdf(): prose whose space glyph reads as a tab, a no-break space or a
// form feed, in a block of 8 lines and two columns of 14.
const char kSpaceGlyphFile[] = "space-glyph-named-otherwise.pdf";
// An upright page with notes turned up and down its margins and a line upside down
// (testsupport::turnedNotesPdf).
const char kTurnedNotesFile[] = "turned-notes.pdf";
const size_t kSpaceGlyphLines = 36;

std::string baseName(const std::string &path) {
  std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}


// Joins a word broken at a line end ("adip-\niscing"), as pdftotext does in reading order,
// and one with an optional hyphen ("adip\u00ADiscing"), which shows only at a line's end.
std::wstring joinBrokenWords(const std::wstring &text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0xAD) continue;
    if (text[i] == L'-' && i > 0 && std::iswalnum(text[i - 1])) {
      size_t j = i + 1;
      while (j < text.size() && (text[j] == L' ' || text[j] == L'\t')) ++j;
      if (j < text.size() && (text[j] == L'\n' || text[j] == L'\r')) {
        while (j < text.size() && std::iswspace(text[j])) ++j;
        if (j < text.size() && std::iswalnum(text[j])) {
          i = j - 1;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

// Lower-case runs of letters, digits and "_".
std::vector<std::wstring> wordsOf(const std::wstring &text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : text) {
    if (std::iswalnum(c) || c == L'_') {
      word += static_cast<wchar_t>(std::towlower(c));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Share of the source's words (counted with repeats) found in the other text.
double wordShare(const std::string &source, const std::string &other) {
  std::map<std::wstring, int> have;
  for (const auto &w : wordsOf(Utf8ToWide(other))) ++have[w];
  const auto words = wordsOf(Utf8ToWide(source));
  if (words.empty()) return 0;
  size_t found = 0;
  for (const auto &w : words) {
    auto it = have.find(w);
    if (it != have.end() && it->second > 0) {
      --it->second;
      ++found;
    }
  }
  return static_cast<double>(found) / words.size();
}

std::wstring joined(const std::vector<std::wstring> &words) {
  std::wstring s = L" ";
  for (const auto &w : words) s += w + L" ";
  return s;
}

struct OrderResult {
  double found = 0;    // share of lines found whole
  double inOrder = 0;  // longest run of found lines in the source's order, as a share of them
};

// Lines of four words or more of the source (in reading order) looked up whole in the other
// text; a line may occur several times, and the longest chain of increasing positions with
// at most one position per line counts as in order.
OrderResult lineOrder(const std::string &source, const std::string &other) {
  const std::wstring haystack = joined(wordsOf(joinBrokenWords(Utf8ToWide(other))));
  const std::wstring src = joinBrokenWords(Utf8ToWide(source));
  size_t lines = 0, found = 0;
  std::vector<size_t> tails;
  size_t start = 0;
  while (start <= src.size()) {
    size_t end = src.find(L'\n', start);
    if (end == std::wstring::npos) end = src.size();
    const auto words = wordsOf(src.substr(start, end - start));
    start = end + 1;
    if (words.size() < 4) continue;
    ++lines;
    const std::wstring needle = joined(words);
    std::vector<size_t> at;
    for (size_t k = haystack.find(needle); k != std::wstring::npos; k = haystack.find(needle, k + 1))
      at.push_back(k);
    if (!at.empty()) ++found;
    for (auto p = at.rbegin(); p != at.rend(); ++p) {
      auto slot = std::lower_bound(tails.begin(), tails.end(), *p);
      if (slot == tails.end())
        tails.push_back(*p);
      else
        *slot = *p;
    }
  }
  OrderResult r;
  if (lines) r.found = static_cast<double>(found) / lines;
  if (found) r.inOrder = static_cast<double>(tails.size()) / found;
  return r;
}

struct PageSize {
  double width, height;
};

struct PdfInfo {
  int pages = 0;
  std::vector<PageSize> sizes;
};

// The lines of a program's output.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The paragraphs of LibreOffice's plain text: its lines holding more than white space.
size_t paragraphsOf(const std::string &text) {
  size_t n = 0;
  for (const std::string &line : linesOf(text)) n += line.find_first_not_of(" \t\r") != std::string::npos;
  return n;
}

PdfInfo pdfInfo(const std::string &path) {
  PdfInfo info;
  const std::string out = capture("pdfinfo -f 1 -l 100000 '" + path + "' 2>/dev/null");
  for (const std::string &line : linesOf(out)) {
    int page;
    PageSize size;
    if (sscanf(line.c_str(), "Pages: %d", &info.pages) == 1) continue;
    if (sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &size.width, &size.height) == 3)
      info.sizes.push_back(size);
  }
  return info;
}

// Per page of a printed document, the share of its drawn rules' length lying on the PDF's
// rules (shared/tools/rule_fidelity.py); empty when the measure could not run (output says why).
std::vector<double> rulesPlaced(const std::string &pdf, const std::string &printed, std::string &output) {
  const std::string tool = testsupport::corpusPath("../tools/rule_fidelity.py");
  std::vector<double> shares;
  output = capture("/usr/bin/python3 '" + tool + "' '" + pdf + "' '" + printed + "' 2>&1");
  for (const std::string &line : linesOf(output)) {
    int page;
    double share;
    if (sscanf(line.c_str(), "page %d: rules placed %lf", &page, &share) == 2) shares.push_back(share);
  }
  return shares;
}

struct Placement {
  size_t words = 0, found = 0, within2 = 0, within10 = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Per page, each word of the source is paired with the nearest unpaired word of the same text
// on the same page of the other (greedy by distance); the pairs' shifts less the page's
// median shift are counted within 2 and 10 points.
Placement placement(const std::vector<std::vector<BoxWord>> &source,
                    const std::vector<std::vector<BoxWord>> &other) {
  Placement r;
  for (size_t p = 0; p < source.size(); ++p) {
    r.words += source[p].size();
    if (p >= other.size()) continue;
    std::map<std::string, std::vector<const BoxWord *>> a, b;
    for (const BoxWord &w : source[p]) a[w.text].push_back(&w);
    for (const BoxWord &w : other[p]) b[w.text].push_back(&w);
    std::vector<double> dxs, dys;
    for (const auto &entry : a) {
      auto it = b.find(entry.first);
      if (it == b.end()) continue;
      struct Pair {
        double d;
        size_t i, j;
      };
      std::vector<Pair> pairs;
      for (size_t i = 0; i < entry.second.size(); ++i)
        for (size_t j = 0; j < it->second.size(); ++j)
          pairs.push_back({std::hypot(entry.second[i]->x - it->second[j]->x, entry.second[i]->y - it->second[j]->y), i, j});
      std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) {
        return x.d != y.d ? x.d < y.d : (x.i != y.i ? x.i < y.i : x.j < y.j);
      });
      std::vector<bool> usedA(entry.second.size()), usedB(it->second.size());
      for (const Pair &q : pairs) {
        if (usedA[q.i] || usedB[q.j]) continue;
        usedA[q.i] = usedB[q.j] = true;
        dxs.push_back(entry.second[q.i]->x - it->second[q.j]->x);
        dys.push_back(entry.second[q.i]->y - it->second[q.j]->y);
      }
    }
    if (dxs.empty()) continue;
    const double mx = median(dxs), my = median(dys);
    for (size_t k = 0; k < dxs.size(); ++k) {
      const double d = std::hypot(dxs[k] - mx, dys[k] - my);
      ++r.found;
      if (d <= 2.0) ++r.within2;
      if (d <= 10.0) ++r.within10;
    }
  }
  return r;
}

class WordEndToEnd : public testing::Test {
protected:
  struct Converted {
    bool ok = false;         // the driver reported success
    std::string doc;         // the written Word file
    std::string layoutText;  // pdftotext -layout of the source
    std::string readingText; // pdftotext of the source, in its reading order
    std::string officeText;  // LibreOffice's plain-text export of the Word file
    std::string officePdfText;
    PdfInfo source, office;
    std::string sourcePdf, officePdf;
  };

  static void SetUpTestSuite() {
    if (!toolsInstalled()) return;
    dir_ = std::make_unique<TempDir>();
    std::vector<std::string> files;
    for (const Case &c : kCases) files.push_back(c.corpus);
    for (const char *f : kPlacedFiles)
      if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    files.push_back(kLinkFile);
    files.push_back(kTurnedAndRuledFile);
    files.push_back(kFacesFile);
    files.push_back(kSpaceGlyphFile);
    files.push_back(kTurnedNotesFile);
    files.push_back(kCroppedTableFile);
    for (const auto &table : kTableFiles) files.push_back(table.first);
    std::string docs;
    for (const std::string &corpus : files) {
      const std::string name = baseName(corpus);
      const std::string pdf = dir_->file(name + ".pdf");
      const auto table = std::find_if(std::begin(kTableFiles), std::end(kTableFiles),
                                      [&](const auto &t) { return corpus == t.first; });
      testsupport::writeFile(pdf, table != std::end(kTableFiles) ? testsupport::tablePagesPdf(table->second)
                                  : corpus == kTurnedAndRuledFile ? turnedAndRuledPdf()
                                  : corpus == kFacesFile        ? facesPdf()
                                  : corpus == kSpaceGlyphFile   ? testsupport::spaceGlyphPdf()
                                  : corpus == kTurnedNotesFile  ? testsupport::turnedNotesPdf()
                                  : corpus == kCroppedTableFile
                                      ? testsupport::tablePagesPdf(testsupport::TableForm::CroppedNearFoot)
                                                                : testsupport::readFile(testsupport::corpusPath(corpus)));
      Converted r;
      r.doc = dir_->file(name + ".doc");
      EXP_WORD_PARAM param;
      std::wstring w = Utf8ToWide(pdf);
      std::copy(w.begin(), w.end(), param.wszSrcPath);
      w = Utf8ToWide(r.doc);
      std::copy(w.begin(), w.end(), param.wszDstPath);
      param.nFormat = kFormatWord;
      ExportWord driver;
      r.ok = driver.DllExportWord(&param) == 1;
      r.layoutText = capture("pdftotext -layout '" + pdf + "' - 2>/dev/null");
      r.readingText = capture("pdftotext '" + pdf + "' - 2>/dev/null");
      r.source = pdfInfo(pdf);
      r.sourcePdf = pdf;
      docs += " '" + r.doc + "'";
      converted_[corpus] = std::move(r);
    }
    // One LibreOffice run per output kind, all at once, each with a profile of its own.
    auto office = [&](const std::string &kind, const std::string &format, const std::string &inputs) {
      return "soffice -env:UserInstallation=file://" + dir_->file("profile-" + kind) +
             " --headless --convert-to " + format + " --outdir '" + dir_->file(kind) + "'" + inputs + " >/dev/null 2>&1";
    };
    const std::string linkDoc = " '" + converted_[kLinkFile].doc + "'";
    const std::string groupedDoc = " '" + converted_[kGroupedHeadsFile].doc + "'";
    std::system(("(" + office("txt", "txt:Text", docs) + ") & (" + office("odt", "odt", linkDoc) + ") & (" +
                 office("docx", "docx", groupedDoc) + ") & " + office("pdf", "pdf", docs) + "; wait")
                    .c_str());
    for (const std::string &corpus : files) {
      Converted &r = converted_[corpus];
      const std::string name = baseName(corpus);
      r.officeText = testsupport::readFile(dir_->file("txt/" + name + ".txt"));
      r.officePdf = dir_->file("pdf/" + name + ".pdf");
      r.officePdfText = capture("pdftotext -layout '" + r.officePdf + "' - 2>/dev/null");
      r.office = pdfInfo(r.officePdf);
    }
    groupedCells_ = capture("/usr/bin/python3 '" + testsupport::testPath("worde2e/docx_cells.py") + "' '" +
                            dir_->file("docx/" + baseName(kGroupedHeadsFile) + ".docx") + "' 2>&1");
    linkOdtContent_ = capture("unzip -p '" + dir_->file("odt/" + baseName(kLinkFile) + ".odt") + "' content.xml 2>/dev/null");
  }

  static void TearDownTestSuite() {
    converted_.clear();
    dir_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(toolsInstalled());
  }

  static testing::AssertionResult toolsInstalled() {
    testing::AssertionResult programs =
        testsupport::installed({"soffice", "pdftotext", "pdfinfo", "pdftoppm", "unzip", "python3"});
    return programs ? testsupport::officeInstalled("writer") : programs;
  }

  static inline std::string linkOdtContent_;
  static inline std::string groupedCells_;  // docx_cells.py's reading of the grouped heads' .docx
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::map<std::string, Converted> converted_;
};

TEST_F(WordEndToEnd, DocumentsAreWrittenAsRtf) {
  for (const Case &c : kCases) {
    const Converted &r = converted_[c.corpus];
    EXPECT_TRUE(r.ok) << c.corpus;
    EXPECT_EQ(testsupport::readFile(r.doc).rfind("{\\rtf", 0), 0u) << c.corpus;
  }
}

TEST_F(WordEndToEnd, WordsSurvive) {
  for (const Case &c : kCases) {
    const Converted &r = converted_[c.corpus];
    ASSERT_FALSE(wordsOf(Utf8ToWide(r.layoutText)).empty()) << c.corpus;
    const double inText = wordShare(r.layoutText, r.officeText);
    const double inPdf = wordShare(r.layoutText, r.officePdfText);
    EXPECT_GE(inText, c.minWordsText) << c.corpus;
    EXPECT_GE(inPdf, c.minWordsPdf) << c.corpus;
    // Nothing made up: LibreOffice's text holds hardly a word the PDF lacks.
    EXPECT_GE(wordShare(r.officeText, r.layoutText), 0.97) << c.corpus;
  }
}

TEST_F(WordEndToEnd, LinesKeepReadingOrder) {
  for (const Case &c : kCases) {
    const Converted &r = converted_[c.corpus];
    const OrderResult order = lineOrder(r.readingText, r.officeText);
    EXPECT_GE(order.found, c.minLinesFound) << c.corpus;
    EXPECT_GE(order.inOrder, c.minInOrder) << c.corpus;
  }
}

TEST_F(WordEndToEnd, PagesAndPaperSizeMatch) {
  for (const Case &c : kCases) {
    const Converted &r = converted_[c.corpus];
    ASSERT_GT(r.source.pages, 0) << c.corpus;
    EXPECT_EQ(r.office.pages, r.source.pages) << c.corpus;
    ASSERT_EQ(r.office.sizes.size(), r.source.sizes.size()) << c.corpus;
    for (size_t i = 0; i < r.source.sizes.size(); ++i) {
      EXPECT_NEAR(r.office.sizes[i].width, r.source.sizes[i].width, 1.0) << c.corpus << " page " << i + 1;
      EXPECT_NEAR(r.office.sizes[i].height, r.source.sizes[i].height, 1.0) << c.corpus << " page " << i + 1;
    }
  }
}

TEST_F(WordEndToEnd, WordsKeepTheirPlaces) {
  Placement total;
  double found = 0, within10 = 0, within2 = 0;
  for (const char *f : kPlacedFiles) {
    const Converted &r = converted_[f];
    const auto source = pageWords(r.sourcePdf);
    const auto office = pageWords(r.officePdf);
    EXPECT_EQ(office.size(), source.size()) << f;
    const Placement p = placement(source, office);
    ASSERT_GT(p.words, 0u) << f;
    found += static_cast<double>(p.found) / p.words;
    within10 += static_cast<double>(p.within10) / p.words;
    within2 += static_cast<double>(p.within2) / p.words;
    std::printf("%s: found %.3f, within 10 pt %.3f, within 2 pt %.3f\n", f, static_cast<double>(p.found) / p.words,
                static_cast<double>(p.within10) / p.words, static_cast<double>(p.within2) / p.words);
  }
  const double n = sizeof kPlacedFiles / sizeof kPlacedFiles[0];
  EXPECT_GE(found / n, kMinPlacedFound);
  EXPECT_GE(within10 / n, kMinWithin10);
  EXPECT_GE(within2 / n, kMinWithin2);
}

// The words of a line are separated by spaces, as in the PDF's text: against the words
// LibreOffice reads from the documents, their paragraphs outside tables hold hardly a tab (a
// tab before every word would keep the places but cut the text: a phrase could no longer be
// found). The columns of a table's rows may be set apart by tabs.
TEST_F(WordEndToEnd, ProseKeepsSpacesBetweenWords) {
  for (const char *f : kPlacedFiles) {
    const Converted &r = converted_[f];
    const size_t words = wordsOf(Utf8ToWide(r.officeText)).size();
    ASSERT_GT(words, 0u) << f;
    const std::string rtf = testsupport::readFile(r.doc);
    std::string prose;
    for (size_t at = 0; at < rtf.size();) {
      const size_t row = rtf.find("\\trowd", at);
      prose.append(rtf, at, row == std::string::npos ? std::string::npos : row - at);
      const size_t end = row == std::string::npos ? row : rtf.find("\\row", row + 6);
      at = end == std::string::npos ? rtf.size() : end + 4;
    }
    const std::regex tab("\\\\tab(?![a-z])");
    const auto tabs = std::distance(std::sregex_iterator(prose.begin(), prose.end(), tab), std::sregex_iterator());
    EXPECT_LE(static_cast<double>(tabs) / static_cast<double>(words), 0.01) << f;
  }
}

// Turned words read in their direction, each line of a table cell stays a line of its own
// and two turned lines on one vertical line both stay: LibreOffice prints every word of the
// page near its place.
TEST_F(WordEndToEnd, TurnedWordsAndCellLinesAreAllPrinted) {
  const Converted &r = converted_[kTurnedAndRuledFile];
  ASSERT_TRUE(r.ok);
  EXPECT_NE(testsupport::readFile(r.doc).find("\\trowd"), std::string::npos) << "the rules make a table";
  const auto source = pageWords(r.sourcePdf);
  const auto office = pageWords(r.officePdf);
  ASSERT_EQ(source.size(), 1u);
  ASSERT_EQ(office.size(), 1u);
  ASSERT_EQ(source[0].size(), 15u);
  const Placement p = placement(source, office);
  EXPECT_EQ(p.found, p.words);
  EXPECT_EQ(p.within10, p.words);
  // A cell's lines keep their order from the top, one line each.
  std::map<std::string, double> top;
  for (const BoxWord &w : office[0]) top[w.text] = w.y;
  for (const auto &pair : {std::make_pair("Colorado", "Connecticut"), std::make_pair("Connecticut", "District"),
                           std::make_pair("4,144", "9,631"), std::make_pair("9,631", "264,140")})
    EXPECT_GT(top[pair.second], top[pair.first] + 5) << pair.first << " / " << pair.second;
}

// Lines in faces without standard metrics are fitted text too, as LibreOffice shows them: a
// space between words, not a tab; a paragraph for several lines; the one page; the words in
// their places.
TEST_F(WordEndToEnd, LinesInOtherFacesFlowInTheirPlaces) {
  const Converted &r = converted_[kFacesFile];
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.office.pages, 1);
  const std::vector<std::wstring> words = wordsOf(Utf8ToWide(r.officeText));
  ASSERT_GT(words.size(), 100u);
  EXPECT_LE(static_cast<double>(std::count(r.officeText.begin(), r.officeText.end(), '\t')) / words.size(), 0.01);
  const size_t paragraphs = paragraphsOf(r.officeText);
  EXPECT_LE(paragraphs, kFacesLines / 4) << r.officeText;
  const auto source = pageWords(r.sourcePdf);
  const auto office = pageWords(r.officePdf);
  const Placement p = placement(source, office);
  ASSERT_GT(p.words, 100u);
  EXPECT_EQ(p.found, p.words);
  EXPECT_EQ(p.within10, p.words);
  // Along the line, within a point of the page's shift: a word's top depends on its font's
  // ascent, which the PDF's Symbol and the reader's faces do not share.
  ASSERT_EQ(office.size(), 1u);
  ASSERT_EQ(office[0].size(), source[0].size());
  std::vector<double> dxs;
  for (size_t k = 0; k < source[0].size(); ++k) {
    ASSERT_EQ(office[0][k].text, source[0][k].text) << k;
    dxs.push_back(office[0][k].x - source[0][k].x);
  }
  const double shift = median(dxs);
  EXPECT_EQ(std::count_if(dxs.begin(), dxs.end(), [&](double dx) { return std::fabs(dx - shift) > 1.0; }), 0);
}

// A space glyph that the font's ToUnicode names a tab, a no-break space or a form feed is a
// word space: the lines are fitted text with a space between words, flowing in a few
// paragraphs on the one page, every word near its place.
TEST_F(WordEndToEnd, SpaceGlyphNamedOtherwiseFlowsAsText) {
  const Converted &r = converted_[kSpaceGlyphFile];
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.office.pages, 1);
  const std::string doc = testsupport::readFile(r.doc);
  EXPECT_EQ(doc.find("\\tab"), std::string::npos);
  EXPECT_EQ(std::count(r.officeText.begin(), r.officeText.end(), '\t'), 0) << r.officeText;
  EXPECT_EQ(r.officeText.find("\xc2\xa0"), std::string::npos) << r.officeText;
  const size_t paragraphs = paragraphsOf(r.officeText);
  EXPECT_LE(paragraphs, kSpaceGlyphLines / 4) << r.officeText;
  const auto source = pageWords(r.sourcePdf);
  const auto office = pageWords(r.officePdf);
  const Placement p = placement(source, office);
  ASSERT_GT(p.words, 250u);
  EXPECT_EQ(p.found, p.words);
  EXPECT_EQ(p.within10, p.words);
  EXPECT_GE(static_cast<double>(p.within2) / p.words, 0.95);
}

// Notes turned up and down the margins print as lines read in their direction, each word where
// the PDF has it; a line upside down prints upright in its place, its words in reading order
// (LibreOffice does not turn a frame's text half round); the prose keeps its places.
TEST_F(WordEndToEnd, TurnedNotesPrintAsLinesInTheirPlaces) {
  const Converted &r = converted_[kTurnedNotesFile];
  ASSERT_TRUE(r.ok);
  const auto source = pageWords(r.sourcePdf);
  const auto office = pageWords(r.officePdf);
  ASSERT_EQ(source.size(), 1u);
  ASSERT_EQ(office.size(), 1u);
  auto inBox = [](const BoxWord &w, const testsupport::TurnedNote &n, double slack) {
    return w.x >= n.xMin - slack && w.xMax <= n.xMax + slack && w.y >= n.yMin - slack && w.yMax <= n.yMax + slack;
  };
  size_t noteWords = 0;
  for (const testsupport::TurnedNote &note : testsupport::turnedNotes()) {
    if (note.turn == 180) {
      std::string printed;
      double before = -HUGE_VAL;
      for (const BoxWord &o : office[0]) {
        if (!(o.x >= note.xMin - 3 && o.xMax <= note.xMax + 12 && std::fabs(o.y - note.yMin) <= 2)) continue;
        printed += (printed.empty() ? "" : " ") + o.text;
        EXPECT_GT(o.x, before) << o.text;
        before = o.x;
      }
      EXPECT_EQ(printed, note.text);
      continue;
    }
    for (const BoxWord &w : source[0]) {
      if (!inBox(w, note, 1)) continue;
      ++noteWords;
      const auto place = testsupport::startAndTop(w, note.turn);
      double nearest = HUGE_VAL;
      for (const BoxWord &o : office[0]) {
        if (o.text != w.text) continue;
        const auto at = testsupport::startAndTop(o, note.turn);
        nearest = std::min(nearest, std::max(std::fabs(at.first - place.first), std::fabs(at.second - place.second)));
      }
      EXPECT_LE(nearest, 1.5) << w.text << " of " << note.text;
    }
  }
  EXPECT_EQ(noteWords, 13u);
  const Placement p = placement(source, office);
  EXPECT_EQ(p.found, p.words);
  EXPECT_GE(p.within10, p.words - 5);  // all but the upside-down line's words, set upright
}

// A table stays a table on its own page, its rows as tall as the PDF's and its rules where
// the PDF draws them: every page of LibreOffice's print holds its page's words in their
// places, a page the table fills from top to foot included, and the rules it draws lie on
// the PDF's (a grid where the PDF has three rules, rows grown or moved, lower the share).
TEST_F(WordEndToEnd, TablesKeepTheirPagesRowsAndRules) {
  for (const auto &file : kTableFiles) {
    const Converted &r = converted_[file.first];
    ASSERT_TRUE(r.ok) << file.first;
    EXPECT_NE(testsupport::readFile(r.doc).find("\\trowd"), std::string::npos) << file.first << " has no table";
    const auto source = pageWords(r.sourcePdf);
    const auto office = pageWords(r.officePdf);
    ASSERT_EQ(office.size(), source.size()) << file.first;
    for (size_t p = 0; p < source.size(); ++p) {
      const Placement placed = placement({source[p]}, {office[p]});
      ASSERT_GT(placed.words, 0u) << file.first;
      EXPECT_GE(static_cast<double>(placed.found) / placed.words, 0.99) << file.first << " page " << p + 1;
      EXPECT_GE(static_cast<double>(placed.within10) / placed.words, 0.95) << file.first << " page " << p + 1;
    }
    std::string said;
    const std::vector<double> rules = rulesPlaced(r.sourcePdf, r.officePdf, said);
    ASSERT_EQ(rules.size(), source.size()) << file.first << ": rule_fidelity.py said " << said;
    for (size_t p = 0; p < rules.size(); ++p) EXPECT_GE(rules[p], 0.95) << file.first << " page " << p + 1;
  }
}

// A table on a cropped page is placed in the page as displayed: the paper is the crop box's size
// and a table ending just above its foot stays on its page, where the PDF shows it, rather than
// being moved up or on to another page.
TEST_F(WordEndToEnd, TablesOfCroppedPagesKeepTheirPlaces) {
  const Converted &r = converted_[kCroppedTableFile];
  ASSERT_TRUE(r.ok);
  EXPECT_NE(testsupport::readFile(r.doc).find("\\trowd"), std::string::npos) << "no table";
  EXPECT_EQ(r.office.pages, 1);
  ASSERT_FALSE(r.office.sizes.empty());
  EXPECT_NEAR(r.office.sizes[0].width, 552, 1.0);
  EXPECT_NEAR(r.office.sizes[0].height, 712, 1.0);
  const auto source = pageWords(r.sourcePdf);
  const auto office = pageWords(r.officePdf);
  ASSERT_EQ(source.size(), 1u);
  ASSERT_FALSE(office.empty());
  ASSERT_GT(source[0].size(), 20u);
  // Each word where the crop box shows it, within a few points: no shift of the whole.
  for (const BoxWord &w : source[0]) {
    double nearest = 1e9;
    for (const BoxWord &o : office[0])
      if (o.text == w.text) nearest = std::min(nearest, std::hypot(o.x - w.x, o.y - w.y));
    EXPECT_LE(nearest, 5.0) << w.text << " at " << w.x << ", " << w.y;
  }
}

// Read back by LibreOffice and saved as .docx, a head over two columns is one cell spanning
// both, a head beside them one cell merged down over both head rows, and the body keeps its six
// columns.
TEST_F(WordEndToEnd, HeadsOverColumnsAreMergedCells) {
  ASSERT_TRUE(converted_[kGroupedHeadsFile].ok);
  std::vector<std::string> rows;
  for (const std::string &line : linesOf(groupedCells_))
    if (!line.empty()) rows.push_back(line);
  ASSERT_GE(rows.size(), 3u) << groupedCells_;
  EXPECT_EQ(rows[0], "1:restart:County\t2:-:2005\t2:-:2010\t1:restart:Difference") << groupedCells_;
  EXPECT_EQ(rows[1], "1:continue:\t1:-:Estimate\t1:-:Margin of error\t1:-:Estimate\t1:-:Margin of error\t"
                     "1:continue:")
      << groupedCells_;
  EXPECT_EQ(rows[2].rfind("1:-:Harbour\t1:-:", 0), 0u) << groupedCells_;
  EXPECT_EQ(std::count(rows[2].begin(), rows[2].end(), '\t'), 5) << groupedCells_;
}

// LibreOffice opens the written link as a hyperlink to the PDF's target.
TEST_F(WordEndToEnd, LinksStayLinks) {
  EXPECT_NE(testsupport::readFile(converted_[kLinkFile].doc).find("HYPERLINK \"https://martin-thoma.com/\""),
            std::string::npos);
  EXPECT_NE(linkOdtContent_.find("xlink:href=\"https://martin-thoma.com/\""), std::string::npos);
}

// The measures themselves, on texts whose answer is known.
TEST(WordEndToEndMeasures, ShareAndOrder) {
  EXPECT_DOUBLE_EQ(wordShare("a b a c", "A, b!"), 0.5);
  EXPECT_DOUBLE_EQ(wordShare("Straße über", "STRASSE Über straße"), 1.0);
  EXPECT_EQ(wordsOf(joinBrokenWords(L"adip-\n  iscing well-known pre- \nfix")),
            (std::vector<std::wstring>{L"adipiscing", L"well", L"known", L"prefix"}));
  const std::string source = "one two three four\nfive six seven eight\nnine ten eleven twelve\n";
  const OrderResult same = lineOrder(source, "one two three four five six seven eight nine ten eleven twelve");
  EXPECT_DOUBLE_EQ(same.found, 1.0);
  EXPECT_DOUBLE_EQ(same.inOrder, 1.0);
  const OrderResult swapped = lineOrder(source, "nine ten eleven twelve one two three four five six seven eight");
  EXPECT_DOUBLE_EQ(swapped.found, 1.0);
  EXPECT_NEAR(swapped.inOrder, 2.0 / 3, 1e-9);
  // A repeated line counts once, at whichever place keeps the order.
  const OrderResult repeated =
      lineOrder(source + "one two three four\n", "one two three four five six seven eight nine ten eleven twelve");
  EXPECT_DOUBLE_EQ(repeated.found, 1.0);
  EXPECT_NEAR(repeated.inOrder, 3.0 / 4, 1e-9);
  EXPECT_DOUBLE_EQ(lineOrder(source, "five six seven").found, 0.0);
}

TEST(WordEndToEndMeasures, Placement) {
  // Page 1: every word moved alike by (5, 3) but "c", which moved 4 more to the right; "x"
  // is missing. Page 2 of the source has no page in the other.
  const std::vector<std::vector<BoxWord>> source = {
      {{"a", 10, 10}, {"b", 50, 10}, {"c", 90, 10}, {"a", 10, 30}, {"x", 0, 0}}, {{"d", 1, 1}}};
  const std::vector<std::vector<BoxWord>> other = {{{"a", 15, 13}, {"b", 55, 13}, {"c", 99, 13}, {"a", 15, 33}}};
  const Placement p = placement(source, other);
  EXPECT_EQ(p.words, 6u);
  EXPECT_EQ(p.found, 4u);
  EXPECT_EQ(p.within2, 3u);
  EXPECT_EQ(p.within10, 4u);
}

}  // namespace
