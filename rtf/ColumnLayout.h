// Word writer: column layout analysis of one page of the page model.
#pragma once

class ZQPdfPage;

// Labels the page's flow texts with their column layouts, columns and
// paragraph starts, appends the layouts to columnLayouts, moves free texts
// (narrow, vertical writing, or placed in no column) to frameTexts and
// re-orders texts layout by layout and column by column. Texts that a table
// cell points at are moved to tableTexts first. Runs once per page; a null
// page is ignored.
void analyzePageColumns(ZQPdfPage *page);
