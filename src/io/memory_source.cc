#include "io/memory_source.h"

#include <algorithm>
#include <cstring>

namespace qrv {

int32_t fillFromMemory(void* memory, uint8_t* into, int32_t capacity) {
  BytesInMemory& m = *static_cast<BytesInMemory*>(memory);
  const auto n = static_cast<int32_t>(std::min<int64_t>(capacity, m.length - m.served));
  if (n > 0) std::memcpy(into, m.bytes + m.served, static_cast<size_t>(n));
  m.served += n;
  return n;
}

bool checkAgainstMemory(void* memory, const uint8_t* got, int64_t at, int32_t n) {
  const BytesInMemory& m = *static_cast<const BytesInMemory*>(memory);
  return at >= 0 && n >= 0 && at <= m.length - n &&
         (n == 0 || std::memcmp(got, m.bytes + at, static_cast<size_t>(n)) == 0);
}

}  // namespace qrv
