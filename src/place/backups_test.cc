// Backups in a folder: which one is the newest there, links and other names
// passed over.
#include "place/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/clock.h"
#include "io/test_files.h"

namespace qrv {
namespace {

using iotest::readFile;
using iotest::TempDir;
using iotest::writeFile;

TEST(Backups, TimeTextIsTheStampAsAnOperatorReadsIt) {
  EXPECT_EQ(timeText({2026, 12, 4, 5, 6, 7}), "2026-12-04 05:06:07");
}

// The newest is found whatever order the folder lists its names in; names
// stamped after the run's own time, and names that are no backups, are
// passed over.
TEST(Backups, TheNewestOfAFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string now;
    std::string newest;
  };
  const Case kCases[] = {
      {"none", {"Qrvdata.sds", "Qrvdata.out"}, "2026-12-14_15-30-12", ""},
      {"one",
       {"Qrvdata.sds.2026-12-14_15-30-12.bak"},
       "2026-12-14_15-30-12",
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"the number counts within a second",
       {"Qrvdata.sds.2026-12-14_15-30-12_2.bak", "Qrvdata.sds.2026-12-14_15-30-12.bak",
        "Qrvdata.sds.2026-12-14_15-30-12_10.bak", "Qrvdata.sds.2026-12-14_15-30-12_9.bak"},
       "2026-12-14_15-30-12",
       "Qrvdata.sds.2026-12-14_15-30-12_10.bak"},
      {"a later second beats any number",
       {"Qrvdata.sds.2026-12-14_15-30-11_99.bak", "Qrvdata.sds.2026-12-14_15-30-12.bak"},
       "2026-12-14_15-30-12",
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"names past the last number are not backups",
       {"Qrvdata.sds.2026-12-14_15-30-12.bak", "Qrvdata.sds.2026-12-14_15-30-12_100.bak",
        "Qrvdata.sds.2026-12-14_15-30-12_.bak", "Qrvdata.sds.2026-12-14_15-30-12_1234.bak"},
       "2026-12-14_15-30-12",
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"a stamp later than now is passed over",
       {"Qrvdata.sds.2026-12-14_15-30-12.bak", "Qrvdata.sds.2099-01-01_00-00-00.bak",
        "Qrvdata.sds.2026-12-14_15-30-13.bak"},
       "2026-12-14_15-30-12",
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"only later stamps", {"Qrvdata.sds.2099-01-01_00-00-00.bak"}, "2026-12-14_15-30-12", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both listing orders: a folder lists its names in an order of its own.
    for (const bool reversed : {false, true}) {
      const TempDir dir;
      std::vector<std::string> files = c.files;
      if (reversed) std::reverse(files.begin(), files.end());
      for (const std::string& name : files) writeFile(dir.file(name), {1});
      EXPECT_EQ(newestBackup(dir.path, c.now), c.newest);
    }
  }
}

// Whether a file holds the loaded bytes: every byte, and its length, counts.
TEST(Backups, HoldsSameBytes) {
  const std::vector<uint8_t> kLoaded = {1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* what;
    std::optional<std::vector<uint8_t>> onDisk;  // none: no file
    bool same;
  } kCases[] = {
      {"the same bytes", kLoaded, true},
      {"the same length, one byte other", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 8}, false},
      {"the first byte other", std::vector<uint8_t>{0, 2, 3, 4, 5, 6, 7}, false},
      {"shorter", std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, false},
      {"longer", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"empty", std::vector<uint8_t>{}, false},
      {"missing", std::nullopt, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    writeFile(dir.file("loaded"), kLoaded);
    WholeFile loaded;
    ASSERT_EQ(loadWholeFile(dir.file("loaded").c_str(), loaded), LoadResult::kLoaded);
    if (c.onDisk) writeFile(dir.file("other"), *c.onDisk);
    std::vector<uint8_t> window(kReadBackWindowLength);
    EXPECT_EQ(holdsSameBytes(dir.file("other"), loaded, window.data()), c.same);
  }
}

// A backup is a second name of the file where the disk keeps them, under the
// first free name of its second; the newest backup is taken as the backup
// only when it holds the very bytes.
TEST(Backups, BackUpTakesTheFirstFreeNameOrTheNewestThatHoldsTheBytes) {
  const std::string kStamp = "2026-12-14_15-30-12";
  const std::vector<uint8_t> kDatabase = {9, 8, 7, 6, 5};
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> there;
    BackupResult::Kind kind;
    std::string name;
  } kCases[] = {
      {"none yet", {}, BackupResult::kLinked, "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"the newest holds its bytes",
       {{"Qrvdata.sds.2026-12-14_15-30-11.bak", kDatabase}},
       BackupResult::kAlready,
       "Qrvdata.sds.2026-12-14_15-30-11.bak"},
      {"the newest of the same length holds other bytes",
       {{"Qrvdata.sds.2026-12-14_15-30-11.bak", {9, 8, 7, 6, 4}}},
       BackupResult::kLinked,
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"an older one holds its bytes, the newest not",
       {{"Qrvdata.sds.2026-12-14_15-30-10.bak", kDatabase},
        {"Qrvdata.sds.2026-12-14_15-30-11.bak", {1}}},
       BackupResult::kLinked,
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"this second's first name taken by other bytes",
       {{"Qrvdata.sds.2026-12-14_15-30-12.bak", {1}}},
       BackupResult::kLinked,
       "Qrvdata.sds.2026-12-14_15-30-12_2.bak"},
      {"one stamped after now holds its bytes",
       {{"Qrvdata.sds.2026-12-14_15-30-13.bak", kDatabase}},
       BackupResult::kLinked,
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    writeFile(dir.file(kInputFileName), kDatabase);
    for (const auto& [name, bytes] : c.there) writeFile(dir.file(name), bytes);
    // A copy's new file that a stopped run left goes first.
    writeFile(dir.file("Qrvdata.sds.2026-12-14_15-30-09.bak.tmp"), {1});
    iotest::inScratchFolder(dir, [&] {
      WholeFile file;
      ASSERT_EQ(loadWholeFile(kInputFileName, file), LoadResult::kLoaded);
      std::vector<uint8_t> window(kReadBackWindowLength);
      const BackupResult backup = backUp(kInputFileName, "", file, kStamp, "", window.data());
      EXPECT_EQ(backup.kind, c.kind);
      EXPECT_EQ(backup.name, c.name);
      EXPECT_EQ(readFile(c.name), kDatabase);
      if (c.kind == BackupResult::kLinked) {
        EXPECT_TRUE(sameFile(identifyFile(c.name.c_str()), identifyFile(kInputFileName)));
        // The link's own change of the times is no change of the file.
        EXPECT_EQ(checkFileUnchanged(kInputFileName, file).change, FileChange::kUnchanged);
      }
      for (const auto& [name, bytes] : c.there) EXPECT_EQ(readFile(name), bytes) << name;
      EXPECT_FALSE(iotest::fileExists("Qrvdata.sds.2026-12-14_15-30-09.bak.tmp"));
    });
  }
}

// Every name of the second taken: no backup is made, none is written over.
TEST(Backups, BackUpWithEveryNameOfTheSecondTaken) {
  const TempDir dir;
  writeFile(dir.file(kInputFileName), {1, 2});
  for (int32_t n = 1; n <= kMostBackupsInOneSecond; ++n) {
    writeFile(dir.file(backupName("2026-12-14_15-30-12", n)), {3});
  }
  iotest::inScratchFolder(dir, [&] {
    WholeFile file;
    ASSERT_EQ(loadWholeFile(kInputFileName, file), LoadResult::kLoaded);
    std::vector<uint8_t> window(kReadBackWindowLength);
    const BackupResult backup =
        backUp(kInputFileName, "", file, "2026-12-14_15-30-12", "", window.data());
    EXPECT_EQ(backup.kind, BackupResult::kNoFreeName);
    EXPECT_EQ(backup.name, "Qrvdata.sds.2026-12-14_15-30-12_99.bak");
    EXPECT_EQ(readFile(backup.name), std::vector<uint8_t>{3});
  });
}

}  // namespace
}  // namespace qrv
