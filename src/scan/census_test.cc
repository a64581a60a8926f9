/*
 * Builds images out of type tags alone and checks that takeCensus gets the total, the six class
 * counts and the remainder from them. Each class appears a different number of times, 2 to 7, so a
 * count stored in the wrong field shows up.
 */
#include "scan/census.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "scan/type_tag.h"

namespace qrv {
namespace {

std::string objects(std::string_view tag, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "..." + std::string(tag);
  return s;
}

TEST(TakeCensus, CountsEveryClassAndAccountsWithTheThreeFixedObjects) {
  const std::string classes = objects(kMetaMapHexTag, 2) + objects(kNewsStoryTag, 3) +
                              objects(kServCharacterTag, 4) + objects(kShipTag, 5) +
                              objects(kPreparedMissionsTag, 6) + objects(kAuctionItemTag, 7);
  // The classes add up to 27 and the fixed objects to 3, so no further object leaves 27 - 30 = -3,
  // three leave 0 and four leave 1.
  const struct {
    int further;
    int32_t unaccounted;
  } kCases[] = {{0, -3}, {3, 0}, {4, 1}};
  for (const auto& c : kCases) {
    const std::string image = classes + objects("?AVtWorld@@", c.further);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    const auto length = static_cast<int32_t>(image.size());
    const ObjectCensus census = takeCensus(bytes, length);
    EXPECT_EQ(census.total, 27 + c.further);
    EXPECT_EQ(census.metaMapHexCount, 2);
    EXPECT_EQ(census.newsStoryCount, 3);
    EXPECT_EQ(census.servCharacterCount, 4);
    EXPECT_EQ(census.shipCount, 5);
    EXPECT_EQ(census.preparedMissionsCount, 6);
    EXPECT_EQ(census.auctionItemCount, 7);
    EXPECT_EQ(census.unaccounted, c.unaccounted) << c.further << " further objects";
  }
}

}  // namespace
}  // namespace qrv
