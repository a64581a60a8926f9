#include "scan/records.h"

#include "scan/type_tag.h"

namespace qrv {
namespace {

// True when [first, first + size) lies inside [0, imageLength).
bool spanInside(int64_t first, int64_t size, int32_t imageLength) {
  return first >= 0 && size >= 0 && first + size <= imageLength;
}

}  // namespace

void findRecordOffsets(const uint8_t* bytes, int32_t length, RecordTable& characters,
                       RecordTable& ships) {
  // Both tags begin with the prefix: each place that holds it is tested
  // against the rest of either tag that fits in the image.
  const auto prefixLength = static_cast<int32_t>(kTagPrefix.size());
  const auto holdsRest = [&](int32_t p, std::string_view tag) {
    return int64_t{p} + static_cast<int64_t>(tag.size()) <= length &&
           windowHoldsTag(bytes + p + prefixLength, tag.substr(kTagPrefix.size()));
  };
  int32_t c = 0;
  int32_t s = 0;
  forEachTag(bytes, length, kTagPrefix, [&](int32_t p) {
    if (holdsRest(p, kCharacterLayout.tag)) {
      if (c < characters.count) characters.offsets[c++] = p - kTagOffsetInRecord;
    } else if (holdsRest(p, kShipLayout.tag)) {
      if (s < ships.count) ships.offsets[s++] = p - kTagOffsetInRecord;
    }
  });
  // Fewer than counted only when the image changed after its census (another
  // program wrote the file): such rows start before the image, which makes
  // them damaged records that are kept, never garbage.
  for (; c < characters.count; ++c) characters.offsets[c] = -1;
  for (; s < ships.count; ++s) ships.offsets[s] = -1;
}

void readRecordLengths(const uint8_t* bytes, int32_t imageLength, const RecordLayout& layout,
                       RecordTable& table) {
  const auto tagEnd = static_cast<int32_t>(kTagOffsetInRecord + layout.tag.size());
  for (int32_t i = 0; i < table.count; ++i) {
    if (i + kRowsAhead < table.count) {
      prefetchRecordByte(bytes, imageLength, table.offsets[i + kRowsAhead], 0);
    }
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
