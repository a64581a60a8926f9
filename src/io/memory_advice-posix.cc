#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "io/memory_advice.h"

namespace qrv {
namespace {

[[maybe_unused]] constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

}  // namespace

void adviseLargeBuffer([[maybe_unused]] void* p, [[maybe_unused]] int64_t n) {
#ifdef MADV_HUGEPAGE
  // Only whole huge pages inside the buffer can be advised; the ends stay
  // small pages.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(n)) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

void* allocateLargeBuffer(int64_t n) {
#ifdef MADV_HUGEPAGE
  void* p = nullptr;
  return posix_memalign(&p, kHugePage, static_cast<size_t>(n)) == 0 ? p : nullptr;
#else
  return std::malloc(static_cast<size_t>(n));
#endif
}

}  // namespace qrv
