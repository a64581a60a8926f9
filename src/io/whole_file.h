// A database file whole in memory, only ever opened for reading, its kind
// and size judged on the open file and its bytes taken through it: mapped
// where the platform maps it (the system's own copy, nothing read twice),
// else read into one buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "io/buffers.h"
#include "io/file.h"

namespace qrv {

// The database, in the current folder: only ever opened for reading.
inline constexpr char kInputFileName[] = "Qrvdata.sds";

struct Unmap {
  int64_t length = 0;
  void operator()(const uint8_t* p) const { unmapFile(p, length); }
};
using MappedBytes = std::unique_ptr<const uint8_t[], Unmap>;

// A whole database file in memory: exactly `length` bytes in file order at
// `bytes`, which one of the two holders owns.
struct DatabaseImage {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  MappedBytes mapped;
  ByteBuffer read;
};

enum class LoadResult {
  kLoaded,
  kCannotRead,  // missing, no regular file, unreadable, shorter than measured, or 2 GiB or more
  kOutOfMemory,
};

// Loads the file `name` whole. Anything but a regular file (a folder, a pipe,
// a device, whatever is swapped in under the name) is refused as soon as it
// is open, before a byte is read, so that nothing can block. `identity` is
// that of the file loaded.
LoadResult loadDatabaseFile(const char* name, DatabaseImage& image, FileIdentity& identity);

}  // namespace qrv
