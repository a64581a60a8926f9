#include "clean/removal.h"

#include <algorithm>

namespace qrv {

void flagShortCharacters(RecordTable& characters) {
  for (int32_t i = 0; i < characters.count; ++i) {
    const int32_t length = characters.lengths[i];
    characters.removed[i] = length >= 0 && length < kShortCharacterLength ? 1 : 0;
  }
}

namespace {

static_assert(kOwnerKeyLength == 18, "a key fills two words and two characters");

uint64_t bigEndianWord(const char* text) {
  uint64_t word = 0;
  for (int32_t k = 0; k < 8; ++k) word = word << 8 | static_cast<uint8_t>(text[k]);
  return word;
}

SortedKey sortedKey(const OwnerKey& key, int32_t row) {
  return {bigEndianWord(key.data()), bigEndianWord(key.data() + 8),
          uint32_t{static_cast<uint8_t>(key[16])} << 8 | static_cast<uint8_t>(key[17]), row};
}

bool textBefore(const SortedKey& a, const SortedKey& b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.middle != b.middle) return a.middle < b.middle;
  return a.tail < b.tail;
}

bool sameText(const SortedKey& a, const SortedKey& b) {
  return a.head == b.head && a.middle == b.middle && a.tail == b.tail;
}

}  // namespace

void flagUnownedShips(const RecordTable& characters, RecordTable& ships, SortedKey* keptKeys) {
  int32_t kept = 0;
  for (int32_t i = 0; i < characters.count; ++i) {
    if (characters.removed[i] == 0 && ownerKeyInsideImage(characters.keys[i])) {
      keptKeys[kept++] = sortedKey(characters.keys[i], i);
    }
  }
  // Kept characters ordered by key text, searched by halves: no set of keys,
  // however chosen, makes this cost more than n log n, as a hash table's
  // collisions could. The keys sit in the sorted rows themselves, as words,
  // so that no comparison reaches back into the table.
  std::sort(keptKeys, keptKeys + kept, textBefore);
  for (int32_t j = 0; j < ships.count; ++j) {
    const SortedKey key = sortedKey(ships.keys[j], j);
    const SortedKey* first = std::lower_bound(keptKeys, keptKeys + kept, key, textBefore);
    const bool owned =
        ownerKeyInsideImage(ships.keys[j]) && first != keptKeys + kept && sameText(*first, key);
    ships.removed[j] = ships.lengths[j] >= 0 && !owned ? 1 : 0;
  }
}

}  // namespace qrv
