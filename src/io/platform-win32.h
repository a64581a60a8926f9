// What io's Windows files share, and nothing outside io includes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "io/file_handle.h"
#include "io/file_identity.h"

namespace qrv::win32 {

inline std::wstring wideOf(const char* name) {
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

// A name for the wide calls. A full path too long for the plain calls
// (MAX_PATH, less room for a file name) goes through the \\?\ prefix,
// which lifts the limit and takes the path as it is: its separators must
// then be backslashes.
inline std::wstring pathOf(const char* name) {
  std::wstring path = wideOf(name);
  const bool full = (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                    (path.size() > 1 && (path[0] == L'\\' || path[0] == L'/') &&
                     (path[1] == L'\\' || path[1] == L'/'));
  if (!full || path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0) return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path[1] == L':' ? L"\\\\?\\" + path : L"\\\\?\\UNC\\" + path.substr(2);
}

// ReadFile and WriteFile move at most a DWORD's worth; smaller pieces keep
// each call short.
inline constexpr int64_t kLargestTransfer = int64_t{1} << 26;

inline HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

inline FileHandle fileOf(HANDLE handle) {
  return {handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle)};
}

// What a failed open or look says of the file.
inline FileKind failureKind() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileKind::kMissing;
    case ERROR_SHARING_VIOLATION:
      return FileKind::kInUse;
    default:
      return FileKind::kUnknown;
  }
}

inline int64_t ticks(const FILETIME& t) {
  return static_cast<int64_t>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime);
}

// FAT and exFAT keep no change time and no second name of a file.
inline bool fatFamily(const wchar_t* fileSystem) {
  const std::wstring name = fileSystem;
  return name == L"FAT" || name == L"FAT32" || name == L"exFAT" || name == L"FAT12" ||
         name == L"FAT16";
}

}  // namespace qrv::win32

namespace qrv {

// The failure of `step` on `name` that the system has just reported
// (GetLastError), made right where the call failed.
inline FileResult failedAt(FileStep step, const char* name = "") {
  return {step, name, static_cast<int>(GetLastError())};
}

}  // namespace qrv
