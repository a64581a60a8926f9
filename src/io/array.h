// The arrays behind the run's tables and buffers. They come from the C heap at
// exactly their size (buffers.h allocates them), so that the sanitizers catch
// any access past their ends.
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
