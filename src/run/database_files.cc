#include "run/database_files.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace qrv {
namespace {

// The one-request read that loading and reading back share. `expected` is
// the number of bytes the file must deliver, or -1 to measure the file.
LoadResult readWhole(const char* name, int64_t expected, DatabaseImage& image) {
  // A folder opens like a file on some systems and may measure as empty.
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) return LoadResult::kCannotRead;
  int64_t length = expected;
  if (length < 0) {
    std::ifstream measure(name, std::ios::in | std::ios::binary);
    if (!measure) return LoadResult::kCannotRead;
    const std::streamoff start = measure.tellg();
    measure.seekg(0, std::ios::end);
    const std::streamoff end = measure.tellg();
    if (!measure || start < 0 || end < start) return LoadResult::kCannotRead;
    length = end - start;
  }
  // The length is held in 32 bits; a larger file cannot be loaded whole.
  if (length > std::numeric_limits<int32_t>::max()) return LoadResult::kCannotRead;

  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in) return LoadResult::kCannotRead;
  std::unique_ptr<uint8_t[]> bytes = allocateArray<uint8_t>(length);
  if (!bytes) return LoadResult::kOutOfMemory;
  in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(length));
  const bool complete = in.good() && in.gcount() == length;
  in.close();
  if (!complete || in.fail()) return LoadResult::kCannotRead;
  image.bytes = std::move(bytes);
  image.length = static_cast<int32_t>(length);
  return LoadResult::kLoaded;
}

}  // namespace

LoadResult loadDatabaseImage(DatabaseImage& image) { return readWhole(kInputFileName, -1, image); }

int32_t readHeaderObjectCount(const DatabaseImage& image) {
  uint32_t count = 0;
  for (int32_t i = 7; i >= 4; --i) {
    const uint32_t b = i < image.length ? image.bytes[i] : 0;
    count = count << 8 | b;
  }
  return static_cast<int32_t>(count);
}

bool openFilteredDatabase(std::ofstream& out) {
  out.open(kOutputFileName, std::ios::out | std::ios::binary | std::ios::trunc);
  return out.is_open();
}

bool writeFilteredDatabase(std::ofstream& out, const uint8_t* bytes, int32_t length) {
  out.write(reinterpret_cast<const char*>(bytes), length);
  out.close();
  return !out.fail();
}

LoadResult readBackFilteredDatabase(int32_t length, DatabaseImage& image) {
  return readWhole(kOutputFileName, length, image);
}

}  // namespace qrv
