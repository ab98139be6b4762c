// Dotted and dashed rules drawn as rows of short filled pieces.
#pragma once

namespace pdfcore {
class GlobalSettings;
}

// Joins each row of short filled pieces along one line (a browser's dotted or
// dashed border: one small box per dot, or a path of one box per dash) into one
// dotted or dashed rule: a bar in capturedRules for table detection, and a stroked
// line of that style in capturedPaths in place of the pieces' paths. Pieces' own
// bars in capturedRules are dropped. A path is replaced only when all of its
// pieces joined rows; the others stay as they are.
void joinDashedPieces(pdfcore::GlobalSettings *settings);
