// A new file of the program's own, and writes into it. Nothing here ever
// writes into a file that exists: a new file is made exclusively, never
// through a link of its name, and takes its final name later
// (name_changes.h; the whole sequence is sealed_file.h's). One
// implementation per platform: new_file-posix.cc and new_file-win32.cc.
#pragma once

#include <cstdint>

#include "io/file_error.h"
#include "io/file_handle.h"

namespace qrv {

// A new file, open, or closed with the failure that kept it from being made.
struct NewFile {
  FileHandle file;
  FileResult result;
};

// Makes `name` as a new, empty file open for reading and writing. Fails when
// anything exists under that name; a link of that name is never followed.
NewFile createNewFile(const char* name);

// As createNewFile, but no one but its owner may read or write it (POSIX:
// 0600, whatever the umask), until it is given its access
// (giveAccessToOpenFile). Windows: as createNewFile, the folder's security.
NewFile createOwnerOnlyFile(const char* name);

// Writes all n bytes at the file's position; fails when any could not be
// written (a full disk, a file-size limit).
FileResult writeToFile(FileHandle file, const uint8_t* bytes, int64_t n);

// Flushes what was written to the disk itself.
FileResult flushToDisk(FileHandle file);

// A write past a file-size limit then fails as a write, instead of ending
// the process.
void ignoreFileSizeLimitSignal();

}  // namespace qrv
