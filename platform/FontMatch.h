// The font file a reader on this machine sets a family in, as fontconfig matches it.
#pragma once
#include <string>

namespace platform {

struct FontFile {
  std::string path;
  int index = 0; // face in a collection
};

// The face fontconfig matches for the family and style; with c other than 0, the
// nearest face that has the character c. False when fontconfig finds none.
bool matchFontFile(const std::string &family, bool bold, bool italic, char32_t c, FontFile &out);

}  // namespace platform
