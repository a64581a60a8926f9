/*
 * Opens existing files and reads them in pieces through their handles. The two opens differ in the
 * sharing they grant, which decides whether a writer may have the file open at the same time.
 */
#include <windows.h>

#include <algorithm>

#include "io/platform-win32.h"
#include "io/reading.h"

namespace qrv {

using win32::failureKind;
using win32::fileOf;
using win32::handleOf;
using win32::pathOf;

namespace {

OpenFailure openFailure() {
  const int error = static_cast<int>(GetLastError());
  return {.kind = failureKind(), .error = error};
}

}  // namespace

FileHandle openForReading(const char* name, OpenFailure& failure) {
  // Without delete sharing, no other program can remove or rename the file while this handle is
  // open.
  HANDLE file = CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failure = openFailure();
  return fileOf(file);
}

FileHandle openForReadingAlone(const char* name, OpenFailure& failure, WriterCheck* check) {
  // The open itself answers the question through its sharing mode, so the check counts as made
  // even when the open fails.
  if (check != nullptr) *check = WriterCheck::kMade;
  // No write sharing: a writer that has it open makes this fail, and none
  // can open it until it is closed, so what is read is one version of it.
  HANDLE file = CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failure = openFailure();
  return fileOf(file);
}

FileRead readFromFile(FileHandle file, uint8_t* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    DWORD got = 0;
    // For 100 MiB asked, the first piece is at most 64 MiB; the rest follows in later passes.
    const auto piece = static_cast<DWORD>(std::min(n - done, win32::kLargestTransfer));
    if (!ReadFile(handleOf(file), buffer + done, piece, &got, nullptr)) {
      // Bytes read before the failure are still counted in `got`.
      return {.got = done, .failed = true, .error = static_cast<int>(GetLastError())};
    }
    // A successful read of 0 bytes is the end of the file: the caller sees `got` below n, not a
    // failure.
    if (got == 0) break;
    done += got;
  }
  return {.got = done};
}

FileResult rewindFile(FileHandle file) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN)) {
    return failedAt(FileStep::kRewind);
  }
  return {};
}

}  // namespace qrv
