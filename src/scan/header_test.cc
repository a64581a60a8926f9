#include "scan/header.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qrv
