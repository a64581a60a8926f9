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

}  // namespace
}  // namespace qrv
