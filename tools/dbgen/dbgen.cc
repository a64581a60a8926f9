#include "dbgen/dbgen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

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
  int32_t between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
};

using Key = std::array<uint8_t, kOwnerKeyBytes>;

void fillRandom(uint8_t* p, size_t n, Rng& rng) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t v = rng.next();
    std::memcpy(p + i, &v, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<uint8_t>(rng.next());
  for (i = 0; i < n; ++i) {
    if (p[i] == '?') p[i] = 0xBF;
  }
}

struct Planned {
  std::string_view tag;
  int32_t length;
  int32_t keyStart;
  Key key;
};

}  // namespace

void appendRecord(std::vector<uint8_t>& out, std::string_view tag, int32_t length, int32_t keyStart,
                  const uint8_t* key, uint64_t seed) {
  Rng rng{seed};
  const size_t r = out.size();
  out.resize(r + static_cast<size_t>(length));
  uint8_t* record = out.data() + r;
  fillRandom(record, static_cast<size_t>(length), rng);
  const uint32_t field = static_cast<uint32_t>(length) - kLengthFieldExtra;
  for (int k = 0; k < 4; ++k) record[k] = static_cast<uint8_t>(field >> (8 * k));
  std::memcpy(record + kTagOffsetInRecord, tag.data(), tag.size());
  if (keyStart >= 0) std::memcpy(record + keyStart, key, kOwnerKeyBytes);
}

void setHeaderCount(std::vector<uint8_t>& db, uint32_t count) {
  if (db.size() < 8) db.resize(8, 0);
  for (int k = 0; k < 4; ++k) db[4 + k] = static_cast<uint8_t>(count >> (8 * k));
}

std::vector<uint8_t> generateDatabase(const DatabaseSpec& spec) {
  Rng rng{spec.seed};
  std::set<Key> used;
  const auto freshKey = [&]() {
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
  for (int32_t i = 0; i < spec.keptCharacters; ++i) {
    keptKeys.push_back(freshKey());
    plan.push_back({kServCharacterTag, rng.between(spec.characterMin, spec.characterMax),
                    kCharacterKeyStart, keptKeys.back()});
  }
  for (int32_t i = 0; i < spec.shortCharacters; ++i) {
    shortKeys.push_back(freshKey());
    plan.push_back({kServCharacterTag, rng.between(spec.shortMin, spec.shortMax),
                    kCharacterKeyStart, shortKeys.back()});
  }
  const auto addShips = [&](int32_t n, const std::vector<Key>* owners) {
    for (int32_t i = 0; i < n; ++i) {
      const Key key = owners != nullptr && !owners->empty() ? (*owners)[rng.next() % owners->size()]
                                                            : freshKey();
      plan.push_back({kShipTag, rng.between(spec.shipMin, spec.shipMax), kShipKeyStart, key});
    }
  };
  addShips(spec.shipsOfKept, &keptKeys);
  addShips(spec.shipsOfShort, &shortKeys);
  addShips(spec.shipsOfMissing, nullptr);
  const auto addOthers = [&](std::string_view tag, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      plan.push_back({tag, rng.between(spec.otherMin, spec.otherMax), -1, none});
    }
  };
  addOthers(kMetaMapHexTag, spec.metaMapHexes);
  addOthers(kNewsStoryTag, spec.newsStories);
  addOthers(kPreparedMissionsTag, spec.preparedMissions);
  addOthers(kAuctionItemTag, spec.auctionItems);
  for (size_t i = plan.size(); i > 1; --i) std::swap(plan[i - 1], plan[rng.next() % i]);

  // The further objects lead, as a server writes its own state first.
  std::vector<Planned> further;
  for (int32_t i = 0; i < spec.furtherObjects; ++i) {
    further.push_back({kFurtherTags[i % 3], rng.between(spec.otherMin, spec.otherMax), -1, none});
  }
  plan.insert(plan.begin(), further.begin(), further.end());

  int64_t size = 8;
  for (const Planned& p : plan) size += p.length;
  std::vector<uint8_t> db;
  db.reserve(static_cast<size_t>(size));
  db = {0x51, 0x52, 0x56, 0x01, 0, 0, 0, 0};
  for (const Planned& p : plan) {
    appendRecord(db, p.tag, p.length, p.keyStart, p.key.data(), rng.next());
  }
  setHeaderCount(db, static_cast<uint32_t>(static_cast<int64_t>(plan.size()) + spec.headerDelta));
  return db;
}

DatabaseSpec smallSpec(uint64_t seed) {
  DatabaseSpec spec;
  spec.seed = seed;
  spec.keptCharacters = 6;
  spec.shortCharacters = 2;
  spec.shipsOfKept = 6;
  spec.shipsOfShort = 2;
  spec.shipsOfMissing = 2;
  spec.metaMapHexes = spec.newsStories = spec.preparedMissions = spec.auctionItems = 2;
  spec.characterMax = 600;
  spec.shipMax = 200;
  spec.otherMax = 100;
  return spec;
}

DatabaseSpec specForSize(int64_t bytes, uint64_t seed) {
  DatabaseSpec spec;
  spec.seed = seed;
  // One "unit": a character with 1.5 ships and 1.2 other objects, about
  // 1110 + 1.5 * 332 + 1.2 * 216 bytes.
  const int64_t units = std::max<int64_t>(1, bytes / 1868);
  spec.keptCharacters = static_cast<int32_t>(units * 96 / 100);
  spec.shortCharacters = static_cast<int32_t>(units - spec.keptCharacters);
  spec.shipsOfKept = static_cast<int32_t>(units * 135 / 100);
  spec.shipsOfShort = static_cast<int32_t>(units * 8 / 100);
  spec.shipsOfMissing = static_cast<int32_t>(units * 7 / 100);
  spec.metaMapHexes = static_cast<int32_t>(units * 6 / 10);
  spec.newsStories = static_cast<int32_t>(units * 2 / 10);
  spec.preparedMissions = static_cast<int32_t>(units * 2 / 10);
  spec.auctionItems = static_cast<int32_t>(units * 2 / 10);
  return spec;
}

}  // namespace qrv::gen
