// The two database files, with fixed names in the current directory: the
// input "Qrvdata.sds", only ever opened for reading, and the output
// "Qrvdata.out", created or truncated, written, then read back. Both are
// opened in binary mode, so every byte passes unchanged.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace qrv {

inline constexpr char kInputFileName[] = "Qrvdata.sds";
inline constexpr char kOutputFileName[] = "Qrvdata.out";

struct FreeBuffer {
  void operator()(void* p) const { std::free(p); }
};
// A byte buffer from the C heap, so that it can grow in place (realloc).
using ByteBuffer = std::unique_ptr<uint8_t[], FreeBuffer>;

// Allocates n bytes (at least one, so an empty image has a buffer too), or
// returns null when memory is short.
ByteBuffer allocateBytes(int64_t n);

// Grows `buffer` to n bytes (at least one), keeping its contents; false, with
// the buffer unchanged, when memory is short or n does not fit the address
// space (as on 32-bit Windows).
bool growBytes(ByteBuffer& buffer, int64_t n);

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

// Loads "Qrvdata.sds" whole with one read request. Anything but a regular
// file (a folder, a pipe, a device) is refused before it is opened, so that
// nothing can block.
LoadResult loadDatabaseImage(DatabaseImage& image);

// The header object count: bytes 4 to 7, little-endian, as a signed 32-bit
// value. Header bytes beyond the end of a short image count as 0.
int32_t readHeaderObjectCount(const DatabaseImage& image);

enum class OutputTarget {
  kWritable,    // missing (it will be made) or a regular file of its own
  kIsTheInput,  // the same file as "Qrvdata.sds", through a link
  kNotAFile,    // a folder, a pipe, a device, or a link to one
  kUnknown,     // cannot be looked at, so cannot be known to be safe
};

// What "Qrvdata.out" is now, judged before it is opened for writing:
// emptying the input, or writing to a pipe or a device, must never happen.
OutputTarget checkOutputTarget();

// Opens "Qrvdata.out" for writing, creating it or emptying an existing one.
// Returns false when it cannot be opened. Past a file-size limit, writes
// fail instead of ending the process.
bool openFilteredDatabase(std::ofstream& out);

// Writes `length` bytes and closes the stream. Returns false when a write or
// the close failed: the file on disk then cannot be trusted.
bool writeFilteredDatabase(std::ofstream& out, const uint8_t* bytes, int32_t length);

enum class ReadBack {
  kMatches,
  kCannotRead,  // cannot be opened, or holds fewer than `length` bytes
  kDiffers,     // holds other bytes than were written
};

// Reads the first `length` bytes of "Qrvdata.out" with one read request into
// `buffer`, which the caller provides with room for them, and compares them
// with `written`.
ReadBack readBackFilteredDatabase(const uint8_t* written, int32_t length, uint8_t* buffer);

// Allocates n elements (at least one), or returns null when memory is
// short; never throws.
template <typename T>
std::unique_ptr<T[]> allocateArray(int64_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n > 0 ? n : 1]);
}

}  // namespace qrv
