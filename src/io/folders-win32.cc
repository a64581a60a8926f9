/*
 * Answers the same questions about folders through the wide Windows calls, with names converted on
 * the way in and narrowed to the ANSI code page by narrowOf on the way out. folderOf only cuts
 * text, and the free space is measured for the folder it gives. Failures give an empty result or
 * -1.
 */
#include <windows.h>

#include <cstring>

#include "io/folders.h"
#include "io/platform-win32.h"

namespace qrv {
namespace {

using win32::pathOf;

std::string narrowOf(const std::wstring& wide) {
  // Given -1 as length, the call counts the terminator too, so n is 0 only on failure, which ends
  // as an empty string.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(strlen(narrow.c_str()));
  return narrow;
}

}  // namespace

const char kPathSeparator = '\\';

std::string folderOf(const char* name) {
  const std::string path(name);
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // "\name" and "C:\name": the root itself.
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::string fullFolderPath(const char* name) {
  const std::wstring wide = win32::wideOf(name);
  // Without a buffer this returns the length with the terminator, hence the cut to wcslen after
  // the second call.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  if (GetFullPathNameW(wide.c_str(), n, full.data(), nullptr) == 0) return {};
  full.resize(wcslen(full.c_str()));
  // A drive's root keeps its separator; any other folder loses it.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  // GetFullPathNameW does not check that the path exists, so the attributes tell whether a folder
  // is there.
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  return narrowOf(full);
}

// Measured for the folder itself: with no path, Windows measures the current
// drive's root, which can be another volume than the folder's.
int64_t freeSpaceInFolderOf(const char* name) {
  ULARGE_INTEGER available{};
  std::string folder = folderOf(name);
  // folderOf never returns an empty string, so back() is valid; "." becomes ".\".
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (!GetDiskFreeSpaceExW(pathOf(folder.c_str()).c_str(), &available, nullptr, nullptr)) return -1;
  return available.QuadPart > INT64_MAX ? INT64_MAX : static_cast<int64_t>(available.QuadPart);
}

std::vector<std::string> namesInFolder(const char* folder, const char* prefix) {
  std::vector<std::string> names;
  std::string path(folder);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  const std::wstring pattern = pathOf((path + prefix + "*").c_str());
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // With an empty prefix the pattern also finds "." and "..", which are kept in the list.
    names.push_back(narrowOf(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Each rename here is made with MOVEFILE_WRITE_THROUGH.
void syncFolderOf(const char*) {}

}  // namespace qrv
