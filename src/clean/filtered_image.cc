#include "clean/filtered_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bytetext/byte_text.h"

namespace qrv {
namespace {

// The byte texts behind one spare character, so that one four-character
// store writes an entry; the spare lands on the last character of the entry
// before, which is made next.
constexpr auto kTextsAfterSpare = [] {
  std::array<std::array<char, 4>, 256> texts{};
  for (int v = 0; v < 256; ++v)
    texts[v] = {'\0', kByteTexts[v][0], kByteTexts[v][1], kByteTexts[v][2]};
  return texts;
}();

}  // namespace

void buildTextImage(const uint8_t* bytes, char* textImage, int32_t length) {
  for (int32_t i = length - 1; i >= 1; --i) {
    const uint8_t b = bytes[i];
    std::memcpy(textImage + 3 * int64_t{i} - 1, kTextsAfterSpare[b].data(), 4);
  }
  if (length > 0) std::memcpy(textImage, byteTextView(static_cast<int8_t>(bytes[0])).data(), 3);
}

void markRemovedRecords(char* textImage, int32_t windowStart, int32_t windowLength,
                        const ByteRange* ranges, int32_t rangeCount) {
  const int64_t windowEnd = int64_t{windowStart} + windowLength;
  // The first range that ends inside or after the window.
  const ByteRange* range =
      std::upper_bound(ranges, ranges + rangeCount, windowStart,
                       [](int32_t position, const ByteRange& r) { return position < r.end; });
  for (; range != ranges + rangeCount && range->start < windowEnd; ++range) {
    const int64_t first = std::max(range->start, windowStart);
    const int64_t end = std::min<int64_t>(range->end, windowEnd);
    for (int64_t e = first; e < end; ++e) {
      std::memcpy(textImage + 3 * (e - windowStart), kRemovalMarker.data(), 3);
    }
  }
}

int32_t assembleFilteredImage(const char* textImage, int32_t imageLength, uint8_t* buffer,
                              int32_t capacity) {
  int32_t k = 0;
  for (int32_t i = 0; i < imageLength && k < capacity; ++i) {
    const std::string_view entry = textImageEntry(textImage, i);
    if (entry == kRemovalMarker) continue;
    buffer[k++] = static_cast<uint8_t>(textToByte(entry));
  }
  return k;
}

int32_t filterImageInPlace(uint8_t* bytes, int32_t length, const ByteRange* ranges,
                           int32_t rangeCount, char* textWindow, int32_t windowLength) {
  int32_t kept = 0;
  int32_t start = 0;
  while (start < length && windowLength > 0) {
    const int32_t n = std::min(windowLength, length - start);
    buildTextImage(bytes + start, textWindow, n);
    markRemovedRecords(textWindow, start, n, ranges, rangeCount);
    // Every byte written lies before the next window's input: kept <= start.
    kept += assembleFilteredImage(textWindow, n, bytes + kept, n);
    start += n;
  }
  return kept;
}

}  // namespace qrv
