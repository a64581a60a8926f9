// Owner keys: the 18-character text of six consecutive record bytes, their
// byte texts joined lowest position first. A ship belongs to a character
// when their keys are equal texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scan/record_layout.h"

namespace qrv {

inline constexpr int32_t kOwnerKeyLength = 18;

// An 18-character key text. A key whose bytes do not all lie inside the
// image is all NUL characters (no key text starts with one): it matches
// no other key, the same kind included.
using OwnerKey = std::array<char, kOwnerKeyLength>;

inline std::string_view ownerKeyText(const OwnerKey& key) {
  return std::string_view(key.data(), key.size());
}

inline bool ownerKeyInsideImage(const OwnerKey& key) { return key[0] != '\0'; }

struct RecordTable;

// Fills the key column: entry i is the key of record i, its bytes at offset +
// 38 for a character, + 42 for a ship.
void makeCharacterKeys(const uint8_t* bytes, int32_t imageLength, RecordTable& characters);
void makeShipKeys(const uint8_t* bytes, int32_t imageLength, RecordTable& ships);

}  // namespace qrv
