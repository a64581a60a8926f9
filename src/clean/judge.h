// Judging the records of an image: located, measured, keyed and flagged, in
// the order that makes every character flag final before any ship is judged.
#pragma once

#include <cstdint>

#include "clean/removal.h"
#include "scan/record_table.h"

namespace qrv {

// Fills every column of both tables from the image.
// REQUIRES: the table counts are the census counts of the image.
// REQUIRES: `keptKeys` and `bucketStarts` are the scratch of
// flagUnownedShips.
void judgeRecords(const uint8_t* bytes, int32_t length, RecordTable& characters, RecordTable& ships,
                  SortedKey* keptKeys, int32_t* bucketStarts);

}  // namespace qrv
