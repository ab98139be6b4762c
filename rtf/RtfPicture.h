// Word writer: a PNG picture placed on the page behind the text.
#pragma once
#include <string>

// The file's bytes as lower-case hexadecimal pairs; empty when the path is
// empty or does not name a readable regular file.
std::string pngFileToHex(const std::string &path);

class RtfPicture {
public:
  RtfPicture() = default;
  RtfPicture(const std::string &pngPath, double x, double y, double width, double height)
      : x(x), y(y), width(width), height(height), pngPath(pngPath) {}

  double x = 0;      // cm from the page's left edge
  double y = 0;      // cm from the page's top edge
  double width = 0;  // cm
  double height = 0; // cm
  std::string pngPath;

  // Reads the PNG file on every call.
  std::string toRtf() const;
};
