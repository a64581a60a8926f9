// The file calls where the system refuses what they try first: no
// no-replace rename, no hard links, no swap of two names, as on exFAT
// through FUSE. The refusals come from the seams (tests/seams.cc), which act
// only when preloaded: this program starts itself again with them, and each
// test sets the switches it needs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "io/file_error.h"
#include "io/folders.h"
#include "io/link_probe.h"
#include "io/name_changes.h"
#include "io/reading.h"
#include "io/sealed_file.h"
#include "io/test_files.h"

namespace qrv {
namespace {

using Bytes = std::vector<uint8_t>;
using Switches = std::vector<std::pair<std::string, std::string>>;

// The seams' switches, set for the life of one value.
class SeamsSet {
 public:
  explicit SeamsSet(const Switches& switches) : switches_(switches) {
    for (const auto& [name, value] : switches_) setenv(name.c_str(), value.c_str(), 1);
  }
  ~SeamsSet() {
    for (const auto& [name, value] : switches_) unsetenv(name.c_str());
  }
  SeamsSet(const SeamsSet&) = delete;
  SeamsSet& operator=(const SeamsSet&) = delete;

 private:
  Switches switches_;
};

std::vector<std::string> namesIn(const iotest::TempDir& dir) {
  std::vector<std::string> names = namesInFolder(dir.path.c_str(), "");
  std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
  std::sort(names.begin(), names.end());
  return names;
}

// A read cut short of the file's end is no end: readFromFile reads on until
// it has all it was asked for, or the file ends.
TEST(ReadFromFile, ReadsOnAfterAShortRead) {
  iotest::TempDir dir;
  const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  iotest::writeFile(dir.file("data"), bytes);
  const struct {
    int64_t asked;
    int64_t got;
  } kCases[] = {{10, 10}, {7, 7}, {3, 3}, {16, 10}};
  for (const auto& c : kCases) {
    const SeamsSet seams(Switches{{"QRV_SPLIT_READS", "3"}});
    OpenFailure failure;
    const FileHandle file = openForReading(dir.file("data").c_str(), failure);
    ASSERT_TRUE(isOpen(file));
    Bytes got(16);
    EXPECT_EQ(readFromFile(file, got.data(), c.asked).got, c.got) << c.asked;
    got.resize(static_cast<size_t>(c.got));
    EXPECT_EQ(got, Bytes(bytes.begin(), bytes.begin() + c.got)) << c.asked;
    closeFile(file);
  }
}

const Switches kLikeExFat = {{"QRV_FAIL_NOREPLACE", "EINVAL"}, {"QRV_FAIL_LINK", "EPERM"}};

// Without a no-replace rename, and with or without hard links, a new name
// is still given only while it is free: the placeholder that holds it for
// the rename is the only file ever replaced, and never stays.
TEST(GiveNewName, WithoutNoReplaceRenameNorLinks) {
  const Switches noLinksAndRenameFails = {{"QRV_FAIL_NOREPLACE", "EINVAL"},
                                          {"QRV_FAIL_LINK", "EPERM"},
                                          {"QRV_FAIL_CALL", "rename"},
                                          {"QRV_NEW_FILE", "/from"}};
  const struct {
    const char* name;
    Switches switches;
    void (*make)(const iotest::TempDir&);
    bool given;
    std::vector<std::string> left;
  } kCases[] = {
      {"links refused, the name free", kLikeExFat, [](const iotest::TempDir&) {}, true, {"to"}},
      {"links refused, a file there",
       kLikeExFat,
       [](const iotest::TempDir& d) { iotest::writeFile(d.file("to"), {7}); },
       false,
       {"from", "to"}},
      {"links refused, a link to nothing there",
       kLikeExFat,
       [](const iotest::TempDir& d) { ASSERT_EQ(symlink("none", d.file("to").c_str()), 0); },
       false,
       {"from", "to"}},
      {"links refused, the rename fails",
       noLinksAndRenameFails,
       [](const iotest::TempDir&) {},
       false,
       {"from"}},
      {"links failing otherwise",
       {{"QRV_FAIL_NOREPLACE", "EINVAL"}, {"QRV_FAIL_LINK", "EIO"}},
       [](const iotest::TempDir&) {},
       false,
       {"from"}},
      {"links kept, the name free",
       {{"QRV_FAIL_NOREPLACE", "EINVAL"}},
       [](const iotest::TempDir&) {},
       true,
       {"to"}},
      {"links kept, a file there",
       {{"QRV_FAIL_NOREPLACE", "EINVAL"}},
       [](const iotest::TempDir& d) { iotest::writeFile(d.file("to"), {7}); },
       false,
       {"from", "to"}},
      {"links kept, the old name cannot be removed",
       {{"QRV_FAIL_NOREPLACE", "EINVAL"},
        {"QRV_FAIL_CALL", "unlink-tmp"},
        {"QRV_NEW_FILE", "/from"}},
       [](const iotest::TempDir&) {},
       false,
       {"from"}},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    iotest::writeFile(dir.file("from"), {1, 2});
    c.make(dir);
    const Bytes before = iotest::readFile(dir.file("to"));
    FileResult result;
    {
      const SeamsSet seams(c.switches);
      result = giveNewName(dir.file("from").c_str(), dir.file("to").c_str());
    }
    const bool given = result.ok();
    const int error = result.error;
    EXPECT_EQ(given, c.given) << c.name;
    EXPECT_EQ(namesIn(dir), c.left) << c.name;
    if (given) {
      EXPECT_EQ(iotest::readFile(dir.file("to")), (Bytes{1, 2})) << c.name;
    } else {
      EXPECT_EQ(iotest::readFile(dir.file("from")), (Bytes{1, 2})) << c.name;
      EXPECT_EQ(iotest::readFile(dir.file("to")), before) << c.name;
      EXPECT_NE(error, 0) << c.name;
    }
    if (!given && c.left.size() == 2) {
      EXPECT_TRUE(nameTaken(error)) << c.name;
    }
  }
}

// Found by trying: links refused as on exFAT through FUSE mean none; a link
// that fails for another reason cannot tell, "another volume" included, as
// two names in one folder never are. A file system known to keep none is
// not tried. No probe stays behind.
TEST(KeepsHardLinks, AsTheLinkItTriesGoes) {
  const struct {
    const char* name;
    Switches switches;
    bool keeps;
  } kCases[] = {
      {"links work", {}, true},
      {"links refused", {{"QRV_FAIL_LINK", "EPERM"}}, false},
      {"another volume", {{"QRV_FAIL_LINK", "EXDEV"}}, true},
      {"links failing otherwise", {{"QRV_FAIL_LINK", "EIO"}}, true},
      {"a FAT file system", {{"QRV_NO_LINKS", "1"}}, false},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    const SeamsSet seams(c.switches);
    EXPECT_EQ(keepsHardLinks(dir.path.c_str(), {.file = "probe", .link = "probe.link"}), c.keeps)
        << c.name;
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{}) << c.name;
  }
}

TEST(ExchangeNames, UnsupportedLeavesBothNames) {
  iotest::TempDir dir;
  iotest::writeFile(dir.file("a"), {1});
  iotest::writeFile(dir.file("b"), {2});
  const SeamsSet seams(Switches{{"QRV_FAIL_EXCHANGE", "EINVAL"}});
  const FileResult exchanged = exchangeNames(dir.file("a").c_str(), dir.file("b").c_str());
  EXPECT_FALSE(exchanged.ok());
  EXPECT_TRUE(exchangeUnsupported(exchanged.error)) << describe(exchanged);
  EXPECT_EQ(iotest::readFile(dir.file("a")), (Bytes{1}));
  EXPECT_EQ(iotest::readFile(dir.file("b")), (Bytes{2}));
}

using Content = iotest::SealContent;

// Where two names cannot be swapped, the old file is asked about in place,
// just before the plain rename: one that changed stays, and the new file
// goes; on a file system like exFAT through FUSE a free final name is taken
// as any other.
TEST(SealNewFile, OldFileCheckedInPlaceWhereNamesCannotBeSwapped) {
  Switches likeFuse = kLikeExFat;
  likeFuse.emplace_back("QRV_FAIL_EXCHANGE", "EINVAL");
  const Switches swapFails = {{"QRV_FAIL_EXCHANGE", "EINVAL"}};
  const struct {
    const char* name;
    const Switches& switches;
    Bytes before;  // empty: nothing there
    SealStep step;
    std::vector<std::string> asked;
  } kCases[] = {
      {"as loaded", swapFails, {9, 9}, SealStep::kSealed, {"final.dat"}},
      {"changed", swapFails, {9, 8}, SealStep::kOldChanged, {"final.dat"}},
      {"nothing there", swapFails, {}, SealStep::kSealed, {}},
      {"as on exFAT, as loaded", likeFuse, {9, 9}, SealStep::kSealed, {"final.dat"}},
      {"as on exFAT, nothing there", likeFuse, {}, SealStep::kSealed, {}},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    if (!c.before.empty()) iotest::writeFile(dir.file("final.dat"), c.before);
    Content content{{1, 2, 3, 4, 5, 6, 7}};
    content.oldLoaded = {9, 9};
    SealOptions options;
    options.oldStillStands = {Content::askOld, &content};
    Sealed sealed;
    iotest::inScratchFolder(dir, [&] {
      const SeamsSet seams(c.switches);
      std::vector<uint8_t> window(5);
      sealed =
          sealNewFile("final.dat", "final.dat.tmp", content.source(), options, window.data(), 5);
    });
    EXPECT_EQ(sealed.step, c.step) << c.name;
    EXPECT_EQ(content.oldAskedAs, c.asked) << c.name;
    const bool sealedIt = c.step == SealStep::kSealed;
    EXPECT_EQ(iotest::readFile(dir.file("final.dat")), sealedIt ? content.bytes : c.before)
        << c.name;
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"final.dat"}) << c.name;
  }
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  // The seams act only from the start of a program: it starts itself again
  // with them preloaded, the sanitizers' runtime told not to mind.
  const char* preloaded = getenv("LD_PRELOAD");
  if (preloaded == nullptr || std::strcmp(preloaded, QRV_SEAMS_PATH) != 0) {
    setenv("LD_PRELOAD", QRV_SEAMS_PATH, 1);
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") +
                                (asan != nullptr && *asan != '\0' ? ":" : "") +
                                "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execv("/proc/self/exe", argv);
    return 127;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
