/*
 * Reads a file's owner and mode by name, and gives them to another file through one open
 * descriptor, so that both changes reach the same file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/access.h"
#include "io/platform-posix.h"

namespace qrv {

using posix::fd;

FileAccess accessOf(const char* name) {
  struct stat info {};
  if (stat(name, &info) != 0) return {};
  // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
  return {true, (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0, info.st_uid, info.st_gid,
          static_cast<uint32_t>(info.st_mode & 07777)};
}

AccessGiven giveAccess(const char* name, const FileAccess& access) {
  const int file = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return {false, false};
  const AccessGiven given = giveAccessToOpenFile({file}, access);
  close(file);
  return given;
}

AccessGiven giveAccessToOpenFile(FileHandle file, const FileAccess& access) {
  AccessGiven given;
  struct stat info {};
  if (fstat(fd(file), &info) != 0) return {false, false};
  // An owner and group that already match need no fchown, and given.owner stays true.
  if (info.st_uid != access.owner || info.st_gid != access.group) {
    given.owner = fchown(fd(file), access.owner, access.group) == 0;
  }
  // After the owner: a change of owner may clear the set-id bits.
  given.mode = fchmod(fd(file), static_cast<mode_t>(access.mode)) == 0;
  return given;
}

}  // namespace qrv
