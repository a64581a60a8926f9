#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "io/file.h"

namespace qrv {
namespace {

std::wstring wideOf(const char* name) {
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
std::wstring pathOf(const char* name) {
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
constexpr int64_t kLargestTransfer = int64_t{1} << 26;

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

FileHandle fileOf(HANDLE handle) {
  return {handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle)};
}

FileKind failureKind() {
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

int64_t ticks(const FILETIME& t) {
  return static_cast<int64_t>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime);
}

FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return {FileKind::kUnknown};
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

// The name the interruption handler removes: the handler can reach nothing
// but a global, and this is the program's only one that changes.
std::atomic<const char*> fileToRemove{nullptr};

BOOL WINAPI removeNewFileThenEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The file is open with delete sharing: it goes when the process ends.
      if (const char* const name = fileToRemove.load(); name != nullptr)
        DeleteFileW(pathOf(name).c_str());
      break;
    default:
      break;
  }
  return FALSE;  // the default handling then ends the process
}

// How long a removal or a rename waits for another program to let go of a
// file: a virus scanner or an indexer opens a file that was just written for
// a moment, and the step then fails though nothing is wrong.
constexpr DWORD kHeldFor = 2000;
constexpr DWORD kRetryEvery = 50;

// Runs `step` on `name` until it succeeds. A read-only file under the name
// is made writable first, so that a step replaces it as it would on Linux;
// a file another program holds is waited for, a short while.
template <typename Step>
bool retryWhileHeld(const char* name, Step&& step) {
  for (DWORD waited = 0;; waited += kRetryEvery) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (!SetFileAttributesW(pathOf(name).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
        return false;
      continue;
    }
    if (waited >= kHeldFor) {
      SetLastError(error);
      return false;
    }
    Sleep(kRetryEvery);
  }
}

}  // namespace

bool modifiedLately(const FileIdentity& file) {
  // Longer than the coarsest file times (FAT's 2 seconds), in 100 ns ticks.
  constexpr int64_t kTimesDoubtful = int64_t{3} * 10000000;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return file.modified > ticks(now) - kTimesDoubtful;
}

FileIdentity identifyFile(const char* name) {
  // Only the file's attributes are read. Backup semantics let a folder open
  // too, so that it is seen as one. Links are followed.
  HANDLE file = CreateFileW(pathOf(name).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {failureKind()};
  const FileIdentity identity = identityOf(file);
  CloseHandle(file);
  return identity;
}

FileIdentity identifyName(const char* name) {
  HANDLE file =
      CreateFileW(pathOf(name).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {failureKind()};
  const FileIdentity identity = identityOf(file);
  CloseHandle(file);
  return identity;
}

bool isLink(const char* name) {
  const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FileHandle openForReading(const char* name, FileKind& failure) {
  HANDLE file = CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failure = failureKind();
  return fileOf(file);
}

FileHandle openForReadingAlone(const char* name, FileKind& failure) {
  // No write sharing: a writer that has it open makes this fail, and none
  // can open it until it is closed, so what is read is one version of it.
  HANDLE file = CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failure = failureKind();
  return fileOf(file);
}

FileIdentity describeOpenFile(FileHandle file) { return identityOf(handleOf(file)); }

bool timesShowEveryWrite(FileHandle file) {
  // FAT and exFAT keep no change time, and their last write time can be put
  // back; a file system that cannot be named is taken as one of them.
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(handleOf(file), nullptr, 0, nullptr, nullptr, nullptr, system,
                                     MAX_PATH + 1)) {
    return false;
  }
  const std::wstring name = system;
  return name != L"FAT" && name != L"FAT32" && name != L"exFAT" && name != L"FAT12" &&
         name != L"FAT16";
}

// Not mapped here: while a view of a file is mapped, Windows refuses every
// other program's attempt to cut it short or rewrite it whole, and the
// server saving its file at that moment would fail. Read, it is the
// run's own copy and nobody else's business.
const uint8_t* mapFile(FileHandle, int64_t) { return nullptr; }

void unmapFile(const uint8_t*, int64_t) {}

int64_t readFromFile(FileHandle file, uint8_t* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const auto piece = static_cast<DWORD>(std::min(n - done, kLargestTransfer));
    if (!ReadFile(handleOf(file), buffer + done, piece, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool rewindFile(FileHandle file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) != 0;
}

FileHandle createNewFile(const char* name) {
  // Delete sharing, so that an interruption can remove it while it is open.
  return fileOf(CreateFileW(pathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Windows gives a new file the folder's security: nothing to narrow.
FileHandle createOwnerOnlyFile(const char* name) { return createNewFile(name); }

bool writeToFile(FileHandle file, const uint8_t* bytes, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(n - done, kLargestTransfer));
    if (!WriteFile(handleOf(file), bytes + done, piece, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

std::string folderOf(const char* name) {
  const std::string path(name);
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // "\name" and "C:\name": the root itself.
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

// Measured for the folder itself: with no path, Windows measures the current
// drive's root, which can be another volume than the folder's.
int64_t freeSpaceInFolderOf(const char* name) {
  ULARGE_INTEGER available{};
  std::string folder = folderOf(name);
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (!GetDiskFreeSpaceExW(pathOf(folder.c_str()).c_str(), &available, nullptr, nullptr)) return -1;
  return available.QuadPart > INT64_MAX ? INT64_MAX : static_cast<int64_t>(available.QuadPart);
}

bool flushToDisk(FileHandle file) { return FlushFileBuffers(handleOf(file)) != 0; }

bool closeFile(FileHandle file) { return CloseHandle(handleOf(file)) != 0; }

FileHandle duplicateHandle(FileHandle file) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, handleOf(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return fileOf(copy);
}

bool removeName(const char* name) {
  return retryWhileHeld(name, [name] {
    return DeleteFileW(pathOf(name).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
  });
}

bool replaceName(const char* from, const char* to) {
  return retryWhileHeld(to, [from, to] {
    return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// Without MOVEFILE_REPLACE_EXISTING a name that exists stops the move.
bool giveNewName(const char* from, const char* to) {
  return retryWhileHeld(from, [from, to] {
    return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// No call swaps two names in one step here.
bool exchangeNames(const char*, const char*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool exchangeUnsupported(int error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

namespace {

std::string narrowOf(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(strlen(narrow.c_str()));
  return narrow;
}

LocalTime localTimeAt(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

const char kPathSeparator = '\\';

// CreateHardLinkW never replaces a name that exists.
bool linkNewName(const char* from, const char* to) {
  return CreateHardLinkW(pathOf(to).c_str(), pathOf(from).c_str(), nullptr) != 0;
}

bool linkUnsupported(int error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS;
}

bool nameTaken(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

std::string fullFolderPath(const char* name) {
  const std::wstring wide = wideOf(name);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  if (GetFullPathNameW(wide.c_str(), n, full.data(), nullptr) == 0) return {};
  full.resize(wcslen(full.c_str()));
  // A drive's root keeps its separator; any other folder loses it.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  return narrowOf(full);
}

bool keepsHardLinks(const char* folder) {
  wchar_t root[MAX_PATH + 1] = {};
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(pathOf(folder).c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) {
    return true;
  }
  const std::wstring name = system;
  return name != L"FAT" && name != L"FAT32" && name != L"exFAT" && name != L"FAT12" &&
         name != L"FAT16";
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
    names.push_back(narrowOf(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

LocalTime localTimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return localTimeAt(now);
}

LocalTime localTimeOf(int64_t modified) {
  FILETIME t{};
  t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified));
  t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified) >> 32);
  return localTimeAt(t);
}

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

// Windows has no file-size signal: a write past a quota fails as a write.
void ignoreFileSizeLimitSignal() {}

int lastFileError() { return static_cast<int>(GetLastError()); }

std::string fileErrorText(int error) {
  char* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // US English where the system has it, so that a guide in English matches.
  DWORD n = FormatMessageA(flags, nullptr, static_cast<DWORD>(error),
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<char*>(&text), 0, nullptr);
  if (n == 0) {
    n = FormatMessageA(flags, nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text),
                       0, nullptr);
  }
  std::string words = n > 0 ? std::string(text, n) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  // The system's text is in the ANSI code page; the console shows its own.
  const UINT console = GetConsoleOutputCP();
  if (console != 0 && console != GetACP()) {
    const int wide =
        MultiByteToWideChar(CP_ACP, 0, words.data(), static_cast<int>(words.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, words.data(), static_cast<int>(words.size()), w.data(), wide);
    const int narrow =
        WideCharToMultiByte(console, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(console, 0, w.data(), wide, converted.data(), narrow, nullptr, nullptr);
    if (narrow > 0) words = converted;
  }
  return words;
}

bool heldByAnotherProgram(int error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool heldByAnotherProgram(int error, const char* name) {
  if (heldByAnotherProgram(error)) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

bool diskIsFull(int error) {
  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
  constexpr int kDiskQuotaExceeded = 1295;
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kDiskQuotaExceeded;
}

void removeNewFileOnInterruption(const char* name) {
  if (name != nullptr) fileToRemove.store(name);
  SetConsoleCtrlHandler(removeNewFileThenEnd, name != nullptr);
  if (name == nullptr) fileToRemove.store(nullptr);
}

FolderLock lockThisFolder(const char* lockFile, FileHandle& held) {
  // Closed by the system however the process ends, and the file with it.
  const HANDLE lock =
      CreateFileW(pathOf(lockFile).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    held = {reinterpret_cast<intptr_t>(lock)};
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
