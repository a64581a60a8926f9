// The names of stage/names.h's grammar: each good name made and read back,
// the names that only look like ours refused, and the order of backups.
#include "stage/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/sealed_file.h"

namespace qrv {
namespace {

TEST(Names, TheFixedNames) {
  EXPECT_STREQ(kInputFileName, "Qrvdata.sds");
  EXPECT_STREQ(kOutputFileName, "Qrvdata.out");
  EXPECT_STREQ(kLockFileName, "Qrvdata.lock");
  EXPECT_EQ(newFileNameFor(kOutputFileName), "Qrvdata.out.tmp");
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(autosaveFolderPath("/srv/game"), "/srv/game" + sep + "saves" + sep + "Auto Save");
}

// Each backup name as backupName makes it, and the place read back from it.
TEST(Names, BackupNamesAreMadeAndReadBack) {
  EXPECT_EQ(backupStamp({2026, 12, 4, 5, 6, 7}), "2026-12-04_05-06-07");
  EXPECT_EQ(backupStamp({2027, 1, 31, 23, 59, 59}), "2027-01-31_23-59-59");
  const struct {
    const char* stamp;
    int32_t n;
    const char* name;
  } kGood[] = {
      {"2026-12-04_05-06-07", 1, "Qrvdata.sds.2026-12-04_05-06-07.bak"},
      {"2026-12-04_05-06-07", 2, "Qrvdata.sds.2026-12-04_05-06-07_2.bak"},
      {"2026-12-04_05-06-07", 9, "Qrvdata.sds.2026-12-04_05-06-07_9.bak"},
      {"2026-12-04_05-06-07", 10, "Qrvdata.sds.2026-12-04_05-06-07_10.bak"},
      {"0000-00-00_00-00-00", 99, "Qrvdata.sds.0000-00-00_00-00-00_99.bak"},
  };
  for (const auto& good : kGood) {
    SCOPED_TRACE(good.name);
    EXPECT_EQ(backupName(good.stamp, good.n), good.name);
    const std::optional<BackupPlace> place = backupPlace(good.name);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->stamp, good.stamp);
    EXPECT_EQ(place->n, good.n);
    EXPECT_FALSE(isLeftoverCopy(good.name));
    EXPECT_TRUE(isLeftoverCopy(newFileNameFor(good.name)));
  }
}

// A leftover is a backup's name with the scratch ending, nothing else: a
// scratch file of another name is another step's, removed by it.
TEST(Names, LeftoversAreBackupNamesWithTheScratchEnding) {
  const char* const kNotLeftovers[] = {
      "Qrvdata.sds.tmp",
      "Qrvdata.out.tmp",
      "Qrvdata.sds.2026-12-14_15-30-12.bak.tmp.tmp",
      "Qrvdata.sds.2026-12-14_15-30-12.tmp",
      "Qrvdata.sds.2026-12-14_15-30-12_1.bak.tmp",
      "Qrvdata.sds.2026-12-14_15-30-12.bak.TMP",
      ".tmp",
      "",
  };
  for (const char* name : kNotLeftovers) EXPECT_FALSE(isLeftoverCopy(name)) << name;
}

// Only the names backupName makes are backups: a name that merely looks like
// one is another program's, or an operator's, and is never loaded as the
// newest backup nor removed as a leftover.
TEST(Names, OtherNamesAreNoBackups) {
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

TEST(Names, BackupOrderFollowsTheSecondThenTheNumber) {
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

// The newest is chosen whatever order the names come in; names stamped after
// now, and names that are no backups, are passed over.
TEST(Names, TheNewestOfNames) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::string newest;
  } kCases[] = {
      {"none", {"Qrvdata.sds", "Qrvdata.out", "Qrvdata.sds.2026-12-14_15-30-12.bak.tmp"}, ""},
      {"a number within a second",
       {"Qrvdata.sds.2026-12-14_15-30-12_2.bak", "Qrvdata.sds.2026-12-14_15-30-12.bak",
        "Qrvdata.sds.2026-12-14_15-30-12_10.bak", "Qrvdata.sds.2026-12-14_15-30-12_9.bak"},
       "Qrvdata.sds.2026-12-14_15-30-12_10.bak"},
      {"a later second beats any number",
       {"Qrvdata.sds.2026-12-14_15-30-11_99.bak", "Qrvdata.sds.2026-12-14_15-30-12.bak"},
       "Qrvdata.sds.2026-12-14_15-30-12.bak"},
      {"now itself is no later",
       {"Qrvdata.sds.2026-12-14_15-30-12_5.bak", "Qrvdata.sds.2026-12-14_15-30-13.bak"},
       "Qrvdata.sds.2026-12-14_15-30-12_5.bak"},
      {"a look-alike past the last number",
       {"Qrvdata.sds.2026-12-14_15-30-11.bak", "Qrvdata.sds.2026-12-14_15-30-12_100.bak"},
       "Qrvdata.sds.2026-12-14_15-30-11.bak"},
      {"only later stamps", {"Qrvdata.sds.2099-01-01_00-00-00.bak"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names = c.names;
    EXPECT_EQ(newestBackupOf(names, "2026-12-14_15-30-12"), c.newest);
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(newestBackupOf(names, "2026-12-14_15-30-12"), c.newest);
  }
}

}  // namespace
}  // namespace qrv
