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

#include "io/array.h"

namespace qrv {

// n bytes (at least one) for an array (scan/array.h), or null when memory is
// short or n does not fit the address space (as on 32-bit Windows). A large
// one starts where huge pages can cover it and has all its whole huge pages
// advised, before any is touched: record tables of a few MB, touched once
// row by row, cost most of their time in first touches otherwise.
void* allocateArrayBytes(int64_t n);

// Allocates n elements (at least one), left uninitialised, or returns null
// when memory is short or n does not fit the address space.
template <typename T>
Array<T> allocateArray(int64_t n) {
  static_assert(std::is_trivially_default_constructible_v<T>, "advised before any touch");
  static_assert(alignof(T) <= alignof(std::max_align_t));
  if (n > static_cast<int64_t>(PTRDIFF_MAX / sizeof(T))) return nullptr;
  return Array<T>(static_cast<T*>(allocateArrayBytes(std::max<int64_t>(n, 1) * sizeof(T))));
}

// A byte buffer, for an image or the window of one.
using ByteBuffer = Array<uint8_t>;

inline ByteBuffer allocateBytes(int64_t n) { return allocateArray<uint8_t>(n); }

}  // namespace qrv
