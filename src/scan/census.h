// The object census: the total of objects, the counts of the six classes the
// cleaner knows, and how many objects that leaves unaccounted for.
#pragma once

#include <cstdint>

namespace qrv {

// Three objects of every database are counted as one each without a scan.
inline constexpr int32_t kFixedObjectCount = 3;

struct ObjectCensus {
  int32_t total = 0;
  int32_t metaMapHexCount = 0;
  int32_t newsStoryCount = 0;
  int32_t servCharacterCount = 0;
  int32_t shipCount = 0;
  int32_t preparedMissionsCount = 0;
  int32_t auctionItemCount = 0;
  // total minus the six class counts and kFixedObjectCount; may be negative.
  int32_t unaccounted = 0;
};

// Counts the six classes over the whole image and accounts them against
// `total` (the image's object count, already checked against the header).
ObjectCensus takeCensus(const uint8_t* bytes, int32_t length, int32_t total);

}  // namespace qrv
