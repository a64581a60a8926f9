#include "clean/removed_ranges.h"

#include <algorithm>

namespace qrv {
namespace {

// The clipped range of the next removed record of `table` from `row` on,
// moving `row` past it; false when no removed record with bytes in the image
// is left.
bool nextRemovedRange(const RecordTable& table, int32_t imageLength, int32_t& row,
                      ByteRange& range) {
  for (; row < table.count; ++row) {
    if (table.removed[row] != 1) continue;
    const int64_t start = std::max<int64_t>(table.offsets[row], 0);
    const int64_t end =
        std::min<int64_t>(int64_t{table.offsets[row]} + table.lengths[row], imageLength);
    if (start < end) {
      range = {static_cast<int32_t>(start), static_cast<int32_t>(end)};
      ++row;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t collectRemovedRanges(int32_t imageLength, const RecordTable& characters,
                             const RecordTable& ships, ByteRange* ranges) {
  // Each table's ranges come in ascending order of start, so the two merge in
  // one pass, with no sort, and records back to back take one entry.
  int32_t c = 0;
  int32_t s = 0;
  ByteRange character{};
  ByteRange ship{};
  bool haveCharacter = nextRemovedRange(characters, imageLength, c, character);
  bool haveShip = nextRemovedRange(ships, imageLength, s, ship);
  int32_t merged = 0;
  while (haveCharacter || haveShip) {
    const bool takeCharacter = haveCharacter && (!haveShip || character.start <= ship.start);
    const ByteRange next = takeCharacter ? character : ship;
    if (takeCharacter) {
      haveCharacter = nextRemovedRange(characters, imageLength, c, character);
    } else {
      haveShip = nextRemovedRange(ships, imageLength, s, ship);
    }
    if (merged > 0 && next.start <= ranges[merged - 1].end) {
      ranges[merged - 1].end = std::max(ranges[merged - 1].end, next.end);
    } else {
      ranges[merged++] = next;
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
