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
  // Windows: something stands under the lock file's name that is not ours
  // to hold or remove (a folder, a link, a file with something in it), in a
  // folder a run could write: refused, as it would turn the lock off.
  kNameInTheWay,
};

// Locks the folder `folder` (a path; "." for the current one) until `held`
// is closed (closeFile) or the process ends: the system frees it however the
// process ends, a kill included, and nothing is left to undo. POSIX locks
// the folder itself (flock) and makes no file; Windows, which cannot lock a
// folder that way, makes `lockFile` in it new, open with no sharing, and
// removes it as the handle closes. One found there already is held only
// when it is empty (a run the system stopped left it), and left as it was;
// nothing a run did not make is ever removed. `held` is open only with
// kHeld.
FolderLock lockFolder(const char* folder, const char* lockFile, FileHandle& held);

// lockFolder of the current folder.
inline FolderLock lockThisFolder(const char* lockFile, FileHandle& held) {
  return lockFolder(".", lockFile, held);
}

}  // namespace qrv
