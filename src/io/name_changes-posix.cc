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
#include "io/platform-posix.h"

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
// fails on a name that exists, and the old name then goes. An old name that
// will not go takes the link back with it, so that a failure leaves the
// names as they were, as a rename's would.
FileResult linkThenUnlink(const char* from, const char* to) {
  if (link(from, to) != 0) return failedAt(FileStep::kRename, to);
  if (unlink(from) != 0) {
    const FileResult failed = failedAt(FileStep::kRemove, from);
    unlink(to);
    return failed;
  }
  return {};
}

// A file system with neither (exFAT through FUSE): an empty file of our
// own, made exclusively, takes the name first, and the rename then replaces
// only it. Should another program have put its own file there in between,
// that file stays and nothing is renamed; a rename that fails removes the
// placeholder.
FileResult renameOverPlaceholder(const char* from, const char* to) {
  const NewFile placeholder = createOwnerOnlyFile(to);
  if (!isOpen(placeholder.file)) return {FileStep::kRename, to, placeholder.result.error};
  const FileIdentity ours = describeOpenFile(placeholder.file);
  FileResult result = {FileStep::kRename, to, EEXIST};
  if (sameFile(ours, identifyName(to))) {
    if (rename(from, to) == 0) {
      result = {};
    } else {
      result = failedAt(FileStep::kRename, to);
      if (sameFile(ours, identifyName(to))) unlink(to);
    }
  }
  closeFile(placeholder.file);
  return result;
}

}  // namespace

FileResult removeName(const char* name) {
  if (unlink(name) != 0 && errno != ENOENT) return failedAt(FileStep::kRemove, name);
  return {};
}

FileResult replaceName(const char* from, const char* to) {
  if (rename(from, to) != 0) return failedAt(FileStep::kReplace, to);
  syncFolderOf(to);
  return {};
}

// Each way down is taken only when the one before says the system cannot
// make it at all; the result is the last way's own.
FileResult giveNewName(const char* from, const char* to) {
  if (renameWithFlags(from, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      return failedAt(FileStep::kRename, to);
    }
    FileResult linked = linkThenUnlink(from, to);
    if (!linked.ok() && !linkUnsupported(linked.error)) return linked;
    if (!linked.ok()) {
      if (FileResult placed = renameOverPlaceholder(from, to); !placed.ok()) return placed;
    }
  }
  syncFolderOf(to);
  return {};
}

FileResult exchangeNames(const char* a, const char* b) {
  if (renameWithFlags(a, b, RENAME_EXCHANGE) != 0) return failedAt(FileStep::kExchange, b);
  syncFolderOf(b);
  if (folderOf(a) != folderOf(b)) syncFolderOf(a);
  return {};
}

FileResult linkNewName(const char* from, const char* to) {
  if (link(from, to) != 0) return failedAt(FileStep::kLink, to);
  syncFolderOf(to);
  return {};
}

FileResult linkOpenFile(FileHandle file, const char* from, const char* to) {
  if (!isOpen(file)) return linkNewName(from, to);
  char opened[40];
  std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", static_cast<int>(file.value));
  // Followed, the descriptor's link leads to the open file itself, also
  // when its name has gone (then ENOENT, as for any moved file).
  if (linkat(AT_FDCWD, opened, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0) {
    syncFolderOf(to);
    return {};
  }
  const FileResult failed = failedAt(FileStep::kLink, to);
  // No /proc: the name, checked by the caller.
  if (failed.error == ENOENT && access("/proc/self/fd", F_OK) != 0) return linkNewName(from, to);
  return failed;
}

}  // namespace qrv
