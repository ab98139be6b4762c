// Office package assembly and the XML text helpers of the Office writers.
#include "OfficePackage.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <vector>

#include "CheckedFile.h"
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
  int error = 0;
  path_ = platform::makeUniqueFolder(parent_, "", &error);
  if (path_.empty()) {
    platform::noteWriteFailure(parent_, error);
    return;
  }
  // Held from the start and filled in place: the folder, and so its parent, is there all
  // along for other conversions that clear away empty work folders. Without the lock
  // another conversion could take it for a leftover: it is not used then.
  lock_ = std::make_unique<platform::FolderLock>(path_);
  if (!lock_->locked()) {
    platform::noteWriteFailure(path_, "the folder could not be locked");
    lock_.reset();
    platform::removeAll(path_);
    path_.clear();
    return;
  }
  platform::copyInto(getResourcePath() + "/" + templateName, path_);
}

OfficeWorkFolder::~OfficeWorkFolder() {
  lock_.reset();
  if (!path_.empty()) platform::removeAll(path_);
  platform::removeIfEmpty(parent_);
}

bool OfficeWorkFolder::finish(const std::string &outputPath) {
  if (path_.empty() || !platform::isDirectory(path_) || outputPath.empty()) return false;
  const std::string archive = path_ + "/output.zip";
  std::string zipError;
  if (!runZip(path_, &zipError)) {
    platform::noteWriteFailure(archive, zipError);
    return false;
  }
  // Nothing at the output path is replaced: the archive is moved only onto a free name.
  if (platform::pathExists(outputPath)) {
    platform::noteWriteFailure(outputPath, EEXIST);
    return false;
  }
  const int moved = platform::moveNoReplace(archive, outputPath);
  if (moved == 0) return true;
  if (moved == EEXIST) {
    platform::noteWriteFailure(outputPath, EEXIST);
    return false;
  }
  // Another file system: a checked copy.
  return platform::copyFileChecked(archive, outputPath);
}

bool runZip(const std::string &folder, std::string *error) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  if (!dir) {
    if (error) *error = std::strerror(errno);
    return false;
  }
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

  // zip's messages are read back: the one that says why it failed is the reason given.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (error) *error = "zip could not be started";
    return false;
  }
  pid_t pid = 0;
  int status = 0;
  bool started = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2) == 0 &&
                 posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string messages;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (messages.size() < 4096) messages.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (started) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // exit status 127: the program could not be executed in the child
  if (!started || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    if (error) *error = "the zip program could not be started";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && platform::pathExists(folder + "/output.zip")) return true;
  if (error) {
    // The first line zip wrote, as "zip I/O error: No space left on device".
    std::string line = messages.substr(0, messages.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    *error = !line.empty() ? line
             : WIFEXITED(status) ? "zip ended with status " + std::to_string(WEXITSTATUS(status))
                                 : "zip was stopped by signal " + std::to_string(WTERMSIG(status));
  }
  return false;
}
