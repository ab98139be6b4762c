/*
 * Tests the path-splitting helpers and the free-name search against a real temporary folder. The
 * splitting test runs one table through both the char-pointer overloads, whose results are read
 * with get(), and the std::string overloads, which must agree. The free-name tests build files,
 * folders and dangling links in a fresh TempDir, then ask RenameFileNameIfExist or
 * RenamePathIfExist for a name: files take "(n)" before the extension, paths take it after the
 * whole name. A counter overload carries the search from one call to the next. Other tests build
 * paths of an exact byte length to probe the size limit, and check that MoveToFreeFileName and
 * MoveToFreePathName replace nothing.
 */
#include "FSStringFunctions.h"

#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// One path and the four parts expected from it, with an empty string where the path has no such
// part.
struct SplitCase {
  const char *path;
  const char *fileName;
  const char *dir;
  const char *title;
  const char *ext;
};

// A leading dot makes the whole name the extension, so ".bashrc" has an empty title. A trailing
// slash leaves an empty file name. The non-ASCII row splits only on '/' and '.', the same as the
// ASCII rows.
TEST(FSStringSplit, FolderNameTitleExtension) {
  const SplitCase cases[] = {
      {"/out/report.doc", "report.doc", "/out/", "report", ".doc"},
      {"/out/a.b.c.png", "a.b.c.png", "/out/", "a.b.c", ".png"},
      {"/out/README", "README", "/out/", "README", ""},
      {"report.doc", "report.doc", "", "report", ".doc"},
      {"/out/.bashrc", ".bashrc", "/out/", "", ".bashrc"},
      {"/out/dir/", "", "/out/dir/", "", ""},
      {"/a.b/c", "c", "/a.b/", "c", ""},  // a dot in the folder is not an extension
      {"/out/name.", "name.", "/out/", "name", "."},
      {"", "", "", "", ""},
      {"/\xE6\x96\x87\xE4\xBB\xB6/\xE6\x8A\xA5\xE5\x91\x8A.pdf", "\xE6\x8A\xA5\xE5\x91\x8A.pdf",
       "/\xE6\x96\x87\xE4\xBB\xB6/", "\xE6\x8A\xA5\xE5\x91\x8A", ".pdf"},
  };
  for (const SplitCase &c : cases) {
    // Tags any failure below with the path being split.
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(GetFileNameFromFullPath(c.path).get(), c.fileName);
    EXPECT_STREQ(GetDirFromFullPath(c.path).get(), c.dir);
    EXPECT_STREQ(GetTitleFromFullPath(c.path).get(), c.title);
    EXPECT_STREQ(GetExtFromFullPath(c.path).get(), c.ext);
    // The std::string overloads return strings and are held to the same table as the pointer
    // forms.
    const std::string p = c.path;
    EXPECT_EQ(GetFileNameFromFullPath(p), c.fileName);
    EXPECT_EQ(GetDirFromFullPath(p), c.dir);
    EXPECT_EQ(GetTitleFromFullPath(p), c.title);
    EXPECT_EQ(GetExtFromFullPath(p), c.ext);
  }
}

// Each pointer helper given null must end the process with a message that matches the function
// name, then anything, then the argument name.
TEST(FSStringSplitDeathTest, NullArgumentNamesFunctionAndArgument) {
  const char *none = nullptr;
  EXPECT_DEATH(GetFileNameFromFullPath(none), "GetFileNameFromFullPath.*szPath");
  EXPECT_DEATH(GetTitleFromFullPath(none), "GetTitleFromFullPath.*szPath");
  EXPECT_DEATH(RenameFileNameIfExist(none), "RenameFileNameIfExist.*szFileName");
  EXPECT_DEATH(RenamePathIfExist(none), "RenamePathIfExist.*szFileName");
}

// Each test gets its own TempDir. touch writes a one-byte file. fileCandidate turns a null result
// into a failed expectation and an empty string.
class FreeNameTest : public ::testing::Test {
protected:
  testsupport::TempDir dir;

  void touch(const std::string &name) { testsupport::writeFile(dir.file(name), "x"); }
  std::string fileCandidate(const std::string &name) {
    auto buf = RenameFileNameIfExist(dir.file(name).c_str());
    EXPECT_NE(buf, nullptr);
    return buf ? std::string(buf.get()) : std::string();
  }
};

struct RenameCase {
  std::vector<const char *> existing;  // files made first
  const char *request;
  const char *expected;
};

// The search takes the lowest free number, not one past the highest: with report.doc and
// report(2).doc present the answer is report(1).doc. With several dots the number goes before the
// last one, and a name with no dot gets it at the end.
TEST_F(FreeNameTest, FileNamesGetNumberBeforeExtension) {
  const RenameCase cases[] = {
      {{}, "report.doc", "report.doc"},
      {{"report.doc"}, "report.doc", "report(1).doc"},
      {{"report.doc", "report(1).doc"}, "report.doc", "report(2).doc"},
      {{"report.doc", "report(2).doc"}, "report.doc", "report(1).doc"},
      {{"a.b.c.png"}, "a.b.c.png", "a.b.c(1).png"},
      {{"README"}, "README", "README(1)"},
  };
  int round = 0;
  for (const RenameCase &c : cases) {
    // A fresh sub-folder per case, so the cases do not see each other's files.
    const std::string sub = "case" + std::to_string(round++);
    // ASSERT, because a folder left over from another case would mix the two cases' files.
    ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0755), 0);
    for (const char *name : c.existing) touch(sub + "/" + name);
    SCOPED_TRACE(c.request);
    EXPECT_EQ(fileCandidate(sub + "/" + c.request), dir.file(sub + "/" + c.expected));
    // The std::string overload must give the same name as the pointer form.
    EXPECT_EQ(RenameFileNameIfExist(dir.file(sub + "/" + c.request)), dir.file(sub + "/" + c.expected));
  }
}

// The counter starts at 0, which stands for the bare name, and ends one past the number last
// handed out. p.png and p(2).png exist, so the calls give (1), (3) and (4), which leaves the
// counter at 5.
TEST_F(FreeNameTest, NumberedSearchGoesOnFromWhereItLeftOff) {
  unsigned long long from = 0;
  touch("p.png");
  touch("p(2).png");
  // Each name is written before the next is asked for, as the picture passes do.
  for (const char *expected : {"p(1).png", "p(3).png", "p(4).png"}) {
    const std::string name = RenameFileNameIfExist(dir.file("p.png"), from);
    EXPECT_EQ(name, dir.file(expected));
    // The search only looks at the folder, so a handed-out name counts as taken only once the file
    // is written.
    touch(expected);
  }
  EXPECT_EQ(from, 5u);
  // A name freed below the mark is not gone back to; without a mark it is.
  ASSERT_EQ(std::remove(dir.file("p(1).png").c_str()), 0);
  // p(1).png is free again, but the counter sits at 5, so (5) comes next. The call without a
  // counter starts over and finds (1).
  EXPECT_EQ(RenameFileNameIfExist(dir.file("p.png"), from), dir.file("p(5).png"));
  EXPECT_EQ(RenameFileNameIfExist(dir.file("p.png")), dir.file("p(1).png"));
  // A fresh mark takes the name itself when it is free.
  unsigned long long fresh = 0;
  EXPECT_EQ(RenameFileNameIfExist(dir.file("q.png"), fresh), dir.file("q.png"));
  // The free bare name is used, and the counter moves on to 1, the first numbered name.
  EXPECT_EQ(fresh, 1u);
}

// A folder holding the file's name blocks it, and so does a link to a missing target, for both the
// file and the path search.
TEST_F(FreeNameTest, FoldersAndDanglingLinksCountAsTaken) {
  ASSERT_EQ(mkdir(dir.file("out.doc").c_str(), 0755), 0);
  EXPECT_EQ(fileCandidate("out.doc"), dir.file("out(1).doc"));

  // A link whose target is missing still occupies its name: writing through
  // it would create a file elsewhere.
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("link.png").c_str()), 0);
  EXPECT_EQ(fileCandidate("link.png"), dir.file("link(1).png"));
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("site_html").c_str()), 0);
  EXPECT_EQ(RenamePathIfExist(dir.file("site_html")), dir.file("site_html(1)"));
}

// RenamePathIfExist puts the number after the whole name, so a dot does not move it: a.b becomes
// a.b(1).
TEST_F(FreeNameTest, RenamePathAppendsNumber) {
  EXPECT_EQ(RenamePathIfExist(dir.file("x_html")), dir.file("x_html"));
  ASSERT_EQ(mkdir(dir.file("x_html").c_str(), 0755), 0);
  EXPECT_EQ(RenamePathIfExist(dir.file("x_html")), dir.file("x_html(1)"));
  ASSERT_EQ(mkdir(dir.file("x_html(1)").c_str(), 0755), 0);
  touch("a.b");  // the number goes after the whole name, not before a dot
  EXPECT_EQ(RenamePathIfExist(dir.file("x_html")), dir.file("x_html(2)"));
  EXPECT_EQ(RenamePathIfExist(dir.file("a.b")), dir.file("a.b(1)"));
}

TEST_F(FreeNameTest, ResultBufferIsZeroFilled) {
  touch("r.doc");
  auto buf = RenameFileNameIfExist(dir.file("r.doc").c_str());
  ASSERT_NE(buf, nullptr);
  const std::size_t len = std::strlen(buf.get());
  // Every byte after the terminator, up to kRenameBufferSize, must be zero, so the buffer is at
  // least that long.
  for (std::size_t i = len; i < kRenameBufferSize; ++i) ASSERT_EQ(buf[i], '\0') << i;
}

// A path of exactly `total` bytes inside the temporary folder, its folders made.
std::string pathOfLength(const testsupport::TempDir &dir, std::size_t total, const std::string &ext) {
  // total must be more than dir.path().size() plus the extension, or the size_t subtractions below
  // wrap around.
  std::string path = dir.path();
  // Adds 150-byte folders until at most 200 + ext + 2 bytes remain, so no single name grows too
  // long. For example, a 20-byte folder path and total 1023 with ".doc" stop at 927 bytes, then
  // get "/", 91 'f' and ".doc".
  while (total - path.size() > 200 + ext.size() + 2) {
    path += "/" + std::string(150, 'd');
    // The result is not checked, because a folder made by an earlier call may already exist.
    mkdir(path.c_str(), 0755);
  }
  path += "/";
  // The 'f' run fills the rest, so the extension ends exactly at total bytes.
  path += std::string(total - path.size() - ext.size(), 'f') + ext;
  return path;
}

TEST_F(FreeNameTest, NameBeyondLimitGivesNoResult) {
  struct LimitCase {
    std::size_t length;  // of the existing file's path
    bool existing;
    bool expectResult;
  };
  // 1024 bytes is the first length that gives no result. An existing file needs 3 more bytes for
  // "(1)", so 1020 becomes 1023 and passes, while 1021 would need 1024 and fails.
  const LimitCase cases[] = {
      {1023, false, true},   // the argument itself fits
      {1024, false, false},  // the argument itself does not
      {1020, true, true},    // "(1)" brings it to 1023
      {1021, true, false},   // "(1)" would need 1024: never a cut name
  };
  for (const LimitCase &c : cases) {
    testsupport::TempDir local;
    const std::string path = pathOfLength(local, c.length, ".doc");
    ASSERT_EQ(path.size(), c.length);
    if (c.existing) {
      testsupport::writeFile(path, "x");
      ASSERT_EQ(access(path.c_str(), F_OK), 0);
    }
    SCOPED_TRACE(c.length);
    auto file = RenameFileNameIfExist(path.c_str());
    // The file search and the path search must agree at each length.
    auto folder = RenamePathIfExist(path.c_str());
    EXPECT_EQ(file != nullptr, c.expectResult);
    EXPECT_EQ(folder != nullptr, c.expectResult);
    // Where the pointer form gives null, the std::string form gives an empty string.
    EXPECT_EQ(RenameFileNameIfExist(path).empty(), !c.expectResult);
    if (file) {
      EXPECT_LT(std::strlen(file.get()), kRenameBufferSize);
      // A name that is returned must not exist yet.
      EXPECT_NE(access(file.get(), F_OK), 0);
    }
  }
}

// An item is put in place under the first free name, never over anything that is there:
// files take "(n)" before the extension, folders after the name.
TEST_F(FreeNameTest, MoveTakesTheFirstFreeNameAndReplacesNothing) {
  // Entries in existing may hold a '/', as in site_html/index.html, which makes the folder under
  // the requested name.
  const struct {
    bool folder;
    std::vector<const char *> existing;  // files made first, each holding "old"
    const char *request;
    const char *expected;
  } cases[] = {
      {false, {}, "report.doc", "report.doc"},
      {false, {"report.doc", "report(1).doc"}, "report.doc", "report(2).doc"},
      {false, {"README"}, "README", "README(1)"},
      {true, {}, "site_html", "site_html"},
      {true, {"site_html/index.html", "site_html(1)"}, "site_html", "site_html(2)"},
  };
  int round = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.request);
    const std::string sub = "move" + std::to_string(round++);
    ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0755), 0);
    for (const char *name : c.existing) {
      const std::string path = dir.file(sub + "/" + name);
      // Makes the entry's parent folder. The result is ignored, since the parent is often sub
      // itself.
      mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
      testsupport::writeFile(path, "old");
    }
    // The source sits beside sub, not inside it, so it never holds a name the move could choose.
    const std::string made = dir.file(sub + "-made");
    if (c.folder) {
      ASSERT_EQ(mkdir(made.c_str(), 0755), 0);
      testsupport::writeFile(made + "/index.html", "new");
    } else {
      testsupport::writeFile(made, "new");
    }
    const std::string taken = c.folder ? MoveToFreePathName(made, dir.file(sub + "/" + c.request))
                                       : MoveToFreeFileName(made, dir.file(sub + "/" + c.request));
    EXPECT_EQ(taken, dir.file(sub + "/" + c.expected));
    EXPECT_EQ(testsupport::readFile(c.folder ? taken + "/index.html" : taken), "new");
    // The source must be gone after the move.
    EXPECT_NE(access(made.c_str(), F_OK), 0) << "moved, not copied";
    // Each item that was already there still holds "old", so nothing was overwritten.
    for (const char *name : c.existing) EXPECT_EQ(testsupport::readFile(dir.file(sub + "/" + name)), "old") << name;
  }
}

// A 1021-byte existing file leaves no "(n)" name that fits, as in the limit test above.
TEST_F(FreeNameTest, MoveWithoutAFreeNameThatFitsFails) {
  testsupport::TempDir local;
  const std::string path = pathOfLength(local, 1021, ".doc");
  testsupport::writeFile(path, "old");
  testsupport::writeFile(dir.file("made"), "new");
  // Cleared first so that a stale ENAMETOOLONG cannot satisfy the check below.
  errno = 0;
  EXPECT_EQ(MoveToFreeFileName(dir.file("made"), path), "");
  EXPECT_EQ(errno, ENAMETOOLONG);
  // Both the existing file and the source keep their contents after the failed move.
  EXPECT_EQ(testsupport::readFile(path), "old");
  EXPECT_EQ(testsupport::readFile(dir.file("made")), "new");
}

}  // namespace
