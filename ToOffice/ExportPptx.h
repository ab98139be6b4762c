// PowerPoint writer: the page model as a presentation, one slide per page with
// its pictures, straight-line paths, tables and text lines placed absolutely.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ExportWordParam.h"
#include "PageStreamWriter.h"

class ZQPdf;
class ZQPdfPage;
class ZQPdfText;
class ZQPdfImage;
struct ZQPdfGraphicPath;
struct ZQPdfTable;
struct OfficeTableGrid;

// Writes the presentation at param->wszDstPath, assembled from the template
// folder "pptRes.bundle" of the resources. True when the package was made and
// moved onto the output path; false when the template lacks a folder the parts
// go into, or no archive reached the output path (that failure is shown as an
// error alert). Reads the model, changes nothing in it. Conversion thread only.
bool exportPptx(ZQPdf *model, EXP_WORD_PARAM *param);
// The same presentation written while the pages are read: each slide with its
// pictures as its page comes, the parts that list or size the slides by finish.
std::unique_ptr<PageStreamWriter> makePptxWriter(ZQPdf *model, EXP_WORD_PARAM *param, bool releasePages);

// ---- Package parts (file paths are those of the parts themselves) ----
void writePptxContentTypes(const std::string &path, int slideCount);
void writePptxPresentation(const std::string &path, int slideCount, const ZQPdf &model);
// The same with the slide size given: the largest page width and height, points.
void writePptxPresentation(const std::string &path, int slideCount, double width, double height);
void writePptxPresentationRels(const std::string &path, int slideCount);
// The relationship element of picture number j stored as ../media/<fileName>.
std::string pptxImageRelationship(const std::string &fileName, int j);
// The slide's hyperlink list: each distinct URI of the page's URI links once,
// in link order, leaving out those that may not be live (uriIsSafeLink);
// runs linked to them stay as plain text. Its positions give the "link" relationship ids.
std::vector<std::string> pptxSlideLinks(const ZQPdfPage &page);

// ---- Slides ----
// Writes slide n and its relationships for every page into slidesDir
// ("ppt/slides" of the package) and copies the pictures into mediaDir
// ("ppt/media/", with its final "/").
void writePptxSlides(const std::string &slidesDir, const std::string &mediaDir, const ZQPdf &model);
// The same for some pages, numbered from firstSlide (a null page gives an empty
// slide); pictureCount counts the pictures of the presentation, before and after.
void writePptxSlides(const std::string &slidesDir, const std::string &mediaDir, const std::vector<ZQPdfPage *> &pages,
                     int firstSlide, int &pictureCount);
std::string pptxPicture(int j, const ZQPdfImage &picture);
// Empty for a path without segments.
std::string pptxFreeform(const ZQPdfGraphicPath &path);
// The box of the path's segment end points; outputs unchanged for a path
// without segments, all 0 when the first segment is not straight.
void pathBoundingBox(const ZQPdfGraphicPath &path, double &minX, double &minY, double &maxX, double &maxY);
void resolveSymbolFont(ZQPdfText &text);
std::string pptxTextBox(ZQPdfText text, int k, const std::vector<std::string> &links);

// ---- Tables ----
// The table on the regular grid of makeOfficeTableGrid, its rows without a
// cell of their own joined to the row above (joinCoveredRows) and parted where
// the PDF draws a rule across them (splitRowsAtRules): every row holds one a:tc
// per grid column, merged cells through gridSpan, rowSpan, hMerge and vMerge.
// After the table, a line shape for each stretch of the PDF's rules that no
// cell side draws (tableRulesOffSides).
std::string pptxTable(const ZQPdfTable &table, const std::vector<std::string> &links);
// The a:tc elements of one row (1-based) of the table's grid: each cell with
// the rules the PDF draws on its sides (width and colour) and its fill, clear
// where the PDF paints none.
std::string pptxTableRow(const ZQPdfTable &table, const OfficeTableGrid &grid, int row,
                         const std::vector<std::string> &links);
std::string pptxCellText(const std::vector<ZQPdfText *> &texts, const std::vector<std::string> &links);
