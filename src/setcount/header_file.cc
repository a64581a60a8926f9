#include "setcount/header_file.h"

#include <cstring>
#include <fstream>

#include "run/input_file.h"

namespace qrv {

HeaderWrite writeHeaderCountInPlace(const char* name, const uint8_t* header) {
  // in | out without trunc: an existing file only, its length kept.
  std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
  if (!file.is_open()) return HeaderWrite::kCannotOpen;
  file.seekp(4);
  file.write(reinterpret_cast<const char*>(header + 4), 4);
  file.close();
  if (file.fail()) return HeaderWrite::kCannotWrite;
  uint8_t back[8];
  if (!readFileInto(name, 8, back) || std::memcmp(back, header, 8) != 0) {
    return HeaderWrite::kNotReadBack;
  }
  return HeaderWrite::kWritten;
}

}  // namespace qrv
