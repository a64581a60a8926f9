// Output that can never be mistaken for a good database before it is one:
// the bytes go into a new file of the program's own, which is flushed to the
// disk, read back through the same open file and compared byte for byte,
// and only then renamed over the final name. A failure at any step removes
// the new file and leaves the final name as it was; an interruption removes
// it too (file.h). Nothing is ever written into a file that exists, so a
// link under the final name is replaced, its target never written.
#pragma once

#include <cstdint>
#include <functional>

#include "clean/clean.h"
#include "io/file.h"

namespace qrv {

// The cleaned database, in the current folder beside the input.
inline constexpr char kOutputFileName[] = "Qrvdata.out";

// The new file's name, in the same folder as the final one: neither the
// server nor an operator uses it. A leftover of a killed run is removed
// before the next one is made.
inline constexpr char kNewFileName[] = "Qrvdata.out.tmp";

// Bytes written and compared at a time: the one copy of a database in
// memory is all the output needs beside this.
inline constexpr int32_t kReadBackWindowLength = 256 << 10;

enum class Sealed {
  kSealed,
  kCannotCreate,  // the new file could not be made
  kCannotWrite,   // a write, the flush or the close failed
  kNotReadBack,   // the file read back is shorter, longer or other than written
  kCannotRename,  // it could not take the final name
  kWithdrawn,     // checked, but the caller's last check before the rename failed
};

// Writes the filtered image of `clean` as the new file, assembled through
// its text window, checks it, asks `lastCheck` whether what it was made
// from still stands, and only then renames it over `finalName`. `window` is
// scratch of `windowLength` bytes for the writes and the read-back;
// `objectCount` gets the objects counted in the bytes as read back from the
// disk, on success.
// REQUIRES: windowLength > 0.
Sealed sealNewFile(const char* finalName, const CleanedImage& clean, uint8_t* window,
                   int32_t windowLength, int32_t& objectCount,
                   const std::function<bool()>& lastCheck);

enum class OutputTarget {
  kMissing,     // no such file
  kOwnFile,     // a regular file that is not "Qrvdata.sds"
  kIsTheInput,  // the same file as "Qrvdata.sds", through a link
  kNotAFile,    // a folder, a pipe, a device, or a link to one
  kUnknown,     // cannot be looked at
};

// What "Qrvdata.out" is now, judged by name: an early refusal that can tell
// an operator what is wrong before anything is touched. Safety does not
// rest on it: nothing is ever written into the file under that name.
OutputTarget checkOutputTarget();

struct Comparison {
  enum Kind { kSame, kShorter, kLonger, kDiffers, kCannotRead } kind = kSame;
  int64_t at = 0;       // kShorter: the file's length; kDiffers: the first differing position
  int32_t objects = 0;  // kSame: the objects counted in the bytes read
};

// Compares an open file, from its position on, with the filtered image of
// `clean`, a window of `windowLength` bytes at a time, and counts the
// objects in what it reads. The expected bytes are the input's kept pieces
// themselves, not the assembly that wrote the file, so the comparison also
// checks that. With `skipHeaderCount`, the header's count bytes may differ.
// REQUIRES: windowLength > 0.
Comparison compareFileWith(FileHandle file, const CleanedImage& clean, uint8_t* window,
                           int32_t windowLength, bool skipHeaderCount);

}  // namespace qrv
