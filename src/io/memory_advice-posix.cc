#include <sys/mman.h>

#include <cstdint>

#include "io/memory_advice.h"

namespace qrv {

void adviseLargeBuffer([[maybe_unused]] void* p, [[maybe_unused]] int64_t n) {
#ifdef MADV_HUGEPAGE
  // Only whole huge pages inside the buffer can be advised; the ends stay
  // small pages.
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(n)) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

int64_t largeBufferAlignment() {
#ifdef MADV_HUGEPAGE
  return int64_t{2} << 20;
#else
  return 1;
#endif
}

}  // namespace qrv
