// The input database "Qrvdata.sds" in the current folder: only ever opened
// for reading, in binary mode, so every byte passes unchanged.
#pragma once

#include <cstdint>

#include "run/buffers.h"

namespace qrv {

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

// Loads the file `name` whole with one read request, only ever opened for
// reading. Anything but a regular file (a folder, a pipe, a device) is
// refused before it is opened, so that nothing can block.
LoadResult loadDatabaseFile(const char* name, DatabaseImage& image);

// loadDatabaseFile of "Qrvdata.sds".
LoadResult loadDatabaseImage(DatabaseImage& image);

// Requests `length` bytes of `name` into `buffer` with one read; true only
// when all of them arrived and the file closed cleanly.
bool readFileInto(const char* name, int64_t length, uint8_t* buffer);

}  // namespace qrv
