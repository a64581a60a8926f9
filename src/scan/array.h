// The arrays of the run's tables. allocateArray (io/buffers.h) places each
// inside a larger block from the C heap, where the array must start, and
// keeps that block's address in the word just before the array: freeing an
// array frees its block.
#pragma once

#include <cstdlib>
#include <memory>

namespace qrv {

struct FreeArray {
  void operator()(const void* array) const {
    if (array != nullptr) std::free(static_cast<void* const*>(array)[-1]);
  }
};

template <typename T>
using Array = std::unique_ptr<T[], FreeArray>;

}  // namespace qrv
