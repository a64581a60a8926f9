// A file whole in memory, only ever opened for reading, its kind and size
// judged on the open file and its bytes taken through it: mapped where the
// platform maps it (the system's own copy, nothing read twice), else read
// into one buffer. What the file was when it was opened is noted, so that a
// run can tell at its end whether another program wrote, cut or replaced it
// meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "io/buffers.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/mapping.h"
#include "io/reading.h"

namespace qrv {

struct Unmap {
  int64_t length = 0;
  void operator()(const uint8_t* p) const { unmapFile(p, length); }
};
using MappedBytes = std::unique_ptr<const uint8_t[], Unmap>;

struct CloseFile {
  void operator()(FileHandle* file) const {
    closeFile(*file);
    delete file;
  }
};
using HeldFile = std::unique_ptr<FileHandle, CloseFile>;

// A whole file in memory: exactly `length` bytes in file order at `bytes`,
// which one of the two holders owns. A mapped file is held open, as its
// bytes are the file's own; a read one is closed once read.
struct WholeFile {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  MappedBytes mapped;
  ByteBuffer read;
  HeldFile held;
  FileIdentity identity;  // as opened
  // The hash (hash64) of the bytes as loaded, taken on every load: only the
  // bytes themselves show a store through another program's shared mapping
  // of the file, or a write whose times were put back, as neither need move
  // the size or the times.
  uint64_t hash = 0;
  // A file read into the buffer is the run's own copy: a check reads the
  // file again to hash it, where its times may not show a write (written
  // lately, or kept where times do not show every write; file_identity.h).
  bool readAgainToCheck = false;
  // Whether the check for a writer holding it open could be made as it was
  // opened (io/reading.h).
  WriterCheck writerCheck = WriterCheck::kMade;
};

enum class LoadResult {
  kLoaded,
  kCannotRead,  // missing, no regular file, unreadable, shorter than measured, or 2 GiB or more
  kOutOfMemory,
  kInUse,  // another program holds it open for writing (Windows)
};

// Loads the file `name` whole. Anything but a regular file (a folder, a pipe,
// a device, whatever is swapped in under the name) is refused as soon as it
// is open, before a byte is read, so that nothing can block.
LoadResult loadWholeFile(const char* name, WholeFile& image);

// True when both loaded files hold the same bytes.
bool sameBytes(const WholeFile& a, const WholeFile& b);

enum class FileChange {
  kUnchanged,
  kChanged,      // written to since it was opened
  kCutShort,     // shorter than when it was opened
  kReplaced,     // the name now stands for another file, or for none
  kCannotCheck,  // the check itself failed (a look at the file, or reading it)
};

struct FileCheck {
  FileChange change = FileChange::kUnchanged;
  int error = 0;  // kCannotCheck: the system's error number, 0 when none
};

enum class CheckDepth {
  kTimes,  // the name, the size and the times only: cheap, for a check before the last
  kBytes,  // and the bytes' hash
};

// Whether the file loaded into `image` is still as it was when it was
// opened, and still under `name`; with kBytes, whether it also still has
// the same bytes.
FileCheck checkFileUnchanged(const char* name, const WholeFile& image,
                             CheckDepth depth = CheckDepth::kBytes);

}  // namespace qrv
