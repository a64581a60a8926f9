// The database header: 8 bytes, of which bytes 4 to 7 are the object count.
#pragma once

#include <cstdint>

namespace qrv {

// The header object count: bytes 4 to 7, little-endian, as a signed 32-bit
// value. Header bytes beyond the end of a short image count as 0.
int32_t readHeaderObjectCount(const uint8_t* bytes, int32_t length);

// Writes `count` into bytes 4 to 7, little-endian, so that
// readHeaderObjectCount gives it back; no other byte changes.
// REQUIRES: `header` holds at least 8 bytes.
void writeHeaderObjectCount(uint8_t* header, int32_t count);

}  // namespace qrv
