#include "scan/header.h"

#include <algorithm>

#include "scan/type_tag.h"

namespace qrv {
int32_t readHeaderObjectCount(const uint8_t* bytes, int32_t length) {
  uint8_t count[kHeaderCountWidth] = {};
  for (int32_t k = 0; k < kHeaderCountWidth; ++k) {
    const int32_t i = kHeaderCountOffset + k;
    if (i < length) count[k] = bytes[i];
  }
  return static_cast<int32_t>(readLittleEndian32(count));
}

void writeHeaderObjectCount(uint8_t* header, int32_t count) {
  writeLittleEndian32(header + kHeaderCountOffset, static_cast<uint32_t>(count));
}

bool settleHeaderObjectCount(uint8_t* bytes, int32_t length, int32_t total) {
  // Only the tags near the count can change with it; the rest are counted
  // once. Each of them adds at most one, so a count that agrees with itself
  // lies within that many of the rest.
  const int32_t near = std::min(length, kCountNeighbourhood);
  const int32_t rest = total - countObjects(bytes, near);
  uint8_t saved[kHeaderCountWidth];
  std::copy_n(bytes + kHeaderCountOffset, kHeaderCountWidth, saved);
  for (int64_t extra = 0; extra <= kHeaderCountWidth + 3; ++extra) {
    const int64_t candidate = int64_t{rest} + extra;
    if (candidate > INT32_MAX) break;
    writeHeaderObjectCount(bytes, static_cast<int32_t>(candidate));
    if (int64_t{rest} + countObjects(bytes, near) == candidate) return true;
  }
  std::copy_n(saved, kHeaderCountWidth, bytes + kHeaderCountOffset);
  return false;
}

CountConflict findCountConflict(const uint8_t* bytes, int32_t length, int32_t total) {
  uint8_t copy[kCountNeighbourhood] = {};
  const int32_t near = std::min(length, kCountNeighbourhood);
  std::copy_n(bytes, near, copy);
  if (settleHeaderObjectCount(copy, near, total)) return CountConflict::kNone;
  // With counts below 0x3F000000 only a prefix begun before the count can
  // take part, and a "?" in it starts the prefix: these cases exclude each
  // other, as byte 3 differs in each.
  const auto endsWith = [&](int32_t from) {
    return std::equal(kTagPrefix.begin(), kTagPrefix.begin() + (kHeaderCountOffset - from),
                      copy + from);
  };
  if (endsWith(1)) return CountConflict::kPrefixFromByte1;
  if (endsWith(2)) return CountConflict::kPrefixFromByte2;
  return CountConflict::kPrefixFromByte3;
}

}  // namespace qrv
