// Writes the fuzzer's seed corpus: small generated databases, valid and
// damaged, one file each, into the folder given.
#include <filesystem>
#include <fstream>
#include <string>

#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    save("valid-" + std::to_string(seed), qrv::gen::generateDatabase(qrv::gen::smallShape(seed)));
  }
  int n = 0;
  for (const qrv::gen::NamedDatabase& db : qrv::gen::malformedDatabases()) {
    save("malformed-" + std::to_string(++n), db.bytes);
  }
  return 0;
}
