// Backup names: which names are backups, in which order they stand, and
// which one is the newest of a folder.
#include "place/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/clock.h"
#include "io/test_files.h"

namespace qrv {
namespace {

using iotest::TempDir;
using iotest::writeFile;

TEST(Backups, NamesAreMadeAndReadBack) {
  const LocalTime time{2026, 12, 4, 5, 6, 7};
  EXPECT_EQ(backupStamp(time), "2026-12-04_05-06-07");
  EXPECT_EQ(timeText(time), "2026-12-04 05:06:07");
  for (const int32_t n : {1, 2, 9, 10, 99}) {
    const std::string name = backupName("2026-12-04_05-06-07", n);
    const std::optional<BackupPlace> place = backupPlace(name);
    ASSERT_TRUE(place.has_value()) << name;
    EXPECT_EQ(place->stamp, "2026-12-04_05-06-07") << name;
    EXPECT_EQ(place->n, n) << name;
  }
  EXPECT_EQ(backupName("2026-12-04_05-06-07", 1), "Qrvdata.sds.2026-12-04_05-06-07.bak");
  EXPECT_EQ(backupName("2026-12-04_05-06-07", 2), "Qrvdata.sds.2026-12-04_05-06-07_2.bak");
}

// Only the names backupName makes are backups: a name that merely looks like
// one is another program's, or an operator's, and is never loaded as the
// newest backup nor removed as a leftover.
TEST(Backups, OtherNamesAreNoBackups) {
  const char* const kNotBackups[] = {
      "Qrvdata.sds.2026-12-14_15-30-12_.bak",     // a number left out
      "Qrvdata.sds.2026-12-14_15-30-12_1.bak",    // the first has none
      "Qrvdata.sds.2026-12-14_15-30-12_0.bak",    //
      "Qrvdata.sds.2026-12-14_15-30-12_02.bak",   // a leading zero
      "Qrvdata.sds.2026-12-14_15-30-12_100.bak",  // past the last
      "Qrvdata.sds.2026-12-14_15-30-12_1234.bak", "Qrvdata.sds.2026-12-14_15-30-12_2x.bak",
      "Qrvdata.sds.2026-12-14_15-30-12-2.bak",
      "Qrvdata.sds.2026-12-14_15-30-12.bak.tmp",  // a copy's new file
      "Qrvdata.sds.2026-12-14_15-30-12.bak2",     "Qrvdata.sds.2026-12-14_15-30-12",
      "Qrvdata.sds.2026-12-14 15-30-12.bak",  // separators as written
      "Qrvdata.sds.2026_12-14_15-30-12.bak",      "Qrvdata.sds.2026-12-14_15:30:12.bak",
      "Qrvdata.sds.2026-12-1a_15-30-12.bak",      "Qrvdata.sds.2026-12-14_15-30-1.bak",
      "Qrvdata.sds.12026-12-14_15-30-12.bak",     "Qrvdata.sds..bak",
      "Qrvdata.out.2026-12-14_15-30-12.bak",  // another prefix
      "Xrvdata.sds.2026-12-14_15-30-12.bak",      "qrvdata.sds.2026-12-14_15-30-12.bak",
      "old.Qrvdata.sds.2026-12-14_15-30-12.bak",  "",
  };
  for (const char* name : kNotBackups) {
    EXPECT_FALSE(backupPlace(name).has_value()) << name;
  }
}

TEST(Backups, OrderFollowsTheSecondThenTheNumber) {
  // In time order, each later than all before it.
  const std::vector<std::string> kInOrder = {
      "Qrvdata.sds.2025-12-31_23-59-59_99.bak", "Qrvdata.sds.2026-01-01_00-00-00.bak",
      "Qrvdata.sds.2026-01-01_00-00-00_2.bak",  "Qrvdata.sds.2026-01-01_00-00-00_9.bak",
      "Qrvdata.sds.2026-01-01_00-00-00_10.bak", "Qrvdata.sds.2026-01-01_00-00-00_99.bak",
      "Qrvdata.sds.2026-01-01_00-00-01.bak",    "Qrvdata.sds.2026-01-01_00-01-00.bak",
      "Qrvdata.sds.2026-01-01_01-00-00.bak",    "Qrvdata.sds.2026-01-02_00-00-00.bak",
      "Qrvdata.sds.2026-02-01_00-00-00.bak",    "Qrvdata.sds.2027-01-01_00-00-00.bak",
  };
  for (size_t i = 0; i < kInOrder.size(); ++i) {
    for (size_t j = 0; j < kInOrder.size(); ++j) {
      const BackupPlace a = *backupPlace(kInOrder[i]);
      const BackupPlace b = *backupPlace(kInOrder[j]);
      EXPECT_EQ(isLaterBackup(a, b), i > j) << kInOrder[i] << " against " << kInOrder[j];
    }
  }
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

}  // namespace
}  // namespace qrv
