// Fonts of a resource scope ("Font" entry) and the system's text maps of each font.
// Fonts are made on first use through poppler's GfxFont::makeFont.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <poppler/Object.h>

#include "pdfcore/CharToUnicodeMap.h"

class GfxFont;
class XRef;
class Dict;

namespace pdfcore {

class GfxFontDict {
public:
  // fontDictRef: the reference through which the "Font" dictionary was reached, or null.
  GfxFontDict(XRef *xrefA, const Ref *fontDictRef, Dict *fontDict);
  ~GfxFontDict();
  GfxFontDict(const GfxFontDict &) = delete;
  GfxFontDict &operator=(const GfxFontDict &) = delete;

  // The font of a tag, or null when the tag is absent or the font does not load.
  std::shared_ptr<GfxFont> lookup(const char *tag);
  // The system's text maps of a font made by this dictionary; null when there are
  // none (no settings object, or nothing the maps would add).
  std::shared_ptr<const FontTextMaps> textMaps(const GfxFont *font) const;

private:
  struct Entry {
    Object ref;  // the entry as stored (a reference, or a direct dictionary), shared
    bool tried = false;
    std::shared_ptr<GfxFont> font;
    std::shared_ptr<const FontTextMaps> maps;
  };
  void load(const std::string &tag, Entry &e);

  XRef *xref;
  std::map<std::string, Entry> entries;
};

// The text of one character: the system's maps when they give a value, else what
// poppler's font gave. Returns the number of values written to u (at most size).
int gfxCharText(const FontTextMaps *maps, unsigned int code, const unsigned int *fontText, int fontLen,
                unsigned int *u, int size);

}  // namespace pdfcore
