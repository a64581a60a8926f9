#include "clean/removal.h"

#include <algorithm>
#include <string_view>

#include "bytetext/byte_text.h"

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

// Without branches: a binary search takes either half equally often, and
// a branch would be guessed wrong at every other step.
bool textBefore(const SortedKey& a, const SortedKey& b) {
  return (a.head < b.head) | ((a.head == b.head) & ((a.middle < b.middle) |
                                                    ((a.middle == b.middle) & (a.tail < b.tail))));
}

bool sameText(const SortedKey& a, const SortedKey& b) {
  return a.head == b.head && a.middle == b.middle && a.tail == b.tail;
}

// The first two bytes of a key whose first two texts are byte texts, or -1.
// Byte texts order as their bytes do, so sorted keys of one value lie
// together, in the order of the values.
int32_t bucketOf(const SortedKey& key) {
  char text[2 * kByteTextLength];
  for (int32_t k = 0; k < 2 * kByteTextLength; ++k) {
    text[k] = static_cast<char>(key.head >> (56 - 8 * k) & 0xFF);
  }
  const int32_t first = textToByte(std::string_view(text, kByteTextLength));
  const int32_t second = textToByte(std::string_view(text + kByteTextLength, kByteTextLength));
  if (first == kNotAByteText || second == kNotAByteText) return -1;
  return (first & 0xFF) << 8 | (second & 0xFF);
}

// Where each value of the first two key bytes begins among the `kept` sorted
// keys, and where the last one ends; false, and the table unfinished, when a
// key is no byte text there.
bool findBucketStarts(const SortedKey* keptKeys, int32_t kept, int32_t* bucketStarts) {
  std::fill(bucketStarts, bucketStarts + kKeyBuckets + 1, 0);
  for (int32_t i = 0; i < kept; ++i) {
    const int32_t bucket = bucketOf(keptKeys[i]);
    if (bucket < 0) return false;
    ++bucketStarts[bucket + 1];
  }
  for (int32_t b = 0; b < kKeyBuckets; ++b) bucketStarts[b + 1] += bucketStarts[b];
  return true;
}

// The kept characters' keys, sorted by text, and where each value of the
// first two bytes begins among them.
struct KeyIndex {
  const SortedKey* keys;
  int32_t count;
  const int32_t* bucketStarts;  // null: every search looks among all the keys
};

// Kept characters ordered by key text, found by binary search: no set of keys,
// however chosen, makes this cost more than n log n, as a hash table's
// collisions could. The keys sit in the sorted rows themselves, as words,
// so that no comparison reaches back into the table.
KeyIndex indexKeptKeys(const RecordTable& characters, SortedKey* keptKeys, int32_t* bucketStarts) {
  int32_t kept = 0;
  for (int32_t i = 0; i < characters.count; ++i) {
    if (characters.removed[i] == 0 && ownerKeyInsideImage(characters.keys[i])) {
      keptKeys[kept++] = sortedKey(characters.keys[i], i);
    }
  }
  std::sort(keptKeys, keptKeys + kept,
            [](const SortedKey& a, const SortedKey& b) { return textBefore(a, b); });
  // A search starts among the keys of the ship's first two bytes: a few
  // keys next to one another instead of the whole array, whose halving
  // waits on memory at every step once it is larger than the caches. Keys
  // that are not byte texts (never the run's own), and few keys, are
  // searched whole.
  const bool byBucket =
      characters.count >= kKeyBucketsFrom && findBucketStarts(keptKeys, kept, bucketStarts);
  return {keptKeys, kept, byBucket ? bucketStarts : nullptr};
}

// The sorted keys one search looks among.
struct KeyRange {
  const SortedKey* first;
  int32_t count;
};

// Where a key equal to `key` would stand in the index.
KeyRange rangeFor(const KeyIndex& index, const SortedKey& key) {
  if (index.bucketStarts == nullptr) return {index.keys, index.count};
  const int32_t b = bucketOf(key);
  // Not a byte text: equal to no kept key, as those all are.
  if (b < 0) return {index.keys, 0};
  return {index.keys + index.bucketStarts[b], index.bucketStarts[b + 1] - index.bucketStarts[b]};
}

// Searches run side by side: each step of one waits on memory, and the
// steps of several overlap.
constexpr int32_t kSearchLanes = 8;

// held[l] = whether the index holds a key with the text of keys[l], for each
// of `lanes` keys. The binary searches step in lockstep, as many rounds
// as the largest range needs.
void holdsKeys(const KeyIndex& index, const SortedKey* keys, int32_t lanes, bool* held) {
  KeyRange ranges[kSearchLanes];
  const SortedKey* found[kSearchLanes];  // the first key not before keys[l] so far
  int32_t left[kSearchLanes];
  int32_t most = 0;
  for (int32_t l = 0; l < lanes; ++l) {
    ranges[l] = rangeFor(index, keys[l]);
    found[l] = ranges[l].first;
    left[l] = ranges[l].count;
    most = std::max(most, left[l]);
  }
  for (int32_t round = most; round > 1; round -= round / 2) {
    for (int32_t l = 0; l < lanes; ++l) {
      const int32_t half = left[l] / 2;
      if (half == 0) continue;
      found[l] += half * static_cast<int32_t>(textBefore(found[l][half - 1], keys[l]));
      left[l] -= half;
    }
  }
  for (int32_t l = 0; l < lanes; ++l) {
    if (ranges[l].count > 0) found[l] += textBefore(*found[l], keys[l]) ? 1 : 0;
    held[l] = found[l] != ranges[l].first + ranges[l].count && sameText(*found[l], keys[l]);
  }
}

}  // namespace

void flagUnownedShips(const RecordTable& characters, RecordTable& ships, SortedKey* keptKeys,
                      int32_t* bucketStarts) {
  const KeyIndex index = indexKeptKeys(characters, keptKeys, bucketStarts);
  for (int32_t j0 = 0; j0 < ships.count; j0 += kSearchLanes) {
    const int32_t lanes = std::min(kSearchLanes, ships.count - j0);
    SortedKey keys[kSearchLanes];
    for (int32_t l = 0; l < lanes; ++l) keys[l] = sortedKey(ships.keys[j0 + l], j0 + l);
    bool owned[kSearchLanes];
    holdsKeys(index, keys, lanes, owned);
    for (int32_t l = 0; l < lanes; ++l) {
      const int32_t j = j0 + l;
      ships.removed[j] =
          ships.lengths[j] >= 0 && !(owned[l] && ownerKeyInsideImage(ships.keys[j])) ? 1 : 0;
    }
  }
}

}  // namespace qrv
