/*
 * Checks ExportWord's document queries against small tables of cases: IsEncrypt and getNumPages
 * for each pair of owner and user passwords, and isInRange for page-list strings. A last test
 * installs a GlobalSettings through the global pointer, so that isInRange records the pages it
 * matches there.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "ExportWord.h"
#include "GlobalSettings.h"
#include "TestSupport.h"

using testsupport::corpusPath;

namespace {

struct PasswordCase {
  const char *file;
  const char *owner;
  const char *user;
  bool encrypted;
  int pages;
};

TEST(DocumentQueries, PasswordsAndPageCounts) {
  const PasswordCase cases[] = {
      {"realworld/password-example.pdf", "", "", true, -1},
      {"realworld/password-example.pdf", "", "wrong", true, -1},
      {"realworld/password-example.pdf", "", "test", false, 1},
      {"sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "", "", true, -1},
      {"sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "", "openpassword", false, 1},
      {"sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "permissionpassword", "", false, 1},
      {"sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf", "any", "thing", false, 4},
      {"realworld/empty.pdf", "", "", false, 0},
      {"realworld/does-not-exist.pdf", "", "", false, 0},
  };
  ExportWord ew;
  for (const auto &c : cases) {
    EXP_WORD_PARAM p = makeParam(corpusPath(c.file), "/tmp/x.txt", 0);
    strncpy(p.szOwnerPw, c.owner, 32);
    strncpy(p.szUserPw, c.user, 32);
    EXPECT_EQ(ew.IsEncrypt(&p), c.encrypted) << c.file << " " << c.user;
    int pages = ew.getNumPages(&p);
    // An expected count of 1 only asks for at least one page; every other count, including -1 for
    // a locked file and 0 for an empty or absent one, must match exactly.
    if (c.pages > 1)
      EXPECT_EQ(pages, c.pages) << c.file;
    else if (c.pages == 1)
      EXPECT_GE(pages, 1) << c.file;
    else
      EXPECT_EQ(pages, c.pages) << c.file;
  }
}

struct RangeCase {
  const char *range;
  int page;
  bool expected;
};

TEST(DocumentQueries, PageListTable) {
  // Pages are matched as whole numbers: "12," holds page 12 but neither 1 nor 2, and a leading
  // space does not stop " 7," from holding 7.
  const RangeCase cases[] = {
      {"2,5,", 5, true}, {"2,5,", 3, false}, {"12,", 1, false}, {"12,", 2, false},
      {"12,", 12, true}, {"", 1, false},     {"3,4,5,9,", 9, true}, {" 7,", 7, true},
      {"1,2,3,", 4, false},
  };
  ExportWord ew;
  for (const auto &c : cases) {
    EXP_WORD_PARAM p = makeParam("/x.pdf", "/x.txt", 0, c.range);
    EXPECT_EQ(ew.isInRange(&p, c.page), c.expected) << '"' << c.range << "\" page " << c.page;
  }
}

TEST(DocumentQueries, MatchesAreRecordedAsSelected) {
  pdfcore::GlobalSettings settings(nullptr);
  // isInRange records its matches through this pointer. It is cleared at the end so that later
  // tests do not reach the destroyed local.
  pdfcore::globalSettings = &settings;
  ExportWord ew;
  EXP_WORD_PARAM p = makeParam("/x.pdf", "/x.txt", 0, "2,5,");
  EXPECT_TRUE(ew.isInRange(&p, 5));
  EXPECT_FALSE(ew.isInRange(&p, 3));
  EXPECT_TRUE(ew.isInRange(&p, 5));
  // Checking page 5 twice still leaves one entry, and page 3, which did not match, is not
  // recorded.
  EXPECT_EQ(settings.selectedPages, (std::set<int>{5}));
  pdfcore::globalSettings = nullptr;
}

}  // namespace
