#include "clean/removal.h"

#include <algorithm>

namespace qrv {

void flagShortCharacters(RecordTable& characters) {
  for (int32_t i = 0; i < characters.count; ++i) {
    const int32_t length = characters.lengths[i];
    characters.removed[i] = length >= 0 && length < kShortCharacterLength ? 1 : 0;
  }
}

void flagUnownedShips(const RecordTable& characters, RecordTable& ships, OwnerKey* keptKeys) {
  int32_t kept = 0;
  for (int32_t i = 0; i < characters.count; ++i) {
    if (characters.removed[i] == 0 && ownerKeyInsideImage(characters.keys[i])) {
      keptKeys[kept++] = characters.keys[i];
    }
  }
  // Sorted texts, searched by halves: no set of keys, however chosen, makes
  // this cost more than n log n, as a hash table's collisions could.
  const auto byText = [](const OwnerKey& a, const OwnerKey& b) {
    return ownerKeyText(a) < ownerKeyText(b);
  };
  std::sort(keptKeys, keptKeys + kept, byText);
  for (int32_t j = 0; j < ships.count; ++j) {
    const bool owned = ownerKeyInsideImage(ships.keys[j]) &&
                       std::binary_search(keptKeys, keptKeys + kept, ships.keys[j], byText);
    ships.removed[j] = ships.lengths[j] >= 0 && !owned ? 1 : 0;
  }
}

}  // namespace qrv
