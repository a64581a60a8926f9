#include "scan/type_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace qrv {
namespace {

int32_t count(const std::string& image, std::string_view tag) {
  return countTypeTag(reinterpret_cast<const uint8_t*>(image.data()),
                      static_cast<int32_t>(image.size()), tag);
}

TEST(CountTypeTag, Cases) {
  const std::string ship(kShipTag);
  const struct {
    const char* name;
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
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(count(c.image, c.tag), c.expected) << c.name;
    int32_t together = -1;
    countTypeTags(reinterpret_cast<const uint8_t*>(c.image.data()),
                  static_cast<int32_t>(c.image.size()), &c.tag, 1, &together);
    EXPECT_EQ(together, c.expected) << c.name << " (several tags at once)";
  }
}

TEST(CountTypeTag, ReadsNothingPastTheLength) {
  // The tag's last byte lies one past the length handed over.
  const std::string image = "ab?AVtShip@@";
  EXPECT_EQ(countTypeTag(reinterpret_cast<const uint8_t*>(image.data()), 11, kShipTag), 0);
  EXPECT_EQ(countObjects(reinterpret_cast<const uint8_t*>(image.data()), 5), 0);
}

}  // namespace
}  // namespace qrv
