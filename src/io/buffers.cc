#include "io/buffers.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

#include "io/memory_advice.h"

namespace qrv {

namespace {

// One huge page: only whole huge pages inside a buffer are advised.
constexpr int64_t kLargeBuffer = int64_t{2} << 20;

}  // namespace

void* allocateArrayBytes(int64_t n) {
  if (n < 0 || n > std::numeric_limits<std::ptrdiff_t>::max()) return nullptr;
  if (n < kLargeBuffer) return std::malloc(static_cast<size_t>(n > 0 ? n : 1));
  void* const array = allocateLargeBuffer(n);
  if (array != nullptr) adviseLargeBuffer(array, n);
  return array;
}

}  // namespace qrv
