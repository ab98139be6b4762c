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

class GlobalSettings;

// Fonts of one document by object, made once and shared by the pages: a font object
// always yields the same font. Fonts that fail to load are remembered too. Text maps
// depend on the settings object, so the cache empties when another one is published.
// It holds at most `capacity` fonts and lets the least recently used one go first, so
// files that give every page fonts of its own do not pile them up.
class GfxFontCache {
public:
  static constexpr size_t capacity = 128;
  struct Font {
    std::shared_ptr<GfxFont> font;
    std::shared_ptr<const FontTextMaps> maps;
  };
  // The cached font of an object, or null when it is not held.
  const Font *find(Ref ref);
  void insert(Ref ref, Font font);
  size_t size() const { return fonts.size(); }

private:
  struct Slot {
    Font font;
    unsigned long long lastUse = 0;
  };
  void checkSettings();

  const GlobalSettings *settings = nullptr;
  unsigned long long clock = 0;
  std::map<Ref, Slot> fonts;
};

class GfxFontDict {
public:
  // fontDictRef: the reference through which the "Font" dictionary was reached, or null.
  // cache: the document's font cache, or null to make every font here.
  GfxFontDict(XRef *xrefA, const Ref *fontDictRef, Dict *fontDict, GfxFontCache *cache = nullptr);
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
  void make(const std::string &tag, Entry &e);

  XRef *xref;
  GfxFontCache *cache;
  std::map<std::string, Entry> entries;
};

// The text of one character: the system's maps when they give a value, else what
// poppler's font gave. Returns the number of values written to u (at most size).
int gfxCharText(const FontTextMaps *maps, unsigned int code, const unsigned int *fontText, int fontLen,
                unsigned int *u, int size);

}  // namespace pdfcore
