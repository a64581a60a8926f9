#include "dbgen/malformed.h"

#include <cstring>

#include "dbgen/dbgen.h"
#include "scan/records.h"
#include "scan/type_tag.h"

namespace qrv::gen {
namespace {

const uint8_t kOwner[6] = {0x0A, 0x0D, 0x1A, 0x00, 0x80, 0xFF};
const uint8_t kStranger[6] = {1, 2, 3, 4, 5, 6};

std::vector<uint8_t> base(uint64_t seed) { return generateDatabase(smallShape(seed)); }

void setField(std::vector<uint8_t>& db, size_t offset, uint32_t field) {
  for (int k = 0; k < 4; ++k) db[offset + k] = static_cast<uint8_t>(field >> (8 * k));
}

// Sets the header to the number of tags, so the census passes.
std::vector<uint8_t> counted(std::vector<uint8_t> db) {
  const auto total =
      static_cast<uint32_t>(countObjects(db.data(), static_cast<int32_t>(db.size())));
  setHeaderCount(db, total);
  return db;
}

}  // namespace

std::vector<NamedDatabase> malformedDatabases() {
  std::vector<NamedDatabase> out;
  {  // A kept character owning a ship, then cut 100 bytes short.
    std::vector<uint8_t> db = base(11);
    appendRecord(db, kShipTag, 120, kShipLayout.keyStart, kOwner, 1);
    appendRecord(db, kServCharacterTag, 400, kCharacterLayout.keyStart, kOwner, 2);
    db.resize(db.size() - 100);
    out.push_back({"truncated last record", counted(db)});
  }
  {  // A character whose length field is 0xFFFFFFFF (length 7 in 32 bits).
    std::vector<uint8_t> db = base(12);
    const size_t r = db.size();
    appendRecord(db, kServCharacterTag, 150, kCharacterLayout.keyStart, kStranger, 3);
    setField(db, r, 0xFFFFFFFFu);
    out.push_back({"length field 0xFFFFFFFF", counted(db)});
  }
  {  // A character owning a ship, whose length field wraps to a length of 0.
    std::vector<uint8_t> db = base(19);
    const size_t r = db.size();
    appendRecord(db, kServCharacterTag, 300, kCharacterLayout.keyStart, kOwner, 11);
    appendRecord(db, kShipTag, 100, kShipLayout.keyStart, kOwner, 12);
    setField(db, r, 0xFFFFFFF8u);
    out.push_back({"length field 0xFFFFFFF8", counted(db)});
  }
  {  // A character whose length (24) ends inside its own tag.
    std::vector<uint8_t> db = base(20);
    const size_t r = db.size();
    appendRecord(db, kServCharacterTag, 150, kCharacterLayout.keyStart, kStranger, 13);
    appendRecord(db, kMetaMapHexTag, 80, -1, nullptr, 14);
    setField(db, r, 16);
    out.push_back({"length ends inside the tag", counted(db)});
  }
  {  // A short character that starts at byte 0: the header is its first bytes.
    std::vector<uint8_t> db;
    appendRecord(db, kServCharacterTag, 150, kCharacterLayout.keyStart, kOwner, 15);
    const std::vector<uint8_t> rest = base(21);
    db.insert(db.end(), rest.begin() + 8, rest.end());
    appendRecord(db, kShipTag, 100, kShipLayout.keyStart, kOwner, 16);
    out.push_back({"short character at byte 0", counted(db)});
  }
  {  // A character in the middle whose range runs far past the end.
    std::vector<uint8_t> db = base(13);
    const size_t r = db.size();
    appendRecord(db, kServCharacterTag, 150, kCharacterLayout.keyStart, kStranger, 4);
    appendRecord(db, kShipTag, 100, kShipLayout.keyStart, kStranger, 5);
    setField(db, r, 0x7FFFFFF0u);
    out.push_back({"character range past the end", counted(db)});
  }
  {  // A negative length as a signed 32-bit value.
    std::vector<uint8_t> db = base(14);
    const size_t r = db.size();
    appendRecord(db, kShipTag, 100, kShipLayout.keyStart, kStranger, 6);
    setField(db, r, 0x80000000u);
    out.push_back({"negative length", counted(db)});
  }
  {  // The file starts with a tag: the header count is made of tag bytes.
    std::vector<uint8_t> db(kShipTag.begin(), kShipTag.end());
    const std::vector<uint8_t> rest = base(15);
    db.insert(db.end(), rest.begin() + 8, rest.end());
    out.push_back({"tag at byte 0", db});
  }
  {  // A ship tag right after the header: its record would start before byte 0.
    std::vector<uint8_t> db = base(16);
    const std::string early = std::string(kShipTag) + std::string(40, 'x');
    db.insert(db.begin() + 8, early.begin(), early.end());
    out.push_back({"record before the start", counted(db)});
  }
  {  // An unowned ship at the very end, too short to hold its key.
    std::vector<uint8_t> db = base(17);
    appendRecord(db, kShipTag, 30, -1, nullptr, 7);
    out.push_back({"ship key past the end", counted(db)});
  }
  {  // A short character whose length covers the unowned ship after it.
    std::vector<uint8_t> db = base(18);
    const size_t r = db.size();
    appendRecord(db, kServCharacterTag, 100, kCharacterLayout.keyStart, kStranger, 8);
    appendRecord(db, kShipTag, 150, kShipLayout.keyStart, kStranger, 9);
    appendRecord(db, kMetaMapHexTag, 80, -1, nullptr, 10);
    setField(db, r, 200 - 8);
    out.push_back({"overlapping records", counted(db)});
  }
  return out;
}

}  // namespace qrv::gen
