// The run's memory: every buffer and array is had here, sized from a length
// or a count found earlier, and a request that cannot be met comes back
// empty instead of throwing, so the run can say what it could not hold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace qrv {

struct FreeBuffer {
  void operator()(void* p) const { std::free(p); }
};
// A byte buffer from the C heap, for an image or the read-back of one.
using ByteBuffer = std::unique_ptr<uint8_t[], FreeBuffer>;

// Allocates n bytes (at least one, so an empty image has a buffer too), or
// returns null when memory is short or n does not fit the address space (as
// on 32-bit Windows). A large buffer is advised for huge pages.
ByteBuffer allocateBytes(int64_t n);

// Allocates n elements (at least one), or returns null when memory is short
// or n does not fit the address space.
template <typename T>
std::unique_ptr<T[]> allocateArray(int64_t n) {
  if (n > static_cast<int64_t>(PTRDIFF_MAX / sizeof(T))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[n > 0 ? n : 1]);
}

}  // namespace qrv
