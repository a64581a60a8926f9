// A checksum of a run of bytes, to tell whether they are still what they
// were: two sums over 64-bit words, the second weighing each word by its
// place, so that a changed, moved or swapped stretch changes it. It does not
// resist bytes chosen on purpose to defeat it; a file rewritten by another
// program is no such attack.
#pragma once

#include <cstdint>

namespace qrv {

uint64_t checksumBytes(const uint8_t* bytes, int64_t n);

// The same checksum taken a piece at a time, for bytes that are never in
// memory whole: every piece but the last a whole number of blocks.
inline constexpr int64_t kChecksumBlock = 32;

struct ChecksumRun {
  uint64_t sums[4] = {};
  uint64_t weighted[4] = {};
  int64_t length = 0;
  uint8_t tail[kChecksumBlock] = {};  // the last piece's bytes past its last whole block
  int32_t tailLength = 0;
};

// REQUIRES: every earlier piece of the run was a whole number of blocks.
void addToChecksum(ChecksumRun& run, const uint8_t* bytes, int64_t n);

// checksumBytes of all the pieces one after another.
uint64_t checksumOf(const ChecksumRun& run);

}  // namespace qrv
