// The character and ship tables of a run and the judging of their records:
// located, measured, keyed and flagged, in the order that makes every
// character flag final before any ship is judged.
#pragma once

#include <cstdint>
#include <memory>

#include "clean/filtered_image.h"
#include "scan/owner_key.h"

namespace qrv {

// The four columns of a record table, sized from the census count.
struct RecordTable {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> offsets;
  std::unique_ptr<int32_t[]> lengths;
  std::unique_ptr<OwnerKey[]> keys;
  std::unique_ptr<uint8_t[]> flags;
};

// Allocates the columns for `count` records; false when memory is short.
bool allocateTable(RecordTable& table, int32_t count);

// Fills both tables from the image. `keptKeys` is scratch with
// characters.count entries. The counts must be the census counts of the image.
void judgeRecords(const uint8_t* bytes, int32_t length, RecordTable& characters, RecordTable& ships,
                  OwnerKey* keptKeys);

// The removed records of both tables as merged byte ranges
// (collectRemovedRanges); `ranges` holds characters.count + ships.count
// entries. Returns the number of ranges.
int32_t collectRemovedRanges(int32_t length, const RecordTable& characters,
                             const RecordTable& ships, ByteRange* ranges);

}  // namespace qrv
