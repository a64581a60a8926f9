#include <windows.h>

#include "io/access.h"
#include "io/platform-win32.h"

namespace qrv {

using win32::handleOf;
using win32::pathOf;

// Windows keeps no POSIX owner: the renamed file keeps the security of its
// own making, inherited from the folder; only the read-only attribute moves.
FileAccess accessOf(const char* name) {
  const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  FileAccess access;
  access.known = true;
  access.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return access;
}

AccessGiven giveAccess(const char* name, const FileAccess& access) {
  AccessGiven given;
  if (!access.readOnly) return given;
  const std::wstring wide = pathOf(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  given.mode = attributes != INVALID_FILE_ATTRIBUTES &&
               SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
  return given;
}

AccessGiven giveAccessToOpenFile(FileHandle file, const FileAccess& access) {
  AccessGiven given;
  if (!access.readOnly) return given;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &basic, sizeof basic)) {
    given.mode = false;
    return given;
  }
  // Zero times leave the file's times as they are; "normal" stands only alone.
  FILE_BASIC_INFO wanted{};
  wanted.FileAttributes =
      (basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY;
  given.mode =
      SetFileInformationByHandle(handleOf(file), FileBasicInfo, &wanted, sizeof wanted) != 0;
  return given;
}

}  // namespace qrv
