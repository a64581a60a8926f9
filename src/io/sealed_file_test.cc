#include "io/sealed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/file.h"
#include "io/test_files.h"

namespace qrv {
namespace {

constexpr char kFinal[] = "final.dat";
constexpr char kNew[] = "final.dat.tmp";

// A content of plain bytes, made and checked a window at a time.
struct PlainContent {
  std::vector<uint8_t> bytes;
  int64_t made = 0;
  bool stillTrue = true;
  int32_t stillTrueAsked = 0;
  bool (*check)(const PlainContent&, const uint8_t* got, int64_t at, int32_t n) = checkBytes;
  int64_t length = -1;  // the source's length, when not the bytes'

  static bool checkBytes(const PlainContent& plain, const uint8_t* got, int64_t at, int32_t n) {
    return std::memcmp(got, plain.bytes.data() + at, static_cast<size_t>(n)) == 0;
  }
  static int32_t fillFrom(void* context, uint8_t* into, int32_t capacity) {
    auto& plain = *static_cast<PlainContent*>(context);
    const auto n = static_cast<int32_t>(
        std::min<int64_t>(capacity, static_cast<int64_t>(plain.bytes.size()) - plain.made));
    std::memcpy(into, plain.bytes.data() + plain.made, static_cast<size_t>(n));
    plain.made += n;
    return n;
  }
  static bool checkFrom(void* context, const uint8_t* got, int64_t at, int32_t n) {
    const auto& plain = *static_cast<PlainContent*>(context);
    return plain.check(plain, got, at, n);
  }
  static bool askFrom(void* context, bool) {
    auto& plain = *static_cast<PlainContent*>(context);
    ++plain.stillTrueAsked;
    return plain.stillTrue;
  }
  ByteSource source() {
    return {length >= 0 ? length : static_cast<int64_t>(bytes.size()), fillFrom, checkFrom, this};
  }
  SealOptions options(bool oldGoesFirst, bool mayReplace = true) {
    return {oldGoesFirst, mayReplace, {askFrom, this}};
  }
};

Sealed seal(const iotest::TempDir& dir, PlainContent& plain, const SealOptions& options) {
  Sealed sealed;
  iotest::inScratchFolder(dir, [&] {
    std::vector<uint8_t> window(5);
    sealed = sealNewFile(kFinal, plain.source(), options, window.data(), 5);
  });
  return sealed;
}

TEST(NewFileNameFor, TheFinalNameWithTmp) {
  EXPECT_EQ(newFileNameFor("final.dat"), "final.dat.tmp");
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
      plain.check = [](const PlainContent&, const uint8_t*, int64_t at, int32_t) {
        return at == 0;
      };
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
    sealed = sealNewFile("sub/final.dat", plain.source(), plain.options(false), window.data(), 5);
  });
  EXPECT_EQ(sealed.step, SealStep::kSealed);
  EXPECT_EQ(iotest::readFile(dir.file("sub/final.dat")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(iotest::fileExists(dir.file("sub/final.dat.tmp")));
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
