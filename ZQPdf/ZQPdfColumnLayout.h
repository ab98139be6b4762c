// One column layout of a page, found by the Word writer.
#pragma once

enum { kZQPdfMaxColumns = 50 };

struct ZQPdfColumnLayout {
  int columnCount = 0;
  double columnLeft[kZQPdfMaxColumns] = {};  // points
  double columnRight[kZQPdfMaxColumns] = {}; // points
  double minLeft = 0; // smallest xMin of the layout's texts
};
