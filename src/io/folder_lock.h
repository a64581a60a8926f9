// One run at a time in a folder: two runs there would remove each other's
// new files and rename the other's half-written one into place. One
// implementation per platform: folder_lock-posix.cc and
// folder_lock-win32.cc.
#pragma once

#include "io/file_handle.h"

namespace qrv {

enum class FolderLock {
  kHeld,            // this process holds it
  kTakenByAnother,  // another process holds it
  kNotPossible,     // the system cannot lock this folder: the run goes on without it
};

// Locks the current folder until `held` is closed (closeFile) or the
// process ends: the system frees it however the process ends, a kill
// included, and nothing is left to undo. POSIX locks the folder itself
// (flock) and makes no file; Windows, which cannot lock a folder that way,
// makes `lockFile` in it, open with no sharing, and removes it as the handle
// closes. `held` is open only with kHeld.
FolderLock lockThisFolder(const char* lockFile, FileHandle& held);

}  // namespace qrv
