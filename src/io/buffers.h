// The run's memory: every buffer and array is allocated here, sized from a
// length or a count found earlier. A request that cannot be met returns an
// empty array instead of throwing, so the run can say what it could not hold.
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

// Allocates n bytes (at least one) for an array (io/array.h), or returns null
// when memory is short or n does not fit the address space (as on 32-bit
// Windows). A large block starts on a huge-page boundary, and every whole huge
// page in it is advised before any byte is touched: otherwise record tables of
// a few MB, touched once row by row, spend most of their time on first touches.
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
