// Office package assembly and the XML text helpers of the Office writers.
#include "OfficePackage.h"

#include <dirent.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <vector>

#include "ExportWord.h"
#include "FileCopy.h"
#include "FileSystem.h"
#include "TextConvert.h"
#include "ZQPdf.h"

extern char **environ;

// ---- XML text helpers ----

std::string hexDigit(unsigned int value) {
  if (value >= 10 && value <= 15) return std::string(1, static_cast<char>('A' + (value - 10)));
  return appendInt(std::string(), static_cast<int>(value));
}

std::string byteToHex(unsigned int value) { return hexDigit((value >> 4) & 0xF) + hexDigit(value & 0xF); }

std::string rgbToHex(int red, int green, int blue) {
  return byteToHex(static_cast<unsigned int>(red)) + byteToHex(static_cast<unsigned int>(green)) +
         byteToHex(static_cast<unsigned int>(blue));
}

std::string colorToHex(int color) {
  const unsigned int c = static_cast<unsigned int>(color);
  return byteToHex(c) + byteToHex(c >> 8) + byteToHex(c >> 16);
}

std::string wideToMultibyte(const std::wstring &wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t ch : wide) {
    if (ch == L'\0') break;
    const long cp = static_cast<long>(ch);
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) break;
    AppendUtf8(out, static_cast<unsigned int>(cp));
  }
  return out;
}

namespace {

bool allowedInXml(unsigned int cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp != 0xFFFE && cp != 0xFFFF;
}

std::string escapeXmlText(const std::string &text, bool attribute) {
  // Up to the first NUL, as for a C string; invalid UTF-8 becomes U+FFFD.
  const std::wstring wide = Utf8ToWide(std::string(text.c_str()));
  std::string out;
  out.reserve(text.size() + 8);
  for (wchar_t ch : wide) {
    const unsigned int cp = static_cast<unsigned int>(ch);
    if (!allowedInXml(cp)) continue;
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        out += '"';
        break;
      default: AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace

std::string escapeXml(const std::string &text) { return escapeXmlText(text, false); }

std::string escapeXmlAttribute(const std::string &text) { return escapeXmlText(text, true); }

int emuFromPoints(double points) { return truncateToInt(points * 9525.0 * 4.0 / 3.0); }

bool textContinues(const ZQPdfText &previous, const ZQPdfText &next) {
  // A tenth of the font size is well below the width of a space; a raised or
  // lowered text (a footnote mark) is apart even when it touches.
  const double size = std::max(previous.fontSize, next.fontSize);
  const double gap = next.xMin - previous.xMax;
  const double rise = next.baseline - previous.baseline;
  return std::fabs(gap) <= std::max(0.5, 0.1 * size) && std::fabs(rise) <= std::max(0.5, 0.15 * size);
}

// ---- Package assembly ----

std::string officeOutputPath(const EXP_WORD_PARAM *param) {
  if (!param) return std::string();
  return wideFieldToUtf8(param->wszDstPath, sizeof param->wszDstPath / sizeof param->wszDstPath[0]);
}

OfficeWorkFolder::OfficeWorkFolder(const std::string &templateName, const std::string &workName) {
  parent_ = getWorkDir() + "/" + workName;
  path_ = platform::makeUniqueFolder(parent_, "");
  if (path_.empty()) return;
  // Held from the start and filled in place: the folder, and so its parent, is there all
  // along for other conversions that clear away empty work folders.
  lock_ = std::make_unique<platform::FolderLock>(path_);
  std::string error;
  if (!platform::copyInto(getResourcePath() + "/" + templateName, path_, &error)) platform::showErrorAlert(error);
}

OfficeWorkFolder::~OfficeWorkFolder() {
  lock_.reset();
  if (!path_.empty()) platform::removeAll(path_);
  platform::removeIfEmpty(parent_);
}

bool OfficeWorkFolder::finish(const std::string &outputPath) {
  if (path_.empty() || !platform::isDirectory(path_) || outputPath.empty()) return false;
  runZip(path_);
  // The text pass left an empty file under the output name; a folder there is
  // never removed (the move then fails and says so).
  if (!platform::isDirectory(outputPath)) platform::removeAll(outputPath);
  std::string error;
  if (!platform::moveItem(path_ + "/output.zip", outputPath, &error)) {
    platform::showErrorAlert(error.empty() ? "Could not write \"" + outputPath + "\"" : error);
    return false;
  }
  return true;
}

bool runZip(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent *entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  std::vector<std::string> args = {"zip", "-q", "-r", "-D", "-X", "output.zip"};
  args.insert(args.end(), names.begin(), names.end());
  args.push_back("-x");
  args.push_back("*/.keep");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  bool started = false;
  pid_t pid = 0;
  if (posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0 &&
      posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ) == 0) {
    started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // exit status 127: the program could not be executed in the child
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) started = false;
  }
  posix_spawn_file_actions_destroy(&actions);
  return started;
}
