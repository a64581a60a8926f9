#include "scan/records.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbgen/dbgen.h"
#include "scan/owner_key.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

const uint8_t kKey[6] = {0x01, 0x00, 0x00, 0x00, 0xFF, 0x80};

TEST(FindOffsets, OffsetIsTagPositionMinus13InOrder) {
  std::vector<uint8_t> image(8, 0);
  gen::appendRecord(image, kShipTag, 100, kShipKeyStart, kKey, 1);                // 8
  gen::appendRecord(image, kServCharacterTag, 300, kCharacterKeyStart, kKey, 2);  // 108
  gen::appendRecord(image, kShipTag, 60, kShipKeyStart, kKey, 3);                 // 408
  gen::appendRecord(image, kShipTag, 70, kShipKeyStart, kKey, 4);  // 468, back to back
  const auto length = static_cast<int32_t>(image.size());
  int32_t ships[3] = {};
  int32_t characters[1] = {};
  findShipOffsets(image.data(), length, ships, 3);
  findCharacterOffsets(image.data(), length, characters, 1);
  EXPECT_EQ(ships[0], 8);
  EXPECT_EQ(ships[1], 408);
  EXPECT_EQ(ships[2], 468);
  EXPECT_EQ(characters[0], 108);
}

TEST(FindOffsets, TagNearTheStartGivesZeroOrNegativeOffsets) {
  std::string image = std::string(13, 'x') + std::string(kShipTag) + "?AVtShip@@";
  int32_t offsets[2] = {};
  findShipOffsets(reinterpret_cast<const uint8_t*>(image.data()),
                  static_cast<int32_t>(image.size()), offsets, 2);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 10);
  std::string early = "?AVtShip@@";
  findShipOffsets(reinterpret_cast<const uint8_t*>(early.data()), 10, offsets, 2);
  EXPECT_EQ(offsets[0], -13);
}

TEST(FindOffsets, NeverWritesPastTheCapacity) {
  const std::string image = std::string(20, 'x') + "?AVtShip@@?AVtShip@@";
  int32_t offsets[2] = {-7, -7};
  findShipOffsets(reinterpret_cast<const uint8_t*>(image.data()),
                  static_cast<int32_t>(image.size()), offsets, 1);
  EXPECT_EQ(offsets[0], 7);
  EXPECT_EQ(offsets[1], -7);
}

TEST(ReadRecordLengths, FieldPlusEightReadUnsigned) {
  const struct {
    uint8_t field[4];
    int32_t expected;
  } kCases[] = {
      {{0x10, 0x00, 0x00, 0x00}, 24},
      {{0xD3, 0x00, 0x00, 0x00}, 219},
      {{0xFF, 0x00, 0x00, 0x00}, 263},
      {{0x00, 0x01, 0x00, 0x00}, 264},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> image(400, 0);
    std::copy(c.field, c.field + 4, image.begin());
    const int32_t offset = 0;
    int32_t length = 0;
    readRecordLengths(image.data(), 400, 1, &offset, kShipKeyStart, &length);
    EXPECT_EQ(length, c.expected);
  }
}

TEST(ReadRecordLengths, RecordsOutsideTheImageAreMarked) {
  // 100 bytes; the field at the offset says how long the record claims to be.
  const struct {
    const char* name;
    int32_t offset;
    uint32_t field;
    int32_t keyStart;
    int32_t expected;
  } kCases[] = {
      {"fits exactly", 0, 92, kShipKeyStart, 100},
      {"range one past the end", 0, 93, kShipKeyStart, kLengthOutsideImage},
      {"negative offset", -13, 10, kShipKeyStart, kLengthOutsideImage},
      {"length field past the end", 98, 0, kShipKeyStart, kLengthOutsideImage},
      {"ship key past the end", 53, 30, kShipKeyStart, kLengthOutsideImage},
      {"character key fits there", 53, 30, kCharacterKeyStart, 38},
      {"field 0x00000001 past the end", 0, 0x01000000u, kShipKeyStart, kLengthOutsideImage},
      {"negative as signed", 0, 0x80000000u, kShipKeyStart, kLengthOutsideImage},
      {"0xFFFFFFFF wraps to 7", 0, 0xFFFFFFFFu, kShipKeyStart, 7},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> image(100, 0);
    if (c.offset >= 0 && c.offset + 4 <= 100) {
      for (int k = 0; k < 4; ++k) image[c.offset + k] = static_cast<uint8_t>(c.field >> (8 * k));
    }
    int32_t length = 12345;
    readRecordLengths(image.data(), 100, 1, &c.offset, c.keyStart, &length);
    EXPECT_EQ(length, c.expected) << c.name;
  }
}

TEST(OwnerKeys, SixBytesAsTextsLowestFirst) {
  const struct {
    uint8_t bytes[6];
    const char* key;
  } kCases[] = {
      {{0x01, 0x00, 0x00, 0x00, 0xFF, 0x80}, "+01+00+00+00-FF-80"},
      {{0, 0, 0, 0, 0, 0}, "+00+00+00+00+00+00"},
      {{0x7F, 0x80, 0x0A, 0x3F, 0xAB, 0x1A}, "+7F-80+0A+3F-AB+1A"},
  };
  for (const auto& c : kCases) {
    // A character record at 0, a ship record at 50.
    std::vector<uint8_t> image(98, 0xEE);
    std::copy(c.bytes, c.bytes + 6, image.begin() + kCharacterKeyStart);
    std::copy(c.bytes, c.bytes + 6, image.begin() + 50 + kShipKeyStart);
    const int32_t characterOffset = 0;
    const int32_t shipOffset = 50;
    OwnerKey character{};
    OwnerKey ship{};
    makeCharacterKeys(image.data(), 98, 1, &characterOffset, &character);
    makeShipKeys(image.data(), 98, 1, &shipOffset, &ship);
    EXPECT_EQ(ownerKeyText(character), c.key);
    EXPECT_EQ(ownerKeyText(ship), c.key);
  }
}

TEST(OwnerKeys, KeyBytesOutsideTheImageGiveAKeyThatMatchesNothing) {
  std::vector<uint8_t> image(47, 0);
  const int32_t offsets[2] = {0, -40};
  OwnerKey keys[2];
  makeShipKeys(image.data(), 47, 1, offsets, keys);  // needs byte 47
  makeCharacterKeys(image.data(), 47, 2, offsets, keys);
  EXPECT_TRUE(ownerKeyInsideImage(keys[0]));
  EXPECT_FALSE(ownerKeyInsideImage(keys[1]));
  makeShipKeys(image.data(), 47, 1, offsets, keys);
  EXPECT_FALSE(ownerKeyInsideImage(keys[0]));
}

}  // namespace
}  // namespace qrv
