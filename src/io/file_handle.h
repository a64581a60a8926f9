// An open file, and what every open file can do whatever it was opened for:
// be closed, or be held by a second handle. Every other call of io that
// takes a FileHandle acts on the file opened, never on a name again, so
// that nothing swapped in under the name meanwhile is mistaken for it.
// One implementation per platform: file_handle-posix.cc and
// file_handle-win32.cc.
#pragma once

#include <cstdint>

#include "io/file_error.h"

namespace qrv {

// A descriptor (POSIX) or a handle (Windows); -1 when closed.
struct FileHandle {
  intptr_t value = -1;
};

inline bool isOpen(FileHandle file) { return file.value != -1; }

// Closes the file; fails when the close reports an error.
FileResult closeFile(FileHandle file);

// A second handle to the same open file, closed on its own: while either
// is open the file stays in being, and the system numbers no other file as
// it (FileIdentity), even once its names are gone. Closed when it cannot
// be had.
FileHandle duplicateHandle(FileHandle file);

}  // namespace qrv
