#include "PdfObjectRead.h"

#include <algorithm>

#include <poppler/Object.h>

namespace pdfcore {

bool readNumbers(const Object &obj, double *vals, int n) {
  if (n < 0 || n > 8 || !obj.isArray() || obj.arrayGetLength() != n) return false;
  double tmp[8];
  for (int i = 0; i < n; ++i) {
    Object e = obj.arrayGet(i);
    if (!e.isNum()) return false;
    tmp[i] = e.getNum();
  }
  std::copy(tmp, tmp + n, vals);
  return true;
}

}  // namespace pdfcore
