// Character and ship records: where they start and how long they are.
//
// A record starts 13 bytes before its type tag. Its first four bytes are a
// little-endian length field; the record is the field's value plus 8 bytes
// long. A character's owner key bytes are at +38, a ship's at +42.
//
// Records that break that layout (tag less than 13 bytes from the start,
// length field, key bytes or byte range past the end of the image, a length
// that is negative as a signed 32-bit value) can only come from a damaged
// file. Their length is stored as kLengthOutsideImage, and the removal rules
// keep every such record: nothing outside the image is ever read or removed.
#pragma once

#include <cstdint>

namespace qrv {

inline constexpr int32_t kTagOffsetInRecord = 13;
inline constexpr int32_t kCharacterKeyStart = 38;
inline constexpr int32_t kShipKeyStart = 42;
inline constexpr int32_t kLengthFieldExtra = 8;

// The length of a record that does not lie whole inside the image.
inline constexpr int32_t kLengthOutsideImage = -1;

// Write the offset (tag position - 13, which may be negative in a damaged
// file) of every character / ship record, in increasing order, into entries
// 0.. of `offsets`; at most `capacity` entries are written. Returns offsets.
int32_t* findCharacterOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets,
                              int32_t capacity);
int32_t* findShipOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets, int32_t capacity);

// For each of the first `count` records, the length field + 8, computed in
// 32-bit arithmetic; kLengthOutsideImage when the record's bytes from its
// offset to the end of its owner key (which starts at `keyStart`) or to the
// end of its range do not all lie inside the image, or the length is
// negative. Returns lengths.
int32_t* readRecordLengths(const uint8_t* bytes, int32_t imageLength, int32_t count,
                           const int32_t* offsets, int32_t keyStart, int32_t* lengths);

}  // namespace qrv
