// The arrays of the run's tables and buffers: exactly their size, from the C
// heap (buffers.h allocates them), so that the sanitizers see their edges.
#pragma once

#include <cstdlib>
#include <memory>

namespace qrv {

struct FreeArray {
  void operator()(const void* array) const { std::free(const_cast<void*>(array)); }
};

template <typename T>
using Array = std::unique_ptr<T[], FreeArray>;

}  // namespace qrv
