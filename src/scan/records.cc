#include "scan/records.h"

#include "scan/type_tag.h"

namespace qrv {
namespace {

void findOffsets(const uint8_t* bytes, int32_t length, std::string_view tag, RecordTable& table) {
  int32_t n = 0;
  forEachTag(bytes, length, tag, [&](int32_t p) {
    if (n < table.count) table.offsets[n++] = p - kTagOffsetInRecord;
  });
}

// True when [first, first + size) lies inside [0, imageLength).
bool spanInside(int64_t first, int64_t size, int32_t imageLength) {
  return first >= 0 && size >= 0 && first + size <= imageLength;
}

}  // namespace

void findCharacterOffsets(const uint8_t* bytes, int32_t length, RecordTable& characters) {
  findOffsets(bytes, length, kCharacterLayout.tag, characters);
}

void findShipOffsets(const uint8_t* bytes, int32_t length, RecordTable& ships) {
  findOffsets(bytes, length, kShipLayout.tag, ships);
}

void readRecordLengths(const uint8_t* bytes, int32_t imageLength, const RecordLayout& layout,
                       RecordTable& table) {
  const auto tagEnd = static_cast<int32_t>(kTagOffsetInRecord + layout.tag.size());
  for (int32_t i = 0; i < table.count; ++i) {
    const int64_t r = table.offsets[i];
    // The key ends past the length field, so this also covers the field.
    if (r < kHeaderLength ||
        !spanInside(r, int64_t{layout.keyStart} + kOwnerKeyBytes, imageLength)) {
      table.lengths[i] = kDamagedLength;
      continue;
    }
    const uint32_t field = readLittleEndian32(bytes + r);
    const auto length = static_cast<int32_t>(field + static_cast<uint32_t>(kLengthFieldExtra));
    const bool whole = length >= tagEnd && spanInside(r, length, imageLength);
    table.lengths[i] = whole ? length : kDamagedLength;
  }
}

}  // namespace qrv
