#include <windows.h>

#include <string>

#include "io/folder_lock.h"
#include "io/platform-win32.h"

namespace qrv {

FolderLock lockFolder(const char* folder, const char* lockFile, FileHandle& held) {
  const std::string name =
      std::string(folder) == "." ? lockFile : std::string(folder) + "\\" + lockFile;
  const std::wstring path = win32::pathOf(name.c_str());
  // Closed by the system however the process ends, and the file with it. A
  // link is opened as itself: followed, its target would be the lock, and
  // removed as it closes.
  const HANDLE lock = CreateFileW(
      path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    held = win32::fileOf(lock);
    return FolderLock::kHeld;
  }
  if (GetLastError() == ERROR_SHARING_VIOLATION) return FolderLock::kTakenByAnother;
  // A name there that cannot be opened as the lock (a folder, a file that
  // may not be removed) would turn the lock off for every run: refused,
  // unless the folder may not be written at all (a read-only folder, share
  // or disk), where no run could change anything: a scratch file that goes
  // as it closes tells. With nothing there, the folder may not be written:
  // the run goes on as without the lock.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return FolderLock::kNotPossible;
  const std::wstring probe = win32::pathOf((name + ".tmp").c_str());
  const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (made == INVALID_HANDLE_VALUE) return FolderLock::kNotPossible;
  CloseHandle(made);
  return FolderLock::kNameInTheWay;
}

}  // namespace qrv
