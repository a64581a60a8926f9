/*
 * Tests the header count on images built in memory and the read-back on real files. The read-back
 * opens a fixed relative name, so each of its cases runs with a fresh temporary folder as the
 * current directory, and then returns to the starting one.
 */
#include "run/database_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "process.h"

namespace qrv {
namespace {

DatabaseImage imageOf(const std::vector<uint8_t>& bytes) {
  DatabaseImage image;
  image.bytes = allocateBytes(static_cast<int64_t>(bytes.size()));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(image.bytes.get(), bytes.data(), bytes.size());
  image.length = static_cast<int32_t>(bytes.size());
  return image;
}

// The cases cover both ends of the signed range: a top byte of 0x7F gives the largest value, 0x80
// the smallest, and four 0xFF bytes give -1.
TEST(ReadHeaderObjectCount, BytesFourToSevenLittleEndian) {
  const struct {
    std::vector<uint8_t> bytes;
    int32_t expected;
  } kCases[] = {
      {{9, 9, 9, 9, 0x2C, 0x03, 0x00, 0x00, 9}, 812},
      {{0, 0, 0, 0, 0x00, 0x00, 0x00, 0x01}, 16777216},
      {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
      {{0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80}, -2147483647 - 1},
      {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      // Short files: the missing header bytes count as 0.
      {{}, 0},
      {{0, 0, 0, 0, 0x2C, 0x03}, 812},
      {{7, 7, 7, 7}, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(readHeaderObjectCount(imageOf(c.bytes)), c.expected) << c.bytes.size() << " bytes";
  }
}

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
  // With a null buffer, getcwd allocates the path itself, which is why it is freed after the loop.
  char* const home = getcwd(nullptr, 0);
  for (const auto& c : kCases) {
    test::TempDir dir;
    if (c.present) test::writeFile(dir.file(kOutputFileName), c.onDisk);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    uint8_t buffer[6] = {};
    // The 6 is both the size of buffer and the number of bytes in written; the seventh byte of the
    // longer file is never requested.
    EXPECT_EQ(readBackFilteredDatabase(written.data(), 6, buffer), c.expected) << c.name;
    // Leaves the folder before dir goes out of scope at the end of this pass.
    ASSERT_EQ(chdir(home), 0);
  }
  std::free(home);
}

}  // namespace
}  // namespace qrv
