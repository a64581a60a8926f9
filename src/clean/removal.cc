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

// Without branches: a search by halves takes either half equally often, and
// a branch would be guessed wrong at every other step.
bool textBefore(const SortedKey& a, const SortedKey& b) {
  return (a.head < b.head) | ((a.head == b.head) & ((a.middle < b.middle) |
                                                    ((a.middle == b.middle) & (a.tail < b.tail))));
}

bool sameText(const SortedKey& a, const SortedKey& b) {
  return a.head == b.head && a.middle == b.middle && a.tail == b.tail;
}

// Searches run side by side: each step of one waits on memory, and the
// steps of several overlap.
constexpr int32_t kSearchLanes = 8;

// first[l] = the first of `count` sorted keys that is not before keys[l], or
// the end, for each of `lanes` keys. Every search takes the same steps, so
// they run in lockstep.
void firstNotBefore(const SortedKey* sorted, int32_t count, const SortedKey* keys, int32_t lanes,
                    const SortedKey** first) {
  for (int32_t l = 0; l < lanes; ++l) first[l] = sorted;
  if (count == 0) return;
  for (int32_t n = count; n > 1;) {
    const int32_t half = n / 2;
    for (int32_t l = 0; l < lanes; ++l) {
      first[l] += half * static_cast<int32_t>(textBefore(first[l][half - 1], keys[l]));
    }
    n -= half;
  }
  for (int32_t l = 0; l < lanes; ++l) first[l] += textBefore(*first[l], keys[l]) ? 1 : 0;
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
  std::sort(keptKeys, keptKeys + kept,
            [](const SortedKey& a, const SortedKey& b) { return textBefore(a, b); });
  for (int32_t j0 = 0; j0 < ships.count; j0 += kSearchLanes) {
    const int32_t lanes = std::min(kSearchLanes, ships.count - j0);
    SortedKey keys[kSearchLanes];
    const SortedKey* first[kSearchLanes];
    for (int32_t l = 0; l < lanes; ++l) keys[l] = sortedKey(ships.keys[j0 + l], j0 + l);
    firstNotBefore(keptKeys, kept, keys, lanes, first);
    for (int32_t l = 0; l < lanes; ++l) {
      const int32_t j = j0 + l;
      const bool owned = ownerKeyInsideImage(ships.keys[j]) && first[l] != keptKeys + kept &&
                         sameText(*first[l], keys[l]);
      ships.removed[j] = ships.lengths[j] >= 0 && !owned ? 1 : 0;
    }
  }
}

}  // namespace qrv
