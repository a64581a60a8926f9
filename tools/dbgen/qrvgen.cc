// qrvgen: writes a generated database.
//   qrvgen FILE [--size BYTES] [--seed N] [--FIELD VALUE ...]
// --size and --seed pick the shape; field options then change it, whatever
// their order. A bad command line writes nothing and exits 2.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dbgen/dbgen.h"
#include "scan/owner_key.h"
#include "scan/records.h"
#include "scan/type_tag.h"

namespace {

using qrv::gen::DatabaseShape;

constexpr char kUsage[] =
    "usage: qrvgen FILE [--size BYTES] [--seed N] [--OPTION VALUE ...]\n"
    "Writes a generated database to FILE: the 8-byte header with the object count,\n"
    "then the records of every kind in a shuffled order. Without --size the counts\n"
    "are the defaults below; --size replaces them with counts for about BYTES bytes.\n"
    "The other options then set one value each, whatever their order. N is a number\n"
    "of records, BYTES a number of bytes, which takes a suffix K, M or G: powers of\n"
    "1024 (4M = 4194304 bytes). The cleaner removes the characters under 219 bytes\n"
    "and the ships of short or missing owners.\n"
    "\n"
    "  --size BYTES              the database's length, about (0 to 2047M; default: none)\n"
    "  --seed N                  the seed of every random choice (0 to 2^64-1; default 1)\n";

// The shortest record of each kind that holds what appendRecord places in
// it: the tag at +13 and, for characters and ships, the owner key.
constexpr int32_t kCharacterNeeds = qrv::kCharacterLayout.keyStart + qrv::kOwnerKeyBytes;
constexpr int32_t kShipNeeds = qrv::kShipLayout.keyStart + qrv::kOwnerKeyBytes;
constexpr int32_t kOtherNeeds = [] {
  size_t longest = 0;
  for (std::string_view tag :
       {qrv::kMetaMapHexTag, qrv::kNewsStoryTag, qrv::kPreparedMissionsTag, qrv::kAuctionItemTag,
        qrv::gen::kFurtherTags[0], qrv::gen::kFurtherTags[1], qrv::gen::kFurtherTags[2]}) {
    longest = std::max(longest, tag.size());
  }
  return qrv::kTagOffsetInRecord + static_cast<int32_t>(longest);
}();
static_assert(qrv::kTagOffsetInRecord + std::ssize(qrv::kServCharacterTag) <= kCharacterNeeds);
static_assert(qrv::kTagOffsetInRecord + std::ssize(qrv::kShipTag) <= kShipNeeds);

// Min is always followed by its Max in kFields.
enum class Kind { Count, Min, Max, Delta };

struct Field {
  const char* name;
  int32_t DatabaseShape::*member;
  Kind kind;
  const char* meaning;   // for --help
  int32_t shortest = 0;  // for a Min: the least record length of its kind
};

constexpr Field kFields[] = {
    {"keptCharacters", &DatabaseShape::keptCharacters, Kind::Count,
     "characters of characterMin..characterMax bytes"},
    {"shortCharacters", &DatabaseShape::shortCharacters, Kind::Count,
     "characters of shortMin..shortMax bytes"},
    {"shipsOfKept", &DatabaseShape::shipsOfKept, Kind::Count, "ships owned by a kept character"},
    {"shipsOfShort", &DatabaseShape::shipsOfShort, Kind::Count, "ships owned by a short character"},
    {"shipsOfMissing", &DatabaseShape::shipsOfMissing, Kind::Count, "ships owned by no character"},
    {"metaMapHexes", &DatabaseShape::metaMapHexes, Kind::Count, "map hex objects"},
    {"newsStories", &DatabaseShape::newsStories, Kind::Count, "news story objects"},
    {"preparedMissions", &DatabaseShape::preparedMissions, Kind::Count,
     "prepared missions objects"},
    {"auctionItems", &DatabaseShape::auctionItems, Kind::Count, "auction item objects"},
    {"furtherObjects", &DatabaseShape::furtherObjects, Kind::Count,
     "objects of other classes; the cleaner expects 3"},
    {"characterMin", &DatabaseShape::characterMin, Kind::Min, "least length of a kept character",
     kCharacterNeeds},
    {"characterMax", &DatabaseShape::characterMax, Kind::Max,
     "greatest length of a kept character"},
    {"shortMin", &DatabaseShape::shortMin, Kind::Min, "least length of a short character",
     kCharacterNeeds},
    {"shortMax", &DatabaseShape::shortMax, Kind::Max, "greatest length of a short character"},
    {"shipMin", &DatabaseShape::shipMin, Kind::Min, "least length of a ship", kShipNeeds},
    {"shipMax", &DatabaseShape::shipMax, Kind::Max, "greatest length of a ship"},
    {"otherMin", &DatabaseShape::otherMin, Kind::Min, "least length of any other object",
     kOtherNeeds},
    {"otherMax", &DatabaseShape::otherMax, Kind::Max, "greatest length of any other object"},
    {"headerDelta", &DatabaseShape::headerDelta, Kind::Delta,
     "added to the header's object count; not 0: a mismatch"},
};

// Lengths in bytes, which take the K, M and G suffixes.
constexpr bool isLength(Kind kind) { return kind == Kind::Min || kind == Kind::Max; }

constexpr bool maxFollowsEachMin() {
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const bool maxNext = i + 1 < std::size(kFields) && kFields[i + 1].kind == Kind::Max;
    if ((kFields[i].kind == Kind::Min) != maxNext) return false;
  }
  return true;
}
static_assert(maxFollowsEachMin());

struct Options {
  std::string file;
  bool help = false;
  int64_t size = -1;  // not given: the default shape
  uint64_t seed = 1;
  std::vector<std::pair<const Field*, int32_t>> fields;
};

// The whole of `text` as an integer in [lo, hi]; from_chars takes no sign
// "+", no spaces and no base prefix, so what it reads is what was meant.
template <typename T>
bool parseNumber(const std::string& text, T lo, T hi, T& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

// The whole of `text` as a number of bytes in [0, hi]: digits, then
// optionally K, M or G for 1024, 1024^2 or 1024^3 of them.
bool parseBytes(std::string text, int64_t hi, int64_t& out) {
  int64_t unit = 1;
  for (const auto& [suffix, shift] : {std::pair{'K', 10}, {'M', 20}, {'G', 30}}) {
    if (!text.empty() && text.back() == suffix) unit = int64_t{1} << shift;
  }
  if (unit > 1) text.pop_back();
  int64_t count;
  if (!parseNumber<int64_t>(text, 0, hi / unit, count)) return false;
  out = count * unit;
  return true;
}

// Fills `o` from the command line; returns what is wrong, or "" when nothing.
std::string parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") o.help = true;
  }
  if (o.help) return "";
  if (argc < 2) return "no FILE given";
  o.file = argv[1];
  if (o.file.empty() || o.file[0] == '-') return "FILE must come first, not " + o.file;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr char kBytesRange[] =
      " (0 to 2147483647 bytes; a suffix K, M or G: times 1024^1, ^2, ^3)";
  std::set<std::string> seen;
  for (int i = 2; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag.rfind("--", 0) != 0) return "expected an option, not " + flag;
    const std::string name = flag.substr(2);
    const Field* field = nullptr;
    for (const Field& f : kFields) {
      if (name == f.name) field = &f;
    }
    if (field == nullptr && name != "size" && name != "seed") return "unknown option " + flag;
    if (i + 1 >= argc) return flag + " needs a value";
    if (!seen.insert(name).second) return flag + " is given twice";
    const std::string text = argv[i + 1];
    const std::string bad = flag + ": " + (text.empty() ? "empty value" : "bad value " + text);
    if (name == "seed") {
      if (!parseNumber<uint64_t>(text, 0, std::numeric_limits<uint64_t>::max(), o.seed)) {
        return bad + " (an integer from 0 to 2^64-1)";
      }
    } else if (name == "size") {
      if (!parseBytes(text, kMax, o.size)) return bad + kBytesRange;
    } else if (isLength(field->kind)) {
      int64_t value;
      if (!parseBytes(text, kMax, value)) return bad + kBytesRange;
      o.fields.emplace_back(field, static_cast<int32_t>(value));
    } else {
      const int32_t lo = field->kind == Kind::Delta ? std::numeric_limits<int32_t>::min() : 0;
      int32_t value;
      if (!parseNumber<int32_t>(text, lo, kMax, value)) {
        return bad + (lo == 0 ? " (0 to 2147483647)" : " (a 32-bit integer)");
      }
      o.fields.emplace_back(field, value);
    }
  }
  return "";
}

// The shape the options ask for, or what makes it impossible in `error`.
DatabaseShape buildShape(const Options& o, std::string& error) {
  DatabaseShape shape = o.size >= 0 ? qrv::gen::shapeForSize(o.size, o.seed) : DatabaseShape{};
  shape.seed = o.seed;
  for (const auto& [field, value] : o.fields) shape.*field->member = value;
  for (const Field& f : kFields) {
    if (f.kind != Kind::Min) continue;
    const Field& max = (&f)[1];  // its Max
    const int32_t lo = shape.*f.member;
    const int32_t hi = shape.*max.member;
    if (lo < f.shortest) {
      error = "--" + std::string(f.name) + " is " + std::to_string(lo) + ", below the " +
              std::to_string(f.shortest) + " bytes such a record needs";
    } else if (lo > hi) {
      error = "--" + std::string(f.name) + " " + std::to_string(lo) + " is greater than --" +
              max.name + " " + std::to_string(hi);
    }
    if (!error.empty()) break;
  }
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error = parse(argc, argv, options);
  if (options.help) {
    std::cout << kUsage;
    const DatabaseShape defaults;
    for (const Field& f : kFields) {
      std::string option = std::string("--") + f.name + (isLength(f.kind) ? " BYTES" : " N");
      option.resize(std::max<size_t>(option.size() + 1, 26), ' ');
      std::cout << "  " << option << f.meaning << " (";
      if (f.kind == Kind::Min) std::cout << "at least " << f.shortest << "; ";
      std::cout << "default " << defaults.*f.member << ")\n";
    }
    return 0;
  }
  const DatabaseShape shape = error.empty() ? buildShape(options, error) : DatabaseShape{};
  if (!error.empty()) {
    std::cerr << "qrvgen: " << error << "\n(qrvgen --help lists the options)\n";
    return 2;
  }
  try {
    if (!qrv::gen::saveDatabase(options.file, qrv::gen::generateDatabase(shape))) {
      std::cerr << "qrvgen: cannot write " << options.file << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    // A shape of billions of records or bytes does not fit in memory.
    std::cerr << "qrvgen: cannot build that database: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
