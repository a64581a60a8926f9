// Record tables for unit tests, filled from plain lists; a column not given
// is zero-filled to the table's count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "clean/removed_ranges.h"
#include "io/buffers.h"
#include "scan/record_table.h"

namespace qrv::test {

inline RecordTable makeTable(int32_t count, const std::vector<int32_t>& offsets = {},
                             const std::vector<int32_t>& lengths = {},
                             const std::vector<OwnerKey>& keys = {},
                             const std::vector<uint8_t>& flags = {}) {
  RecordTable t;
  t.count = count;
  const size_t n = static_cast<size_t>(count > 0 ? count : 1);
  t.offsets = allocateArray<int32_t>(static_cast<int64_t>(n));
  t.lengths = allocateArray<int32_t>(static_cast<int64_t>(n));
  t.keys = allocateArray<OwnerKey>(static_cast<int64_t>(n));
  t.removed = allocateArray<uint8_t>(static_cast<int64_t>(n));
  std::fill_n(t.offsets.get(), n, 0);
  std::fill_n(t.lengths.get(), n, 0);
  std::fill_n(t.keys.get(), n, OwnerKey{});
  std::fill_n(t.removed.get(), n, uint8_t{0});
  std::copy(offsets.begin(), offsets.end(), t.offsets.get());
  std::copy(lengths.begin(), lengths.end(), t.lengths.get());
  std::copy(keys.begin(), keys.end(), t.keys.get());
  std::copy(flags.begin(), flags.end(), t.removed.get());
  return t;
}

template <typename T>
std::vector<T> column(const Array<T>& c, int32_t count) {
  return std::vector<T>(c.get(), c.get() + count);
}

// A record removed from a test image.
struct Removed {
  int32_t offset;
  int32_t length;
};

// The removed ranges (collectRemovedRanges) of removed characters and ships,
// each table with a kept record covering everything too, which must not
// remove anything.
inline std::vector<ByteRange> removedRanges(int32_t imageLength, const std::vector<Removed>& chars,
                                            const std::vector<Removed>& ships) {
  const auto table = [](const std::vector<Removed>& records) {
    std::vector<int32_t> offsets = {0}, lengths = {1 << 30};
    std::vector<uint8_t> flags = {0};
    for (const Removed& r : records) {
      offsets.push_back(r.offset);
      lengths.push_back(r.length);
      flags.push_back(1);
    }
    return makeTable(static_cast<int32_t>(offsets.size()), offsets, lengths, {}, flags);
  };
  const RecordTable characterTable = table(chars);
  const RecordTable shipTable = table(ships);
  std::vector<ByteRange> ranges(static_cast<size_t>(characterTable.count + shipTable.count));
  ranges.resize(static_cast<size_t>(
      collectRemovedRanges(imageLength, characterTable, shipTable, ranges.data())));
  return ranges;
}

}  // namespace qrv::test
