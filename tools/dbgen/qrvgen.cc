// qrvgen: writes a generated database.
//   qrvgen FILE [--size BYTES] [--NAME VALUE ...]
// --size picks counts for a database of about BYTES; every field of
// DatabaseShape can be set by its name, e.g. --keptCharacters 300000.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "dbgen/dbgen.h"

namespace {

bool setField(qrv::gen::DatabaseShape& shape, const std::string& name, long long value) {
  const auto v32 = static_cast<int32_t>(value);
  struct Field {
    const char* name;
    int32_t qrv::gen::DatabaseShape::*member;
  };
  static const Field kFields[] = {
      {"keptCharacters", &qrv::gen::DatabaseShape::keptCharacters},
      {"shortCharacters", &qrv::gen::DatabaseShape::shortCharacters},
      {"shipsOfKept", &qrv::gen::DatabaseShape::shipsOfKept},
      {"shipsOfShort", &qrv::gen::DatabaseShape::shipsOfShort},
      {"shipsOfMissing", &qrv::gen::DatabaseShape::shipsOfMissing},
      {"metaMapHexes", &qrv::gen::DatabaseShape::metaMapHexes},
      {"newsStories", &qrv::gen::DatabaseShape::newsStories},
      {"preparedMissions", &qrv::gen::DatabaseShape::preparedMissions},
      {"auctionItems", &qrv::gen::DatabaseShape::auctionItems},
      {"furtherObjects", &qrv::gen::DatabaseShape::furtherObjects},
      {"characterMin", &qrv::gen::DatabaseShape::characterMin},
      {"characterMax", &qrv::gen::DatabaseShape::characterMax},
      {"shortMin", &qrv::gen::DatabaseShape::shortMin},
      {"shortMax", &qrv::gen::DatabaseShape::shortMax},
      {"shipMin", &qrv::gen::DatabaseShape::shipMin},
      {"shipMax", &qrv::gen::DatabaseShape::shipMax},
      {"otherMin", &qrv::gen::DatabaseShape::otherMin},
      {"otherMax", &qrv::gen::DatabaseShape::otherMax},
      {"headerDelta", &qrv::gen::DatabaseShape::headerDelta},
  };
  for (const Field& f : kFields) {
    if (name == f.name) {
      shape.*f.member = v32;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::cerr << "usage: qrvgen FILE [--size BYTES] [--seed N] [--FIELD VALUE ...]\n";
    return 2;
  }
  qrv::gen::DatabaseShape shape;
  uint64_t seed = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  shape.seed = seed;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const long long value = std::strtoll(argv[i + 1], nullptr, 10);
    if (flag == "--seed") continue;
    if (flag == "--size") {
      shape = qrv::gen::shapeForSize(value, seed);
    } else if (flag.rfind("--", 0) != 0 || !setField(shape, flag.substr(2), value)) {
      std::cerr << "qrvgen: unknown option " << flag << "\n";
      return 2;
    }
  }
  const std::vector<uint8_t> db = qrv::gen::generateDatabase(shape);
  if (!qrv::gen::saveDatabase(argv[1], db)) {
    std::cerr << "qrvgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
