#include "clean/removal.h"

#include <algorithm>

namespace qrv {

void flagShortCharacters(RecordTable& characters) {
  for (int32_t i = 0; i < characters.count; ++i) {
    const int32_t length = characters.lengths[i];
    characters.removed[i] = length >= 0 && length < kShortCharacterLength ? 1 : 0;
  }
}

void flagUnownedShips(const RecordTable& characters, RecordTable& ships, int32_t* keptOrder) {
  int32_t kept = 0;
  for (int32_t i = 0; i < characters.count; ++i) {
    if (characters.removed[i] == 0 && ownerKeyInsideImage(characters.keys[i])) {
      keptOrder[kept++] = i;
    }
  }
  // Kept characters ordered by key text, searched by halves: no set of keys,
  // however chosen, makes this cost more than n log n, as a hash table's
  // collisions could. Their numbers, not copies of their keys, are sorted: a
  // file of nothing but short records must not cost more memory than a real
  // one.
  const auto keyOf = [&](int32_t i) { return ownerKeyText(characters.keys[i]); };
  std::sort(keptOrder, keptOrder + kept, [&](int32_t a, int32_t b) { return keyOf(a) < keyOf(b); });
  for (int32_t j = 0; j < ships.count; ++j) {
    const std::string_view key = ownerKeyText(ships.keys[j]);
    const int32_t* first =
        std::lower_bound(keptOrder, keptOrder + kept, key,
                         [&](int32_t i, std::string_view k) { return keyOf(i) < k; });
    const bool owned =
        ownerKeyInsideImage(ships.keys[j]) && first != keptOrder + kept && keyOf(*first) == key;
    ships.removed[j] = ships.lengths[j] >= 0 && !owned ? 1 : 0;
  }
}

}  // namespace qrv
