// Shared pieces of the PowerPoint writer tests: page-model builders, a
// well-formedness check, and running programs without a shell.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZQPdf.h"

namespace pptxtest {

// A text line of one word with the given box, font size and colour.
ZQPdfText makeText(double xMin, double yMin, double xMax, double yMax, const std::wstring &text, int fontSize = 12,
                   int color = 0, const std::string &font = "Arial");
// A text split into spans; url empty for a stretch outside a link.
ZQPdfText linkedText(const std::vector<std::pair<std::wstring, std::string>> &spans);
// A straight segment.
ZQPdfPathSegment line(double x0, double y0, double x1, double y1);

// Whether text holds needle (or not), with the text in the failure message.
testing::AssertionResult contains(const std::string &text, const std::string &needle);
testing::AssertionResult lacks(const std::string &text, const std::string &needle);
// Number of non-overlapping occurrences of needle in text.
size_t countOf(const std::string &text, const std::string &needle);
// Whether xmllint accepts the text as well-formed XML (false when xmllint is missing).
bool wellFormed(const std::string &xml, std::string *message = nullptr);
// The full path of a program found on PATH, empty when absent.
std::string findProgram(const std::string &name);
// Runs a program without a shell, standard output captured; returns its exit status (-1 when it did not start).
int runProgram(const std::vector<std::string> &args, std::string *output = nullptr);

}  // namespace pptxtest
