#include "scan/census.h"

#include "scan/type_tag.h"

namespace qrv {

ObjectCensus takeCensus(const uint8_t* bytes, int32_t length, int32_t total) {
  ObjectCensus census;
  census.total = total;
  // The six classes in one pass: a pass over a large image costs far more
  // than testing one window against six tags.
  const std::string_view tags[] = {kMetaMapHexTag,    kNewsStoryTag, kPreparedMissionsTag,
                                   kServCharacterTag, kShipTag,      kAuctionItemTag};
  int32_t counts[6];
  countTypeTags(bytes, length, tags, 6, counts);
  census.metaMapHexCount = counts[0];
  census.newsStoryCount = counts[1];
  census.preparedMissionsCount = counts[2];
  census.servCharacterCount = counts[3];
  census.shipCount = counts[4];
  census.auctionItemCount = counts[5];
  // Each count is at most length / 4, so the sum cannot overflow 32 bits by
  // much; add in 64 bits all the same.
  const int64_t accounted =
      int64_t{census.metaMapHexCount} + census.newsStoryCount + census.servCharacterCount +
      census.shipCount + census.preparedMissionsCount + census.auctionItemCount + FixedObjectCount;
  census.unaccounted = static_cast<int32_t>(int64_t{total} - accounted);
  return census;
}

}  // namespace qrv
