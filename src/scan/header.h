// The database header: 8 bytes, of which bytes 4 to 7 are the object count.
#pragma once

#include <cstdint>

namespace qrv {

// The header object count: bytes 4 to 7, little-endian, as a signed 32-bit
// value. Header bytes beyond the end of a short image count as 0.
int32_t readHeaderObjectCount(const uint8_t* bytes, int32_t length);

}  // namespace qrv
