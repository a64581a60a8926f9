// Damaged databases, each with one fault that a real file could carry, for
// the end-to-end tests and the fuzzer's seeds. Every one but "tag at byte 0"
// has a header count that matches its tags, so the clean itself runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::gen {

struct NamedDatabase {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<NamedDatabase> malformedDatabases();

}  // namespace qrv::gen
