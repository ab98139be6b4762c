// A hyperlink of a page.
#pragma once
#include <string>

// Plain record held by value in ZQPdfPage::links.
struct ZQPdfLink {
  enum { kUnset = -1, kGoTo = 0, kUri = 3 };

  double x0 = 0;       // left
  double yTop = 0;     // top: page height minus the rectangle's upper PDF y
  double x1 = 0;       // right
  double yBottom = 0;  // bottom: page height minus the rectangle's lower PDF y
  int kind = kUnset;   // -1 unset, 0 go-to, 3 URI
  double destLeft = 0; // go-to: destination left
  double destTop = 0;  // go-to: destination top, flipped like yTop
  int destPage = 0;    // go-to: destination page number
  std::string target;  // URI as stored, or the named destination
  std::string uri;     // URI as the writers use it (UTF-8)
};
