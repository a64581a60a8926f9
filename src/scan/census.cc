#include "scan/census.h"

#include <string_view>

#include "scan/type_tag.h"

namespace qrv {
namespace {

struct CountedClass {
  std::string_view tag;
  int32_t ObjectCensus::*count;
};

constexpr CountedClass kClasses[] = {
    {kMetaMapHexTag, &ObjectCensus::metaMapHexCount},
    {kNewsStoryTag, &ObjectCensus::newsStoryCount},
    {kPreparedMissionsTag, &ObjectCensus::preparedMissionsCount},
    {kServCharacterTag, &ObjectCensus::servCharacterCount},
    {kShipTag, &ObjectCensus::shipCount},
    {kAuctionItemTag, &ObjectCensus::auctionItemCount},
};
constexpr int32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

ObjectCensus takeCensus(const uint8_t* bytes, int32_t length) {
  // The six classes in one pass: a pass over a large image costs far more
  // than testing one window against six tags.
  std::string_view tags[kClassCount];
  for (int32_t c = 0; c < kClassCount; ++c) tags[c] = kClasses[c].tag;
  int32_t counts[kClassCount];
  const int32_t total = countTypeTags(bytes, length, tags, kClassCount, counts);

  ObjectCensus census;
  census.total = total;
  // Each count is at most length / 4; added in 64 bits all the same.
  int64_t accounted = kFixedObjectCount;
  for (int32_t c = 0; c < kClassCount; ++c) {
    census.*kClasses[c].count = counts[c];
    accounted += counts[c];
  }
  census.unaccounted = static_cast<int32_t>(int64_t{total} - accounted);
  return census;
}

}  // namespace qrv
