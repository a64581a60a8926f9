// The bytes that leave the image, as ranges: one per removed record, clipped
// to the image, sorted and merged, so that bytes shared by overlapping
// removed records leave once.
#pragma once

#include <cstdint>

#include "scan/record_table.h"

namespace qrv {

// One removed stretch of the image: positions start .. end - 1.
struct ByteRange {
  int32_t start;
  int32_t end;
};

// The byte ranges of every removed record of both tables, clipped to the
// image and merged into ascending, disjoint, non-touching ranges. Returns the
// number of ranges.
// REQUIRES: `ranges` holds characters.count + ships.count entries.
// REQUIRES: each table's rows in increasing order of offset, as the record
// scans make them.
int32_t collectRemovedRanges(int32_t imageLength, const RecordTable& characters,
                             const RecordTable& ships, ByteRange* ranges);

// The number of bytes the ranges cover: the input length minus this is the
// filtered length.
int64_t removedByteCount(const ByteRange* ranges, int32_t rangeCount);

}  // namespace qrv
