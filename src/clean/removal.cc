#include "clean/removal.h"

#include <algorithm>

#include "scan/records.h"

namespace qrv {

uint8_t* flagShortCharacters(const int32_t* lengths, int32_t count, uint8_t* flags) {
  for (int32_t i = 0; i < count; ++i) {
    const bool inside = lengths[i] >= 0;
    flags[i] = inside && lengths[i] < kShortCharacterLength ? 1 : 0;
  }
  return flags;
}

uint8_t* flagUnownedShips(const uint8_t* characterFlags, int32_t characterCount, int32_t shipCount,
                          const OwnerKey* shipKeys, const OwnerKey* characterKeys,
                          const int32_t* shipLengths, OwnerKey* keptKeys, uint8_t* shipFlags) {
  int32_t kept = 0;
  for (int32_t i = 0; i < characterCount; ++i) {
    if (characterFlags[i] == 0 && ownerKeyInsideImage(characterKeys[i])) {
      keptKeys[kept++] = characterKeys[i];
    }
  }
  // Sorted texts, searched by halves: no set of keys, however chosen, makes
  // this cost more than n log n, as a hash table's collisions could.
  const auto byText = [](const OwnerKey& a, const OwnerKey& b) {
    return ownerKeyText(a) < ownerKeyText(b);
  };
  std::sort(keptKeys, keptKeys + kept, byText);
  for (int32_t j = 0; j < shipCount; ++j) {
    const bool owned = ownerKeyInsideImage(shipKeys[j]) &&
                       std::binary_search(keptKeys, keptKeys + kept, shipKeys[j], byText);
    const bool inside = shipLengths[j] >= 0;
    shipFlags[j] = inside && !owned ? 1 : 0;
  }
  return shipFlags;
}

int64_t sumRemovedBytes(const uint8_t* shipFlags, const uint8_t* characterFlags,
                        int32_t characterCount, int32_t shipCount, const int32_t* characterLengths,
                        const int32_t* shipLengths) {
  int64_t total = 0;
  for (int32_t i = 0; i < characterCount; ++i) {
    if (characterFlags[i] == 1) total += characterLengths[i];
  }
  for (int32_t j = 0; j < shipCount; ++j) {
    if (shipFlags[j] == 1) total += shipLengths[j];
  }
  return total;
}

}  // namespace qrv
