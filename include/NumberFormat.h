// Number helpers shared by the writers: whole-number text and overflow-safe integers.
#pragma once
#include <string>

// A copy of text with the decimal form of number appended ("%d").
std::string appendInt(const std::string &text, int number);

// Truncates toward zero; NaN gives 0 and values outside int are clamped.
int truncateToInt(double value);
// Rounds to the nearest (halves away from zero); NaN gives 0 and values
// outside int are clamped.
int roundToInt(double value);
// a + b computed without overflow, clamped to the int range.
int addClamped(int a, int b);
