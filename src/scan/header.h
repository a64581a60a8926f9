// The database header: the file's first 8 bytes, of which bytes 4 to 7
// (counted from 0) hold the object count as a little-endian 32-bit value.
// An operator's hex editor counts from 1, so these are the "hex pairs
// 5,6,7,8, pairs read in reverse" of the console texts. Record length fields
// use the same little-endian 32-bit form.
//
// The functions here only look at bytes [0, length-1] of an image.
#pragma once

#include <cstdint>

#include "scan/type_tag.h"

namespace qrv {

inline constexpr int32_t kHeaderLength = 8;
inline constexpr int32_t kHeaderCountOffset = 4;
inline constexpr int32_t kHeaderCountWidth = 4;

// The bytes of an image that tags touched by the count's bytes lie in: those
// that start at or before the count's last byte.
inline constexpr int32_t kCountNeighbourhood =
    kHeaderCountOffset + kHeaderCountWidth - 1 + static_cast<int32_t>(kTagPrefix.size());

// The four bytes at p as an unsigned little-endian value.
inline uint32_t readLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void writeLittleEndian32(uint8_t* p, uint32_t value) {
  for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (8 * k));
}

// True when image position i is one of the count's bytes.
inline bool isHeaderCountByte(int64_t i) {
  return i >= kHeaderCountOffset && i < kHeaderCountOffset + kHeaderCountWidth;
}

// The header object count as a signed 32-bit value. Header bytes beyond the
// end of a short image count as 0.
int32_t readHeaderObjectCount(const uint8_t* bytes, int32_t length);

// Writes `count` into the count's bytes, so that readHeaderObjectCount gives
// it back; no other byte changes.
// REQUIRES: `header` holds at least kHeaderLength bytes.
void writeHeaderObjectCount(uint8_t* header, int32_t count);

// The count an image holds once that count is written into its own header:
// the count's bytes can complete a tag prefix with the bytes around them
// (such as "?AV" in bytes 1 to 3 and "t" in byte 4), so the count written
// can change the count found. When some count agrees with itself, writes the
// smallest such count into the header and returns true; when none does,
// returns false and leaves the image unchanged. `total` is the image's object
// count as it stands. Looks at the first kCountNeighbourhood bytes only, so
// a copy of those stands for the whole image.
// REQUIRES: length >= kHeaderLength.
bool settleHeaderObjectCount(uint8_t* bytes, int32_t length, int32_t total);

// Why no count agrees with itself. A tag prefix begun in header bytes 1 to 3
// runs on into the count's low bytes; when the count that would otherwise be
// right completes it, that count is one short, and the next one no longer
// completes it. Counts of 0x3F000000 and more, which could make a tag with
// the count's high byte and the bytes after it, hold more objects than an
// image of fewer than 2^31 bytes has room for.
enum class CountConflict {
  kNone,             // some count agrees
  kPrefixFromByte1,  // bytes 1 to 3 are "?AV", the count's low byte "t"
  kPrefixFromByte2,  // bytes 2 and 3 are "?A", the count's low bytes "Vt"
  kPrefixFromByte3,  // byte 3 is "?", the count's low bytes "AVt"
};

// The reason settleHeaderObjectCount would give false for these arguments,
// or kNone when it would give true. Changes nothing.
// REQUIRES: length >= kHeaderLength; total is the object count of an image
// of fewer than 2^31 bytes.
CountConflict findCountConflict(const uint8_t* bytes, int32_t length, int32_t total);

}  // namespace qrv
