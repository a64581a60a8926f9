// The bytes that leave the image, as ranges: one per removed record, clipped
// to the image, sorted and merged, so that bytes shared by overlapping
// removed records leave once.
#pragma once

#include <algorithm>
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

// An image and the ranges that leave it: its kept bytes are the image's
// bytes outside the ranges, in order.
struct KeptBytes {
  const uint8_t* image = nullptr;
  int32_t imageLength = 0;
  const ByteRange* ranges = nullptr;  // as collectRemovedRanges makes them
  int32_t rangeCount = 0;
};

// A place in the kept bytes: the next kept byte is at or after image
// position `at`, and `range` is the first range that does not end at or
// before `at`. Start from {0, 0}.
struct KeptCursor {
  int32_t at = 0;
  int32_t range = 0;
};

// Calls visit(piece, n) on the next kept bytes, up to `count` of them, as
// pieces of the image itself, in order, and moves the cursor past them. A
// visit that returns false stops the walk after its piece. Returns the number
// of bytes visited: fewer than `count` only at the end of the kept bytes or
// after a stop. Reads nothing of the image.
template <typename Visit>
int64_t visitKeptBytes(const KeptBytes& kept, KeptCursor& cursor, int64_t count, Visit&& visit) {
  int64_t visited = 0;
  while (visited < count && cursor.at < kept.imageLength) {
    if (cursor.range < kept.rangeCount && cursor.at >= kept.ranges[cursor.range].start) {
      cursor.at = kept.ranges[cursor.range].end;
      ++cursor.range;
      continue;
    }
    const int32_t pieceEnd =
        cursor.range < kept.rangeCount ? kept.ranges[cursor.range].start : kept.imageLength;
    const auto n = static_cast<int32_t>(std::min<int64_t>(pieceEnd - cursor.at, count - visited));
    const uint8_t* piece = kept.image + cursor.at;
    cursor.at += n;
    visited += n;
    if (!visit(piece, n)) break;
  }
  return visited;
}

}  // namespace qrv
