// The HTML site: its folder, the frameset, the navigation page and the toolbar
// page; the page files and backgrounds are written by ToHtmlPage and
// ToHtmlBackground.
#include "ToHtml.h"

#include <memory>
#include <string>

#include "CheckedFile.h"
#include "ExportWord.h"
#include "FileCopy.h"
#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "ZQPdf.h"

// The site folder being written, ending in "/"; the writer sets it when it makes its folder and
// restores the earlier value when it removes an unfinished site.
std::string strHtmlPath;

namespace {

// The doctype that opens the navigation and toolbar pages; the frameset page carries its own.
const char *const kTransitionalDoctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
const char *const kHtmlStart = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";

// The frame script in top.html relies on this layout. A zero-height top row holds the toolbar. The
// inner frameset's cols, "7%,*", is what fold() compares against and toggles with "0,*". The
// frames in document order are top, left and main, so the toolbar's frm[2] is the main frame,
// which opens at page1.html.
const char *const kIndex =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /><title>Index</title></head>"
    "<frameset rows=\"0,*\" cols=\"*\" frameborder=\"1\" border=\"2\" framespacing=\"1\" bordercolor = \"#000000\">"
    "<frame src=\"top.html\" name=\"topFrame\" scrolling=\"no\" id=\"topFrame\" title=\"topFrame\" noresize/>"
    "<frameset cols=\"7%,*\" frameborder=\"1\" border=\"2\" framespacing=\"1\">"
    "<frame src=\"nav.html\" name=\"leftFrame\" scrolling=\"auto\"  id=\"leftFrame\" title=\"leftFrame\"/>"
    "<frame src=\"page1.html\" name=\"mainFrame\" id=\"mainFrame\" title=\"mainFrame\"/>"
    "</frameset></frameset><noframes><body></body></noframes></html>";

// A file that cannot be written is noted, and the site is not made.
void writeFile(const std::string &path, const std::string &text) { platform::writeBytes(text, path); }

std::string navPage(size_t pageCount) {
  std::string out = kTransitionalDoctype;
  out +=
      "\n<style type=\"text/css\">\n<!-- \n a:link{text-decoration : none ;color:#0066FF}\n"
      " a:visited {text-decoration : none ;color : #993300 ;}\n"
      "  a:hover {text-decoration : underline ;color :#00CCCC;} \n"
      "  a:active {text-decoration : none ;color : #00CCCC;}  \n-->\n</style>\n</head>";
  out += kHtmlStart;
  out += "\n<body  bgcolor=\"#EEEEEE\">";
  // Counts from 1, matching the numbers writePage receives and page1.html in the frameset; a count
  // of 0 gives a page with no links.
  for (size_t k = 1; k <= pageCount; ++k) {
    const std::string n = std::to_string(k);
    out += "<a href='page" + n + ".html' target=\"mainFrame\">page " + n + "</a>\n";
  }
  out += "<br/><br/></body></html>";
  return out;
}

// One toolbar cell holding an image from the site's templateimg folder. The script finds these
// images by position in img[], so the order of the calls in topPage matters.
std::string imageCell(const char *width, const char *align, const char *file, const char *alt, const char *onclick) {
  return std::string("<td width=\"") + width + "\" align=\"" + align + "\" valign=\"middle\"><img src=\"templateimg\\" +
         file + "\" alt=\"" + alt + "\" onclick=\"" + onclick + "\" /></td>\n";
}

// The script finds controls by their order in the page. txtBox[0] is the visible "k/n" box and
// txtBox[1] the hidden current page number. img[0] is the fold button, img[1] previous and img[2]
// next, and sel[0] is the zoom list. fushBtn clamps the page number to 1..n, greys out the button
// at an end and opens that page in mainFrame. With n = 10, pressing next on page 10 adds 1 to give
// 11, which is clamped back to 10.
std::string topPage(size_t pageCount) {
  // The page count appears three times in the script: as the upper clamp, as the clamped value and
  // after the slash of the "k/n" display.
  const std::string n = std::to_string(pageCount);
  std::string out = kTransitionalDoctype;
  out += "\n";
  out += kHtmlStart;
  out += "<head><script type=\"text/javaScript\" language=\"javascript\">\n";
  // Zoom moves in steps of 25 and stops at 25% below and 200% above, the same values the select
  // list offers.
  out +=
      "var txtBox = document.getElementsByTagName(\"input\");\n"
      "var sel = document.getElementsByTagName(\"select\");\n"
      "var img = document.getElementsByTagName(\"img\");\n"
      "var frm = parent.document.getElementsByTagName(\"frame\");\n"
      "function fushBtn()\n{\n"
      "if(parseInt(txtBox[1].value) <= 1)\n{txtBox[1].value = 1;\n"
      "img[1].src = \"templateimg\\\\pre-dis.png\";\nimg[2].src = \"templateimg\\\\next.png\";\n}\n"
      "else if(parseInt(txtBox[1].value) >= " + n + ")\n{txtBox[1].value = " + n + ";\n"
      "img[1].src = \"templateimg\\\\pre.png\";\nimg[2].src = \"templateimg\\\\next-dis.png\";\n}\n"
      "else\n{img[1].src = \"templateimg\\\\pre.png\";\nimg[2].src = \"templateimg\\\\next.png\";\n}\n"
      "txtBox[0].value = parseInt(txtBox[1].value) + \"/" + n + "\";\n"
      "window.open(\"page\" + parseInt(txtBox[1].value) + \".html\", \"mainFrame\");\n}\n"
      "function funLeft()\n{\ntxtBox[1].value = parseInt(txtBox[1].value) - 1;\nfushBtn();\n}\n"
      "function funRight()\n{\ntxtBox[1].value = parseInt(txtBox[1].value) + 1;\nfushBtn();\n}\n"
      "function fold()\n{\nvar sets = parent.document.getElementsByTagName(\"frameset\");\n"
      "if(sets[1].cols == \"7%,*\")\n{sets[1].cols = \"0,*\";\nimg[0].src = \"templateimg\\\\expand.png\";\n}\n"
      "else\n{sets[1].cols = \"7%,*\";\nimg[0].src = \"templateimg\\\\shrink.png\";\n}\n}\n"
      "function setZoom()\n{\nfrm[2].contentWindow.document.body.style.zoom = sel[0].value;\n}\n"
      "function zoomIn()\n{\nvar z = parseInt(sel[0].value);\nif(z < 200)\n{z = z + 25;\n"
      "frm[2].contentWindow.document.body.style.zoom = z + \"%\";\nsel[0].value = z + \"%\";\n}\n}\n"
      "function zoomOut()\n{\nvar z = parseInt(sel[0].value);\nif(z > 25)\n{z = z - 25;\n"
      "frm[2].contentWindow.document.body.style.zoom = z + \"%\";\nsel[0].value = z + \"%\";\n}\n}\n";
  out += "</script>\n</head>\n";
  // Running fushBtn on load sets the buttons and the "1/n" display for page 1 before any click.
  out += "<body onload=\"fushBtn()\"  bgcolor=\"#EEEEEE\"> \n<table width=\"437\" border=\"0\" >\n<tr>\n";
  out += imageCell("107", "left", "shrink.png", "shrink", "fold()");
  out += imageCell("32", "right", "pre.png", "perPage", "funLeft()");
  out += imageCell("32", "left", "next.png", "nextPage", "funRight()");
  out += "<td width=\"84\" align=\"left\" valign=\"middle\">"
         "<input type=\"text\" style=\"text-align:center\" value=\"1/" + n + "\" size=\"10\" /></td>\n";
  out += imageCell("32", "right", "zoomout.png", "smallView", "zoomOut()");
  out += imageCell("32", "right", "zoomin.png", "bigView", "zoomIn()");
  out += "<td width=\"68\" align=\"left\" valign=\"middle\"><select name=\"sZoom\" onchange=\"setZoom()\">\n";
  for (const char *zoom : {"25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%"}) {
    const std::string z = zoom;
    out += "<option value=\"" + z + "\"" + (z == "100%" ? " selected=\"selected\"" : "") + ">" + z + "</option>\n";
  }
  out += "</select></td>\n</tr>\n</table>\n";
  // Comes after the visible box, so it is txtBox[1], the current page number that funLeft and
  // funRight change.
  out += "<input type=\"hidden\" value=\"1\" size=\"5\" />";
  out += "\n</body></html>";
  return out;
}

// The site written page by page: the folder is made with the writer, each page's
// background and file with the page, the frameset, navigation and toolbar pages
// (which need the page count) at the end.
class HtmlSiteWriter : public PageStreamWriter {
public:
  // Every early return leaves site_ empty, so writePage then does nothing and finishDocument
  // returns false.
  HtmlSiteWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages) : PageStreamWriter(model, releasePages) {
    if (!model || !param) return;
    // The conversion is bounded by the field's capacity in characters, not in bytes.
    const std::string output = wideFieldToUtf8(param->wszDstPath, sizeof(param->wszDstPath) / sizeof(wchar_t));
    if (output.empty()) return;

    // The site folder sits next to the output path and is named after its title with "_html"
    // added, passed through RenamePathIfExist.
    std::string site = RenamePathIfExist(GetDirFromFullPath(output) + GetTitleFromFullPath(output) + "_html");
    if (site.empty()) return;
    site += "/";
    // The earlier value is kept so the destructor can restore it if this site is removed.
    previousPath_ = strHtmlPath;
    strHtmlPath = site;
    makeDir(site);
    if (!platform::isDirectory(site)) return;
    // site_ is set only once the folder exists, and the destructor relies on that to decide
    // whether there is anything to remove.
    site_ = site;

    // Supplies the toolbar images that topPage refers to under templateimg.
    cpFiles(site + "templateimg", getResourcePath() + "/templateimg.bundle");
    images_ = site + "images/";
    makeDir(images_);
  }

  // A site never finished is not left half written.
  ~HtmlSiteWriter() override {
    if (site_.empty() || finished_) return;
    // The trailing "/" is dropped, so the folder itself is removed along with everything written
    // in it.
    platform::removeAll(site_.substr(0, site_.size() - 1));
    strHtmlPath = previousPath_;
  }

protected:
  void writePage(ZQPdfPage *page, int pageNumber) override {
    // A null page writes nothing, but the base class still counts it, so later pages keep their
    // numbers.
    if (site_.empty() || !page) return;
    renderPageBackground(*page, pageNumber, images_);
    writeHtmlPage(*page, pageNumber, site_, pictures_);
  }

  bool finishDocument(int pageCount) override {
    if (site_.empty()) return false;
    const size_t count = static_cast<size_t>(pageCount);
    // These three files come last because the navigation and toolbar pages need the final page
    // count.
    writeFile(site_ + "index.html", kIndex);
    writeFile(site_ + "nav.html", navPage(count));
    writeFile(site_ + "top.html", topPage(count));
    // A site with a file that could not be written goes like one never finished.
    finished_ = !check_.failed();
    // When this is false, the destructor removes the whole folder.
    return finished_;
  }

private:
  const platform::WriteCheck check_;  // every file of the site, from the first on
  std::string site_;  // ends in "/"; empty when no folder was made
  std::string images_;
  std::string previousPath_;
  // One object is passed to every page's writeHtmlPage, so it persists across the whole site.
  HtmlPictureNames pictures_;
  bool finished_ = false;
};

}  // namespace

// The caller feeds pages with writeNewPages as the model grows and then calls finish. Destroying
// the writer without finishing removes its folder.
std::unique_ptr<PageStreamWriter> makeHtmlSiteWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages) {
  return std::make_unique<HtmlSiteWriter>(model, param, releasePages);
}

bool exportHtml(ZQPdf *model, EXP_WORD_PARAM *param) {
  if (!model || !param) return false;
  // The whole model is written at once and left intact. The temporary writer is destroyed right
  // after finish, which removes the site if finish returned false.
  return HtmlSiteWriter(model, param, false).finish();
}
