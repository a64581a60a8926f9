// Names looked at without following them, swapped, given without
// replacing, and the probe that tells whether a folder keeps second names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/link_probe.h"
#include "io/name_changes.h"
#include "io/test_files.h"

namespace qrv {
namespace {

using Bytes = std::vector<uint8_t>;

// A link is told as one, and looked at as itself, whatever it leads to;
// identifyFile still follows it.
TEST(IdentifyName, ALinkItselfNeverItsTarget) {
  const struct {
    const char* name;
    void (*make)(const iotest::TempDir&);
    bool link;
    FileKind itself;
    FileKind followed;
  } kCases[] = {
      {"a file", [](const iotest::TempDir& d) { iotest::writeFile(d.file("x"), {1}); }, false,
       FileKind::kRegular, FileKind::kRegular},
      {"a link to a file",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("target", d.file("x").c_str()), 0); }, true,
       FileKind::kOther, FileKind::kRegular},
      {"a link to nothing",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("none", d.file("x").c_str()), 0); }, true,
       FileKind::kOther, FileKind::kMissing},
      {"a link to a folder",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink(d.path.c_str(), d.file("x").c_str()), 0); },
       true, FileKind::kOther, FileKind::kOther},
      {"a second name of a file",
       [](const iotest::TempDir& d) {
         ASSERT_EQ(link(d.file("target").c_str(), d.file("x").c_str()), 0);
       },
       false, FileKind::kRegular, FileKind::kRegular},
      {"a folder", [](const iotest::TempDir& d) { ASSERT_EQ(mkdir(d.file("x").c_str(), 0755), 0); },
       false, FileKind::kOther, FileKind::kOther},
      {"nothing", [](const iotest::TempDir&) {}, false, FileKind::kMissing, FileKind::kMissing},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    iotest::writeFile(dir.file("target"), {1, 2, 3});
    c.make(dir);
    const std::string x = dir.file("x");
    EXPECT_EQ(isLink(x.c_str()), c.link) << c.name;
    const FileIdentity itself = identifyName(x.c_str());
    EXPECT_EQ(itself.kind, c.itself) << c.name;
    EXPECT_EQ(identifyFile(x.c_str()).kind, c.followed) << c.name;
    struct stat own {};
    if (lstat(x.c_str(), &own) == 0) {
      EXPECT_EQ(itself.file, own.st_ino) << c.name;
      EXPECT_EQ(sameFile(itself, identifyFile(x.c_str())), !c.link) << c.name;
    }
  }
}

// Two names swap their files in one step; a swap that cannot be made
// leaves both as they were, and says it was no lack of the call itself.
TEST(ExchangeNames, SwapsTwoFilesOrLeavesBoth) {
  iotest::TempDir dir;
  const std::string a = dir.file("a");
  const std::string b = dir.file("b");
  iotest::writeFile(a, {1});
  iotest::writeFile(b, {2, 2});
  const FileIdentity wasA = identifyName(a.c_str());
  const FileResult exchanged = exchangeNames(a.c_str(), b.c_str());
  ASSERT_TRUE(exchanged.ok()) << describe(exchanged);
  EXPECT_EQ(iotest::readFile(a), (Bytes{2, 2}));
  EXPECT_EQ(iotest::readFile(b), (Bytes{1}));
  EXPECT_TRUE(sameFile(identifyName(b.c_str()), wasA));

  const std::string missing = dir.file("missing");
  const FileResult none = exchangeNames(a.c_str(), missing.c_str());
  EXPECT_EQ(none.failed, FileStep::kExchange);
  EXPECT_EQ(none.name, missing);
  EXPECT_FALSE(exchangeUnsupported(none.error)) << describe(none);
  EXPECT_EQ(iotest::readFile(a), (Bytes{2, 2}));
  EXPECT_FALSE(iotest::fileExists(missing));
}

// A new name is given only while it is free: whatever is there, a link
// included, stays as it was, and so does the file.
TEST(GiveNewName, NeverTakesANameThatExists) {
  const struct {
    const char* name;
    void (*make)(const iotest::TempDir&);
    bool given;
  } kCases[] = {
      {"free", [](const iotest::TempDir&) {}, true},
      {"a file there", [](const iotest::TempDir& d) { iotest::writeFile(d.file("to"), {7}); },
       false},
      {"a link to nothing there",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("none", d.file("to").c_str()), 0); },
       false},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    iotest::writeFile(dir.file("from"), {1, 2});
    c.make(dir);
    const FileResult result = giveNewName(dir.file("from").c_str(), dir.file("to").c_str());
    const bool given = result.ok();
    EXPECT_EQ(given, c.given) << c.name;
    if (!given) {
      // The cause is the rename's own, the name the one it would have given.
      EXPECT_EQ(result.failed, FileStep::kRename) << c.name;
      EXPECT_EQ(result.name, dir.file("to")) << c.name;
      EXPECT_TRUE(nameTaken(result.error)) << describe(result);
    }
    EXPECT_EQ(iotest::fileExists(dir.file("from")), !c.given) << c.name;
    if (given) {
      EXPECT_EQ(iotest::readFile(dir.file("to")), (Bytes{1, 2})) << c.name;
    }
    EXPECT_FALSE(iotest::fileExists(dir.file("none"))) << c.name;
  }
}

// Asked by trying, under the names its caller gives: a folder here keeps
// second names, and the probe leaves nothing behind, a leftover of an
// earlier probe included; where no probe can be made it cannot tell, and
// says yes.
TEST(KeepsHardLinks, TriedInTheFolderWithoutATrace) {
  constexpr LinkProbeNames kProbe = {.file = "probe.tmp", .link = "probe.link.tmp"};
  const struct {
    const char* name;
    void (*make)(const iotest::TempDir&);
    std::vector<std::string> left;
  } kCases[] = {
      {"an empty folder", [](const iotest::TempDir&) {}, {}},
      {"leftovers of a probe",
       [](const iotest::TempDir& d) {
         iotest::writeFile(d.file("probe.tmp"), {1});
         iotest::writeFile(d.file("probe.link.tmp"), {1});
       },
       {}},
      {"a folder under the probe's name",
       [](const iotest::TempDir& d) { ASSERT_EQ(mkdir(d.file("probe.tmp").c_str(), 0755), 0); },
       {"probe.tmp"}},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    c.make(dir);
    EXPECT_TRUE(keepsHardLinks(dir.path.c_str(), kProbe)) << c.name;
    std::vector<std::string> left = namesInFolder(dir.path.c_str(), "");
    std::erase_if(left, [](const std::string& n) { return n == "." || n == ".."; });
    EXPECT_EQ(left, c.left) << c.name;
  }
  EXPECT_TRUE(keepsHardLinks((iotest::TempDir().path + "/missing").c_str(), kProbe));
}

}  // namespace
}  // namespace qrv
