#include "scan/owner_key.h"

#include <algorithm>

#include "bytetext/byte_text.h"

namespace qrv {
namespace {

OwnerKey* makeKeys(const uint8_t* bytes, int32_t imageLength, int32_t count, const int32_t* offsets,
                   int32_t keyStart, OwnerKey* keys) {
  for (int32_t i = 0; i < count; ++i) {
    const int64_t s = int64_t{offsets[i]} + keyStart;
    OwnerKey& key = keys[i];
    if (s < 0 || s + kOwnerKeyBytes > imageLength) {
      key.fill('\0');
      continue;
    }
    for (int32_t k = 0; k < kOwnerKeyBytes; ++k) {
      const std::string_view text = byteTextView(static_cast<int8_t>(bytes[s + k]));
      std::copy(text.begin(), text.end(), key.begin() + k * kByteTextLength);
    }
  }
  return keys;
}

}  // namespace

OwnerKey* makeCharacterKeys(const uint8_t* bytes, int32_t imageLength, int32_t count,
                            const int32_t* offsets, OwnerKey* keys) {
  return makeKeys(bytes, imageLength, count, offsets, kCharacterLayout.keyStart, keys);
}

OwnerKey* makeShipKeys(const uint8_t* bytes, int32_t imageLength, int32_t count,
                       const int32_t* offsets, OwnerKey* keys) {
  return makeKeys(bytes, imageLength, count, offsets, kShipLayout.keyStart, keys);
}

}  // namespace qrv
