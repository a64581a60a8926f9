// The run's memory: every buffer and array is had here, sized from a length
// or a count found earlier, and a request that cannot be met comes back
// empty instead of throwing, so the run can say what it could not hold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "scan/array.h"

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

// The block of an array of n bytes (scan/array.h), or null when memory is
// short or n does not fit the address space. A large one starts on a huge
// page and has all its whole huge pages advised, before any is touched:
// record tables of a few MB, touched once row by row, cost most of their
// time in first touches otherwise.
void* allocateArrayBytes(int64_t n);

// The bytes asked of the C heap for an array of n bytes: its room to start
// where it must and the word before it included; -1 when n is too large.
int64_t arrayBlockBytes(int64_t n);

// Allocates n elements (at least one), left uninitialised, or returns null
// when memory is short or n does not fit the address space.
template <typename T>
Array<T> allocateArray(int64_t n) {
  static_assert(std::is_trivially_default_constructible_v<T>, "advised before any touch");
  static_assert(alignof(T) <= alignof(std::max_align_t));
  if (n > static_cast<int64_t>(PTRDIFF_MAX / sizeof(T))) return nullptr;
  return Array<T>(static_cast<T*>(allocateArrayBytes(std::max<int64_t>(n, 1) * sizeof(T))));
}

}  // namespace qrv
