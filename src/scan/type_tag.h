// Type tags: "?AV", a class name beginning with "t", and "@@". The cleaner
// finds objects by their tags alone and never parses a record to reach the
// next one. Every occurrence of the prefix "?AVt" is one object.
//
// The scanners only look at bytes [0, length-1] of the image they are given.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytetext/byte_text.h"

namespace qrv {

inline constexpr std::string_view kTagPrefix = "?AVt";
inline constexpr std::string_view kMetaMapHexTag = "?AVtMetaMapHex@@";
inline constexpr std::string_view kNewsStoryTag = "?AVtNewsStory@@";
inline constexpr std::string_view kServCharacterTag = "?AVtServCharacter@@";
inline constexpr std::string_view kShipTag = "?AVtShip@@";
inline constexpr std::string_view kPreparedMissionsTag = "?AVtPreparedMissions@@";
inline constexpr std::string_view kAuctionItemTag = "?AVtAuctionItem@@";

// True when the window of tag.size() bytes at `window` holds the tag, tested
// byte by byte on their texts (as whole text cells) and given up at the
// first mismatch.
// REQUIRES: the whole window lies inside the image.
inline bool windowHoldsTag(const uint8_t* window, std::string_view tag) {
  for (size_t k = 0; k < tag.size(); ++k) {
    if (byteTextCell(window[k]) != byteTextCell(static_cast<uint8_t>(tag[k]))) return false;
  }
  return true;
}

// Start positions per block of a tag scan: one bit each in a 64-bit mask.
inline constexpr int32_t kTagScanBlock = 64;

// Bit i set, for i < count <= kTagScanBlock, when the window at block + i
// begins with the tag prefix: a filter on raw bytes, in a loop without
// branches that the compiler makes vector code and that costs the same
// whatever the bytes.
// REQUIRES: block[0 .. count + 2] lie inside the image.
uint64_t tagPrefixMask(const uint8_t* block, int32_t count);

// Calls found(p) for every start position p, in increasing order, at which
// the whole tag lies in the image; only windows that begin with the prefix
// are tested on their texts. Each byte is looked at a bounded number of
// times, whatever the image. The scan jumps to the next "?" with memchr.
// "?" occurs in a tag only at its first byte, so a window that holds the
// prefix lets the scan go on 4 bytes later; a "?" without the rest of the
// prefix (runs of "?", "?A", "?AV") has the 64 start positions from there on
// filtered in one block, instead of a jump and a test of its own each.
// REQUIRES: the tag begins with the tag prefix.
template <typename Found>
void forEachTag(const uint8_t* bytes, int32_t length, std::string_view tag, Found&& found) {
  const int64_t tagLength = static_cast<int64_t>(tag.size());
  const auto prefixLength = static_cast<int32_t>(kTagPrefix.size());
  if (length < tagLength) return;
  const auto lastStart = static_cast<int32_t>(length - tagLength);
  const auto first = static_cast<uint8_t>(kTagPrefix[0]);
  int32_t p = 0;
  while (p <= lastStart) {
    if (bytes[p] != first) {
      const void* hit = std::memchr(bytes + p, first, static_cast<size_t>(lastStart - p) + 1);
      if (hit == nullptr) return;
      p = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - bytes);
    }
    // Windows end by the last byte of the image: tagLength >= prefixLength.
    if (std::memcmp(bytes + p, kTagPrefix.data(), kTagPrefix.size()) == 0) {
      if (windowHoldsTag(bytes + p, tag)) found(p);
      p += prefixLength;
      continue;
    }
    const int32_t count = std::min(kTagScanBlock, lastStart - p + 1);
    for (uint64_t mask = tagPrefixMask(bytes + p, count); mask != 0; mask &= mask - 1) {
      const int32_t start = p + std::countr_zero(mask);
      if (windowHoldsTag(bytes + start, tag)) found(start);
    }
    p += count;
  }
}

// The number of occurrences of `tag` in the image, 0 or more.
int32_t countTypeTag(const uint8_t* bytes, int32_t length, std::string_view tag);

// countTypeTag for several tags at once: counts[t] = countTypeTag(bytes,
// length, tags[t]), in one pass over the image that also counts the objects:
// returns countObjects(bytes, length).
// REQUIRES: every tag begins with the tag prefix "?AVt".
int32_t countTypeTags(const uint8_t* bytes, int32_t length, const std::string_view* tags,
                      int32_t tagCount, int32_t* counts);

// The number of objects in an image: the occurrences of the tag prefix.
int32_t countObjects(const uint8_t* bytes, int32_t length);

// What countObjectsInWindow keeps between windows: the last bytes seen, in
// which a tag prefix split by a window edge begins.
struct TagPrefixCarry {
  uint8_t bytes[3] = {};
  int32_t length = 0;
};

// For an image that arrives a window at a time: the tag prefixes that end in
// this window, those begun in an earlier one included, so that the sum over
// all windows is countObjects of the whole. Start with an empty carry.
int32_t countObjectsInWindow(const uint8_t* window, int32_t n, TagPrefixCarry& carry);

}  // namespace qrv
