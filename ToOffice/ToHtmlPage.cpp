// Page files of the HTML site: absolutely positioned pictures, texts and tables
// over the page's background, with URI links turned into anchors.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "FileCopy.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "LinkSafety.h"
#include "TextConvert.h"
#include "ToHtml.h"
#include "ToHtmlMarkup.h"
#include "ZQPdf.h"

namespace {

const char *const kPageHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
    "<style type=\"text/css\">\n<!-- \n div ,table{position:absolute;} \n"
    " body { font-family : \"Lucida Grande, Verdana, Lucida, Arial, Helvetica,sans-serif;\" }\n"
    "  a:link{text-decoration : none ;}\n"
    " a:visited {text-decoration : none ;color : #c30 ;}\n"
    "  a:hover {text-decoration : underline ;color : #f60 ;} \n"
    "  a:active {text-decoration : none ;color : #F90 ;}  \n"
    "table,td{border-collapse:collapse;border-color:#000000}-->\n</style>\n</head>";

// Repeated line breaks and blanks in table cells stop at this count, so that a
// text of almost no height cannot blow a cell up without bound; a count that
// is not a number (a text of no height) gives none.
constexpr double kMaxRepeat = 1000;

std::string repeat(const char *piece, double count) {
  std::string out;
  if (!std::isfinite(count) || !(count >= 1)) return out;
  const int n = static_cast<int>(std::min(std::trunc(count), kMaxRepeat));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

bool isBlack(int colour) { return (colour & 0xFFFFFF) == 0; }

std::string rgb(int colour) {
  return htmlFormat("RGB(%d,%d,%d)", colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

// One positioned text div (points), its colour only when not black.
std::string textDiv(double left, double top, double size, const std::string &font, int colour) {
  const std::string name = htmlFontName(font);
  if (isBlack(colour))
    return htmlFormat("\n<div style=\"left:%fpt;top:%fpt;FONT-SIZE:%fpt;font-family:%s\">", left, top, size,
                      name.c_str());
  return htmlFormat("\n<div style=\"left:%fpt;top:%fpt;FONT-SIZE:%fpt; COLOR:%s;font-family:%s\">", left, top, size,
                    rgb(colour).c_str(), name.c_str());
}

// ---- The link pass ----

struct SetText {
  const ZQPdfText *text;
  std::wstring markup;  // what the div shows: escaped characters and anchors
};

// A number of characters from a position ratio: the integer part, plus one
// when the fraction exceeds 0.15. False when the value is not usable.
bool count15(double value, long long &n) {
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
  const double whole = std::trunc(value);
  n = static_cast<long long>(whole);
  if (value - whole > 0.15) ++n;
  return true;
}

bool wholePart(double value, long long &n) {
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
  n = static_cast<long long>(std::trunc(value));
  return true;
}

// R[a, b): fails when a lies outside R; an end before a or past R means R's end.
bool slice(const std::wstring &r, long long a, long long b, std::wstring &out) {
  const long long length = static_cast<long long>(r.size());
  if (a < 0 || a > length) return false;
  if (b < a || b > length) b = length;
  out = r.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  return true;
}

class LinkPass {
public:
  LinkPass(std::vector<SetText> &texts) : texts_(texts) {}

  void run(const std::vector<ZQPdfLink> &links) {
    for (const ZQPdfLink &link : links) {
      if (link.kind != ZQPdfLink::kUri) continue;
      if (!apply(link)) {
        parts_.clear();
        return;
      }
    }
    flush();
  }

private:
  static double charWidth(const ZQPdfText &t) {
    return (t.xMax - t.xMin) / static_cast<double>(t.wideText.size());
  }

  std::wstring anchor(const ZQPdfLink &link, const std::wstring &plain) const {
    return htmlLink(link.uri, htmlEscapeWide(plain));
  }

  void flush() {
    if (parts_.empty()) return;
    std::wstring joined;
    for (const std::wstring &part : parts_) joined += part;
    const long long length = static_cast<long long>(r_.size());
    if (o_ >= 0 && o_ < length - 1) joined += htmlEscapeWide(r_.substr(static_cast<size_t>(o_)));
    texts_[c_].markup = joined;
    parts_.clear();
  }

  // Starts a split of text i: remembers its characters and their width.
  void beginSplit(size_t i) {
    flush();
    c_ = i;
    r_ = texts_[i].text->wideText;
    w_ = charWidth(*texts_[i].text);
  }

  // One link; false when a split range falls outside its text.
  bool apply(const ZQPdfLink &link) {
    const double lx0 = std::trunc(link.x0), lx1 = std::trunc(link.x1);
    for (size_t i = cursor_; i < texts_.size(); ++i) {
      const ZQPdfText &t = *texts_[i].text;
      if (!(t.baseline > link.yTop && t.baseline < link.yBottom)) continue;
      const double tx0 = std::trunc(t.xMin), tx1 = std::trunc(t.xMax);
      const bool split = !parts_.empty() && c_ == i;
      const bool reachesEnd = lx1 >= tx1 || tx1 - lx1 <= 2;
      if (lx0 <= tx0) {
        if (reachesEnd) {
          texts_[i].markup = htmlLink(link.uri, texts_[i].markup);
          cursor_ = i + 1;
          return true;
        }
        if (split) continue;
        beginSplit(i);
        long long n;
        std::wstring head;
        if (!count15((link.x1 - t.xMin) / w_, n) || !slice(r_, 0, n, head)) return false;
        parts_.push_back(anchor(link, head));
        o_ = n;
        cursor_ = i;
        return true;
      }
      if (lx0 >= tx1) continue;
      if (!reachesEnd) {
        if (!split) {
          beginSplit(i);
          o_ = 0;
          cursor_ = i;
        }
        long long a, b;
        std::wstring before, inside;
        if (!count15((link.x0 - t.xMin) / w_, a) || !count15((link.x1 - link.x0) / w_, b)) return false;
        if (!slice(r_, o_, a, before) || !slice(r_, a, a + b, inside)) return false;
        parts_.push_back(htmlEscapeWide(before));
        parts_.push_back(anchor(link, inside));
        o_ = a + b;
        return true;
      }
      if (split) {
        long long n;
        std::wstring before, tail;
        const long long length = static_cast<long long>(r_.size());
        if (!wholePart((t.xMax - link.x0) / w_, n)) return false;
        if (!slice(r_, o_, length - n, before) || !slice(r_, length - n, length, tail)) return false;
        std::wstring joined;
        for (const std::wstring &part : parts_) joined += part;
        texts_[i].markup = joined + htmlEscapeWide(before) + anchor(link, tail);
        parts_.clear();
        cursor_ = i + 1;
        return true;
      }
      if (lx0 - tx0 < 4) {
        texts_[i].markup = htmlLink(link.uri, texts_[i].markup);
        cursor_ = i + 1;
        return true;
      }
      long long n;
      std::wstring before, tail;
      const std::wstring &plain = t.wideText;
      const long long length = static_cast<long long>(plain.size());
      if (!count15((t.xMax - link.x0) / charWidth(t), n)) return false;
      if (!slice(plain, 0, length - n, before) || !slice(plain, length - n, length, tail)) return false;
      texts_[i].markup = htmlEscapeWide(before) + anchor(link, tail);
      cursor_ = i + 1;
      return true;
    }
    return true;
  }

  std::vector<SetText> &texts_;
  size_t cursor_ = 0;
  size_t c_ = 0;                   // the split text
  std::wstring r_;                 // its characters when the split began
  double w_ = 0;                   // their width
  std::vector<std::wstring> parts_;  // pending parts, markup
  long long o_ = 0;                // characters of r_ the parts cover
};

// The page's texts, those that table detection moved into its tables
// included, ordered by truncated baseline, then xMin; of texts equal in both
// only the first (flow texts before table texts, each in list order).
std::vector<SetText> orderedTexts(const ZQPdfPage &page) {
  struct Less {
    bool operator()(const ZQPdfText *a, const ZQPdfText *b) const { return compareTextsByPosition(*a, *b); }
  };
  std::set<const ZQPdfText *, Less> ordered;
  for (const std::vector<ZQPdfText *> *list : {&page.texts, &page.tableTexts})
    for (const ZQPdfText *text : *list)
      if (text) ordered.insert(text);
  std::vector<SetText> out;
  out.reserve(ordered.size());
  for (const ZQPdfText *text : ordered) out.push_back({text, htmlEscapeWide(text->wideText)});
  return out;
}

// ---- Page parts ----

std::string pictures(const ZQPdfPage &page, const std::string &siteFolder, HtmlPictureNames &names) {
  const std::string imagesFolder = siteFolder + "images/";
  std::string block;
  for (const ZQPdfImage *image : page.images) {
    if (!image) continue;
    std::string name;
    auto known = names.find(image->pngPath);
    if (known != names.end()) {
      name = known->second;
    } else {
      name = GetFileNameFromFullPath(image->pngPath);
      if (name == "." || name == "..") name.clear();
      // A name already used in the folder (a background, another picture) is
      // not replaced: the picture gets a free name of its own.
      if (!name.empty() && platform::pathExists(imagesFolder + name))
        name = GetFileNameFromFullPath(RenameFileNameIfExist(imagesFolder + name));
      if (!name.empty()) {
        cpFile(imagesFolder + name, image->pngPath);
        names[image->pngPath] = name;
      }
    }
    block += htmlFormat("<div style=\"left:%.2fpx;top:%.2fpx\">\n<img alt='img' src='images/%s' width=\"%.2fpx\" "
                        "height=\"%.2fpx\"/>\n</div>",
                        image->x * 4 / 3, image->y * 4 / 3, htmlEscapeAttribute(name).c_str(),
                        image->width * 4 / 3, image->height * 4 / 3);
  }
  return block;
}

std::string texts(const std::vector<SetText> &ordered) {
  std::string out;
  for (const SetText &entry : ordered) {
    const ZQPdfText &t = *entry.text;
    if (isSymbolFont(t)) {
      for (const ZQPdfSubText &word : t.words) {
        const std::string font = word.fontName == "Symbol" ? std::string() : word.fontName;
        out += textDiv(word.xMin, word.yMin, word.yMax - word.yMin, font, t.color);
        out += WideToUtf8(htmlEscapeWide(word.wideText));
        out += "</div>\n";
      }
      continue;
    }
    std::string font = t.fontName;
    double size = t.fontSize;
    if (font == "Symbol") {
      if (t.words.size() < 2) {
        font.clear();
      } else {
        for (const ZQPdfSubText &word : t.words) {
          if (word.fontName == "Symbol") continue;
          font = word.fontName;
          size = word.yMax - word.yMin;
          break;
        }
      }
    }
    out += textDiv(t.xMin, t.yMin, size, font, t.color);
    out += WideToUtf8(entry.markup);
    out += "</div>\n";
  }
  return out;
}

// The content of one table cell: its texts placed by line breaks and blanks,
// each wrapped by the page links over its baseline and centre.
std::string cellContent(const ZQPdfTableCell &cell, const std::vector<ZQPdfLink> &links) {
  std::vector<const ZQPdfText *> cellTexts;
  for (const ZQPdfText *text : cell.texts) {
    if (!text) continue;
    bool seen = false;
    for (const ZQPdfText *other : cellTexts) seen = seen || other == text;
    if (!seen) cellTexts.push_back(text);
  }
  if (cellTexts.empty()) return "&nbsp;&nbsp;";
  std::string content;
  const ZQPdfText *previous = nullptr;
  for (const ZQPdfText *t : cellTexts) {
    const double height = t->yMax - t->yMin;
    std::string prefix;
    const auto indent = [&] {
      if (t->xMin - cell.x0 > 6) prefix += repeat("&nbsp;", (t->xMin - cell.x0 - 6) / 5);
    };
    if (!previous) {
      prefix += repeat("<br/>", (t->yMin - cell.y0) / height);
      indent();
    } else if (t->baseline > previous->baseline) {
      const double lines = std::trunc((t->yMin - previous->yMax) / (previous->yMax - previous->yMin));
      prefix += repeat("<br/>", lines + 1);
      indent();
    } else {
      prefix += repeat("&nbsp;", (t->xMin - previous->xMax) / 5);
    }
    std::wstring markup = htmlEscapeWide(t->wideText);
    const double centre = (t->xMin + t->xMax) * 0.5;
    for (const ZQPdfLink &link : links) {
      if (link.yTop < t->baseline && link.yBottom > t->baseline && link.x0 < centre && link.x1 > centre)
        markup = htmlLink(link.uri, markup);
    }
    if (isBlack(t->color))
      content += htmlFormat("%s<span style=\"font-size:%.2fpx;);\">", prefix.c_str(), height * 4 / 3);
    else
      content += htmlFormat("%s<span style=\"font-size:%.2fpx; color:%s;\">", prefix.c_str(), height * 4 / 3,
                            rgb(t->color).c_str());
    content += WideToUtf8(markup);
    content += "</span>";
    previous = t;
  }
  return content;
}

std::string table(const ZQPdfTable &table, const std::vector<ZQPdfLink> &links) {
  std::string out = htmlFormat("<table style=\"left:%.2fpx;top:%.2fpx\" width='%.2f' height='%.2f' border='1'>\n",
                               table.x * 4 / 3, table.y * 4 / 3, table.width * 4 / 3, table.height * 4 / 3);
  std::string rows = "<tr>";
  int currentRow = 1;
  for (const ZQPdfTableCell &cell : table.cells) {
    if (cell.mergeNext) continue;
    const std::string content = cellContent(cell, links);
    if (cell.row > currentRow) {
      rows += "</tr>\n<tr>";
      currentRow = cell.row;
    }
    rows += "<td ";
    if (cell.columnSpan >= 2) rows += htmlFormat(" colspan=\"%d\"", cell.columnSpan);
    if (cell.rowSpan >= 2) rows += htmlFormat(" rowspan=\"%d\"", cell.rowSpan);
    if (cell.hasFill)
      rows += htmlFormat(" style=\"background-color:%s; border-color:%s \"", rgb(cell.fillColor).c_str(),
                         rgb(cell.borderColor).c_str());
    rows += ">" + content + "</td>";
  }
  out += rows + "</tr>";
  out += "\n</table>";
  return out;
}

}  // namespace

bool isSymbolFont(const ZQPdfText &text) {
  return text.fontName == "Webdings" || text.fontName == "Wingdings" || text.fontName == "Wingdings 2" ||
         text.fontName == "Wingdings 3";
}

std::wstring htmlLink(const std::string &uri, const std::wstring &text) {
  if (!uriIsSafeLink(uri)) return text;
  return L"<a href=\"" + Utf8ToWide(htmlEscapeAttribute(uri)) + L"\">" + text + L"</a>";
}

void writeHtmlPage(const ZQPdfPage &page, int pageNumber, const std::string &siteFolder, HtmlPictureNames &names) {
  std::vector<SetText> ordered = orderedTexts(page);
  LinkPass(ordered).run(page.links);

  std::string out = kPageHead;
  // A page without a background (an empty box) names none.
  if (pageHasBackground(page))
    out += "<body background=\"images/bg" + std::to_string(pageNumber) + ".png\" style=\"background-repeat:no-repeat\">\n";
  else
    out += "<body>\n";
  out += pictures(page, siteFolder, names);
  out += texts(ordered);
  for (const ZQPdfTable &t : page.tables) out += table(t, page.links);
  out += "<br/><br/><br/></body>\n</html>";
  platform::writeBytes(out, siteFolder + "page" + std::to_string(pageNumber) + ".html");
}
