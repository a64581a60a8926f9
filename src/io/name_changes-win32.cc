#include <windows.h>

#include "io/name_changes.h"
#include "io/platform-win32.h"

namespace qrv {
namespace {

using win32::pathOf;

// How long a removal or a rename waits for another program to let go of a
// file: a virus scanner or an indexer opens a file that was just written for
// a moment, and the step then fails though nothing is wrong.
constexpr DWORD kHeldFor = 2000;
constexpr DWORD kRetryEvery = 50;

// Runs `step` (`what` to `target`) until it succeeds. A read-only file under
// `name` is made writable first, so that a step replaces it as it would on
// Linux; a file another program holds is waited for, a short while.
template <typename Step>
FileResult retryWhileHeld(FileStep what, const char* target, const char* name, Step&& step) {
  for (DWORD waited = 0;; waited += kRetryEvery) {
    if (step()) return {};
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return failedAt(what, target);
    }
    const DWORD attributes = GetFileAttributesW(pathOf(name).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (!SetFileAttributesW(pathOf(name).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
        return failedAt(what, target);
      continue;
    }
    if (waited >= kHeldFor) return {what, target, static_cast<int>(error)};
    Sleep(kRetryEvery);
  }
}

}  // namespace

FileResult removeName(const char* name) {
  return retryWhileHeld(FileStep::kRemove, name, name, [name] {
    return DeleteFileW(pathOf(name).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
  });
}

FileResult replaceName(const char* from, const char* to) {
  return retryWhileHeld(FileStep::kReplace, to, to, [from, to] {
    return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// Without MOVEFILE_REPLACE_EXISTING a name that exists stops the move.
FileResult giveNewName(const char* from, const char* to) {
  return retryWhileHeld(FileStep::kRename, to, from, [from, to] {
    return MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// No call swaps two names in one step here.
FileResult exchangeNames(const char*, const char* b) {
  return {FileStep::kExchange, b, ERROR_NOT_SUPPORTED};
}

// CreateHardLinkW never replaces a name that exists.
FileResult linkNewName(const char* from, const char* to) {
  if (!CreateHardLinkW(pathOf(to).c_str(), pathOf(from).c_str(), nullptr)) {
    return failedAt(FileStep::kLink, to);
  }
  return {};
}

// Windows links names only; the caller compares identities after.
FileResult linkOpenFile(FileHandle, const char* from, const char* to) {
  return linkNewName(from, to);
}

}  // namespace qrv
