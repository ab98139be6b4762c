/*
 * Finds the font file fontconfig picks for a family, a style and, optionally, one character. One
 * configuration is loaded on first use. Each lookup holds one mutex while it builds a pattern,
 * applies fontconfig's substitutions and matches it. It then checks the matched face and reads its
 * file and collection index into the caller's FontFile.
 */
#include "FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace platform {

namespace {

std::mutex &configMutex() {
  static std::mutex m;
  return m;
}

FcConfig *config() {
  // Loaded once, on the first call; a null configuration makes every lookup return false.
  static FcConfig *const c = FcInitLoadConfigAndFonts();
  return c;
}

bool hasChar(FcPattern *font, char32_t c) {
  FcCharSet *set = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &set) == FcResultMatch && set && FcCharSetHasChar(set, c);
}

bool fileOf(FcPattern *font, FontFile &out) {
  FcChar8 *file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
    return false;
  int index = 0;
  // A face without an index is taken as the first face of its file.
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
    index = 0;
  out.path = reinterpret_cast<const char *>(file);
  out.index = index;
  return true;
}

}  // namespace

bool matchFontFile(const std::string &family, bool bold, bool italic, char32_t c, FontFile &out) {
  std::lock_guard<std::mutex> lock(configMutex());
  FcConfig *cfg = config();
  if (!cfg)
    return false;
  FcPattern *pattern = FcPatternCreate();
  if (!pattern)
    return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // With c equal to 0, no character is asked for.
  if (c) {
    FcCharSet *set = FcCharSetCreate();
    if (set) {
      FcCharSetAddChar(set, c);
      FcPatternAddCharSet(pattern, FC_CHARSET, set);
      FcCharSetDestroy(set);
    }
  }
  FcConfigSubstitute(cfg, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  bool found = false;
  FcResult result = FcResultNoMatch;
  if (FcPattern *match = FcFontMatch(cfg, pattern, &result)) {
    // The nearest match may lack c, so it is checked again; out is written only when its file is
    // read.
    found = (!c || hasChar(match, c)) && fileOf(match, out);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace platform
