// A record table: the records of one class (characters or ships), one row
// per record in increasing order of offset, held as parallel columns that
// the run allocates from the census count and the scanning and cleaning
// operations fill.
#pragma once

#include <cstdint>
#include <memory>

#include "scan/owner_key.h"

namespace qrv {

struct RecordTable {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> offsets;  // tag position - 13; may be negative in a damaged file
  std::unique_ptr<int32_t[]> lengths;  // length field + 8, or kDamagedLength
  std::unique_ptr<OwnerKey[]> keys;
  std::unique_ptr<uint8_t[]> removed;  // 1 when the record leaves the image, 0 when it stays
};

}  // namespace qrv
