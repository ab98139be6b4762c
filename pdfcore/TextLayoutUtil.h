// Small helpers shared by the text layout sources.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pdfcore {

// Device coordinates beyond this are refused as characters.
constexpr double kLayoutMaxCoord = 1.0e7;

inline void layoutTransform(const double *m, double x, double y, double *tx, double *ty) {
  *tx = m[0] * x + m[2] * y + m[4];
  *ty = m[1] * x + m[3] * y + m[5];
}

inline void layoutTransformDelta(const double *m, double x, double y, double *tx, double *ty) {
  *tx = m[0] * x + m[2] * y;
  *ty = m[1] * x + m[3] * y;
}

inline int layoutSign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Truncates toward zero, clamped to the int range (NaN gives 0).
inline int layoutToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// Bucket of a baseline: one per 4 units.
inline int layoutBucketIndex(double baseline) {
  double v = baseline * 0.25;
  if (!(v == v)) return 0;
  if (v > 1.0e8) v = 1.0e8;
  if (v < -1.0e8) v = -1.0e8;
  return static_cast<int>(v);
}

// Stable merge sort by a three-way comparison (negative: a before b). It
// needs no strict weak ordering: every element is placed by direct
// comparisons only.
template <typename T, typename Cmp>
void layoutMergeSort(std::vector<T> &v, Cmp cmp) {
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<T> tmp;
  tmp.reserve(n);
  for (size_t width = 1; width < n; width *= 2) {
    tmp.clear();
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = lo + width < n ? lo + width : n;
      const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid;
      while (i < mid && j < hi) {
        if (cmp(v[j], v[i]) < 0) {
          tmp.push_back(std::move(v[j++]));
        } else {
          tmp.push_back(std::move(v[i++]));
        }
      }
      while (i < mid) tmp.push_back(std::move(v[i++]));
      while (j < hi) tmp.push_back(std::move(v[j++]));
    }
    v.swap(tmp);
  }
}

}  // namespace pdfcore
