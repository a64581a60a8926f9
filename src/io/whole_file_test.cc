// A loaded file, and what tells a run that another program moved it.
#include "io/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <vector>

#include "io/file_identity.h"
#include "io/hash64.h"
#include "io/test_files.h"

namespace qrv {
namespace {

// The hash is XXH64 with seed 0, byte for byte the library's: lengths
// around the stripe of 32 bytes, the short tails of 4 and 8, and the window
// of 64 KiB a file is read back through, taken whole and in pieces of every
// awkward size.
TEST(Hash64, AsTheLibraryWholeAndInPieces) {
  std::vector<uint8_t> bytes((int64_t{3} << 16) + 100);
  uint64_t x = 88172645463325252u;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<uint8_t>(x);
  }
  const int64_t kLengths[] = {0,
                              1,
                              3,
                              4,
                              5,
                              7,
                              8,
                              9,
                              12,
                              15,
                              16,
                              17,
                              31,
                              32,
                              33,
                              63,
                              64,
                              65,
                              95,
                              96,
                              97,
                              1000,
                              (int64_t{1} << 16) - 1,
                              int64_t{1} << 16,
                              (int64_t{1} << 16) + 1,
                              (int64_t{3} << 16) + 99};
  const int64_t kPieces[] = {1, 3, 7, 31, 32, 33, 4096, int64_t{1} << 16};
  for (const int64_t n : kLengths) {
    const uint64_t library = XXH64(bytes.data(), static_cast<size_t>(n), 0);
    EXPECT_EQ(hash64(bytes.data(), n), library) << n << " bytes";
    for (const int64_t piece : kPieces) {
      if (piece == 1 && n > 4096) continue;  // the same paths as 3, at length
      Hash64Run run = startHash64();
      for (int64_t at = 0; at < n; at += piece) {
        addToHash64(run, bytes.data() + at, std::min(piece, n - at));
      }
      EXPECT_EQ(hash64Of(run), library) << n << " bytes in pieces of " << piece;
    }
  }
  // Pieces that are not all alike: a short one between long ones.
  Hash64Run run = startHash64();
  addToHash64(run, bytes.data(), 40);
  addToHash64(run, bytes.data() + 40, 0);
  addToHash64(run, bytes.data() + 40, 5);
  addToHash64(run, bytes.data() + 45, 1000);
  EXPECT_EQ(hash64Of(run), XXH64(bytes.data(), 1045, 0));
}

// The change the sum that came before missed: +d, -2d, +d in three stripes
// of one lane.
TEST(Hash64, ChangesThatCancelInASumStillShow) {
  std::vector<uint8_t> bytes(4096, 0x40);
  const uint64_t before = hash64(bytes.data(), 4096);
  bytes[0] += 1;
  bytes[32] -= 2;
  bytes[64] += 1;
  EXPECT_NE(hash64(bytes.data(), 4096), before);
}

TEST(ModifiedLately, OnlyAFileWrittenInTheLastSecondsOrAheadOfTheClock) {
  const struct {
    const char* name;
    int64_t secondsAgo;  // 0: as written just now
    bool lately;
  } kCases[] = {
      {"just written", 0, true},
      {"a second ago", 1, true},
      {"an hour ago", 3600, false},
      {"ten seconds ago", 10, false},
      {"an hour ahead of the clock", -3600, true},
  };
  for (const auto& c : kCases) {
    iotest::TempDir dir;
    const std::string path = dir.file("f");
    iotest::writeFile(path, {1, 2, 3});
    if (c.secondsAgo != 0) {
      struct timespec now {};
      clock_gettime(CLOCK_REALTIME, &now);
      const struct timespec times[2] = {now, {now.tv_sec - c.secondsAgo, now.tv_nsec}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    EXPECT_EQ(modifiedLately(identifyFile(path.c_str())), c.lately) << c.name;
  }
}

// Every loaded file has its bytes hashed, whenever it was written: a
// write in place whose times are put back after it shows all the same, to
// a check of the bytes; a check of the times alone misses it.
TEST(CheckFileUnchanged, AWriteWithItsTimesPutBackIsFoundByTheHash) {
  for (const bool lately : {true, false}) {
    iotest::TempDir dir;
    const std::string path = dir.file("f");
    iotest::writeFile(path, std::vector<uint8_t>(4096, 7));
    struct timespec old {};
    clock_gettime(CLOCK_REALTIME, &old);
    if (!lately) old.tv_sec -= 3600;
    const struct timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    WholeFile image;
    ASSERT_EQ(loadWholeFile(path.c_str(), image), LoadResult::kLoaded);
    ASSERT_TRUE(image.mapped);
    EXPECT_EQ(checkFileUnchanged(path.c_str(), image).change, FileChange::kUnchanged);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "x", 1, 100), 1);
    close(fd);
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // What a file system without change times shows: the times as loaded.
    image.identity = identifyFile(path.c_str());
    EXPECT_EQ(checkFileUnchanged(path.c_str(), image, CheckDepth::kTimes).change,
              FileChange::kUnchanged);
    EXPECT_EQ(checkFileUnchanged(path.c_str(), image).change, FileChange::kChanged);
  }
}

// A write that the file's times do not show (one in the same tick as the
// save before it, on a coarse clock) is found by the hash, whether the file
// was mapped or read into a buffer: a read one is hashed again from the
// file.
TEST(CheckFileUnchanged, AWriteTheTimesDoNotShowIsFoundByTheHash) {
  for (const bool mapped : {true, false}) {
    for (const bool written : {false, true}) {
      iotest::TempDir dir;
      const std::string path = dir.file("f");
      std::vector<uint8_t> bytes(200003);  // a last window off the stripe size
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
      iotest::writeFile(path, bytes);
      WholeFile image;
      ASSERT_EQ(loadWholeFile(path.c_str(), image), LoadResult::kLoaded);
      if (!mapped) {
        image.mapped.reset();
        image.held.reset();
        image.read = allocateBytes(image.length);
        std::copy(bytes.begin(), bytes.end(), image.read.get());
        image.bytes = image.read.get();
        image.readAgainToCheck = true;
      }
      if (written) {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, "xyz", 3, 150001), 3);
        close(fd);
      }
      // The times as they are now: as if they had not moved.
      image.identity = identifyFile(path.c_str());
      EXPECT_EQ(checkFileUnchanged(path.c_str(), image).change,
                written ? FileChange::kChanged : FileChange::kUnchanged)
          << (mapped ? "mapped" : "read") << (written ? ", written" : ", untouched");
    }
  }
}

// Read into its buffer on this platform (where mapping fails), a file is
// always read again to be checked: a store through a shared mapping moves
// no times.
TEST(CheckFileUnchanged, AFileReadIntoTheBufferIsReadAgainToBeChecked) {
  iotest::TempDir dir;
  const std::string path = dir.file("f");
  iotest::writeFile(path, {});
  WholeFile image;
  ASSERT_EQ(loadWholeFile(path.c_str(), image), LoadResult::kLoaded);
  EXPECT_FALSE(image.mapped) << "nothing to map";
  EXPECT_TRUE(image.readAgainToCheck);
  EXPECT_EQ(checkFileUnchanged(path.c_str(), image).change, FileChange::kUnchanged);
}

}  // namespace
}  // namespace qrv
