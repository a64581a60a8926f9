#include "io/sealed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "io/access.h"
#include "io/folders.h"
#include "io/memory_source.h"
#include "io/test_files.h"

namespace qrv {
namespace {

constexpr char kFinal[] = "final.dat";
constexpr char kNew[] = "final.dat.tmp";

// A content of plain bytes, made and checked a window at a time by io's
// source of bytes in memory, with hooks at each step.
struct PlainContent {
  std::vector<uint8_t> bytes;
  bool stillTrue = true;
  int32_t stillTrueAsked = 0;
  // A check of the test's own in place of the bytes'.
  bool (*check)(const uint8_t* got, int64_t at, int32_t n) = nullptr;
  int64_t length = -1;                       // the source's length, when not the bytes'
  std::function<void()> onFill = {};         // at each fill
  std::function<void()> beforeRename = {};   // as the input is asked, just before the rename
  std::vector<uint8_t> oldLoaded = {};       // what the old file under the final name holds
  std::vector<std::string> oldAskedAs = {};  // the names the old file was asked about under
  BytesInMemory memory = {};

  static int32_t fillFrom(void* context, uint8_t* into, int32_t capacity) {
    auto& plain = *static_cast<PlainContent*>(context);
    if (plain.onFill) plain.onFill();
    return fillFromMemory(&plain.memory, into, capacity);
  }
  static bool checkFrom(void* context, const uint8_t* got, int64_t at, int32_t n) {
    auto& plain = *static_cast<PlainContent*>(context);
    if (plain.check != nullptr) return plain.check(got, at, n);
    return checkAgainstMemory(&plain.memory, got, at, n);
  }
  static bool askFrom(void* context, bool last) {
    auto& plain = *static_cast<PlainContent*>(context);
    ++plain.stillTrueAsked;
    if (last && plain.beforeRename) plain.beforeRename();
    return plain.stillTrue;
  }
  // As a caller would: the old file's bytes against those it loaded.
  std::function<void()> onAskOld = {};  // as the old file is asked about
  static bool askOld(void* context, const char* oldName) {
    auto& plain = *static_cast<PlainContent*>(context);
    plain.oldAskedAs.emplace_back(oldName);
    if (plain.onAskOld) plain.onAskOld();
    return iotest::readFile(oldName) == plain.oldLoaded;
  }
  ByteSource source() {
    memory = {.bytes = bytes.data(), .length = static_cast<int64_t>(bytes.size())};
    return {.length = length >= 0 ? length : memory.length,
            .fill = fillFrom,
            .check = checkFrom,
            .context = this};
  }
  SealOptions options(bool oldGoesFirst, bool mayReplace = true) {
    return {oldGoesFirst, mayReplace, {askFrom, this}};
  }
  SealOptions checkingOld() {
    SealOptions checking = options(false);
    checking.oldStillStands = {askOld, this};
    return checking;
  }
};

Sealed seal(const iotest::TempDir& dir, PlainContent& plain, const SealOptions& options) {
  Sealed sealed;
  iotest::inScratchFolder(dir, [&] {
    std::vector<uint8_t> window(5);
    sealed = sealNewFile(kFinal, kNew, plain.source(), options, window.data(), 5);
  });
  return sealed;
}

// The memory's bytes served whole a window at a time, and a read-back window
// taken only where it is those bytes, within them.
TEST(BytesInMemory, ServesItsBytesAndChecksEachWindow) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  BytesInMemory memory{.bytes = bytes.data(), .length = 7};
  const ByteSource source = sourceOf(memory);
  std::vector<uint8_t> served;
  uint8_t window[3];
  for (int32_t n; (n = source.fill(source.context, window, 3)) > 0;) {
    served.insert(served.end(), window, window + n);
  }
  EXPECT_EQ(served, bytes);
  const uint8_t same[] = {3, 4, 5};
  const uint8_t other[] = {3, 9, 5};
  const struct {
    const uint8_t* got;
    int64_t at;
    int32_t n;
    bool taken;
  } kCases[] = {
      {same, 2, 3, true},  {other, 2, 3, false}, {same, 0, 3, false},
      {same, 5, 3, false}, {same, -1, 1, false}, {same, 7, 0, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(source.check(source.context, c.got, c.at, c.n), c.taken) << c.at << " " << c.n;
  }
}

// Whatever lies under the final name or the new file's name, the result is
// a regular file with the bytes written, and nothing a link led to changes.
TEST(SealNewFile, ReplacesNamesAndNeverWritesThroughThem) {
  const std::vector<uint8_t> bytes = {'?', 'A', 'V', 't', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    const char* name;
    void (*prepare)(const iotest::TempDir&);
  } kCases[] = {
      {"nothing there", [](const iotest::TempDir&) {}},
      {"an old file",
       [](const iotest::TempDir& d) {
         iotest::writeFile(d.file(kFinal), {9, 9});
       }},
      {"the final name a link to another file",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("victim", d.file(kFinal).c_str()), 0); }},
      {"the final name a hard link to another file",
       [](const iotest::TempDir& d) {
         ASSERT_EQ(link(d.file("victim").c_str(), d.file(kFinal).c_str()), 0);
       }},
      {"a leftover new file",
       [](const iotest::TempDir& d) { iotest::writeFile(d.file(kNew), {7}); }},
      {"a link planted under the new file's name",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("victim", d.file(kNew).c_str()), 0); }},
      {"a link to /dev/full under the new file's name",
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("/dev/full", d.file(kNew).c_str()), 0); }},
  };
  for (const bool oldGoesFirst : {false, true}) {
    for (const auto& c : kCases) {
      iotest::TempDir dir;
      iotest::writeFile(dir.file("victim"), {1, 2, 3});
      c.prepare(dir);
      PlainContent plain{bytes};
      EXPECT_EQ(seal(dir, plain, plain.options(oldGoesFirst)).step, SealStep::kSealed) << c.name;
      EXPECT_EQ(iotest::readFile(dir.file(kFinal)), bytes) << c.name;
      EXPECT_FALSE(iotest::fileExists(dir.file(kNew))) << c.name;
      EXPECT_EQ(iotest::readFile(dir.file("victim")), (std::vector<uint8_t>{1, 2, 3})) << c.name;
    }
  }
}

// Where a sealing stops, what it says and what it leaves: the old file
// stands until it is removed on purpose, and the new one never stays.
TEST(SealNewFile, StepsThatStopIt) {
  const struct {
    const char* name;
    bool oldGoesFirst;
    bool stillTrue;
    void (*prepare)(const iotest::TempDir&);
    SealStep step;
    int32_t stillTrueAsked;
    bool oldLeft;
  } kCases[] = {
      {"withdrawn before the old file goes", true, false, nullptr, SealStep::kWithdrawn, 1, true},
      {"withdrawn before the rename", false, false, nullptr, SealStep::kWithdrawn, 1, true},
      {"a folder under the new file's name", true, true,
       [](const iotest::TempDir& d) { ASSERT_EQ(mkdir(d.file(kNew).c_str(), 0755), 0); },
       SealStep::kRemoveLeftover, 0, true},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    iotest::writeFile(dir.file(kFinal), {9, 9});
    if (c.prepare != nullptr) c.prepare(dir);
    PlainContent plain{{1, 2, 3, 4, 5, 6, 7}};
    plain.stillTrue = c.stillTrue;
    const Sealed sealed = seal(dir, plain, plain.options(c.oldGoesFirst));
    EXPECT_EQ(sealed.step, c.step) << c.name;
    EXPECT_EQ(plain.stillTrueAsked, c.stillTrueAsked) << c.name;
    EXPECT_EQ(sealed.left, c.oldLeft ? FinalName::kAsItWas : FinalName::kRemoved) << c.name;
    EXPECT_EQ(iotest::fileExists(dir.file(kFinal)), c.oldLeft) << c.name;
    if (c.oldLeft) {
      EXPECT_EQ(iotest::readFile(dir.file(kFinal)), (std::vector<uint8_t>{9, 9})) << c.name;
    }
    struct stat info {};
    EXPECT_FALSE(lstat(dir.file(kNew).c_str(), &info) == 0 && S_ISREG(info.st_mode)) << c.name;
  }
}

// A check that fails, or a content that ends early, is never sealed.
TEST(SealNewFile, ReadBackThatDoesNotCheckOut) {
  for (const bool endsEarly : {false, true}) {
    iotest::TempDir dir;
    PlainContent plain{{1, 2, 3, 4, 5, 6, 7}};
    if (endsEarly) {
      plain.length = 8;
    } else {
      plain.check = [](const uint8_t*, int64_t at, int32_t) { return at == 0; };
    }
    const Sealed sealed = seal(dir, plain, plain.options(false));
    EXPECT_EQ(sealed.step, endsEarly ? SealStep::kWrite : SealStep::kCompare) << endsEarly;
    EXPECT_FALSE(iotest::fileExists(dir.file(kFinal))) << endsEarly;
    EXPECT_FALSE(iotest::fileExists(dir.file(kNew))) << endsEarly;
  }
}

// A sealing that may not replace stops at a name that exists, and leaves
// what is there as it was; with the name free it seals as any other.
TEST(SealNewFile, WithoutReplacingNeverTakesANameThatExists) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  for (const bool taken : {false, true}) {
    iotest::TempDir dir;
    if (taken) iotest::writeFile(dir.file(kFinal), {9, 9});
    PlainContent plain{bytes};
    const Sealed sealed = seal(dir, plain, plain.options(false, false));
    EXPECT_EQ(sealed.step, taken ? SealStep::kRename : SealStep::kSealed) << taken;
    EXPECT_EQ(sealed.left, taken ? FinalName::kAsItWas : FinalName::kNew) << taken;
    const std::vector<uint8_t> expected = taken ? std::vector<uint8_t>{9, 9} : bytes;
    EXPECT_EQ(iotest::readFile(dir.file(kFinal)), expected) << taken;
    EXPECT_FALSE(iotest::fileExists(dir.file(kNew))) << taken;
  }
}

// The final name may lie in another folder: the new file is made there, and
// that folder's free space is the one measured.
TEST(SealNewFile, IntoAnotherFolder) {
  iotest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  PlainContent plain{{1, 2, 3}};
  Sealed sealed;
  iotest::inScratchFolder(dir, [&] {
    std::vector<uint8_t> window(5);
    sealed = sealNewFile("sub/final.dat", "sub/final.dat.tmp", plain.source(), plain.options(false),
                         window.data(), 5);
  });
  EXPECT_EQ(sealed.step, SealStep::kSealed);
  EXPECT_EQ(iotest::readFile(dir.file("sub/final.dat")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(iotest::fileExists(dir.file("sub/final.dat.tmp")));
}

// With the old file checked, it goes only when it is still the one loaded,
// asked after it was swapped out of the final name (this file system swaps
// names in one step); one that changed, before or during the sealing, is
// put back and the new file goes.
TEST(SealNewFile, OldFileCheckedAfterItIsSwappedOut) {
  using Bytes = std::vector<uint8_t>;
  const Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* name;
    Bytes before;         // under the final name as the sealing starts; empty: nothing
    Bytes duringSealing;  // put there by another program just before the rename
    SealStep step;
    std::vector<std::string> asked;
  } kCases[] = {
      {"nothing there", {}, {}, SealStep::kSealed, {}},
      {"the old file as loaded", {9, 9}, {}, SealStep::kSealed, {kNew}},
      {"the old file changed", {9, 8}, {}, SealStep::kOldChanged, {kNew}},
      {"the old file replaced while sealing", {9, 9}, {5}, SealStep::kOldChanged, {kNew}},
      {"a file made while sealing", {}, {5}, SealStep::kOldChanged, {kNew}},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    if (!c.before.empty()) iotest::writeFile(dir.file(kFinal), c.before);
    PlainContent plain{bytes};
    plain.oldLoaded = {9, 9};
    if (!c.duringSealing.empty()) {
      plain.beforeRename = [&] {
        iotest::writeFile(dir.file("other"), c.duringSealing);
        ASSERT_EQ(rename(dir.file("other").c_str(), dir.file(kFinal).c_str()), 0);
      };
    }
    const Sealed sealed = seal(dir, plain, plain.checkingOld());
    EXPECT_EQ(sealed.step, c.step) << c.name;
    EXPECT_EQ(plain.oldAskedAs, c.asked) << c.name;
    const bool sealedIt = c.step == SealStep::kSealed;
    EXPECT_EQ(sealed.left, sealedIt ? FinalName::kNew : FinalName::kAsItWas) << c.name;
    const Bytes last = c.duringSealing.empty() ? c.before : c.duringSealing;
    EXPECT_EQ(iotest::readFile(dir.file(kFinal)), sealedIt ? bytes : last) << c.name;
    EXPECT_FALSE(iotest::fileExists(dir.file(kNew))) << c.name;
  }
}

// A save by a rename that takes the final name from the new file after the
// exchange, while the old file is asked about, stays there; the old file,
// swapped out to the new file's name, goes only while it stands as loaded:
// written since, it stays there.
TEST(SealNewFile, SaveByARenameJustAfterTheExchange) {
  using Bytes = std::vector<uint8_t>;
  const Bytes save = {5, 5, 5};
  const struct {
    const char* name;
    Bytes old;     // under the final name as the sealing starts
    bool oldLeft;  // still under the new file's name at the end
  } kCases[] = {
      {"the old file as loaded", {9, 9}, false},
      {"the old file written since it was loaded", {9, 8}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    iotest::TempDir dir;
    iotest::writeFile(dir.file(kFinal), c.old);
    PlainContent plain{{1, 2, 3, 4, 5, 6, 7}};
    plain.oldLoaded = {9, 9};
    plain.onAskOld = [&] {
      iotest::writeFile(dir.file("save"), save);
      ASSERT_EQ(rename(dir.file("save").c_str(), dir.file(kFinal).c_str()), 0);
    };
    const Sealed sealed = seal(dir, plain, plain.checkingOld());
    if (plain.oldAskedAs.empty()) GTEST_SKIP() << "no exchange of two names here";
    EXPECT_EQ(sealed.step, SealStep::kFinalSavedOver);
    EXPECT_EQ(iotest::readFile(dir.file(kFinal)), save);
    EXPECT_EQ(iotest::fileExists(dir.file(kNew)), c.oldLeft);
    if (c.oldLeft) {
      EXPECT_EQ(iotest::readFile(dir.file(kNew)), c.old);
    }
  }
}

// Should another program remove or replace the new file's name before the
// rename, what is there then is never renamed into place, nor removed; a
// further name given to the new file changes nothing.
TEST(SealNewFile, NewFileNameTakenByAnotherProgram) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<uint8_t> theirs = {7, 6, 5, 4, 3, 2, 1};
  const struct {
    const char* name;
    void (*act)(const iotest::TempDir&, const std::vector<uint8_t>& theirs);
    SealStep step;
    bool linkLeft;    // the new file's name is a link at the end
    bool theirsLeft;  // it holds their bytes at the end
  } kCases[] = {
      {"removed",
       [](const iotest::TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(unlink(d.file(kNew).c_str()), 0);
       },
       SealStep::kNewFileLost, false, false},
      {"replaced by a file as long",
       [](const iotest::TempDir& d, const std::vector<uint8_t>& t) {
         iotest::writeFile(d.file("theirs"), t);
         ASSERT_EQ(rename(d.file("theirs").c_str(), d.file(kNew).c_str()), 0);
       },
       SealStep::kNewFileLost, false, true},
      {"removed, then made again",
       [](const iotest::TempDir& d, const std::vector<uint8_t>& t) {
         ASSERT_EQ(unlink(d.file(kNew).c_str()), 0);
         iotest::writeFile(d.file(kNew), t);
       },
       SealStep::kNewFileLost, false, true},
      {"replaced by a link to a further name of it",
       [](const iotest::TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(link(d.file(kNew).c_str(), d.file("further").c_str()), 0);
         ASSERT_EQ(symlink("further", d.file("link").c_str()), 0);
         ASSERT_EQ(rename(d.file("link").c_str(), d.file(kNew).c_str()), 0);
       },
       SealStep::kNewFileLost, true, false},
      {"given a further name",
       [](const iotest::TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(link(d.file(kNew).c_str(), d.file("further").c_str()), 0);
       },
       SealStep::kSealed, false, false},
  };
  for (const bool checkingOld : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (checkingOld ? ", the old file checked" : ""));
      iotest::TempDir dir;
      iotest::writeFile(dir.file(kFinal), {9, 9});
      PlainContent plain{bytes};
      plain.oldLoaded = {9, 9};
      plain.beforeRename = [&] { c.act(dir, theirs); };
      const Sealed sealed =
          seal(dir, plain, checkingOld ? plain.checkingOld() : plain.options(false));
      EXPECT_EQ(sealed.step, c.step);
      const bool sealedIt = c.step == SealStep::kSealed;
      EXPECT_EQ(sealed.left, sealedIt ? FinalName::kNew : FinalName::kAsItWas);
      EXPECT_EQ(iotest::readFile(dir.file(kFinal)),
                (sealedIt ? bytes : std::vector<uint8_t>{9, 9}));
      struct stat info {};
      const bool there = lstat(dir.file(kNew).c_str(), &info) == 0;
      EXPECT_EQ(there && S_ISLNK(info.st_mode), c.linkLeft);
      EXPECT_EQ(there && S_ISREG(info.st_mode), c.theirsLeft);
      if (c.theirsLeft) {
        EXPECT_EQ(iotest::readFile(dir.file(kNew)), theirs);
      }
    }
  }
}

// Given an access, the new file is its owner's alone while it is written,
// then takes the owner, group and permissions of the file it stands for.
TEST(SealNewFile, GivenTheAccessOfTheFileItStandsFor) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  const struct {
    mode_t mode;
    uid_t owner;
    gid_t group;
  } kCases[] = {{0640, 1234, 1234},
                {0600, 1234, 4321},
                {0444, 0, 0},
                {0755, 0, 1234},
                // The owner alone differs from the new file's (root's): it moves too.
                {0640, 1234, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << c.mode << std::dec << " " << c.owner << ":" << c.group);
    iotest::TempDir dir;
    iotest::writeFile(dir.file("source"), {9, 9});
    ASSERT_EQ(chown(dir.file("source").c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(dir.file("source").c_str(), c.mode), 0);
    const FileAccess access = accessOf(dir.file("source").c_str());
    PlainContent plain{{1, 2, 3, 4, 5, 6, 7}};
    std::vector<mode_t> modesWhileWritten;
    plain.onFill = [&] {
      struct stat info {};
      ASSERT_EQ(lstat(dir.file(kNew).c_str(), &info), 0);
      modesWhileWritten.push_back(info.st_mode & 07777);
      EXPECT_EQ(info.st_uid, geteuid());
    };
    SealOptions options = plain.options(false);
    options.access = &access;
    const Sealed sealed = seal(dir, plain, options);
    ASSERT_EQ(sealed.step, SealStep::kSealed);
    EXPECT_TRUE(sealed.accessGiven.owner);
    EXPECT_TRUE(sealed.accessGiven.mode);
    EXPECT_EQ(modesWhileWritten, std::vector<mode_t>(modesWhileWritten.size(), 0600));
    EXPECT_FALSE(modesWhileWritten.empty());
    struct stat info {};
    ASSERT_EQ(stat(dir.file(kFinal).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
  }
}

// Where the system will not give the new file another owner (a user that
// is not root), it is sealed all the same, with the mode, and says so.
TEST(SealNewFile, AnOwnerRefusedStillSealsWithTheMode) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  iotest::TempDir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  constexpr uid_t kNobody = 65534;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    const FileAccess access{true, false, 1234, 1234, 0640};
    PlainContent plain{{1, 2, 3}};
    SealOptions options = plain.options(false);
    options.access = &access;
    if (chdir(dir.path.c_str()) != 0) _exit(101);
    std::vector<uint8_t> window(5);
    const Sealed sealed = sealNewFile(kFinal, kNew, plain.source(), options, window.data(), 5);
    _exit((sealed.step == SealStep::kSealed ? 1 : 0) | (sealed.accessGiven.owner ? 2 : 0) |
          (sealed.accessGiven.mode ? 4 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1 | 4) << "1: sealed, 2: owner given, 4: mode given";
  struct stat info {};
  ASSERT_EQ(stat(dir.file(kFinal).c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(FolderOf, ThePathBeforeTheLastSeparator) {
  const struct {
    const char* name;
    const char* folder;
  } kCases[] = {{"plain.out", "."}, {"a/b.out", "a"}, {"../x/y/b.out", "../x/y"}, {"/b", "/"}};
  for (const auto& c : kCases) EXPECT_EQ(folderOf(c.name), c.folder) << c.name;
}

}  // namespace
}  // namespace qrv
