/*
 * Hashes bytes that arrive in pieces of any length. A run starts with fixed lanes, each piece is
 * cut into 32-byte stripes that are mixed into them, and what does not fill a stripe waits in the
 * run for the next piece. Between calls fewer than 32 bytes wait there. Taking the result only
 * reads the run, so more pieces may follow.
 */
#include "io/hash64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qrv {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5u;

// The hash reads its words least significant byte first on every machine.
uint64_t word64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = 0;
    // From the last byte down, so that p[0] ends in the lowest eight bits.
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
  }
  return v;
}

uint64_t word32(const uint8_t* p) {
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
}

uint64_t round(uint64_t lane, uint64_t word) {
  return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}

uint64_t mergeLane(uint64_t hash, uint64_t lane) {
  return (hash ^ round(0, lane)) * kPrime1 + kPrime4;
}

// Whole stripes only; returns the bytes taken.
int64_t addStripes(uint64_t (&lanes)[4], const uint8_t* bytes, int64_t n) {
  // Four independent lanes in locals, so that the loop keeps them in
  // registers and runs at the speed of memory.
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  int64_t at = 0;
  for (; at + kHash64Stripe <= n; at += kHash64Stripe) {
    a = round(a, word64(bytes + at));
    b = round(b, word64(bytes + at + 8));
    c = round(c, word64(bytes + at + 16));
    d = round(d, word64(bytes + at + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  return at;
}

}  // namespace

Hash64Run startHash64() {
  Hash64Run run;
  // Seed 0.
  run.lanes[0] = kPrime1 + kPrime2;
  run.lanes[1] = kPrime2;
  run.lanes[2] = 0;
  // Unsigned, so this wraps modulo 2^64.
  run.lanes[3] = 0 - kPrime1;
  return run;
}

void addToHash64(Hash64Run& run, const uint8_t* bytes, int64_t n) {
  run.length += n;
  int64_t at = 0;
  if (run.pendingLength > 0) {
    // With 20 bytes waiting and n = 50, fill is 12: that stripe goes in first, then one of the 38
    // bytes left, and 6 wait.
    const auto fill = static_cast<int32_t>(std::min<int64_t>(n, kHash64Stripe - run.pendingLength));
    std::memcpy(run.pending + run.pendingLength, bytes, static_cast<size_t>(fill));
    run.pendingLength += fill;
    at = fill;
    // The piece is used up here; going on would set pendingLength to 0 and lose the waiting bytes.
    if (run.pendingLength < kHash64Stripe) return;
    addStripes(run.lanes, run.pending, kHash64Stripe);
    run.pendingLength = 0;
  }
  at += addStripes(run.lanes, bytes + at, n - at);
  run.pendingLength = static_cast<int32_t>(n - at);
  // Fits: addStripes stops only with less than a stripe left.
  std::memcpy(run.pending, bytes + at, static_cast<size_t>(run.pendingLength));
}

uint64_t hash64Of(const Hash64Run& run) {
  uint64_t hash;
  // Asks the total length: below 32 no stripe has reached the lanes.
  if (run.length >= kHash64Stripe) {
    const uint64_t* v = run.lanes;
    hash = std::rotl(v[0], 1) + std::rotl(v[1], 7) + std::rotl(v[2], 12) + std::rotl(v[3], 18);
    for (const uint64_t lane : run.lanes) hash = mergeLane(hash, lane);
  } else {
    hash = kPrime5;
  }
  hash += static_cast<uint64_t>(run.length);
  const uint8_t* p = run.pending;
  int32_t left = run.pendingLength;
  // A tail of 15 bytes goes in as one word of 8, one of 4 and three single bytes.
  for (; left >= 8; left -= 8, p += 8) {
    hash = std::rotl(hash ^ round(0, word64(p)), 27) * kPrime1 + kPrime4;
  }
  if (left >= 4) {
    hash = std::rotl(hash ^ word32(p) * kPrime1, 23) * kPrime2 + kPrime3;
    left -= 4;
    p += 4;
  }
  for (; left > 0; --left, ++p) hash = std::rotl(hash ^ *p * kPrime5, 11) * kPrime1;
  // The shifts carry high bits down, which multiplying alone never does.
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

uint64_t hash64(const uint8_t* bytes, int64_t n) {
  Hash64Run run = startHash64();
  addToHash64(run, bytes, n);
  return hash64Of(run);
}

}  // namespace qrv
