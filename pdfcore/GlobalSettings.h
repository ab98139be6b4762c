// The settings object of the interpretation layer: configuration ("charset.config"),
// text encoding, character and Unicode tables, and the capture lists of the page
// being interpreted by the graphics pass.
//
// One instance per converted file, made by the driver on the conversion thread and
// published through pdfcore::globalSettings (null between conversions). Nothing in it
// is locked; only the quiet switch is read on other threads: publishing hands it to the
// error reporter's atomic flag (PdfError.h).
//
// poppler's own fonts and documents read poppler's globalParams (see initPdfLibrary).
// Of this object, only the font files reach it (offerFontFiles): poppler takes CMap
// folders, cidToUnicode, nameToUnicode and unicodeMap files only from the data folder
// read when globalParams is made, and has no numeric-glyph-name switch.
#pragma once

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GfxCapture.h"

namespace pdfcore {

class CharToUnicodeMap;
class CharToUnicodeMapCache;
class UnicodeMap;
class UnicodeMapCache;

// One entry of the display-font tables.
struct DisplayFontParam {
  enum Kind { type1 = 0, trueType = 1 };
  std::string name;  // font name or collection (the table key)
  int kind = type1;
  std::string fileName;
};

class GlobalSettings {
public:
  // Reads the configuration file cfgFileName (null or empty: nothing is read; a
  // file that does not open is silent and the defaults stand).
  explicit GlobalSettings(const char *cfgFileName);
  ~GlobalSettings();
  GlobalSettings(const GlobalSettings &) = delete;
  GlobalSettings &operator=(const GlobalSettings &) = delete;

  // ---- lookups ----
  // Mac Roman code of a glyph name, 0 when absent.
  unsigned int getMacRomanCharCode(const char *glyphName) const;
  // Unicode value of a glyph name (configured nameToUnicode files first, then the
  // built-in glyph list), 0 when absent.
  unsigned int mapNameToUnicode(const char *glyphName) const;
  // Display-font entries; null when none. The settings object owns them.
  const DisplayFontParam *getDisplayFont(const std::string &fontName) const;
  // fontName may be null: then only the collection is looked up.
  const DisplayFontParam *getDisplayCIDFont(const std::string *fontName,
                                            const std::string &collection) const;
  // First "<fontDir>/<fontName><ext>" that opens for reading, trying each fontDir in
  // order and within it each extension of the null-terminated list; empty when none.
  std::string findFontFile(const std::string &fontName, const char *const *extensions) const;
  // Path of the first "<dir>/<cMapName>" that opens, over the collection's cMapDirs
  // in configuration order; empty when none.
  std::string findCMapFile(const std::string &collection, const std::string &cMapName) const;
  // The same over the toUnicodeDirs.
  std::string findToUnicodeFile(const std::string &name) const;
  // Configured unicodeMap file of an encoding when it opens; empty otherwise.
  std::string getUnicodeMapFile(const std::string &encodingName) const;
  // Configured cidToUnicode file name of a collection (as written); empty when none.
  std::string getCIDToUnicodeFile(const std::string &collection) const;

  // Maps are shared: the caller keeps the returned pointer as long as it needs the
  // map; the caches and the resident table hold their own references. Null when
  // the map is not configured or cannot be read.
  // cidToUnicode table of a character collection ("Adobe-Japan1"), read at
  // resourcePath + the configured file name, cached (4 collections).
  std::shared_ptr<CharToUnicodeMap> getCIDToUnicode(const std::string &collection);
  // unicodeToUnicode table of the first configured pattern occurring in fontName
  // (configuration order), cached by file name (4 files).
  std::shared_ptr<CharToUnicodeMap> getUnicodeToUnicode(const std::string &fontName);
  // Resident map by name ("Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2").
  std::shared_ptr<UnicodeMap> getResidentUnicodeMap(const std::string &encodingName) const;
  // Resident map, else the configured unicodeMap file (cached, 4 encodings).
  std::shared_ptr<UnicodeMap> getUnicodeMap(const std::string &encodingName);
  // getUnicodeMap(textEncoding); null when the name is neither resident nor configured.
  std::shared_ptr<UnicodeMap> getTextEncoding();

  const std::string &getTextEncodingName() const { return textEncoding; }
  int getTextEOL() const { return textEOL; }  // 0 unix, 1 dos, 2 mac
  bool getTextPageBreaks() const { return textPageBreaks; }
  bool getTextKeepTinyChars() const { return textKeepTinyChars; }
  bool getAntialias() const { return antialias; }
  bool getMapNumericCharNames() const { return mapNumericCharNames; }
  bool getPrintCommands() const { return printCommands; }
  // The error reporter prints nothing while the published object is quiet. A new
  // object starts not quiet.
  bool getErrQuiet() const { return errQuiet; }
  void setErrQuiet(bool quiet);

  void setTextEncoding(const std::string &name) { textEncoding = name; }

  // Configuration tables, read-only for callers (configuration order kept where
  // a lookup takes the first match).
  const std::vector<std::string> &getFontDirs() const { return fontDirs; }
  const std::vector<std::string> &getToUnicodeDirs() const { return toUnicodeDirs; }
  const std::vector<std::string> *getCMapDirs(const std::string &collection) const;

  // poppler finds external font files only through its own name-to-file table: hands
  // it the font files of fontDirs and the display fonts (once per object; done when
  // the object is published). poppler keeps the entries for the rest of the process.
  void offerFontFiles();

  // Empties the three capture lists and releases their storage. The counter is
  // reset separately (captureCounter = 0) by the driver.
  void clearCaptureLists();

  // ---- per-page capture state (written by interpreter, raster device, rasteriser) ----
  std::vector<GfxPathRecord> capturedPaths;
  std::vector<GfxRuleRecord> capturedRules;
  std::vector<GfxImageRecord> capturedImages;
  int captureCounter = 0;   // order number of the next captured path or image
  double captureScale = 0;  // device-to-point factor; readers treat 0 as 0.72

  // Picture files of the layout passes: by file name in the work folder, the first
  // number "(n)" worth trying for the next picture of that name.
  std::map<std::string, unsigned long long> pictureNameNumbers;

  // Pages (1-based) accepted by the page-list test so far.
  std::set<int> selectedPages;
  // Output format code (0 text ... 5 page images); -1 until the driver sets it.
  int exportFormat = -1;
  // Path of the "textencode.bundle" folder ending in "/". Relative names of
  // cidToUnicode, unicodeToUnicode and unicodeMap files and of cMapDir and
  // toUnicodeDir folders are taken under it; absolute names stand as written.
  std::string resourcePath;

private:
  struct PsSettings;  // kept, unread

  void parseFile(const std::string &fileName, FILE *f, int depth);
  void parseLine(const std::vector<std::string> &tokens, const std::string &fileName,
                 int line, int depth);
  void parseNameToUnicode(const std::vector<std::string> &tokens, const std::string &fileName,
                          int line);
  void parseYesNo(const std::vector<std::string> &tokens, const char *cmdName,
                  const std::string &fileName, int line, bool *flag);
  void parseDisplayFont(const std::vector<std::string> &tokens,
                        std::map<std::string, DisplayFontParam> &table, int kind,
                        const std::string &fileName, int line);
  void makeResidentMaps();
  // A relative table or directory name is taken under resourcePath.
  std::string resolveTable(const std::string &name) const;

  std::map<std::string, unsigned int> nameToUnicode;  // from nameToUnicode files
  std::map<std::string, std::string> cidToUnicodes;
  // Pattern -> file, in configuration order (a repeated pattern replaces in place).
  std::vector<std::pair<std::string, std::string>> unicodeToUnicodes;
  std::map<std::string, std::shared_ptr<UnicodeMap>> residentUnicodeMaps;
  std::map<std::string, std::string> unicodeMaps;
  std::map<std::string, std::vector<std::string>> cMapDirs;
  std::vector<std::string> toUnicodeDirs;
  std::map<std::string, DisplayFontParam> displayFonts;
  std::map<std::string, DisplayFontParam> displayCIDFonts;
  std::map<std::string, DisplayFontParam> displayNamedCIDFonts;
  std::unique_ptr<PsSettings> ps;
  std::string textEncoding = "Latin1";
  int textEOL = 0;
  bool textPageBreaks = true;
  bool textKeepTinyChars = false;
  std::vector<std::string> fontDirs;
  std::string initialZoom = "125";
  bool continuousView = false;
  bool enableT1lib = true;
  bool enableFreeType = true;
  std::string urlCommand, movieCommand;
  bool antialias = true;
  bool mapNumericCharNames = true;
  bool printCommands = false;
  bool errQuiet = false;
  bool fontFilesOffered = false;
  std::unique_ptr<CharToUnicodeMapCache> cidToUnicodeCache;
  std::unique_ptr<CharToUnicodeMapCache> unicodeToUnicodeCache;
  std::unique_ptr<UnicodeMapCache> unicodeMapCache;
};

// The published settings: used like a pointer. Publishing (assigning) also tells the
// error reporter whether the object is quiet, so that reports on other threads never
// read the object itself.
class PublishedSettingsPointer {
public:
  PublishedSettingsPointer() = default;
  PublishedSettingsPointer(const PublishedSettingsPointer &) = delete;
  PublishedSettingsPointer &operator=(const PublishedSettingsPointer &) = delete;
  PublishedSettingsPointer &operator=(GlobalSettings *settings);
  operator GlobalSettings *() const { return ptr.load(std::memory_order_acquire); }
  GlobalSettings *operator->() const { return *this; }
  GlobalSettings &operator*() const { return *static_cast<GlobalSettings *>(*this); }

private:
  std::atomic<GlobalSettings *> ptr{nullptr};
};

// The process-wide settings of the current conversion; null between conversions.
// Set and reset only by the driver on the conversion thread.
extern PublishedSettingsPointer globalSettings;

}  // namespace pdfcore
