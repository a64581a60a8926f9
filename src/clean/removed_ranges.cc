#include "clean/removed_ranges.h"

#include <algorithm>

namespace qrv {
namespace {

void addRanges(int32_t imageLength, const RecordTable& table, ByteRange* ranges,
               int32_t& rangeCount) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.removed[i] != 1) continue;
    const int64_t start = std::max<int64_t>(table.offsets[i], 0);
    const int64_t end =
        std::min<int64_t>(int64_t{table.offsets[i]} + table.lengths[i], imageLength);
    if (start < end) {
      ranges[rangeCount++] = {static_cast<int32_t>(start), static_cast<int32_t>(end)};
    }
  }
}

}  // namespace

int32_t collectRemovedRanges(int32_t imageLength, const RecordTable& characters,
                             const RecordTable& ships, ByteRange* ranges) {
  int32_t count = 0;
  addRanges(imageLength, characters, ranges, count);
  addRanges(imageLength, ships, ranges, count);
  std::sort(ranges, ranges + count,
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  int32_t merged = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (merged > 0 && ranges[i].start <= ranges[merged - 1].end) {
      ranges[merged - 1].end = std::max(ranges[merged - 1].end, ranges[i].end);
    } else {
      ranges[merged++] = ranges[i];
    }
  }
  return merged;
}

int64_t removedByteCount(const ByteRange* ranges, int32_t rangeCount) {
  int64_t total = 0;
  for (int32_t i = 0; i < rangeCount; ++i) total += ranges[i].end - ranges[i].start;
  return total;
}

}  // namespace qrv
