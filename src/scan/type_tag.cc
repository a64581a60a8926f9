#include "scan/type_tag.h"

#include <algorithm>

namespace qrv {

int32_t countTypeTag(const uint8_t* bytes, int32_t length, std::string_view tag) {
  int32_t count = 0;
  forEachTag(bytes, length, tag, [&count](int32_t) { ++count; });
  return count;
}

void countTypeTags(const uint8_t* bytes, int32_t length, const std::string_view* tags,
                   int32_t tagCount, int32_t* counts) {
  for (int32_t t = 0; t < tagCount; ++t) counts[t] = 0;
  // Every window a tag can match starts with the prefix they share; the rest
  // of each tag that fits before the end of the image is tested there. The
  // prefix is tested once, not once per tag: a file of "?" bytes must not
  // cost six times a file of records.
  const int32_t prefixLength = static_cast<int32_t>(kTagPrefix.size());
  forEachTag(bytes, length, kTagPrefix, [&](int32_t p) {
    for (int32_t t = 0; t < tagCount; ++t) {
      if (int64_t{p} + static_cast<int64_t>(tags[t].size()) <= length &&
          windowHoldsTag(bytes + p + prefixLength, tags[t].substr(kTagPrefix.size()))) {
        ++counts[t];
      }
    }
  });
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
