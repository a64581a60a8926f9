#include <windows.h>

#include <string>

#include "io/folder_lock.h"
#include "io/platform-win32.h"

namespace qrv {
namespace {

// Whether a run could write in the folder of `name` at all: a scratch file
// that goes as it closes tells (a read-only folder, share or disk cannot
// take it). Anything already under the scratch name tells nothing, and is
// taken as "it does": else planting it would turn the lock off.
bool folderTakesFiles(const std::string& name) {
  const std::wstring probe = win32::pathOf((name + ".tmp").c_str());
  const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (made == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           GetFileAttributesW(probe.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  CloseHandle(made);
  return true;
}

// A lock file that is there already: another run's (held without sharing),
// a leftover of ours (empty: a run the system stopped), or something that
// is not ours to hold or remove (a folder, a link, a file with bytes in it).
// `made` is why making it new failed: a name there says so even when a look
// at it follows a link to nothing (as Wine's does).
FolderLock holdExisting(const std::string& name, DWORD made, FileHandle& held) {
  const std::wstring path = win32::pathOf(name.c_str());
  const HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return FolderLock::kTakenByAnother;
    const bool there = made == ERROR_FILE_EXISTS || made == ERROR_ALREADY_EXISTS ||
                       GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    return there && folderTakesFiles(name) ? FolderLock::kNameInTheWay : FolderLock::kNotPossible;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ours =
      GetFileInformationByHandle(lock, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
  if (!ours) {
    CloseHandle(lock);
    return folderTakesFiles(name) ? FolderLock::kNameInTheWay : FolderLock::kNotPossible;
  }
  // Held as the lock all the same, and left as it was found.
  held = win32::fileOf(lock);
  return FolderLock::kHeld;
}

}  // namespace

FolderLock lockFolder(const char* folder, const char* lockFile, FileHandle& held) {
  const std::string name =
      std::string(folder) == "." ? lockFile : std::string(folder) + "\\" + lockFile;
  // Made new, it is ours: closed by the system however the process ends,
  // and the file with it. Only a file this run made is ever removed so: a
  // link there, followed (as Wine follows a POSIX one), would take its
  // target with it.
  const HANDLE lock = CreateFileW(
      win32::pathOf(name.c_str()).c_str(), GENERIC_READ | DELETE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    held = win32::fileOf(lock);
    return FolderLock::kHeld;
  }
  return holdExisting(name, GetLastError(), held);
}

}  // namespace qrv
