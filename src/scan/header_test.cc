#include "scan/header.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace qrv
