#include "io/buffers.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "io/memory_advice.h"

namespace qrv {

namespace {

// One huge page: only whole huge pages inside a buffer are advised.
constexpr int64_t kLargeBuffer = int64_t{2} << 20;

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

namespace {

int64_t arrayAlignment(int64_t n) {
  return std::max<int64_t>(n >= kLargeBuffer ? largeBufferAlignment() : 1,
                           alignof(std::max_align_t));
}

constexpr auto kArrayHeader = static_cast<int64_t>(sizeof(void*));

}  // namespace

int64_t arrayBlockBytes(int64_t n) {
  const int64_t alignment = arrayAlignment(n);
  if (n < 0 || n > std::numeric_limits<std::ptrdiff_t>::max() - alignment - kArrayHeader) {
    return -1;
  }
  return n + alignment + kArrayHeader;
}

void* allocateArrayBytes(int64_t n) {
  const int64_t blockBytes = arrayBlockBytes(n);
  if (blockBytes < 0) return nullptr;
  void* const block = std::malloc(static_cast<size_t>(blockBytes));
  if (block == nullptr) return nullptr;
  const int64_t alignment = arrayAlignment(n);
  const int64_t header = kArrayHeader;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(header) +
                           static_cast<uintptr_t>(alignment) - 1) &
                          ~static_cast<uintptr_t>(alignment - 1);
  void* const array = reinterpret_cast<void*>(start);
  static_cast<void**>(array)[-1] = block;
  adviseIfLarge(array, n);
  return array;
}

}  // namespace qrv
