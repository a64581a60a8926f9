#include "scan/type_tag.h"

#include <algorithm>

namespace qrv {

uint64_t tagPrefixMask(const uint8_t* block, int32_t count) {
  static_assert(kTagPrefix.size() == 4 && kTagScanBlock == 64);
  constexpr auto c0 = static_cast<uint8_t>(kTagPrefix[0]);
  constexpr auto c1 = static_cast<uint8_t>(kTagPrefix[1]);
  constexpr auto c2 = static_cast<uint8_t>(kTagPrefix[2]);
  constexpr auto c3 = static_cast<uint8_t>(kTagPrefix[3]);
  uint8_t holds[kTagScanBlock] = {};
  uint8_t any = 0;
  for (int32_t i = 0; i < count; ++i) {
    holds[i] = static_cast<uint8_t>((block[i] == c0) & (block[i + 1] == c1) & (block[i + 2] == c2) &
                                    (block[i + 3] == c3));
    any |= holds[i];
  }
  if (any == 0) return 0;
  // Eight flags of 0 or 1 at a time: the multiplication gathers the low bit
  // of each of the eight bytes into the top byte, first byte lowest.
  uint64_t mask = 0;
  for (int32_t g = 0; g < kTagScanBlock / 8; ++g) {
    uint64_t flags = 0;
    for (int32_t k = 0; k < 8; ++k) flags |= uint64_t{holds[8 * g + k]} << (8 * k);
    mask |= (flags * 0x0102040810204080u) >> 56 << (8 * g);
  }
  return mask;
}

int32_t countTypeTag(const uint8_t* bytes, int32_t length, std::string_view tag) {
  int32_t count = 0;
  forEachTag(bytes, length, tag, [&count](int32_t) { ++count; });
  return count;
}

int32_t countTypeTags(const uint8_t* bytes, int32_t length, const std::string_view* tags,
                      int32_t tagCount, int32_t* counts) {
  for (int32_t t = 0; t < tagCount; ++t) counts[t] = 0;
  int32_t objects = 0;
  // Every window a tag can match starts with the prefix they share; the rest
  // of each tag that fits before the end of the image is tested there. The
  // prefix is tested once, not once per tag.
  const int32_t prefixLength = static_cast<int32_t>(kTagPrefix.size());
  forEachTag(bytes, length, kTagPrefix, [&](int32_t p) {
    ++objects;
    for (int32_t t = 0; t < tagCount; ++t) {
      if (int64_t{p} + static_cast<int64_t>(tags[t].size()) <= length &&
          windowHoldsTag(bytes + p + prefixLength, tags[t].substr(kTagPrefix.size()))) {
        ++counts[t];
      }
    }
  });
  return objects;
}

int32_t countObjects(const uint8_t* bytes, int32_t length) {
  return countTypeTag(bytes, length, kTagPrefix);
}

int32_t countObjectsInWindow(const uint8_t* window, int32_t n, TagPrefixCarry& carry) {
  constexpr auto kCarried = static_cast<int32_t>(sizeof carry.bytes);
  static_assert(static_cast<size_t>(kCarried) == kTagPrefix.size() - 1);
  // The carry and the window's first bytes: every prefix begun in the carry
  // ends here or not at all yet.
  uint8_t seam[2 * kCarried];
  std::copy_n(carry.bytes, carry.length, seam);
  const int32_t head = std::min(n, kCarried);
  std::copy_n(window, head, seam + carry.length);
  const int32_t seamLength = carry.length + head;
  int32_t count = countObjects(window, n);
  for (int32_t p = 0; p < carry.length && p + kCarried < seamLength; ++p) {
    if (windowHoldsTag(seam + p, kTagPrefix)) ++count;
  }
  // A prefix not yet whole lies in the last bytes seen.
  if (n >= kCarried) {
    std::copy_n(window + n - kCarried, kCarried, carry.bytes);
    carry.length = kCarried;
  } else {
    const int32_t keep = std::min(seamLength, kCarried);
    std::copy_n(seam + seamLength - keep, keep, carry.bytes);
    carry.length = keep;
  }
  return count;
}

}  // namespace qrv
