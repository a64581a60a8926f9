#include "io/checksum.h"

#include <cstring>

namespace qrv {

uint64_t checksumBytes(const uint8_t* bytes, int64_t n) {
  // Four lanes of independent sums, so that the loop runs at the speed of
  // memory in vector code.
  constexpr int kLanes = 4;
  uint64_t sums[kLanes] = {};
  uint64_t weighted[kLanes] = {};
  int64_t at = 0;
  for (; at + kLanes * 8 <= n; at += kLanes * 8) {
    for (int lane = 0; lane < kLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + at + lane * 8, sizeof word);
      sums[lane] += word;
      weighted[lane] += sums[lane];
    }
  }
  uint64_t checksum = static_cast<uint64_t>(n);
  for (int lane = 0; lane < kLanes; ++lane) {
    checksum = checksum * 0x100000001B3u + sums[lane];
    checksum = checksum * 0x100000001B3u + weighted[lane];
  }
  for (; at < n; ++at) checksum = checksum * 0x100000001B3u + bytes[at];
  return checksum;
}

}  // namespace qrv
