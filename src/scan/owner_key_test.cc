/*
 * Checks the key text made from known bytes, for characters and ships alike, and the NUL key given
 * to a record whose key bytes reach past either end of the image.
 */
#include "scan/owner_key.h"

#include <gtest/gtest.h>

#include <vector>

#include "scan/record_layout.h"
#include "tables.h"

namespace qrv {
namespace {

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
    std::copy(c.bytes, c.bytes + 6, image.begin() + kCharacterLayout.keyStart);
    // The ship's key fills bytes 50 + 42 = 92 to 97, the last of the image, so a key ending
    // exactly there must still be made.
    std::copy(c.bytes, c.bytes + 6, image.begin() + 50 + kShipLayout.keyStart);
    RecordTable characters = test::makeTable(1, {0});
    RecordTable ships = test::makeTable(1, {50});
    makeCharacterKeys(image.data(), 98, characters);
    makeShipKeys(image.data(), 98, ships);
    EXPECT_EQ(ownerKeyText(characters.keys[0]), c.key);
    EXPECT_EQ(ownerKeyText(ships.keys[0]), c.key);
  }
}

TEST(OwnerKeys, KeyBytesOutsideTheImageGiveAKeyThatMatchesNothing) {
  std::vector<uint8_t> image(47, 0);
  // The first key takes bytes 38 to 43; the second would start at -40 + 38 = -2. Zero bytes still
  // give a text starting with "+", so the first key differs from a NUL one.
  RecordTable characters = test::makeTable(2, {0, -40});
  makeCharacterKeys(image.data(), 47, characters);
  EXPECT_TRUE(ownerKeyInsideImage(characters.keys[0]));
  EXPECT_FALSE(ownerKeyInsideImage(characters.keys[1]));
  RecordTable ships = test::makeTable(1, {0});
  makeShipKeys(image.data(), 47, ships);  // needs byte 47
  EXPECT_FALSE(ownerKeyInsideImage(ships.keys[0]));
}

}  // namespace
}  // namespace qrv
