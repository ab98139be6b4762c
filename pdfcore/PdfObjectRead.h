// Reading values of a file's objects with their types checked first.
#pragma once

class Object;

namespace pdfcore {

// Fills vals from an array of exactly n numbers (n at most 8); false, with vals untouched,
// for anything else.
bool readNumbers(const Object &obj, double *vals, int n);

}  // namespace pdfcore
