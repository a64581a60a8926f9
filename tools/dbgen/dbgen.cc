/*
 * Builds databases in memory from a shape of counts and length ranges, and writes them to disk.
 * generateDatabase first plans each object's tag, length and key, then shuffles the plan, and only
 * then has appendRecord turn each entry into bytes; the header count goes in last. One generator,
 * seeded from the shape, is drawn from in a fixed order, so adding or moving a draw changes
 * everything generated after it for the same seed.
 */
#include "dbgen/dbgen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "scan/owner_key.h"
#include "scan/records.h"
#include "scan/type_tag.h"

namespace qrv::gen {
namespace {

// splitmix64: small, fast and the same on every platform.
struct Rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Both ends are included: between(64, 218) takes the remainder by 155 and so gives 64 to 218.
  // Needs lo <= hi, and hi - lo + 1 must fit in 32 bits.
  int32_t between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
};

using Key = KeyBytes;

void fillRandom(uint8_t* p, size_t n, Rng& rng) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t v = rng.next();
    std::memcpy(p + i, &v, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<uint8_t>(rng.next());
  for (i = 0; i < n; ++i) {
    // Tags begin with "?", so filler without that byte cannot form one and upset the count of
    // objects.
    if (p[i] == '?') p[i] = 0xBF;
  }
}

constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

// The cast matters where char is signed: a byte such as 0xFF would otherwise widen to 0xFFFFFFFF
// and flip the upper bits of the state too.
uint32_t fnvStep(uint32_t h, char c) { return (h ^ static_cast<uint8_t>(c)) * kFnvPrime; }

// The inverse of an odd number modulo 2^32, by Newton's iteration.
constexpr uint32_t inverseOf(uint32_t odd) {
  uint32_t x = odd;
  // An odd number is its own inverse modulo 8, so x starts with 3 correct bits, and each round
  // doubles them: 6, 12, 24, 48. The fifth round is more than 32 bits need.
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

bool holdsQuestionMark(const uint8_t* p, size_t n) { return std::memchr(p, '?', n) != nullptr; }

// A planned record, not yet bytes. A keyStart of -1 means that it carries no owner key and that
// key is not used.
struct Planned {
  std::string_view tag;
  int32_t length;
  int32_t keyStart;
  Key key;
};

}  // namespace

uint32_t unkeyedHash(std::string_view text) {
  uint32_t h = kFnvBasis;
  for (const char c : text) h = fnvStep(h, c);
  return h;
}

std::vector<KeyBytes> collidingKeys(int32_t count, uint64_t seed) {
  // The low 20 bits of FNV-1a depend only on the low 20 bits of its state,
  // and each step is invertible. Meet in the middle: for every 2-byte
  // suffix, the state after the first four bytes that leads to the target;
  // then random 4-byte prefixes, each joined with the suffixes its state
  // leads to (one prefix in 16 has one).
  constexpr uint32_t kMask = (1u << 20) - 1;
  constexpr uint32_t kTarget = 0x5A5A5 & kMask;
  constexpr uint32_t kPrimeInverse = inverseOf(kFnvPrime);
  std::vector<std::pair<uint32_t, uint16_t>> suffixes;  // (state needed, suffix)
  for (uint32_t suffix = 0; suffix <= 0xFFFF; ++suffix) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(suffix), static_cast<uint8_t>(suffix >> 8)};
    if (holdsQuestionMark(bytes, 2)) continue;
    std::string text;
    for (const uint8_t b : bytes) text += byteTextView(static_cast<int8_t>(b));
    uint32_t h = kTarget;
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
      // Undoes fnvStep, hence the walk from the last character to the first: the step was (h ^ c)
      // * prime, so multiply by the inverse, then xor with c.
      h = ((h * kPrimeInverse) ^ static_cast<uint8_t>(*c)) & kMask;
    }
    suffixes.push_back({h, static_cast<uint16_t>(suffix)});
  }
  std::sort(suffixes.begin(), suffixes.end());
  Rng rng{seed};
  std::set<uint32_t> usedPrefixes;
  std::vector<KeyBytes> keys;
  // Count must not be negative, as the cast would make it a huge target; 0 returns no keys.
  while (keys.size() < static_cast<size_t>(count)) {
    const auto prefix = static_cast<uint32_t>(rng.next());
    uint8_t bytes[4];
    std::memcpy(bytes, &prefix, 4);
    if (holdsQuestionMark(bytes, 4)) continue;
    uint32_t h = kFnvBasis;
    for (const uint8_t b : bytes) {
      for (const char c : byteTextView(static_cast<int8_t>(b))) h = fnvStep(h, c);
    }
    // Suffix 0 is the smallest second member, so the search lands on the first entry with this
    // state, and the loop below can walk through all its equals.
    auto match =
        std::lower_bound(suffixes.begin(), suffixes.end(), std::make_pair(h & kMask, uint16_t{0}));
    if (match == suffixes.end() || match->first != (h & kMask)) continue;
    // A prefix drawn twice would give the same keys again. Different prefixes, or different
    // suffixes of one prefix, always give different keys.
    if (!usedPrefixes.insert(prefix).second) continue;
    for (; match != suffixes.end() && match->first == (h & kMask); ++match) {
      if (keys.size() == static_cast<size_t>(count)) break;
      keys.push_back({bytes[0], bytes[1], bytes[2], bytes[3], static_cast<uint8_t>(match->second),
                      static_cast<uint8_t>(match->second >> 8)});
    }
  }
  return keys;
}

void appendRecord(std::vector<uint8_t>& out, std::string_view tag, int32_t length, int32_t keyStart,
                  const uint8_t* key, uint64_t seed) {
  Rng rng{seed};
  const size_t r = out.size();
  out.resize(r + static_cast<size_t>(length));
  // Taken after the resize, which may move the buffer; that is why r is an offset and not a
  // pointer.
  uint8_t* record = out.data() + r;
  // Filler covers the whole record first, and the length field, tag and key then overwrite their
  // places. In any other order it would wipe them out.
  fillRandom(record, static_cast<size_t>(length), rng);
  const uint32_t field = static_cast<uint32_t>(length) - kLengthFieldExtra;
  writeLittleEndian32(record, field);
  std::memcpy(record + kTagOffsetInRecord, tag.data(), tag.size());
  if (keyStart >= 0) std::memcpy(record + keyStart, key, kOwnerKeyBytes);
}

void setHeaderCount(std::vector<uint8_t>& db, uint32_t count) {
  if (db.size() < static_cast<size_t>(kHeaderLength)) db.resize(kHeaderLength, 0);
  writeHeaderObjectCount(db.data(), static_cast<int32_t>(count));
}

std::vector<uint8_t> generateDatabase(const DatabaseShape& shape) {
  Rng rng{shape.seed};
  std::set<Key> used;
  std::vector<Key> crafted;
  if (shape.craftedKeys) {
    crafted = collidingKeys(shape.keptCharacters + shape.shortCharacters, shape.seed);
    // Marks the crafted keys as taken, so that a random key drawn later for a ship without an
    // owner cannot match a character.
    used.insert(crafted.begin(), crafted.end());
  }
  const auto freshKey = [&]() {
    if (!crafted.empty()) {
      const Key key = crafted.back();
      crafted.pop_back();
      return key;
    }
    for (;;) {
      Key key;
      fillRandom(key.data(), key.size(), rng);
      if (used.insert(key).second) return key;
    }
  };

  std::vector<Planned> plan;
  std::vector<Key> keptKeys;
  std::vector<Key> shortKeys;
  const Key none{};
  for (int32_t i = 0; i < shape.keptCharacters; ++i) {
    keptKeys.push_back(freshKey());
    plan.push_back({kServCharacterTag, rng.between(shape.characterMin, shape.characterMax),
                    kCharacterLayout.keyStart, keptKeys.back()});
  }
  for (int32_t i = 0; i < shape.shortCharacters; ++i) {
    shortKeys.push_back(freshKey());
    plan.push_back({kServCharacterTag, rng.between(shape.shortMin, shape.shortMax),
                    kCharacterLayout.keyStart, shortKeys.back()});
  }
  const auto addShips = [&](int32_t n, const std::vector<Key>* owners) {
    for (int32_t i = 0; i < n; ++i) {
      // With no owners to pick from, the ship gets a key that no character has. This also covers
      // an empty list: shapeForSize(0, seed) asks for one ship of a kept character but no kept
      // characters.
      const Key key = owners != nullptr && !owners->empty() ? (*owners)[rng.next() % owners->size()]
                                                            : freshKey();
      plan.push_back(
          {kShipTag, rng.between(shape.shipMin, shape.shipMax), kShipLayout.keyStart, key});
    }
  };
  addShips(shape.shipsOfKept, &keptKeys);
  addShips(shape.shipsOfShort, &shortKeys);
  addShips(shape.shipsOfMissing, nullptr);
  const auto addOthers = [&](std::string_view tag, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      plan.push_back({tag, rng.between(shape.otherMin, shape.otherMax), -1, none});
    }
  };
  addOthers(kMetaMapHexTag, shape.metaMapHexes);
  addOthers(kNewsStoryTag, shape.newsStories);
  addOthers(kPreparedMissionsTag, shape.preparedMissions);
  addOthers(kAuctionItemTag, shape.auctionItems);
  // Fisher-Yates shuffle: each place from the last down swaps with a random one at or before it.
  for (size_t i = plan.size(); i > 1; --i) std::swap(plan[i - 1], plan[rng.next() % i]);

  // The further objects lead, as a server writes its own state first.
  std::vector<Planned> further;
  for (int32_t i = 0; i < shape.furtherObjects; ++i) {
    further.push_back({kFurtherTags[i % 3], rng.between(shape.otherMin, shape.otherMax), -1, none});
  }
  // Inserted after the shuffle, which would otherwise scatter them.
  plan.insert(plan.begin(), further.begin(), further.end());

  int64_t size = 8;
  for (const Planned& p : plan) size += p.length;
  std::vector<uint8_t> db;
  db.reserve(static_cast<size_t>(size));
  db = {0x51, 0x52, 0x56, 0x01, 0, 0, 0, 0};
  for (const Planned& p : plan) {
    // Each record gets its own filler seed, so its length does not affect how many numbers are
    // drawn here.
    appendRecord(db, p.tag, p.length, p.keyStart, p.key.data(), rng.next());
  }
  // Added in 64 bits, then cut to 32: 812 objects with a delta of -1 give 811, and a sum below
  // zero wraps round.
  setHeaderCount(db, static_cast<uint32_t>(static_cast<int64_t>(plan.size()) + shape.headerDelta));
  return db;
}

DatabaseShape smallShape(uint64_t seed) {
  DatabaseShape shape;
  shape.seed = seed;
  shape.keptCharacters = 6;
  shape.shortCharacters = 2;
  shape.shipsOfKept = 6;
  shape.shipsOfShort = 2;
  shape.shipsOfMissing = 2;
  // With the 3 further objects left at their default, the shape comes to 29 objects.
  shape.metaMapHexes = shape.newsStories = shape.preparedMissions = shape.auctionItems = 2;
  shape.characterMax = 600;
  shape.shipMax = 200;
  shape.otherMax = 100;
  return shape;
}

DatabaseShape workedExampleShape() {
  DatabaseShape shape;
  shape.seed = 812;
  shape.keptCharacters = 190;
  shape.shortCharacters = 10;
  shape.shipsOfKept = 288;
  shape.shipsOfShort = 5;
  shape.shipsOfMissing = 7;
  shape.metaMapHexes = 100;
  shape.newsStories = 100;
  shape.preparedMissions = 59;
  shape.auctionItems = 50;
  return shape;
}

DatabaseShape shapeForSize(int64_t bytes, uint64_t seed) {
  DatabaseShape shape;
  shape.seed = seed;
  // One "unit": a character with 1.5 ships and 1.2 other objects, about
  // 1110 + 1.5 * 332 + 1.2 * 216 bytes.
  const int64_t units = std::max<int64_t>(1, bytes / 1868);
  shape.keptCharacters = static_cast<int32_t>(units * 96 / 100);
  // The remainder, not a rounded 4 percent, so that the characters add up to exactly units. For
  // 1000 units: 960 kept, 40 short, 1500 ships and 1200 others.
  shape.shortCharacters = static_cast<int32_t>(units - shape.keptCharacters);
  shape.shipsOfKept = static_cast<int32_t>(units * 135 / 100);
  shape.shipsOfShort = static_cast<int32_t>(units * 8 / 100);
  shape.shipsOfMissing = static_cast<int32_t>(units * 7 / 100);
  shape.metaMapHexes = static_cast<int32_t>(units * 6 / 10);
  shape.newsStories = static_cast<int32_t>(units * 2 / 10);
  shape.preparedMissions = static_cast<int32_t>(units * 2 / 10);
  shape.auctionItems = static_cast<int32_t>(units * 2 / 10);
  return shape;
}

bool saveDatabase(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here; the result must be
  // read afterwards. A failed open also ends up as false.
  out.close();
  return !out.fail();
}

}  // namespace qrv::gen
