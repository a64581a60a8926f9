#include "scan/records.h"

#include <string_view>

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
  return findOffsets(bytes, length, kCharacterLayout.tag, offsets, capacity);
}

int32_t* findShipOffsets(const uint8_t* bytes, int32_t length, int32_t* offsets, int32_t capacity) {
  return findOffsets(bytes, length, kShipLayout.tag, offsets, capacity);
}

int32_t* readRecordLengths(const uint8_t* bytes, int32_t imageLength, int32_t count,
                           const int32_t* offsets, const RecordLayout& layout, int32_t* lengths) {
  const auto tagEnd = static_cast<int32_t>(kTagOffsetInRecord + layout.tag.size());
  for (int32_t i = 0; i < count; ++i) {
    const int64_t r = offsets[i];
    // The key ends past the length field, so this also covers the field.
    if (r < kHeaderLength ||
        !spanInside(r, int64_t{layout.keyStart} + kOwnerKeyBytes, imageLength)) {
      lengths[i] = kDamagedLength;
      continue;
    }
    const uint32_t field = uint32_t{bytes[r]} | uint32_t{bytes[r + 1]} << 8 |
                           uint32_t{bytes[r + 2]} << 16 | uint32_t{bytes[r + 3]} << 24;
    const auto length = static_cast<int32_t>(field + static_cast<uint32_t>(kLengthFieldExtra));
    const bool whole = length >= tagEnd && spanInside(r, length, imageLength);
    lengths[i] = whole ? length : kDamagedLength;
  }
  return lengths;
}

}  // namespace qrv
