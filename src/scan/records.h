// Character and ship records: where they start and how long they are (the
// layout is in record_layout.h).
//
// A record that breaks the layout can only come from a damaged file: it
// starts inside the header or before the image, its key bytes or its byte
// range reach past the end of the image, or its length does not reach past
// the end of its own tag (a negative length, or a length field of 0xFFFFFFF8
// and up that wraps to a small one, included). Its length is stored as
// kDamagedLength, and the removal rules keep every such record: removing it
// would cut the header, a tag, or bytes that belong to no record.
#pragma once

#include <cstdint>

#include "scan/record_layout.h"

namespace qrv {

// The length of a record that breaks the layout.
inline constexpr int32_t kDamagedLength = -1;

// Write the offset (tag position - 13, which may be negative in a damaged
// file) of every character / ship record, in increasing order, into entries
// 0.. of `offsets`; at most `capacity` entries are written. Returns offsets.
int32_t* findCharacterOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets,
                              int32_t capacity);
int32_t* findShipOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets, int32_t capacity);

// For each of the first `count` records of the layout's class, the length
// field + 8, computed in 32-bit arithmetic; kDamagedLength for a record that
// breaks the layout. Returns lengths.
int32_t* readRecordLengths(const uint8_t* bytes, int32_t imageLength, int32_t count,
                           const int32_t* offsets, const RecordLayout& layout, int32_t* lengths);

}  // namespace qrv
