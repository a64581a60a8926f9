// The run's memory: every buffer and array is had here, sized from a length
// or a count found earlier, and a request that cannot be met comes back
// empty instead of throwing, so the run can say what it could not hold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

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

// Advises the n bytes at p for huge pages when they are many enough to
// gain from them (memory_advice.h).
void adviseIfLarge(void* p, int64_t n);

// Allocates n elements (at least one), left uninitialised, or returns null
// when memory is short or n does not fit the address space. A large array
// (the record tables of a file of many small records) is advised for huge
// pages like a large buffer.
template <typename T>
std::unique_ptr<T[]> allocateArray(int64_t n) {
  static_assert(std::is_trivially_default_constructible_v<T>, "advised before any touch");
  if (n > static_cast<int64_t>(PTRDIFF_MAX / sizeof(T))) return nullptr;
  std::unique_ptr<T[]> array(new (std::nothrow) T[n > 0 ? n : 1]);
  if (array) adviseIfLarge(array.get(), n * static_cast<int64_t>(sizeof(T)));
  return array;
}

}  // namespace qrv
