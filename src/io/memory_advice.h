// Advice to the system on how the run will use a large buffer. One
// implementation per platform: memory_advice-posix.cc and
// memory_advice-win32.cc.
#pragma once

#include <cstdint>

namespace qrv {

// Asks for [p, p + n) to be backed by huge pages where the system grants
// them on request: the buffer is about to be filled and read through once or
// twice, and memory touched for the first time in 4 KiB pages costs more
// than any pass the run makes over it. Call before the buffer is touched.
// Changes nothing the program can observe but its speed; refused advice is
// ignored.
void adviseLargeBuffer(void* p, int64_t n);

// Allocates n bytes for a large buffer, to be freed with std::free. Where the
// system takes huge-page advice, the buffer starts on a huge-page boundary, so
// that the advice can cover all of it. Returns null when memory is short.
void* allocateLargeBuffer(int64_t n);

}  // namespace qrv
