#include <windows.h>

#include <algorithm>

#include "io/new_file.h"
#include "io/platform-win32.h"

namespace qrv {

using win32::fileOf;
using win32::handleOf;
using win32::pathOf;

NewFile createNewFile(const char* name) {
  // Delete sharing, so that an interruption can remove it while it is open.
  const HANDLE file = CreateFileW(pathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {{}, failedAt(FileStep::kCreate, name)};
  return {fileOf(file), {}};
}

// Windows gives a new file the folder's security: nothing to narrow.
NewFile createOwnerOnlyFile(const char* name) { return createNewFile(name); }

FileResult writeToFile(FileHandle file, const uint8_t* bytes, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(n - done, win32::kLargestTransfer));
    if (!WriteFile(handleOf(file), bytes + done, piece, &put, nullptr) || put == 0) {
      return failedAt(FileStep::kWrite);
    }
    done += put;
  }
  return {};
}

FileResult flushToDisk(FileHandle file) {
  if (!FlushFileBuffers(handleOf(file))) return failedAt(FileStep::kFlush);
  return {};
}

// Windows has no file-size signal: a write past a quota fails as a write.
void ignoreFileSizeLimitSignal() {}

}  // namespace qrv
