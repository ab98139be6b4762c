// Layout pass: URI links of a page cut onto its text line fragments.
#pragma once

class ZQPdf;

// Drops from model->pages[pageIndex] the later of two texts equivalent in
// position order with the same characters, and cuts every text that a URI
// link covers into ZQPdfTextSpans between the glyphs inside the link and
// those outside it; texts that receive spans get hasLinks, and their words
// the index of the link of their middle character. Releases the words' glyph
// edges. Does nothing for a null model or an index outside the pages.
void splitRunsAtLinks(ZQPdf *model, int pageIndex);
