// Office Open XML packages: the number, colour and text helpers of the Office
// writers, and the assembly of a package from a template folder of the
// resources (copy, fill, zip, move onto the output path).
#pragma once
#include <memory>
#include <string>

#include "FileSystem.h"
#include "NumberFormat.h"

struct EXP_WORD_PARAM;
class ZQPdfText;

// ---- XML text helpers ----

// 10 to 15 give "A" to "F"; any other value its decimal text.
std::string hexDigit(unsigned int value);
// The low byte as two upper-case hexadecimal digits.
std::string byteToHex(unsigned int value);
// "RRGGBB" from three components (low byte of each).
std::string rgbToHex(int red, int green, int blue);
// "RRGGBB" from a colour packed r | g<<8 | b<<16.
std::string colorToHex(int color);
// UTF-8 form of the wide text up to its first NUL; conversion stops before the
// first character that is not a Unicode scalar value (surrogate, above U+10FFFF).
std::string wideToMultibyte(const std::wstring &wide);
// Element text: "&", "<" and ">" replaced by their entities; quotes and every
// other character kept. Characters that XML 1.0 does not allow at all (C0
// controls but tab, line feed and carriage return; U+FFFE, U+FFFF) are dropped.
std::string escapeXml(const std::string &text);
// Attribute value delimited by double quotes: escapeXml plus "\"" as "&quot;".
std::string escapeXmlAttribute(const std::string &text);
// Points to EMU: points * 9525 * 4 / 3 in double precision, truncated toward
// zero (NaN gives 0, out-of-range values are clamped to int).
int emuFromPoints(double points);

// True when `next`, written right after `previous` in one line of a cell,
// continues it without a gap on the same baseline (a word split by a change
// of font); false when the page shows them apart (space between them, or one
// raised like a footnote mark), so the writers put a space there.
bool textContinues(const ZQPdfText &previous, const ZQPdfText &next);

// ---- Package assembly ----

// The output path of a conversion record (wszDstPath as UTF-8).
std::string officeOutputPath(const EXP_WORD_PARAM *param);

// The folder in which one package is assembled: a fresh folder of its own
// inside getWorkDir() + "/" + workName (so concurrent conversions never share
// one), filled with a copy of what getResourcePath() + "/" + templateName holds. The
// destructor removes the folder with everything in it, and the parent folder when no
// other package is being made in it. While it lives the folder is locked, so other
// conversions do not take it for the leftover of a killed one; a folder that cannot be
// locked is not used. Failures are noted (platform::noteWriteFailure). Not copyable.
class OfficeWorkFolder {
public:
  OfficeWorkFolder(const std::string &templateName, const std::string &workName);
  OfficeWorkFolder(const OfficeWorkFolder &) = delete;
  OfficeWorkFolder &operator=(const OfficeWorkFolder &) = delete;
  ~OfficeWorkFolder();

  // No trailing "/"; empty when no folder could be made.
  const std::string &path() const { return path_; }

  // Archives the folder's entries into "output.zip" with the zip program
  // (top-level names beginning with ".", and the ".keep" files that hold
  // empty template folders, are left out) and puts the archive at outputPath,
  // where nothing may exist yet: nothing there is ever replaced. A failed zip
  // (zip missing, its exit status not 0, no archive) or a failed copy is noted with
  // its reason. True when the package now lies at outputPath.
  bool finish(const std::string &outputPath);

private:
  std::string path_;
  std::string parent_;
  std::unique_ptr<platform::FolderLock> lock_;
};

// Runs `zip -q -r -D -X output.zip <entries> -x */.keep` in the folder, without
// a shell; entries are the folder's names not beginning with ".", in ascending
// byte order. True when zip ended with status 0 and made the archive; otherwise
// false, with *error telling why (the first line zip wrote, when it wrote one).
bool runZip(const std::string &folder, std::string *error = nullptr);
