// qrvgen: writes a generated database.
//   qrvgen FILE [--size BYTES] [--NAME VALUE ...]
// --size picks counts for a database of about BYTES; every field of
// DatabaseSpec can be set by its name, e.g. --keptCharacters 300000.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "dbgen/dbgen.h"

namespace {

bool setField(qrv::gen::DatabaseSpec& spec, const std::string& name, long long value) {
  const auto v32 = static_cast<int32_t>(value);
  struct Field {
    const char* name;
    int32_t qrv::gen::DatabaseSpec::*member;
  };
  static const Field kFields[] = {
      {"keptCharacters", &qrv::gen::DatabaseSpec::keptCharacters},
      {"shortCharacters", &qrv::gen::DatabaseSpec::shortCharacters},
      {"shipsOfKept", &qrv::gen::DatabaseSpec::shipsOfKept},
      {"shipsOfShort", &qrv::gen::DatabaseSpec::shipsOfShort},
      {"shipsOfMissing", &qrv::gen::DatabaseSpec::shipsOfMissing},
      {"metaMapHexes", &qrv::gen::DatabaseSpec::metaMapHexes},
      {"newsStories", &qrv::gen::DatabaseSpec::newsStories},
      {"preparedMissions", &qrv::gen::DatabaseSpec::preparedMissions},
      {"auctionItems", &qrv::gen::DatabaseSpec::auctionItems},
      {"furtherObjects", &qrv::gen::DatabaseSpec::furtherObjects},
      {"characterMin", &qrv::gen::DatabaseSpec::characterMin},
      {"characterMax", &qrv::gen::DatabaseSpec::characterMax},
      {"shortMin", &qrv::gen::DatabaseSpec::shortMin},
      {"shortMax", &qrv::gen::DatabaseSpec::shortMax},
      {"shipMin", &qrv::gen::DatabaseSpec::shipMin},
      {"shipMax", &qrv::gen::DatabaseSpec::shipMax},
      {"otherMin", &qrv::gen::DatabaseSpec::otherMin},
      {"otherMax", &qrv::gen::DatabaseSpec::otherMax},
      {"headerDelta", &qrv::gen::DatabaseSpec::headerDelta},
  };
  for (const Field& f : kFields) {
    if (name == f.name) {
      spec.*f.member = v32;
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
  qrv::gen::DatabaseSpec spec;
  uint64_t seed = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  spec.seed = seed;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const long long value = std::strtoll(argv[i + 1], nullptr, 10);
    if (flag == "--seed") continue;
    if (flag == "--size") {
      spec = qrv::gen::specForSize(value, seed);
    } else if (flag.rfind("--", 0) != 0 || !setField(spec, flag.substr(2), value)) {
      std::cerr << "qrvgen: unknown option " << flag << "\n";
      return 2;
    }
  }
  const std::vector<uint8_t> db = qrv::gen::generateDatabase(spec);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(db.data()), static_cast<std::streamsize>(db.size()));
  out.close();
  if (!out) {
    std::cerr << "qrvgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
