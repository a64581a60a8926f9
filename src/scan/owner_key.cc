/*
 * Turns six bytes of each record into its key text, with one loop serving both tables and only the
 * key's place differing. The offsets column must be filled first.
 */
#include "scan/owner_key.h"

#include <algorithm>

#include "bytetext/byte_text.h"
#include "scan/record_table.h"

namespace qrv {
namespace {

void makeKeys(const uint8_t* bytes, int32_t imageLength, int32_t keyStart, RecordTable& table) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (i + kRowsAhead < table.count) {
      prefetchRecordByte(bytes, imageLength, table.offsets[i + kRowsAhead], keyStart);
    }
    // Added in 64 bits because an offset may be negative or so large that the sum would overflow
    // 32 bits.
    const int64_t s = int64_t{table.offsets[i]} + keyStart;
    OwnerKey& key = table.keys[i];
    if (s < 0 || s + kOwnerKeyBytes > imageLength) {
      key.fill('\0');
      continue;
    }
    for (int32_t k = 0; k < kOwnerKeyBytes; ++k) {
      // The signed cast decides the text's sign: 0x7F gives "+7F", 0x80 gives "-80".
      const std::string_view text = byteTextView(static_cast<int8_t>(bytes[s + k]));
      std::copy(text.begin(), text.end(), key.begin() + k * kByteTextLength);
    }
  }
}

}  // namespace

void makeCharacterKeys(const uint8_t* bytes, int32_t imageLength, RecordTable& characters) {
  makeKeys(bytes, imageLength, kCharacterLayout.keyStart, characters);
}

void makeShipKeys(const uint8_t* bytes, int32_t imageLength, RecordTable& ships) {
  makeKeys(bytes, imageLength, kShipLayout.keyStart, ships);
}

}  // namespace qrv
