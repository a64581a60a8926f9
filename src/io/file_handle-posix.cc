/*
 * Closes and duplicates descriptors; a duplicate shares its file position with the original.
 */
#include <fcntl.h>
#include <unistd.h>

#include "io/file_handle.h"
#include "io/platform-posix.h"

namespace qrv {

using posix::fd;

FileResult closeFile(FileHandle file) {
  if (close(fd(file)) != 0) return failedAt(FileStep::kClose);
  return {};
}

// A failed fcntl returns -1, which is already the closed handle.
FileHandle duplicateHandle(FileHandle file) { return {fcntl(fd(file), F_DUPFD_CLOEXEC, 0)}; }

}  // namespace qrv
