// PowerPoint writer: package parts, slides, pictures, free-form lines, text
// boxes and tables.
#include "ExportPptx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "FileCopy.h"
#include "FileSystem.h"
#include "FontMetrics.h"
#include "LinkSafety.h"
#include "OfficePackage.h"
#include "OfficeTableGrid.h"
#include "OfficeTextRuns.h"
#include "ZQPdf.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kContentTypesNs[] = "http://schemas.openxmlformats.org/package/2006/content-types";
const char kPackageRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kDrawingNs[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char kRelsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPresentationNs[] = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char kP14Ns[] = "http://schemas.microsoft.com/office/powerpoint/2010/main";
const char kTableNs[] = "http://schemas.openxmlformats.org/drawingml/2006/table";

std::string relType(const char *name) { return std::string(kRelsNs) + "/" + name; }

std::string namespaces() {
  return std::string(" xmlns:a=\"") + kDrawingNs + "\" xmlns:r=\"" + kRelsNs + "\" xmlns:p=\"" + kPresentationNs +
         "\"";
}

// A part that cannot be written is noted; the package is then not made.
void writeFile(const std::string &path, const std::string &text) { platform::writeBytes(text, path); }

std::string num(long long value) {
  if (value > 2147483647LL) value = 2147483647LL;
  if (value < -2147483647LL - 1) value = -2147483647LL - 1;
  return appendInt(std::string(), static_cast<int>(value));
}

std::string emu(double points) { return num(emuFromPoints(points)); }

// A size in hundredths of a point, rounded, between 1 and 4000 points.
std::string sizeHundredths(double points) {
  return num(std::min(400000, std::max(100, roundToInt(points * 100))));
}

// The text of a run: wide text as UTF-8, escaped.
std::string runText(const std::wstring &wide) { return escapeXml(wideToMultibyte(wide)); }

// Position of url in the slide's hyperlink list, -1 when absent.
int linkNumber(const std::vector<std::string> &links, const std::string &url) {
  auto it = std::find(links.begin(), links.end(), url);
  return it == links.end() ? -1 : static_cast<int>(it - links.begin());
}

std::string hyperlinkClick(const std::vector<std::string> &links, const std::string &url) {
  const int l = linkNumber(links, url);
  if (l < 0) return std::string();
  return "<a:hlinkClick r:id=\"link" + num(l) + "\"/>";
}

// The share of its size a reader sets a run raised or lowered off the
// baseline in: LibreOffice sets it at 58 %.
const double kShiftedShare = 0.58;

bool isShifted(const OfficeTextRun &run) { return run.rise != 0 && std::isfinite(run.rise) && run.size > 0; }

// The size a run is written at.
double writtenSize(const OfficeTextRun &run) { return isShifted(run) ? run.size / kShiftedShare : run.size; }

// The style part of run properties: size, bold, italic, character spacing
// (hundredths of a point, none for 0), colour and typeface. A run raised or
// lowered off the line's baseline is written larger by what the reader takes
// off it, its shift a share of that size.
std::string styleProperties(const OfficeTextRun &run, int spacing) {
  const bool shifted = isShifted(run);
  const double size = writtenSize(run);
  std::string s = "sz=\"" + sizeHundredths(size) + "\" ";
  if (shifted)
    s += "baseline=\"" + num(std::min(100000, std::max(-100000, roundToInt(run.rise / size * 100000)))) + "\" ";
  if (run.bold) s += "b=\"1\" ";
  if (run.italic) s += "i=\"1\" ";
  if (spacing != 0) s += "spc=\"" + num(spacing) + "\" ";
  // Text out of sight keeps its colour, fully transparent.
  s += "><a:solidFill><a:srgbClr val=\"" + colorToHex(run.color) +
       (run.hidden ? "\"><a:alpha val=\"0\"/></a:srgbClr>" : "\"/>") + "</a:solidFill>\n<a:latin typeface=\"" +
       escapeXmlAttribute(run.family) + "\"/>";
  return s;
}

// Opening run properties shared by text boxes and table cells (element left open).
// A link is not underlined (Impress underlines one that does not say so): a line the
// PDF draws under it is a shape of its own.
// Right-to-left letters are set in a run's complex-script face: the run's
// own family, as it is measured, not the reader's default for them.
std::string runProperties(const OfficeTextRun &run, int spacing = 0) {
  std::string s = std::string("<a:rPr lang=\"en-US\" altLang=\"zh-CN\" dirty=\"0\" smtClean=\"0\" ") +
                  (run.isLink ? "u=\"none\" " : "") + styleProperties(run, spacing);
  if (std::any_of(run.text.begin(), run.text.end(), isRightToLeftLetter))
    s += "<a:cs typeface=\"" + escapeXmlAttribute(run.family) + "\"/>";
  return s;
}


std::string endParagraphProperties(const OfficeTextRun &style) {
  return "<a:endParaRPr lang=\"en-US\" altLang=\"zh-CN\" dirty=\"0\" smtClean=\"0\" " +
         styleProperties(style, 0) + "</a:endParaRPr>";
}

// The runs of a line; one empty run in the line's style when it has no text,
// none when it is cut at links into no spans.
std::vector<OfficeTextRun> runsOf(const ZQPdfText &text) {
  std::vector<OfficeTextRun> runs = officeTextRuns(text);
  if (runs.empty() && !text.hasLinks) runs.push_back(lineStyle(text));
  return runs;
}

// Where a line's box starts so that the reader sets its baseline on the
// PDF's: LibreOffice puts a line's baseline its largest size below its top,
// whatever the face. The top of the PDF's box stands the PDF font's ascent
// above the baseline, and a face with a taller ascent would set the line
// lower.
double lineTop(const ZQPdfText &text, double size) { return text.yMin - text.riseOntoBaseline(size); }

// The largest size written on the line: a raised or lowered run counts at the
// size it is written at, by which the reader sets the line.
double largestSize(const std::vector<OfficeTextRun> &runs) {
  double size = 0;
  for (const OfficeTextRun &run : runs)
    if (std::isfinite(run.size)) size = std::max(size, writtenSize(run));
  return size;
}

// One a:r per run with its character spacing; a linked run points at its
// relationship when its address is on the slide.
std::string runElements(const std::vector<OfficeTextRun> &runs, const std::vector<std::string> &links) {
  std::string s;
  for (const OfficeTextRun &run : runs) {
    s += "<a:r>" + runProperties(run, roundToInt(run.spacing * 100)) + "\n";
    if (run.isLink) s += hyperlinkClick(links, run.url);
    s += "</a:rPr><a:t>" + runText(run.text) + "</a:t></a:r>\n";
  }
  return s;
}

// Extension of the file name of a path, after its last ".".
std::string pathExtension(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// ---- Package parts ----

void writePptxContentTypes(const std::string &path, int slideCount) {
  std::string s = kDecl;
  s += std::string("<Types xmlns=\"") + kContentTypesNs + "\">\n";
  s += "<Default Extension=\"png\" ContentType=\"image/png\"/>\n";
  s += "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>\n";
  s += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n";
  s += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n";
  auto override = [&s](const std::string &part, const std::string &type) {
    s += "<Override ContentType=\"" + type + "\" PartName=\"" + part + "\"/>\n";
  };
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  for (int i = 1; i <= 11; ++i)
    override("/ppt/slideLayouts/slideLayout" + num(i) + ".xml", pml + "slideLayout+xml");
  override("/ppt/slideMasters/slideMaster1.xml", pml + "slideMaster+xml");
  override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  override("/ppt/presProps.xml", pml + "presProps+xml");
  override("/ppt/tableStyles.xml", pml + "tableStyles+xml");
  override("/ppt/viewProps.xml", pml + "viewProps+xml");
  override("/ppt/presentation.xml", pml + "presentation.main+xml");
  for (int n = 1; n <= slideCount; ++n) override("/ppt/slides/slide" + num(n) + ".xml", pml + "slide+xml");
  s += "</Types>";
  writeFile(path, s);
}

void writePptxPresentation(const std::string &path, int slideCount, const ZQPdf &model) {
  double width = 0, height = 0;
  for (const ZQPdfPage *page : model.pages) {
    if (!page) continue;
    if (page->width > width) width = page->width;
    if (page->height > height) height = page->height;
  }
  writePptxPresentation(path, slideCount, width, height);
}

void writePptxPresentation(const std::string &path, int slideCount, double width, double height) {
  std::string s = kDecl;
  s += "<p:presentation" + namespaces() + " saveSubsetFonts=\"1\">\n";
  s += "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>\n";
  s += "<p:sldIdLst>";
  for (int n = 1; n <= slideCount; ++n)
    s += "<p:sldId id=\"" + num(255LL + n) + "\" r:id=\"srId" + num(n) + "\"/>";
  s += "</p:sldIdLst>\n";
  s += "<p:sldSz cx=\"" + emu(width) + "\" cy=\"" + emu(height) + "\"/>";
  s += "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>\n";
  s += "<p:defaultTextStyle><a:defPPr><a:defRPr lang=\"zh-CN\"/></a:defPPr>\n";
  for (int k = 1; k <= 9; ++k) {
    const std::string level = "lvl" + num(k) + "pPr";
    s += "<a:" + level + " marL=\"" + num((k - 1) * 457200LL) +
         "\" algn=\"l\" defTabSz=\"914400\" rtl=\"0\" eaLnBrk=\"1\" latinLnBrk=\"0\" hangingPunct=\"1\">"
         "<a:defRPr sz=\"1800\" kern=\"1200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
         "<a:latin typeface=\"+mn-lt\"/><a:ea typeface=\"+mn-ea\"/><a:cs typeface=\"+mn-cs\"/></a:defRPr></a:" +
         level + ">\n";
  }
  s += "</p:defaultTextStyle>\n</p:presentation>";
  writeFile(path, s);
}

void writePptxPresentationRels(const std::string &path, int slideCount) {
  std::string s = kDecl;
  s += std::string("<Relationships xmlns=\"") + kPackageRelsNs + "\">\n";
  const char *fixed[5][3] = {{"rId3", "presProps", "presProps.xml"},
                             {"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                             {"rId6", "tableStyles", "tableStyles.xml"},
                             {"rId5", "theme", "theme/theme1.xml"},
                             {"rId4", "viewProps", "viewProps.xml"}};
  for (const auto &r : fixed)
    s += std::string("<Relationship Id=\"") + r[0] + "\" Type=\"" + relType(r[1]) + "\" Target=\"" + r[2] + "\"/>\n";
  for (int n = 1; n <= slideCount; ++n)
    s += "<Relationship Id=\"srId" + num(n) + "\" Type=\"" + relType("slide") + "\" Target=\"slides/slide" + num(n) +
         ".xml\"/>";
  s += "</Relationships>";
  writeFile(path, s);
}

std::string pptxImageRelationship(const std::string &fileName, int j) {
  return "<Relationship Id=\"imgId" + num(j) + "\" Type=\"" + relType("image") + "\" Target=\"../media/" +
         escapeXmlAttribute(fileName) + "\"/>";
}

std::vector<std::string> pptxSlideLinks(const ZQPdfPage &page) {
  std::vector<std::string> links;
  for (const ZQPdfLink &link : page.links) {
    if (link.kind != ZQPdfLink::kUri || !uriIsSafeLink(link.uri)) continue;
    if (std::find(links.begin(), links.end(), link.uri) == links.end()) links.push_back(link.uri);
  }
  return links;
}

// ---- Slides ----

std::string pptxPicture(int j, const ZQPdfImage &picture) {
  const std::string id = num(j);
  return "<p:pic><p:nvPicPr>\n<p:cNvPr id=\"" + id + "\" name=\"Image " + id +
         "\" descr=\"\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
         "<p:blipFill><a:blip r:embed=\"imgId" +
         id + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"" + emu(picture.x) +
         "\" y=\"" + emu(picture.y) + "\"/>\n<a:ext cx=\"" + emu(picture.width) + "\" cy=\"" + emu(picture.height) +
         "\"/>\n</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>\n";
}

void pathBoundingBox(const ZQPdfGraphicPath &path, double &minX, double &minY, double &maxX, double &maxY) {
  if (path.segments.empty()) return;
  minX = minY = maxX = maxY = 0;
  if (path.segments.front().kind != ZQPdfPathSegment::kLine) return;
  const ZQPdfPathSegment &first = path.segments.front();
  minX = maxX = first.x0;
  minY = maxY = first.y0;
  for (const ZQPdfPathSegment &seg : path.segments) {
    for (double x : {seg.x0, seg.x1}) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    for (double y : {seg.y0, seg.y1}) {
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
}

namespace {

// A line's preset dash and compound kind for its style (ZQPdfLineStyle).
const char *presetDash(int style) {
  return style == kDottedLine ? "sysDot" : style == kDashedLine ? "sysDash" : "solid";
}
const char *compound(int style) { return style == kDoubleLine ? "dbl" : "sng"; }

}  // namespace

std::string pptxFreeform(const ZQPdfGraphicPath &path) {
  if (path.segments.empty()) return std::string();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  pathBoundingBox(path, minX, minY, maxX, maxY);
  const std::string w = emu(maxX - minX), h = emu(maxY - minY);
  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Freeform 3\" /><p:cNvSpPr /><p:nvPr /></p:nvSpPr>"
                  "<p:spPr><a:xfrm><a:off x=\"" +
                  emu(minX) + "\" y=\"" + emu(minY) + "\"/><a:ext cx=\"" + w + "\" cy=\"" + h +
                  "\"/></a:xfrm><a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/>"
                  "<a:rect l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><a:pathLst><a:path w=\"" +
                  w + "\" h=\"" + h + "\">";
  for (size_t i = 0; i < path.segments.size(); ++i) {
    const ZQPdfPathSegment &seg = path.segments[i];
    if (seg.kind != ZQPdfPathSegment::kLine) continue;
    if (i == 0)
      s += "<a:moveTo> <a:pt x=\"" + emu(seg.x0 - minX) + "\" y=\"" + emu(seg.y0 - minY) + "\"/></a:moveTo>";
    s += "<a:lnTo>  <a:pt x=\"" + emu(seg.x1 - minX) + "\" y=\"" + emu(seg.y1 - minY) + "\"/></a:lnTo>";
  }
  s += "</a:path></a:pathLst></a:custGeom><a:ln w=\"" + num(truncateToInt(path.lineWidth * 13229.0)) +
       (path.lineStyle == kDoubleLine ? "\" cmpd=\"dbl\"" : "\"") + "><a:solidFill><a:srgbClr val=\"" +
       rgbToHex(path.red, path.green, path.blue) + "\">";
  s += "<a:alpha val=\"100000\" /></a:srgbClr></a:solidFill><a:prstDash val=\"" +
       std::string(presetDash(path.lineStyle)) + "\" /></a:ln></p:spPr>\n"
       "<p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\" /></a:lnRef><a:fillRef idx=\"0\">"
       "<a:schemeClr val=\"accent1\" />\n"
       "</a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\" /></a:effectRef>\n"
       "<a:fontRef idx=\"minor\"><a:schemeClr val=\"tx1\" /></a:fontRef></p:style><p:txBody>\n"
       "<a:bodyPr rtlCol=\"0\" anchor=\"ctr\" /><a:lstStyle /><a:p><a:pPr algn=\"ctr\" />\n"
       "<a:endParaRPr lang=\"zh-CN\" altLang=\"en-US\" /></a:p></p:txBody></p:sp>\n";
  return s;
}

void resolveSymbolFont(ZQPdfText &text) {
  static const char *const kSymbolFonts[] = {"Webdings", "Wingdings", "Wingdings 2", "Wingdings 3", "Symbol"};
  bool symbol = false;
  for (const char *name : kSymbolFonts) symbol = symbol || text.fontName == name;
  if (!symbol) return;
  if (text.words.size() < 2) {
    text.fontName.clear();
    return;
  }
  const ZQPdfSubText &word = text.words[1];
  text.fontName = word.fontName;
  text.fontSize = truncateToInt(word.fontSize);
  text.color = word.color;
}

std::string pptxTextBox(ZQPdfText text, int k, const std::vector<std::string> &links) {
  // A line read up, down or upside down is set upright in a box turned about
  // its middle (the drawing format turns clockwise, in 60000ths of a degree).
  const int turn = text.lineTurn();
  const bool rightToLeft = writeRightToLeft(text);
  if (turn != 0) text = text.uprightCopy();
  resolveSymbolFont(text);
  std::vector<OfficeTextRun> runs = runsOf(text);
  // Character spacing sets the words at their places in the PDF, whatever the
  // widths of the face the family is set in here.
  fitRunsToLine(text, runs, 1.0, RunReader::kLibreOffice, rightToLeft);
  const std::string id = num(k);
  const std::string rotation = turn != 0 ? " rot=\"" + num(turn * 60000LL) + "\"" : std::string();
  // The box is as high as the line's and stands where its baseline falls on
  // the PDF's: raised (in the upright line) by `rise`, which moves a turned
  // box across the page the way its line's top faces.
  double dx = 0, dy = 0;
  moveTowardTop(turn, text.yMin - lineTop(text, largestSize(runs)), dx, dy);
  const double x = text.xMin + dx, y = text.yMin + dy;
  // The box starts where the line starts and neither wraps nor fits itself to
  // the text: a box fitted to its text would be centred on the line's place.
  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"TextBox " + id +
                  "\"/>\n<p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm" + rotation + "><a:off x=\"" +
                  emu(x) +
                  "\" y=\"" + emu(y) + "\"/>\n<a:ext cx=\"" + emu(text.xMax - text.xMin) + "\" cy=\"" +
                  emu(text.yMax - text.yMin) +
                  "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody>"
                  "<a:bodyPr wrap=\"none\" rtlCol=\"0\" lIns=\"0\" rIns=\"0\" tIns=\"0\" bIns=\"0\" anchor=\"t\">"
                  "<a:noAutofit/></a:bodyPr><a:lstStyle/><a:p>";
  // A line read right to left starts at the right of its box.
  if (rightToLeft) s += "<a:pPr algn=\"r\" rtl=\"1\"/>";
  s += runElements(runs, links);
  s += endParagraphProperties(runs.empty() ? lineStyle(text) : runs.front()) + "</a:p></p:txBody></p:sp>\n";
  return s;
}

void writePptxSlides(const std::string &slidesDir, const std::string &mediaDir, const ZQPdf &model) {
  int pictureCount = 0;
  writePptxSlides(slidesDir, mediaDir, model.pages, 1, pictureCount);
}

void writePptxSlides(const std::string &slidesDir, const std::string &mediaDir, const std::vector<ZQPdfPage *> &pages,
                     int firstSlide, int &pictureCount) {
  const std::string relsDir = slidesDir + "/_rels";
  if (!platform::isDirectory(relsDir)) return;
  int &j = pictureCount;
  int n = firstSlide - 1;
  for (const ZQPdfPage *page : pages) {
    ++n;
    std::string rels = kDecl;
    rels += std::string("<Relationships xmlns=\"") + kPackageRelsNs + "\">\n";
    rels += "<Relationship Id=\"rId1\" Type=\"" + relType("slideLayout") +
            "\" Target=\"../slideLayouts/slideLayout7.xml\"/>\n";
    std::string slide = kDecl;
    slide += "<p:sld" + namespaces() + ">\n<p:cSld>\n<p:spTree>\n";
    slide += "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>\n";
    slide += "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
             "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>\n";
    if (page) {
      for (const ZQPdfImage *image : page->images) {
        if (!image) continue;
        const ZQPdfImage picture = *image;
        if (picture.width * picture.height == 0) continue;
        ++j;
        const std::string name = "image" + num(j) + "." + pathExtension(picture.pngPath);
        cpFile(mediaDir + name, picture.pngPath);
        rels += pptxImageRelationship(name, j);
        slide += pptxPicture(j, picture);
      }
      const std::vector<std::string> links = pptxSlideLinks(*page);
      for (size_t l = 0; l < links.size(); ++l)
        rels += "<Relationship Id=\"link" + num(static_cast<long long>(l)) + "\" Target=\"" +
                escapeXmlAttribute(links[l]) + "\" Type=\"" + relType("hyperlink") + "\" TargetMode=\"External\"/>";
      for (const ZQPdfGraphicPath &path : page->graphicPaths) slide += pptxFreeform(path);
      for (const ZQPdfTable &table : page->tables)
        if (!table.cells.empty()) slide += pptxTable(table, links);
      int k = 0;
      for (const std::vector<ZQPdfText *> *list : {&page->texts, &page->hiddenTexts})
        for (const ZQPdfText *text : *list)
          if (text) slide += pptxTextBox(*text, ++k, links);
    }
    rels += "</Relationships>";
    slide += "</p:spTree>\n</p:cSld>\n<p:clrMapOvr><a:masterClrMapping/>\n</p:clrMapOvr>\n</p:sld>";
    writeFile(relsDir + "/slide" + num(n) + ".xml.rels", rels);
    writeFile(slidesDir + "/slide" + num(n) + ".xml", slide);
  }
}

// ---- Tables ----

namespace {

// One side of a cell: the PDF's rule there with its width and colour, or none.
std::string cellSide(const char *side, const ZQPdfTableRule *rule) {
  if (!rule) return std::string("<a:") + side + " w=\"0\"><a:noFill/></a:" + side + ">";
  return std::string("<a:") + side + " w=\"" + num(std::max(1, emuFromPoints(rule->width))) +
         "\" cap=\"flat\" cmpd=\"" + compound(rule->style) + "\" algn=\"ctr\"><a:solidFill><a:srgbClr val=\"" +
         colorToHex(rule->color) + "\"/></a:solidFill><a:prstDash val=\"" + presetDash(rule->style) +
         "\"/><a:round/><a:headEnd type=\"none\" w=\"med\" len=\"med\"/><a:tailEnd type=\"none\" w=\"med\" len=\"med\"/></a:" + side + ">";
}

// A cell's margin beside its text, EMU (a point).
constexpr int kCellMargin = 12700;
// How far a cell's lines and margins stay inside its row: LibreOffice rounds
// their height up by some tenths of a point, and a row they fill closer than
// that grows, moving every row below it down.
constexpr double kRowSlack = 0.6;

// Room a line of a cell is given beyond its width as written, points and a
// share of that width: LibreOffice's widths differ from the ones measured here
// by rounding, and a line that does not fit its cell wraps.
constexpr double kWrapSlack = 1.0;
constexpr double kWrapShare = 0.01;

// A block's place on the slide, as the grid lays it out from the table's corner.
struct BlockBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  double lastRow = 0;  // the height of its last row
  // For lines read up or down, laid out in the turned frame: the height of
  // the cell's last row, which LibreOffice makes as tall as the longest line
  // with its indents and the frame's top and bottom margins; 0 for none.
  double lineRoom = 0;
};
BlockBox blockBox(const ZQPdfTable &table, const OfficeTableGrid &grid, const OfficeTableBlock &block) {
  BlockBox box{table.x, table.y, table.x, table.y};
  for (int c = 1; c < block.column + block.columnSpan && c <= grid.columns; ++c) {
    const double w = grid.columnWidths[c - 1];
    if (c < block.column) box.left += w;
    box.right += w;
  }
  for (int r = 1; r < block.row + block.rowSpan && r <= grid.rows; ++r) {
    const double h = grid.rowHeights[r - 1];
    if (r < block.row) box.top += h;
    box.bottom += h;
    box.lastRow = h;
  }
  return box;
}

// The PDF's rules along a block's sides, null where it draws none. A cell drawn as a
// box standing apart from its neighbours has its sides where its box is, off the
// block's: those inside the table are drawn as lines.
struct SideRules {
  const ZQPdfTableRule *left, *right, *top, *bottom;
};
SideRules sideRules(const ZQPdfTable &table, const BlockBox &b, const OfficeTableBlock &block) {
  SideRules rules{tableRuleAlong(table, b.left, b.top, b.left, b.bottom),
                  tableRuleAlong(table, b.right, b.top, b.right, b.bottom),
                  tableRuleAlong(table, b.left, b.top, b.right, b.top),
                  tableRuleAlong(table, b.left, b.bottom, b.right, b.bottom)};
  if (block.cell && block.cell->boxX1 > block.cell->boxX0) {
    const double kOnSide = 0.5;
    if (!(std::fabs(b.left - table.x) <= kOnSide)) rules.left = nullptr;
    if (!(std::fabs(b.right - table.x - table.width) <= kOnSide)) rules.right = nullptr;
    if (!(std::fabs(b.top - table.y) <= kOnSide)) rules.top = nullptr;
    if (!(std::fabs(b.bottom - table.y - table.height) <= kOnSide)) rules.bottom = nullptr;
  }
  return rules;
}

// The stretches of the table's rules that no block's side draws (a rule under a head
// spanning columns, one inside a block folded from several cells, one cut short between
// columns), each a line of its width and colour where the PDF has it: table detection
// takes the page's lines inside the table out of its shapes.
std::string rulesOffTheSides(const ZQPdfTable &table, const OfficeTableGrid &grid) {
  std::vector<ZQPdfTableSide> drawn;
  for (const OfficeTableBlock &block : grid.blocks) {
    const BlockBox b = blockBox(table, grid, block);
    const SideRules rules = sideRules(table, b, block);
    if (rules.left) drawn.push_back({false, b.left, b.top, b.bottom});
    if (rules.right) drawn.push_back({false, b.right, b.top, b.bottom});
    if (rules.top) drawn.push_back({true, b.top, b.left, b.right});
    if (rules.bottom) drawn.push_back({true, b.bottom, b.left, b.right});
  }
  std::string s;
  for (const ZQPdfTableRule &r : tableRulesOffSides(table, drawn)) {
    ZQPdfGraphicPath line;
    line.kind = 0;
    line.red = r.color & 255;
    line.green = (r.color >> 8) & 255;
    line.blue = (r.color >> 16) & 255;
    line.lineWidth = r.width > 0 ? r.width : 0.5;
    line.lineStyle = r.style;
    ZQPdfPathSegment seg;
    seg.kind = ZQPdfPathSegment::kLine;
    seg.x0 = r.x0;
    seg.y0 = r.y0;
    seg.x1 = r.x1;
    seg.y1 = r.y1;
    line.segments.push_back(seg);
    s += pptxFreeform(line);
  }
  return s;
}

// Where a cell's text stands: against its top or bottom, a margin away, or
// in its middle; and its margins beside the text.
struct CellAnchor {
  const char *anchor = "ctr";
  double top = 0, bottom = 0;  // margins, points
  double left = kCellMargin / 12700.0, right = kCellMargin / 12700.0;
};

// Cell properties: narrow margins, where its text stands, the rules the PDF
// draws on its sides and its fill; a cell the PDF does not fill is left clear,
// and so is a cell folded from records filled otherwise, whose one fill would
// lie under words the PDF sets on another.

std::string cellProperties(const ZQPdfTable &table, const OfficeTableGrid &grid, const OfficeTableBlock &block,
                           const CellAnchor &place, const char *vert = nullptr) {
  // Narrow margins: the PDF's rows leave no room for the default ones, and
  // rows that grow push the table off the slide.
  std::string s = "<a:tcPr marL=\"" + num(emuFromPoints(place.left)) + "\" marR=\"" +
                  num(emuFromPoints(place.right)) + "\" marT=\"" +
                  num(emuFromPoints(place.top)) + "\" marB=\"" + num(emuFromPoints(place.bottom)) + "\" anchor=\"" +
                  place.anchor + "\"" + (vert ? std::string(" vert=\"") + vert + "\"" : std::string()) + ">";
  const SideRules rules = sideRules(table, blockBox(table, grid, block), block);
  s += cellSide("lnL", rules.left);
  s += cellSide("lnR", rules.right);
  s += cellSide("lnT", rules.top);
  s += cellSide("lnB", rules.bottom);
  s += "\n";
  if (block.cell && block.cell->hasFill && block.sameFill)
    s += "<a:solidFill><a:srgbClr val=\"" + colorToHex(block.cell->fillColor) + "\"/></a:solidFill>";
  else
    s += "<a:noFill/>";
  return s + "</a:tcPr></a:tc>";
}

// An empty paragraph of the smallest size: the default size would make its
// row taller than the PDF's.
const char kEmptyParagraph[] = "<a:p><a:endParaRPr lang=\"en-US\" sz=\"100\" dirty=\"0\" altLang=\"zh-CN\"/></a:p>";
const std::string kEmptyBody =
    std::string("<a:txBody><a:bodyPr/><a:lstStyle/>") + kEmptyParagraph + "</a:txBody><a:tcPr/></a:tc>\n";

// A cell's texts in reading order, each place once, symbol fonts resolved.
std::vector<ZQPdfText> cellTexts(const std::vector<ZQPdfText *> &texts) {
  std::vector<const ZQPdfText *> order;
  for (const ZQPdfText *text : texts)
    if (text) order.push_back(text);
  // Sorted as pointers: a text's assignment leaves its link spans behind.
  std::stable_sort(order.begin(), order.end(),
                   [](const ZQPdfText *a, const ZQPdfText *b) { return compareTextsByPosition(*a, *b); });
  std::vector<ZQPdfText> ordered;
  ordered.reserve(order.size());
  const ZQPdfText *kept = nullptr;
  for (const ZQPdfText *t : order) {
    if (kept && !compareTextsByPosition(*kept, *t) && !compareTextsByPosition(*t, *kept))
      continue;  // same baseline band and left edge: only the first counts
    kept = t;
    ordered.push_back(*t);
    resolveSymbolFont(ordered.back());
  }
  return ordered;
}

// How a line of a cell is set: against the cell's right side when it ends
// there, centred when it is, else from the left side, as is a line that runs
// on past the right side. A line read right to left is so set from its start,
// the right side: against the left side only when it ends there.
enum class LineAlign { kLeft, kCentre, kRight };
LineAlign lineAlign(const BlockBox &box, double left, double right, bool rightToLeft) {
  const double leftGap = left - box.left, rightGap = box.right - right;
  const double endGap = rightToLeft ? leftGap : rightGap, startGap = rightToLeft ? rightGap : leftGap;
  if (endGap < startGap && endGap <= 4 && endGap > -1) return rightToLeft ? LineAlign::kLeft : LineAlign::kRight;
  if (std::fabs(leftGap - rightGap) <= 3 && startGap > 3) return LineAlign::kCentre;
  return rightToLeft ? LineAlign::kRight : LineAlign::kLeft;
}

// The paragraph properties that set a line of a cell where the PDF has it, the
// cell's margins given: indented from the side it is set against, or centred
// between indents that put its middle where the PDF has it; a line of a given
// height (above 0) takes exactly that, a line read right to left its direction.
// LibreOffice carries a right indent on to the next paragraphs that do not name
// one (`carried`, EMU): a line without one names none where the paragraph
// before left one.
std::string cellParagraphProperties(const BlockBox &box, const CellAnchor &place, double left, double right,
                                    double height, bool rightToLeft, long long &carried) {
  long long leftIndent = -1, rightIndent = -1;  // -1: not named
  const char *align = "l";
  switch (lineAlign(box, left, right, rightToLeft)) {
  case LineAlign::kRight:
    rightIndent = emuFromPoints(std::max(0.0, box.right - right - place.right));
    align = "r";
    break;
  case LineAlign::kCentre: {
    const int shift = emuFromPoints((left + right) - (box.left + place.left) - (box.right - place.right));
    if (shift > 0) leftIndent = shift;
    if (shift < 0) rightIndent = -static_cast<long long>(shift);
    align = "ctr";
    break;
  }
  case LineAlign::kLeft:
    leftIndent = emuFromPoints(std::max(0.0, left - box.left - place.left));
    break;
  }
  // A reader takes the margins of a paragraph read right to left from its
  // start, the right side: marL is then the right one.
  long long marL = rightToLeft ? rightIndent : leftIndent, marR = rightToLeft ? leftIndent : rightIndent;
  if (marR < 0 && carried != 0) marR = 0;
  if (marR >= 0) carried = marR;
  std::string s = "<a:pPr";
  if (marL >= 0) s += " marL=\"" + num(marL) + "\"";
  if (marR >= 0) s += " marR=\"" + num(marR) + "\"";
  s += std::string(" algn=\"") + align + "\"";
  if (rightToLeft) s += " rtl=\"1\"";
  s += ">";
  if (height > 0)
    s += "<a:lnSpc><a:spcPts val=\"" + num(std::min(158400, std::max(1, roundToInt(height * 100)))) +
         "\"/></a:lnSpc>";
  return s + "</a:pPr>";
}

// The indent cellParagraphProperties gives a line, points.
double lineIndent(const BlockBox &box, const CellAnchor &place, double left, double right, bool rightToLeft) {
  switch (lineAlign(box, left, right, rightToLeft)) {
  case LineAlign::kRight:
    return std::max(0.0, box.right - right - place.right);
  case LineAlign::kCentre:
    return std::fabs((left + right) - (box.left + place.left) - (box.right - place.right));
  case LineAlign::kLeft:
    break;
  }
  return std::max(0.0, left - box.left - place.left);
}

// Depth below the baseline of a line in a style: its face's, or a fifth of its
// size when the face is unknown.
double lineDepth(const OfficeTextRun &style) {
  double depth = 0.2 * style.size;
  FontMetrics::descent(style.family, style.bold, style.italic, style.size, depth);
  return depth;
}

// Whether every character of the runs is in its run's face.
bool faceHoldsRuns(const std::vector<OfficeTextRun> &runs) {
  for (const OfficeTextRun &run : runs) {
    double width = 0;
    if (!FontMetrics::measure(run.family, run.bold, run.italic, run.size, run.text, width, false)) return false;
  }
  return true;
}

// The space that parts two texts of a paragraph, in the style of the text
// written after it, as wide as the gap between them.
std::string joiningSpace(const ZQPdfText &after, double gap, bool fit) {
  OfficeTextRun run = lineStyle(after);
  run.text = L" ";
  double natural = 0;
  if (fit && std::isfinite(gap) && FontMetrics::measure(run.family, run.bold, run.italic, run.size, run.text, natural))
    run.spacing = std::max(-natural, gap - natural);
  return "<a:r>" + runProperties(run, roundToInt(run.spacing * 100)) + "</a:rPr><a:t> </a:t></a:r>";
}

// The texts from `from` up to `to`, one line of a cell.
std::vector<const ZQPdfText *> lineTexts(const std::vector<ZQPdfText> &texts, size_t from, size_t to) {
  std::vector<const ZQPdfText *> line;
  for (size_t i = from; i < to; ++i) line.push_back(&texts[i]);
  return line;
}

// The paragraphs of a cell's texts: a text more than 3 points above or below
// the one before starts a paragraph, one beside it apart from it is parted by
// a space. With the cell's box, each paragraph is set where the PDF has it and
// `place` tells where in the cell they stand; an anchor given is taken, and
// with leadIn the first line's height takes in the room above it, which is
// otherwise the top margin. Texts turned upright (`turned`) are set left to right.
std::string cellParagraphs(const std::vector<ZQPdfText *> &texts, const std::vector<std::string> &links,
                           const BlockBox *box, CellAnchor *place, const char *anchor = nullptr,
                           bool leadIn = false, bool turned = false) {
  std::vector<ZQPdfText> ordered = cellTexts(texts);
  if (ordered.empty()) return kEmptyParagraph;
  // The paragraphs as ranges of the ordered texts; those read right to left
  // with their texts in that order.
  std::vector<std::pair<size_t, size_t>> paragraphs;
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (i == 0 || std::fabs(ordered[i].baseline - ordered[i - 1].baseline) >= 3) paragraphs.push_back({i, i});
    paragraphs.back().second = i + 1;
  }
  std::vector<bool> rightToLeft(paragraphs.size(), false);
  std::vector<bool> readRightToLeft(ordered.size(), false);  // texts set from their right end
  for (size_t p = 0; p < paragraphs.size() && !turned; ++p) {
    const size_t from = paragraphs[p].first, to = paragraphs[p].second;
    if (!isRightToLeftLine(lineTexts(ordered, from, to))) continue;
    bool kept = true;
    for (size_t i = from; i < to; ++i) kept = kept && (!ordered[i].hasLinks || rightToLeftText(ordered[i].wideText) == ordered[i].wideText);
    if (!kept) continue;
    rightToLeft[p] = true;
    const std::vector<std::wstring> written = rightToLeftTexts(lineTexts(ordered, from, to));
    for (size_t i = from; i < to; ++i) {
      readRightToLeft[i] = std::any_of(ordered[i].wideText.begin(), ordered[i].wideText.end(), isRightToLeftLetter);
      ordered[i].wideText = written[i - from];
    }
  }
  // Each text's runs; with the box, set at the width the PDF gives the text,
  // so that it neither wraps nor reaches past its place, unless the face lacks
  // some of its characters, whose widths are then unknown and spacing could
  // make it wrap. Each paragraph's reach, and how much wider than that its
  // texts are as written.
  std::vector<std::vector<OfficeTextRun>> runs(ordered.size());
  std::vector<double> written(ordered.size());  // as LibreOffice sets them
  for (size_t i = 0; i < ordered.size(); ++i) {
    runs[i] = runsOf(ordered[i]);
    if (box && faceHoldsRuns(runs[i]))
      fitRunsToLine(ordered[i], runs[i], 1.0, RunReader::kLibreOffice, readRightToLeft[i]);
    written[i] = runsWidth(runs[i], RunReader::kLibreOffice);
  }
  std::vector<double> lineLeft(paragraphs.size()), lineRight(paragraphs.size()), overrun(paragraphs.size(), 0);
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const size_t from = paragraphs[p].first, to = paragraphs[p].second;
    lineLeft[p] = ordered[from].xMin;
    lineRight[p] = ordered[from].xMax;
    for (size_t i = from; i < to; ++i) {
      lineRight[p] = std::max(lineRight[p], ordered[i].xMax);
      if (box) overrun[p] += std::max(0.0, written[i] - (ordered[i].xMax - ordered[i].xMin));
    }
  }
  if (box && place) {
    // Centred when the text lies as far from the cell's top as from its
    // bottom: where added text goes when the cell is edited.
    double bottom = ordered.front().yMax;
    for (const ZQPdfText &t : ordered) bottom = std::max(bottom, t.yMax);
    const double above = ordered.front().yMin - box->top, below = box->bottom - bottom;
    const double size = ordered.front().exactFontSize();
    *place = CellAnchor();
    if (anchor)
      place->anchor = anchor;
    else if (!(std::fabs(above - below) <= std::max(2.0, 0.2 * size)))
      place->anchor = above < below ? "t" : "b";
  }
  // With the box, each line takes an exact height that sets its baseline where
  // a text box would, its size below its top (lineTop); the first line as high as its
  // size and its face's depth below the baseline, the others as far below the
  // line before as the PDF has them. The margins set the lines in the cell
  // from where they stand, past its sides where the PDF has them there.
  std::vector<double> heights(paragraphs.size(), 0);
  if (box && place) {
    double start = box->top, reached = box->top;  // where the lines begin and end
    double depth = 0;                             // of the last line
    for (size_t p = 0; p < paragraphs.size(); ++p) {
      const size_t from = paragraphs[p].first, to = paragraphs[p].second;
      OfficeTextRun style = lineStyle(ordered[from]);
      for (size_t i = from; i < to; ++i) style.size = std::max(style.size, ordered[i].exactFontSize());
      if (!std::isfinite(style.size) || style.size <= 0) style.size = 1;
      depth = lineDepth(style);
      double top = lineTop(ordered[from], style.size);
      if (!std::isfinite(top)) top = reached;
      if (p == 0 && leadIn) {
        start = reached = box->top;
        heights[p] = std::max(depth + 0.5 * style.size, top + style.size + depth - reached);
      } else if (p == 0) {
        start = reached = std::max(box->top, top);
        heights[p] = std::max(depth + 0.5 * style.size, style.size + depth + std::min(0.0, top - box->top));
      } else {
        heights[p] = std::max(depth + 0.5 * style.size, top + style.size + depth - reached);
      }
      reached += heights[p];
    }
    // A baseline below the cell moves up to its bottom, or to the PDF's
    // baseline where the PDF has the line below the cell.
    double lowest = box->bottom;
    for (const ZQPdfText &t : ordered)
      if (std::isfinite(t.baseline)) lowest = std::max(lowest, t.baseline);
    const double over = reached - depth - lowest;
    if (over > 0) {
      start -= over;
      reached -= over;
    }
    // LibreOffice makes the last row of a cell as tall as the cell's lines
    // and margins (rounded up): the margin the anchor leaves free gives back
    // what they would take beyond that row less kRowSlack, going below none
    // where it must.
    const double lines = reached - start;
    const double room =
        (box->lastRow > 0 ? std::min(box->lastRow, box->bottom - box->top) : box->bottom - box->top) - kRowSlack;
    const std::string anchor = place->anchor;
    const double lean = (start - box->top) - (box->bottom - reached);
    place->top = anchor == "t" ? start - box->top : anchor == "b" ? 0 : std::max(0.0, lean);
    place->bottom = anchor == "t" ? 0 : anchor == "b" ? box->bottom - reached : std::max(0.0, -lean);
    auto giveBack = [&](double excess) {
      if (excess <= 0) return;
      if (anchor != "b") place->bottom -= anchor == "t" ? excess : excess / 2;
      if (anchor != "t") place->top -= anchor == "b" ? excess : excess / 2;
    };
    giveBack(lines + place->top + place->bottom - room);
    // Side margins that leave each line the room it takes as written and a
    // little more on the side it is not set against, so that it does not wrap
    // where it stands: less than none where it reaches to the cell's side or
    // past it.
    for (size_t p = 0; p < paragraphs.size(); ++p) {
      const double left = lineLeft[p], right = lineRight[p];
      if (!std::isfinite(left) || !std::isfinite(right)) continue;
      const double leftGap = left - box->left, rightGap = box->right - right;
      const double wider = overrun[p] + kWrapSlack + kWrapShare * std::max(0.0, right - left);
      switch (lineAlign(*box, left, right, rightToLeft[p])) {
      case LineAlign::kLeft:
        place->left = std::min(place->left, leftGap);
        place->right = std::min(place->right, rightGap - wider);
        break;
      case LineAlign::kRight:
        place->left = std::min(place->left, leftGap - wider);
        place->right = std::min(place->right, rightGap);
        break;
      case LineAlign::kCentre:
        place->left = std::min(place->left, leftGap - wider / 2);
        place->right = std::min(place->right, rightGap - wider / 2);
        break;
      }
    }
    // Lines read up or down: the free margin also gives back what the longest
    // line, as written with its indent (and the slack of LibreOffice's
    // widths), and the margins would take beyond the last row, which would
    // otherwise grow to hold them (in a cell over several rows, their whole
    // length).
    if (box->lineRoom > 0) {
      double longest = 0;
      for (size_t p = 0; p < paragraphs.size(); ++p) {
        const double left = lineLeft[p], right = lineRight[p];
        if (!std::isfinite(left) || !std::isfinite(right)) continue;
        const double width = (right - left) + overrun[p];
        longest = std::max(longest, lineIndent(*box, *place, left, right, rightToLeft[p]) + width + kWrapSlack +
                                        kWrapShare * std::max(0.0, width));
      }
      giveBack(longest + place->top + place->bottom - (box->lineRoom - kRowSlack));
    }
  }
  std::string s;
  long long carried = 0;  // right indent, EMU
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const size_t from = paragraphs[p].first, to = paragraphs[p].second;
    // A line read right to left is written from its right end.
    std::vector<size_t> order;
    if (rightToLeft[p]) {
      for (size_t k : rightToLeftOrder(lineTexts(ordered, from, to))) order.push_back(from + k);
    } else {
      for (size_t i = from; i < to; ++i) order.push_back(i);
    }
    s += "<a:p>";
    if (box && place) s += cellParagraphProperties(*box, *place, lineLeft[p], lineRight[p], heights[p], rightToLeft[p],
                                                   carried);
    else if (rightToLeft[p]) s += "<a:pPr rtl=\"1\"/>";
    for (size_t k = 0; k < order.size(); ++k) {
      const size_t i = order[k];
      if (k > 0) {
        // The gap between the text written before and this one, from where
        // the one on the left ends (as written when in a face of other widths
        // than the PDF's) to where the one on the right starts.
        const size_t before = order[k - 1];
        const bool leftward = ordered[i].xMin < ordered[before].xMin;
        const size_t left = leftward ? i : before, right = leftward ? before : i;
        if (!textContinues(ordered[left], ordered[right])) {
          double gap = ordered[right].xMin - ordered[left].xMax;
          if (!inStandardFamilies(runs[before]))
            gap = leftward ? ordered[before].xMax - written[before] - ordered[i].xMax
                           : ordered[i].xMin - ordered[before].xMin - written[before];
          s += joiningSpace(ordered[i], gap, box);
        }
      }
      s += runElements(runs[i], links);
    }
    s += endParagraphProperties(lineStyle(ordered[order.back()])) + "</a:p>\n";
  }
  return s;
}

// Body, rules and fill of a cell that carries text, after its opening tag.
std::string cellContent(const ZQPdfTable &table, const OfficeTableGrid &grid, const OfficeTableBlock &block,
                        const std::vector<std::string> &links) {
  const BlockBox box = blockBox(table, grid, block);
  CellAnchor place;
  const std::vector<const ZQPdfText *> own(block.texts.begin(), block.texts.end());
  if (const int turn = sidewaysTurn(own)) {
    // Lines read up or down are laid out upright in the cell's turned frame,
    // whose margins turn with it. LibreOffice sets such lines against the
    // cell's left side whatever the anchor: the anchor names that side (the
    // frame's top for lines read upwards, its bottom for lines read down).
    // It also makes the row as tall as the frame's top and bottom margins and
    // the lines' length: the room before lines read upwards goes into their
    // first line's height instead.
    BlockBox frame;
    frame.right = box.bottom - box.top;
    frame.bottom = frame.lastRow = box.right - box.left;
    frame.lineRoom = box.lastRow;
    std::vector<ZQPdfText> upright;
    upright.reserve(own.size());
    for (const ZQPdfText *t : own)
      if (t) upright.push_back(t->uprightInBox(box.left, box.top, box.right, box.bottom));
    std::vector<ZQPdfText *> texts;
    for (ZQPdfText &t : upright) texts.push_back(&t);
    const std::string paragraphs = cellParagraphs(texts, links, &frame, &place, turn == 270 ? "t" : "b", turn == 270, true);
    return "<a:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</a:txBody>\n" +
           cellProperties(table, grid, block, place, turn == 270 ? "vert270" : "vert");
  }
  const std::string paragraphs = cellParagraphs(block.texts, links, &box, &place);
  return "<a:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</a:txBody>\n" +
         cellProperties(table, grid, block, place);
}

}  // namespace

std::string pptxCellText(const std::vector<ZQPdfText *> &texts, const std::vector<std::string> &links) {
  return cellParagraphs(texts, links, nullptr, nullptr);
}

std::string pptxTableRow(const ZQPdfTable &table, const OfficeTableGrid &grid, int row,
                         const std::vector<std::string> &links) {
  std::string s;
  for (int column = 1; column <= grid.columns; ++column) {
    const int o = grid.owner(row, column);
    if (o < 0) {
      s += "<a:tc>" + kEmptyBody;
      continue;
    }
    const OfficeTableBlock &b = grid.blocks[o];
    const std::string rowSpan = b.rowSpan > 1 ? " rowSpan=\"" + num(b.rowSpan) + "\"" : "";
    const std::string gridSpan = b.columnSpan > 1 ? " gridSpan=\"" + num(b.columnSpan) + "\"" : "";
    if (b.row == row && b.column == column)
      s += "<a:tc" + rowSpan + gridSpan + ">" + cellContent(table, grid, b, links);
    else if (b.row == row)
      s += "<a:tc hMerge=\"1\"" + rowSpan + ">" + kEmptyBody;
    else if (b.column == column)
      s += "<a:tc" + gridSpan + " vMerge=\"1\">" + kEmptyBody;
    else
      s += "<a:tc hMerge=\"1\" vMerge=\"1\">" + kEmptyBody;
  }
  return s;
}

std::string pptxTable(const ZQPdfTable &detected, const std::vector<std::string> &links) {
  ZQPdfTable table = detected;
  OfficeTableGrid grid = makeOfficeTableGrid(table);
  joinCoveredRows(grid);
  splitRowsAtRules(grid, table);
  layEdgesOnRules(grid, table);
  std::string s = std::string("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table 4\"/>"
                              "<p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr>"
                              "<p:extLst><p:ext uri=\"{D42A27DB-BD31-4B8C-83A1-F6EECF244321}\"><p14:modId xmlns:p14=\"") +
                  kP14Ns + "\" val=\"3427464776\"/></p:ext></p:extLst></p:nvPr></p:nvGraphicFramePr>\n";
  s += "<p:xfrm><a:off x=\"" + emu(table.x) + "\" y=\"" + emu(table.y) + "\"/><a:ext cx=\"" + emu(table.width) +
       "\" cy=\"" + emu(table.height) + "\"/></p:xfrm><a:graphic><a:graphicData uri=\"" + kTableNs +
       "\"><a:tbl><a:tblPr><a:tableStyleId>{616DA210-FB5B-4158-B5E0-FEB733F419BA}</a:tableStyleId></a:tblPr>"
       "<a:tblGrid>\n";
  for (double width : grid.columnWidths) s += "<a:gridCol w=\"" + emu(width) + "\"/>\n";
  s += "</a:tblGrid>\n";
  for (int row = 1; row <= grid.rows; ++row) {
    if (row > 1) s += "</a:tr>\n";
    s += "<a:tr h=\"" + emu(grid.rowHeights[row - 1]) + "\">";
    if (row == 1) s += "\n";
    s += pptxTableRow(table, grid, row, links);
  }
  s += "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
  return s + rulesOffTheSides(table, grid);
}

// ---- The writer ----

namespace {

// The presentation written page by page: each slide, its relationships and its
// pictures as the page comes; the content types, the slide list and the slide size
// (the largest page width and height) at the end.
class PptxWriter : public PageStreamWriter {
public:
  PptxWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages)
      : PageStreamWriter(model, releasePages), output_(officeOutputPath(param)) {
    try {
      work_ = std::make_unique<OfficeWorkFolder>("pptRes.bundle", kPptWorkName);
      const std::string &root = work_->path();
      slides_ = !root.empty() && platform::isDirectory(root + "/ppt/_rels") &&
                platform::isDirectory(root + "/ppt/media") && platform::isDirectory(root + "/ppt/slides") &&
                platform::isDirectory(root + "/ppt/slides/_rels");
    } catch (const std::filesystem::filesystem_error &) {
      failed_ = true;
    } catch (const std::system_error &) {
      failed_ = true;
    }
  }

protected:
  void writePage(ZQPdfPage *page, int pageNumber) override {
    if (failed_) return;
    if (page) {
      if (page->width > width_) width_ = page->width;
      if (page->height > height_) height_ = page->height;
    }
    if (!slides_) return;
    const std::string &root = work_->path();
    try {
      writePptxSlides(root + "/ppt/slides", root + "/ppt/media/", {page}, pageNumber,
                      pictures_);
    } catch (const std::filesystem::filesystem_error &) {
      failed_ = true;
    } catch (const std::system_error &) {
      failed_ = true;
    }
  }

  bool finishDocument(int slideCount) override {
    if (failed_ || !work_ || work_->path().empty()) return false;
    try {
      const std::string &root = work_->path();
      writePptxContentTypes(root + "/[Content_Types].xml", slideCount);
      makeDir(root + "/ppt");
      if (!platform::isDirectory(root + "/ppt")) return false;
      writePptxPresentation(root + "/ppt/presentation.xml", slideCount, width_, height_);
      if (!platform::isDirectory(root + "/ppt/_rels")) return false;
      writePptxPresentationRels(root + "/ppt/_rels/presentation.xml.rels", slideCount);
      if (!platform::isDirectory(root + "/ppt/media") || !platform::isDirectory(root + "/ppt/slides")) return false;
      if (check_.failed()) return false;
      return work_->finish(output_);
    } catch (const std::filesystem::filesystem_error &) {
      return false;
    } catch (const std::system_error &) {
      return false;
    }
  }

private:
  const platform::WriteCheck check_;  // every part of the package, from the template copy on
  std::string output_;
  std::unique_ptr<OfficeWorkFolder> work_;
  bool slides_ = false;  // the folders of slides, their relationships and pictures exist
  bool failed_ = false;  // a platform exception ended the writer
  int pictures_ = 0;     // pictures written so far
  double width_ = 0;     // the largest page width and height so far
  double height_ = 0;
};

}  // namespace

std::unique_ptr<PageStreamWriter> makePptxWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages) {
  return std::make_unique<PptxWriter>(model, param, releasePages);
}

bool exportPptx(ZQPdf *model, EXP_WORD_PARAM *param) {
  if (!model || !param) return false;
  return PptxWriter(model, param, false).finish();
}
