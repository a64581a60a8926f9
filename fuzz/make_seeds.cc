// Writes the fuzzer's seed corpus: small generated databases, valid and
// damaged, one file each, into the folder given.
#include <filesystem>
#include <string>

#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool saved = true;
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    saved &= qrv::gen::saveDatabase(dir / ("valid-" + std::to_string(seed)),
                                    qrv::gen::generateDatabase(qrv::gen::smallShape(seed)));
  }
  int n = 0;
  for (const qrv::gen::NamedDatabase& db : qrv::gen::malformedDatabases()) {
    saved &= qrv::gen::saveDatabase(dir / ("malformed-" + std::to_string(++n)), db.bytes);
  }
  return saved ? 0 : 1;
}
