/*
 * Embeds a PNG file as a picture shape placed behind the text. pngFileToHex reads the file and
 * turns it into the hexadecimal text of a pngblip; RtfPicture::toRtf wraps that in a page-anchored
 * shape whose box is converted from centimetres to twips. Open and read failures are passed to
 * platform::noteWriteFailure, so they count against the document's write.
 */
#include "RtfPicture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "CheckedFile.h"
#include "RtfText.h"

std::string pngFileToHex(const std::string &path) {
  if (path.empty()) return std::string();
  // A picture that cannot be read back is a failed write of the document.
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    platform::noteWriteFailure(path, errno);
    return std::string();
  }
  // Only a regular file has a meaningful size; a folder or device gives nothing.
  struct stat info;
  // fstat on the open handle checks the same file that is then read; a failed stat, a non-regular
  // file or a zero size gives an empty result with no failure noted.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    std::fclose(file);
    return std::string();
  }
  size_t size = static_cast<size_t>(info.st_size);
  std::vector<unsigned char> bytes(size, 0);  // bytes the read misses stay zero
  size_t got = 0;
  while (got < size) {
    size_t n = std::fread(bytes.data() + got, 1, size - got, file);
    // A zero-byte read ends the loop at end of file or on error; bytes not read stay zero and are
    // still written as "00" pairs.
    if (n == 0) break;
    got += n;
  }
  // The error number falls back to EIO when the stream reports no error or errno is unset.
  if (got < size) platform::noteWriteFailure(path, std::ferror(file) && errno != 0 ? errno : EIO);
  std::fclose(file);

  static const char digits[] = "0123456789abcdef";
  std::string hex(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    // High nibble first: byte 0xA7 becomes "a7".
    hex[2 * i] = digits[bytes[i] >> 4];
    hex[2 * i + 1] = digits[bytes[i] & 15];
  }
  return hex;
}

std::string RtfPicture::toRtf() const {
  int l = truncateToInt(x * 567);
  int t = truncateToInt(y * 567);
  int r = addClamped(l, truncateToInt(width * 567));
  int b = addClamped(t, truncateToInt(height * 567));
  std::string out = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(l) + "\\shptop" +
                    std::to_string(t) + "\\shpright" + std::to_string(r) + "\\shpbottom" +
                    std::to_string(b);
  out += "\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\\shpbxpage\\shpbypage\n";
  out += "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn shapeType}{\\sv 75}}"
         "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip \n";
  // The file is read on every call; an unreadable file leaves the picture's data empty.
  out += pngFileToHex(pngPath);
  out += "\n}}}}}\n";
  return out;
}
