#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "io/folder_lock.h"

namespace qrv {

FolderLock lockFolder(const char* folder, const char*, FileHandle& held) {
  const int opened = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or locked (no read permission; ENOLCK,
  // EOPNOTSUPP, EINVAL or EBADF on file systems and network shares without
  // such locks) would stop every run there if it refused: the run goes on
  // as without the lock, guarded as before against all but a second run.
  if (opened < 0) return FolderLock::kNotPossible;
  if (flock(opened, LOCK_EX | LOCK_NB) == 0) {
    held = {opened};
    return FolderLock::kHeld;
  }
  const int error = errno;
  close(opened);
  return error == EWOULDBLOCK ? FolderLock::kTakenByAnother : FolderLock::kNotPossible;
}

}  // namespace qrv
