// Layout pass: URI links of a page cut onto its text line fragments.
#pragma once

class ZQPdf;

// Puts the texts of model->pages[pageIndex] into position order (dropping
// later texts equivalent to an earlier one) and cuts every text that a URI
// link covers into ZQPdfTextSpans at the link's left and right edges; texts
// that receive spans get hasLinks. Words keep linkIndex -1. Does nothing for
// a null model or an index outside the pages.
void splitRunsAtLinks(ZQPdf *model, int pageIndex);
