// Tables that rules outline only in part, read from how their texts line up:
// the stages in the order they run (see LayoutTableStages.h for the files).
#include "LayoutTableText.h"

#include "LayoutTableStages.h"

namespace tabletext {

void detectTextTables(ZQPdfPage &page, size_t firstTable, const PageRules &rules, TableTrace *trace,
                      int pageNumber) {
  PageWork work{page, rules, {}, {}, trace, pageNumber};
  const size_t ruledEnd = page.tables.size();
  // Texts joining a frame's words to the text wrapped beside it part there.
  cutTextsAtFrames(work);
  // Ruled grids that are a chart's gridlines or a figure's lines go.
  dropFigureGrids(work, firstTable, ruledEnd);
  // Frames round cell boxes standing apart: a table of the boxes, past the
  // ruled tables (their stages leave it as drawn).
  readBoxGrids(work);
  // Ruled tables: words to the cells holding them, cells holding aligned
  // rows split, short tables continued downward.
  completeRuledTables(work, firstTable, ruledEnd);
  // Outlines that were no tables: a box holding rows aligned in columns, or a
  // box round a header that rows under it line up with.
  readOutlinedBoxes(work, firstTable, ruledEnd);
  // Tables between horizontal rules of one width: a header band, body bands;
  // or a header between two rules with the rows under it.
  readBetweenRules(work);
  replaceCutTexts(work);
}

} // namespace tabletext
