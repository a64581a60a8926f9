#include "stage/cleaned_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/reading.h"
#include "process.h"
#include "scan/header.h"
#include "scan/type_tag.h"
#include "stage/names.h"

namespace qrv {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A clean of `image` that removes `ranges`, assembled through a text
// window of 3 bytes.
struct TestClean {
  std::vector<ByteRange> ranges;
  std::vector<TextCell> textWindow = std::vector<TextCell>(3);
  CleanedImage clean;
  TestClean(const std::vector<uint8_t>& image, std::vector<ByteRange> removed)
      : ranges(std::move(removed)) {
    const auto rangeCount = static_cast<int32_t>(ranges.size());
    clean.kept = {image.data(), static_cast<int32_t>(image.size()), ranges.data(), rangeCount};
    clean.length = static_cast<int32_t>(image.size() - removedByteCount(ranges.data(), rangeCount));
    clean.text = {textWindow.data(), 3};
  }
};

Comparison compareWithFile(const std::string& path, const CleanedImage& clean, int32_t window,
                           bool countMayDiffer) {
  OpenFailure failure;
  const FileHandle file = openForReading(path.c_str(), failure);
  EXPECT_TRUE(isOpen(file)) << path;
  std::vector<uint8_t> scratch(static_cast<size_t>(window));
  const Comparison c =
      compareFileWith(file, {clean, nullptr, countMayDiffer}, scratch.data(), window);
  closeFile(file);
  return c;
}

Comparison compareWithFile(const std::string& path, const std::vector<uint8_t>& expected,
                           int32_t window, bool countMayDiffer) {
  return compareWithFile(path, TestClean(expected, {}).clean, window, countMayDiffer);
}

// A copy of `bytes` with byte i changed.
std::vector<uint8_t> changedAt(const std::vector<uint8_t>& bytes, int32_t i) {
  std::vector<uint8_t> v = bytes;
  v[static_cast<size_t>(i)] ^= 0x20;
  return v;
}

struct CompareCase {
  const char* name;
  std::vector<uint8_t> onDisk;
  Comparison::Kind kind;
  int64_t at;  // for kSame, the objects counted
};

// Every case over windows of 1, 3, 4, 5 and 4096 bytes.
void expectComparisons(const CleanedImage& clean, const std::vector<CompareCase>& cases) {
  for (const int32_t window : {1, 3, 4, 5, 4096}) {
    for (const CompareCase& c : cases) {
      test::TempDir dir;
      test::writeFile(dir.file("f"), c.onDisk);
      const Comparison got = compareWithFile(dir.file("f"), clean, window, false);
      EXPECT_EQ(got.kind, c.kind) << c.name << ", window " << window;
      EXPECT_EQ(got.kind == Comparison::kSame ? got.objects : got.at, c.at)
          << c.name << ", window " << window;
    }
  }
}

// Tag prefixes at every distance from the window edges of 3, 4 and 5 bytes,
// back to back, overlapping a false start, and at the very end.
constexpr std::string_view kTagged = "?AVt.?AVt..?AVt...?AV?AVt?A?AVt?AVt?AVt.?A?AVt";

TEST(CompareFileWith, EveryWindowLengthAgreesAndCounts) {
  const std::vector<uint8_t> expected = bytesOf(kTagged);
  const int32_t n = static_cast<int32_t>(expected.size());
  ASSERT_EQ(countObjects(expected.data(), n), 8);
  std::vector<uint8_t> longer = expected;
  longer.push_back('x');
  expectComparisons(
      TestClean(expected, {}).clean,
      {
          {"the same bytes", expected, Comparison::kSame, 8},
          {"first byte differs", changedAt(expected, 0), Comparison::kDiffers, 0},
          {"a middle byte differs", changedAt(expected, n / 2), Comparison::kDiffers, n / 2},
          {"last byte differs", changedAt(expected, n - 1), Comparison::kDiffers, n - 1},
          {"one byte short", {expected.begin(), expected.end() - 1}, Comparison::kShorter, n - 1},
          {"empty", {}, Comparison::kShorter, 0},
          {"one byte long", longer, Comparison::kLonger, n},
      });
}

// The expected bytes are the input's kept pieces: a difference at either
// edge of a piece, with window edges anywhere around it, is found where it
// is.
TEST(CompareFileWith, KeptPiecesOfTheInput) {
  const std::vector<uint8_t> image = bytesOf("01234567?AVxt?ABCDEFGHIJ");
  // Kept: "01", "567?AV", "t?ABCDEF": a tag prefix across a removed range.
  const TestClean t(image, {{2, 5}, {11, 12}, {20, 24}});
  const std::vector<uint8_t> expected = bytesOf("01567?AVt?ABCDEF");
  ASSERT_EQ(t.clean.length, static_cast<int32_t>(expected.size()));
  expectComparisons(
      t.clean,
      {
          {"the kept bytes", expected, Comparison::kSame, 1},
          {"the last byte of the first piece differs", changedAt(expected, 1), Comparison::kDiffers,
           1},
          {"the first byte of the second piece differs", changedAt(expected, 2),
           Comparison::kDiffers, 2},
          {"the first byte of the last piece differs", changedAt(expected, 8), Comparison::kDiffers,
           8},
          {"the last byte differs", changedAt(expected, 15), Comparison::kDiffers, 15},
          {"the whole input", image, Comparison::kDiffers, 2},
          {"one byte short", {expected.begin(), expected.end() - 1}, Comparison::kShorter, 15},
      });
}

TEST(CompareFileWith, HeaderCountBytesMayDifferWhenSkipped) {
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    const char* name;
    std::vector<uint8_t> onDisk;
    bool skip;
    Comparison::Kind kind;
    int64_t at;
  } kCases[] = {
      {"count bytes differ, skipped", {1, 2, 3, 4, 0, 0, 0, 0, 9}, true, Comparison::kSame, 0},
      {"count bytes differ, compared", {1, 2, 3, 4, 0, 0, 0, 0, 9}, false, Comparison::kDiffers, 4},
      {"byte 3 differs, skipped", {1, 2, 3, 0, 5, 6, 7, 8, 9}, true, Comparison::kDiffers, 3},
      {"byte 8 differs, skipped", {1, 2, 3, 4, 5, 6, 7, 8, 0}, true, Comparison::kDiffers, 8},
  };
  for (const int32_t window : {1, 3, 4096}) {
    for (const auto& c : kCases) {
      test::TempDir dir;
      test::writeFile(dir.file("f"), c.onDisk);
      const Comparison got = compareWithFile(dir.file("f"), expected, window, c.skip);
      EXPECT_EQ(got.kind, c.kind) << c.name << ", window " << window;
      if (c.kind != Comparison::kSame) {
        EXPECT_EQ(got.at, c.at) << c.name << ", window " << window;
      }
    }
  }
}

// A clean with its own header: the header's bytes replace the first kept
// ones whatever the chunks (of at least a text window) they are written in, the rest follow, and
// the count read back includes a tag that the new header completes.
TEST(SealNewFile, WritesTheCleansOwnHeader) {
  const std::vector<uint8_t> image = bytesOf("HEAD....xxt-?AVt");
  const uint8_t header[kHeaderLength] = {'H', 'E', 'A', 'D', 'N', '?', 'A', 'V'};
  for (const int32_t window : {3, 4, 4096}) {
    test::TempDir dir;
    const TestClean t(image, {{8, 10}});
    int32_t count = -1;
    test::inScratchFolder(dir, [&] {
      std::vector<uint8_t> scratch(static_cast<size_t>(window));
      CleanOutput output{{t.clean, header}};
      EXPECT_EQ(sealNewFile(kOutputFileName, newFileNameFor(kOutputFileName).c_str(),
                            cleanSource(output), {}, scratch.data(), window)
                    .step,
                SealStep::kSealed)
          << window;
      count = output.check.objects;
    });
    EXPECT_EQ(test::readFile(dir.file(kOutputFileName)), bytesOf("HEADN?AVt-?AVt")) << window;
    EXPECT_EQ(count, 2) << window;
  }
}

}  // namespace
}  // namespace qrv
