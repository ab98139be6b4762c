/*
 * Checks pdfcore's error reporter through captured stderr: position 42 gives "Error (42): " before
 * the message, -1 gives a plain "Error: ", the quiet switch silences reports, and a 3000-character
 * message comes out whole. Quiet is shared state, so each test sets it first.
 */
#include "PdfError.h"

#include <gtest/gtest.h>

TEST(PdfError, FormatsWithAndWithoutPosition) {
  pdfcore::setErrQuiet(false);
  testing::internal::CaptureStderr();
  pdfcore::error(42, "Unknown operator '%s'", "xyz");
  pdfcore::error(-1, "Missing '%s'", "endstream");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error (42): Unknown operator 'xyz'\nError: Missing 'endstream'\n");
}

TEST(PdfError, QuietSuppressesReports) {
  pdfcore::setErrQuiet(true);
  testing::internal::CaptureStderr();
  pdfcore::error(1, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Quiet is switched off again so that later tests see their reports.
  pdfcore::setErrQuiet(false);
}

TEST(PdfError, LongMessagesAreNotCut) {
  pdfcore::setErrQuiet(false);
  std::string longText(3000, 'a');
  testing::internal::CaptureStderr();
  pdfcore::error(-1, "%s", longText.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: " + longText + "\n");
}
