/*
 * Sizes the working arrays of a clean from the census counts, so that the clean itself need not
 * grow them. The record tables and key arrays follow the counts, while the text window follows the
 * image length up to a fixed limit. The first shortfall found decides the code returned.
 */
#include "stage/clean_memory.h"

#include <algorithm>

#include "clean/filtered_image.h"
#include "io/buffers.h"

namespace qrv {
namespace {

bool allocateTable(RecordTable& table, int32_t count) {
  table.count = count;
  table.offsets = allocateArray<int32_t>(count);
  table.lengths = allocateArray<int32_t>(count);
  table.keys = allocateArray<OwnerKey>(count);
  table.removed = allocateArray<uint8_t>(count);
  return table.offsets && table.lengths && table.keys && table.removed;
}

}  // namespace

CleanMemoryShortfall allocateCleanMemory(const ObjectCensus& census, int32_t length,
                                         CleanMemory& memory) {
  memory.keptKeys = allocateArray<SortedKey>(census.servCharacterCount);
  memory.keyBuckets = allocateArray<int32_t>(keyBucketEntries(census.servCharacterCount));
  // The sum is taken in 64 bits because two 32-bit counts could overflow when added.
  memory.ranges = allocateArray<ByteRange>(int64_t{census.servCharacterCount} + census.shipCount);
  if (!allocateTable(memory.characters, census.servCharacterCount) ||
      !allocateTable(memory.ships, census.shipCount) || !memory.keptKeys || !memory.keyBuckets ||
      !memory.ranges) {
    return CleanMemoryShortfall::kTables;
  }
  // At least one entry, so that an empty image has a window too.
  memory.windowLength = std::max(1, std::min(length, kTextWindowLength));
  // An image of 0 bytes gets one entry here, and one longer than kTextWindowLength gets just that
  // many.
  memory.textWindow = allocateArray<TextCell>(memory.windowLength);
  return memory.textWindow ? CleanMemoryShortfall::kNone : CleanMemoryShortfall::kTextWindow;
}

}  // namespace qrv
