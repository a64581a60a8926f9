#include "scan/records.h"

#include <string_view>

#include "scan/owner_key.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

int32_t* findOffsets(const uint8_t* bytes, int32_t length, std::string_view tag, int32_t* offsets,
                     int32_t capacity) {
  int32_t n = 0;
  forEachTag(bytes, length, tag, [&](int32_t p) {
    if (n < capacity) offsets[n++] = p - kTagOffsetInRecord;
  });
  return offsets;
}

// True when [first, first + size) lies inside [0, imageLength).
bool spanInside(int64_t first, int64_t size, int32_t imageLength) {
  return first >= 0 && size >= 0 && first + size <= imageLength;
}

}  // namespace

int32_t* findCharacterOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets,
                              int32_t capacity) {
  return findOffsets(bytes, length, kServCharacterTag, offsets, capacity);
}

int32_t* findShipOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets, int32_t capacity) {
  return findOffsets(bytes, length, kShipTag, offsets, capacity);
}

int32_t* readRecordLengths(const uint8_t* bytes, int32_t imageLength, int32_t count,
                           const int32_t* offsets, int32_t keyStart, int32_t* lengths) {
  for (int32_t i = 0; i < count; ++i) {
    const int64_t r = offsets[i];
    if (!spanInside(r, int64_t{keyStart} + kOwnerKeyBytes, imageLength)) {
      lengths[i] = kLengthOutsideImage;
      continue;
    }
    const uint32_t field = uint32_t{bytes[r]} | uint32_t{bytes[r + 1]} << 8 |
                           uint32_t{bytes[r + 2]} << 16 | uint32_t{bytes[r + 3]} << 24;
    const auto length = static_cast<int32_t>(field + static_cast<uint32_t>(kLengthFieldExtra));
    lengths[i] = spanInside(r, length, imageLength) ? length : kLengthOutsideImage;
  }
  return lengths;
}

}  // namespace qrv
