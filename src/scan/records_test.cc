/*
 * Checks the two steps that fill a record table, on small images built in memory. The offset tests
 * run findRecordOffsets over real tags and expect out-of-range offsets to pass through, since
 * readRecordLengths is what judges them. The length tests skip the scan and set offsets by hand,
 * so a row can point where no tag lies.
 */
#include "scan/records.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbgen/dbgen.h"
#include "scan/type_tag.h"
#include "tables.h"

namespace qrv {
namespace {

// None of these bytes occurs in the tag prefix, so a key adds no tag to the image.
const uint8_t kKey[6] = {0x01, 0x00, 0x00, 0x00, 0xFF, 0x80};

// The first ship tag lies at 21, so its record starts at 21 - 13 = 8. The character between the
// ships must leave no gap in the ship rows.
TEST(FindOffsets, OffsetIsTagPositionMinus13InOrder) {
  std::vector<uint8_t> image(8, 0);
  gen::appendRecord(image, kShipTag, 100, kShipLayout.keyStart, kKey, 1);                // 8
  gen::appendRecord(image, kServCharacterTag, 300, kCharacterLayout.keyStart, kKey, 2);  // 108
  gen::appendRecord(image, kShipTag, 60, kShipLayout.keyStart, kKey, 3);                 // 408
  gen::appendRecord(image, kShipTag, 70, kShipLayout.keyStart, kKey, 4);  // 468, back to back
  const auto length = static_cast<int32_t>(image.size());
  RecordTable ships = test::makeTable(3);
  RecordTable characters = test::makeTable(1);
  findRecordOffsets(image.data(), length, characters, ships);
  EXPECT_EQ(test::column(ships.offsets, 3), (std::vector<int32_t>{8, 408, 468}));
  EXPECT_EQ(characters.offsets[0], 108);
}

// The subtraction is not clamped: tags at 13 and 23 give 0 and 10, a tag at 0 gives -13.
TEST(FindOffsets, TagNearTheStartGivesZeroOrNegativeOffsets) {
  std::string image = std::string(13, 'x') + std::string(kShipTag) + "?AVtShip@@";
  RecordTable ships = test::makeTable(2);
  RecordTable none = test::makeTable(0);
  findRecordOffsets(reinterpret_cast<const uint8_t*>(image.data()),
                    static_cast<int32_t>(image.size()), none, ships);
  EXPECT_EQ(test::column(ships.offsets, 2), (std::vector<int32_t>{0, 10}));
  std::string early = "?AVtShip@@";
  RecordTable one = test::makeTable(1);
  findRecordOffsets(reinterpret_cast<const uint8_t*>(early.data()), 10, none, one);
  EXPECT_EQ(one.offsets[0], -13);
}

// Each table has two rows but a count of 1, so the second row would show a write past the count.
// Ships lie at 20 and 30, characters at 40 and 59; only the first of each is kept, as 7 and 27.
TEST(FindOffsets, NeverWritesPastTheCapacity) {
  const std::string image = std::string(20, 'x') + "?AVtShip@@?AVtShip@@" +
                            std::string(kServCharacterTag) + std::string(kServCharacterTag);
  RecordTable ships = test::makeTable(2, {-7, -7});
  ships.count = 1;
  RecordTable characters = test::makeTable(2, {-7, -7});
  characters.count = 1;
  findRecordOffsets(reinterpret_cast<const uint8_t*>(image.data()),
                    static_cast<int32_t>(image.size()), characters, ships);
  EXPECT_EQ(test::column(ships.offsets, 2), (std::vector<int32_t>{7, -7}));
  EXPECT_EQ(test::column(characters.offsets, 2), (std::vector<int32_t>{27, -7}));
}

// The one whole ship tag lies at 20 + 15 + 11 + 18 = 64, hence 51. The other windows hold the
// prefix but fail on the rest, the last because the image ends one byte too soon.
TEST(FindOffsets, OnlyWholeTagsOfTheTwoClasses) {
  const std::string image = std::string(20, 'x') + std::string(kNewsStoryTag) + "?AVtShipX@@" +
                            "?AVtServCharacter@" + std::string(kShipTag) + "?AVtShip@";
  RecordTable ships = test::makeTable(2, {-7, -7});
  RecordTable characters = test::makeTable(1, {-7});
  findRecordOffsets(reinterpret_cast<const uint8_t*>(image.data()),
                    static_cast<int32_t>(image.size()), characters, ships);
  // Rows left over (the image changed after its census) start before it.
  EXPECT_EQ(test::column(ships.offsets, 2), (std::vector<int32_t>{51, -1}));
  EXPECT_EQ(characters.offsets[0], -1);
}

// The field is little-endian: 00 01 00 00 is 256, plus 8 is 264. A byte 0xFF taken as signed would
// give 7 instead of 263. The smallest length, 24, still reaches past the ship tag's end at 13 + 10
// = 23.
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
    std::vector<uint8_t> image(408, 0);
    std::copy(c.field, c.field + 4, image.begin() + 8);
    RecordTable ships = test::makeTable(1, {8});
    readRecordLengths(image.data(), 408, kShipLayout, ships);
    EXPECT_EQ(ships.lengths[0], c.expected);
  }
}

// Field 92 gives length 100, which ends at 8 + 100 = 108, the image's end; 93 ends one past it.
// The shortest lengths accepted are 13 + 19 = 32 for a character and 13 + 10 = 23 for a ship.
TEST(ReadRecordLengths, RecordsThatBreakTheLayoutAreMarked) {
  // 108 bytes: the header, then 100; the field at the offset says how long
  // the record claims to be.
  const struct {
    const char* name;
    int32_t offset;
    uint32_t field;
    const RecordLayout& layout;
    int32_t expected;
  } kCases[] = {
      {"fits exactly", 8, 92, kShipLayout, 100},
      {"range one past the end", 8, 93, kShipLayout, kDamagedLength},
      {"negative offset", -13, 10, kShipLayout, kDamagedLength},
      {"starts at byte 0, in the header", 0, 92, kShipLayout, kDamagedLength},
      {"starts at byte 7, in the header", 7, 92, kShipLayout, kDamagedLength},
      {"length field past the end", 106, 0, kShipLayout, kDamagedLength},
      {"ship key past the end", 61, 30, kShipLayout, kDamagedLength},
      {"character key fits there", 61, 30, kCharacterLayout, 38},
      {"field 0x01000000 past the end", 8, 0x01000000u, kShipLayout, kDamagedLength},
      {"negative as signed", 8, 0x80000000u, kShipLayout, kDamagedLength},
      {"0xFFFFFFFF wraps to 7", 8, 0xFFFFFFFFu, kCharacterLayout, kDamagedLength},
      {"0xFFFFFFF8 wraps to 0", 8, 0xFFFFFFF8u, kCharacterLayout, kDamagedLength},
      {"ends inside the character tag", 8, 16, kCharacterLayout, kDamagedLength},
      {"ends with the character tag", 8, 24, kCharacterLayout, 32},
      {"ends inside the ship tag", 8, 14, kShipLayout, kDamagedLength},
      {"ends with the ship tag", 8, 15, kShipLayout, 23},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> image(108, 0);
    // At offsets -13 and 106 the four bytes would fall outside the vector. Those rows are refused
    // by offset before the field is read, so its value does not matter.
    if (c.offset >= 0 && c.offset + 4 <= 108) {
      for (int k = 0; k < 4; ++k) image[c.offset + k] = static_cast<uint8_t>(c.field >> (8 * k));
    }
    // 12345 is no expected result, so a length left unwritten fails the test.
    RecordTable table = test::makeTable(1, {c.offset}, {12345});
    readRecordLengths(image.data(), 108, c.layout, table);
    EXPECT_EQ(table.lengths[0], c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qrv
