/*
 * Turns the entries of a resource Font dictionary into poppler fonts on first lookup, and tries
 * each tag at most once. An entry that is an indirect reference goes through the document's
 * GfxFontCache. That cache is keyed by object, holds at most capacity fonts, evicts the least
 * recently used one and empties itself when the global settings pointer changes. A direct
 * dictionary is built by each GfxFontDict that holds it, under a made-up object id. Alongside each
 * font, make builds text maps from the settings, the ToUnicode stream, the CID collection and the
 * font name, and gfxCharText prefers those maps over poppler's own text for a character.
 */
#include "pdfcore/GfxInterpreterFonts.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <poppler/GfxFont.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include "pdfcore/FontFacts.h"
#include "pdfcore/GlobalSettings.h"

namespace pdfcore {

namespace {

// Direct font dictionaries have no object number; each gets a made-up one that no
// real object uses (generation 100000 marks it), so device font caches keep them apart.
std::atomic<int> nextFakeFontNum{1};

// Upper bound on the ToUnicode bytes read, 4 << 20 (4 MiB); readStream stops appending there and
// keeps what it already has.
constexpr size_t maxToUnicodeBytes = 4 << 20;

// Returns false only when obj is not a stream; an empty or cut-short stream still returns true, so
// make passes its text on as present.
bool readStream(Object &obj, std::string *text) {
  if (!obj.isStream()) return false;
  Stream *str = obj.getStream();
  str->reset();
  int c;
  while ((c = str->getChar()) != EOF) {
    if (text->size() >= maxToUnicodeBytes) break;
    text->push_back(static_cast<char>(c));
  }
  str->close();
  return true;
}

// "Identity-H" / "Identity-V": the character code is the CID.
bool identityEncoding(Dict *fontDict) {
  Object enc = fontDict->lookup("Encoding");
  return enc.isName() && (strcmp(enc.getName(), "Identity-H") == 0 || strcmp(enc.getName(), "Identity-V") == 0);
}

}  // namespace

void GfxFontCache::checkSettings() {
  // Compares pointers only: publishing another settings object, even an equal one, drops every
  // cached font, since their text maps were built from the old settings.
  if (settings == globalSettings) return;
  fonts.clear();
  settings = globalSettings;
}

const GfxFontCache::Font *GfxFontCache::find(Ref ref) {
  checkSettings();
  auto it = fonts.find(ref);
  if (it == fonts.end()) return nullptr;
  // Each hit takes a fresh clock value, so the slot with the smallest lastUse is the least
  // recently used one.
  it->second.lastUse = ++clock;
  return &it->second.font;
}

void GfxFontCache::insert(Ref ref, Font font) {
  checkSettings();
  auto it = fonts.find(ref);
  // Evicts only when the ref is new and the map is full; inserting a ref already held overwrites
  // its slot in place. The scan is linear over at most capacity slots.
  if (it == fonts.end() && fonts.size() >= capacity) {
    auto oldest = fonts.begin();
    for (auto i = fonts.begin(); i != fonts.end(); ++i)
      if (i->second.lastUse < oldest->second.lastUse) oldest = i;
    fonts.erase(oldest);
  }
  Slot &slot = fonts[ref];
  slot.font = std::move(font);
  slot.lastUse = ++clock;
}

GfxFontDict::GfxFontDict(XRef *xrefA, const Ref *fontDictRef, Dict *fontDict, GfxFontCache *cacheA)
    : xref(xrefA), cache(cacheA) {
  if (!fontDict) return;
  for (int i = 0; i < fontDict->getLength(); ++i) {
    Entry e;
    // Kept unresolved so load can tell references, which are cached by object, from direct
    // dictionaries.
    e.ref = fontDict->getValNF(i).copy();
    entries.emplace(fontDict->getKey(i), std::move(e));
  }
}

GfxFontDict::~GfxFontDict() = default;

void GfxFontDict::load(const std::string &tag, Entry &e) {
  // Set before loading, so a font that fails is not tried again for this tag.
  e.tried = true;
  if (cache && e.ref.isRef()) {
    const Ref ref = e.ref.getRef();
    if (const GfxFontCache::Font *cached = cache->find(ref)) {
      e.font = cached->font;
      e.maps = cached->maps;
      return;
    }
    make(tag, e);
    // Inserted even when make left the font null, so other dictionaries reaching the same failing
    // object do not rebuild it.
    cache->insert(ref, {e.font, e.maps});
    return;
  }
  make(tag, e);
}

void GfxFontDict::make(const std::string &tag, Entry &e) {
  Object dictObj = e.ref.fetch(xref);
  if (!dictObj.isDict()) return;
  Ref id;
  if (e.ref.isRef()) {
    id = e.ref.getRef();
  } else {
    id.num = nextFakeFontNum.fetch_add(1);
    id.gen = 100000;
  }
  std::unique_ptr<GfxFont> made = GfxFont::makeFont(xref, tag.c_str(), id, dictObj.getDict());
  // On failure e.font stays null and no maps are made.
  if (!made || !made->isOk()) return;
  e.font = fontWithFacts(std::move(made), std::make_shared<const FontFacts>(readFontFacts(dictObj.getDict())));

  if (!globalSettings) return;
  std::string toUnicodeText;
  Object toUnicode = dictObj.dictLookup("ToUnicode");
  bool haveToUnicode = readStream(toUnicode, &toUnicodeText);
  std::string collection;
  // A collection is looked up only for CID fonts with an Identity encoding, where the codes are
  // CIDs.
  if (e.font->isCIDFont() && identityEncoding(dictObj.getDict())) {
    const GooString *coll = static_cast<GfxCIDFont *>(e.font.get())->getCollection();
    if (coll) collection = coll->toStr();
  }
  std::string fontName;
  if (e.font->getName()) fontName = *e.font->getName();
  // Codes are taken as 16 bits wide for CID fonts and 8 bits otherwise.
  auto maps = std::make_shared<FontTextMaps>(FontTextMaps::make(
      *globalSettings, haveToUnicode ? &toUnicodeText : nullptr, e.font->isCIDFont() ? 16 : 8, collection, fontName));
  // Maps with none of the three tables are dropped, leaving e.maps null.
  if (maps->toUnicode || maps->cidToUnicode || maps->unicodeToUnicode) e.maps = std::move(maps);
}

std::shared_ptr<GfxFont> GfxFontDict::lookup(const char *tag) {
  auto it = entries.find(tag);
  if (it == entries.end()) return nullptr;
  if (!it->second.tried) load(it->first, it->second);
  return it->second.font;
}

std::shared_ptr<const FontTextMaps> GfxFontDict::textMaps(const GfxFont *font) const {
  for (const auto &kv : entries)
    if (kv.second.font.get() == font) return kv.second.maps;
  return nullptr;
}

int gfxCharText(const FontTextMaps *maps, unsigned int code, const unsigned int *fontText, int fontLen,
                unsigned int *u, int size) {
  if (size <= 0) return 0;
  if (maps) return maps->mapChar(code, code, fontText, fontLen, u, size);
  // Without maps, poppler's text is copied and clamped to size: fontLen 3 with size 2 writes 2
  // values, and a negative fontLen writes none.
  int n = std::min(std::max(fontLen, 0), size);
  if (fontText && n > 0) std::copy(fontText, fontText + n, u);
  return fontText ? n : 0;
}

}  // namespace pdfcore
