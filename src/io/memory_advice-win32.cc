#include "io/memory_advice.h"

namespace qrv {

// Large pages on Windows need a privilege (lock pages in memory) that an
// operator's account does not hold, and must be asked for at allocation:
// the buffer stays in ordinary pages.
void adviseLargeBuffer(void*, int64_t) {}

int64_t largeBufferAlignment() { return 1; }

}  // namespace qrv
