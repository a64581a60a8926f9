// The project's database generator: realistic databases for the demo, the
// tests, the benchmark and the fuzzer's seeds. Records have the layout the
// cleaner reads (length field, tag at +13, owner key at +38 or +42); their
// other bytes are random, of every value but "?" so that no stray tag
// appears by chance.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qrv::gen {

struct DatabaseShape {
  uint64_t seed = 1;
  int32_t keptCharacters = 40;
  int32_t shortCharacters = 4;
  int32_t shipsOfKept = 50;    // each owned by a kept character
  int32_t shipsOfShort = 4;    // each owned by a short (removed) character
  int32_t shipsOfMissing = 3;  // owned by no character at all
  int32_t metaMapHexes = 10;
  int32_t newsStories = 5;
  int32_t preparedMissions = 5;
  int32_t auctionItems = 5;
  int32_t furtherObjects = 3;  // objects of other classes; the cleaner expects 3
  int32_t characterMin = 219, characterMax = 2000;  // kept character lengths
  int32_t shortMin = 64, shortMax = 218;            // short character lengths
  int32_t shipMin = 64, shipMax = 600;
  int32_t otherMin = 40, otherMax = 400;
  int32_t headerDelta = 0;   // added to the true object count in the header
  bool craftedKeys = false;  // characters' keys from collidingKeys, not random
};

using KeyBytes = std::array<uint8_t, 6>;

// FNV-1a, 32 bits, with no seed: the hash an attacker can aim at.
uint32_t unkeyedHash(std::string_view text);

// `count` distinct key byte runs (no "?" among them) whose owner key texts
// all have the same low 20 bits of unkeyedHash: keys crafted to pile into
// one run of a hash table that nothing seeds.
std::vector<KeyBytes> collidingKeys(int32_t count, uint64_t seed);

// Builds a whole database: an 8-byte header with the object count, then the
// records in a shuffled order.
std::vector<uint8_t> generateDatabase(const DatabaseShape& shape);

// A shape for a database of a few KB that still has every kind of record:
// kept and short characters, ships of kept, short and missing owners.
DatabaseShape smallShape(uint64_t seed);

// The worked example of the cleaner's transcript: 812 objects, of which 10
// short characters and the 12 ships that no kept character owns leave (790).
DatabaseShape workedExampleShape();

// A shape whose database is about `bytes` long, with the given seed.
DatabaseShape shapeForSize(int64_t bytes, uint64_t seed);

// Appends one record of `length` bytes: length field (length - 8), filler,
// `tag` at +13, and the six `key` bytes at `keyStart` (when keyStart >= 0).
// Filler comes from `seed`. REQUIRES: the record is long enough to hold
// what is placed in it.
void appendRecord(std::vector<uint8_t>& out, std::string_view tag, int32_t length, int32_t keyStart,
                  const uint8_t* key, uint64_t seed);

// Writes the header object count (bytes 4 to 7, little-endian).
void setHeaderCount(std::vector<uint8_t>& db, uint32_t count);

inline constexpr std::string_view kFurtherTags[] = {"?AVtWorldClock@@", "?AVtServerState@@",
                                                    "?AVtEconomyIndex@@"};

// Writes `bytes` as the whole of the file at `path`; false when that fails.
bool saveDatabase(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace qrv::gen
