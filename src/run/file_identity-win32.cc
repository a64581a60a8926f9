#include <windows.h>

#include "run/file_identity.h"

namespace qrv {

FileIdentity identifyFile(const char* name) {
  // No access asked: only the file's attributes are read. Backup semantics
  // let a folder open too, so that it is seen as one. Links are followed.
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::kMissing
                                                                           : FileKind::kUnknown};
  }
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info)) {
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity.kind = regular ? FileKind::kRegular : FileKind::kOther;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  } else {
    identity.kind = FileKind::kUnknown;
  }
  CloseHandle(file);
  return identity;
}

}  // namespace qrv
