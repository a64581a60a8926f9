// A database file read whole into memory, only ever opened for reading, its
// kind and size judged on the open file and its bytes read through it.
#pragma once

#include <cstdint>

#include "io/buffers.h"
#include "io/file.h"

namespace qrv {

// The database, in the current folder: only ever opened for reading.
inline constexpr char kInputFileName[] = "Qrvdata.sds";

// A whole database file in memory: exactly `length` bytes in file order.
struct DatabaseImage {
  ByteBuffer bytes;
  int32_t length = 0;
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
