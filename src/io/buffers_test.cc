#include "io/buffers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "io/memory_advice.h"

namespace qrv {
namespace {

// Every array is aligned for any type and writable to its end (the
// sanitizers watch the edges); a large one starts where its advice can
// cover it whole.
TEST(AllocateArray, StartsWhereItMustAndHoldsItsBytes) {
  for (const int64_t n :
       {int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{2} << 20, (int64_t{5} << 20) + 3}) {
    const Array<uint8_t> array = allocateArray<uint8_t>(n);
    ASSERT_NE(array, nullptr) << n;
    const auto start = reinterpret_cast<uintptr_t>(array.get());
    EXPECT_EQ(start % alignof(std::max_align_t), 0u) << n;
    if (n >= (int64_t{2} << 20)) {
      EXPECT_EQ(start % (uintptr_t{2} << 20), 0u) << n;
    }
    std::memset(array.get(), 0xA5, static_cast<size_t>(std::max<int64_t>(n, 1)));
  }
  EXPECT_EQ(allocateArray<uint64_t>(PTRDIFF_MAX / 4), nullptr);
}

}  // namespace
}  // namespace qrv
