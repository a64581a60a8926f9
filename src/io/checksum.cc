/*
 * Reads a run in 32-byte blocks, keeping its state in the ChecksumRun between calls, and mixes
 * that state into one number only at the end. checksumBytes takes the same path with a single
 * piece.
 */
#include "io/checksum.h"

#include <cstring>

namespace qrv {
namespace {

constexpr int kLanes = 4;
static_assert(kLanes * 8 == kChecksumBlock);

}  // namespace

void addToChecksum(ChecksumRun& run, const uint8_t* bytes, int64_t n) {
  // Four lanes of independent sums, so that the loop runs at the speed of
  // memory in vector code.
  uint64_t sums[kLanes];
  uint64_t weighted[kLanes];
  std::memcpy(sums, run.sums, sizeof sums);
  std::memcpy(weighted, run.weighted, sizeof weighted);
  int64_t at = 0;
  for (; at + kChecksumBlock <= n; at += kChecksumBlock) {
    for (int lane = 0; lane < kLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + at + lane * 8, sizeof word);
      sums[lane] += word;
      // Adding the running sum each time weighs earlier words more: words a, b, c in one lane give
      // 3a + 2b + c.
      weighted[lane] += sums[lane];
    }
  }
  std::memcpy(run.sums, sums, sizeof sums);
  std::memcpy(run.weighted, weighted, sizeof weighted);
  // The tail is overwritten, not joined to the next piece: 70 bytes leave 6 here.
  run.tailLength = static_cast<int32_t>(n - at);
  std::memcpy(run.tail, bytes + at, static_cast<size_t>(run.tailLength));
  run.length += n;
}

uint64_t checksumOf(const ChecksumRun& run) {
  // Starting from the length tells 32 zero bytes from 64, whose sums are all 0.
  uint64_t checksum = static_cast<uint64_t>(run.length);
  for (int lane = 0; lane < kLanes; ++lane) {
    checksum = checksum * 0x100000001B3u + run.sums[lane];
    checksum = checksum * 0x100000001B3u + run.weighted[lane];
  }
  for (int32_t k = 0; k < run.tailLength; ++k) checksum = checksum * 0x100000001B3u + run.tail[k];
  return checksum;
}

uint64_t checksumBytes(const uint8_t* bytes, int64_t n) {
  ChecksumRun run;
  addToChecksum(run, bytes, n);
  return checksumOf(run);
}

}  // namespace qrv
