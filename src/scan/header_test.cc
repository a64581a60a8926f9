#include "scan/header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/type_tag.h"

namespace qrv {
namespace {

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
    EXPECT_EQ(readHeaderObjectCount(c.bytes.data(), static_cast<int32_t>(c.bytes.size())),
              c.expected)
        << c.bytes.size() << " bytes";
  }
}

TEST(WriteHeaderObjectCount, OnlyBytesFourToSevenLittleEndian) {
  const struct {
    int32_t count;
    std::vector<uint8_t> expected;
  } kCases[] = {
      {812, {9, 9, 9, 9, 0x2C, 0x03, 0x00, 0x00, 9}},
      {16777216, {9, 9, 9, 9, 0x00, 0x00, 0x00, 0x01, 9}},
      {2147483647, {9, 9, 9, 9, 0xFF, 0xFF, 0xFF, 0x7F, 9}},
      {-2147483647 - 1, {9, 9, 9, 9, 0x00, 0x00, 0x00, 0x80, 9}},
      {-1, {9, 9, 9, 9, 0xFF, 0xFF, 0xFF, 0xFF, 9}},
      {0, {9, 9, 9, 9, 0x00, 0x00, 0x00, 0x00, 9}},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> bytes(9, 9);
    writeHeaderObjectCount(bytes.data(), c.count);
    EXPECT_EQ(bytes, c.expected) << c.count;
    EXPECT_EQ(readHeaderObjectCount(bytes.data(), 9), c.count) << c.count;
  }
}

// The count written can make a tag with the bytes before it: "?AV" in bytes
// 1 to 3 and a count whose low byte is "t" (116).
TEST(SettleHeaderObjectCount, TheCountWrittenIsTheCountFound) {
  const std::vector<uint8_t> plain = {0, 0, 0, 0, 9, 9, 9, 9};
  const std::vector<uint8_t> question = {0, '?', 'A', 'V', 9, 9, 9, 9};
  const std::string tail115 = [] {
    std::string t;
    for (int i = 0; i < 115; ++i) t += "?AVt";
    return t;
  }();
  const auto image = [](std::vector<uint8_t> header, const std::string& tail) {
    header.insert(header.end(), tail.begin(), tail.end());
    return header;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool settles;
    int32_t count;
  } kCases[] = {
      {"plain header, three tags", image(plain, "?AVt?AVt?AVt"), true, 3},
      {"plain header, no tag", image(plain, ""), true, 0},
      {"?AV header, three tags", image(question, "?AVt?AVt?AVt"), true, 3},
      // 115 tags: 115 is right, and 116 would count itself too (117).
      {"?AV header, 115 tags", image(question, tail115), true, 115},
      // 116 tags: 116 makes a tag (117), 117 does not (116): none agrees.
      {"?AV header, 116 tags", image(question, tail115 + "?AVt"), false, 0},
      {"a tag starting in the count", image({0, 0, 0, 0, 9, 9, 9, '?'}, "AVt"), true, 0},
      // A tag in the header that no count changes: found again with each count.
      {"a tag in bytes 0 to 3, three after",
       image({'?', 'A', 'V', 't', 9, 9, 9, 9}, "?AVt?AVt?AVt"), true, 4},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> bytes = c.bytes;
    const auto length = static_cast<int32_t>(bytes.size());
    const int32_t total = countObjects(bytes.data(), length);
    EXPECT_EQ(settleHeaderObjectCount(bytes.data(), length, total), c.settles) << c.name;
    if (c.settles) {
      EXPECT_EQ(readHeaderObjectCount(bytes.data(), length), c.count) << c.name;
      EXPECT_EQ(countObjects(bytes.data(), length), c.count) << c.name;
    } else {
      EXPECT_EQ(bytes, c.bytes) << c.name << ": changed though nothing settles";
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i < 4 || i >= 8) {
        EXPECT_EQ(bytes[i], c.bytes[i]) << c.name << " byte " << i;
      }
    }
  }
}

// Every way no count agrees with itself, tried byte by byte: the header's
// first four bytes and the three after the count each one of the bytes that
// can make a tag or one that cannot, and the objects beyond those eleven
// bytes a number whose three low bytes spell the same way, give or take two.
// Eleven bytes hold at most three tags, so a count that agrees lies within
// three of those objects, and trying the four is trying every count.
TEST(FindCountConflict, NamesTheHeaderBytesThatLeaveNoCountAgreeing) {
  const uint8_t kSymbols[] = {'?', 'A', 'V', 't', 'x'};
  const uint8_t kCountBytes[] = {0, '?', 'A', 'V', 't'};
  std::vector<int32_t> outsides;
  for (const uint8_t b0 : kCountBytes) {
    for (const uint8_t b1 : kCountBytes) {
      for (const uint8_t b2 : kCountBytes) {
        // 0x1F: as high as the objects of an image below 2^31 bytes reach.
        for (const uint8_t b3 : {uint8_t{0}, uint8_t{0x1F}}) {
          const uint8_t spelled[4] = {b0, b1, b2, b3};
          const auto base = static_cast<int32_t>(readLittleEndian32(spelled));
          for (int32_t d = -2; d <= 2; ++d) {
            if (base + d >= 0) outsides.push_back(base + d);
          }
        }
      }
    }
  }
  const auto spells = [](const uint8_t* at, int32_t n) {
    return std::equal(kTagPrefix.begin(), kTagPrefix.begin() + n, at);
  };
  int32_t conflicts[4] = {};
  for (int32_t h = 0; h < 5 * 5 * 5 * 5; ++h) {
    for (const char* after : {"AVt", "xxx"}) {
      uint8_t image[kCountNeighbourhood] = {};
      for (int32_t k = 0, v = h; k < 4; ++k, v /= 5) image[k] = kSymbols[v % 5];
      std::copy_n(after, 3, image + kHeaderLength);
      for (const int32_t outside : outsides) {
        const int32_t total = countObjects(image, kCountNeighbourhood) + outside;
        int32_t agreeing = -1;
        for (int32_t c = outside; c <= outside + 3 && agreeing < 0; ++c) {
          uint8_t written[kCountNeighbourhood];
          std::copy_n(image, kCountNeighbourhood, written);
          writeHeaderObjectCount(written, c);
          if (outside + countObjects(written, kCountNeighbourhood) == c) agreeing = c;
        }
        // The count the objects call for when the count's bytes make no tag.
        const int32_t right = outside + (spells(image, 4) ? 1 : 0);
        const bool expectedConflict = (spells(image + 1, 3) && (right & 0xFF) == 0x74) ||
                                      (spells(image + 2, 2) && (right & 0xFFFF) == 0x7456) ||
                                      (spells(image + 3, 1) && (right & 0xFFFFFF) == 0x745641);
        const std::string name = std::string(image, image + 4) + "...." + after + " with " +
                                 std::to_string(outside) + " more";
        ASSERT_EQ(agreeing < 0, expectedConflict) << name;

        uint8_t settled[kCountNeighbourhood];
        std::copy_n(image, kCountNeighbourhood, settled);
        ASSERT_EQ(settleHeaderObjectCount(settled, kCountNeighbourhood, total), agreeing >= 0)
            << name;
        if (agreeing >= 0) {
          ASSERT_EQ(readHeaderObjectCount(settled, kCountNeighbourhood), agreeing) << name;
        }

        const CountConflict conflict = findCountConflict(image, kCountNeighbourhood, total);
        ++conflicts[static_cast<int32_t>(conflict)];
        ASSERT_EQ(conflict == CountConflict::kNone, agreeing >= 0) << name;
        if (conflict == CountConflict::kNone) continue;
        // The named bytes begin the tag prefix, and the right count ends it.
        const int32_t from = conflict == CountConflict::kPrefixFromByte1   ? 1
                             : conflict == CountConflict::kPrefixFromByte2 ? 2
                                                                           : 3;
        ASSERT_TRUE(spells(image + from, kHeaderCountOffset - from)) << name;
        uint8_t written[kCountNeighbourhood];
        std::copy_n(image, kCountNeighbourhood, written);
        writeHeaderObjectCount(written, right);
        ASSERT_TRUE(spells(written + from, 4)) << name;
      }
    }
  }
  // Each case came up, so none of the checks above went untried.
  for (int32_t k = 0; k < 4; ++k) EXPECT_GT(conflicts[k], 0) << "case " << k;
}

}  // namespace
}  // namespace qrv
