/*
 * Clamps doubles and int sums into the int range: NaN gives 0, values beyond either bound give
 * INT_MIN or INT_MAX, and sums are first formed in long long.
 */
#include "NumberFormat.h"

#include <climits>
#include <cmath>

std::string appendInt(const std::string &text, int number) {
  return text + std::to_string(number);
}

int truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int roundToInt(double value) {
  if (std::isnan(value)) return 0;
  return truncateToInt(std::round(value));
}

int addClamped(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}
