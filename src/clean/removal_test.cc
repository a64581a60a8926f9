#include "clean/removal.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbgen/dbgen.h"
#include "scan/records.h"
#include "tables.h"

namespace qrv {
namespace {

OwnerKey key(char c) {
  OwnerKey k;
  for (size_t i = 0; i < k.size(); i += 3) {
    k[i] = '+';
    k[i + 1] = '0';
    k[i + 2] = c;
  }
  return k;
}

const OwnerKey kOutside{};  // a key whose bytes lie outside the image

// key('0') with character `position` set to `c`: keys that differ in one
// character only, at any place in the text.
OwnerKey keyDifferingAt(int32_t position, char c) {
  OwnerKey k = key('0');
  k[static_cast<size_t>(position)] = c;
  return k;
}

TEST(FlagShortCharacters, ShorterThan219Goes) {
  RecordTable characters = test::makeTable(7, {}, {218, 219, 0, 5000, 24, kDamagedLength, -77}, {},
                                           {9, 9, 9, 9, 9, 9, 9});
  flagShortCharacters(characters);
  EXPECT_EQ(test::column(characters.removed, 7), (std::vector<uint8_t>{1, 0, 1, 0, 1, 0, 0}));
}

// Pairwise reference: a ship is kept when some kept character has its key.
std::vector<uint8_t> pairwise(const std::vector<uint8_t>& characterFlags,
                              const std::vector<OwnerKey>& characterKeys,
                              const std::vector<OwnerKey>& shipKeys) {
  std::vector<uint8_t> flags(shipKeys.size(), 1);
  for (size_t i = 0; i < characterKeys.size(); ++i) {
    if (characterFlags[i] != 0 || !ownerKeyInsideImage(characterKeys[i])) continue;
    for (size_t j = 0; j < shipKeys.size(); ++j) {
      if (ownerKeyText(characterKeys[i]) == ownerKeyText(shipKeys[j])) flags[j] = 0;
    }
  }
  return flags;
}

TEST(FlagUnownedShips, Cases) {
  const struct {
    const char* name;
    std::vector<uint8_t> characterFlags;
    std::vector<OwnerKey> characterKeys;
    std::vector<OwnerKey> shipKeys;
    std::vector<int32_t> shipLengths;
    std::vector<uint8_t> expected;
  } kCases[] = {
      {"no characters: every ship goes", {}, {}, {key('1'), key('2')}, {60, 60}, {1, 1}},
      {"all characters removed",
       {1, 1},
       {key('1'), key('2')},
       {key('1'), key('2')},
       {60, 60},
       {1, 1}},
      {"owned by a removed and a kept character",
       {1, 0},
       {key('1'), key('1')},
       {key('1')},
       {60},
       {0}},
      {"two ships of one kept character", {0}, {key('1')}, {key('1'), key('1')}, {60, 60}, {0, 0}},
      {"key of no character", {0}, {key('1')}, {key('2')}, {60}, {1}},
      {"no ships", {0}, {key('1')}, {}, {}, {}},
      {"outside keys match each other never", {0}, {kOutside}, {kOutside}, {60}, {1}},
      {"ship outside the image is kept", {0}, {key('1')}, {key('2')}, {kDamagedLength}, {0}},
  };
  for (const auto& c : kCases) {
    const auto count = static_cast<int32_t>(c.shipKeys.size());
    const RecordTable characters = test::makeTable(static_cast<int32_t>(c.characterKeys.size()), {},
                                                   {}, c.characterKeys, c.characterFlags);
    RecordTable ships = test::makeTable(count + 1, {}, c.shipLengths, c.shipKeys,
                                        std::vector<uint8_t>(count + 1, 7));
    ships.count = count;
    std::vector<SortedKey> scratch(c.characterKeys.size());
    std::vector<int32_t> buckets(kKeyBuckets + 1);
    flagUnownedShips(characters, ships, scratch.data(), buckets.data());
    EXPECT_EQ(test::column(ships.removed, count + 1).back(), 7) << c.name << ": past the count";
    EXPECT_EQ(test::column(ships.removed, count), c.expected) << c.name;
  }
}

TEST(FlagUnownedShips, SameOutcomeAsComparingEveryPair) {
  // Few distinct keys, so ships match kept, removed, several and no characters.
  std::vector<uint8_t> characterFlags;
  std::vector<OwnerKey> characterKeys;
  std::vector<OwnerKey> shipKeys;
  uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  // Half of the keys differ from one another in a single character, at any
  // place in the text.
  const auto anyKey = [&](int32_t digits) {
    const char c = "0123456789ABCDEFG"[next() % static_cast<uint32_t>(digits)];
    return next() % 2 == 0 ? key(c) : keyDifferingAt(static_cast<int32_t>(next() % 18), c);
  };
  for (int i = 0; i < 300; ++i) {
    characterFlags.push_back(static_cast<uint8_t>(next() % 3 == 0));
    characterKeys.push_back(next() % 50 == 0 ? kOutside : anyKey(16));
  }
  for (int j = 0; j < 500; ++j) shipKeys.push_back(anyKey(17));
  std::vector<int32_t> shipLengths(shipKeys.size(), 100);
  std::vector<SortedKey> scratch(300);
  std::vector<int32_t> buckets(kKeyBuckets + 1);
  const RecordTable characters = test::makeTable(300, {}, {}, characterKeys, characterFlags);
  RecordTable ships = test::makeTable(500, {}, shipLengths, shipKeys);
  flagUnownedShips(characters, ships, scratch.data(), buckets.data());
  EXPECT_EQ(test::column(ships.removed, 500), pairwise(characterFlags, characterKeys, shipKeys));
}

// Keys that are byte texts, as the run's are, are looked up among those of
// their first two bytes: keys that share them and differ further on, first
// bytes at the edges of the sign, and ship keys that are no texts at all.
TEST(FlagUnownedShips, KeysOfByteTextsAsComparingEveryPair) {
  uint32_t seed = 11;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  const uint8_t kFirstBytes[][2] = {{0x00, 0x00}, {0x00, 0x01}, {0x7F, 0xFF},
                                    {0x80, 0x00}, {0xFF, 0xFF}, {0x12, 0x34}};
  const auto textKey = [&] {
    const auto& first = kFirstBytes[next() % 6];
    const uint8_t bytes[kOwnerKeyBytes] = {
        first[0], first[1], static_cast<uint8_t>(next() % 3),
        0x41,     0xC0,     static_cast<uint8_t>(next() % 2 * 0x80)};
    OwnerKey k;
    for (int32_t b = 0; b < kOwnerKeyBytes; ++b) {
      const std::string_view text = byteTextView(static_cast<int8_t>(bytes[b]));
      std::copy(text.begin(), text.end(), k.begin() + b * kByteTextLength);
    }
    return k;
  };
  // Enough characters for the lookup to start among the first bytes' keys.
  constexpr int32_t kCharacters = kKeyBucketsFrom + 200;
  constexpr int32_t kShips = 2 * kCharacters;
  std::vector<uint8_t> characterFlags;
  std::vector<OwnerKey> characterKeys;
  for (int32_t i = 0; i < kCharacters; ++i) {
    characterFlags.push_back(static_cast<uint8_t>(next() % 4 == 0));
    characterKeys.push_back(next() % 40 == 0 ? kOutside : textKey());
  }
  std::vector<OwnerKey> shipKeys;
  for (int32_t j = 0; j < kShips; ++j) {
    const uint32_t kind = next() % 20;
    shipKeys.push_back(kind == 0 ? kOutside : kind == 1 ? key('G') : textKey());
  }
  std::vector<int32_t> shipLengths(shipKeys.size(), 100);
  std::vector<SortedKey> scratch(characterKeys.size());
  std::vector<int32_t> buckets(kKeyBuckets + 1);
  // Once more with one kept key that is no text, as the ships' key('G'):
  // then every lookup is over all the keys, and those ships are owned.
  for (const bool keptKeyNoText : {false, true}) {
    if (keptKeyNoText) {
      characterFlags[0] = 0;
      characterKeys[0] = key('G');
    }
    const RecordTable characters =
        test::makeTable(kCharacters, {}, {}, characterKeys, characterFlags);
    RecordTable ships = test::makeTable(kShips, {}, shipLengths, shipKeys);
    flagUnownedShips(characters, ships, scratch.data(), buckets.data());
    const std::vector<uint8_t> expected = pairwise(characterFlags, characterKeys, shipKeys);
    EXPECT_EQ(test::column(ships.removed, kShips), expected)
        << "a kept key no text: " << keptKeyNoText;
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0), 0) << "some ships are owned";
  }
}

// Keys whose texts all hash alike under an unkeyed FNV-1a: a hash table of
// kept keys with linear probing turns them into one long run, and its cost
// into the square of their number: about 2 s at this size with such a table,
// four times that for each doubling. The outcome must still be exact.
TEST(FlagUnownedShips, KeysCraftedAgainstAHashTable) {
  constexpr int32_t kCharacters = 60000;
  const std::vector<gen::KeyBytes> crafted = gen::collidingKeys(kCharacters + 1000, 5);
  ASSERT_EQ(crafted.size(), static_cast<size_t>(kCharacters + 1000));
  const auto keyOf = [](const gen::KeyBytes& bytes) {
    std::vector<uint8_t> record(kCharacterLayout.keyStart + kOwnerKeyBytes, 0);
    std::copy(bytes.begin(), bytes.end(), record.begin() + kCharacterLayout.keyStart);
    RecordTable one = test::makeTable(1, {0});
    makeCharacterKeys(record.data(), static_cast<int32_t>(record.size()), one);
    return one.keys[0];
  };
  const uint32_t lowBits = gen::unkeyedHash(ownerKeyText(keyOf(crafted[0]))) & 0xFFFFF;
  std::vector<uint8_t> characterFlags(kCharacters, 0);
  std::vector<OwnerKey> characterKeys;
  for (int32_t i = 0; i < kCharacters; ++i) {
    characterKeys.push_back(keyOf(crafted[i]));
    ASSERT_EQ(gen::unkeyedHash(ownerKeyText(characterKeys.back())) & 0xFFFFF, lowBits);
    characterFlags[i] = i % 10 == 0;
  }
  // Ships of every tenth character: a kept one, a removed one, a stranger.
  std::vector<OwnerKey> shipKeys;
  std::vector<uint8_t> expected;
  for (int32_t i = 0; i < kCharacters; i += 10) {
    shipKeys.push_back(characterKeys[i + 1]);
    expected.push_back(0);
    shipKeys.push_back(characterKeys[i]);
    expected.push_back(1);
    shipKeys.push_back(keyOf(crafted[kCharacters + i / 60]));
    expected.push_back(1);
  }
  const auto count = static_cast<int32_t>(shipKeys.size());
  const RecordTable characters =
      test::makeTable(kCharacters, {}, {}, characterKeys, characterFlags);
  RecordTable ships =
      test::makeTable(count, {}, std::vector<int32_t>(shipKeys.size(), 100), shipKeys);
  std::vector<SortedKey> scratch(characterKeys.size());
  std::vector<int32_t> buckets(kKeyBuckets + 1);
  flagUnownedShips(characters, ships, scratch.data(), buckets.data());
  EXPECT_EQ(test::column(ships.removed, count), expected);
}

}  // namespace
}  // namespace qrv
