// Page-model builders and site helpers of the HTML writer tests.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExportWordParam.h"
#include "FontMetrics.h"
#include "TestSupport.h"
#include "TextConvert.h"
#include "ZQPdf.h"

namespace htmltest {

// "top:...pt" of a line's div in a standard family, so that a browser sets its baseline, its face's
// ascent and half its line gap below the div's top, on `baseline` (from originY).
inline std::string topFor(double baseline, const std::string &family, double size, double originY = 0) {
  double ascent = 0, gap = 0;
  FontMetrics::ascent(family, false, false, size, ascent, gap);
  char s[64];
  std::snprintf(s, sizeof s, "top:%fpt", baseline - ascent - gap / 2 - originY);
  return s;
}

// A straight piece of a path from (x0, y0) to (x1, y1) in a colour.
inline ZQPdfPathSegment lineSegment(double x0, double y0, double x1, double y1, int r = 0, int g = 0, int b = 0) {
  ZQPdfPathSegment s;
  s.kind = ZQPdfPathSegment::kLine;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.red = r;
  s.green = g;
  s.blue = b;
  return s;
}

// A text line of one word covering the same box; baseline at yMax.
inline ZQPdfText *addText(ZQPdfPage &page, const std::wstring &text, double xMin, double yMin, double xMax,
                          double yMax, const std::string &font = "Arial", int size = 12, int colour = 0) {
  auto *t = new ZQPdfText;
  t->xMin = xMin;
  t->yMin = yMin;
  t->xMax = xMax;
  t->yMax = yMax;
  t->baseline = yMax;
  t->wideText = text;
  t->fontName = font;
  t->fontSize = size;
  t->color = colour;
  ZQPdfSubText word;
  word.xMin = xMin;
  word.yMin = yMin;
  word.xMax = xMax;
  word.yMax = yMax;
  word.wideText = text;
  word.fontName = font;
  word.fontSize = size;
  word.color = colour;
  t->words.push_back(word);
  page.texts.push_back(t);
  return t;
}

inline ZQPdfSubText word(const std::wstring &text, double xMin, double yMin, double xMax, double yMax,
                         const std::string &font) {
  ZQPdfSubText w;
  w.xMin = xMin;
  w.yMin = yMin;
  w.xMax = xMax;
  w.yMax = yMax;
  w.wideText = text;
  w.fontName = font;
  return w;
}

inline ZQPdfLink uriLink(double x0, double yTop, double x1, double yBottom, const std::string &uri) {
  ZQPdfLink link;
  link.x0 = x0;
  link.yTop = yTop;
  link.x1 = x1;
  link.yBottom = yBottom;
  link.kind = ZQPdfLink::kUri;
  link.uri = uri;
  return link;
}

inline ZQPdfPage *addPage(ZQPdf &model, double width = 612, double height = 792) {
  auto *page = new ZQPdfPage;
  page->width = width;
  page->height = height;
  page->owner = &model;
  model.pages.push_back(page);
  return page;
}

inline void setOutput(EXP_WORD_PARAM &param, const std::string &path) {
  const std::wstring wide = Utf8ToWide(path);
  wide.copy(param.wszDstPath, 1023);
  param.nFormat = kFormatHtml;
}

// The part of a page file between the body's start tag and its closing lines.
inline std::string pageBody(const std::string &file) {
  const size_t start = file.find("style=\"background-repeat:no-repeat\">\n");
  const size_t end = file.rfind("<br/><br/><br/></body>");
  if (start == std::string::npos || end == std::string::npos) return "<no body>";
  const size_t from = start + std::string("style=\"background-repeat:no-repeat\">\n").size();
  std::string body = file.substr(from, end - from);
  // The layer of the page's width that cuts what runs past its right edge.
  const std::string layer = "<div style=\"left:0pt;top:0pt;width:", cuts = ";overflow-x:clip\">\n";
  const std::string closing = "\n</div>\n";
  const size_t opened = body.find(cuts);
  if (body.rfind(layer, 0) == 0 && opened != std::string::npos &&
      body.size() >= opened + cuts.size() + closing.size() &&
      body.compare(body.size() - closing.size(), closing.size(), closing) == 0)
    body = body.substr(opened + cuts.size(), body.size() - closing.size() - opened - cuts.size());
  return body;
}

// Points the resource folder at the build's copy while a test runs.
class ResourceScope {
public:
  ResourceScope() { setenv("QUORBEL_RESOURCES", testsupport::resourceDir().c_str(), 1); }
  ~ResourceScope() { setenv("QUORBEL_RESOURCES", testsupport::resourceDir().c_str(), 1); }
};

}  // namespace htmltest
