#include <windows.h>

#include "io/file_identity.h"
#include "io/platform-win32.h"

namespace qrv {
namespace {

using win32::failureKind;
using win32::handleOf;
using win32::pathOf;
using win32::ticks;

FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    return {.kind = FileKind::kUnknown, .error = static_cast<int>(GetLastError())};
  }
  // A reparse point is seen only when opened as itself (identifyName).
  const bool regular =
      GetFileType(handle) == FILE_TYPE_DISK &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  identity.kind = regular ? FileKind::kRegular : FileKind::kOther;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  identity.size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  identity.modified = ticks(info.ftLastWriteTime);
  // The change time moves with the attributes too; not every file system
  // keeps one, and then the write time alone tells.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    identity.changed = basic.ChangeTime.QuadPart;
  }
  return identity;
}

// Only the file's attributes are read. Backup semantics let a folder open
// too, so that it is seen as one.
FileIdentity identifyOpening(const char* name, DWORD flags) {
  HANDLE file = CreateFileW(pathOf(name).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = static_cast<int>(GetLastError());
    const FileKind kind = failureKind();
    return {.kind = kind, .error = kind == FileKind::kMissing ? 0 : error};
  }
  const FileIdentity identity = identityOf(file);
  CloseHandle(file);
  return identity;
}

}  // namespace

bool modifiedLately(const FileIdentity& file) {
  // Longer than the coarsest file times (FAT's 2 seconds), in 100 ns ticks.
  constexpr int64_t kTimesDoubtful = int64_t{3} * 10000000;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return file.modified > ticks(now) - kTimesDoubtful;
}

// Links are followed.
FileIdentity identifyFile(const char* name) { return identifyOpening(name, 0); }

FileIdentity identifyName(const char* name) {
  return identifyOpening(name, FILE_FLAG_OPEN_REPARSE_POINT);
}

bool isLink(const char* name) {
  const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FileIdentity describeOpenFile(FileHandle file) { return identityOf(handleOf(file)); }

bool timesShowEveryWrite(FileHandle file) {
  // A file system that cannot be named is taken as one of the FAT family.
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(handleOf(file), nullptr, 0, nullptr, nullptr, nullptr, system,
                                     MAX_PATH + 1)) {
    return false;
  }
  return !win32::fatFamily(system);
}

}  // namespace qrv
