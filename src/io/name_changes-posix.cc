#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/file_error.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/name_changes.h"
#include "io/new_file.h"

namespace qrv {
namespace {

#ifndef RENAME_EXCHANGE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
#endif

// renameat2 with its flags: through the C library where it has it (glibc
// 2.28 on), else the system call itself.
int renameWithFlags(const char* from, const char* to, unsigned flags) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
#else
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
#endif
}

// A file system without renameat2's flag still has hard links: the link
// fails on a name that exists, and the old name then goes.
bool linkThenUnlink(const char* from, const char* to) {
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// A file system with neither (exFAT through FUSE): an empty file of our
// own, made exclusively, takes the name first, and the rename then replaces
// only it. Should another program have put its own file there in between,
// that file stays and nothing is renamed; a rename that fails removes the
// placeholder.
bool renameOverPlaceholder(const char* from, const char* to) {
  const FileHandle placeholder = createOwnerOnlyFile(to);
  if (!isOpen(placeholder)) return false;
  const FileIdentity ours = describeOpenFile(placeholder);
  bool renamed = false;
  int error = EEXIST;
  if (sameFile(ours, identifyName(to))) {
    renamed = rename(from, to) == 0;
    error = errno;
    if (!renamed && sameFile(ours, identifyName(to))) unlink(to);
  }
  closeFile(placeholder);
  errno = error;
  return renamed;
}

}  // namespace

bool removeName(const char* name) { return unlink(name) == 0 || errno == ENOENT; }

bool replaceName(const char* from, const char* to) {
  if (rename(from, to) != 0) return false;
  syncFolderOf(to);
  return true;
}

bool giveNewName(const char* from, const char* to) {
  if (renameWithFlags(from, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (!linkThenUnlink(from, to)) {
      if (!linkUnsupported(errno) || !renameOverPlaceholder(from, to)) return false;
    }
  }
  syncFolderOf(to);
  return true;
}

bool exchangeNames(const char* a, const char* b) {
  if (renameWithFlags(a, b, RENAME_EXCHANGE) != 0) return false;
  syncFolderOf(b);
  if (folderOf(a) != folderOf(b)) syncFolderOf(a);
  return true;
}

bool linkNewName(const char* from, const char* to) {
  if (link(from, to) != 0) return false;
  syncFolderOf(to);
  return true;
}

}  // namespace qrv
