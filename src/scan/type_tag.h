// Type tags: "?AV", a class name beginning with "t", and "@@". The cleaner
// finds objects by their tags alone and never parses a record to reach the
// next one. Every occurrence of the prefix "?AVt" is one object.
//
// The scanners only look at bytes [0, length-1] of the image they are given.
#pragma once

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
// byte by byte on their texts and given up at the first mismatch.
// REQUIRES: the whole window lies inside the image.
inline bool windowHoldsTag(const uint8_t* window, std::string_view tag) {
  for (size_t k = 0; k < tag.size(); ++k) {
    if (byteTextView(static_cast<int8_t>(window[k])) != byteTextView(static_cast<int8_t>(tag[k]))) {
      return false;
    }
  }
  return true;
}

// Calls found(p) for every start position p, in increasing order, at which
// the whole tag lies in the image. Every position is tested; a match skips
// nothing. A window whose first byte differs from the tag's fails on its
// first text, so the scan jumps straight to the candidates with memchr; a
// candidate's first byte is then known to match, and the test goes on from
// its second.
template <typename Found>
void forEachTag(const uint8_t* bytes, int32_t length, std::string_view tag, Found&& found) {
  const int64_t tagLength = static_cast<int64_t>(tag.size());
  if (tagLength == 0 || length < tagLength) return;
  const int32_t lastStart = static_cast<int32_t>(length - tagLength);
  const uint8_t first = static_cast<uint8_t>(tag[0]);
  const std::string_view rest = tag.substr(1);
  int32_t p = 0;
  while (p <= lastStart) {
    // A run of candidates (a file of "?" bytes) costs no call per byte.
    if (bytes[p] != first) {
      const void* hit = std::memchr(bytes + p, first, static_cast<size_t>(lastStart - p) + 1);
      if (hit == nullptr) return;
      p = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - bytes);
    }
    if (windowHoldsTag(bytes + p + 1, rest)) found(p);
    ++p;
  }
}

// The number of occurrences of `tag` in the image, 0 or more.
int32_t countTypeTag(const uint8_t* bytes, int32_t length, std::string_view tag);

// countTypeTag for several tags at once: counts[t] = countTypeTag(bytes,
// length, tags[t]), in one pass over the image.
// REQUIRES: every tag begins with the tag prefix "?AVt".
void countTypeTags(const uint8_t* bytes, int32_t length, const std::string_view* tags,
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
