// Output that can never be mistaken for a good file before it is one: the
// bytes go into a new file of the program's own, which is flushed to the
// disk, read back through the same open file and checked, and only then
// renamed over the final name. A failure at any step removes the new file,
// and an interruption removes it too (file.h). Nothing is ever written into
// a file that exists, so a link under the final name is replaced, its target
// never written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qrv {

// Bytes written and read back at a time: a file of any size needs this
// much memory beside what its content is made from.
inline constexpr int32_t kReadBackWindowLength = 256 << 10;

// The new file's name, in the same folder as the final one: the final name
// with ".tmp". A leftover of a killed run is removed before the next one is
// made.
std::string newFileNameFor(const char* finalName);

// What a sealed file holds, made and checked in two separate walks.
struct SealedContent {
  int64_t length = 0;
  // Puts the next bytes of the content into `into`, at most `capacity` (the
  // whole window), and returns how many; 0 only at its end.
  std::function<int32_t(uint8_t* into, int32_t capacity)> next;
  // Whether `n` bytes read back from file position `at` are the content's
  // own; called on every window, in order, without the bytes `next` made.
  std::function<bool(const uint8_t* got, int64_t at, int32_t n)> check;
  // Whether what the content was made from still stands: asked after the
  // read-back, just before the rename, and with finalGoesFirst also before
  // the final name's file goes. None: it always does.
  std::function<bool()> stillTrue;
  // The file under the final name is removed as soon as the new file
  // exists and the folder has room for it, before anything is written, so
  // that it never stands beside a newer one it does not match; a failure
  // after that leaves none.
  bool finalGoesFirst = false;
};

// The step a sealing stopped at, or kSealed.
enum class SealStep {
  kSealed,
  kRemoveLeftover,  // a leftover under the new file's name could not be removed
  kCreate,          // the new file could not be made
  kNoSpace,         // the folder's free space is known to be too small
  kRemoveFinal,     // the old file under the final name could not be removed
  kWrite,           // a write, or the close after the read-back
  kFlush,
  kReadBack,   // the new file could not be read back
  kCompare,    // it was read back shorter, longer or other than written
  kWithdrawn,  // stillTrue said no
  kRename,     // it could not take the final name
};

struct Sealed {
  SealStep step = SealStep::kSealed;
  int error = 0;              // the system's error number (lastFileError), 0 when none
  int64_t freeSpace = -1;     // kNoSpace: the bytes free in the folder
  int64_t needed = 0;         // kNoSpace: the content's length
  bool finalRemoved = false;  // the old file under the final name is gone
};

// Writes `content` as the new file, checks it and renames it over
// `finalName`. `window` is scratch of `windowLength` bytes for the writes
// and the read-back.
// REQUIRES: windowLength > 0.
Sealed sealNewFile(const char* finalName, const SealedContent& content, uint8_t* window,
                   int32_t windowLength);

}  // namespace qrv
