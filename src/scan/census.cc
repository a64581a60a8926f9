#include "scan/census.h"

#include "scan/type_tag.h"

namespace qrv {

ObjectCensus takeCensus(const uint8_t* bytes, int32_t length, int32_t total) {
  ObjectCensus census;
  census.total = total;
  census.metaMapHexCount = countTypeTag(bytes, length, kMetaMapHexTag);
  census.newsStoryCount = countTypeTag(bytes, length, kNewsStoryTag);
  census.preparedMissionsCount = countTypeTag(bytes, length, kPreparedMissionsTag);
  census.servCharacterCount = countTypeTag(bytes, length, kServCharacterTag);
  census.shipCount = countTypeTag(bytes, length, kShipTag);
  census.auctionItemCount = countTypeTag(bytes, length, kAuctionItemTag);
  // Each count is at most length / 4, so the sum cannot overflow 32 bits by
  // much; add in 64 bits all the same.
  const int64_t accounted = int64_t{census.metaMapHexCount} + census.newsStoryCount +
                            census.servCharacterCount + census.shipCount +
                            census.preparedMissionsCount + census.auctionItemCount +
                            FixedObjectCount;
  census.unaccounted = static_cast<int32_t>(int64_t{total} - accounted);
  return census;
}

}  // namespace qrv
