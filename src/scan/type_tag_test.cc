/*
 * Checks the tag counters against known counts, then against a plain count that serves as the
 * reference. The case table sends each image through both countTypeTag and countTypeTags, which
 * must agree although the second scans for the prefix and tests the rest of the tag separately.
 * The later tests move and cut images to check the scan's blocks and the end of the image.
 */
#include "scan/type_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle.h"

namespace qrv {
namespace {

std::string repeat(std::string_view text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

// The length comes from the string's size, so zero bytes inside an image are scanned like others.
int32_t count(const std::string& image, std::string_view tag) {
  return countTypeTag(reinterpret_cast<const uint8_t*>(image.data()),
                      static_cast<int32_t>(image.size()), tag);
}

TEST(CountTypeTag, Cases) {
  const std::string ship(kShipTag);
  const struct {
    const char* name;
    // An image with zero bytes is built with an explicit length (7 below), or it would end at the
    // first one. The literal after \xBF is split because the hex escape would otherwise take in
    // the "A". 0xBF, 0xC1 and 0xD6 are "?", "A" and "V" with the top bit set.
    std::string image;
    std::string_view tag;
    int32_t expected;
  } kCases[] = {
      {"empty image", "", kTagPrefix, 0},
      {"shorter than the tag", "?AVtShip@", kShipTag, 0},
      {"tag at byte 0", ship + "xyz", kShipTag, 1},
      {"tag ends at the last byte", "xyz" + ship, kShipTag, 1},
      {"whole image is the tag", ship, kShipTag, 1},
      {"tag cut short by the end: class", "xx?AVtShip@", kShipTag, 0},
      {"tag cut short by the end: prefix", "xx?AVtShip@", kTagPrefix, 1},
      {"longer class name", "?AVtShipyard@@", kShipTag, 0},
      {"single @ then another byte", "?AVtShip@x", kShipTag, 0},
      {"single @ still an object", "?AVtShip@x", kTagPrefix, 1},
      {"back to back", ship + ship, kShipTag, 2},
      {"back to back objects", ship + ship, kTagPrefix, 2},
      {"lowercase is another byte", "?avtShip@@", kTagPrefix, 0},
      {"top bit set never matches",
       "\xBF"
       "AVt \x3F\xC1Vt ?A\xD6t",
       kTagPrefix, 0},
      {"prefix inside record data", std::string("\x00\x01?AVt\x00", 7) + ship, kTagPrefix, 2},
      {"question marks without tags", "????AV?AV", kTagPrefix, 0},
      // Shapes that defeat a jump to the next "?", over several blocks of
      // the scan.
      {"?A run", repeat("?A", 100), kTagPrefix, 0},
      {"?AV run", repeat("?AV", 100), kTagPrefix, 0},
      {"?AVt run", repeat("?AVt", 100), kTagPrefix, 100},
      {"?AVt run has no class", repeat("?AVt", 100), kShipTag, 0},
      {"?AVt run ending in a class", repeat("?AVt", 100) + "Ship@@", kShipTag, 1},
      {"tag after a ?A run", repeat("?A", 40) + ship + "?A", kShipTag, 1},
      {"tag after a ?AV run, at the very end", repeat("?AV", 70) + ship, kShipTag, 1},
      {"prefix ends where a tag begins", "?AV" + ship, kShipTag, 1},
      {"tags that overlap", "?AVt" + ship + "?AVt?AVt", kTagPrefix, 4},
      {"tags that overlap: the class", "?AVt" + ship + "?AVt?AVt", kShipTag, 1},
      {"? at the last byte", repeat("x", 70) + ship + "?", kShipTag, 1},
      {"? at the last byte: prefix", repeat("?AVt", 20) + "?", kTagPrefix, 20},
      {"?AV at the very end", repeat("?A", 40) + "?AV", kTagPrefix, 0},
      {"back to back tags over blocks", repeat(ship, 20), kShipTag, 20},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(count(c.image, c.tag), c.expected) << c.name;
    // Starts at -1, which no case expects, so a count that is not written fails. The single tag is
    // passed as an array of one.
    int32_t together = -1;
    countTypeTags(reinterpret_cast<const uint8_t*>(c.image.data()),
                  static_cast<int32_t>(c.image.size()), &c.tag, 1, &together);
    EXPECT_EQ(together, c.expected) << c.name << " (several tags at once)";
  }
}

// A block starts at the "?" that failed the prefix test, not at a multiple of 64. The runs are
// long enough to need several blocks, so tags after them are found through the mask or by a fresh
// jump.
TEST(CountTypeTag, AgreesWithEveryStartTestedAtEveryAlignment) {
  // Each shape shifted across a whole block of the scan, tags cut by the end
  // of the image at every byte: counts must be those of testing every start.
  const std::string ship(kShipTag);
  const std::string shapes[] = {
      repeat("?A", 50) + ship + repeat("?AV", 30) + ship,
      repeat("?AVt", 30) + "Ship@@" + repeat("?", 70) + ship,
      repeat(ship, 12) + repeat("?AVtS", 10),
  };
  for (const std::string& shape : shapes) {
    for (int shift = 0; shift <= 65; ++shift) {
      const std::string image = repeat("x", shift) + shape;
      // Eleven lengths, from the last 10 bytes gone to none gone. Where a shape ends in a ship
      // tag, only the full length keeps that tag, while its prefix counts again once 4 of its
      // bytes are back. Every shape is longer than 10 bytes, so the unsigned subtraction cannot
      // wrap.
      for (size_t cut = image.size() - ship.size(); cut <= image.size(); ++cut) {
        // Exactly `cut` bytes, so a read past them is a heap overflow under
        // the sanitizers.
        const std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<long>(cut));
        const auto length = static_cast<int32_t>(cut);
        for (const std::string_view tag : {kTagPrefix, kShipTag}) {
          EXPECT_EQ(countTypeTag(bytes.data(), length, tag),
                    oracle::plainCount(bytes.data(), bytes.size(), tag))
              << tag << " shift " << shift << " cut " << cut;
        }
      }
    }
  }
}

// The tag starts at 2 and ends at 12, so with length 11 the last possible start is 1. With length
// 5 only "?AV" of the prefix is inside, so no object counts.
TEST(CountTypeTag, ReadsNothingPastTheLength) {
  // The tag's last byte lies one past the length handed over.
  const std::string image = "ab?AVtShip@@";
  EXPECT_EQ(countTypeTag(reinterpret_cast<const uint8_t*>(image.data()), 11, kShipTag), 0);
  EXPECT_EQ(countObjects(reinterpret_cast<const uint8_t*>(image.data()), 5), 0);
}

}  // namespace
}  // namespace qrv
