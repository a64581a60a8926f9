// Which records leave the database: every character shorter than 219 bytes,
// and every ship that no kept character owns. No other class is removed.
// Records with a negative length (kDamagedLength among them) break the layout
// and are always kept.
#pragma once

#include <cstdint>

#include "scan/record_table.h"

namespace qrv {

inline constexpr int32_t kShortCharacterLength = 219;

// Character i is removed (1) when it is shorter than 219 bytes, else kept (0).
void flagShortCharacters(RecordTable& characters);

// A kept character's key text in three words, its characters in text order
// from the most significant byte down, so that comparing the words compares
// the texts; and the character's row.
struct SortedKey {
  uint64_t head;    // characters 0 to 7
  uint64_t middle;  // characters 8 to 15
  uint32_t tail;    // characters 16 and 17
  int32_t row;
};

// The values of a key's first two bytes. A scratch table says where each
// value begins among the sorted kept keys: one entry per value, plus one for
// the end.
inline constexpr int32_t kKeyBuckets = 1 << 16;

// The number of characters from which the ship rule uses that table: fewer
// keys fit in the nearest caches, where a binary search does not wait on
// memory.
inline constexpr int32_t kKeyBucketsFrom = 1024;

// The number of entries of that table for `characters` rows: kKeyBuckets + 1,
// or none.
inline int32_t keyBucketEntries(int32_t characters) {
  return characters >= kKeyBucketsFrom ? kKeyBuckets + 1 : 0;
}

// Ship j is removed unless some kept character has a key equal to its own; a
// damaged ship is kept all the same. The outcome is that of comparing every
// kept character's key text with every ship's; a sorted copy of the kept
// keys makes it cost n log n instead of their product.
// REQUIRES: every character's removal is final (flagShortCharacters).
// REQUIRES: `keptKeys` is scratch with characters.count entries,
// `bucketStarts` with keyBucketEntries(characters.count).
void flagUnownedShips(const RecordTable& characters, RecordTable& ships, SortedKey* keptKeys,
                      int32_t* bucketStarts);

}  // namespace qrv
