// XXH64, a 64-bit hash of a run of bytes: any change to the bytes changes it
// but for one chance in 2^64, whatever the change's shape, so that a file's
// bytes can be told to be the ones a run took. Written here, as the programs
// use nothing beyond the standard library and the platform; the tests check
// it against the library that defines it.
#pragma once

#include <cstdint>

namespace qrv {

// The bytes a hash takes at a time.
inline constexpr int32_t kHash64Stripe = 32;

// A hash taken a piece at a time, for bytes that are never in memory whole:
// the pieces may be of any length.
struct Hash64Run {
  uint64_t lanes[4] = {};
  int64_t length = 0;
  uint8_t pending[kHash64Stripe] = {};  // bytes of a stripe not yet whole
  int32_t pendingLength = 0;
};

Hash64Run startHash64();

void addToHash64(Hash64Run& run, const uint8_t* bytes, int64_t n);

// The hash of all the pieces one after another.
uint64_t hash64Of(const Hash64Run& run);

// The hash of n bytes at once.
uint64_t hash64(const uint8_t* bytes, int64_t n);

}  // namespace qrv
