// Page files of the HTML site: absolutely positioned pictures, texts and tables
// over the page's background, with URI links turned into anchors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "FileCopy.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "FontMetrics.h"
#include "LinkSafety.h"
#include "OfficeTableGrid.h"
#include "OfficeTextRuns.h"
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

bool isBlack(int colour) { return (colour & 0xFFFFFF) == 0; }

std::string rgb(int colour) {
  return htmlFormat("RGB(%d,%d,%d)", colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

// Points with at most two decimals: "12pt", "10.92pt".
std::string points(double value) {
  if (!std::isfinite(value)) value = 0;
  std::string out = htmlFormat("%.2f", value);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out + "pt";
}

// The generic family of a written family's face: monospace or sans-serif by
// the name (the page model names the family of a face it only knows by its
// descriptor's flags Courier New, Arial or Times New Roman), serif otherwise,
// as are Symbol's letters.
const char *genericFamily(const std::string &family) {
  static const char *const kMono[] = {"courier", "mono", "consolas", "console"};
  static const char *const kSans[] = {"arial",  "helvetica", "calibri", "tahoma",   "verdana",  "impact", "sans",
                                      "gothic", "segoe",     "trebuchet", "candara", "corbel", "lucida"};
  std::string lower = family;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *part : kMono)
    if (lower.find(part) != std::string::npos) return "monospace";
  for (const char *part : kSans)
    if (lower.find(part) != std::string::npos) return "sans-serif";
  return "serif";
}

// The family with the generic family a reader falls back on when it lacks it;
// the generic family alone for none.
std::string fontFamily(const std::string &family) {
  const std::string name = htmlFontName(family);
  if (name.empty()) return genericFamily(family);
  return name + "," + genericFamily(family);
}

// One positioned text div (points), its colour only when not black; hidden
// text transparent.
std::string textDiv(double left, double top, double size, const std::string &font, int colour, bool hidden) {
  const std::string name = htmlFontName(font);
  if (hidden)
    return htmlFormat("\n<div style=\"left:%fpt;top:%fpt;FONT-SIZE:%fpt; COLOR:transparent;font-family:%s\">", left,
                      top, size, name.c_str());
  if (isBlack(colour))
    return htmlFormat("\n<div style=\"left:%fpt;top:%fpt;FONT-SIZE:%fpt;font-family:%s\">", left, top, size,
                      name.c_str());
  return htmlFormat("\n<div style=\"left:%fpt;top:%fpt;FONT-SIZE:%fpt; COLOR:%s;font-family:%s\">", left, top, size,
                    rgb(colour).c_str(), name.c_str());
}

// The opening div of a text line set in the style of its first run: place,
// exact size, colour (transparent for a hidden style), family, weight and slant, and the character spacing
// that keeps its words at their places. The line neither wraps nor kerns
// (its spacing is fitted to unkerned widths). A turn, when given, is the
// transform that turns the line about its middle. A line read right to left
// says so; it fits its text, so it stands where a line read left to right would.
std::string lineDiv(double left, double top, const OfficeTextRun &style, int colour, double spacing,
                    const std::string &turn, bool rightToLeft) {
  std::string css = htmlFormat("left:%fpt;top:%fpt;FONT-SIZE:%s;", left, top, points(style.size).c_str());
  if (style.hidden)
    css += " COLOR:transparent;";
  else if (!isBlack(colour))
    css += " COLOR:" + rgb(colour) + ";";
  css += "font-family:" + fontFamily(style.family);
  if (style.bold) css += ";font-weight:bold";
  if (style.italic) css += ";font-style:italic";
  if (spacing != 0) css += ";letter-spacing:" + points(spacing);
  css += ";white-space:pre;font-kerning:none";
  css += turn;
  return std::string(rightToLeft ? "\n<div dir=\"rtl\" style=\"" : "\n<div style=\"") + css + "\">";
}

// A run's markup inside the anchor of its link, when it is in one.
std::wstring linkedMarkup(const OfficeTextRun &run, const std::wstring &markup) {
  return run.isLink ? htmlLink(run.url, markup) : markup;
}

// Whether a run looks as the line's style and colour and the first run set
// it: runSpan would give it no style of its own.
bool sameLook(const OfficeTextRun &run, const OfficeTextRun &first, const OfficeTextRun &line, int lineColour) {
  return run.size == line.size && run.family == line.family && run.bold == line.bold && run.italic == line.italic &&
         run.hidden == line.hidden && run.color == lineColour && run.spacing == first.spacing;
}

// A run inside a line's div: a span with what sets it apart from the line's
// style, its own spacing and its rise.
std::string runSpan(const OfficeTextRun &run, const OfficeTextRun &line, int lineColour) {
  std::string css;
  if (run.size != line.size) css += "font-size:" + points(run.size) + ";";
  if (run.family != line.family) css += "font-family:" + fontFamily(run.family) + ";";
  if (run.bold != line.bold) css += run.bold ? "font-weight:bold;" : "font-weight:normal;";
  if (run.italic != line.italic) css += run.italic ? "font-style:italic;" : "font-style:normal;";
  if (run.hidden && !line.hidden)
    css += "color:transparent;";
  else if (run.color != lineColour || run.hidden != line.hidden)
    css += "color:" + rgb(run.color) + ";";
  if (run.spacing != 0) css += "letter-spacing:" + points(run.spacing) + ";";
  // A run raised or lowered off the line's baseline is moved by its own
  // offset, which leaves the line's box as it is.
  if (run.rise != 0 && std::isfinite(run.rise)) css += "position:relative;top:" + points(-run.rise) + ";";
  const std::string text = WideToUtf8(htmlEscapeWide(run.text));
  std::string out = text;
  if (!css.empty()) {
    css.pop_back();
    out = "<span style=\"" + css + "\">" + text + "</span>";
  }
  return WideToUtf8(linkedMarkup(run, Utf8ToWide(out)));
}

// ---- Texts ----

struct SetText {
  const ZQPdfText *text;
  std::wstring chars;  // its characters as shown (shownCharacters)
};

// Where a line read up or down starts along the page: its top. Lines on one
// vertical line share their baseline and left edge; 0 for other lines.
double turnedLineTop(const ZQPdfText &text) {
  const int turn = text.lineTurn();
  return turn == 90 || turn == 270 ? text.yMin : 0;
}

// The page's texts, those that table detection moved into its tables and the
// hidden ones set aside included, ordered by truncated baseline, then xMin,
// then (lines read up or down) top; of texts equal in all three only the first
// (flow texts, then table texts, then hidden ones, each in list order).
std::vector<SetText> orderedTexts(const ZQPdfPage &page) {
  struct Less {
    bool operator()(const ZQPdfText *a, const ZQPdfText *b) const {
      if (compareTextsByPosition(*a, *b)) return true;
      if (compareTextsByPosition(*b, *a)) return false;
      // NaN after every number, as the position order has it.
      const double ta = turnedLineTop(*a), tb = turnedLineTop(*b);
      if (std::isnan(ta)) return false;
      return std::isnan(tb) || ta < tb;
    }
  };
  std::set<const ZQPdfText *, Less> ordered;
  for (const std::vector<ZQPdfText *> *list : {&page.texts, &page.tableTexts, &page.hiddenTexts})
    for (const ZQPdfText *text : *list)
      if (text) ordered.insert(text);
  std::vector<SetText> out;
  out.reserve(ordered.size());
  for (const ZQPdfText *text : ordered) {
    out.push_back({text, shownCharacters(*text)});
  }
  return out;
}

// ---- Page parts ----

// The width a line of the PDF is drawn with: a hairline (no width) takes a pixel, and
// none takes more than the thickest bar read as a rule.
double lineWidth(double width) {
  if (!std::isfinite(width) || width <= 0) return 0.75;
  return std::min(width, 4.0);
}

// The border style of a line of a style (ZQPdfLineStyle).
const char *borderStyle(int style) {
  switch (style) {
    case kDottedLine: return "dotted";
    case kDashedLine: return "dashed";
    case kDoubleLine: return "double";
    default: return "solid";
  }
}

// The width a line of a style is drawn with: a double line takes the three pixels its
// two lines and the space between need.
double styledWidth(double width, int style) { return style == kDoubleLine ? std::max(width, 2.25) : width; }

// A line across or upright from (x0, y0) to (x1, y1), points, w wide: a div of one
// border, which prints without background graphics.
std::string ruleDiv(double x0, double y0, double x1, double y1, double w, int colour, int style = kSolidLine) {
  const bool across = x1 - x0 >= y1 - y0;
  w = styledWidth(w, style);
  return "\n<div style=\"left:" + points(across ? x0 : x0 - w / 2) + ";top:" + points(across ? y0 - w / 2 : y0) +
         ";width:" + points(across ? x1 - x0 : 0) + ";height:" + points(across ? 0 : y1 - y0) + ";border-" +
         (across ? "top" : "left") + ":" + points(w) + " " + borderStyle(style) + " " + rgb(colour) + "\"></div>";
}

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

// The most dashes a line takes: a pattern repeating more often along it (far finer than a
// printer shows) is drawn whole.
constexpr double kMostDashesALine = 100000;

// The dash lengths a dotted or dashed stroke w wide is drawn with, points: the PDF's when it
// gives them, else the dashes Office scales with a line (as the Word and PowerPoint outputs
// draw it): dots as long as it is wide, dashes three times that, gaps of one width; at most
// kMostLineDashes lengths. Empty for a solid line.
std::vector<double> strokeDashes(const ZQPdfGraphicPath &path, double w) {
  if (path.lineStyle != kDottedLine && path.lineStyle != kDashedLine) return {};
  const std::vector<double> &dash = path.dash;
  double sum = 0;
  bool usable = !dash.empty();
  for (double d : dash) {
    usable = usable && std::isfinite(d) && d >= 0;
    sum += d;
  }
  if (!usable || !(sum > 0) || !std::isfinite(sum)) {
    if (path.lineStyle == kDottedLine) return {w, w};
    return {3 * w, w};
  }
  return lineDashes(dash);
}

// The page's lines across and upright, drawn over its pictures as one picture of lines in
// points, each at its width, colour, ends and dashes: a stroke of SVG prints at its width and
// with the PDF's dashes, where a border is cut to whole pixels (a 2 pt rule prints 1.5 pt) and
// dashed as the browser likes, and needs no background graphics printed.
std::string svgLines(const ZQPdfPage &page) {
  // Lines far past the page are cut to it; none is wider than what covers the page.
  const double kReach = 1e6;
  const double widest = 2 * std::max(page.width, page.height);
  auto number = [&](double value) {
    const std::string pt = points(std::max(-kReach, std::min(kReach, value)));
    return pt.substr(0, pt.size() - 2);
  };
  std::string lines;
  // Lines that run on from one another in a path, in one colour, are one stroke, so that
  // their corners join as the PDF's do and their dashes run on round them; a closed run
  // closes.
  struct Point {
    double x, y;
  };
  std::vector<Point> run;
  const ZQPdfPathSegment *runColour = nullptr;
  double runWidth = 0;
  // The path's ends and dashes, and how far along it (points) the run starts and ends.
  std::string ends;
  std::vector<double> dashes;
  double period = 0, runFrom = 0, runTo = 0, along = 0;
  auto sameColour = [](const ZQPdfPathSegment &a, const ZQPdfPathSegment &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  auto near = [](const Point &a, const Point &b) { return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01; };
  auto flush = [&]() {
    if (run.size() >= 2) {
      // A closed run has no ends.
      const bool closed = run.size() > 3 && near(run.front(), run.back());
      std::string stroke =
          "\" stroke=\"" +
          htmlFormat("#%02x%02x%02x", runColour->red & 255, runColour->green & 255, runColour->blue & 255) +
          "\" stroke-width=\"" + number(runWidth) + "\"" + (closed ? "" : ends);
      if (!dashes.empty() && (runTo - runFrom) / period <= kMostDashesALine) {
        std::string list;
        for (double d : dashes) list += (list.empty() ? "" : " ") + number(d);
        stroke += " stroke-dasharray=\"" + list + "\"";
        // Where the pattern stands at the run's start, within one period of it.
        double offset = std::fmod(runFrom, period);
        if (offset < 0) offset += period;
        if (offset >= 0.005) stroke += " stroke-dashoffset=\"" + number(offset) + "\"";
      }
      stroke += "/>";
      if (run.size() == 2) {
        lines += "\n<line x1=\"" + number(run[0].x) + "\" y1=\"" + number(run[0].y) + "\" x2=\"" + number(run[1].x) +
                 "\" y2=\"" + number(run[1].y) + stroke;
      } else {
        std::string d = "M" + number(run[0].x) + " " + number(run[0].y);
        for (size_t i = 1; i + (closed ? 1 : 0) < run.size(); ++i)
          d += " L" + number(run[i].x) + " " + number(run[i].y);
        if (closed) d += " Z";
        lines += "\n<path d=\"" + d + "\" fill=\"none" + stroke;
      }
    }
    run.clear();
  };
  for (const ZQPdfGraphicPath &path : page.graphicPaths) {
    // A hairline (no width) takes a pixel.
    const double w = std::isfinite(path.lineWidth) && path.lineWidth > 0 ? std::min(path.lineWidth, widest) : 0.75;
    ends = path.lineCap == 1 ? " stroke-linecap=\"round\"" : path.lineCap == 2 ? " stroke-linecap=\"square\"" : "";
    dashes = strokeDashes(path, w);
    // An odd count of lengths repeats with dashes and gaps swapped.
    period = 0;
    for (double d : dashes) period += d;
    if (dashes.size() % 2) period *= 2;
    // The pattern starts at the PDF's phase where the path starts, and runs on along its
    // pieces; a piece that does not start where the one before ends starts it again.
    along = std::isfinite(path.dashPhase) ? std::max(-kReach, std::min(kReach, path.dashPhase)) : 0;
    const double phase = along;
    const ZQPdfPathSegment *before = nullptr;
    for (const ZQPdfPathSegment &s : path.segments) {
      if (before && !(before->x1 == s.x0 && before->y1 == s.y0)) along = phase;
      before = &s;
      const double from = along;
      const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
      if (std::isfinite(length)) along = std::min(along + length, 2 * kReach);
      if (!htmlAxisLine(path, s)) {
        flush();
        continue;
      }
      if (!run.empty() && !(sameColour(s, *runColour) && near(run.back(), {s.x0, s.y0}))) flush();
      if (run.empty()) {
        run.push_back({s.x0, s.y0});
        runColour = &s;
        runWidth = w;
        runFrom = from;
      }
      run.push_back({s.x1, s.y1});
      runTo = along;
    }
    flush();
  }
  if (lines.empty()) return lines;
  const std::string width = number(page.width), height = number(page.height);
  return "\n<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"position:absolute;left:0pt;top:0pt;pointer-events:none\" "
         "width=\"" + width + "pt\" height=\"" + height + "pt\" viewBox=\"0 0 " + width + " " + height + "\">" + lines +
         "\n</svg>";
}

// The page's lines across and upright, over its pictures (htmlDrawsAxisLines). None on a page
// of too many for its file: its background draws them.
std::string pageLines(const ZQPdfPage &page) {
  if (!htmlDrawsAxisLines(page)) return std::string();
  return svgLines(page);
}

// How far a line's div starts above the PDF's top of the line so that a
// browser sets its baseline on the PDF's: a line of normal height puts its
// baseline its face's ascent and half its line gap below its top, the most of
// its runs' and of the div's own style. None unless every run is in a standard
// family, whose face the browser is known to set it in, and none where the
// baseline is not within the line's box.
double lineRise(const ZQPdfText &line, std::vector<OfficeTextRun> runs, const OfficeTextRun &style) {
  runs.push_back(style);
  double above = 0;
  for (const OfficeTextRun &run : runs) {
    double ascent = 0, gap = 0;
    if (!FontMetrics::hasMetrics(run.family) ||
        !FontMetrics::ascent(run.family, run.bold, run.italic, run.size, ascent, gap))
      return 0;
    above = std::max(above, ascent + gap / 2);
  }
  return line.riseOntoBaseline(above);
}

// Where a line that no spacing sets on its words' places (a family the
// browser sets in a face of its own widths) is cut so that a word far past the
// one before (a list item after its bullet, a field after a tab) keeps its
// place: before each word more than three spaces (of a quarter em) and a point
// past the end of the word before. Each cut: the index of the word's first
// character in chars, and its place from the line's start.
struct Stop {
  size_t at;
  double x;
};
std::vector<Stop> gapStops(const ZQPdfText &line, const std::wstring &chars) {
  std::vector<Stop> stops;
  size_t from = 0;
  const ZQPdfSubText *before = nullptr;
  for (const ZQPdfSubText &w : line.words) {
    const size_t at = w.wideText.empty() ? std::wstring::npos : chars.find(w.wideText, from);
    if (at != std::wstring::npos) {
      from = at + w.wideText.size();
      const double em = before ? std::max(w.fontSize, before->fontSize) : 0;
      const double x = w.xMin - line.xMin;
      if (before && at > (stops.empty() ? 0 : stops.back().at) && w.xMin - before->xMax > 0.75 * em + 1 && em > 0 &&
          std::isfinite(x) && x > (stops.empty() ? 0 : stops.back().x))
        stops.push_back({at, x});
    }
    before = &w;
  }
  return stops;
}

// The runs of a line cut at the stops: each stretch before a stop a box as
// wide as from its place to the stop's, the last one as it runs on.
std::string stretches(const std::vector<OfficeTextRun> &runs, const std::vector<Stop> &stops,
                      const OfficeTextRun &style, int colour) {
  std::string out;
  size_t next = 0;  // the next stop
  double x = 0;     // where the open stretch starts
  size_t c = 0;     // characters written
  out += "<span style=\"display:inline-block;width:" + points(stops.front().x) + "\">";
  for (const OfficeTextRun &run : runs) {
    size_t i = 0;
    while (i < run.text.size()) {
      const size_t end = next < stops.size() ? std::min(run.text.size(), stops[next].at - c) : run.text.size();
      if (end > i) {
        OfficeTextRun piece = run;
        piece.text = run.text.substr(i, end - i);
        out += runSpan(piece, style, colour);
      }
      c += end - i;
      i = end;
      if (next < stops.size() && c == stops[next].at) {
        x = stops[next].x;
        ++next;
        out += "</span>";
        if (next < stops.size()) out += "<span style=\"display:inline-block;width:" + points(stops[next].x - x) + "\">";
      }
    }
  }
  if (next < stops.size()) out += "</span>";
  return out;
}

// The div of one text line, placed from the origin (points): a Wingdings
// line as a div per word.
std::string textMarkup(const SetText &entry, double originX, double originY) {
  const ZQPdfText &t = *entry.text;
  std::string out;
  if (isSymbolFont(t)) {
    for (const ZQPdfSubText &word : t.words) {
      const std::string font = word.fontName == "Symbol" ? std::string() : word.fontName;
      out += textDiv(word.xMin - originX, word.yMin - originY, word.yMax - word.yMin, font, t.color, word.hidden);
      std::wstring chars = word.wideText;
      for (wchar_t &c : chars) c = symbolCharacter(word.fontName, c);
      out += WideToUtf8(htmlEscapeWide(chars));
      out += "</div>\n";
    }
    return out;
  }
  // A line read up, down or upside down is laid out upright, then turned
  // about its middle to where the page has it.
  const int turnDegrees = t.lineTurn();
  ZQPdfText line = turnDegrees != 0 ? t.uprightCopy() : t;
  std::string turn;
  if (turnDegrees != 0)
    turn = ";transform-origin:" + points((line.xMax - line.xMin) / 2) + " " + points((line.yMax - line.yMin) / 2) +
           ";transform:rotate(" + (turnDegrees == 270 ? std::string("-90") : std::to_string(turnDegrees)) + "deg)";
  // A line that starts in Symbol is written in the family of its first other
  // word; a Symbol line of one word (a bullet), its codes written as the
  // characters they stand for, in Times New Roman, whose face holds them and
  // whose metrics set it on the PDF's baseline.
  if (line.fontName == "Symbol") {
    if (line.words.size() < 2) {
      line.fontName = "Times New Roman";
    } else {
      for (const ZQPdfSubText &word : line.words) {
        if (word.fontName == "Symbol") continue;
        line.fontName = word.fontName;
        break;
      }
    }
  }
  const bool rightToLeft = turnDegrees == 0 && writeRightToLeft(line);
  // The div says the direction: the embedding that holds the whole line goes.
  if (rightToLeft && !line.hasLinks && line.wideText.size() >= 2)
    line.wideText = line.wideText.substr(1, line.wideText.size() - 2);
  std::vector<OfficeTextRun> runs = officeTextRuns(line);
  if (runs.empty()) runs.push_back(lineStyle(line));
  OfficeTextRun style = runs.front();
  style.family = line.fontName;
  // The div is out of sight only when all of the line is; its runs say the rest.
  style.hidden = t.hidden;
  // Raised (in the upright line) onto the PDF's baseline, which moves a turned
  // line across the page the way its top faces.
  double dx = 0, dy = 0;
  moveTowardTop(turnDegrees, lineRise(line, runs, style), dx, dy);
  const double left = line.xMin - originX + dx, top = line.yMin - originY + dy;
  const bool fitted = fitRunsToLine(line, runs, 1.0, RunReader::kBrowser, rightToLeft);
  size_t runChars = 0;
  bool linked = false;
  for (const OfficeTextRun &run : runs) {
    runChars += run.text.size();
    linked = linked || run.isLink;
  }
  // A line the fit could not set is stretched between its word gaps, unless
  // links cut it into anchors or it reads right to left.
  const std::vector<Stop> stops = fitted || linked || rightToLeft || runChars != entry.chars.size()
                                      ? std::vector<Stop>()
                                      : gapStops(line, entry.chars);
  if (!stops.empty()) {
    out += lineDiv(left, top, style, t.color, 0, turn, rightToLeft);
    out += stretches(runs, stops, style, t.color);
  } else if (runs.size() == 1 && runs.front().family == style.family) {
    out += lineDiv(left, top, style, t.color, runs.front().spacing, turn, rightToLeft);
    const std::wstring plain = runs.front().isLink || rightToLeft ? runs.front().text : entry.chars;
    out += WideToUtf8(linkedMarkup(runs.front(), htmlEscapeWide(plain)));
  } else if (std::all_of(runs.begin(), runs.end(), [&](const OfficeTextRun &run) {
               return run.rise == 0 && sameLook(run, runs.front(), style, t.color);
             })) {
    // Runs set apart by their links alone: the line's spacing, and anchors.
    out += lineDiv(left, top, style, t.color, runs.front().spacing, turn, rightToLeft);
    for (const OfficeTextRun &run : runs) out += WideToUtf8(linkedMarkup(run, htmlEscapeWide(run.text)));
  } else {
    out += lineDiv(left, top, style, t.color, 0, turn, rightToLeft);
    for (const OfficeTextRun &run : runs) out += runSpan(run, style, t.color);
  }
  out += "</div>\n";
  return out;
}

std::string texts(const std::vector<SetText> &ordered, const std::set<const ZQPdfText *> &inCells) {
  std::string out;
  for (const SetText &entry : ordered)
    if (!inCells.count(entry.text)) out += textMarkup(entry, 0, 0);
  return out;
}

// Where each text of the page's tables is written: in the first written cell
// (a cell merged into the one before is not written) that holds it, if the
// ordered texts hold it (a text at the place of another is left out).
using CellTexts = std::map<const ZQPdfTableCell *, std::vector<const SetText *>>;
CellTexts textsByCell(const ZQPdfPage &page, const std::vector<SetText> &ordered,
                      std::set<const ZQPdfText *> &placed) {
  std::map<const ZQPdfText *, const SetText *> entries;
  for (const SetText &entry : ordered) entries[entry.text] = &entry;
  CellTexts out;
  for (const ZQPdfTable &table : page.tables) {
    for (const ZQPdfTableCell &cell : table.cells) {
      if (cell.mergeNext) continue;
      for (const ZQPdfText *text : cell.texts) {
        auto it = entries.find(text);
        if (it == entries.end() || !placed.insert(text).second) continue;
        out[&cell].push_back(it->second);
      }
    }
  }
  return out;
}

// The width of a cell side for a rule of the PDF.
double sideWidth(const ZQPdfTableRule &rule) { return styledWidth(lineWidth(rule.width), rule.style); }

// A cell side's border: the PDF's rule along it, nothing where it draws none.
std::string cellSide(const char *side, const ZQPdfTableRule *rule) {
  if (!rule) return "";
  return std::string("border-") + side + ":" + points(sideWidth(*rule)) + " " + borderStyle(rule->style) + " " +
         rgb(rule->color) + ";";
}

// A table on its regular grid (makeOfficeTableGrid): each column and row as
// wide and high as in the PDF, its grid lines on the PDF's rules, cells without
// padding, a border only along a side the PDF draws a rule on, a fill where the
// PDF fills the cell. Rows take the height given: nothing in a cell takes room,
// for its texts keep their places on the page, placed from the table's first
// grid lines (the table is positioned, so it is what they are placed in).
// Borders collapse onto the grid lines, and the table's own outer half borders
// are set off before its corner.
std::string table(const ZQPdfTable &table, const CellTexts &cellTexts) {
  const OfficeTableGrid grid = makeOfficeTableGrid(table);
  // Grid lines on the page, on the PDF's rules.
  const OfficeGridLines lines = gridLinesOnRules(grid, table);
  const std::vector<double> &pageXs = lines.xs, &pageYs = lines.ys;
  // The table's texts and grid lines are placed from its first lines; the
  // lines rounded as written so that the sizes add up to them.
  const double originX = pageXs.front(), originY = pageYs.front();
  auto fromOrigin = [](const std::vector<double> &at) {
    std::vector<double> out;
    for (double v : at) out.push_back(std::round((v - at.front()) * 100) / 100);
    return out;
  };
  const std::vector<double> xs = fromOrigin(pageXs), ys = fromOrigin(pageYs);

  // Each block's texts.
  std::vector<std::string> contents(grid.blocks.size()), styles(grid.blocks.size());
  for (size_t i = 0; i < table.cells.size() && i < grid.recordBlocks.size(); ++i) {
    const ZQPdfTableCell &cell = table.cells[i];
    const int block = grid.recordBlocks[i];
    if (block < 0) continue;
    auto it = cellTexts.find(&cell);
    if (it == cellTexts.end()) continue;
    for (const SetText *entry : it->second) contents[block] += textMarkup(*entry, originX, originY);
  }
  double leftHalf = 0, topHalf = 0;
  std::vector<ZQPdfTableSide> drawn;
  auto side = [&](const ZQPdfTableRule *rule, bool across, double at, double from, double to) {
    if (rule) drawn.push_back({across, at, from, to});
    return rule;
  };
  for (size_t b = 0; b < grid.blocks.size(); ++b) {
    const OfficeTableBlock &k = grid.blocks[b];
    const double left = originX + xs[k.column - 1], right = originX + xs[k.column - 1 + k.columnSpan];
    const double top = originY + ys[k.row - 1], bottom = originY + ys[k.row - 1 + k.rowSpan];
    // A cell drawn as a box standing apart has its sides where its box is: those
    // inside the table are drawn as lines.
    const bool apart = k.cell && k.cell->boxX1 > k.cell->boxX0;
    auto along = [&](double x0, double y0, double x1, double y1, bool outer) {
      return apart && !outer ? nullptr : tableRuleAlong(table, x0, y0, x1, y1);
    };
    const ZQPdfTableRule *leftRule = side(along(left, top, left, bottom, k.column == 1), false, left, top, bottom);
    const ZQPdfTableRule *topRule = side(along(left, top, right, top, k.row == 1), true, top, left, right);
    if (leftRule && k.column == 1) leftHalf = std::max(leftHalf, sideWidth(*leftRule) / 2);
    if (topRule && k.row == 1) topHalf = std::max(topHalf, sideWidth(*topRule) / 2);
    std::string &style = styles[b];
    style = cellSide("left", leftRule) + cellSide("top", topRule) +
            cellSide("right", side(along(right, top, right, bottom, k.column + k.columnSpan > grid.columns), false,
                                   right, top, bottom)) +
            cellSide("bottom", side(along(left, bottom, right, bottom, k.row + k.rowSpan > grid.rows), true, bottom,
                                    left, right));
    // The fill every record folded into the block has; none where they differ.
    if (k.sameFill && k.cell && k.cell->hasFill) style += "background-color:" + rgb(k.cell->fillColor) + ";";
  }

  std::string out = "<table style=\"left:" + points(originX - leftHalf) + ";top:" + points(originY - topHalf) +
                    ";width:" + points(xs.back()) +
                    ";table-layout:fixed;border-collapse:collapse\" cellpadding=\"0\" cellspacing=\"0\">\n";
  for (int c = 1; c <= grid.columns; ++c) out += "<col style=\"width:" + points(xs[c] - xs[c - 1]) + "\" />";
  for (int r = 1; r <= grid.rows; ++r) {
    out += "\n<tr style=\"height:" + points(ys[r] - ys[r - 1]) + "\">";
    for (int c = 1; c <= grid.columns; ++c) {
      const int b = grid.owner(r, c);
      if (b < 0) {
        out += "<td></td>";
        continue;
      }
      const OfficeTableBlock &k = grid.blocks[b];
      if (k.row != r || k.column != c) continue;  // covered by a cell above or before
      out += "<td";
      if (k.columnSpan >= 2) out += htmlFormat(" colspan=\"%d\"", k.columnSpan);
      if (k.rowSpan >= 2) out += htmlFormat(" rowspan=\"%d\"", k.rowSpan);
      if (!styles[b].empty()) {
        styles[b].pop_back();
        out += " style=\"" + styles[b] + "\"";
      }
      out += ">" + contents[b] + "</td>";
    }
    out += "</tr>";
  }
  out += "\n</table>";
  // Rules along no cell side, where the PDF draws them: a line of their width.
  for (const ZQPdfTableRule &r : tableRulesOffSides(table, drawn))
    out += ruleDiv(r.x0, r.y0, r.x1, r.y1, lineWidth(r.width), r.color, r.style);
  return out;
}

// The CSS transform that turns a layer laid out in the page's reading frame
// back to the page as shown (its origin at the top left); empty for a page
// read as shown.
std::string turnedPageLayer(const ZQPdfPage &page) {
  switch (page.readingTurn) {
    case 90:
      return "translate(0pt," + points(page.width) + ") rotate(-90deg)";
    case 180:
      return "translate(" + points(page.width) + "," + points(page.height) + ") rotate(180deg)";
    case 270:
      return "translate(" + points(page.height) + ",0pt) rotate(90deg)";
    default:
      return "";
  }
}

}  // namespace

bool htmlAxisLine(const ZQPdfGraphicPath &path, const ZQPdfPathSegment &s) {
  if ((path.kind != 0 && path.kind != 1) || s.kind != ZQPdfPathSegment::kLine) return false;
  if (!std::isfinite(s.x0) || !std::isfinite(s.x1) || !std::isfinite(s.y0) || !std::isfinite(s.y1)) return false;
  const bool across = std::fabs(s.y1 - s.y0) < 0.01, upright = std::fabs(s.x1 - s.x0) < 0.01;
  return across != upright;
}

bool htmlDrawsAxisLines(const ZQPdfPage &page) {
  if (!(std::isfinite(page.width) && std::isfinite(page.height) && page.width > 0 && page.height > 0)) return false;
  size_t lines = 0;
  for (const ZQPdfGraphicPath &path : page.graphicPaths)
    for (const ZQPdfPathSegment &s : path.segments)
      if (htmlAxisLine(path, s) && ++lines > kHtmlMostAxisLines) return false;
  return true;
}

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

  std::string out = kPageHead;
  // A page without a background (an empty box) names none.
  const std::string background = pageHasBackground(page) ? "images/bg" + std::to_string(pageNumber) + ".png" : "";
  const std::string turn = turnedPageLayer(page);
  if (!turn.empty()) {
    // A page read turned is laid out in its reading frame: the whole layer,
    // background and all, is turned back to lie as the page is shown.
    const bool sideways = page.readingTurn % 180 != 0;
    const double shownWidth = sideways ? page.height : page.width, shownHeight = sideways ? page.width : page.height;
    // The page as shown holds it all, so a printer sees nothing wider than the page.
    out += "<body>\n<div style=\"left:0pt;top:0pt;width:" + points(shownWidth) + ";height:" + points(shownHeight) +
           ";overflow:hidden\">\n<div style=\"left:0pt;top:0pt;width:" + points(page.width) + ";height:" +
           points(page.height) + ";transform-origin:0 0;transform:" + turn;
    if (!background.empty()) out += ";background-image:url('" + background + "');background-repeat:no-repeat";
    out += "\">\n";
  } else {
    out += background.empty() ? "<body>\n"
                              : "<body background=\"" + background + "\" style=\"background-repeat:no-repeat\">\n";
    // What runs past the page's right edge (a line the PDF keeps out of sight, set larger
    // than the page) is cut there, as the PDF cuts it, so a printer sees nothing wider than
    // the page and does not shrink it; below the page nothing is cut.
    out += "<div style=\"left:0pt;top:0pt;width:" + points(page.width) + ";overflow-x:clip\">\n";
  }
  out += pictures(page, siteFolder, names);
  out += pageLines(page);
  // Each text is written once: a table's in its cell, the others on the page,
  // after the tables so that their cells' fills do not cover them (a label
  // turned over cells merged down a column is not one cell's).
  std::set<const ZQPdfText *> inCells;
  const CellTexts cellTexts = textsByCell(page, ordered, inCells);
  for (const ZQPdfTable &t : page.tables) out += table(t, cellTexts);
  out += texts(ordered, inCells);
  out += turn.empty() ? "\n</div>\n" : "\n</div>\n</div>\n";
  out += "<br/><br/><br/></body>\n</html>";
  platform::writeBytes(out, siteFolder + "page" + std::to_string(pageNumber) + ".html");
}
