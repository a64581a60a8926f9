#include "scan/header.h"

namespace qrv {

int32_t readHeaderObjectCount(const uint8_t* bytes, int32_t length) {
  uint32_t count = 0;
  for (int32_t i = 7; i >= 4; --i) {
    const uint32_t b = i < length ? bytes[i] : 0;
    count = count << 8 | b;
  }
  return static_cast<int32_t>(count);
}

void writeHeaderObjectCount(uint8_t* header, int32_t count) {
  const auto bits = static_cast<uint32_t>(count);
  for (int32_t i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace qrv
