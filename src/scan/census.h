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

// Counts the objects of the image (countObjects) and the six classes, in one
// pass, and works out how many objects the classes leave unaccounted for. The
// run checks the total against the header before it looks at the rest.
ObjectCensus takeCensus(const uint8_t* bytes, int32_t length);

}  // namespace qrv
