// The output database "Qrvdata.out" in the current folder: checked, created
// or emptied, written in one pass, then read back and compared. Binary mode,
// so every byte passes unchanged.
#pragma once

#include <cstdint>
#include <fstream>

namespace qrv {

inline constexpr char kOutputFileName[] = "Qrvdata.out";

enum class OutputTarget {
  kMissing,     // no such file (the cleaner will make it)
  kOwnFile,     // a regular file that is not "Qrvdata.sds"
  kIsTheInput,  // the same file as "Qrvdata.sds", through a link
  kNotAFile,    // a folder, a pipe, a device, or a link to one
  kUnknown,     // cannot be looked at, so cannot be known to be safe
};

// What "Qrvdata.out" is now, judged by name before it is opened for writing
// (by the cleaner, or by qrvsetcount): emptying or changing the input, or
// writing to a pipe or a device, must never happen.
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

}  // namespace qrv
