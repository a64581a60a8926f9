#include "run/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "process.h"

namespace qrv {
namespace {

// The run can only reach these through a disk or another program that
// changes the file under it: a short file, or other bytes than were written.
TEST(ReadBackFilteredDatabase, OnlyTheBytesWrittenMatch) {
  const std::vector<uint8_t> written = {0x00, 0x0A, 0x0D, 0x1A, 0xFF, 0x3F};
  const struct {
    const char* name;
    bool present;
    std::vector<uint8_t> onDisk;
    ReadBack expected;
  } kCases[] = {
      {"the same bytes", true, written, ReadBack::kMatches},
      {"longer: only the length written is read",
       true,
       {0x00, 0x0A, 0x0D, 0x1A, 0xFF, 0x3F, 9},
       ReadBack::kMatches},
      {"one byte short", true, {0x00, 0x0A, 0x0D, 0x1A, 0xFF}, ReadBack::kCannotRead},
      {"one byte differs", true, {0x00, 0x0A, 0x0D, 0x1A, 0xFE, 0x3F}, ReadBack::kDiffers},
      {"missing", false, {}, ReadBack::kCannotRead},
  };
  char* const home = getcwd(nullptr, 0);
  for (const auto& c : kCases) {
    test::TempDir dir;
    if (c.present) test::writeFile(dir.file(kOutputFileName), c.onDisk);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    uint8_t buffer[6] = {};
    EXPECT_EQ(readBackFilteredDatabase(written.data(), 6, buffer), c.expected) << c.name;
    ASSERT_EQ(chdir(home), 0);
  }
  std::free(home);
}

}  // namespace
}  // namespace qrv
