/*
 * Tests the way from input bytes to filtered bytes, both as a whole and stage by stage. The
 * removal cases go through the helper filter, which returns the bytes of a single pass once the
 * other routes have agreed with it, so a case states only its records and expected bytes. The
 * other tests call one stage directly for what filter does not exercise: window clipping, an early
 * stop, and a capacity below the number of kept bytes.
 */
#include "clean/filtered_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "bytetext/byte_text.h"
#include "tables.h"

namespace qrv {
namespace {

using test::Removed;

// Runs text image, marking and assembly over the whole of `image` with the
// given removed characters and ships; the marked count must give the bytes
// assembled. Emitting it a window and a chunk at a time must give the same
// bytes for every length of either, and so must the kept pieces of the input.
std::vector<uint8_t> filter(const std::vector<uint8_t>& image, const std::vector<Removed>& chars,
                            const std::vector<Removed>& ships) {
  const auto length = static_cast<int32_t>(image.size());
  const std::vector<ByteRange> ranges = test::removedRanges(length, chars, ships);
  const auto rangeCount = static_cast<int32_t>(ranges.size());
  const KeptBytes kept{image.data(), length, ranges.data(), rangeCount};
  std::vector<TextCell> text(static_cast<size_t>(length));
  buildTextImage(image.data(), text.data(), length);
  markRemovedRecords(text.data(), {0, length}, ranges.data(), rangeCount);
  int32_t marked = 0;
  for (const TextCell entry : text) marked += entry == kRemovalMarkerCell;
  EXPECT_EQ(marked, removedByteCount(ranges.data(), rangeCount));
  // One byte longer than the image, so that out[written] exists even when nothing is removed.
  std::vector<uint8_t> out(image.size() + 1, 0xCC);
  const int32_t written = assembleFilteredImage(text.data(), length, out.data(), length - marked);
  EXPECT_EQ(written, length - marked);
  EXPECT_EQ(out[static_cast<size_t>(written)], 0xCC) << "wrote past the filtered length";
  out.resize(static_cast<size_t>(written));

  // Windows of 63 to 65 put window edges next to the assembly's blocks;
  // chunks of one window, of one and a bit, and of many.
  for (int32_t window : {1, 2, 3, 4, 7, 63, 64, 65, length + 1}) {
    // A further window is begun only if its full span fits in the room left. With a window of 64
    // and nothing removed, a chunk of 67 takes one window, while a chunk of 129 takes two.
    for (int32_t chunk : {window, window + 3, 2 * window + 1, 4096 + window}) {
      std::vector<TextCell> textWindow(static_cast<size_t>(window));
      std::vector<uint8_t> staging(static_cast<size_t>(chunk));
      std::vector<uint8_t> emitted;
      const bool all = emitFilteredImage(kept, {textWindow.data(), window}, staging.data(), chunk,
                                         [&](uint8_t* piece, int32_t n) {
                                           // When the last windows are wholly removed,
                                           // nextFilteredBytes returns 0 at the image's end, and
                                           // emitFilteredImage must then skip the call rather than
                                           // pass an empty chunk.
                                           EXPECT_GT(n, 0);
                                           EXPECT_LE(n, chunk);
                                           emitted.insert(emitted.end(), piece, piece + n);
                                           return true;
                                         });
      EXPECT_TRUE(all);
      EXPECT_EQ(emitted, out) << "window of " << window << ", chunk of " << chunk;
    }
  }
  // The kept pieces of the input, walked in steps of any size, are the same
  // bytes.
  for (const int64_t step :
       {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{64}, int64_t{length} + 1}) {
    // The cursor lives across the calls, so each visit resumes where the last one ended; a visit
    // that returns 0 ends the walk.
    KeptCursor cursor;
    std::vector<uint8_t> visited;
    while (visitKeptBytes(kept, cursor, step, [&](const uint8_t* piece, int32_t n) {
             visited.insert(visited.end(), piece, piece + n);
             return true;
           }) > 0) {
    }
    EXPECT_EQ(visited, out) << "kept pieces in steps of " << step;
  }
  return out;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  for (int x : values) v.push_back(static_cast<uint8_t>(x));
  return v;
}

// The entries of a text image written out: each cell's three characters.
std::string texts(const std::vector<TextCell>& cells) {
  std::string s;
  for (const TextCell c : cells) {
    // k = 0 takes the low byte, which is the first character. The zero terminator in the top byte
    // is left out.
    for (int k = 0; k < 3; ++k) s += static_cast<char>(c >> (8 * k) & 0xFF);
  }
  return s;
}

TEST(BuildTextImage, EveryByteBecomesItsText) {
  const std::vector<uint8_t> image = bytes({0x00, 0x3F, 0x80, 0xFF});
  // The fifth cell lies past the length passed to the build and must keep its "###".
  std::vector<TextCell> text(5, textCell("###"));
  buildTextImage(image.data(), text.data(), 4);
  EXPECT_EQ(texts(text), "+00+3F-80-FF###");
  for (const TextCell c : text) EXPECT_EQ(c >> 24, 0u) << "the terminator";
}

TEST(FilteredImage, Cases) {
  // Each value equals its position, so the expected lists below read as the positions kept.
  const std::vector<uint8_t> image = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const struct {
    const char* name;
    // An entry is a start and a length: {7, 3} covers positions 7 to 9, and {-3, 5} covers only 0
    // and 1 once clipped to the image.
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
  // In the overlap case, 2..5 and 4..7 share two positions, so 6 bytes leave, not 8. Counting the
  // shared bytes twice would also break filter's comparison of marked entries with
  // removedByteCount.
  for (const auto& c : kCases) EXPECT_EQ(filter(image, c.chars, c.ships), c.expected) << c.name;
}

TEST(MarkRemovedRecords, WindowMarksOnlyItsOwnEntries) {
  // Image positions 4..9 in the window; ranges cross both of its edges.
  const std::vector<ByteRange> ranges = {{0, 5}, {6, 7}, {9, 12}, {20, 30}};
  // Seven cells for a window of six positions: the last one shows whether marking runs past the
  // window.
  std::vector<TextCell> text(7, textCell("..."));
  markRemovedRecords(text.data(), {4, 10}, ranges.data(), 4);
  // {0, 5} is clipped to position 4, entry 0; {6, 7} is entry 2; {9, 12} is clipped to position 9,
  // entry 5. {20, 30} starts after the window and ends the loop.
  EXPECT_EQ(texts(text), "OUT...OUT......OUT...");
}

TEST(EmitFilteredImage, StopsWhenTheEmitSaysSo) {
  std::vector<uint8_t> image(100, 7);
  std::vector<TextCell> textWindow(10);
  std::vector<uint8_t> staging(10);
  int32_t calls = 0;
  // Window and chunk are both 10 with nothing removed, so each call gets 10 bytes and the third
  // ends the run after 30 of the 100.
  EXPECT_FALSE(emitFilteredImage({image.data(), 100, nullptr, 0}, {textWindow.data(), 10},
                                 staging.data(), 10,
                                 [&](uint8_t*, int32_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
}

TEST(VisitKeptBytes, StopsAfterThePieceThatSaysSo) {
  const std::vector<uint8_t> image = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<ByteRange> ranges = {{2, 4}, {6, 7}};
  KeptCursor cursor;
  int32_t pieces = 0;
  const KeptBytes kept{image.data(), 10, ranges.data(), 2};
  // The visitor sees positions 0..1 and then 4..5, and refuses at the second piece. That piece
  // still counts, which makes 4.
  EXPECT_EQ(
      visitKeptBytes(kept, cursor, 100, [&](const uint8_t*, int32_t) { return ++pieces < 2; }), 4);
  // The walk goes on from where it stopped.
  std::vector<uint8_t> rest;
  EXPECT_EQ(visitKeptBytes(kept, cursor, 100,
                           [&](const uint8_t* piece, int32_t n) {
                             rest.insert(rest.end(), piece, piece + n);
                             return true;
                           }),
            3);
  EXPECT_EQ(rest, bytes({7, 8, 9}));
}

TEST(FilteredImage, EveryByteValuePassesUnchanged) {
  std::vector<uint8_t> image;
  for (int v = 0; v < 256; ++v) image.push_back(static_cast<uint8_t>(v));
  EXPECT_EQ(filter(image, {}, {}), image);
  // Values equal positions here too: the 0x16 bytes from 0x0A to 0x1F leave, and 0x20 follows
  // 0x09.
  std::vector<uint8_t> expected(image.begin(), image.begin() + 0x0A);
  expected.insert(expected.end(), image.begin() + 0x20, image.end());
  EXPECT_EQ(filter(image, {{0x0A, 0x16}}, {}), expected);
}

TEST(FilteredImage, RemovedRangesAtTheAssemblyBlocksEdges) {
  std::vector<uint8_t> image;
  // Steps of 7 make neighbouring bytes differ, so a removal that is one place off changes the
  // result.
  for (int v = 0; v < 300; ++v) image.push_back(static_cast<uint8_t>(v * 7));
  // These reach each way the assembly treats a block of 64. Blocks 0 and 1 are mixed and give 63
  // and 62 bytes, block 2 is wholly marked and gives none, and block 3 is copied whole. The last
  // 44 entries go one by one and lose the final one, for 232 bytes in all.
  const std::vector<Removed> removed = {{63, 2}, {127, 1}, {128, 64}, {299, 1}};
  std::vector<uint8_t> expected;
  for (int v = 0; v < 300; ++v) {
    const bool gone = (v >= 63 && v < 65) || (v >= 127 && v < 192) || v == 299;
    if (!gone) expected.push_back(image[static_cast<size_t>(v)]);
  }
  EXPECT_EQ(filter(image, removed, {}), expected);
}

TEST(FilteredImage, AssemblyStopsAtTheCapacity) {
  // Capacities inside and past the first block of 64, with and without a
  // removed entry before them.
  std::vector<uint8_t> image;
  for (int v = 0; v < 200; ++v) image.push_back(static_cast<uint8_t>(v));
  // A block is taken only while 64 bytes of room remain. Capacity 63 therefore goes entry by
  // entry, 64 is one block, and 65 is a block and one entry. With entry 70 marked, two blocks give
  // 64 + 63 = 127 bytes; a third could need 191, over the capacity of 190, so the rest goes
  // singly.
  const struct {
    int32_t capacity;
    int32_t removed;  // entry marked "OUT", or -1
  } kCases[] = {{2, -1}, {63, -1}, {64, -1}, {65, -1}, {100, -1}, {100, 10}, {190, 70}};
  for (const auto& c : kCases) {
    std::vector<TextCell> text(200);
    buildTextImage(image.data(), text.data(), 200);
    if (c.removed >= 0) text[static_cast<size_t>(c.removed)] = kRemovalMarkerCell;
    std::vector<uint8_t> out(201, 0xCC);
    // At least 199 entries are kept in each case, more than any capacity here, so the count
    // returned must be the capacity itself.
    EXPECT_EQ(assembleFilteredImage(text.data(), 200, out.data(), c.capacity), c.capacity)
        << c.capacity;
    std::vector<uint8_t> expected = image;
    // Erasing before the cut matters: the entry after the marked one moves up, and the capacity
    // counts kept bytes, not entries read.
    if (c.removed >= 0) expected.erase(expected.begin() + c.removed);
    expected.resize(static_cast<size_t>(c.capacity));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.capacity), expected) << c.capacity;
    EXPECT_EQ(out[static_cast<size_t>(c.capacity)], 0xCC) << c.capacity << ": wrote past it";
  }
}

}  // namespace
}  // namespace qrv
