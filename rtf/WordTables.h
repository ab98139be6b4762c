// Word writer: a detected table written as a Word table in a text box on its page.
#pragma once

struct ZQPdfTable;

namespace wordexport {

class WordRuns;

// Writes the table into the runs' document: a text box at the table's place, or with
// inFlow the flow of the text, holding a table of its rows and cells, borders where the
// PDF draws rules along the cells' sides, lines where its rules run along no side, and
// the words of each cell, those no cell can hold in frames of their own.
void addWordTable(WordRuns &runs, const ZQPdfTable &table, bool inFlow = false);

}  // namespace wordexport
