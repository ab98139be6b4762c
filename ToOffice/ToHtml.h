// The HTML site writer: a folder with a frameset, a navigation page, a toolbar
// page, one absolutely positioned page file per page of the page model and an
// "images/" folder with the page backgrounds and the pictures.
//
// Runs on the conversion thread.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "PageStreamWriter.h"
#include "PlatformImage.h"

class ZQPdf;
class ZQPdfPage;
class ZQPdfText;
struct ZQPdfGraphicPath;
struct ZQPdfPathSegment;
struct EXP_WORD_PARAM;

// Folder of the HTML site written last, ending in "/"; empty before the first.
// Set by exportHtml as soon as the folder is named; read by the row's final
// progress update on the same thread.
extern std::string strHtmlPath;

// Writes the site for the output path param->wszDstPath (".../title.html"):
// the folder ".../title_html" made unique with "(n)", holding index.html,
// nav.html, top.html, page1.html ... pageN.html, images/ and templateimg/.
// False when the arguments are null, the output path is empty, the site folder
// could not be made or any of its files could not be written (the failure is
// noted: platform::noteWriteFailure). Reads the model and changes nothing in it.
bool exportHtml(ZQPdf *model, EXP_WORD_PARAM *param);

// The same site written while the pages are read: the folder is made at once, each
// page's background and page file as the page comes, index.html, nav.html and
// top.html by finish, which is false when any file of the site could not be written.
// A writer destroyed before finish removes its folder.
std::unique_ptr<PageStreamWriter> makeHtmlSiteWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages);

// File names in a site's "images/" folder of the pictures copied so far, by
// the picture's PNG path.
using HtmlPictureNames = std::map<std::string, std::string>;

// Writes the page file `siteFolder` + "page" + pageNumber + ".html" (the
// folder ends in "/"). Its pictures are copied into siteFolder + "images/"
// under their own file names; a name the folder already holds from another
// source gets "(n)" inserted. `names` carries the copies from page to page.
// The page's background "images/bg" + pageNumber + ".png" is named when the page has
// one (pageHasBackground). A file that cannot be written is noted
// (platform::noteWriteFailure).
void writeHtmlPage(const ZQPdfPage &page, int pageNumber, const std::string &siteFolder,
                   HtmlPictureNames &names);

// "<a href=\"URI\">" + text + "</a>" with the URI escaped for the attribute.
// A URI that may not be live (uriIsSafeLink: anything but a web, FTP or mail
// address) gives the text alone. The text is taken as it is (already markup).
std::wstring htmlLink(const std::string &uri, const std::wstring &text);

// The font family is exactly "Webdings", "Wingdings", "Wingdings 2" or "Wingdings 3".
bool isSymbolFont(const ZQPdfText &text);

// One background per page of the model: imagesFolder (ending in "/") + "bg" + k
// + ".png", white, with the page's straight-line paths drawn at 4/3 scale but for the
// lines the page file draws (htmlDrawsAxisLines). A page whose box is empty or too large
// gets none (pageHasBackground); one that cannot be made, or whose name is taken (it is
// never replaced), is noted (platform::noteWriteFailure).
void renderPageBackground(const ZQPdf &model, const std::string &imagesFolder);
// The background of one page, numbered from 1.
void renderPageBackground(const ZQPdfPage &page, int pageNumber, const std::string &imagesFolder);
// Whether the page gets a background: its box at 4/3 scale is at least one pixel and
// not too large.
bool pageHasBackground(const ZQPdfPage &page);

// A stroke's straight segment across or upright, its ends finite.
bool htmlAxisLine(const ZQPdfGraphicPath &path, const ZQPdfPathSegment &segment);
// Whether the page file draws the page's lines across and upright (htmlAxisLine) itself, each
// at its width, colour and style, and the background leaves them out: not on a page of more of
// them than a page file takes (hostile paths of many thousand segments), whose background
// draws them all, solid.
bool htmlDrawsAxisLines(const ZQPdfPage &page);
// The most lines across and upright a page file takes (some 80 bytes each).
constexpr size_t kHtmlMostAxisLines = 10000;

// Writes the bitmap as a PNG file; false when it is empty or cannot be written.
bool saveImagehtml(const platform::RgbImage &bitmap, const std::string &path);
