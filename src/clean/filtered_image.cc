#include "clean/filtered_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bytetext/byte_text.h"

namespace qrv {
namespace {

int32_t markRecords(char* textImage, int32_t imageLength, const uint8_t* flags, int32_t count,
                    const int32_t* offsets, const int32_t* lengths) {
  int32_t marked = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (flags[i] != 1) continue;
    const int64_t first = std::max<int64_t>(offsets[i], 0);
    const int64_t end = std::min<int64_t>(int64_t{offsets[i]} + lengths[i], imageLength);
    for (int64_t e = first; e < end; ++e) {
      if (textImageEntry(textImage, e) == kRemovalMarker) continue;
      std::memcpy(textImage + 3 * e, kRemovalMarker.data(), 3);
      ++marked;
    }
  }
  return marked;
}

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

char* buildTextImage(const uint8_t* bytes, char* textImage, int32_t length) {
  for (int32_t i = length - 1; i >= 1; --i) {
    const uint8_t b = bytes[i];
    std::memcpy(textImage + 3 * int64_t{i} - 1, kTextsAfterSpare[b].data(), 4);
  }
  if (length > 0) std::memcpy(textImage, byteTextView(static_cast<int8_t>(bytes[0])).data(), 3);
  return textImage;
}

int32_t markRemovedRecords(char* textImage, int32_t imageLength, const uint8_t* characterFlags,
                           const uint8_t* shipFlags, int32_t characterCount, int32_t shipCount,
                           const int32_t* characterOffsets, const int32_t* shipOffsets,
                           const int32_t* characterLengths, const int32_t* shipLengths) {
  return markRecords(textImage, imageLength, characterFlags, characterCount, characterOffsets,
                     characterLengths) +
         markRecords(textImage, imageLength, shipFlags, shipCount, shipOffsets, shipLengths);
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

}  // namespace qrv
