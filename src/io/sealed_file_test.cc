#include "io/sealed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  SealedContent content() {
    SealedContent c;
    c.length = static_cast<int64_t>(bytes.size());
    c.next = [this](uint8_t* into, int32_t capacity) {
      const auto n = static_cast<int32_t>(
          std::min<int64_t>(capacity, static_cast<int64_t>(bytes.size()) - made));
      std::memcpy(into, bytes.data() + made, static_cast<size_t>(n));
      made += n;
      return n;
    };
    c.check = [this](const uint8_t* got, int64_t at, int32_t n) {
      return std::memcmp(got, bytes.data() + at, static_cast<size_t>(n)) == 0;
    };
    c.stillTrue = [this] {
      ++stillTrueAsked;
      return stillTrue;
    };
    return c;
  }
};

Sealed seal(const iotest::TempDir& dir, PlainContent& plain, bool finalGoesFirst) {
  Sealed sealed;
  iotest::inScratchFolder(dir, [&] {
    SealedContent content = plain.content();
    content.finalGoesFirst = finalGoesFirst;
    std::vector<uint8_t> window(5);
    sealed = sealNewFile(kFinal, content, window.data(), 5);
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
  for (const bool finalGoesFirst : {false, true}) {
    for (const auto& c : kCases) {
      iotest::TempDir dir;
      iotest::writeFile(dir.file("victim"), {1, 2, 3});
      c.prepare(dir);
      PlainContent plain{bytes};
      EXPECT_EQ(seal(dir, plain, finalGoesFirst).step, SealStep::kSealed) << c.name;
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
    bool finalGoesFirst;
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
    const Sealed sealed = seal(dir, plain, c.finalGoesFirst);
    EXPECT_EQ(sealed.step, c.step) << c.name;
    EXPECT_EQ(plain.stillTrueAsked, c.stillTrueAsked) << c.name;
    EXPECT_EQ(sealed.finalRemoved, !c.oldLeft) << c.name;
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
    Sealed sealed;
    iotest::inScratchFolder(dir, [&] {
      SealedContent content = plain.content();
      if (endsEarly) {
        content.length += 1;
      } else {
        content.check = [](const uint8_t*, int64_t at, int32_t) { return at == 0; };
      }
      std::vector<uint8_t> window(5);
      sealed = sealNewFile(kFinal, content, window.data(), 5);
    });
    EXPECT_EQ(sealed.step, endsEarly ? SealStep::kWrite : SealStep::kCompare) << endsEarly;
    EXPECT_FALSE(iotest::fileExists(dir.file(kFinal))) << endsEarly;
    EXPECT_FALSE(iotest::fileExists(dir.file(kNew))) << endsEarly;
  }
}

}  // namespace
}  // namespace qrv
