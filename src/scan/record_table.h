// A record table: the records of one class (characters or ships), one row
// per record in increasing order of offset, held as parallel columns that
// the run allocates from the census count and the scanning and cleaning
// operations fill.
#pragma once

#include <cstdint>

#include "io/array.h"
#include "scan/owner_key.h"

namespace qrv {

struct RecordTable {
  int32_t count = 0;
  Array<int32_t> offsets;  // tag position - 13; may be negative in a damaged file
  Array<int32_t> lengths;  // length field + 8, or kDamagedLength
  Array<OwnerKey> keys;
  Array<uint8_t> removed;  // 1 when the record leaves the image, 0 when it stays
};

// Rows ahead whose record bytes a pass over the rows asks for early: records
// lie far apart in a large image, and each one's bytes would otherwise be
// waited for in turn.
inline constexpr int32_t kRowsAhead = 16;

// Asks the processor to start loading the image byte at `at + ahead`, where
// `at` is a row's offset, when that byte lies inside the image. Changes
// nothing but speed.
inline void prefetchRecordByte(const uint8_t* bytes, int32_t imageLength, int32_t at,
                               int32_t ahead) {
  const int64_t p = int64_t{at} + ahead;
  if (p >= 0 && p < imageLength) __builtin_prefetch(bytes + p);
}

}  // namespace qrv
