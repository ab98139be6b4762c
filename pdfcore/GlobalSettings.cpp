/*
 * Reads a line-based configuration file, following nested includes, into tables of font, CMap,
 * Unicode-map, text and PostScript options, and then answers lookups against those tables. Parsing
 * runs constructor → parseFile → readConfigLine and tokenizeConfigLine → parseLine, which sends
 * each command to its handler. Relative table paths are resolved against resourcePath, and files
 * are checked by opening them. Unicode maps come first from the resident maps built at
 * construction, then from caches. Glyph-name and font-file questions fall back to poppler's
 * globalParams. Publishing an instance through globalSettings syncs the quiet flag and offers font
 * files to poppler.
 */
#include "GlobalSettings.h"

#include <dirent.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>

#include "CharToUnicodeMap.h"
#include "PdfError.h"
#include "UnicodeMap.h"

namespace pdfcore {

// The published instance. The destructor resets it when the instance being destroyed is the one
// published, so it never points at a freed object.
PublishedSettingsPointer globalSettings;

// Release ordering makes the fully built settings visible to any thread that loads the pointer
// with acquire ordering. Assigning null also turns the quiet setting off. Font files are offered
// only once per instance, because offerFontFiles guards itself with fontFilesOffered.
PublishedSettingsPointer &PublishedSettingsPointer::operator=(GlobalSettings *settings) {
  ptr.store(settings, std::memory_order_release);
  setSettingsQuiet(settings && settings->getErrQuiet());
  if (settings) settings->offerFontFiles();
  return *this;
}

namespace {

// "include" chains deeper than this are refused (they may loop).
constexpr int maxIncludeDepth = 16;
// Longer lines are split. A 600-character line is read as one 510-character line, and its
// remaining 90 characters are then read, numbered and parsed as a line of their own.
constexpr size_t maxConfigLine = 510;

// Reads one line ending at LF, CR or CR LF; at most maxConfigLine characters are
// taken, the rest is read as the next line. False at end of file.
bool readConfigLine(FILE *f, std::string &line) {
  line.clear();
  bool any = false;
  while (line.size() < maxConfigLine) {
    int c = std::getc(f);
    // End of file with nothing read ends the loop, but a last line without a terminator is still
    // returned as a line.
    if (c == EOF) return any;
    any = true;
    if (c == '\n') return true;
    // CR LF is consumed as one ending. Any other character after a CR is pushed back, so a lone CR
    // ends a line by itself.
    if (c == '\r') {
      int d = std::getc(f);
      if (d != '\n' && d != EOF) std::ungetc(d, f);
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  // Reached only at the length limit; the character that would come next stays unread and begins
  // the next line.
  return true;
}

// The cast is needed because isspace is undefined for negative char values other than EOF.
bool isSpaceChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// White-space separated tokens; a token opening with ' or " runs to the same quote
// (or the end of the line) and loses its quotes.
std::vector<std::string> tokenizeConfigLine(const std::string &line) {
  std::vector<std::string> tokens;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && isSpaceChar(line[i])) ++i;
    if (i >= n) break;
    // For example, the line fontDir "My Fonts" gives two tokens: fontDir and My Fonts. A quote
    // inside an unquoted token is kept as an ordinary character. An unclosed quote takes the rest
    // of the line, spaces included.
    if (line[i] == '"' || line[i] == '\'') {
      char q = line[i++];
      size_t j = line.find(q, i);
      if (j == std::string::npos) {
        tokens.push_back(line.substr(i));
        i = n;
      } else {
        tokens.push_back(line.substr(i, j - i));
        i = j + 1;
      }
    } else {
      size_t j = i;
      while (j < n && !isSpaceChar(line[j])) ++j;
      tokens.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return tokens;
}

// An empty dir returns the name unchanged. Both "a/" and "a" joined with "b" give "a/b".
std::string joinPath(const std::string &dir, const std::string &name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Checks that a path exists and is readable by opening and at once closing it; no handle is kept.
bool canOpen(const std::string &path, const char *mode) {
  FILE *f = std::fopen(path.c_str(), mode);
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool oneOf(const std::string &s, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (s == w) return true;
  return false;
}

}  // namespace

// PostScript-output and other settings that are kept but read by nothing.
struct GlobalSettings::PsSettings {
  std::string psFile;
  int paperWidth = 612, paperHeight = 792;  // letter
  // Corners 0,0 and width,height, as psPaperSize sets them.
  int imageableArea[4] = {0, 0, 612, 792};
  std::string level = "level2";
  // Keyed by the full command name. A missing entry counts as false for psCrop and its kin, but as
  // true for the psEmbed commands.
  std::map<std::string, bool> flags;
  std::map<std::string, std::string> fonts;                       // PDF name -> PS name
  std::vector<std::vector<std::string>> namedFonts16, fonts16;    // raw arguments
};

// The resident maps are built before any configuration line is read.
GlobalSettings::GlobalSettings(const char *cfgFileName)
    : ps(std::make_unique<PsSettings>()),
      cidToUnicodeCache(std::make_unique<CharToUnicodeMapCache>(4)),
      unicodeToUnicodeCache(std::make_unique<CharToUnicodeMapCache>(4)),
      unicodeMapCache(std::make_unique<UnicodeMapCache>()) {
  // poppler's tables back the glyph-name lookups.
  initPdfLibrary();
  makeResidentMaps();
  // No fallback to another program's configuration: without a name nothing is read.
  if (cfgFileName && *cfgFileName) {
    // A main file that cannot be opened is skipped without a message, unlike an include.
    if (FILE *f = std::fopen(cfgFileName, "r")) {
      parseFile(cfgFileName, f, 0);
      std::fclose(f);
    }
  }
  captureCounter = 0;
}

GlobalSettings::~GlobalSettings() {
  if (globalSettings == this) globalSettings = nullptr;
}

void GlobalSettings::makeResidentMaps() {
  // Keyed by encoding name; a later map with the same name replaces an earlier one.
  for (std::shared_ptr<UnicodeMap> &map : makeResidentUnicodeMaps()) {
    std::string name = map->getEncodingName();
    residentUnicodeMaps[name] = std::move(map);
  }
}

// ---------------------------------------------------------------------------
// Configuration file

void GlobalSettings::parseFile(const std::string &fileName, FILE *f, int depth) {
  std::string line;
  // Counts every line read, comment and blank lines included, so messages point at the right line
  // of the file.
  int lineNo = 1;
  while (readConfigLine(f, line)) {
    std::vector<std::string> tokens = tokenizeConfigLine(line);
    // A line is a comment when its first token starts with '#', so both "#x" and "# x" are
    // skipped.
    if (!tokens.empty() && tokens[0][0] != '#') parseLine(tokens, fileName, lineNo, depth);
    ++lineNo;
  }
}

// Needs exactly one argument, yes or no; on anything else *flag is left as it was and a message is
// given.
void GlobalSettings::parseYesNo(const std::vector<std::string> &tokens, const char *cmdName,
                                const std::string &fileName, int line, bool *flag) {
  if (tokens.size() == 2 && (tokens[1] == "yes" || tokens[1] == "no")) {
    *flag = tokens[1] == "yes";
    return;
  }
  error(-1, "Bad '%s' config file command (%s:%d)", cmdName, fileName.c_str(), line);
}

void GlobalSettings::parseDisplayFont(const std::vector<std::string> &tokens,
                                      std::map<std::string, DisplayFontParam> &table, int kind,
                                      const std::string &fileName, int line) {
  if (tokens.size() != 3) {
    error(-1, "Bad 'display*Font*' config file command (%s:%d)", fileName.c_str(), line);
    return;
  }
  // operator[] creates the entry; repeating a font name overwrites its kind and file.
  DisplayFontParam &entry = table[tokens[1]];
  entry.name = tokens[1];
  entry.kind = kind;
  entry.fileName = tokens[2];
}

void GlobalSettings::parseNameToUnicode(const std::vector<std::string> &tokens,
                                        const std::string &fileName, int line) {
  if (tokens.size() != 2) {
    error(-1, "Bad 'nameToUnicode' config file command (%s:%d)", fileName.c_str(), line);
    return;
  }
  const std::string &name = tokens[1];
  // Opened as written, not resolved against resourcePath.
  FILE *f = std::fopen(name.c_str(), "r");
  if (!f) {
    error(-1, "Couldn't open 'nameToUnicode' file '%s'", name.c_str());
    return;
  }
  char buf[256];
  int lineNo = 1;
  // Each line holds a hex code and then a glyph name; "0041 A" maps A to 0x41. Lines longer than
  // the buffer are split by fgets, and the tail is read as another line. Blank lines lack a second
  // token and are reported.
  while (std::fgets(buf, sizeof buf, f)) {
    char *save = nullptr;
    char *tok1 = strtok_r(buf, " \t\r\n", &save);
    char *tok2 = tok1 ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
    char *end = nullptr;
    unsigned long u = tok1 && std::isxdigit(static_cast<unsigned char>(tok1[0]))
                          ? std::strtoul(tok1, &end, 16)
                          : 0;
    // strtoul stops at the first non-hex character, so "41zz A" still maps A to 0x41. Codes above
    // CharToUnicodeMap::maxCode are rejected, and a later line for the same name overwrites an
    // earlier one.
    if (tok2 && end && u <= CharToUnicodeMap::maxCode)
      nameToUnicode[tok2] = static_cast<unsigned int>(u);
    else
      error(-1, "Bad line in 'nameToUnicode' file (%s:%d)", name.c_str(), lineNo);
    ++lineNo;
  }
  std::fclose(f);
}

void GlobalSettings::parseLine(const std::vector<std::string> &tokens,
                               const std::string &fileName, int line, int depth) {
  const std::string &cmd = tokens[0];
  const size_t nArgs = tokens.size() - 1;
  const char *file = fileName.c_str();
  // bad returns void, so "return bad(...)" both reports the line and leaves parseLine.
  auto bad = [&](const char *name) {
    error(-1, "Bad '%s' config file command (%s:%d)", name, file, line);
  };

  if (cmd == "include") {
    if (nArgs != 1) return bad("include");
    const std::string &inc = tokens[1];
    // The main file is depth 0, and an include is taken only while depth + 1 < 16, so includes can
    // nest 15 levels deep. Included paths are opened as written, not relative to the including
    // file.
    if (depth + 1 >= maxIncludeDepth) {
      error(-1, "Config file includes nested too deeply: '%s' (%s:%d)", inc.c_str(), file, line);
      return;
    }
    FILE *f = std::fopen(inc.c_str(), "r");
    if (!f) {
      error(-1, "Couldn't find included config file: '%s' (%s:%d)", inc.c_str(), file, line);
      return;
    }
    parseFile(inc, f, depth + 1);
    std::fclose(f);
  } else if (cmd == "nameToUnicode") {
    parseNameToUnicode(tokens, fileName, line);
  } else if (cmd == "cidToUnicode") {
    if (nArgs != 2) return bad("cidToUnicode");
    cidToUnicodes[tokens[1]] = tokens[2];
  } else if (cmd == "unicodeToUnicode") {
    if (nArgs != 2) return bad("unicodeToUnicode");
    // Entries keep the order in which their patterns first appear. Restating a pattern updates it
    // in place, which matters because getUnicodeToUnicode stops at the first pattern that matches.
    for (auto &entry : unicodeToUnicodes) {
      if (entry.first == tokens[1]) {
        entry.second = tokens[2];
        return;
      }
    }
    unicodeToUnicodes.emplace_back(tokens[1], tokens[2]);
  } else if (cmd == "unicodeMap") {
    if (nArgs != 2) return bad("unicodeMap");
    unicodeMaps[tokens[1]] = tokens[2];
  } else if (cmd == "cMapDir") {
    if (nArgs != 2) return bad("cMapDir");
    // Directories add up for each collection and are searched in the order given.
    cMapDirs[tokens[1]].push_back(tokens[2]);
  } else if (cmd == "toUnicodeDir") {
    if (nArgs != 1) return bad("toUnicodeDir");
    toUnicodeDirs.push_back(tokens[1]);
  } else if (cmd == "displayFontT1" || cmd == "displayFontTT") {
    parseDisplayFont(tokens, displayFonts,
                     cmd == "displayFontT1" ? DisplayFontParam::type1 : DisplayFontParam::trueType,
                     fileName, line);
  } else if (cmd == "displayNamedCIDFontT1" || cmd == "displayNamedCIDFontTT") {
    parseDisplayFont(tokens, displayNamedCIDFonts,
                     cmd == "displayNamedCIDFontT1" ? DisplayFontParam::type1
                                                    : DisplayFontParam::trueType,
                     fileName, line);
  } else if (cmd == "displayCIDFontT1" || cmd == "displayCIDFontTT") {
    parseDisplayFont(tokens, displayCIDFonts,
                     cmd == "displayCIDFontT1" ? DisplayFontParam::type1
                                               : DisplayFontParam::trueType,
                     fileName, line);
  } else if (cmd == "textEncoding") {
    if (nArgs != 1) return bad("textEncoding");
    textEncoding = tokens[1];
  } else if (cmd == "textEOL") {
    if (nArgs != 1 || !oneOf(tokens[1], {"unix", "dos", "mac"})) return bad("textEOL");
    // unix is stored as 0, dos as 1 and mac as 2.
    textEOL = tokens[1] == "unix" ? 0 : tokens[1] == "dos" ? 1 : 2;
  } else if (cmd == "fontDir") {
    if (nArgs != 1) return bad("fontDir");
    fontDirs.push_back(tokens[1]);
  } else if (cmd == "textPageBreaks") {
    parseYesNo(tokens, "textPageBreaks", fileName, line, &textPageBreaks);
  } else if (cmd == "textKeepTinyChars") {
    parseYesNo(tokens, "textKeepTinyChars", fileName, line, &textKeepTinyChars);
  } else if (cmd == "antialias") {
    parseYesNo(tokens, "antialias", fileName, line, &antialias);
  } else if (cmd == "mapNumericCharNames") {
    parseYesNo(tokens, "mapNumericCharNames", fileName, line, &mapNumericCharNames);
  } else if (cmd == "printCommands") {
    parseYesNo(tokens, "printCommands", fileName, line, &printCommands);
  } else if (cmd == "errQuiet") {
    // Goes through setErrQuiet so that a published instance changes the quiet setting at once.
    bool quiet = errQuiet;
    parseYesNo(tokens, "errQuiet", fileName, line, &quiet);
    setErrQuiet(quiet);
  } else if (cmd == "psFile") {
    if (nArgs != 1) return bad("psFile");
    ps->psFile = tokens[1];
  } else if (cmd == "psFont") {
    if (nArgs != 2) return bad("psFont");
    ps->fonts[tokens[1]] = tokens[2];
  } else if (cmd == "psNamedFont16" || cmd == "psFont16") {
    // Needs four arguments with H or V as the second; the arguments are stored raw, without the
    // command name.
    if (nArgs != 4 || (tokens[2] != "H" && tokens[2] != "V")) return bad(cmd.c_str());
    (cmd == "psFont16" ? ps->fonts16 : ps->namedFonts16)
        .emplace_back(tokens.begin() + 1, tokens.end());
  } else if (cmd == "psPaperSize") {
    // atoi turns a non-numeric size into 0. "match" stores -1 for both sizes. Every case resets
    // the imageable area to the whole page, which for "match" gives 0,0,-1,-1.
    int w = 0, h = 0;
    if (nArgs == 2) {
      w = std::atoi(tokens[1].c_str());
      h = std::atoi(tokens[2].c_str());
    } else if (nArgs == 1 && tokens[1] == "match") {
      w = h = -1;
    } else if (nArgs == 1 && tokens[1] == "letter") {
      w = 612, h = 792;
    } else if (nArgs == 1 && tokens[1] == "legal") {
      w = 612, h = 1008;
    } else if (nArgs == 1 && tokens[1] == "A4") {
      w = 595, h = 842;
    } else if (nArgs == 1 && tokens[1] == "A3") {
      w = 842, h = 1190;
    } else {
      return bad("psPaperSize");
    }
    ps->paperWidth = w;
    ps->paperHeight = h;
    ps->imageableArea[0] = ps->imageableArea[1] = 0;
    ps->imageableArea[2] = w;
    ps->imageableArea[3] = h;
  } else if (cmd == "psImageableArea") {
    if (nArgs != 4) return bad("psImageableArea");
    for (int i = 0; i < 4; ++i) ps->imageableArea[i] = std::atoi(tokens[i + 1].c_str());
  } else if (cmd == "psLevel") {
    if (nArgs != 1 ||
        !oneOf(tokens[1], {"level1", "level1sep", "level2", "level2sep", "level3", "level3Sep"}))
      return bad("psLevel");
    ps->level = tokens[1];
  } else if (oneOf(cmd, {"psCrop", "psExpandSmaller", "psShrinkLarger", "psCenter", "psDuplex",
                         "psOPI", "psASCIIHex"})) {
    // A flag not yet set reads false, because operator[] inserts a default.
    bool value = ps->flags[cmd];
    parseYesNo(tokens, cmd.c_str(), fileName, line, &value);
    ps->flags[cmd] = value;
  } else if (oneOf(cmd, {"psEmbedType1Fonts", "psEmbedTrueTypeFonts", "psEmbedCIDPostScriptFonts",
                         "psEmbedCIDTrueTypeFonts"})) {
    // Messages use the name without "Fonts", such as psEmbedType1. The count check keeps these
    // flags true until a line sets them.
    std::string shortName = cmd.substr(0, cmd.size() - 5);  // without "Fonts"
    bool value = ps->flags.count(cmd) ? ps->flags[cmd] : true;
    parseYesNo(tokens, shortName.c_str(), fileName, line, &value);
    ps->flags[cmd] = value;
  } else if (cmd == "initialZoom") {
    if (nArgs != 1) return bad("initialZoom");
    initialZoom = tokens[1];
  } else if (cmd == "urlCommand" || cmd == "movieCommand") {
    if (nArgs != 1) return bad(cmd.c_str());
    (cmd == "urlCommand" ? urlCommand : movieCommand) = tokens[1];
  } else if (cmd == "continuousView") {
    parseYesNo(tokens, "continuousView", fileName, line, &continuousView);
  } else if (cmd == "enableT1lib") {
    parseYesNo(tokens, "enableT1lib", fileName, line, &enableT1lib);
  } else if (cmd == "enableFreeType") {
    parseYesNo(tokens, "enableFreeType", fileName, line, &enableFreeType);
  } else {
    // A few retired command names get a second, explanatory message.
    error(-1, "Unknown config file command '%s' (%s:%d)", cmd.c_str(), file, line);
    if (oneOf(cmd, {"displayFontX", "displayNamedCIDFontX", "displayCIDFontX"})) {
      error(-1, "-- Xpdf no longer supports X fonts");
    } else if (oneOf(cmd, {"t1libControl", "freetypeControl"})) {
      error(-1, "-- The t1libControl and freetypeControl options have been replaced");
      error(-1, "   by the enableT1lib, enableFreeType, and antialias options");
    } else if (oneOf(cmd, {"fontpath", "fontmap"})) {
      error(-1, "-- the config file format has changed since Xpdf 0.9x");
    }
  }
}

// ---------------------------------------------------------------------------
// Lookups

std::string GlobalSettings::resolveTable(const std::string &name) const {
  // Empty or absolute names are returned unchanged; otherwise resourcePath "res" and "cmap" give
  // "res/cmap".
  if (name.empty() || name[0] == '/') return name;
  return joinPath(resourcePath, name);
}

unsigned int GlobalSettings::getMacRomanCharCode(const char *glyphName) const {
  if (!glyphName || !::globalParams) return 0;
  return ::globalParams->getMacRomanCharCode(glyphName);
}

// The configured table is checked first, then single printable characters, then poppler. For
// example "A", if not configured, gives 0x41, and glyphName[1] can be read because the name is not
// empty.
unsigned int GlobalSettings::mapNameToUnicode(const char *glyphName) const {
  if (!glyphName || !*glyphName) return 0;
  auto it = nameToUnicode.find(glyphName);
  if (it != nameToUnicode.end()) return it->second;
  // Printable ASCII characters name themselves ("0", "!"), except "[".
  if (glyphName[1] == '\0' && glyphName[0] > 0x20 && glyphName[0] < 0x7f && glyphName[0] != '[')
    return static_cast<unsigned char>(glyphName[0]);
  if (!::globalParams) return 0;
  return ::globalParams->mapNameToUnicodeText(glyphName);
}

const DisplayFontParam *GlobalSettings::getDisplayFont(const std::string &fontName) const {
  auto it = displayFonts.find(fontName);
  return it == displayFonts.end() ? nullptr : &it->second;
}

// A named CID font wins over the entry for its collection.
const DisplayFontParam *GlobalSettings::getDisplayCIDFont(const std::string *fontName,
                                                          const std::string &collection) const {
  if (fontName) {
    auto it = displayNamedCIDFonts.find(*fontName);
    if (it != displayNamedCIDFonts.end()) return &it->second;
  }
  auto it = displayCIDFonts.find(collection);
  return it == displayCIDFonts.end() ? nullptr : &it->second;
}

// Directories form the outer loop and extensions the inner one. With directories d1 and d2,
// d1/F.ttf is found before d2/F.pfa even though .pfa comes first. An empty string means nothing
// was found or no extension list was given.
std::string GlobalSettings::findFontFile(const std::string &fontName,
                                         const char *const *extensions) const {
  if (!extensions) return std::string();
  for (const std::string &dir : fontDirs) {
    for (const char *const *ext = extensions; *ext; ++ext) {
      std::string path = joinPath(dir, fontName) + *ext;
      if (canOpen(path, "rb")) return path;
    }
  }
  return std::string();
}

void GlobalSettings::offerFontFiles() {
  // Without globalParams the flag stays unset, so a later call tries again.
  if (fontFilesOffered || !globalParams) return;
  fontFilesOffered = true;
  // Every font name that a font directory holds, looked up as findFontFile would.
  static const char *const extensions[] = {".pfa", ".pfb", ".ps", ".ttf", ".ttc", ".otf", nullptr};
  std::set<std::string> names;
  for (const std::string &dir : fontDirs) {
    DIR *d = opendir(dir.c_str());
    if (!d) continue;
    while (const dirent *e = readdir(d)) {
      const std::string file = e->d_name;
      for (const char *const *ext = extensions; *ext; ++ext) {
        const size_t n = std::strlen(*ext);
        // A file named only by an extension, such as ".ttf", is skipped because the name must be
        // longer than the extension. The set removes duplicates across directories.
        if (file.size() > n && file.compare(file.size() - n, n, *ext) == 0) names.insert(file.substr(0, file.size() - n));
      }
    }
    closedir(d);
  }
  auto offer = [](const std::string &name, const std::string &path) {
    const GooString gName(name), gPath(path);
    globalParams->addFontFile(&gName, &gPath);
  };
  for (const std::string &name : names) {
    // The path offered is the one findFontFile chooses for the name, which may be a different file
    // from the directory entry that supplied it.
    const std::string path = findFontFile(name, extensions);
    if (!path.empty()) offer(name, path);
  }
  // Display fonts come last: they win over a same-named file of a font directory.
  for (const auto *table : {&displayFonts, &displayNamedCIDFonts})
    for (const auto &entry : *table) offer(entry.first, entry.second.fileName);
}

const std::vector<std::string> *GlobalSettings::getCMapDirs(const std::string &collection) const {
  auto it = cMapDirs.find(collection);
  return it == cMapDirs.end() ? nullptr : &it->second;
}

std::string GlobalSettings::findCMapFile(const std::string &collection,
                                         const std::string &cMapName) const {
  const std::vector<std::string> *dirs = getCMapDirs(collection);
  if (!dirs) return std::string();
  for (const std::string &dir : *dirs) {
    // Each directory is resolved against resourcePath, and the first directory holding an openable
    // file wins.
    std::string path = joinPath(resolveTable(dir), cMapName);
    if (canOpen(path, "r")) return path;
  }
  return std::string();
}

std::string GlobalSettings::findToUnicodeFile(const std::string &name) const {
  for (const std::string &dir : toUnicodeDirs) {
    std::string path = joinPath(resolveTable(dir), name);
    if (canOpen(path, "r")) return path;
  }
  return std::string();
}

std::string GlobalSettings::getUnicodeMapFile(const std::string &encodingName) const {
  auto it = unicodeMaps.find(encodingName);
  if (it == unicodeMaps.end()) return std::string();
  std::string path = resolveTable(it->second);
  // Unlike getCIDToUnicodeFile, the name is resolved and checked to exist.
  return canOpen(path, "r") ? path : std::string();
}

std::string GlobalSettings::getCIDToUnicodeFile(const std::string &collection) const {
  auto it = cidToUnicodes.find(collection);
  // Returns the configured name as written, neither resolved nor checked.
  return it == cidToUnicodes.end() ? std::string() : it->second;
}

std::shared_ptr<CharToUnicodeMap> GlobalSettings::getCIDToUnicode(const std::string &collection) {
  // The cache is asked first, by collection name.
  if (std::shared_ptr<CharToUnicodeMap> map = cidToUnicodeCache->getCharCodeToUnicode(collection))
    return map;
  auto it = cidToUnicodes.find(collection);
  if (it == cidToUnicodes.end()) return nullptr;
  std::shared_ptr<CharToUnicodeMap> map =
      CharToUnicodeMap::parseCIDToUnicode(it->second, collection, resourcePath);
  // A failed parse is not cached, so it is tried again on each call.
  if (map) cidToUnicodeCache->add(map);
  return map;
}

std::shared_ptr<CharToUnicodeMap> GlobalSettings::getUnicodeToUnicode(const std::string &fontName) {
  for (const auto &entry : unicodeToUnicodes) {
    // The first entry whose pattern appears anywhere in fontName decides the result. If its file
    // fails to parse, null is returned and later entries are not tried.
    if (fontName.find(entry.first) == std::string::npos) continue;
    std::string path = resolveTable(entry.second);
    // Cached under the resolved path.
    if (std::shared_ptr<CharToUnicodeMap> map = unicodeToUnicodeCache->getCharCodeToUnicode(path))
      return map;
    std::shared_ptr<CharToUnicodeMap> map = CharToUnicodeMap::parseUnicodeToUnicode(path);
    if (map) unicodeToUnicodeCache->add(map);
    return map;
  }
  return nullptr;
}

std::shared_ptr<UnicodeMap> GlobalSettings::getResidentUnicodeMap(
    const std::string &encodingName) const {
  auto it = residentUnicodeMaps.find(encodingName);
  return it == residentUnicodeMaps.end() ? nullptr : it->second;
}

std::shared_ptr<UnicodeMap> GlobalSettings::getUnicodeMap(const std::string &encodingName) {
  // Resident maps win over the configured and cached ones.
  if (std::shared_ptr<UnicodeMap> map = getResidentUnicodeMap(encodingName)) return map;
  return unicodeMapCache->getUnicodeMap(encodingName, *this);
}

std::shared_ptr<UnicodeMap> GlobalSettings::getTextEncoding() { return getUnicodeMap(textEncoding); }

void GlobalSettings::setErrQuiet(bool quiet) {
  errQuiet = quiet;
  if (globalSettings == this) setSettingsQuiet(quiet);
}

void GlobalSettings::clearCaptureLists() {
  // Swapping with empty temporaries also frees the capacity, which clear() would keep.
  std::vector<GfxPathRecord>().swap(capturedPaths);
  std::vector<GfxRuleRecord>().swap(capturedRules);
  std::vector<GfxImageRecord>().swap(capturedImages);
}

}  // namespace pdfcore
