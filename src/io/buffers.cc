#include "io/buffers.h"

#include <cstddef>
#include <limits>

#include "io/memory_advice.h"

namespace qrv {

namespace {

// Below this, huge pages would save little and could cost a whole huge page.
constexpr int64_t kLargeBuffer = int64_t{8} << 20;

}  // namespace

void adviseIfLarge(void* p, int64_t n) {
  if (n >= kLargeBuffer) adviseLargeBuffer(p, n);
}

ByteBuffer allocateBytes(int64_t n) {
  if (n > std::numeric_limits<std::ptrdiff_t>::max()) return nullptr;
  ByteBuffer buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n > 0 ? n : 1))));
  if (buffer) adviseIfLarge(buffer.get(), n);
  return buffer;
}

}  // namespace qrv
