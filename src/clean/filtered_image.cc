#include "clean/filtered_image.h"

#include <algorithm>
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
      char* entry = textImage + 3 * e;
      if (std::string_view(entry, 3) == kRemovalMarker) continue;
      std::memcpy(entry, kRemovalMarker.data(), 3);
      ++marked;
    }
  }
  return marked;
}

}  // namespace

char* buildTextImage(const uint8_t* bytes, char* textImage, int32_t length) {
  for (int64_t i = 0; i < length; ++i) {
    std::memcpy(textImage + 3 * i, byteTextView(static_cast<int8_t>(bytes[i])).data(), 3);
  }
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
  for (int64_t i = 0; i < imageLength && k < capacity; ++i) {
    const std::string_view entry = textImageEntry(textImage, i);
    if (entry == kRemovalMarker) continue;
    buffer[k++] = static_cast<uint8_t>(textToByte(entry));
  }
  return k;
}

}  // namespace qrv
