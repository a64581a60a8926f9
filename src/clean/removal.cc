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

namespace {

constexpr int32_t kEmptySlot = -1;

// FNV-1a over the key's text.
uint32_t hashKey(const OwnerKey& key) {
  uint32_t h = 2166136261u;
  for (const char c : key) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

int64_t keptKeySlotCount(int32_t characterCount) {
  int64_t slots = 2;
  while (slots < 2 * int64_t{characterCount}) slots *= 2;
  return slots;
}

uint8_t* flagUnownedShips(const uint8_t* characterFlags, int32_t characterCount, int32_t shipCount,
                          const OwnerKey* shipKeys, const OwnerKey* characterKeys,
                          const int32_t* shipLengths, int32_t* keptKeySlots, uint8_t* shipFlags) {
  const int64_t slots = keptKeySlotCount(characterCount);
  const uint64_t mask = static_cast<uint64_t>(slots - 1);
  std::fill(keptKeySlots, keptKeySlots + slots, kEmptySlot);
  // Slot of the key's text: the one holding an equal kept key, or the empty
  // one where it would go. The table is never more than half full.
  const auto find = [&](const OwnerKey& key) {
    uint64_t s = hashKey(key) & mask;
    while (keptKeySlots[s] != kEmptySlot &&
           ownerKeyText(characterKeys[keptKeySlots[s]]) != ownerKeyText(key)) {
      s = (s + 1) & mask;
    }
    return s;
  };
  for (int32_t i = 0; i < characterCount; ++i) {
    if (characterFlags[i] == 0 && ownerKeyInsideImage(characterKeys[i])) {
      keptKeySlots[find(characterKeys[i])] = i;
    }
  }
  for (int32_t j = 0; j < shipCount; ++j) {
    const bool owned =
        ownerKeyInsideImage(shipKeys[j]) && keptKeySlots[find(shipKeys[j])] != kEmptySlot;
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
