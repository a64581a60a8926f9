#include "clean/filtered_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "bytetext/byte_text.h"

namespace qrv {
namespace {

struct Removed {
  int32_t offset;
  int32_t length;
};

struct Tables {
  std::vector<int32_t> co, cl, so, sl;
  std::vector<uint8_t> cf, sf;
};

// The columns of removed characters and ships, each table with a kept record
// covering everything too, which must not remove anything.
Tables tables(const std::vector<Removed>& chars, const std::vector<Removed>& ships) {
  Tables t;
  const auto columns = [](const std::vector<Removed>& records, std::vector<int32_t>& offsets,
                          std::vector<int32_t>& lengths, std::vector<uint8_t>& flags) {
    for (const Removed& r : records) {
      offsets.push_back(r.offset);
      lengths.push_back(r.length);
      flags.push_back(1);
    }
    offsets.push_back(0);
    lengths.push_back(static_cast<int32_t>(1 << 30));
    flags.push_back(0);
  };
  columns(chars, t.co, t.cl, t.cf);
  columns(ships, t.so, t.sl, t.sf);
  return t;
}

std::vector<ByteRange> collect(int32_t imageLength, const std::vector<Removed>& chars,
                               const std::vector<Removed>& ships) {
  const Tables t = tables(chars, ships);
  std::vector<ByteRange> ranges(t.cf.size() + t.sf.size());
  const int32_t n =
      collectRemovedRanges(imageLength, t.cf.data(), t.sf.data(), static_cast<int32_t>(t.cf.size()),
                           static_cast<int32_t>(t.sf.size()), t.co.data(), t.so.data(), t.cl.data(),
                           t.sl.data(), ranges.data());
  ranges.resize(static_cast<size_t>(n));
  return ranges;
}

// Runs text image, marking and assembly over the whole of `image` with the
// given removed characters and ships; the marked count must give the bytes
// assembled. Filtering in place a window at a time must give the same bytes
// for every window length.
std::vector<uint8_t> filter(const std::vector<uint8_t>& image, const std::vector<Removed>& chars,
                            const std::vector<Removed>& ships) {
  const auto length = static_cast<int32_t>(image.size());
  const std::vector<ByteRange> ranges = collect(length, chars, ships);
  const auto rangeCount = static_cast<int32_t>(ranges.size());
  std::vector<char> text(static_cast<size_t>(textImageSize(length)));
  buildTextImage(image.data(), text.data(), length);
  const int32_t marked = markRemovedRecords(text.data(), 0, length, ranges.data(), rangeCount);
  EXPECT_EQ(marked, removedByteCount(ranges.data(), rangeCount));
  std::vector<uint8_t> out(image.size() + 1, 0xCC);
  const int32_t written = assembleFilteredImage(text.data(), length, out.data(), length - marked);
  EXPECT_EQ(written, length - marked);
  EXPECT_EQ(out[static_cast<size_t>(written)], 0xCC) << "wrote past the filtered length";
  out.resize(static_cast<size_t>(written));
  // Assembled in place, in the text image's own storage, it comes out the same.
  auto* inPlace = reinterpret_cast<uint8_t*>(text.data());
  EXPECT_EQ(assembleFilteredImage(text.data(), length, inPlace, length - marked), written);
  EXPECT_EQ(std::vector<uint8_t>(inPlace, inPlace + written), out);

  for (int32_t window : {1, 2, 3, 4, 7, length + 1}) {
    std::vector<uint8_t> buffer = image;
    std::vector<char> textWindow(static_cast<size_t>(textImageSize(window)));
    const int32_t kept = filterImageInPlace(buffer.data(), length, ranges.data(), rangeCount,
                                            textWindow.data(), window);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kept), out)
        << "window of " << window;
  }
  return out;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  for (int x : values) v.push_back(static_cast<uint8_t>(x));
  return v;
}

TEST(BuildTextImage, EveryByteBecomesItsText) {
  const std::vector<uint8_t> image = bytes({0x00, 0x3F, 0x80, 0xFF});
  std::vector<char> text(13, '#');
  buildTextImage(image.data(), text.data(), 4);
  EXPECT_EQ(std::string(text.begin(), text.end()), "+00+3F-80-FF#");
}

TEST(BuildTextImage, InTheImagesOwnGrownBuffer) {
  std::string expected;
  std::vector<uint8_t> storage;
  for (int v = 0; v < 256; ++v) {
    storage.push_back(static_cast<uint8_t>(255 - v));
    expected += byteToText(static_cast<int8_t>(255 - v));
  }
  storage.resize(3 * 256, '#');
  buildTextImage(storage.data(), reinterpret_cast<char*>(storage.data()), 256);
  EXPECT_EQ(std::string(storage.begin(), storage.end()), expected);
}

TEST(FilteredImage, Cases) {
  const std::vector<uint8_t> image = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const struct {
    const char* name;
    std::vector<Removed> chars;
    std::vector<Removed> ships;
    std::vector<uint8_t> expected;
  } kCases[] = {
      {"nothing removed", {}, {}, image},
      {"removed record at the very end", {{7, 3}}, {}, bytes({0, 1, 2, 3, 4, 5, 6})},
      {"back to back", {{2, 2}}, {{4, 3}}, bytes({0, 1, 7, 8, 9})},
      {"kept bytes between removed ones", {{1, 2}, {6, 2}}, {}, bytes({0, 3, 4, 5, 8, 9})},
      {"ship inside its removed character", {{2, 6}}, {{3, 2}}, bytes({0, 1, 8, 9})},
      {"overlapping removed records leave once", {{2, 4}}, {{4, 4}}, bytes({0, 1, 8, 9})},
      {"zero and negative lengths mark nothing", {{3, 0}}, {{5, -4}}, image},
      {"ranges clipped to the image", {{-3, 5}}, {{8, 100}}, bytes({2, 3, 4, 5, 6, 7})},
      {"everything removed", {{0, 10}}, {}, {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(filter(image, c.chars, c.ships), c.expected) << c.name;
}

TEST(CollectRemovedRanges, MergedAscendingAndClipped) {
  using R = std::vector<ByteRange>;
  const auto eq = [](const R& a, const R& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
             return x.start == y.start && x.end == y.end;
           });
  };
  const struct {
    const char* name;
    std::vector<Removed> chars;
    std::vector<Removed> ships;
    R expected;
  } kCases[] = {
      {"none", {}, {}, {}},
      {"ships before characters come out in order", {{6, 2}}, {{1, 2}}, {{1, 3}, {6, 8}}},
      {"back to back become one", {{2, 2}}, {{4, 3}}, {{2, 7}}},
      {"nested", {{1, 8}}, {{3, 2}}, {{1, 9}}},
      {"overlapping", {{2, 4}}, {{4, 4}}, {{2, 8}}},
      {"a gap of one byte stays", {{0, 2}}, {{3, 1}}, {{0, 2}, {3, 4}}},
      {"empty and negative lengths", {{3, 0}}, {{5, -4}}, {}},
      {"clipped at both ends", {{-3, 5}}, {{8, 100}}, {{0, 2}, {8, 10}}},
  };
  for (const auto& c : kCases) EXPECT_TRUE(eq(collect(10, c.chars, c.ships), c.expected)) << c.name;
}

TEST(MarkRemovedRecords, WindowMarksOnlyItsOwnEntries) {
  // Image positions 4..9 in the window; ranges cross both of its edges.
  const std::vector<ByteRange> ranges = {{0, 5}, {6, 7}, {9, 12}, {20, 30}};
  std::string text(18, '.');
  EXPECT_EQ(markRemovedRecords(text.data(), 4, 6, ranges.data(), 4), 3);
  EXPECT_EQ(text, "OUT...OUT......OUT");
}

TEST(FilteredImage, EveryByteValuePassesUnchanged) {
  std::vector<uint8_t> image;
  for (int v = 0; v < 256; ++v) image.push_back(static_cast<uint8_t>(v));
  EXPECT_EQ(filter(image, {}, {}), image);
  std::vector<uint8_t> expected(image.begin(), image.begin() + 0x0A);
  expected.insert(expected.end(), image.begin() + 0x20, image.end());
  EXPECT_EQ(filter(image, {{0x0A, 0x16}}, {}), expected);
}

TEST(FilteredImage, AssemblyStopsAtTheCapacity) {
  const std::vector<uint8_t> image = bytes({1, 2, 3});
  std::vector<char> text(9);
  buildTextImage(image.data(), text.data(), 3);
  uint8_t out[3] = {0, 0, 0};
  EXPECT_EQ(assembleFilteredImage(text.data(), 3, out, 2), 2);
  EXPECT_EQ(out[2], 0);
}

}  // namespace
}  // namespace qrv
