// An existing file opened for reading only, and read through its handle.
// Nothing here writes, and no open blocks on a pipe or a device: a file of
// the wrong kind opens at once, to be refused by its kind
// (describeOpenFile). One implementation per platform: reading-posix.cc and
// reading-win32.cc.
#pragma once

#include <cstdint>

#include "io/file_handle.h"
#include "io/file_identity.h"

namespace qrv {

// Why an open failed, taken where it failed: what the name stands for
// (kMissing, kUnknown or kInUse) and the system's number for the cause, 0
// when it gave none.
struct OpenFailure {
  FileKind kind = FileKind::kMissing;
  int error = 0;
};

// Opens an existing file for reading only. On failure returns a closed
// handle and sets `failure` (kind kMissing or kUnknown).
FileHandle openForReading(const char* name, OpenFailure& failure);

// As openForReading, but one that another program holds open for writing
// makes the open fail with kInUse: on Windows for as long as it is open no
// other program can open the file for writing either; on Linux a read lease
// tells (the write-lease probe), where the file system has leases and the
// user owns the file, and is given up at once, so that it never holds up
// another program's open.
// `check`, where given, says whether the question could be asked at all.
enum class WriterCheck {
  kMade,
  kNotOwner,  // Linux: a lease is only had on a file of one's own (or by root)
  kNoLeases,  // Linux: the file system has none
};
FileHandle openForReadingAlone(const char* name, OpenFailure& failure,
                               WriterCheck* check = nullptr);

// What a read gave: the bytes read, or the system's number for why it
// failed, taken where it failed.
struct FileRead {
  int64_t got = 0;
  bool failed = false;
  int error = 0;  // when failed; 0 when the system gave no reason
};

// Reads up to n bytes at the file's position, as many as there are before
// its end.
FileRead readFromFile(FileHandle file, uint8_t* buffer, int64_t n);

// Moves the file's position back to its first byte.
FileResult rewindFile(FileHandle file);

}  // namespace qrv
