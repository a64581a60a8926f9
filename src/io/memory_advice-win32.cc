#include <cstdlib>

#include "io/memory_advice.h"

namespace qrv {

// Large pages on Windows need a privilege (lock pages in memory) that an
// operator's account does not hold, and must be asked for at allocation:
// the buffer stays in ordinary pages.
void adviseLargeBuffer(void*, int64_t) {}

void* allocateLargeBuffer(int64_t n) { return std::malloc(static_cast<size_t>(n)); }

}  // namespace qrv
