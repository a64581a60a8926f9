// Bytes already whole in memory as a sealed file's source (sealed_file.h):
// served a window at a time, and what is read back checked against the same
// bytes, so that the file sealed is the memory's copy to the byte. The one
// such source: a copy of a loaded file and the tests' contents both use it.
#pragma once

#include <cstdint>

#include "io/sealed_file.h"

namespace qrv {

// `length` bytes at `bytes`, which must outlive the sealing; `served`
// counts those handed out so far.
struct BytesInMemory {
  const uint8_t* bytes = nullptr;
  int64_t length = 0;
  int64_t served = 0;
};

// ByteSource's fill and check over a BytesInMemory (the context), for a
// caller that wraps them.
int32_t fillFromMemory(void* memory, uint8_t* into, int32_t capacity);
bool checkAgainstMemory(void* memory, const uint8_t* got, int64_t at, int32_t n);

// The source of all of `memory`'s bytes, served from its first.
inline ByteSource sourceOf(BytesInMemory& memory) {
  memory.served = 0;
  return {.length = memory.length,
          .fill = fillFromMemory,
          .check = checkAgainstMemory,
          .context = &memory};
}

}  // namespace qrv
