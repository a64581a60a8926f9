/*
 * Closes and duplicates handles within this process; each duplicate needs its own closeFile.
 */
#include <windows.h>

#include "io/file_handle.h"
#include "io/platform-win32.h"

namespace qrv {

using win32::fileOf;
using win32::handleOf;

FileResult closeFile(FileHandle file) {
  if (!CloseHandle(handleOf(file))) return failedAt(FileStep::kClose);
  return {};
}

FileHandle duplicateHandle(FileHandle file) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  // DUPLICATE_SAME_ACCESS copies the rights, so the access mask of 0 is ignored; FALSE keeps child
  // processes from inheriting the copy.
  if (!DuplicateHandle(process, handleOf(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return fileOf(copy);
}

}  // namespace qrv
