// Backups in a folder: which one is the newest there, links and other names
// passed over.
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

}  // namespace
}  // namespace qrv
