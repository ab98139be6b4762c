// What the text layout reads of a poppler font. Kept apart: poppler's font
// header cannot share a source with the interpretation layer's colour headers.
#include <GfxFont.h>

#include <cmath>

#include "TextLayout.h"

namespace pdfcore {

TextLayoutFontDesc describeFont(const ::GfxFont *font) {
  TextLayoutFontDesc d;
  d.font = font;
  if (!font) return d;
  const std::optional<std::string> &name = font->getName();
  if (name) {
    d.hasName = true;
    d.name = *name;
  }
  const double ascent = font->getAscent(), descent = font->getDescent();
  if (std::isfinite(ascent) && std::isfinite(descent)) {
    d.ascent = ascent;
    d.descent = descent;
  }
  if (font->getType() == fontType3) {
    d.isType3 = true;
    const double *fm = font->getFontMatrix();
    for (int i = 0; i < 6; ++i) d.fontMatrix[i] = std::isfinite(fm[i]) ? fm[i] : 0;
    if (!font->isCIDFont()) {
      // The encoding table is read only; poppler offers no const accessor.
      auto *f8 = const_cast<Gfx8BitFont *>(static_cast<const Gfx8BitFont *>(font));
      char **enc = f8->getEncoding();
      const char *names[256];
      double widths[256];
      for (int c = 0; c < 256; ++c) {
        names[c] = enc ? enc[c] : nullptr;
        widths[c] = f8->getWidth(static_cast<unsigned char>(c));
      }
      d.type3SizeFactor = type3SizeFactor(names, widths);
    }
  }
  return d;
}

}  // namespace pdfcore
