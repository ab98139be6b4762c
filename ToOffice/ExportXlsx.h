// Excel writer: the page model as an Office Open XML workbook, built in a copy
// of the template folder "excelRes.bundle" and moved onto the output path.
#pragma once
#include <memory>

#include "PageStreamWriter.h"

class ZQPdf;
struct EXP_WORD_PARAM;

// One worksheet per detected table that has cells (pages in order, tables of
// a page in list order), its cells laid onto a regular grid
// (makeOfficeTableGrid); without any table one empty worksheet, and the log
// says that no table was found. Reads only wszDstPath of the record. False when a
// folder the template must provide is missing; true once the parts are
// written, also when zip or the move onto the output path failed (that is
// shown to the user as an alert).
bool exportXlsxByTable(ZQPdf *document, EXP_WORD_PARAM *param);

// One worksheet per page, the page's texts laid into a grid of rows and
// columns; one empty worksheet for a document without pages. Results as
// exportXlsxByTable.
bool exportXlsxByPage(ZQPdf *document, EXP_WORD_PARAM *param);

// The same workbooks written while the pages are read: each worksheet as its page
// comes, with provisional font and string numbers that finish puts right once the
// fonts and shared strings of every page are known; the parts that list the
// worksheets, the fonts and the shared strings by finish. The results of finish are
// those of the functions above.
std::unique_ptr<PageStreamWriter> makeXlsxByTableWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages);
std::unique_ptr<PageStreamWriter> makeXlsxByPageWriter(ZQPdf *document, EXP_WORD_PARAM *param, bool releasePages);
