// A loaded file, and what tells a run that another program moved it.
#include "io/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "io/checksum.h"
#include "io/test_files.h"

namespace qrv {
namespace {

TEST(Checksum, EveryOneByteChangeAndEverySwapOfWordsShows) {
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  const uint64_t sum = checksumBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> changed = bytes;
    changed[i] ^= 0x10;
    EXPECT_NE(checksumBytes(changed.data(), static_cast<int64_t>(changed.size())), sum) << i;
  }
  // Two words of one lane swapped: the plain sums stay, the weighted do not.
  std::vector<uint8_t> swapped = bytes;
  std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 32);
  EXPECT_NE(checksumBytes(swapped.data(), static_cast<int64_t>(swapped.size())), sum);
  EXPECT_NE(checksumBytes(bytes.data(), 99), sum) << "one byte shorter";
}

// Taken in pieces of whole blocks and a last piece of any length, the sum is
// the one of the bytes taken at once.
TEST(Checksum, InPiecesAsAtOnce) {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  for (const int64_t n : {0, 1, 31, 32, 33, 95, 96, 1000}) {
    for (const int64_t piece : {int64_t{32}, int64_t{64}, int64_t{320}}) {
      ChecksumRun run;
      for (int64_t at = 0; at < n; at += piece)
        addToChecksum(run, bytes.data() + at, std::min(piece, n - at));
      EXPECT_EQ(checksumOf(run), checksumBytes(bytes.data(), n)) << n << " bytes in " << piece;
    }
  }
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

// Only a file written lately has its bytes summed when it is loaded; a
// write in place after the load shows either way.
TEST(CheckFileUnchanged, ChecksumOnlyOfFilesWrittenLately) {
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
    EXPECT_EQ(image.checksummed, lately);
    EXPECT_EQ(checkFileUnchanged(path.c_str(), image), FileChange::kUnchanged);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "x", 1, 100), 1);
    close(fd);
    EXPECT_EQ(checkFileUnchanged(path.c_str(), image), FileChange::kChanged);
  }
}

// A write that the file's times do not show (one in the same tick as the
// save before it, on a coarse clock) is found by the sum of a file written
// lately, whether it was mapped or read into a buffer: a read one is summed
// again from the file.
TEST(CheckFileUnchanged, AWriteTheTimesDoNotShowIsFoundByTheSum) {
  for (const bool mapped : {true, false}) {
    for (const bool written : {false, true}) {
      iotest::TempDir dir;
      const std::string path = dir.file("f");
      std::vector<uint8_t> bytes(200003);  // a last window off the block size
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
      iotest::writeFile(path, bytes);
      WholeFile image;
      ASSERT_EQ(loadWholeFile(path.c_str(), image), LoadResult::kLoaded);
      ASSERT_TRUE(image.checksummed) << "written just now";
      if (!mapped) {
        image.mapped.reset();
        image.held.reset();
        image.read = allocateBytes(image.length);
        std::copy(bytes.begin(), bytes.end(), image.read.get());
        image.bytes = image.read.get();
      }
      if (written) {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, "xyz", 3, 150001), 3);
        close(fd);
      }
      // The times as they are now: as if they had not moved.
      image.identity = identifyFile(path.c_str());
      EXPECT_EQ(checkFileUnchanged(path.c_str(), image),
                written ? FileChange::kChanged : FileChange::kUnchanged)
          << (mapped ? "mapped" : "read") << (written ? ", written" : ", untouched");
    }
  }
}

}  // namespace
}  // namespace qrv
