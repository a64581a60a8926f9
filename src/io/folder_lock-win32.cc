#include <windows.h>

#include "io/folder_lock.h"
#include "io/platform-win32.h"

namespace qrv {

FolderLock lockThisFolder(const char* lockFile, FileHandle& held) {
  // Closed by the system however the process ends, and the file with it.
  const HANDLE lock =
      CreateFileW(win32::pathOf(lockFile).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    held = win32::fileOf(lock);
    return FolderLock::kHeld;
  }
  // Any other failure (a read-only folder or share, a file of that name that
  // may not be removed) would stop every run there if it refused: the run
  // goes on as without the lock, guarded as before against all but a
  // second run.
  return GetLastError() == ERROR_SHARING_VIOLATION ? FolderLock::kTakenByAnother
                                                   : FolderLock::kNotPossible;
}

}  // namespace qrv
